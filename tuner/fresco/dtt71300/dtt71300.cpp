// The DTT71300 DVB-T module: the FM2050 family's code over this
// driver's own module globals.
#include "fm2050_drivers.h"
#include "fm2050_family.h"

namespace {

fm2050::Driver g_driver = FM2050_DRIVER_GLOBALS;

}  // namespace

extern "C" {

RMstatus dtt71300_Init(STunerInstance* inst, RMuint8 /*reinitialise*/) { return fm2050::Init(&g_driver, inst); }

RMstatus dtt71300_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* /*params*/) {
  return fm2050::SetFrequency(&g_driver, inst, frequency);
}

RMstatus dtt71300_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  return fm2050::GetData(&g_driver, inst, property, value);
}

RMstatus dtt71300_Scan(STunerInstance* /*inst*/, RMuint32 /*start*/, RMuint32 /*end*/, RMuint8* /*abort*/,
                       RMuint32* /*result*/) {
  return RM_OK;  // the module does not scan
}

RMstatus dtt71300_Close(STunerInstance* inst) { return fm2050::Close(&g_driver, inst); }

}  // extern "C"
