/* The PLL data builders of the VA1T5ED5070 NIM module, used by the CE6353
 * driver: the value bytes of a five-pair register table, or five bytes to
 * write to the PLL. Each returns 6. */
#ifndef PLL_BUILDERS_H
#define PLL_BUILDERS_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

TUNER_EXPORT RMstatus pll_makePllDataForInitI2c(RMuint32 kind, RMuint8 pllAddress, RMuint8* table, float mhz,
                                                RMuint32 referenceSelect, RMuint32 ifMode, RMuint32 bandSelect,
                                                RMuint32 chargePumpSelect, RMuint32 alSelect, RMuint32 atcSelect,
                                                RMuint32 bandForm);
TUNER_EXPORT RMstatus pll_makePllDataForWritePLL(RMuint32 kind, RMuint8 pllAddress, RMuint8* out, float mhz,
                                                 RMuint32 bandForm);

#ifdef __cplusplus
}
#endif

#endif
