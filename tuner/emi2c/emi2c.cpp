// Line primitives of the bit-banged I2C bus. Timing per bit: data set-up
// 1 µs, clock high 4 µs, clock low 5 µs (about 100 kbit/s).
#include "emi2c_line.h"
#include "tuner_assert.h"

using namespace emi2c;

namespace {

constexpr RMstatus kLineFail = -1;

}  // namespace

extern "C" {

// Leaves SCL high and driven, or gives -1 when a slave holds it low too long. The level is set
// before the direction, so the pin goes straight to high. SCL is then released as an input, since
// a slave's hold can only be read on a pin the master is not driving. With a limit of 25, the 26th
// low reading ends the wait.
RMstatus emi2c_raiseSCL(const SEmi2cLine* line) {
  SetLevel(line, line->sclPin, true);
  SetOutput(line, line->sclPin, true);
  SetOutput(line, line->sclPin, false);
  RMuint32 retries = 0;
  // A slave stretching the clock holds it low; give it up to the limit.
  while (!ReadPin(line, line->sclPin)) {
    if (++retries > line->stretchLimit) return kLineFail;
    SetOutput(line, line->sclPin, true);
    Wait(line, 1);
    SetOutput(line, line->sclPin, false);
  }
  // Driven again so that the callers' next SetLevel(false) really pulls the clock low.
  SetOutput(line, line->sclPin, true);
  return RM_OK;
}

RMstatus emi2c_start(const SEmi2cLine* line) {
  SetLevel(line, line->sdaPin, true);
  SetOutput(line, line->sdaPin, true);
  if (!ReadPin(line, line->sdaPin)) {
    SetOutput(line, line->sdaPin, false);  // held by a slave: let go, no clock
    return kLineFail;
  }
  if (emi2c_raiseSCL(line) != RM_OK) return kLineFail;
  Wait(line, 5);  // set-up time of a repeated START
  // SDA falling while SCL is high is the START. Both lines then end low, the state emi2c_sendbyte
  // expects.
  SetLevel(line, line->sdaPin, false);
  Wait(line, 4);
  SetLevel(line, line->sclPin, false);
  Wait(line, 5);
  return RM_OK;
}

RMstatus emi2c_stop(const SEmi2cLine* line) {
  // SDA has to be low before the clock rises, or its later rise would not be the STOP edge.
  SetLevel(line, line->sdaPin, false);
  SetOutput(line, line->sdaPin, true);
  if (emi2c_raiseSCL(line) != RM_OK) return kLineFail;
  Wait(line, 4);
  SetLevel(line, line->sdaPin, true);
  Wait(line, 5);
  SetOutput(line, line->sdaPin, false);
  SetOutput(line, line->sclPin, false);
  return RM_OK;
}

// A NACK still gives RM_OK with *ack = 1, so callers check both the result and *ack.
RMstatus emi2c_sendbyte(const SEmi2cLine* line, RMuint8 byte, RMuint8* ack) {
  // With SCL high, changing SDA would be a START or STOP, not a data bit.
  if (ReadPin(line, line->sclPin)) return kLineFail;
  SetOutput(line, line->sdaPin, true);
  for (int bit = 7; bit >= 0; --bit) {
    SetLevel(line, line->sdaPin, ((byte >> bit) & 1) != 0);
    Wait(line, 1);
    if (emi2c_raiseSCL(line) != RM_OK) {
      SetLevel(line, line->sdaPin, false);
      return kLineFail;
    }
    Wait(line, 4);
    SetLevel(line, line->sclPin, false);
    Wait(line, 5);
  }
  // SDA is released for the ninth clock so the slave can pull it low to acknowledge.
  SetOutput(line, line->sdaPin, false);
  Wait(line, 1);
  if (emi2c_raiseSCL(line) != RM_OK) {
    SetLevel(line, line->sdaPin, false);
    SetOutput(line, line->sdaPin, true);
    return kLineFail;
  }
  Wait(line, 4);
  RMuint8 nack = ReadPin(line, line->sdaPin) ? 1 : 0;
  if (ack) *ack = nack;
  // SCL falls before SDA is driven again, for the same reason as the check on entry.
  SetLevel(line, line->sclPin, false);
  SetLevel(line, line->sdaPin, false);
  SetOutput(line, line->sdaPin, true);
  Wait(line, 5);
  return RM_OK;
}

RMstatus emi2c_readbyte(const SEmi2cLine* line, RMuint8* byte, RMuint32 flags) {
  TUNER_ASSERT((flags & ~(EMI2C_READ_NACK | EMI2C_READ_NACK_UNLESS | 0xffu)) == 0, kModule);
  if (ReadPin(line, line->sclPin)) return kLineFail;
  SetOutput(line, line->sdaPin, false);
  Wait(line, 1);
  RMuint8 value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (emi2c_raiseSCL(line) != RM_OK) {
      SetLevel(line, line->sdaPin, false);
      SetOutput(line, line->sdaPin, true);
      return kLineFail;
    }
    Wait(line, 4);
    value = static_cast<RMuint8>((value << 1) | (ReadPin(line, line->sdaPin) ? 1 : 0));
    SetLevel(line, line->sclPin, false);
    Wait(line, 5);
  }
  // The low byte of flags is the value to compare with: EMI2C_READ_NACK_UNLESS | 0x47 acknowledges
  // a 0x47 and refuses a 0x46.
  bool nack = (flags & EMI2C_READ_NACK) != 0 ||
              ((flags & EMI2C_READ_NACK_UNLESS) != 0 && value != (flags & 0xffu));
  SetLevel(line, line->sdaPin, nack);
  SetOutput(line, line->sdaPin, true);
  Wait(line, 1);
  if (emi2c_raiseSCL(line) != RM_OK) {
    SetLevel(line, line->sdaPin, false);
    return kLineFail;
  }
  Wait(line, 4);
  SetLevel(line, line->sclPin, false);
  Wait(line, 5);
  // Stored only after the acknowledge clock, so a failed read leaves *byte untouched.
  if (byte) *byte = value;
  return RM_OK;
}

}  // extern "C"
