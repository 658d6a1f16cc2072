// Stand-in for the FM2050 driver kit: demodulator instances, parameters,
// the firmware load in chunks, demodulation and the host I2C pass-through,
// all through the port layer's register functions. Registers as the
// simulated FM2050 answers them (sim/sim_llad_kits.h); the Sub forms add
// 0x4000 to the registers given here.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fm2050.h"
#include "fm2050_registers.h"
#include "kit_internal.h"

namespace {

using tunerkits::kFm2050;

using namespace fm2050regs;
// Implements the kit's calls as register traffic on the simulated chip, plus a small heap instance
// per open handle. FM2050_Open makes the instance and stamps it with a marker, the other calls
// check that marker before doing anything else that touches it, and FM2050_Close clears and frees
// it. Parameters, firmware, demodulation and host I2C go through the Fm_ port functions, while
// sleep mode and AGC live only in the instance. Port failures come back as FM_ERR_FAILED and bad
// pointers as FM_ERR_NULL.
constexpr RMuint32 kMarker = 0x46323035;  // "F205"
constexpr RMuint32 kChunk = 64;
// Limits one host I2C transfer and also sizes the buffer in FM2050_HostI2CWrite, so the two must
// change together.
constexpr RMuint32 kHostMax = 8;

// Tells a stamped instance from null or from a block that FM2050_Open did not fill.
bool Valid(const FmDemodInstance* inst) { return inst && inst->marker == kMarker; }

// Folds whatever nonzero code the port layer gives into FM_ERR_FAILED.
RMuint32 Sub(RMuint16 reg, RMuint32* value) { return Fm_ReadSub(nullptr, reg, value, 4) == 0 ? 0 : FM_ERR_FAILED; }

// The value of a readable parameter from the chip.
RMuint32 ReadParameter(RMuint32 parameter, RMuint32* values) {
  RMuint32 v = 0;
  RMuint8 b = 0;
  switch (parameter) {
    case FM_PARM_VID_FRQ:
      // The registers lie 4 apart, so word 1 comes from 0x0054. The caller's array must hold
      // FM2050_VID_FRQ_WORDS entries; a failure part way leaves the earlier ones written.
      for (RMuint16 i = 0; i < FM2050_VID_FRQ_WORDS; ++i) {
        if (Sub(static_cast<RMuint16>(kFmSubVidFrq + 4 * i), &values[i])) return FM_ERR_FAILED;
      }
      return 0;
    case FM_PARM_VID_BNDW: return Sub(kFmSubBandwidth, values);
    case FM_PARM_STATUS: return Sub(kFmSubStatus, values);
    case FM_PARM_SNR: return Sub(kFmSubSnr, values);
    case FM_PARM_BER: return Sub(kFmSubBer, values);
    case FM_PARM_AGC_TIME: return Sub(kFmSubAgcTime, values);
    case FM_PARM_AGC_REFERENCE: return Sub(kFmSubAgcReference, values);
    // An ID outside the accepted range is a successful answer of 0; only a failed read is an
    // error.
    case FM_PARM_DEVICE_ANSWERS:
      if (Sub(kFmSubChipId, &v)) return FM_ERR_FAILED;
      *values = v >= FM2050_CHIP_ID_FIRST && v <= FM2050_CHIP_ID_LAST ? 1 : 0;
      return 0;
    case FM_PARM_MICRO_RUNNING:
      if (Fm_ReadByte(nullptr, kFmRegMicroRunning, &b)) return FM_ERR_FAILED;
      *values = b;
      return 0;
    default:
      return FM_ERR_FAILED;
  }
}

}  // namespace

