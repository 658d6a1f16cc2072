// Port layer of the AU8524 kit: demodulator registers at 16-bit
// sub-addresses (writes at register | 0x8000, reads at register | 0x4000),
// the tuner behind one or two sub-address bytes, delays through the
// library's sleep seam.
#include "auvitek_userdef.h"

#include "tuner_time.h"

namespace {

constexpr RMuint16 kOk = 0;
constexpr RMuint16 kWriteFlag = 0x8000;
constexpr RMuint16 kReadFlag = 0x4000;
constexpr RMuint32 kDelayMask = 0xffff;
constexpr std::uint64_t kMicrosPerMs = 1000;

RMuint16 Bus(RMstatus r) { return r == RM_OK ? kOk : AU_BUS_FAILURE; }

}  // namespace

extern "C" {

SGpioI2cBus* auvitek_I2C = nullptr;
RMuint8 demodI2cAddr = 0;
RMuint8 rfI2cAddr = 0;

void Auvitek_I2CInit(SGpioI2cBus* bus, RMuint8 demodAddress, RMuint8 tunerAddress) {
  auvitek_I2C = bus;
  demodI2cAddr = demodAddress;
  rfI2cAddr = tunerAddress;
}

void Auvitek_I2CDeInit(void) {}

RMuint16 Auvitek_ResetChip(void) { return kOk; }

void Auvitek_TimeDelay(RMuint32 milliseconds) {
  tuner::SleepMicros(static_cast<std::uint64_t>(milliseconds & kDelayMask) * kMicrosPerMs);
}

RMuint16 Auvitek_WriteReg(RMuint16 reg, RMuint8 value) {
  RMuint32 n = 1;
  return Bus(I2Cal_Write_Subaddress_16bit(auvitek_I2C, demodI2cAddr, static_cast<RMuint16>(reg | kWriteFlag), &value,
                                          &n));
}

RMuint16 Auvitek_ReadReg(RMuint16 reg, RMuint8* value) {
  RMuint32 n = 1;
  return Bus(I2Cal_Read_Subaddress_16bit(auvitek_I2C, demodI2cAddr, static_cast<RMuint16>(reg | kReadFlag), value,
                                         &n));
}

RMuint16 Auvitek_WriteTuner(void* /*device*/, RMuint16 subAddress, const RMuint8* bytes, RMuint32 count) {
  RMuint32 n = count;
  return Bus(I2Cal_Write_Subaddress(auvitek_I2C, rfI2cAddr, static_cast<RMuint8>(subAddress & 0xff), bytes, &n));
}

RMuint16 Auvitek_ReadTuner(void* /*device*/, RMuint16 subAddress, RMuint8* bytes, RMuint32 count) {
  RMuint32 n = count;
  return Bus(I2Cal_Read_Subaddress_16bit(auvitek_I2C, rfI2cAddr, subAddress, bytes, &n));
}

}  // extern "C"
