// Port layer of the FM2050 kit: the wrappers the drivers call, the register
// functions the kit calls back (16-bit sub-addresses on the demodulator,
// 0x4000 added for the Sub and Long forms, least significant byte first)
// and the tuner write through the demodulator's host I2C.
#include "fm_userdef.h"

#include <cstdio>

#include "tuner_time.h"

namespace {

constexpr const char* kModulePath = "fresco/common/fm_userdef";
constexpr int kInitLine = 712;
constexpr int kThWriteLine = 659;
// Ored into the sub-address: 0x1234 becomes 0x5234.
constexpr RMuint16 kSubFlag = 0x4000;
constexpr RMuint32 kMaxSub = 5;
constexpr RMuint32 kMaxRegister = 8;
constexpr RMuint32 kOk = 0;
constexpr RMuint32 kThTooShort = 4;
constexpr std::uint64_t kThPauseMicros = 1000;

bool ChipIdOk(RMuint32 id) { return id >= FM2050_CHIP_ID_FIRST && id <= FM2050_CHIP_ID_LAST; }

// 2 for a null instance, 4 for a chip id out of range, else 0.
RMuint32 Check(const FmDemodInstance* inst) {
  if (!inst) return FM_ERR_NULL;
  return ChipIdOk(inst->chipId) ? kOk : FM_ERR_CHIP_ID;
}

// Folds every bus status but RM_OK, such as -1 or RM_ERROR, into FM_ERR_FAILED, so the kit sees
// one code for a failed transfer.
RMuint32 Bus(RMstatus r) { return r == RM_OK ? kOk : FM_ERR_FAILED; }

RMuint32 WriteBytes(RMuint16 reg, const RMuint8* bytes, RMuint32 count) {
  // The bus call takes the count by pointer. This copy is not read afterwards, so only the status
  // decides the result.
  RMuint32 n = count;
  return Bus(I2Cal_Write_Subaddress_16bit(fresco_I2C, dmI2cAddr, reg, bytes, &n));
}

RMuint32 ReadBytes(RMuint16 reg, RMuint8* bytes, RMuint32 count) {
  RMuint32 n = count;
  return Bus(I2Cal_Read_Subaddress_16bit(fresco_I2C, dmI2cAddr, reg, bytes, &n));
}

// Guards the local buffers of kMaxSub bytes in the Sub and Long functions, so it has to run before
// they are filled. Size 0 is refused too.
bool SizeOk(RMuint32 size) { return size >= 1 && size <= kMaxSub; }

RMuint16 SubRegister(RMuint16 reg) { return static_cast<RMuint16>(reg | kSubFlag); }

}  // namespace

