// The TD1716F DVB-T module: the FM2050 family's code over this
// driver's own module globals.
#include "fm2050_drivers.h"
#include "fm2050_family.h"

namespace {

fm2050::Driver g_driver = FM2050_DRIVER_GLOBALS;

}  // namespace

extern "C" {

RMstatus td1716f_Init(STunerInstance* inst, RMuint8 /*reinitialise*/) { return fm2050::Init(&g_driver, inst); }

RMstatus td1716f_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* /*params*/) {
  return fm2050::SetFrequency(&g_driver, inst, frequency);
}

RMstatus td1716f_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  return fm2050::GetData(&g_driver, inst, property, value);
}

RMstatus td1716f_Scan(STunerInstance* /*inst*/, RMuint32 /*start*/, RMuint32 /*end*/, RMuint8* /*abort*/,
                      RMuint32* /*result*/) {
  return RM_OK;  // the module does not scan
}

RMstatus td1716f_Close(STunerInstance* inst) { return fm2050::Close(&g_driver, inst); }

}  // extern "C"
