// The tuner class of tunerlib, its logger and the exported channel tables.
// A program that loads the library defines the four logging globals.
#ifndef CTUNER_H
#define CTUNER_H

#include "gpio_i2c.h"
#include "rmdef.h"
#include "tuner_export.h"
#include "tunerapi.h"

extern "C" {
// Defined by the loading program; the library only declares them.
extern RMuint32 g_enable_redev_logging;
extern RMuint32 REDEV_DBG_ACTIVE_MODULES;
extern RMuint32 REDEV_DBG_ACTIVE_LOG_TYPES;
extern RMuint64 gStartTime;
}

// Module and message types of the tuner class.
enum : unsigned int {
  REDEV_MODULE_TUNER = 0x80000,
  REDEV_LOG_FAILURE = 9,  // 0x1 | 0x8: standard error
  REDEV_LOG_TRACE = 33    // 0x1 | 0x20: time-stamped
};

TUNER_EXPORT void redev_log(unsigned int module, unsigned int type, const char* file, long line,
                            const char* format, ...) __attribute__((format(printf, 5, 6)));

struct SChannelTableEntry {
  char name[128];
  RMuint32 frequency;
};
// Channel tables for the library's users (filled when the library loads;
// nothing in the library reads them): names with picture carriers or
// centres in Hz, cable centres in MHz by channel - 1, broadcast centres in
// MHz of channels 2-69.
extern "C" {
extern TUNER_EXPORT SChannelTableEntry ChannelTable[150];
extern TUNER_EXPORT RMuint32 channelFreqQAM[125];
extern TUNER_EXPORT RMuint32 channelFreqVSB[68];
}

// Open request of the class: model, standard, and a word of which byte 2
// (bits 16-23) is the bandwidth code.
struct STunerOpenConfig {
  RMuint32 model;
  RMuint32 standard;
  RMuint32 options;
};

namespace REDEV_TUNER {

class TUNER_EXPORT CTuner {
 public:
  CTuner();
  CTuner(RMuint8 i2cAdd_0, RMuint8 i2cAdd_1);
  ~CTuner();

  RMstatus Open(STunerOpenConfig config);
  RMint32 Close();
  RMstatus Tune(unsigned long frequency);
  RMstatus Tune(unsigned long frequency, unsigned long bandwidth);
  bool IsLocked();
  RMuint8 GetSignalQualityPercent();
  RMuint8 GetSignalStrengthPercent();
  RMuint32 GetCurrentFrequency();
  RMuint8 GetBandwidth();
  RMstatus SetBandwidth(unsigned char bandwidth);

 private:
  // Helpers stay inside the library.
  TUNER_LOCAL static void CheckLayout();
  TUNER_LOCAL RMstatus ReadProperty(RMuint32 property);
  TUNER_LOCAL RMstatus TuneSteps(unsigned long frequency, unsigned long bandwidth, bool dvbt);
  TUNER_LOCAL RMuint8 Percent(RMuint32 property, const char* good, const char* bad);

  // The first seven fields are the open request of tunerapiOpen.
  RMuint32 m_model;
  RMuint32 m_standard;
  [[maybe_unused]] RMuint32 m_input;  // read by tunerapiOpen through the layout
  RMuint8 m_bandwidth;
  [[maybe_unused]] SGpioI2cBus* m_pBus;
  RMuint8 m_demodAddress;
  RMuint8 m_rfAddress;
  RMuint32 m_handle;
  SGpioI2cBus m_bus;
  RMuint8 m_opened;
  struct llad* m_pLLAD;
  struct gbus* m_pGBus;
  RMuint32 m_lastValue;
  RMuint32 m_currentFrequency;
};

}  // namespace REDEV_TUNER

#endif
