// Whole transfers on the line primitives. Each ends with a STOP; a failing
// step or a NACK sends the STOP and gives -1. A START that finds the bus
// held began nothing, so nothing is stopped.
#include <cstdio>

#include "emi2c_line.h"
#include "tuner_assert.h"

using namespace emi2c;

namespace {

constexpr RMstatus kLineFail = -1;

RMuint8 WriteForm(RMuint8 address) { return static_cast<RMuint8>(address & 0xfeu); }
RMuint8 ReadForm(RMuint8 address) { return static_cast<RMuint8>(address | 0x01u); }

// Sends one byte; false (after the STOP) on a failure or a NACK.
bool Send(const SEmi2cLine* line, RMuint8 byte) {
  RMuint8 nack = 1;
  if (emi2c_sendbyte(line, byte, &nack) == RM_OK && nack == 0) return true;
  emi2c_stop(line);
  return false;
}

RMstatus SendData(const SEmi2cLine* line, const RMuint8* data, RMuint32 count) {
  for (RMuint32 i = 0; i < count; ++i) {
    if (!Send(line, data[i])) return kLineFail;
  }
  return emi2c_stop(line);
}

// Reads the bytes after the read address; the last with NACK unless
// `ackLast`. Stores the number read in *count.
RMstatus ReadData(const SEmi2cLine* line, RMuint8* data, RMuint32* count, bool ackLast, const char* failText) {
  const RMuint32 wanted = *count;
  RMuint32 got = 0;
  for (; got < wanted; ++got) {
    RMuint32 flags = (got + 1 == wanted && !ackLast) ? EMI2C_READ_NACK : 0;
    if (emi2c_readbyte(line, &data[got], flags) != RM_OK) {
      if (failText) std::printf("%s", failText);
      *count = got;
      emi2c_stop(line);
      return kLineFail;
    }
  }
  *count = got;
  return emi2c_stop(line);
}

bool StartWith(const SEmi2cLine* line, RMuint8 address) {
  return emi2c_start(line) == RM_OK && Send(line, address);
}

void CheckReadFlags(RMuint32 flags) {
  TUNER_ASSERT((flags & ~(EMI2C_STOP_AFTER_SUBADDRESS | EMI2C_ACK_LAST)) == 0, kModule);
}

}  // namespace

extern "C" {

RMstatus emi2c_write_subaddress(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress,
                                const RMuint8* data, RMuint32 count) {
  if (!StartWith(line, WriteForm(address)) || !Send(line, subAddress)) return kLineFail;
  return SendData(line, data, count);
}

RMstatus emi2c_write_subaddress_16bit(const SEmi2cLine* line, RMuint8 address, RMuint16 subAddress,
                                      const RMuint8* data, RMuint32 count) {
  if (!StartWith(line, WriteForm(address))) return kLineFail;
  // A zero high byte is not sent: sub-addresses below 0x100 go out as one byte.
  if ((subAddress >> 8) != 0 && !Send(line, static_cast<RMuint8>(subAddress >> 8))) return kLineFail;
  if (!Send(line, static_cast<RMuint8>(subAddress & 0xff))) return kLineFail;
  return SendData(line, data, count);
}

RMstatus emi2c_read_subaddress(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress, RMuint8* data,
                               RMuint32* count, RMuint32 flags) {
  CheckReadFlags(flags);
  const RMuint32 wanted = *count;
  *count = 0;
  if (!StartWith(line, WriteForm(address)) || !Send(line, subAddress)) return kLineFail;
  if ((flags & EMI2C_STOP_AFTER_SUBADDRESS) && emi2c_stop(line) != RM_OK) return kLineFail;
  if (!StartWith(line, ReadForm(address))) return kLineFail;
  *count = wanted;
  return ReadData(line, data, count, (flags & EMI2C_ACK_LAST) != 0, nullptr);
}

RMstatus emi2c_read_subaddress_16bit(const SEmi2cLine* line, RMuint8 address, RMuint16 subAddress,
                                     RMuint8* data, RMuint32* count, RMuint32 flags) {
  CheckReadFlags(flags);
  const RMuint32 wanted = *count;
  *count = 0;
  if (!StartWith(line, WriteForm(address)) || !Send(line, static_cast<RMuint8>(subAddress >> 8)) ||
      !Send(line, static_cast<RMuint8>(subAddress & 0xff)) || !StartWith(line, ReadForm(address))) {
    return kLineFail;
  }
  *count = wanted;
  return ReadData(line, data, count, (flags & EMI2C_ACK_LAST) != 0,
                  "vesk emi2c_read_subaddress_16bit 02-5 readbyte error ");
}

RMstatus emi2c_setRegister(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress, RMuint32 flags) {
  constexpr RMuint8 kPointerCommand = 0xfb;
  if (!StartWith(line, WriteForm(address)) || !Send(line, kPointerCommand) || !Send(line, subAddress)) {
    return kLineFail;
  }
  if (flags & EMI2C_STOP_AFTER_SUBADDRESS) return emi2c_stop(line);
  return RM_OK;
}

RMstatus emi2c_read_subaddress_8bit(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress, RMuint8* data,
                                    RMuint32* count, RMuint32 flags) {
  CheckReadFlags(flags);
  const RMuint32 wanted = *count;
  *count = 0;
  emi2c_setRegister(line, WriteForm(address), subAddress, 0);  // its result is not looked at
  if (!StartWith(line, ReadForm(address))) return kLineFail;
  *count = wanted;
  return ReadData(line, data, count, (flags & EMI2C_ACK_LAST) != 0, nullptr);
}

}  // extern "C"