extern "C" {

// The register functions reach the chip through these globals and ignore their device argument.
// Fresco_I2CInit therefore has to run before the first register call, and calling it again
// redirects every instance.
SGpioI2cBus* fresco_I2C = nullptr;
RMuint8 dmI2cAddr = 0;
RMuint8 auxI2cAddr = 0;

void Fresco_I2CInit(SGpioI2cBus* bus, RMuint8 demodAddress, RMuint8 tunerAddress) {
  // Only the pointer is kept, so the bus record must outlive its use here.
  fresco_I2C = bus;
  dmI2cAddr = demodAddress;
  auxI2cAddr = tunerAddress;
  std::printf("[Orvik] [%s %d] Fresco_I2CInit \n", kModulePath, kInitLine);
}

// The globals stay set, so later register calls still go to the last bus.
void Fresco_I2CDeInit(void) {}

RMuint32 Fm_WriteByte(void* /*device*/, RMuint16 reg, RMuint8 value) { return WriteBytes(reg, &value, 1); }

RMuint32 Fm_ReadByte(void* /*device*/, RMuint16 reg, RMuint8* value) {
  if (!value) return FM_ERR_FAILED;
  return ReadBytes(reg, value, 1);
}

// Changes only the bits in mask, by a read and a write back. The value must already sit at the
// mask's position: old 0xa5, value 0x3c and mask 0x0f give 0xac. If the read fails, nothing is
// written.
RMuint32 Fm_WriteField(void* device, RMuint16 reg, RMuint8 value, RMuint8 mask) {
  RMuint8 old = 0;
  if (Fm_ReadByte(device, reg, &old) != kOk) return FM_ERR_FAILED;
  return Fm_WriteByte(device, reg, static_cast<RMuint8>((old & ~mask) | (value & mask)));
}

// The masked bits are not shifted down: 0xa5 with mask 0xf0 gives 0xa0. On failure *value keeps
// its old content.
RMuint32 Fm_ReadField(void* device, RMuint16 reg, RMuint8* value, RMuint8 mask) {
  if (!value) return FM_ERR_FAILED;
  RMuint8 b = 0;
  if (Fm_ReadByte(device, reg, &b) != kOk) return FM_ERR_FAILED;
  *value = static_cast<RMuint8>(b & mask);
  return kOk;
}

// Writes to the register as given, without the 0x4000 and without the five-byte limit of the Sub
// form.
RMuint32 Fm_WriteArray(void* /*device*/, RMuint16 reg, const RMuint8* bytes, RMuint32 count) {
  if (!bytes || count == 0) return FM_ERR_FAILED;
  return WriteBytes(reg, bytes, count);
}

// A fifth byte does not fit the 32-bit value: it goes out as 0.
RMuint32 Fm_WriteSub(void* /*device*/, RMuint16 reg, RMuint32 value, RMuint32 size) {
  if (!SizeOk(size)) return FM_ERR_SIZE;
  RMuint8 bytes[kMaxSub] = {0, 0, 0, 0, 0};
  // Value 0x11223344 with size 2 sends 44 33. The bound of 4 also keeps the shift below 32, where
  // it would be undefined.
  for (RMuint32 i = 0; i < size && i < 4; ++i) bytes[i] = static_cast<RMuint8>((value >> (8 * i)) & 0xff);
  return WriteBytes(SubRegister(reg), bytes, size);
}

// Of five bytes the low four make the value.
RMuint32 Fm_ReadSub(void* /*device*/, RMuint16 reg, RMuint32* value, RMuint32 size) {
  if (!SizeOk(size)) return FM_ERR_SIZE;
  if (!value) return FM_ERR_FAILED;
  RMuint8 bytes[kMaxSub] = {0, 0, 0, 0, 0};
  if (ReadBytes(SubRegister(reg), bytes, size) != kOk) return FM_ERR_FAILED;
  RMuint32 v = 0;
  // The cast comes before the shift because a byte promotes to signed int, and 0x80 << 24 does not
  // fit there.
  for (RMuint32 i = 0; i < size && i < 4; ++i) v |= static_cast<RMuint32>(bytes[i]) << (8 * i);
  *value = v;
  return kOk;
}

// Carries a real fifth byte, taken from the low byte of high: low 0x11223344, high 0x55 and size 5
// send 44 33 22 11 55.
RMuint32 Fm_WriteLong(void* /*device*/, RMuint16 reg, RMuint32 low, RMuint32 high, RMuint32 size) {
  if (!SizeOk(size)) return FM_ERR_SIZE;
  // Widened first, since shifting a 32-bit value by 32 is undefined.
  const RMuint64 v = (static_cast<RMuint64>(high) << 32) | low;
  RMuint8 bytes[kMaxSub];
  for (RMuint32 i = 0; i < size; ++i) bytes[i] = static_cast<RMuint8>((v >> (8 * i)) & 0xff);
  return WriteBytes(SubRegister(reg), bytes, size);
}

RMuint32 Fm_ReadLong(void* /*device*/, RMuint16 reg, RMuint64* value, RMuint32 size) {
  if (!SizeOk(size)) return FM_ERR_SIZE;
  if (!value) return FM_ERR_FAILED;
  RMuint8 bytes[kMaxSub];
  if (ReadBytes(SubRegister(reg), bytes, size) != kOk) return FM_ERR_FAILED;
  RMuint64 v = 0;
  // The fifth byte lands in bits 32 to 39, hence the 64-bit cast before the shift.
  for (RMuint32 i = 0; i < size; ++i) v |= static_cast<RMuint64>(bytes[i]) << (8 * i);
  *value = v;
  return kOk;
}

// Up to four bytes go out as they are; a longer register gets the value in its upper bytes, with
// zeros below.
RMuint32 Fm_Register_Set(FmDemodInstance* instance, RMuint16 reg, RMuint32 size, RMuint32 value) {
  if (!instance) return FM_ERR_NULL;
  if (size > kMaxRegister) return FM_ERR_REGISTER_SIZE;
  if (size <= 4) return Fm_WriteSub(instance, reg, value, size);
  // For size 5 the shift is 8 bits: 0x11223344 becomes 0x1122334400 and is sent as 00 44 33 22 11.
  const RMuint64 v = static_cast<RMuint64>(value) << ((size & 3) * 8);
  return Fm_WriteLong(instance, reg, static_cast<RMuint32>(v), static_cast<RMuint32>(v >> 32), size);
}

RMuint32 Fm_Register_Get(FmDemodInstance* instance, RMuint16 reg, RMuint32 size, RMuint32* value) {
  if (!instance) return FM_ERR_NULL;
  if (size > kMaxRegister) return FM_ERR_REGISTER_SIZE;
  if (size <= 4) return Fm_ReadSub(instance, reg, value, size);
  RMuint64 v = 0;
  RMuint32 r = Fm_ReadLong(instance, reg, &v, size);
  // Undoes the shift of Fm_Register_Set: 0x1122334400 gives 0x11223344, and the lowest byte is
  // dropped. A null value is accepted on this path, while Fm_ReadSub answers it with
  // FM_ERR_FAILED.
  if (r == kOk && value) *value = static_cast<RMuint32>(v >> ((size & 3) * 8));
  return r;
}

RMuint32 Fm_Demod_Open(RMuint32 chipId, const RMuint32* config, RMuint32 configBytes, FmDemodInstance** instance) {
  // There is no instance to check yet, so the id comes from the argument.
  if (!ChipIdOk(chipId)) return FM_ERR_CHIP_ID;
  if (!instance) return FM_ERR_NULL;
  return FM2050_Open(chipId, config, configBytes, instance);
}

RMuint32 Fm_Demod_Close(FmDemodInstance* instance) {
  // A code from Check goes back unchanged and the kit is not called. The wrappers below follow the
  // same pattern.
  RMuint32 r = Check(instance);
  return r ? r : FM2050_Close(instance);
}

RMuint32 Fm_Parameter_Set(FmDemodInstance* instance, RMuint32 parameter, const RMuint32* value, RMuint32 flags) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_ParameterSet(instance, parameter, value, flags);
}

