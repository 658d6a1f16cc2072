// kv-dvb-scan: the channel scanner of the firmware stand-ins, on the tuner
// library and the simulated tuner modules. The RF world is the file
// "/tmp/firmware-answer/rf_channels" (one carrier a line: Hz, name, video
// pid, audio pid, service id). DVB-T runs on the TU1216 over a channel
// plan: --bandwidth 6 the 6 MHz UHF raster (473-803 MHz), 7 the 7 MHz
// rasters of VHF band III (177.5-226.5 MHz) and UHF (529.5-816.5 MHz), 8
// the 8 MHz UHF raster (474-858 MHz); without it band III at 7 MHz and UHF
// at 8 MHz. Each band is scanned at its channel spacing from each find on;
// the module detects a carrier's offset from the raster, and a find is the
// carrier nearest the exact frequency within half a channel. ATSC runs on
// the TUV1236D, tuned per 6 MHz channel (the kit drivers do not scan) and
// kept on lock. The channels found are printed as channels.conf lines;
// --tune HZ tunes one carrier (at the plan's bandwidth there) and prints
// its lock.
//   kv-dvb-scan [--atsc] [--bandwidth 6|7|8] [--tune HZ]
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CTuner.h"
#include "common/device_path.h"
#include "sim/sim_llad.h"
#include "sim/sim_llad_kits.h"
#include "tunerapi.h"

