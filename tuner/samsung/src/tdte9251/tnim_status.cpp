// Status printing of the Tnim module (debug output of the test program it
// came with; tuning does not depend on it).
#include <cstdio>

#include "tnim.h"

// Prints the tuner's state as text, from one header line up to a full register dump. Show_Status
// does the widest pass: it reads the chip, the levels and both error rates, then adds the new UBC
// reading to a running sum. That sum and the last reading are globals shared by all records, so
// calling Show_Status changes state as well as printing. Register_List is the one path that
// initialises the chip again, once its dump has succeeded.
RMuint16 g_wUBC = 0;
RMuint32 Total = 0;

namespace {

constexpr RMuint32 kStatusPeriodMs = 500;
// Inclusive bound: a full dump prints registers 0x00 to 0x8f, 144 lines.
constexpr RMuint8 kLastListedRegister = 0x8f;

// Names of a TPS field; "?" for a value the standard leaves unused.
const char* NameOf(const char* const* names, unsigned count, unsigned value) {
  return value < count ? names[value] : "?";
}

}  // namespace

void TestPrintStatusHdr(TnimRecord* t) {
  std::printf("Port 0  Address 0x%02x  Tuner %s  Region %d  Channels %ld  %s\n", t->address, g_szTunerName,
              t->region, static_cast<long>(g_ChannelCount), TnimReadDriverVersion());
}

RMuint32 TestPrintStatus(TnimRecord* t) {
  // The throttle state is static, so all records share it: a line printed for one record holds
  // back the next for another.
  static bool printed = false;
  static RMuint32 last = 0;
  const RMuint32 now = *t->clock;
  // The unsigned difference stays right when the clock wraps: last 0xffffff9c and now 0x64 give
  // 200 ms, still inside the period. The printed flag lets the first call through whatever the
  // clock reads.
  if (printed && now - last < kStatusPeriodMs) return 0;
  printed = true;
  last = now;
  std::printf("State %d  Channel %d  Offset %d  BW %d MHz  Lock %d  RS %ld  Int 0x%08lx\n", Tnim_GetState(t),
              t->channel, t->offset, t->bandwidth, t->lockCount, static_cast<long>(t->rsCount),
              static_cast<unsigned long>(t->interrupts));
  return 1;
}

// Bits of the word (0x1e-0x1f, bit 15 the low-priority selection): 14-13
// constellation, 12-10 hierarchy, 9-7 high-priority code rate, 6-4
// low-priority code rate, 3-2 guard interval, 1-0 transmission mode.
void TestPrintTPSdata(RMuint32 tps) {
  static const char* const kConst[] = {"QPSK", "16-QAM", "64-QAM"};
  static const char* const kHier[] = {"non-hierarchical", "alpha 1", "alpha 2", "alpha 4"};
  static const char* const kRate[] = {"1/2", "2/3", "3/4", "5/6", "7/8"};
  static const char* const kGuard[] = {"1/32", "1/16", "1/8", "1/4"};
  static const char* const kMode[] = {"2k", "8k"};
  // For example, 0x4109 prints 64-QAM, non-hierarchical, HP 3/4, LP 1/2, guard 1/8, 8k: the fields
  // are 2, 0, 2, 0, 2 and 1.
  std::printf("TPS 0x%04lx: %s, %s, HP %s, LP %s, guard %s, %s%s\n", static_cast<unsigned long>(tps & 0xffff),
              NameOf(kConst, 3, (tps >> 13) & 3), NameOf(kHier, 4, (tps >> 10) & 7), NameOf(kRate, 5, (tps >> 7) & 7),
              NameOf(kRate, 5, (tps >> 4) & 7), NameOf(kGuard, 4, (tps >> 2) & 3), NameOf(kMode, 2, tps & 3),
              (tps & 0x8000) ? ", LP stream" : "");
}

// The post-Viterbi rate is read first.
RMuint32 Read_TnimBER(TnimRecord* t, RMint32* pre, RMint32* post) {
  *post = TnimReadPostViterbiBER(t);
  *pre = TnimReadPreViterbiBER(t);
  // A negative rate marks a missing reading; one such rate makes the result 0, though both outputs
  // are still written.
  return *pre >= 0 && *post >= 0 ? 1 : 0;
}

void Show_Status(TnimRecord* t) {
  RMuint32 id = 0, status = 0;
  RMuint32 a1 = 0, a2 = 0, total = 0;
  Tnim_ReadRegisterValue(t, 0x7f, &id, 1);
  TnimReadAGC(t, &a1, &a2, &total);
  Tnim_ReadRegisterValue(t, 0x00, &status, 4);
  std::printf("Frequency %ld kHz  Bandwidth %d MHz  Chip 0x%02lx\n", static_cast<long>(t->lastTunedkHz),
              t->bandwidth, static_cast<unsigned long>(id));
  const RMuint32 snr = TnimReadSNRx8(t);
  // The reading is in eighths of a dB and the division drops the fraction, so 203 prints as 25 dB.
  std::printf("SNR %ld dB  AGC %ld %ld %ld  Status 0x%08lx\n", static_cast<long>(snr / 8), static_cast<long>(a1),
              static_cast<long>(a2), static_cast<long>(total), static_cast<unsigned long>(status));
  g_wUBC = static_cast<RMuint16>(TnimReadRSUBC(t));
  // Adds the value already cut to 16 bits, once per call, so the sum depends on how often the
  // status is shown.
  Total += g_wUBC;
  RMint32 pre = -1, post = -1;
  Read_TnimBER(t, &pre, &post);
  std::printf("Pre-Viterbi BER %ld  Post-Viterbi BER %ld  UBC %ld  Total %ld\n", static_cast<long>(pre),
              static_cast<long>(post), static_cast<long>(g_wUBC), static_cast<long>(Total));
}

RMuint32 Show_List(TnimRecord* t) {
  for (RMuint32 reg = 0; reg <= kLastListedRegister; ++reg) {
    RMuint32 v = 0;
    // The first failed read ends the dump with 0; lines already printed stay.
    if (!Tnim_ReadRegisterValue(t, static_cast<RMuint8>(reg), &v, 1)) return 0;
    std::printf("ADR[%x]=%x \n", static_cast<unsigned>(reg), static_cast<unsigned>(v));
  }
  return 1;
}

// The && skips the initialisation when the dump fails, and turns the outcome into 1 or 0.
RMuint32 Register_List(TnimRecord* t) { return Show_List(t) && Tnim_Initialise(t); }
