/* Test controls shared by every simulated family: the trace, fault
 * injection and the time scale. The environment sets them at start
 * (SIM_TRACE, SIM_FAIL, SIM_TIME_SCALE, SIM_BOARDS); tests may change them
 * here. SIM_TRACE names a host file (not a device path); lines are appended
 * with one write each, so several threads or processes may share it. */
#ifndef SIM_CORE_H
#define SIM_CORE_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Trace file: one JSON object per line; null closes it (and SIM_TRACE is
 * no longer looked at). */
void sim_trace_open(const char* path);
/* True while a trace file is open (lets callers skip building fields). */
RMbool sim_trace_active(void);
/* Writes {"call":"<call>","t":<monotonic µs>,<fields>} where `fields` is
 * JSON members text (may be empty or null). Strings put into the members
 * must be escaped with sim_json_escape. */
void sim_trace(const char* call, const char* fieldsFormat, ...) __attribute__((format(printf, 2, 3)));

/* Escapes `text` for use inside a JSON string (quotes not added): '"', '\'
 * and control characters escaped, bytes from 0x80 as \u00XX, so the result
 * is plain ASCII. Cut at a whole character to fit `size`. Answers `out`. */
const char* sim_json_escape(const char* text, char* out, size_t size);

/* Comma-separated calls to fail: "RUACreateInstance", or "RMCreateThread:upnpThread"
 * for one thread name. Replaces the list from SIM_FAIL; null or "" clears it.
 * Calls that honour it, and their detail:
 *   RMCreateZone, RMFremoteOpenEx           (no detail)
 *   RMMallocInZone:<n>                      (n: the zone's allocation number)
 *   RMCreateThread:<name>, RMCreateThreadWithPriority:<name>
 *                                           (RMCreateThread entries apply to both)
 *   RUACreateInstance:<board>
 *   RMOpenDirectory:<path>                  (the device path as given)
 *   RMReadDirectory:<n>                     (the n-th read of one listing,
 *                                            counted from 1 per open; it
 *                                            answers RM_ERROR like the end) */
void sim_fail_set(const char* list);
/* True when `call` (with `detail`, may be null) is listed: an entry without
 * detail matches every detail. */
RMbool sim_should_fail(const char* call, const char* detail);

/* Called by RMOpenDirectory with the device path before the folder is
 * opened (and before SIM_FAIL is looked at), so a test can change the folder
 * between two listings of it; null removes the hook. */
typedef void (*sim_directory_open_fn)(void* user, const char* path);
void sim_directory_open_hook(sim_directory_open_fn fn, void* user);

/* Files opened with RMOpenFile and not yet closed. */
RMuint32 sim_core_open_files(void);

/* Number of boards present: SIM_BOARDS (0 to 64; unset or anything else: 1). */
RMuint32 sim_board_count(void);
/* Overrides SIM_BOARDS; a negative count goes back to the environment. */
void sim_board_count_set(RMint32 count);

#ifdef __cplusplus
}
#endif

#endif
