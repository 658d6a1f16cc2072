// Test control of the stand-in for MSCP_Invoke_ContentDirectory_Browse_Sink
// (the ContentDirectory actions replace it). The stand-in records every
// call and, on done, clears the request slot that User2 points at.
#pragma once

#include <string>
#include <vector>

#include "upnp/ilib_packet.h"

struct BrowseSinkCall {
  void* Connection;
  int InterruptCode;
  int StatusCode;    // -1 without a header
  std::string Body;  // the bytes offered, on done
  int Done;
  void* User1;
  void* Slot;       // the User2 address the client passed
  void* SlotValue;  // what it held at the call
  bool SemHeld;     // sem_response was held (seen from another thread)
};

// Runs inside the sink after the call is recorded (and before the slot is
// cleared); tests use it to abort from inside a delivery.
typedef void (*BrowseSinkStandin_Hook)(const BrowseSinkCall& call, void* context);

void BrowseSinkStandin_Reset();
std::vector<BrowseSinkCall> BrowseSinkStandin_Calls();
void BrowseSinkStandin_SetHook(BrowseSinkStandin_Hook hook, void* context);
// Checking sem_response costs a thread per call; off unless asked for.
void BrowseSinkStandin_CheckLock(bool on);