namespace {

constexpr RMuint32 kFirstHandle = 0x80800000;
constexpr RMuint32 kMHz = 1000000;
constexpr RMint32 kLevel = 60, kSnr = 45;
constexpr std::size_t kMaxCarriers = 256;
constexpr std::size_t kMaxNameBytes = 63;
constexpr const char* kWorld = "/tmp/firmware-answer/rf_channels";

struct Carrier {
  RMuint32 hz = 0;
  std::string name;
  unsigned vpid = 0, apid = 0, sid = 0;
};

struct Options {
  bool atsc = false;
  unsigned bandwidthMhz = 0;  // 0: the mixed plan
  RMuint32 tune = 0;
};

// Channel centres first, first + step, ... up to last; the step is the
// channels' bandwidth.
struct Band {
  RMuint32 first, last, step;
};
constexpr Band kBandIII7{177500000, 226500000, 7 * kMHz};
constexpr Band kUhf6{473000000, 803000000, 6 * kMHz};
constexpr Band kUhf7{529500000, 816500000, 7 * kMHz};
constexpr Band kUhf8{474000000, 858000000, 8 * kMHz};
constexpr std::size_t kMaxBands = 2;

struct Plan {
  unsigned bandwidthMhz;
  Band bands[kMaxBands];
  std::size_t count;
};
constexpr Plan kPlans[] = {
    {0, {kBandIII7, kUhf8}, 2},
    {6, {kUhf6}, 1},
    {7, {kBandIII7, kUhf7}, 2},
    {8, {kUhf8}, 1},
};

const Plan& PlanFor(unsigned bandwidthMhz) {
  for (const Plan& p : kPlans)
    if (p.bandwidthMhz == bandwidthMhz) return p;
  return kPlans[0];
}

// The plan's bandwidth at `hz` (that of the nearest band).
RMuint32 BandwidthAt(const Plan& plan, RMuint32 hz) {
  const Band* best = &plan.bands[0];
  RMuint32 bestDistance = 0xffffffffu;
  for (std::size_t i = 0; i < plan.count; ++i) {
    const Band& b = plan.bands[i];
    const RMuint32 d = hz < b.first ? b.first - hz : (hz > b.last ? hz - b.last : 0);
    if (d < bestDistance) {
      best = &b;
      bestDistance = d;
    }
  }
  return best->step;
}

bool Number(const char* text, unsigned long max, unsigned long* out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno || *end || v > max) return false;
  *out = v;
  return true;
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    unsigned long v = 0;
    if (a == "--atsc") {
      o->atsc = true;
    } else if (a == "--bandwidth" && i + 1 < argc && Number(argv[i + 1], 8, &v) && v >= 6) {
      o->bandwidthMhz = unsigned(v);
      ++i;
    } else if (a == "--tune" && i + 1 < argc && Number(argv[i + 1], 0xffffffffUL, &v)) {
      o->tune = RMuint32(v);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// The carriers of the RF world; lines that do not read are skipped.
std::vector<Carrier> ReadWorld() {
  std::vector<Carrier> out;
  std::ifstream in(kv::DevicePath(kWorld));
  for (std::string line; out.size() < kMaxCarriers && std::getline(in, line);) {
    std::istringstream fields(line);
    Carrier c;
    unsigned long hz = 0;
    std::string hzText;
    if (!(fields >> hzText >> c.name >> c.vpid >> c.apid >> c.sid)) continue;
    if (!Number(hzText.c_str(), 0xffffffffUL, &hz) || c.name.size() > kMaxNameBytes) continue;
    if (c.name.find(':') != std::string::npos) continue;
    c.hz = RMuint32(hz);
    out.push_back(c);
  }
  return out;
}

// The carrier nearest `hz` within `window` Hz, or null.
const Carrier* Find(const std::vector<Carrier>& world, RMuint32 hz, RMuint32 window = 0) {
  const Carrier* best = nullptr;
  RMuint32 bestDistance = 0;
  for (const Carrier& c : world) {
    const RMuint32 d = c.hz > hz ? c.hz - hz : hz - c.hz;
    if (d <= window && (!best || d < bestDistance)) {
      best = &c;
      bestDistance = d;
    }
  }
  return best;
}

// The module's chips on the simulated bus and the world's carriers.
void Populate(bool atsc, const std::vector<Carrier>& world) {
  sim_llad_reset();
  if (atsc) {
    sim_llad_add_nxt2004(0x14);
    sim_llad_add_pll(0xc2, 44000000);
    sim_llad_behind(0xc2, 0x14);
  } else {
    sim_llad_add_tda665x(0xc0, 36166667);
    sim_llad_add_tda10046(0x10, 0xc0);
  }
  for (const Carrier& c : world) sim_rf_add_channel(c.hz, atsc ? SIM_RF_VSB : SIM_RF_DVBT, kLevel, kSnr);
}

void PrintChannel(std::FILE* out, const Carrier& c, bool atsc, unsigned bandwidthMhz) {
  if (atsc) {
    std::fprintf(out, "%s:%u:8VSB:%u:%u:%u\n", c.name.c_str(), c.hz, c.vpid, c.apid, c.sid);
  } else {
    std::fprintf(out, "%s:%u:INVERSION_AUTO:BANDWIDTH_%u_MHZ:FEC_AUTO:FEC_AUTO:QAM_AUTO:TRANSMISSION_MODE_AUTO:"
                "GUARD_INTERVAL_AUTO:HIERARCHY_NONE:%u:%u:%u\n",
                c.name.c_str(), c.hz, bandwidthMhz, c.vpid, c.apid, c.sid);
  }
}

// The centre of ATSC channel n (2-69), in Hz.
RMuint32 AtscCentre(unsigned n) {
  if (n <= 4) return 57000000 + (n - 2) * 6000000;
  if (n <= 6) return 79000000 + (n - 5) * 6000000;
  if (n <= 13) return 177000000 + (n - 7) * 6000000;
  return 473000000 + (n - 14) * 6000000;
}

// The frequency the module locked on, its detected offset included.
RMuint32 ExactHz(RMuint32 found) {
  RMuint32 exact = 0;
  return tunerapiGetProperty(kFirstHandle, ExactFrequency, &exact) == RM_OK && exact ? exact : found;
}

void ScanBand(std::FILE* out, const std::vector<Carrier>& world, const Band& band) {
  RMuint32 spacing = band.step;
  if (tunerapiSetProperty(kFirstHandle, ChannelSpacing, &spacing) != RM_OK) return;
  for (RMuint32 start = band.first; start <= band.last;) {
    RMuint32 found = 0;
    if (tunerapiScan(kFirstHandle, start, band.last, &found) != RM_OK || found < start) break;
    if (const Carrier* c = Find(world, ExactHz(found), band.step / 2)) {
      PrintChannel(out, *c, false, band.step / kMHz);
    }
    start = found + band.step;
  }
}

void ScanDvbt(std::FILE* out, const std::vector<Carrier>& world, const Plan& plan) {
  for (std::size_t i = 0; i < plan.count; ++i) ScanBand(out, world, plan.bands[i]);
}

void ScanAtsc(std::FILE* out, REDEV_TUNER::CTuner& tuner, const std::vector<Carrier>& world) {
  constexpr unsigned kFirst = 2, kLast = 69;
  for (unsigned n = kFirst; n <= kLast; ++n) {
    const RMuint32 hz = AtscCentre(n);
    if (tuner.Tune(hz) != RM_OK || !tuner.IsLocked()) continue;
    if (const Carrier* c = Find(world, hz)) PrintChannel(out, *c, true, 6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr, "usage: kv-dvb-scan [--atsc] [--bandwidth 6|7|8] [--tune HZ]\n");
    return 2;
  }
  // The library's trace goes to standard error; standard output gets the
  // channels alone.
  std::FILE* out = fdopen(::dup(1), "w");
  if (!out || ::dup2(2, 1) < 0) return 1;
  timeval tv{};
  gettimeofday(&tv, nullptr);
  gStartTime = RMuint64(tv.tv_sec) * 1000u + RMuint64(tv.tv_usec) / 1000u;
  const std::vector<Carrier> world = ReadWorld();
  const Plan& plan = PlanFor(o.bandwidthMhz);
  Populate(o.atsc, world);
  REDEV_TUNER::CTuner tuner;
  const RMuint32 model = o.atsc ? TunerModel_Philips_TUV1236D : TunerModel_Philips_TU1216;
  const RMuint32 standard = o.atsc ? TunerMode_Vsb_Parallel : TunerMode_DvbT_Parallel;
  if (tuner.Open(STunerOpenConfig{model, standard, 0}) != RM_OK) {
    std::fprintf(stderr, "kv-dvb-scan: open of model 0x%x failed\n", model);
    return 1;
  }
  int rc = 0;
  if (o.tune) {
    const RMstatus r = o.atsc ? tuner.Tune(o.tune) : tuner.Tune(o.tune, BandwidthAt(plan, o.tune));
    const bool locked = r == RM_OK && tuner.IsLocked();
    std::fprintf(out, "tune %u Hz: lock %d\n", o.tune, locked ? 1 : 0);
    rc = locked ? 0 : 1;
  } else if (o.atsc) {
    ScanAtsc(out, tuner, world);
  } else {
    ScanDvbt(out, world, plan);
  }
  tuner.Close();
  std::fclose(out);
  return rc;
}
