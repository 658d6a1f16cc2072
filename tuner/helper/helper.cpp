// Device access and plain GPIO of the tuner library.
#include <cstdio>

#include "gpio_i2c.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

// Opens and closes the chip's register access and drives single GPIO pins through it. mum_init
// yields the llad and gbus handles and mum_exit gives them back; in between, the GPIO calls look
// up the record's bank in a constant table and touch one register through the record's gbus. The
// pauses go through tuner::SleepMicros, so they follow the time scale.
constexpr const char* kModule = "helper/helper";

// direction and data are offsets from base; mask is the write-enable bit of pin 0, and pins bounds
// the valid pin numbers.
struct PioBank {
  RMuint32 id;
  RMuint32 base;
  RMuint32 direction;
  RMuint32 data;
  RMuint32 mask;
  RMuint32 pins;
};

const PioBank g_listPioRegConfig_T[] = {
    {0x40001, 0x10000, 0x500, 0x504, 0x10000, 16},
    {0x40002, 0x60000, 0xc130, 0xc134, 0x100, 6},
    {0x40003, 0x60000, 0xc230, 0xc234, 0x100, 6},
};

const PioBank* mum_gpioFindBank(RMuint32 id) {
  for (const auto& b : g_listPioRegConfig_T) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

// Null for a null record, an unknown bank or a pin out of range; the callers turn it into
// TUNER_INVALID_ARGUMENT.
const PioBank* BankFor(const SGpioRecord* gpio, RMuint32 pin) {
  if (TUNER_ASSERT_FAILS(gpio != nullptr, kModule)) return nullptr;
  const PioBank* b = mum_gpioFindBank(gpio->bankId);
  return b && pin < b->pins ? b : nullptr;
}

// Write-enable form: only the pin's bit changes.
RMuint32 PinWord(const PioBank* b, RMuint32 pin, bool set) { return (b->mask + (set ? 1u : 0u)) << pin; }

}  // namespace

extern "C" {

RMstatus mum_init(RMuint8 device, struct llad** pLLAD, struct gbus** pGBus) {
  TUNER_ASSERT(device <= 15, kModule);
  if (TUNER_ASSERT_FAILS(pLLAD && pGBus, kModule)) return RM_ERROR;
  // Fits the longest 8-bit number, "255", with its terminator.
  char name[4];
  std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(device));
  *pLLAD = llad_open(name);
  *pGBus = nullptr;
  if (!*pLLAD) return RM_ERROR;
  *pGBus = gbus_open(*pLLAD);
  // Undoes the first open, so a failure leaves both handles null.
  if (!*pGBus) {
    llad_close(*pLLAD);
    *pLLAD = nullptr;
    return RM_ERROR;
  }
  return RM_OK;
}

RMint32 mum_exit(struct gbus* pGBus, struct llad* pLLAD) {
  TUNER_ASSERT(pGBus != nullptr, kModule);
  TUNER_ASSERT(pLLAD != nullptr, kModule);
  gbus_close(pGBus);
  return llad_close(pLLAD);
}

RMstatus mum_usleep(RMuint32 microseconds) {
  tuner::SleepMicros(microseconds);
  return RM_OK;
}

RMstatus mum_sleep(RMuint32 seconds) {
  // Widened before multiplying, as 4295 seconds would already overflow 32 bits.
  tuner::SleepMicros(static_cast<std::uint64_t>(seconds) * 1000000u);
  return RM_OK;
}

RMstatus mum_gpioSetDir(const SGpioRecord* gpio, RMuint32 pin, RMuint8 direction) {
  const PioBank* b = BankFor(gpio, pin);
  if (!b) return TUNER_INVALID_ARGUMENT;
  // Pin 3 of bank 0x40001 writes 0x10001 << 3 = 0x80008 for a non-zero direction and 0x80000 for
  // zero.
  gbus_write_uint32(gpio->gbus, b->base + b->direction, PinWord(b, pin, direction != 0));
  return RM_OK;
}

RMstatus mum_gpioSet(const SGpioRecord* gpio, RMuint32 pin, RMuint8 level) {
  const PioBank* b = BankFor(gpio, pin);
  if (!b) return TUNER_INVALID_ARGUMENT;
  gbus_write_uint32(gpio->gbus, b->base + b->data, PinWord(b, pin, level != 0));
  return RM_OK;
}

RMstatus mum_gpioGet(const SGpioRecord* gpio, RMuint32 pin, RMuint8* level) {
  const PioBank* b = BankFor(gpio, pin);
  if (!b) return TUNER_INVALID_ARGUMENT;
  if (TUNER_ASSERT_FAILS(level != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  *level = (gbus_read_uint32(gpio->gbus, b->base + b->data) >> pin) & 1u;
  return RM_OK;
}

}  // extern "C"
