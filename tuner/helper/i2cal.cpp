// The drivers' I2C calls: a private copy of the bus description with the
// device's write and read addresses, 6 or 9, the count cleared on failure.
#include "gpio_i2c.h"
#include "tuner_assert.h"

namespace {

// Gives the drivers I2C transfers from a bus description and a device address. In each call Device
// builds a local record with the addresses filled in, the matching I2C_* function moves *count
// bytes, and Result reduces the outcome to two codes. The count is input and failure mark at once,
// so a caller must set it again before retrying.
constexpr const char* kModule = "helper/helper";

// The device record for `address` in either form; false (count cleared,
// no traffic) when a pointer is null.
bool Device(const SGpioI2cBus* bus, RMuint8 address, const void* data, RMuint32* count, SI2cDevice* dev) {
  // Collects the failures instead of returning at once, so each null pointer gets its message;
  // count is tested last because clearing it needs a valid pointer.
  bool ok = true;
  if (TUNER_ASSERT_FAILS(bus != nullptr, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(data != nullptr, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(count != nullptr, kModule)) return false;
  if (!ok) {
    *count = 0;
    return false;
  }
  // A zero count only prints the message; the transfer is still attempted.
  TUNER_ASSERT(*count != 0, kModule);
  *dev = *bus;
  // Bit 0 is dropped first, so 0xc2 and 0xc3 both give the address word 0xc3c2.
  const RMuint32 write = address & 0xfeu;
  dev->addressWord = write | ((write | 1u) << 8);
  return true;
}

// Any result other than RM_OK, -1 included, reaches the driver as RM_ERROR.
RMstatus Result(RMstatus r, RMuint32* count) {
  if (r == RM_OK) return RM_OK;
  *count = 0;
  return RM_ERROR;
}

}  // namespace

extern "C" {

RMstatus I2Cal_Write(const SGpioI2cBus* bus, RMuint8 address, const RMuint8* data, RMuint32* count) {
  SI2cDevice dev;
  if (!Device(bus, address, data, count, &dev)) return RM_ERROR;
  // The count goes in by value, so success leaves the requested number in place.
  return Result(I2C_Write_NoSubAddr(&dev, data, *count), count);
}

RMstatus I2Cal_Read(const SGpioI2cBus* bus, RMuint8 address, RMuint8* data, RMuint32* count) {
  SI2cDevice dev;
  if (!Device(bus, address, data, count, &dev)) return RM_ERROR;
  return Result(I2C_Read_NoSubAddr(&dev, data, *count), count);
}

RMstatus I2Cal_Write_Subaddress(const SGpioI2cBus* bus, RMuint8 address, RMuint8 subAddress, const RMuint8* data,
                                RMuint32* count) {
  SI2cDevice dev;
  if (!Device(bus, address, data, count, &dev)) return RM_ERROR;
  return Result(I2C_Write(&dev, subAddress, data, *count), count);
}

RMstatus I2Cal_Read_Subaddress(const SGpioI2cBus* bus, RMuint8 address, RMuint8 subAddress, RMuint8* data,
                               RMuint32* count) {
  SI2cDevice dev;
  if (!Device(bus, address, data, count, &dev)) return RM_ERROR;
  return Result(I2C_Read(&dev, subAddress, data, *count), count);
}

RMstatus I2Cal_Write_Subaddress_16bit(const SGpioI2cBus* bus, RMuint8 address, RMuint16 subAddress,
                                      const RMuint8* data, RMuint32* count) {
  SI2cDevice dev;
  if (!Device(bus, address, data, count, &dev)) return RM_ERROR;
  return Result(I2C_Write_16bit(&dev, subAddress, data, *count), count);
}

RMstatus I2Cal_Read_Subaddress_16bit(const SGpioI2cBus* bus, RMuint8 address, RMuint16 subAddress, RMuint8* data,
                                     RMuint32* count) {
  SI2cDevice dev;
  if (!Device(bus, address, data, count, &dev)) return RM_ERROR;
  return Result(I2C_Read_16bit(&dev, subAddress, data, *count), count);
}

}  // extern "C"
