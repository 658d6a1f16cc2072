// tuner_tool: drives a tuner module through libtunerlib.so on the simulated
// chip bus, as a device program would: opens the model through the tuner
// class, tunes, scans or reads properties, and can write the bus as a VCD.
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CTuner.h"
#include "sim/sim_llad.h"
#include "sim/sim_llad_kits.h"
#include "tunerapi.h"

namespace {

// The class hands out the API's first handle to the one tuner this tool opens.
constexpr RMuint32 kFirstHandle = 0x80800000;

// A tune of 0 means no tuning, and a bandwidth of 0 leaves the choice to the tuner class. The scan
// has its own flag, so a START of 0 is still a scan.
struct Options {
  RMuint32 model = TunerModel_Philips_FQ1216ME;
  RMuint32 standard = TunerMode_Analog_BG;
  RMuint32 tune = 0;
  RMuint32 bandwidth = 0;
  RMuint32 scanStart = 0;
  RMuint32 scanEnd = 0;
  bool scan = false;
  std::vector<RMuint32> properties;
  std::vector<RMuint32> carriers;
  const char* vcd = nullptr;
  bool log = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: tuner_tool [--model ID] [--standard ID] [--tune HZ [--bandwidth HZ]]\n"
               "                  [--scan START END] [--property ID]... [--carrier HZ]...\n"
               "                  [--vcd FILE] [--log]\n"
               "  Numbers in decimal or 0x hex. Without --carrier the simulated RF world\n"
               "  holds one carrier at the tuned frequency, of the kind the model receives\n"
               "  (analogue, 8-VSB or DVB-T).\n");
}

// Base 0 lets the prefix choose the base: "10" gives 10 and "0x10" gives 16. Empty text, trailing
// characters and values above 32 bits are refused, with *out unchanged.
bool Number(const char* text, RMuint32* out) {
  if (!text || !*text) return false;
  // strtoul sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (errno || *end || v > 0xffffffffUL) return false;
  *out = static_cast<RMuint32>(v);
  return true;
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    RMuint32 v = 0;
    if (a == "--log") {
      o->log = true;
      continue;
    }
    if (a == "--vcd" && next) {
      o->vcd = argv[++i];
      continue;
    }
    if (a == "--scan" && i + 2 < argc) {
      if (!Number(argv[i + 1], &o->scanStart) || !Number(argv[i + 2], &o->scanEnd)) return false;
      o->scan = true;
      i += 2;
      continue;
    }
    // The options left all take one number, so it is read before the name is checked. A missing
    // value arrives here as null and is refused by Number; this also catches a --vcd that comes
    // last.
    if (!Number(next, &v)) return false;
    ++i;
    if (a == "--model") {
      o->model = v;
    } else if (a == "--standard") {
      o->standard = v;
    } else if (a == "--tune") {
      o->tune = v;
    } else if (a == "--bandwidth") {
      o->bandwidth = v;
    } else if (a == "--property") {
      o->properties.push_back(v);
    } else if (a == "--carrier") {
      o->carriers.push_back(v);
    } else {
      return false;
    }
  }
  return true;
}

// A range test on the enum values, so it depends on their order between these two ends.
bool Digital(RMuint32 standard) { return standard >= TunerMode_Vsb_Parallel && standard <= TunerMode_DvbT_Serial; }

// A demodulator of a kit with the module's PLL behind it (at the tuner
// class's default addresses).
void AddKitModule(RMuint8 demod, int (*add)(RMuint8), RMuint8 pll, int (*addPll)(RMuint8, RMuint32), RMuint32 ifHz) {
  add(demod);
  addPll(pll, ifHz);
  sim_llad_behind(pll, demod);
}

// The chips of the model on the simulated bus; carriers of the kind the
// module receives.
void Populate(const Options& o) {
  // Begins from a reset bus, then adds the chips, then the carriers, whose kind is settled by the
  // model and, for one model, the standard.
  sim_llad_reset();
  sim_rf_kind kind = SIM_RF_ANALOG;
  switch (o.model) {
    case TunerModel_Philips_FQ1216ME:
      sim_llad_add_tda9885(0x86);
      // The last argument is the intermediate frequency in Hz: 33.95 MHz for TunerMode_Analog_Lp,
      // 38.9 MHz for the other standards.
      sim_llad_add_pll(0xc2, o.standard == TunerMode_Analog_Lp ? 33950000 : 38900000);
      break;
    case TunerModel_Philips_TUV1236D:
      AddKitModule(0x14, sim_llad_add_nxt2004, 0xc2, sim_llad_add_pll, Digital(o.standard) ? 44000000 : 45750000);
      sim_llad_add_tda9885(0x86);
      sim_llad_behind(0x86, 0x14);
      // This module serves both kinds, so the standard decides; otherwise the carriers stay
      // analogue.
      if (Digital(o.standard)) kind = SIM_RF_VSB;
      break;
    case TunerModel_Fresco_TD1716F:
      AddKitModule(0x10, sim_llad_add_fm2050, 0xc2, sim_llad_add_pll_fm, 36000000);
      kind = SIM_RF_DVBT;
      break;
    case TunerModel_Fresco_DTT71300:
      AddKitModule(0x16, sim_llad_add_fm2050, 0xc2, sim_llad_add_pll_fm, 36000000);
      kind = SIM_RF_DVBT;
      break;
    case TunerModel_Auvitek_DTT768XX:
      sim_llad_add_au8524(0x8e);
      sim_llad_add_pll(0xc6, 44000000);
      kind = SIM_RF_VSB;
      break;
    // DVB-T demodulator modules, at the class's default addresses.
    case TunerModel_Philips_TU1216:
      sim_llad_add_tda665x(0xc0, 36166667);
      sim_llad_add_tda10046(0x10, 0xc0);
      kind = SIM_RF_DVBT;
      break;
    case TunerModel_Samsung_TDTE9251:
      sim_llad_add_mt352(0x1e);
      kind = SIM_RF_DVBT;
      break;
    case TunerModel_Sharp_TDA6650:
      sim_llad_add_va1t5ed5070(0x1e);
      kind = SIM_RF_DVBT;
      break;
    // An unlisted model gets no chips, and its carriers are analogue.
    default:
      break;
  }
  // The default carrier needs a tuned frequency. A scan with neither --tune nor --carrier
  // therefore runs over a world without carriers.
  if (o.carriers.empty() && o.tune) sim_rf_add_channel(o.tune, kind, 60, 45);
  for (RMuint32 c : o.carriers) sim_rf_add_channel(c, kind, 60, 45);
}

