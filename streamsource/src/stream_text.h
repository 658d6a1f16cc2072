// The "address:port" text of a multicast stream, checked before any socket
// work: shorter than the 32-byte slot text, one ':' split, a port of 1 to 5
// decimal digits with a value of 1 to 65535. The address itself is judged
// later by inet_aton, after the bind.
#pragma once

#include "rmdef.h"

namespace streamsource {

constexpr int kStreamTextSize = 32;

struct StreamText {
  char whole[kStreamTextSize];   // the text as given
  char split[kStreamTextSize];   // the same, cut at the ':'
  const char* address = nullptr; // into split
  const char* portText = nullptr;
  RMuint32 port = 0;
};

// False (and `out` unusable) for a text the slots and the driver cannot take.
bool ParseStreamText(const char* text, StreamText* out);

}  // namespace streamsource
