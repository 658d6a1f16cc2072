// Template driver: the skeleton a new model driver starts from.
#include "tunerdrv.h"

namespace {

const SGpioI2cBus* g_pBus = nullptr;
RMuint8 g_demodAddress = 0;
RMuint8 g_tunerAddress = 0;

}  // namespace

extern "C" {

RMstatus tunername_Init(STunerInstance* inst, RMuint8 /*reinitialise*/) {
  if (inst) {
    g_pBus = inst->bus;
    g_demodAddress = inst->demodAddress;
    g_tunerAddress = inst->tunerAddress;
  }
  return RM_OK;
}

RMstatus tunername_SetFrequency(STunerInstance*, RMuint32, RMuint32*) { return RM_OK; }
RMstatus tunername_GetData(STunerInstance*, RMuint32, RMuint32*) { return RM_OK; }
RMstatus tunername_Scan(STunerInstance*, RMuint32, RMuint32, RMuint8*, RMuint32*) { return RM_OK; }
RMstatus tunername_Close(STunerInstance*) { return RM_OK; }

}  // extern "C"
