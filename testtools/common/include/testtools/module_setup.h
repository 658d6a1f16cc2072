// Set-up and release of the chip modules every decoder test tool uses:
// modules 23 and 25 reset, memory given to modules 25 and 27, the time
// base, the video and audio decoders. Each step answers the status of the
// step that ended it; the tool goes to its clean-up on anything but 6.
#pragma once

#include "rmdef.h"
#include "rua.h"

namespace testtools {

// Records written and exchanged, as arrays of 32-bit words.
struct VideoOpenInput {
  RMuint32 in4133[6];  // {codec, 0, 0, 0, largest width, largest height}
  RMuint32 in4134[8];  // {b0, b1, b2, (o0), b4, b5, b6, b7}
  // Whether the decoder's third 4133 word sizes module 25's 4101 memory;
  // else it must be 0.
  bool secondMemory;
};

// Module 25's 4101 memory: the address the tool keeps and whether the tool
// allocated it (memory found already present is the module's own).
struct SecondMemory {
  RMuint32 address;
  bool allocated;
};

// Memory given to the video decoder and module 25's second memory.
struct VideoDecoderMemory {
  RMuint32 decoder;
  SecondMemory module25;
};

constexpr RMuint32 kChipMemoryDram = 0;
constexpr RMuint32 kChipMemoryType = 57;
constexpr RMuint32 kPoolMemoryType = 54;

}  // namespace testtools

// 23/1064 and 25/1067, no value, retrying.
RMstatus ResetModule23(struct RUA* rua);
RMstatus ResetModule25(struct RUA* rua);

// 25/4102: the module's size read, memory allocated and given.
RMstatus AttachModule25Memory(struct RUA* rua, RMuint32* memory);
// 27/4175 and 27/4176: memory of the size the module asks for.
RMstatus AttachModule27Memory(struct RUA* rua, RMuint32* memory);
// 42/4386, the 9-word record, single.
RMstatus SetTimeBase(struct RUA* rua, const RMuint32 record[9]);
// 42/4397, no value, single: right before the first data is read.
RMstatus StartTimeBase(struct RUA* rua);
// 42/4389, 4 bytes (0), single; the result is not used.
void EndTimeBase(struct RUA* rua);

RMstatus OpenVideoDecoder(struct RUA* rua, const testtools::VideoOpenInput& input, testtools::VideoDecoderMemory* memory);
// 28/4187 exchange and 4188 open record.
RMstatus OpenAudioDecoder(struct RUA* rua, const RMuint32 in4187[4], RMuint32* memory);

// Closing writes (retrying); the memory is freed only when they answer 6.
void CloseVideoDecoder(struct RUA* rua, RMuint32* memory);
void CloseAudioDecoder(struct RUA* rua, RMuint32* memory);
// 4102 and, when `second` is given and held, 4101.
void ReleaseModule25Memory(struct RUA* rua, RMuint32* memory4102, testtools::SecondMemory* second);
void ReleaseModule27Memory(struct RUA* rua, RMuint32* memory);
