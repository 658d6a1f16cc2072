// Register-level I2C functions of the tuner modules. The busy flag keeps
// the flagged functions from interleaving transfers on the one bus.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "emi2c_line.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerdrv.h"

namespace {

// Two kinds of transfer live here: some functions hand a whole transfer to the I2Cal calls, others
// build it from START, single bytes and STOP on an emi2c line. The flag is shared by
// tuner_read_i2c, tuner_write_i2c and lgdt3304_read_i2c, which hold it through a BusyGuard for the
// length of the call; the remaining functions do not take it themselves. In the byte-level
// functions a failure after START goes through a helper that sends STOP before the error is
// returned.
std::atomic_flag isLockedI2C = ATOMIC_FLAG_INIT;
constexpr std::uint64_t kBusyPollMicros = 1000;

// Holds the busy flag for one transfer; waits 1 ms between tries.
class BusyGuard {
 public:
  // The flag does not know its holder, so a function with a guard must not call another guarded
  // one: it would wait for itself forever. The acquire here pairs with the release in the
  // destructor.
  BusyGuard() {
    while (isLockedI2C.test_and_set(std::memory_order_acquire)) tuner::SleepMicros(kBusyPollMicros);
  }
  ~BusyGuard() { isLockedI2C.clear(std::memory_order_release); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
};

struct HeapBuffer {
  // Asking for at least one byte makes a null result mean that memory ran out, even for a count of
  // 0.
  explicit HeapBuffer(RMuint32 n) : data(static_cast<RMuint8*>(std::malloc(n ? n : 1))) {}
  ~HeapBuffer() { std::free(data); }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  RMuint8* data;
};

// Sends one byte; false on a failed step or a NACK.
bool Sent(const SEmi2cLine* line, RMuint8 byte) {
  // Starts as a NACK, so the byte counts as sent only when the call reports an acknowledge.
  RMuint8 nack = 1;
  return emi2c_sendbyte(line, byte, &nack) == RM_OK && nack == 0;
}

constexpr RMstatus kLineFail = -1;

RMstatus ConnectFailed(const SEmi2cLine* line, RMuint8 address) {
  emi2c_stop(line);
  std::printf("Fail to connect to dev 0x%x\n", address);
  return kLineFail;
}

// After a START: the read address and one byte answered with NACK; on a
// failure the STOP is sent and the text printed.
RMstatus ReadAfterStart(const SEmi2cLine* line, RMuint8 address, RMuint8* value) {
  // Bit 0 of the address byte selects reading: 0x86 goes out as 0x87. On success no STOP has been
  // sent yet, and the caller must send it.
  if (!Sent(line, address | 1)) return ConnectFailed(line, address);
  if (emi2c_readbyte(line, value, EMI2C_READ_NACK) != RM_OK) {
    emi2c_stop(line);
    std::printf("Fail to Read Data From dev 0x%x\n", address);
    return kLineFail;
  }
  return RM_OK;
}

}  // namespace

extern "C" {

RMstatus tuner_read_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8* value) {
  BusyGuard busy;
  RMuint32 count = 1;
  RMstatus r = I2Cal_Read_Subaddress(bus, address, reg, value, &count);
  if (r != RM_OK) std::printf("tuner_read_i2c Fail to Read reg 0x%x \n", reg);
  return r;
}

RMstatus tuner_write_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8 value) {
  BusyGuard busy;
  RMuint32 count = 1;
  RMstatus r = I2Cal_Write_Subaddress(bus, address, reg, &value, &count);
  if (r != RM_OK) std::printf("tuner_write_i2c Fail to write reg 0x%x value 0x%x \n", reg, value);
  return r;
}

RMstatus tuner_init_i2c(const SGpioI2cBus* bus, RMuint8 address, const RMuint8* table, RMuint32 count) {
  // The count is in register/value pairs, so a count of 3 needs 6 table bytes. Each pair takes and
  // drops the busy flag on its own, so another flagged transfer may come between two pairs. The
  // first failure ends the loop, and registers written before it keep their new values.
  if (TUNER_ASSERT_FAILS(table != nullptr || count == 0, "tuneri2c")) return RM_ERROR;
  for (RMuint32 i = 0; i < count; ++i) {
    RMstatus r = tuner_write_i2c(bus, address, table[2 * i], table[2 * i + 1]);
    if (r != RM_OK) {
      std::printf("init_i2c Failed ");
      return r;
    }
  }
  return RM_OK;
}

RMstatus tuner_read_i2c_16bit(const SGpioI2cBus* bus, RMuint8 address, RMuint16 reg, RMuint8* value) {
  RMuint32 count = 1;
  RMstatus r = I2Cal_Read_Subaddress_16bit(bus, address, reg, value, &count);
  if (r != RM_OK) std::printf("Fail to Read reg 0x%x \n", reg);
  return r;
}

