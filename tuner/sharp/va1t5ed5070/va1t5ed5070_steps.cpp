// VA1T5ED5070 sequences: the open-time initialisation, the control
// sequence of a tune and their steps, and the debug prints.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "tuner_time.h"
#include "va1t5ed5070.h"

namespace {

// Image of the chip's registers, indexed by register number. Several steps change an entry here
// and then send it with WriteImage or Write2, so the entry must be right before the send.
RMuint8* const R = tuner_VA1T5ED5070_Register;

constexpr std::uint64_t kClockSettleMicros = 1000;
constexpr std::uint64_t kTunerSettleMicros = 10000;

void Pause(std::uint64_t micros) { tuner::SleepMicros(micros); }

// Sends two neighbouring image bytes, so reg + 1 must be a valid index too: Write2(0x59) sends
// R[0x59] and R[0x5a], the two halves of the divider.
void Write2(RMuint8 reg) { LINK_setdata_2byte(reg, R[reg], R[reg + 1]); }

// Reads the register and writes the new value.
void Replace(RMuint8 reg, RMuint8 value) {
  // The value read is dropped and nothing of it is merged, so callers must pass the whole byte.
  LINK_getdata(reg);
  LINK_setdata(reg, value);
}

void WriteImage(RMuint8 reg) { LINK_setdata(reg, R[reg]); }

}  // namespace

void VA1T5ED5070_soft_reset(void) { LINK_setdata(0x50, 0x80); }
void VA1T5ED5070_soft_reset_part(void) { LINK_setdata(0x50, 0x40); }

// Sets 0x5f bit 5 over the chip's value; 0 (nothing written) when the read fails.
RMuint32 VA1T5ED5070_tun_test(void) {
  RMuint8 v = 0;
  // The pointer is tested before the call, so an unset read function gives 0 just as a failed read
  // does.
  if (!pfRegisterRead || !pfRegisterRead(kLinkAddress, 0x5f, &v, 1)) return 0;
  R[0x5f] = static_cast<RMuint8>(v | 0x20);
  LINK_setdata(0x5f, R[0x5f]);
  return 1;
}

void VA1T5ED5070_ClockCtl_Config(void) {
  // The value depends on the input bandwidth, so the bandwidth must be chosen before this step
  // runs.
  LINK_setdata(0x89, va1t5ed5070::InputBw8000() ? 0x30 : 0x38);
  WriteImage(0x8a);
}

void VA1T5ED5070_InitializeAdc(void) { LINK_setdata(0x8e, 0x40); }

void VA1T5ED5070_AGCTargetCtl(void) {
  RMuint8 agcTarget[10] = {0x28, 0xa0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x40, 0x00};
  if (pfRegisterWrite) pfRegisterWrite(kLinkAddress, 0x67, agcTarget, 10);
}

// Keeps the low four bits of the image and sets the high four: 0x05 is sent as 0xf5.
void VA1T5ED5070_ACQ_Auto(void) { LINK_setdata(0x53, static_cast<RMuint8>((R[0x53] & 0x0f) | 0xf0)); }

void VA1T5ED5070_OFDMParameters(void) {
  if (pfRegisterWrite) pfRegisterWrite(kLinkAddress, 0x51, &R[0x51], 5);
}

void VA1T5ED5070_TunerAddr(void) { LINK_setdata(0x58, g_pllBlock[0]); }

// Divider N into 0x59-0x5a and its copy 0x80-0x81 (high 7 bits, low byte).
void VA1T5ED5070_InputStart(RMuint32 n) {
  // The mask keeps bits 8 to 14, so n must stay below 32768. For n = 3061 (0x0bf5) the bytes are
  // 0x0b and 0xf5, the pair VA1T5ED5070_tuner_init sends as constants.
  R[0x59] = R[0x80] = static_cast<RMuint8>((n >> 8) & 0x7f);
  R[0x5a] = R[0x81] = static_cast<RMuint8>(n);
  for (RMuint8 reg : {0x59, 0x5a, 0x80, 0x81}) WriteImage(reg);
}

// Control bytes 1 and 2 of the PLL block into 0x5b-0x5c.
void VA1T5ED5070_InputCont_TA1(void) {
  // Copying into the image first lets VA1T5ED5070_InputCont_TA0 and Write2(0x5b) send the same two
  // bytes again later.
  R[0x5b] = g_pllBlock[3];
  R[0x5c] = g_pllBlock[4];
  WriteImage(0x5b);
  WriteImage(0x5c);
}

