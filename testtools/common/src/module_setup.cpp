// Module set-up and release steps shared by the decoder test tools.
#include "testtools/module_setup.h"

#include "testtools/protocol.h"

using namespace testtools;

namespace {

constexpr RMuint32 kModule23 = 23;
constexpr RMuint32 kModule25 = 25;
constexpr RMuint32 kModule27 = 27;
constexpr RMuint32 kTimeBase = 42;

constexpr RMuint32 kReset23 = 1064;
constexpr RMuint32 kReset25 = 1067;
constexpr RMuint32 kMemory4102 = 4102;
constexpr RMuint32 kMemory4101 = 4101;
constexpr RMuint32 kModule27Size = 4175;
constexpr RMuint32 kMemory4176 = 4176;
constexpr RMuint32 kTimeBaseRecord = 4386;
constexpr RMuint32 kTimeBaseStart = 4397;
constexpr RMuint32 kTimeBaseEnd = 4389;
constexpr RMuint32 kVideoQuery = 4133;
constexpr RMuint32 kVideoMemoryQuery = 4134;
constexpr RMuint32 kVideoOpen = 4135;
constexpr RMuint32 kVideoClose = 4106;
constexpr RMuint32 kAudioQuery = 4187;
constexpr RMuint32 kAudioOpen = 4188;
constexpr RMuint32 kAudioClose = 4191;

struct MemoryDescriptor {
  RMuint32 address;
  RMuint32 size;
};
static_assert(sizeof(MemoryDescriptor) == 8, "memory descriptor is 8 bytes");

RMuint32 Allocate(struct RUA* rua, RMuint32 size) { return RUAMalloc(rua, kChipMemoryDram, kChipMemoryType, size); }

// Address and size travel as one 8-byte record. The release functions pass 0 and 0 to detach a
// block before freeing it.
RMstatus Give(struct RUA* rua, RMuint32 module, RMuint32 property, RMuint32 address, RMuint32 size) {
  const MemoryDescriptor d{address, size};
  return SetPropertyRetry(rua, module, property, &d, sizeof d);
}

// Module 25's 4101 memory after the 4133 exchange; *skipOpen when the
// module holds memory too small for the decoder.
RMstatus AttachSecondMemory(struct RUA* rua, RMuint32 o2, SecondMemory* second, bool* skipOpen) {
  MemoryDescriptor held{0, 0};
  RMstatus status = RUAGetProperty(rua, kModule25, kMemory4101, &held, sizeof held);
  if (status != RM_OK) return status;
  // The module holds no block yet, so o2 is the size to allocate; 0 means none is needed.
  if (held.address == 0) {
    if (o2 == 0) return RM_OK;
    const RMuint32 address = Allocate(rua, o2);
    if (!address) return kOutOfMemory;
    // Recorded before the hand-over, so ReleaseModule25Memory still finds the block if Give fails.
    second->address = address;
    second->allocated = true;
    return Give(rua, kModule25, kMemory4101, address, o2);
  }
  // With 4096 bytes held and o2 at 8192, the block is left alone and OpenVideoDecoder returns
  // RM_OK before its open step.
  if (held.size < o2) {
    *skipOpen = true;
    return RM_OK;
  }
  second->address = held.address;
  second->allocated = false;
  // The module's own address is written back with size 0, and allocated stays false so that
  // release does not free it.
  return Give(rua, kModule25, kMemory4101, held.address, 0);
}

// The block is freed only after a successful close, since a decoder that refused to close may
// still use it. In that case the address is kept.
void FreeWhenClosed(struct RUA* rua, RMstatus closing, RMuint32* memory) {
  if (closing != RM_OK || !*memory) return;
  RUAFree(rua, *memory);
  *memory = 0;
}

}  // namespace

RMstatus ResetModule23(struct RUA* rua) { return SetPropertyRetry(rua, kModule23, kReset23, nullptr, 0); }
RMstatus ResetModule25(struct RUA* rua) { return SetPropertyRetry(rua, kModule25, kReset25, nullptr, 0); }

RMstatus AttachModule25Memory(struct RUA* rua, RMuint32* memory) {
  MemoryDescriptor d{0, 0};
  const RMstatus status = RUAGetProperty(rua, kModule25, kMemory4102, &d, sizeof d);
  if (status != RM_OK) return status;
  // The module must report no attached block and a non-zero size; that size is what gets
  // allocated.
  if (d.address != 0 || d.size == 0) return RM_ERROR;
  const RMuint32 address = Allocate(rua, d.size);
  if (!address) return kOutOfMemory;
  *memory = address;
  return Give(rua, kModule25, kMemory4102, address, d.size);
}

// The size comes from the exchange on 4175, while reading 4176 only checks that no block is
// attached yet. A size of 0 is success without memory here, whereas AttachModule25Memory treats it
// as an error.
RMstatus AttachModule27Memory(struct RUA* rua, RMuint32* memory) {
  const RMuint32 input[2] = {0, 0};
  RMuint32 size = 0;
  RMstatus status = RUAExchangeProperty(rua, kModule27, kModule27Size, input, sizeof input, &size, sizeof size);
  if (status != RM_OK) return status;
  MemoryDescriptor d{0, 0};
  status = RUAGetProperty(rua, kModule27, kMemory4176, &d, sizeof d);
  if (status != RM_OK) return status;
  if (d.address != 0) return RM_ERROR;
  if (size == 0) return RM_OK;
  const RMuint32 address = Allocate(rua, size);
  if (!address) return kOutOfMemory;
  *memory = address;
  return Give(rua, kModule27, kMemory4176, address, size);
}

// The record must hold nine words, 36 bytes. The 9 in the parameter is not enforced by the
// compiler, because an array parameter is just a pointer.
RMstatus SetTimeBase(struct RUA* rua, const RMuint32 record[9]) {
  return RUASetProperty(rua, kTimeBase, kTimeBaseRecord, record, 9 * sizeof(RMuint32));
}

