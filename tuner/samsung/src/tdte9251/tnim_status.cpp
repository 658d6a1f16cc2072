// Status printing of the Tnim module (debug output of the test program it
// came with; tuning does not depend on it).
#include <cstdio>

#include "tnim.h"

void TestPrintStatusHdr(TnimRecord* t) {
  std::printf("Port 0  Address 0x%02x  Tuner %s  Region %d  %s\n", t->address, g_szTunerName, t->region,
              TnimReadDriverVersion());
}

void Show_Status(TnimRecord* t) {
  RMuint32 id = 0, status = 0;
  RMuint32 a1 = 0, a2 = 0, total = 0;
  Tnim_ReadRegisterValue(t, 0x7f, &id, 1);
  TnimReadAGC(t, &a1, &a2, &total);
  Tnim_ReadRegisterValue(t, 0x00, &status, 4);
  std::printf("Frequency %ld kHz  Bandwidth %d MHz  Chip 0x%02lx\n", static_cast<long>(t->lastTunedkHz),
              t->bandwidth, static_cast<unsigned long>(id));
  std::printf("SNR %ld dB  AGC %ld %ld %ld  Status 0x%08lx\n", static_cast<long>(TnimReadSNRx8(t) / 8),
              static_cast<long>(a1), static_cast<long>(a2), static_cast<long>(total),
              static_cast<unsigned long>(status));
  std::printf("Pre-Viterbi BER %ld  Post-Viterbi BER %ld  UBC %ld\n", static_cast<long>(TnimReadPreViterbiBER(t)),
              static_cast<long>(TnimReadPostViterbiBER(t)), static_cast<long>(TnimReadRSUBC(t)));
}