// The same registers from the image as it stands.
void VA1T5ED5070_InputCont_TA0(void) {
  WriteImage(0x5b);
  WriteImage(0x5c);
}

void VA1T5ED5070_TunerGo(void) { LINK_setdata(0x5d, 0x04); }

void VA1T5ED5070_tuner_init(void) {
  LINK_setdata(0x89, 0x20);
  LINK_setdata(0x8a, 0x08);
  LINK_setdata(0x8a, 0x2f);
  LINK_setdata(0x89, 0x30);
  Pause(kClockSettleMicros);
  VA1T5ED5070_soft_reset();
  VA1T5ED5070_InitializeAdc();
  LINK_setdata(0x68, 0x19);
  VA1T5ED5070_TunerAddr();
  // 0x5d comes last, after the four bytes in 0x59-0x5c, the same order as in a tune, where
  // VA1T5ED5070_TunerGo ends the writes.
  const RMuint8 seq[][2] = {{0x59, 0x0b}, {0x5a, 0xf5}, {0x5b, 0x80}, {0x5c, 0x94}, {0x5d, 0x01}};
  for (const auto& s : seq) LINK_setdata(s[0], s[1]);
  Pause(kTunerSettleMicros);
  LINK_setdata(0x56, 0x31);
  LINK_setdata(0x57, 0x06);
  WriteImage(0x7d);
}

void initialize(void) {
  // The array order is the order of sending, and the values come from the image, which must be
  // filled before the call.
  static const RMuint8 kRegs[] = {0x5e, 0x65, 0x66, 0x71, 0x72, 0x73, 0x74, 0x76,
                                  0x77, 0x78, 0x7b, 0x7e, 0x93, 0xb5, 0x79, 0x7a};
  for (RMuint8 r : kRegs) WriteImage(r);
}

void murvin_tuner_status(void) {
  std::printf("TPS stauts 0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X\n", LINK_getdata(0x20), LINK_getdata(0x21),
              LINK_getdata(0x1e), LINK_getdata(0x1f), LINK_getdata(0x51), LINK_getdata(0x52));
}

void show_interrupt(void) {
  RMuint8 v[4];
  // Reading into an array first fixes the order 0x05 to 0x08; C++ leaves the order of function
  // arguments open.
  for (RMuint8 i = 0; i < 4; ++i) v[i] = LINK_getdata(static_cast<RMuint8>(0x05 + i));
  std::printf("Interrupt: 0x%02x, 0x%02x, 0x%02x, 0x%02x\n", v[0], v[1], v[2], v[3]);
}

// Needs g_pllBlock filled for the new channel beforehand: VA1T5ED5070_TunerAddr sends its byte 0
// and VA1T5ED5070_InputCont_TA1 its bytes 3 and 4. Only the divider comes in as n.
void VA1T5ED5070_UserControlSequence(RMuint32 n) {
  VA1T5ED5070_ClockCtl_Config();
  Pause(kClockSettleMicros);
  VA1T5ED5070_InitializeAdc();
  VA1T5ED5070_AGCTargetCtl();
  VA1T5ED5070_ACQ_Auto();
  VA1T5ED5070_OFDMParameters();
  const RMuint32 w = VA1T5ED5070_InputFreq();
  // High byte first: w = 0x3106 puts 0x31 in 0x56 and 0x06 in 0x57.
  LINK_setdata_2byte(0x56, static_cast<RMuint8>(w >> 8), static_cast<RMuint8>(w));
  VA1T5ED5070_TunerAddr();
  VA1T5ED5070_InputStart(n);
  VA1T5ED5070_InputCont_TA1();
  // Sends control bytes and divider again as pairs from the image, so it must follow the two steps
  // that fill those entries.
  Write2(0x5b);
  Write2(0x59);
  Write2(0x80);
  Write2(0x54);
  LINK_setdata(0x8c, 0x8f);
  LINK_setdata(0x75, 0x31);
  Replace(0x51, 0x40);
  Replace(0x52, 0x89);
  Replace(0x53, R[0x53]);
  Replace(0x7b, 0x03);
  // Comes after the divider and control bytes are written; the pause then gives the tuner 10 ms
  // before the status is read.
  VA1T5ED5070_TunerGo();
  Pause(kTunerSettleMicros);
  murvin_tuner_status();
}
