/* Test controls of the tuner driver kits' stand-ins (NXT2004, FM2050,
 * AU8524), which are linked into the tuner library as the vendors' kits
 * would be. Kit names: "nxt2004", "fm2050", "au8524".
 *
 * Scripted values replace what a kit reads from its chip (the chip is
 * still read, so the port layer carries the traffic):
 *   "nxt_coarse", "nxt_fine"              NxtGetFatSignalStatus
 *   "fm_param_<n>"                        Fm_Parameter_Get of parameter n
 *                                         (2: every word; 14, 15, 17, 33, 34)
 *   "au_level"                            AU_GetSignalLevel
 *   "au_quality" (a double, NaN and infinities included)
 *                                         AU_GetATSCSignalQuality */
#ifndef SIM_TUNERKITS_H
#define SIM_TUNERKITS_H

#include <stddef.h>

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SIM_KIT_EXPORT __attribute__((visibility("default")))

/* Comma-separated kit calls that fail ("NxtInit2004Driver,Fm_Demod_Open");
 * null or "" clears the list. */
SIM_KIT_EXPORT void sim_kit_fail_set(const char* list);
SIM_KIT_EXPORT void sim_kit_script_u32(const char* name, RMuint32 value);
SIM_KIT_EXPORT void sim_kit_script_double(const char* name, double value);
/* Forgets every scripted value and the fail list. */
SIM_KIT_EXPORT void sim_kit_script_clear(void);
/* Kit instances alive now: NXT2004 device states, FM2050 demodulator
 * instances (the AU8524 kit keeps none). */
SIM_KIT_EXPORT RMuint32 sim_kit_instances(const char* kit);
/* Critical sections the NXT2004 kit holds (created and not deleted). */
SIM_KIT_EXPORT RMuint32 sim_kit_critical_sections(void);
/* The kit's call log, one call a line with its arguments ("NxtStop 128");
 * answers the length of the whole text (cut to fit `size`). */
SIM_KIT_EXPORT size_t sim_kit_log(const char* kit, char* out, size_t size);
SIM_KIT_EXPORT void sim_kit_log_clear(void);

#ifdef __cplusplus
}
#endif

#endif