RMstatus StartTimeBase(struct RUA* rua) { return RUASetProperty(rua, kTimeBase, kTimeBaseStart, nullptr, 0); }

void EndTimeBase(struct RUA* rua) {
  const RMuint32 value = 0;
  RUASetProperty(rua, kTimeBase, kTimeBaseEnd, &value, sizeof value);
}

// Three exchanges build on each other: the reply to 4133 supplies words for the 4134 request and
// the size of module 25's second block, and the reply to 4134 gives the size of the decoder's own
// block, which the open record then carries.
RMstatus OpenVideoDecoder(struct RUA* rua, const VideoOpenInput& input, VideoDecoderMemory* memory) {
  RMuint32 o[3] = {0, 0, 0};
  RMstatus status = RUAExchangeProperty(rua, kVideoDecoder, kVideoQuery, input.in4133, sizeof input.in4133, o, sizeof o);
  if (status != RM_OK) return status;
  // A decoder that asks for second memory is refused when the caller did not enable it.
  if (!input.secondMemory && o[2] != 0) return RM_ERROR;
  if (input.secondMemory) {
    bool skipOpen = false;
    status = AttachSecondMemory(rua, o[2], &memory->module25, &skipOpen);
    if (status != RM_OK || skipOpen) return status;
  }
  RMuint32 b[8];
  for (int i = 0; i < 8; ++i) b[i] = input.in4134[i];
  // Word 3 of the caller's request is replaced by the first word of the 4133 reply; the other
  // seven pass through unchanged.
  b[3] = o[0];
  RMuint32 p[3] = {0, 0, 0};
  status = RUAExchangeProperty(rua, kVideoDecoder, kVideoMemoryQuery, b, sizeof b, p, sizeof p);
  if (status != RM_OK) return status;
  // The first two reply words must be 0, and the third is the number of bytes to allocate.
  if (p[0] != 0 || p[1] != 0 || p[2] == 0) return RM_ERROR;
  const RMuint32 address = Allocate(rua, p[2]);
  if (!address) return kOutOfMemory;
  // Stored before the open is tried, so CloseVideoDecoder can free the block after a failed open.
  memory->decoder = address;
  // Word 3 is o[0], the same value as b[3]. The block's address and size fill the last two words,
  // 16 and 17.
  const RMuint32 open[18] = {b[0], b[1], b[2], o[0], o[1], 0, b[4], b[5], b[6], b[7], 0, 0, 0, 0, 0, 0, address, p[2]};
  static_assert(sizeof open == 72, "video open record is 72 bytes");
  return SetPropertyRetry(rua, kVideoDecoder, kVideoOpen, open, sizeof open);
}

RMstatus OpenAudioDecoder(struct RUA* rua, const RMuint32 in4187[4], RMuint32* memory) {
  RMuint32 q[2] = {0, 0};
  RMstatus status = RUAExchangeProperty(rua, kAudioDecoder, kAudioQuery, in4187, 4 * sizeof(RMuint32), q, sizeof q);
  if (status != RM_OK) return status;
  // The audio reply has two words: the first must be 0 and the second is the size to allocate.
  if (q[0] != 0 || q[1] == 0) return RM_ERROR;
  const RMuint32 address = Allocate(rua, q[1]);
  if (!address) return kOutOfMemory;
  *memory = address;
  // Here the address and size sit in words 6 and 7, after the caller's four words and two zeros.
  const RMuint32 open[10] = {in4187[0], in4187[1], in4187[2], in4187[3], 0, 0, address, q[1], 0, 0};
  static_assert(sizeof open == 40, "audio open record is 40 bytes");
  return SetPropertyRetry(rua, kAudioDecoder, kAudioOpen, open, sizeof open);
}

void CloseVideoDecoder(struct RUA* rua, RMuint32* memory) {
  const RMuint32 zero = 0;
  // The close runs while the arguments are evaluated, so its status is known before FreeWhenClosed
  // decides about the memory.
  FreeWhenClosed(rua, SetPropertyRetry(rua, kVideoDecoder, kVideoClose, &zero, sizeof zero), memory);
}

void CloseAudioDecoder(struct RUA* rua, RMuint32* memory) {
  const RMuint32 zero = 0;
  FreeWhenClosed(rua, SetPropertyRetry(rua, kAudioDecoder, kAudioClose, &zero, sizeof zero), memory);
}

// The 4102 block goes first, and if the module will not let go of it the second block is left
// untouched too. A null second means the caller wants module 25's second memory left as it is.
void ReleaseModule25Memory(struct RUA* rua, RMuint32* memory4102, SecondMemory* second) {
  if (*memory4102) {
    if (Give(rua, kModule25, kMemory4102, 0, 0) != RM_OK) return;
    RUAFree(rua, *memory4102);
    *memory4102 = 0;
  }
  if (!second || !second->address) return;
  MemoryDescriptor held{0, 0};
  if (RUAGetProperty(rua, kModule25, kMemory4101, &held, sizeof held) != RM_OK) return;
  if (Give(rua, kModule25, kMemory4101, 0, 0) != RM_OK) return;
  // Memory the module already held stays the module's.
  if (second->allocated) RUAFree(rua, second->address);
  second->address = 0;
  second->allocated = false;
}

void ReleaseModule27Memory(struct RUA* rua, RMuint32* memory) {
  if (!*memory) return;
  // Detach comes before free: if the module refuses, the block stays allocated and its address
  // stays recorded, because the module may still use it.
  if (Give(rua, kModule27, kMemory4176, 0, 0) != RM_OK) return;
  RUAFree(rua, *memory);
  *memory = 0;
}
