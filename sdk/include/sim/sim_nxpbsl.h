/* Test controls of the NXP BSL stand-ins (tmbsl10046.h, tmbslTDA6651.h). */
#ifndef SIM_NXPBSL_H
#define SIM_NXPBSL_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Manager steps that report "searching" after SetRF or StartScan (default
 * 2); 0xffffffff searches for ever. */
void sim_nxpbsl_search_steps(RMuint32 steps);
/* Units of each BSL initialised and not yet de-initialised. */
RMuint32 sim_nxpbsl_open_units_10046(void);
RMuint32 sim_nxpbsl_open_units_6651(void);
/* Back to power-on: every unit closed, default search steps. */
void sim_nxpbsl_reset(void);

#ifdef __cplusplus
}
#endif

#endif
