/*
 * Carries transfers between chip code that keeps one byte per 32-bit word and I2C calls that work
 * on bytes. Writes are narrowed into a temporary heap buffer before the bus call; reads are
 * widened out of one only after the call succeeded, so a failed read leaves the caller's array as
 * it was. Bus results pass through one helper that turns them into 1 or 0 and keeps the caller's
 * error count. The register hooks move plain bytes the same way, after checking their arguments.
 */
#include "word_bus.h"

#include <cstdlib>
#include <cstring>

#include "tuner_assert.h"

namespace tuner {

namespace {

// A heap buffer for the bytes of a transfer; out of memory is no bus
// failure and is not counted.
struct Buffer {
  // A count of 0 still asks for one byte, because malloc(0) may return null and would then look
  // like a lack of memory.
  explicit Buffer(RMuint32 count) : p(static_cast<RMuint8*>(std::malloc(count ? count : 1))) {}
  ~Buffer() { std::free(p); }
  // A copy would free the same block twice.
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  RMuint8* p;
};

RMuint32 Counted(RMstatus r, RMuint32* errors) {
  if (r == RM_OK) return 1;
  ++*errors;
  return 0;
}

// Keeps the low 8 bits of each word: 0x1A5 goes out as 0xA5.
void Narrow(const RMuint32* words, RMuint32 count, RMuint8* bytes) {
  for (RMuint32 i = 0; i < count; ++i) bytes[i] = static_cast<RMuint8>(words[i]);
}

void Widen(const RMuint8* bytes, RMuint32 count, RMuint32* words) {
  for (RMuint32 i = 0; i < count; ++i) words[i] = bytes[i];
}

}  // namespace

RMuint32 WordRead(const SGpioI2cBus* bus, RMuint8 address, RMuint32 count, RMuint32* out, RMuint32* errors) {
  Buffer b(count);
  if (!b.p) return 0;
  // The bus call gets its own copy of the length, so count still holds for the widening.
  RMuint32 n = count;
  // Bit 0 of the address selects the direction, so callers may pass either form: 0x42 and 0x43
  // both read at 0x43 and write at 0x42.
  if (!Counted(I2Cal_Read(bus, static_cast<RMuint8>(address | 1), b.p, &n), errors)) return 0;
  Widen(b.p, count, out);
  return 1;
}

RMuint32 WordWrite(const SGpioI2cBus* bus, RMuint8 address, RMuint32 count, const RMuint32* data,
                   RMuint32* errors) {
  Buffer b(count);
  if (!b.p) return 0;
  Narrow(data, count, b.p);
  RMuint32 n = count;
  return Counted(I2Cal_Write(bus, static_cast<RMuint8>(address & 0xfe), b.p, &n), errors);
}

RMuint32 WordReadSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint32 count, RMuint32* out,
                     RMuint32* errors) {
  Buffer b(count);
  if (!b.p) return 0;
  RMuint32 n = count;
  if (!Counted(I2Cal_Read_Subaddress(bus, static_cast<RMuint8>(address | 1), reg, b.p, &n), errors)) return 0;
  Widen(b.p, count, out);
  return 1;
}

RMuint32 WordWriteSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint32 count,
                      const RMuint32* data, RMuint32* errors) {
  Buffer b(count);
  if (!b.p) return 0;
  Narrow(data, count, b.p);
  return ByteWriteSub(bus, address, reg, b.p, count, errors);
}

// With old 0xA5, mask 0x0F and value 0x3C this writes 0x0C | 0xA0 = 0xAC. If the read fails,
// nothing is written. Read and write are separate transfers, so a change the chip makes in between
// to bits outside the mask is overwritten.
RMuint32 WordWriteBitSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint32 mask, RMuint32 value,
                         RMuint32* errors) {
  RMuint32 old = 0;
  if (!WordReadSub(bus, address, reg, 1, &old, errors)) return 0;
  RMuint32 v = ((value & mask) | (old & ~mask)) & 0xff;
  return WordWriteSub(bus, address, reg, 1, &v, errors);
}

RMuint32 ByteWriteSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, const RMuint8* data, RMuint32 count,
                      RMuint32* errors) {
  RMuint32 n = count;
  return Counted(I2Cal_Write_Subaddress(bus, static_cast<RMuint8>(address & 0xfe), reg, data, &n), errors);
}

namespace {
// The checks are independent, so one call can report several: with first = 100, a null bus and a
// null buffer give 100 and 102.
bool HookArgs(const SGpioI2cBus* bus, const void* buffer, RMuint32 count, const char* module, int first) {
  if (!bus) AssertFailed(first, module);
  if (count == 0) AssertFailed(first + 1, module);
  if (!buffer) AssertFailed(first + 2, module);
  return bus && count != 0 && buffer;
}
}  // namespace

RMuint32 RegisterHookRead(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count,
                          RMuint32* errors, const char* module, int first) {
  if (!HookArgs(bus, buffer, count, module, first)) return 0;
  Buffer b(count);
  if (!b.p) return 0;
  RMuint32 n = count;
  if (!Counted(I2Cal_Read_Subaddress(bus, static_cast<RMuint8>(address | 1), reg, b.p, &n), errors)) return 0;
  std::memcpy(buffer, b.p, count);
  return 1;
}

RMuint32 RegisterHookWrite(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, const RMuint8* buffer,
                           RMuint32 count, RMuint32* errors, const char* module, int first) {
  if (!HookArgs(bus, buffer, count, module, first)) return 0;
  Buffer b(count);
  if (!b.p) return 0;
  std::memcpy(b.p, buffer, count);
  return ByteWriteSub(bus, address, reg, b.p, count, errors);
}

}  // namespace tuner
