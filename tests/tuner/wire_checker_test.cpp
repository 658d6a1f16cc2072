// The wire checker itself: hand-driven lines that break one rule each.
#include <gtest/gtest.h>

#include "bus_fixture.h"

namespace {

using tunertest::BusTest;

constexpr RMuint32 kDir = 0x10500;
constexpr RMuint32 kData = 0x10504;
constexpr RMuint32 kCounter = 0x10048;

class TunerWireChecker : public BusTest {
 protected:
  // The upper half of a register write selects the bits to change: pin 1 high is 0x20002, pin 1
  // low is 0x20000. The level is written before the direction, so the pin does not show an old
  // level when it becomes an output. Pin 0 is the clock, pin 1 the data.
  void Drive(int pin, bool high) {
    gbus_write_uint32(gbus_, kData, ((high ? 1u : 0u) | 0x10000u) << pin);
    gbus_write_uint32(gbus_, kDir, (1u | 0x10000u) << pin);
  }
  // Each counter read is a third of a microsecond.
  void Micros(int us) {
    for (int i = 0; i < 3 * us; ++i) gbus_read_uint32(gbus_, kCounter);
  }
  // Expects the clock low and leaves it low; the data settles for 1 µs before the rise.
  void Clock(bool bit) {
    Drive(1, bit);
    Micros(1);
    Drive(0, true);
    Micros(5);
    Drive(0, false);
    Micros(5);
  }
  // The data goes high before the clock does, so the only edge under a high clock is the fall that
  // makes the START.
  void Start() {
    Drive(1, true);
    Drive(0, true);
    Micros(6);
    Drive(1, false);
    Micros(5);
    Drive(0, false);
    Micros(5);
  }
  void Stop() {
    Drive(1, false);
    Drive(0, true);
    Micros(5);
    Drive(1, true);
    Micros(6);
  }
};

TEST_F(TunerWireChecker, CleanTransferPasses) {
  Start();
  // Nine clocks are a whole byte, eight bits and the acknowledge, so the STOP does not fall inside
  // one.
  for (int i = 0; i < 9; ++i) Clock(i % 2 == 0);
  Stop();
  EXPECT_EQ(tunertest::Violations(), std::vector<std::string>{});
}

TEST_F(TunerWireChecker, RepeatedStartWithoutSetUpTime) {
  Start();
  for (int i = 0; i < 9; ++i) Clock(true);
  Drive(1, true);
  Drive(0, true);
  Drive(1, false);  // at once after the clock rise
  Micros(5);
  Drive(0, false);
  Micros(5);
  Stop();
  ExpectViolation("tSU;STA");
}

TEST_F(TunerWireChecker, ShortClockHighAndLow) {
  Start();
  Drive(1, true);
  Micros(1);
  Drive(0, true);
  Micros(2);
  Drive(0, false);  // high 2 µs
  Micros(2);
  Drive(0, true);   // low 2 µs
  Micros(5);
  Drive(0, false);
  Micros(5);
  // With the two clocks driven by hand these seven complete the byte, so only the timing is at
  // fault.
  for (int i = 0; i < 7; ++i) Clock(true);
  Stop();
  ExpectViolation("tHIGH");
  ExpectViolation("tLOW");
}

TEST_F(TunerWireChecker, DataChangeWhileClockHighInsideAByte) {
  Start();
  Clock(true);
  Clock(true);
  Drive(1, true);
  Drive(0, true);
  Micros(5);
  Drive(1, false);  // a START after two bits
  Micros(5);
  Drive(0, false);
  Micros(5);
  Stop();
  ExpectViolation("START inside a byte");
}

TEST_F(TunerWireChecker, StopTooSoonAfterClockAndStartTooSoonAfterStop) {
  Start();
  for (int i = 0; i < 9; ++i) Clock(true);
  Drive(1, false);
  Drive(0, true);
  Micros(1);
  Drive(1, true);  // tSU;STO 1 µs
  Micros(1);
  Drive(1, false);  // tBUF 1 µs
  Micros(5);
  Drive(0, false);
  Micros(5);
  Stop();
  ExpectViolation("tSU;STO");
  ExpectViolation("tBUF");
}

}  // namespace
