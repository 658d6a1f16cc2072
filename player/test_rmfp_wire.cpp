// Wire forms of the external player's command and answer records.
#include "player/test_rmfp_client.h"

namespace {

// Packs commands into 8 bytes and unpacks answers from 16, low byte first whatever the host's byte
// order: 1024 travels as 0, 4, 0, 0.
void PutU32(RMuint8* p, RMuint32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<RMuint8>(v >> (8 * i));
}

RMuint32 GetU32(const RMuint8* p) {
  // Widened before shifting, as a top byte of 128 or more would overflow a signed int.
  return static_cast<RMuint32>(p[0]) | static_cast<RMuint32>(p[1]) << 8 | static_cast<RMuint32>(p[2]) << 16 |
         static_cast<RMuint32>(p[3]) << 24;
}

}  // namespace

void p_encode_rmfp_command(const c_test_rmfp_command& command, RMuint8 out[8]) {
  out[0] = command.letter;
  out[1] = 0;
  out[2] = 0;
  out[3] = 0;
  PutU32(out + 4, command.argument);
}

void p_decode_rmfp_info(const RMuint8 in[16], c_test_rmfp_info* info) {
  info->status = GetU32(in);
  info->result = GetU32(in + 4);
  info->totalMs = GetU32(in + 8);
  info->currentMs = GetU32(in + 12);
}