extern "C" {

RMuint32 FM2050_Open(RMuint32 chipId, const RMuint32* config, RMuint32 configBytes, FmDemodInstance** instance) {
  tunerkits::Log(kFm2050, "Fm_Demod_Open 0x%08x %u", chipId, configBytes);
  if (!config || !instance) return FM_ERR_NULL;
  // The size must match exactly, since the config is copied whole further down.
  if (configBytes != FM2050_CONFIG_BYTES || tunerkits::ShouldFail("Fm_Demod_Open")) return FM_ERR_FAILED;
  // calloc leaves sleep mode and AGC at 0 until they are set. The caller owns the instance and
  // gives it back through FM2050_Close.
  auto* inst = static_cast<FmDemodInstance*>(std::calloc(1, sizeof(FmDemodInstance)));
  if (!inst) return FM_ERR_FAILED;
  inst->marker = kMarker;
  inst->chipId = chipId;
  std::memcpy(inst->config, config, sizeof inst->config);
  *instance = inst;
  // Counted only once nothing can fail any more, so the live count matches the instances handed
  // out.
  tunerkits::CountInstance(kFm2050, 1);
  return 0;
}

RMuint32 FM2050_Close(FmDemodInstance* instance) {
  tunerkits::Log(kFm2050, "Fm_Demod_Close");
  if (!Valid(instance)) return FM_ERR_NULL;
  instance->marker = 0;
  std::free(instance);
  tunerkits::CountInstance(kFm2050, -1);
  return 0;
}

// Three parameters can be written; the others that ParameterGet knows are refused. The flags reach
// the log but not the chip.
RMuint32 FM2050_ParameterSet(FmDemodInstance* instance, RMuint32 parameter, const RMuint32* value, RMuint32 flags) {
  tunerkits::Log(kFm2050, "Fm_Parameter_Set %u %u %u", parameter, value ? *value : 0, flags);
  if (!Valid(instance) || !value) return FM_ERR_NULL;
  if (tunerkits::ShouldFail("Fm_Parameter_Set")) return FM_ERR_FAILED;
  switch (parameter) {
    case FM_PARM_VID_BNDW: return Fm_WriteSub(nullptr, kFmSubBandwidth, *value, 4) ? FM_ERR_FAILED : 0;
    case FM_PARM_AGC_TIME: return Fm_WriteSub(nullptr, kFmSubAgcTime, *value, 4) ? FM_ERR_FAILED : 0;
    case FM_PARM_AGC_REFERENCE: return Fm_WriteSub(nullptr, kFmSubAgcReference, *value, 4) ? FM_ERR_FAILED : 0;
    default: return FM_ERR_FAILED;
  }
}

RMuint32 FM2050_ParameterGet(FmDemodInstance* instance, RMuint32 parameter, RMuint32* values) {
  tunerkits::Log(kFm2050, "Fm_Parameter_Get %u", parameter);
  if (!Valid(instance) || !values) return FM_ERR_NULL;
  if (tunerkits::ShouldFail("Fm_Parameter_Get")) return FM_ERR_FAILED;
  // The chip is read even when a script is going to replace the result, so the register traffic
  // stays the same.
  RMuint32 r = ReadParameter(parameter, values);
  char name[24];
  // The longest name, nine characters plus ten digits and the terminator, is 20 bytes and fits
  // both this buffer and a script slot.
  std::snprintf(name, sizeof name, "fm_param_%u", parameter);
  RMuint32 scripted = 0;
  // A scripted value wins over the read and over its failure, even for a parameter the kit does
  // not know. The frequency parameter gets the same value in each of its words.
  if (tunerkits::ScriptU32(name, &scripted)) {
    RMuint32 words = parameter == FM_PARM_VID_FRQ ? FM2050_VID_FRQ_WORDS : 1;
    for (RMuint32 i = 0; i < words; ++i) values[i] = scripted;
    return 0;
  }
  return r;
}

RMuint32 FM2050_FirmwareLoad(FmDemodInstance* instance, const RMuint8* image, RMuint32 size) {
  tunerkits::Log(kFm2050, "Fm_Firmware_Load %u", size);
  if (!Valid(instance) || !image) return FM_ERR_NULL;
  if (tunerkits::ShouldFail("Fm_Firmware_Load")) return FM_ERR_FAILED;
  // The data must lie between the begin and end writes. A failed chunk returns at once, without
  // the end write.
  if (Fm_WriteByte(nullptr, kFmRegFirmwareBegin, 1)) return FM_ERR_FAILED;
  for (RMuint32 at = 0; at < size; at += kChunk) {
    // The last chunk carries the remainder: 150 bytes go out as 64, 64 and 22. Size 0 writes begin
    // and end alone.
    RMuint32 n = size - at < kChunk ? size - at : kChunk;
    if (Fm_WriteArray(nullptr, kFmRegFirmwareData, image + at, n)) return FM_ERR_FAILED;
  }
  return Fm_WriteByte(nullptr, kFmRegFirmwareEnd, 1) ? FM_ERR_FAILED : 0;
}

RMuint32 FM2050_Demodulate(FmDemodInstance* instance, RMuint32 mode, RMuint32 hierarchy, RMuint32 priority) {
  tunerkits::Log(kFm2050, "Fm_Demodulate %u %u %u", mode, hierarchy, priority);
  if (!Valid(instance)) return FM_ERR_NULL;
  if (tunerkits::ShouldFail("Fm_Demodulate")) return FM_ERR_FAILED;
  // Only the low byte of the mode reaches the chip; hierarchy and priority are just logged.
  return Fm_WriteByte(nullptr, kFmRegDemodulate, static_cast<RMuint8>(mode)) ? FM_ERR_FAILED : 0;
}

RMuint32 FM2050_HostI2CWrite(FmDemodInstance* instance, RMuint8 address, RMuint32 flags, const RMuint8* bytes,
                             RMuint32 count) {
  tunerkits::Log(kFm2050, "Fm_HostI2C_Write 0x%02x %u %u", address, flags, count);
  if (!Valid(instance) || !bytes) return FM_ERR_NULL;
  if (count == 0 || count > kHostMax || tunerkits::ShouldFail("Fm_HostI2C_Write")) return FM_ERR_FAILED;
  // One byte for the address and up to eight for the data.
  RMuint8 window[kHostMax + 1];
  // Bit 0 of an I2C address byte is the direction, and clear means write: 0xc3 is sent as 0xc2.
  window[0] = static_cast<RMuint8>(address & 0xfe);
  std::memcpy(window + 1, bytes, count);
  RMuint8 ack = 0;
  // The acknowledge register is read after the transfer, as it tells whether the target answered
  // that transfer.
  if (Fm_WriteArray(nullptr, kFmRegHostWrite, window, count + 1) || Fm_ReadByte(nullptr, kFmRegHostAck, &ack)) {
    return FM_ERR_FAILED;
  }
  return ack == 1 ? 0 : FM_ERR_FAILED;
}

RMuint32 FM2050_HostI2CRead(FmDemodInstance* instance, RMuint8 address, RMuint32 flags, RMuint8* bytes,
                            RMuint32 count) {
  tunerkits::Log(kFm2050, "Fm_HostI2C_Read 0x%02x %u %u", address, flags, count);
  if (!Valid(instance) || !bytes) return FM_ERR_NULL;
  if (count == 0 || count > kHostMax || tunerkits::ShouldFail("Fm_HostI2C_Read")) return FM_ERR_FAILED;
  // Here the direction bit is set for a read, followed by the number of bytes wanted.
  const RMuint8 request[2] = {static_cast<RMuint8>(address | 1), static_cast<RMuint8>(count)};
  RMuint8 ack = 0;
  // The order matters: request first, then the acknowledge, and the FIFO is left alone unless that
  // is 1.
  if (Fm_WriteArray(nullptr, kFmRegHostRead, request, 2) || Fm_ReadByte(nullptr, kFmRegHostAck, &ack) || ack != 1) {
    return FM_ERR_FAILED;
  }
  for (RMuint32 i = 0; i < count; ++i) {
    // Each read of the same register yields the next byte. A failure part way leaves the earlier
    // bytes in the caller's buffer.
    if (Fm_ReadByte(nullptr, kFmRegHostFifo, &bytes[i])) return FM_ERR_FAILED;
  }
  return 0;
}

RMuint32 FM2050_SleepModeGet(FmDemodInstance* instance, RMuint32* mode) {
  if (!Valid(instance) || !mode) return FM_ERR_NULL;
  *mode = instance->sleepMode;
  return 0;
}

// Kept in the instance without any chip access, log line or fail-list check, so it fails only for
// an invalid instance.
RMuint32 FM2050_SleepModeSet(FmDemodInstance* instance, RMuint32 mode) {
  if (!Valid(instance)) return FM_ERR_NULL;
  instance->sleepMode = mode;
  return 0;
}

RMuint32 FM2050_AGCGet(FmDemodInstance* instance, RMuint32* agc) {
  if (!Valid(instance) || !agc) return FM_ERR_NULL;
  *agc = instance->agc;
  return 0;
}

// Separate from the AGC time and reference parameters, which are chip registers; this value is
// merely stored.
RMuint32 FM2050_AGCSet(FmDemodInstance* instance, RMuint32 agc) {
  if (!Valid(instance)) return FM_ERR_NULL;
  instance->agc = agc;
  return 0;
}

}  // extern "C"