// Prints nothing when the read fails, whereas PrintProperty reports the status.
void PrintPercent(RMuint32 handle, RMuint32 id, const char* name) {
  RMuint32 v = 0;
  if (tunerapiGetProperty(handle, id, &v) == RM_OK) std::printf("%s: %u\n", name, v);
}

// The clock is cut to 32 bits and then read as signed, so it wraps and can be negative: 1700000000
// s gives 3487918080 ms modulo 2^32, returned as -807049216.
long NowMillis() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::uint32_t ms = static_cast<std::uint32_t>(tv.tv_sec) * 1000u + static_cast<std::uint32_t>(tv.tv_usec) / 1000u;
  return static_cast<std::int32_t>(ms);
}

void PrintProperty(RMuint32 handle, RMuint32 id) {
  RMuint32 v = 0;
  RMstatus r = tunerapiGetProperty(handle, id, &v);
  if (r == RM_OK) {
    std::printf("property 0x%05x: %u (0x%x)\n", id, v, v);
  } else {
    std::printf("property 0x%05x: status %d\n", id, static_cast<int>(r));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    Usage();
    return 2;
  }
  // Set before the tuner is opened, so that the log covers the open as well.
  if (o.log) {
    g_enable_redev_logging = 1;
    REDEV_DBG_ACTIVE_MODULES = 0xffffffffu;
    REDEV_DBG_ACTIVE_LOG_TYPES = 0xffffffffu;
  }
  // Going through a signed type extends the sign, so a negative NowMillis fills the upper half of
  // gStartTime with ones.
  gStartTime = static_cast<RMuint64>(static_cast<long long>(NowMillis()));
  // Must come before Open, so the module's chips are already on the bus.
  Populate(o);

  REDEV_TUNER::CTuner tuner;
  // A failed open ends the run here, with no bus check and no VCD written.
  if (tuner.Open(STunerOpenConfig{o.model, o.standard, 0}) != RM_OK) {
    std::printf("open of model 0x%x failed\n", o.model);
    return 1;
  }
  const RMuint32 handle = kFirstHandle;
  int rc = 0;
  if (o.tune) {
    RMstatus r = o.bandwidth ? tuner.Tune(o.tune, o.bandwidth) : tuner.Tune(o.tune);
    std::printf("tune %u Hz: status %d\n", o.tune, static_cast<int>(r));
    // A failed tune sets the exit status but does not stop the run; the lock and the properties
    // are still read. A missing lock alone leaves the status at 0.
    if (r != RM_OK) rc = 1;
    bool locked = tuner.IsLocked();
    RMuint32 analog = 0;
    if (tunerapiGetProperty(handle, AnalogStatus, &analog) == RM_OK) {
      // The low four bits are a signed number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
      int afc = static_cast<int>(analog & 0x0f);
      if (afc >= 8) afc -= 16;
      std::printf("lock: %d\nAFC: %d (status byte 0x%02x)\n", locked ? 1 : 0, afc, analog);
    } else {
      std::printf("lock: %d\n", locked ? 1 : 0);
    }
    PrintPercent(handle, SignalQuality, "quality");
    PrintPercent(handle, SignalStrength, "strength");
  }
  if (o.scan) {
    RMuint32 found = 0;
    // The result is only printed; a scan that finds nothing does not change the exit status.
    RMstatus r = tunerapiScan(handle, o.scanStart, o.scanEnd, &found);
    std::printf("scan %u-%u Hz: status %d, found %u Hz\n", o.scanStart, o.scanEnd, static_cast<int>(r), found);
  }
  for (RMuint32 id : o.properties) PrintProperty(handle, id);
  // Closed before the check and the VCD, so that both take in whatever the close puts on the bus.
  tuner.Close();

  char violations[4096];
  // The number of violations is printed and does not affect the exit status.
  int n = sim_llad_check(violations, sizeof violations);
  std::printf("bus check: %d violation(s)\n%s", n, violations);
  // A VCD that cannot be written gives 1 even when the tuning went well.
  if (o.vcd && sim_llad_write_vcd(o.vcd) != 0) {
    std::fprintf(stderr, "cannot write %s\n", o.vcd);
    return 1;
  }
  return rc;
}
