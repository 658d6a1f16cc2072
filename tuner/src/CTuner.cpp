// REDEV_TUNER::CTuner: opens the chip's register access, builds the GPIO
// I2C bus of the module, opens the model through the tuner API, tunes with
// lock polling and reads the signal.
#include "CTuner.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "redev_log_internal.h"
#include "tuner_time.h"

namespace {

constexpr const char* kFile = "src/CTuner";
constexpr RMuint32 kBusBase = 0x10000;
constexpr RMuint8 kSclPin = 0;
constexpr RMuint8 kSdaPin = 1;
constexpr RMuint32 kBusTiming = 0x8000;  // no extra delay, stretch limit 128
constexpr RMuint32 kDefaultInput = TunerInput_1;
constexpr RMuint8 kDefaultBandwidth = 6;
constexpr RMuint32 kPollMicros = 1000;
constexpr unsigned kMaxPolls = 5000;  // 5 s nominal of lock polling

// Default addresses and the selection line of each model the class knows.
struct ModelDefaults {
  RMuint32 model;
  RMuint8 demod;
  RMuint8 rf;
  // Null prints nothing. The text of a traced row ends with its own newline because the logger
  // adds none; the other rows leave it to PrintLine.
  const char* selected;
  bool traced;  // through the logger (else printed as a line)
};
const ModelDefaults kModels[] = {
    {TunerModel_Philips_TUV1236D, 0x14, 0x16, "*Philips TUV1236D Tuner selected\n", true},
    {TunerModel_Philips_FQ1216ME, 0x86, 0xc2, "*Philips FQ1216ME Tuner selected\n", true},
    {TunerModel_Philips_TU1216, 0x10, 0xc0, "*Philips TU1216 Tuner selected\n", true},
    {TunerModel_Samsung_TDTE9251, 0x1e, 0xc0, "*Samsung TDTE9251 Tuner selected", false},
    {TunerModel_Sharp_TDA6650, 0x1e, 0xc0, "*Sharp TDA6650 Tuner selected", false},
    {TunerModel_LG_TDA10046AHT, 0x10, 0xc2, "*LG TDA10046AHT Tuner selected", false},
    {TunerModel_LG_H064F, 0xb2, 0xc2, "*LG H064F Tuner selected", false},
    {TunerModel_LG_LGDT3304, 0xb2, 0xc2, "*TunerModel_LG_LGDT3304 Tuner selected", false},
    {TunerModel_Fresco_TD1716F, 0x10, 0xc2, "*Fresco TD1716F Tuner selected", false},
    {TunerModel_Fresco_DTT71300, 0x16, 0xc2, nullptr, false},
    {TunerModel_Auvitek_DTT768XX, 0x8e, 0xc6, "*Auvitek DTT768XX Tuner selected", false},
    {0x1020e, 0x1c, 0xc2, "* Tuner selected", false},
};

// Returns null for an unknown id, which makes Open fail. A row here supplies only addresses and a
// message, not a driver: TunerModel_LG_H064F, for one, has no row in the table of model_table.cpp.
const ModelDefaults* DefaultsOf(RMuint32 model) {
  for (const auto& m : kModels) {
    if (m.model == model) return &m;
  }
  return nullptr;
}

// A message of the class: through the logger when logging is on, or on
// standard output whatever the switch (`plain`).
void Say(bool plain, unsigned int type, long line, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Say(bool plain, unsigned int type, long line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (plain) {
    std::vprintf(format, args);
    std::fflush(stdout);
  } else if (g_enable_redev_logging) {
    // Switching logging on is not enough for a message to appear, since RedevVLog still filters by
    // module and type.
    tuner::RedevVLog(REDEV_MODULE_TUNER, type, kFile, line, format, args);
  }
  va_end(args);
}

// These are macros so that __LINE__ expands at the place of the message; inside a function it
// would give that function's own line.
#define TRACE(...) Say(false, REDEV_LOG_TRACE, __LINE__, __VA_ARGS__)
#define FAILURE(...) Say(false, REDEV_LOG_FAILURE, __LINE__, __VA_ARGS__)

void PrintLine(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// Every value but TunerSignal_Locked reads as "no signal", including TunerSignal_Searching.
const char* StatusText(RMuint32 value) { return value == TunerSignal_Locked ? "Locked" : "no signal"; }

}  // namespace

namespace REDEV_TUNER {

// The checks run at compile time, so nobody has to call this. Moving a member, or putting a new
// one in front of these, stops the build instead of sending tunerapiOpen shifted fields.
void CTuner::CheckLayout() {
  // The object is the open request of tunerapiOpen.
  static_assert(offsetof(CTuner, m_model) == offsetof(STunerDeviceConfig, model), "model");
  static_assert(offsetof(CTuner, m_standard) == offsetof(STunerDeviceConfig, standard), "standard");
  static_assert(offsetof(CTuner, m_input) == offsetof(STunerDeviceConfig, input), "input");
  static_assert(offsetof(CTuner, m_bandwidth) == offsetof(STunerDeviceConfig, bandwidth), "bandwidth");
  static_assert(offsetof(CTuner, m_pBus) == offsetof(STunerDeviceConfig, bus), "bus");
  static_assert(offsetof(CTuner, m_demodAddress) == offsetof(STunerDeviceConfig, demodAddress), "demod");
  static_assert(offsetof(CTuner, m_rfAddress) == offsetof(STunerDeviceConfig, rfAddress), "rf");
}

// m_pBus points at the object's own m_bus, so a memberwise copy would still refer to the bus of
// its source. The bandwidth set here lasts only until Open, which derives its own from the
// options.
CTuner::CTuner()
    : m_model(0),
      m_standard(0),
      m_input(kDefaultInput),
      m_bandwidth(kDefaultBandwidth),
      m_pBus(&m_bus),
      m_demodAddress(0),
      m_rfAddress(0),
      m_handle(0),
      m_bus(),
      m_opened(0),
      m_pLLAD(nullptr),
      m_pGBus(nullptr),
      m_lastValue(0),
      m_currentFrequency(0) {
  TRACE("CTuner::CTuner()+\n");
  TRACE("CTuner::CTuner()-\n");
}

// Addresses given here take precedence over the model's defaults, unless both are 0, which Open
// treats as not given.
CTuner::CTuner(RMuint8 i2cAdd_0, RMuint8 i2cAdd_1) : CTuner() {
  m_demodAddress = i2cAdd_0;
  m_rfAddress = i2cAdd_1;
  TRACE("CTuner::CTuner(RMuint8 i2cAdd_0,RMuint8 i2cAdd_1)\n");
  TRACE("CTuner::CTuner(0x%x,0x%x)\n", i2cAdd_0, i2cAdd_1);
}

// Destroying an open object keeps its tuner and register access open.
CTuner::~CTuner() {}

// Takes register access first, then fills the bus and the request, and opens the model last. Each
// failure after mum_init calls mum_exit before returning; after success the access is held until
// Close.
RMstatus CTuner::Open(STunerOpenConfig config) {
  TRACE("CTuner::Open()+\n");
  if (mum_init(0, &m_pLLAD, &m_pGBus) != RM_OK) {
    PrintLine("mum_init FAILED .check your 86xx driver");
    return RM_ERROR;
  }
  TRACE("CTuner::Open() : mum_init returns %p %p\n", static_cast<void*>(m_pLLAD), static_cast<void*>(m_pGBus));
  // The bus must be complete before tunerapiOpen, which receives it through m_pBus as part of the
  // request.
  m_bus.gbus = m_pGBus;
  m_bus.registerBase = kBusBase;
  m_bus.sclPin = kSclPin;
  m_bus.sdaPin = kSdaPin;
  m_bus.timing = kBusTiming;
  m_bus.addressWord = 0;

  const ModelDefaults* m = DefaultsOf(config.model);
  if (!m) {
    PrintLine("Have not support this tuner yet!");
    mum_exit(m_pGBus, m_pLLAD);  // no register access left behind
    return RM_ERROR;
  }
  m_model = config.model;
  // Defaults apply only when both addresses are 0. With 0x10 and 0 given, both stay as they are
  // and the RF address remains 0.
  if (m_demodAddress == 0 && m_rfAddress == 0) {
    m_demodAddress = m->demod;
    m_rfAddress = m->rf;
    std::printf("default i2c addresses 0x%x, 0x%x\n", m_demodAddress, m_rfAddress);
  }
  if (m->selected && m->traced) {
    TRACE("%s", m->selected);
  } else if (m->selected) {
    PrintLine(m->selected);
  }

  m_standard = config.standard;
  // Takes bits 16-23 of the options and moves the lowest two of them to bits 6-7 of the bandwidth.
  // Options of 0x00020000 give code 2 and a bandwidth of 0x80; codes 1 and 3 give 0x40 and 0xc0,
  // and code 0 gives 0.
  const RMuint32 code = (config.options >> 16) & 0xffu;
  m_bandwidth = code ? static_cast<RMuint8>((code & 3u) << 6) : 0;

  // The object itself is passed as the request, so model, standard, bandwidth, addresses and bus
  // must all be set by now. CheckLayout guards the cast.
  if (tunerapiOpen(reinterpret_cast<const STunerDeviceConfig*>(this), &m_handle) == RM_OK) {
    m_opened = 1;
    return RM_OK;
  }
  FAILURE("tunerapiOpen() failed\n");
  mum_exit(m_pGBus, m_pLLAD);
  return RM_ERROR;
}

// Does nothing and returns 0 when the object is not open, so a repeated call is harmless.
// Otherwise the result is that of mum_exit.
RMint32 CTuner::Close() {
  if (!m_opened) return 0;
  // A failed tunerapiClose is only logged: register access is still given up and the object still
  // counts as closed.
  if (tunerapiClose(m_handle) != RM_OK) FAILURE("tunerClose FAILED \n");
  RMint32 r = mum_exit(m_pGBus, m_pLLAD);
  m_opened = 0;
  return r;
}

// All property reads share m_lastValue. It changes only on success, and the next successful read
// overwrites it, so a caller must use the value before reading another property.
RMstatus CTuner::ReadProperty(RMuint32 property) {
  RMuint32 value = 0;
  RMstatus r = tunerapiGetProperty(m_handle, property, &value);
  if (r == RM_OK) m_lastValue = value;
  return r;
}

// The 0 is never used, because TuneSteps passes a bandwidth on only when its last argument is
// true.
RMstatus CTuner::Tune(unsigned long frequency) { return TuneSteps(frequency, 0, false); }

RMstatus CTuner::Tune(unsigned long frequency, unsigned long bandwidth) {
  return TuneSteps(frequency, bandwidth, true);
}

// Both Tune forms; the bandwidth form prints every message on standard
// output instead of the logger.
RMstatus CTuner::TuneSteps(unsigned long frequency, unsigned long bandwidth, bool dvbt) {
  // Stores the frequency as requested, before the limits are applied, so GetCurrentFrequency can
  // differ from the frequency the tuner was given.
  m_currentFrequency = static_cast<RMuint32>(frequency);
  RMuint32 f = static_cast<RMuint32>(frequency);

  // A failed limit read leaves the last value, and the comparison uses it.
  if (ReadProperty(TunerLowestFrequency) != RM_OK) {
    Say(dvbt, REDEV_LOG_FAILURE, __LINE__, "unexpected error, tunerapiGetProperty(TunerLowestFrequency failed\n");
  }
  // With limits of 57000000 and 803000000, a request of 50000000 becomes 57000000 here, and one of
  // 900000000 becomes 803000000 in the second comparison. Each limit must be compared before the
  // next read replaces m_lastValue.
  if (f < m_lastValue) {
    f = m_lastValue;
    Say(dvbt, REDEV_LOG_TRACE, __LINE__, "start frequency too low for selected tuner, set to lowest frequency\n");
  }
  if (ReadProperty(TunerHighestFrequency) != RM_OK) {
    Say(dvbt, REDEV_LOG_FAILURE, __LINE__, "unexpected error, tunerapiGetProperty(TunerHighestFrequency failed\n");
  }
  if (f > m_lastValue) {
    f = m_lastValue;
    Say(dvbt, REDEV_LOG_TRACE, __LINE__, "end frequency too high for selected tuner, set to highest frequency\n");
  }

  // Only the form with a bandwidth uses tunerapiTuneDVBT. A failure is logged and the polling
  // below still runs.
  RMstatus r = dvbt ? tunerapiTuneDVBT(m_handle, f, static_cast<RMuint32>(bandwidth)) : tunerapiTune(m_handle, f);
  if (r == RM_OK) {
    Say(dvbt, REDEV_LOG_TRACE, __LINE__, "Tune to Frequency %li\n", static_cast<long>(f));
  } else {
    Say(dvbt, REDEV_LOG_FAILURE, __LINE__, "Error: Tune to Frequency %li Failed\n", static_cast<long>(f));
  }

  // Poll while still searching; a failed read or the poll limit ends it.
  for (unsigned polls = 0; polls < kMaxPolls; ++polls) {
    if (ReadProperty(SignalStatus) == RM_OK) {
      if (!dvbt) std::printf("\n SignalStatus = %s \n\n", StatusText(m_lastValue));
      Say(dvbt, REDEV_LOG_TRACE, __LINE__, "*tunerapiGetProperty(SignalStatus) = %s\n", StatusText(m_lastValue));
    } else {
      Say(dvbt, REDEV_LOG_FAILURE, __LINE__, "Error: tunerapiGetProperty(SignalStatus) FAILED\n");
      mum_usleep(kPollMicros);
      break;
    }
    mum_usleep(kPollMicros);
    // Any status but searching ends the loop, not only a lock, so a caller that needs a lock must
    // ask IsLocked afterwards.
    if (m_lastValue != TunerSignal_Searching) break;
  }

  // This read decides the return value, replacing the result of the tune call. It also leaves the
  // frequency in m_lastValue, where the signal status was.
  r = ReadProperty(TuneFrequency);
  if (r == RM_OK) {
    Say(dvbt, REDEV_LOG_TRACE, __LINE__, "Tune Frequency = %ld, This is only the CENTER, may have offsets(Dvb-T)\n",
        static_cast<long>(m_lastValue));
  } else {
    Say(dvbt, REDEV_LOG_FAILURE, __LINE__, "!Error: tunerapiGetProperty(TuneFrequency) FAILED \n");
  }
  return r;
}

bool CTuner::IsLocked() {
  // Reads the status afresh, because m_lastValue holds the tune frequency after a completed tune,
  // not the status.
  ReadProperty(SignalStatus);
  return m_lastValue == TunerSignal_Locked;
}

// The last value read, limited to 100 (a failed read keeps the previous).
RMuint8 CTuner::Percent(RMuint32 property, const char* good, const char* bad) {
  // Both texts are used as formats: `good` must take one long and `bad` one int.
  RMstatus r = ReadProperty(property);
  if (r == RM_OK) {
    TRACE(good, static_cast<long>(m_lastValue));
  } else {
    FAILURE(bad, static_cast<int>(r));
  }
  // The limit is applied before narrowing to eight bits; otherwise 300 would come out as 44.
  return static_cast<RMuint8>(m_lastValue > 100 ? 100 : m_lastValue);
}

RMuint8 CTuner::GetSignalQualityPercent() {
  return Percent(SignalQuality, "*Tuner Signal Quality= %li\n",
                 "!Tuner tunerapiGetProperty(SignalQuality) FAILED %d, May be ok for ANALOG Tuners\n");
}

RMuint8 CTuner::GetSignalStrengthPercent() {
  return Percent(SignalStrength, "*Signal Strength = %li\n",
                 "!tunerapiGetProperty(SignalStrength) FAILED %d, May be ok for ANALOG Tuners\n");
}

RMuint32 CTuner::GetCurrentFrequency() { return m_currentFrequency; }
RMuint8 CTuner::GetBandwidth() { return m_bandwidth; }

RMstatus CTuner::SetBandwidth(unsigned char bandwidth) {
  // Only stores the value, with no call to the tuner. Open replaces a value set before it.
  m_bandwidth = bandwidth;
  return RM_OK;
}

}  // namespace REDEV_TUNER