RMstatus read_PLL(const SGpioI2cBus* bus, RMuint8 address, RMuint8* value) {
  HeapBuffer buf(1);
  if (!buf.data) {
    std::printf("Not enough memory !");
    return RM_ERROR;
  }
  RMuint32 count = 1;
  RMstatus r = I2Cal_Read(bus, address, buf.data, &count);
  if (r != RM_OK) {
    std::printf("Can't Read pllData from tuner !");
    // A failed read hands 0 to the caller along with the error status. When the buffer could not
    // be allocated, *value is left untouched.
    buf.data[0] = 0;
  }
  if (value) *value = buf.data[0];
  return r;
}

RMstatus write_PLL(const SGpioI2cBus* bus, RMuint8 address, const RMuint8* data, RMuint32 count) {
  if (TUNER_ASSERT_FAILS(data != nullptr || count == 0, "tuneri2c")) return RM_ERROR;
  HeapBuffer buf(count);
  if (!buf.data) {
    std::printf("Not enough memory !");
    return RM_ERROR;
  }
  for (RMuint32 i = 0; i < count; ++i) {
    std::printf("write pData[%ld]= 0x%x \n", static_cast<long>(i), data[i]);
    buf.data[i] = data[i];
  }
  RMuint32 n = count;
  RMstatus r = I2Cal_Write(bus, address, buf.data, &n);
  if (r != RM_OK) std::printf("Can't write pllData to tuner ");
  return r;
}

RMuint32 lgdt3303_read_pll(const SGpioI2cBus* bus, RMuint8 address, RMuint32 /*flag*/, RMuint32 count,
                           RMuint32* values) {
  if (TUNER_ASSERT_FAILS(values != nullptr || count == 0, "tuneri2c")) return 0;
  HeapBuffer buf(count);
  if (!buf.data) return 0;
  RMuint32 n = count;
  if (I2Cal_Read(bus, address, buf.data, &n) != RM_OK) return 0;
  // Each byte is widened into its own 32-bit entry. Unlike its neighbours the function answers 1
  // for success and 0 for failure, and a failure leaves the entries unchanged.
  for (RMuint32 i = 0; i < count; ++i) values[i] = buf.data[i];
  return 1;
}

RMstatus tda9885_write_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8 value) {
  if (!bus) {
    std::printf("g_pI2c = NULL");
    return RM_ERROR;
  }
  SEmi2cLine line = emi2c::LineOf(bus);
  if (emi2c_start(&line) != RM_OK) {
    std::printf("Fail to connect to dev 0x%x\n", address);
    return kLineFail;
  }
  // Every byte must be acknowledged, else the write did not happen.
  if (!Sent(&line, address & 0xfe) || !Sent(&line, reg) || !Sent(&line, value)) return ConnectFailed(&line, address);
  return emi2c_stop(&line);
}

RMstatus tda9885_read_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8* value) {
  if (!bus) {
    std::printf("g_pI2c = NULL");
    return RM_ERROR;
  }
  if (!value) {
    std::printf("regVal==NULL");
    return RM_ERROR;
  }
  SEmi2cLine line = emi2c::LineOf(bus);
  if (emi2c_start(&line) != RM_OK) {
    std::printf("Fail to connect to dev 0x%x\n", address);
    return kLineFail;
  }
  // No register number is sent first; the device chooses which byte it answers with.
  RMstatus r = ReadAfterStart(&line, address, value);
  return r == RM_OK ? emi2c_stop(&line) : r;
}

RMstatus lgdt3304_read_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint16 reg, RMuint8* value) {
  // Checked before the guard, so a bad argument returns without waiting for the bus.
  if (TUNER_ASSERT_FAILS(bus != nullptr && value != nullptr, "tuneri2c")) return RM_ERROR;
  BusyGuard busy;
  SEmi2cLine line = emi2c::LineOf(bus);
  if (emi2c_start(&line) != RM_OK) {
    std::printf("Can't start emi2c");
    return kLineFail;
  }
  // The first transfer only sets the register number, high byte first: 0x1234 goes out as 0x12,
  // then 0x34.
  if (!Sent(&line, address & 0xfe) || !Sent(&line, static_cast<RMuint8>(reg >> 8)) ||
      !Sent(&line, static_cast<RMuint8>(reg & 0xff))) {
    return ConnectFailed(&line, address);
  }
  // The write ends with a full STOP and the read begins with a new START, not a repeated one. The
  // busy flag stays held across the gap, which keeps other flagged transfers from changing the
  // selected register.
  emi2c_stop(&line);
  if (emi2c_start(&line) != RM_OK) {
    std::printf("Can't start emi2c");
    return kLineFail;
  }
  RMstatus r = ReadAfterStart(&line, address, value);
  if (r != RM_OK) return r;
  r = emi2c_stop(&line);
  if (r != RM_OK) std::printf("Can't Stop emi2c");
  return r;
}

}  // extern "C"
