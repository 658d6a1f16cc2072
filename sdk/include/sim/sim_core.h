/* Test controls shared by every simulated family: the trace, fault
 * injection and the time scale. The environment sets them at start
 * (SIM_TRACE, SIM_FAIL, SIM_TIME_SCALE); tests may change them here. */
#ifndef SIM_CORE_H
#define SIM_CORE_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Trace file: one JSON object per line; null closes it. */
void sim_trace_open(const char* path);
/* Writes {"call":"<call>", <fields>} where `fields` is JSON members text
 * (may be empty), with a "t" member of monotonic microseconds. */
void sim_trace(const char* call, const char* fieldsFormat, ...) __attribute__((format(printf, 2, 3)));

/* Comma-separated calls to fail: "RUACreateInstance", or "RMCreateThread:upnpThread"
 * for one thread name. Replaces the list from SIM_FAIL. */
void sim_fail_set(const char* list);
/* True when `call` (with `detail`, may be null) is listed. */
RMbool sim_should_fail(const char* call, const char* detail);

/* Number of boards present (SIM_BOARDS, default 1). */
RMuint32 sim_board_count(void);

#ifdef __cplusplus
}
#endif

#endif
