// Where the modal loops (password entry, resolution confirmation, the
// service menu's sweep) take their keys from: the device by default, a
// test's scripted source when one is set.
#pragma once

#include "rmdef.h"

struct typeKelvaroContext;

// Answers > 0 a key, 0 when none came within `timeoutUs`, < 0 when the
// input is closed.
struct ModalKeySource {
  RMint32 (*next)(void* user, RMint64 timeoutUs);
  void* user;
};

// Null: the device (remote, else the keyboard on standard input).
void SetModalKeySource(const ModalKeySource* source);

// The next key as the set source gives it.
RMint32 NextModalKey(typeKelvaroContext* ctx);
