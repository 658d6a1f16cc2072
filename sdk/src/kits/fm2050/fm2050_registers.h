// Register map of the FM2050 as its kit stand-in and the simulated chip
// share it (16-bit sub-addresses; the Sub and Long forms of the port layer
// add kFmSubFlag to the kFmSub* registers).
#pragma once

#include <cstdint>

namespace fm2050regs {

constexpr std::uint16_t kFmSubFlag = 0x4000;
enum : std::uint16_t {
  kFmSubChipId = 0x0010,
  kFmSubBandwidth = 0x0020,
  kFmSubAgcTime = 0x0024,
  kFmSubAgcReference = 0x0028,
  kFmSubStatus = 0x0030,
  kFmSubSnr = 0x0034,
  kFmSubBer = 0x0038,
  kFmSubVidFrq = 0x0050,
  kFmRegDemodulate = 0x0140,
  kFmRegHostWrite = 0x0900,
  kFmRegHostAck = 0x0901,
  kFmRegHostRead = 0x0902,
  kFmRegHostFifo = 0x0903,
  kFmRegFirmwareData = 0x1000,
  kFmRegFirmwareBegin = 0x1001,
  kFmRegFirmwareEnd = 0x1002,
  kFmRegMicroRunning = 0x1003,
};

}  // namespace fm2050regs
