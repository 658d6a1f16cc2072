// Transfers on a device record: the write address in byte 0 of the address
// word, the read address in byte 1.
#include "emi2c_line.h"
#include "tuner_assert.h"

using namespace emi2c;

namespace {

// An address word of 0xc1c0 gives 0xc0 for writing and 0xc1 for reading.
RMuint8 WriteAddress(const SI2cDevice* dev) { return static_cast<RMuint8>(dev->addressWord & 0xff); }
RMuint8 ReadAddress(const SI2cDevice* dev) { return static_cast<RMuint8>((dev->addressWord >> 8) & 0xff); }

// The emi2c result when every byte arrived, else 9.
template <typename Sub, typename Fn>
RMstatus ReadAll(const SI2cDevice* dev, Sub sub, RMuint8* data, RMuint32 count, Fn fn) {
  SEmi2cLine line = LineOf(dev);
  // Goes in as the number wanted and comes back as the number read. A failed start or address
  // leaves 0, so a short read gives RM_ERROR in place of -1. If only the closing STOP fails, the
  // counts match and the -1 passes through.
  RMuint32 got = count;
  RMstatus r = fn(&line, ReadAddress(dev), sub, data, &got, 0);
  return got == count ? r : RM_ERROR;
}

// Start and address, false when the start failed or the address was not
// acknowledged (after a stop).
bool Begin(const SEmi2cLine* line, RMuint8 address) {
  // Without a START the bus is not ours, so no STOP is sent.
  if (emi2c_start(line) != RM_OK) return false;
  RMuint8 nack = 1;
  if (emi2c_sendbyte(line, address, &nack) == RM_OK && nack == 0) return true;
  emi2c_stop(line);
  return false;
}

}  // namespace

extern "C" {

RMstatus I2C_Write(const SI2cDevice* dev, RMuint8 subAddress, const RMuint8* data, RMuint32 count) {
  SEmi2cLine line = LineOf(dev);
  return emi2c_write_subaddress(&line, WriteAddress(dev), subAddress, data, count);
}

RMstatus I2C_Write_16bit(const SI2cDevice* dev, RMuint16 subAddress, const RMuint8* data, RMuint32 count) {
  SEmi2cLine line = LineOf(dev);
  return emi2c_write_subaddress_16bit(&line, WriteAddress(dev), subAddress, data, count);
}

RMstatus I2C_Read(const SI2cDevice* dev, RMuint8 subAddress, RMuint8* data, RMuint32 count) {
  return ReadAll(dev, subAddress, data, count, emi2c_read_subaddress);
}

RMstatus I2C_Read_8bit(const SI2cDevice* dev, RMuint8 subAddress, RMuint8* data, RMuint32 count) {
  // The sub-address goes out behind a command byte, and a repeated START, not a STOP, leads into
  // the read.
  return ReadAll(dev, subAddress, data, count, emi2c_read_subaddress_8bit);
}

RMstatus I2C_Read_16bit(const SI2cDevice* dev, RMuint16 subAddress, RMuint8* data, RMuint32 count) {
  return ReadAll(dev, subAddress, data, count, emi2c_read_subaddress_16bit);
}

// Sends the data straight after the write address, whose bit 0 must be clear. Failures give
// RM_ERROR here, not the -1 of I2C_Write.
RMstatus I2C_Write_NoSubAddr(const SI2cDevice* dev, const RMuint8* data, RMuint32 count) {
  TUNER_ASSERT((WriteAddress(dev) & 1) == 0, kModule);
  SEmi2cLine line = LineOf(dev);
  if (!Begin(&line, WriteAddress(dev))) return RM_ERROR;
  for (RMuint32 i = 0; i < count; ++i) {
    RMuint8 nack = 1;
    // A NACK on any byte, the last included, ends the transfer with a STOP.
    if (emi2c_sendbyte(&line, data[i], &nack) != RM_OK || nack != 0) {
      emi2c_stop(&line);
      return RM_ERROR;
    }
  }
  emi2c_stop(&line);
  return RM_OK;
}

// The counterpart for reading; bit 0 of the address must be set, or the slave would expect to be
// written to.
RMstatus I2C_Read_NoSubAddr(const SI2cDevice* dev, RMuint8* data, RMuint32 count) {
  TUNER_ASSERT((ReadAddress(dev) & 1) == 1, kModule);
  SEmi2cLine line = LineOf(dev);
  if (!Begin(&line, ReadAddress(dev))) return RM_ERROR;
  for (RMuint32 i = 0; i < count; ++i) {
    // Only the last byte is refused: of three bytes, i = 2 gets the NACK. It tells the slave to
    // let go of SDA, which the STOP needs.
    if (emi2c_readbyte(&line, &data[i], i + 1 == count ? EMI2C_READ_NACK : 0) != RM_OK) {
      emi2c_stop(&line);
      return RM_ERROR;
    }
  }
  emi2c_stop(&line);
  return RM_OK;
}

}  // extern "C"
