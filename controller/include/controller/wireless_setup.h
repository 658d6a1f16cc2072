// The quick wireless set-up's security kinds and what each stores.
#pragma once

#include "rmdef.h"

// A security kind: a scan security text holding `match` selects it.
struct iwpriv_pair {
  const char* match;
  const char* shown;
  RMuint32 prompt;  // locale message asking for the key
  RMuint8 needKey;
  // Stores the kind with the key (null or empty: none); `user` points to
  // the WEP mode (an RMint32) for the WEP kind.
  void (*setter)(const char* key, void* user);
};

// The first kind (in the order WPA2, WPA, WEP, NONE) whose match text occurs
// in the security text; null when none does.
const iwpriv_pair* kq_get_iwpriv_pair(const char* security);

// wSECURITY, wENCRYPT and wKEY through the settings tool (the key as one
// argument, never printed), then wWEPMODE for "WEP": the name of mode 0-5,
// or "Unknown WEP encryption mode: %d\n" and no mode.
void set_security_to_SETUP(const char* security, const char* encryption, const char* key, const RMint32* wepMode);

void OnSecurityWPA2(const char* key, void* user);
void OnSecurityWPA(const char* key, void* user);
void OnSecurityWEP(const char* key, void* user);
void OnSecurityNONE(const char* key, void* user);