RMuint32 Fm_Parameter_Get(FmDemodInstance* instance, RMuint32 parameter, RMuint32* values) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_ParameterGet(instance, parameter, values);
}

RMuint32 Fm_Firmware_Load(FmDemodInstance* instance, const RMuint8* image, RMuint32 size) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_FirmwareLoad(instance, image, size);
}

RMuint32 Fm_Demodulate(FmDemodInstance* instance, RMuint32 mode, RMuint32 hierarchy, RMuint32 priority) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_Demodulate(instance, mode, hierarchy, priority);
}

RMuint32 Fm_HostI2C_Write(FmDemodInstance* instance, RMuint8 address, RMuint32 flags, const RMuint8* bytes,
                          RMuint32 count) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_HostI2CWrite(instance, address, flags, bytes, count);
}

RMuint32 Fm_HostI2C_Read(FmDemodInstance* instance, RMuint8 address, RMuint32 flags, RMuint8* bytes,
                         RMuint32 count) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_HostI2CRead(instance, address, flags, bytes, count);
}

RMuint32 Fm_SleepMode_Get(FmDemodInstance* instance, RMuint32* mode) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_SleepModeGet(instance, mode);
}

RMuint32 Fm_SleepMode_Set(FmDemodInstance* instance, RMuint32 mode) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_SleepModeSet(instance, mode);
}

RMuint32 Fm_AGC_Get(FmDemodInstance* instance, RMuint32* agc) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_AGCGet(instance, agc);
}

RMuint32 Fm_AGC_Set(FmDemodInstance* instance, RMuint32 agc) {
  RMuint32 r = Check(instance);
  return r ? r : FM2050_AGCSet(instance, agc);
}

RMuint32 Fm_ChanScan_Set(FmDemodInstance* instance, const void* scan) {
  return instance && scan ? kOk : FM_ERR_NULL;
}

RMuint32 Fm_ChanScan_Get(FmDemodInstance* instance, void* scan) { return instance && scan ? kOk : FM_ERR_NULL; }

RMuint32 Fm_Sleep(FmDemodInstance* /*instance*/) { return kOk; }
RMuint32 Fm_SetBulkMode(FmDemodInstance* /*instance*/, RMuint32 /*mode*/) { return kOk; }

// The PLL write: bytes 0-3, then after 1 ms the auxiliary byte in the
// control position (bytes 0, 1, 4, 3).
RMuint32 Th_WriteSub(FmTunerContext* context, const RMuint8* bytes, RMuint32 count) {
  // bytes[4] is read below, so fewer than five bytes are refused; null pointers share the same
  // code.
  if (!context || !bytes || count < 5) return kThTooShort;
  // The target is the global set by Fresco_I2CInit, not context->address.
  const RMuint8 address = auxI2cAddr;
  std::printf("[Zrau] [%s, %d] Th_WriteSub-> device_addr = 0x%lx\n", kModulePath, kThWriteLine,
              static_cast<unsigned long>(address));
  // Without the send flag or an instance nothing goes out, yet the result is still kOk.
  if ((context->flags & kThFlagSend) && context->instance) {
    const RMuint8 first[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    Fm_HostI2C_Write(context->instance, address, 0, first, 4);
    tuner::SleepMicros(kThPauseMicros);
    // The divider and band bytes are repeated so that the auxiliary byte lands in third place. The
    // five bytes 0b f5 b8 5c e3 go out as 0b f5 b8 5c, then 0b f5 e3 5c.
    const RMuint8 second[4] = {bytes[0], bytes[1], bytes[4], bytes[3]};
    Fm_HostI2C_Write(context->instance, address, 0, second, 4);
  }
  return kOk;
}

}  // extern "C"
