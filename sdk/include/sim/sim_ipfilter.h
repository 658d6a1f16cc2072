/* Stand-in for the IP filter device driver (test host only).
 *
 * sim_ipfilter_install makes the device node (a regular file under
 * DEVICE_ROOT). The executable that links the stand-in defines `ioctl` (and
 * must export it, so a loaded library binds to it): calls on a descriptor of
 * that node are answered by the driver model, every other call goes on to
 * the C library. Without the stand-in the node is a plain file and the
 * kernel answers ENOTTY.
 *
 * Requests: 1 init, 2 start, 3 clean, 4 stop, 13 add stream, 14 remove
 * stream (argument: a 40-byte record {reserved word, 32-byte NUL-terminated
 * address, port}). A record whose address is not NUL-terminated is refused
 * with EINVAL, removing an unknown stream with ENOENT, an unknown request
 * with ENOTTY. SIM_FAIL=ipfilter:<request> fails a request with EIO,
 * ipfilter:<request>=<errno name> with that error. Each request writes a
 * SIM_TRACE line "ipfilter". */
#ifndef SIM_IPFILTER_H
#define SIM_IPFILTER_H

#include <stddef.h>

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  SIM_IPFILTER_INIT = 1,
  SIM_IPFILTER_START = 2,
  SIM_IPFILTER_CLEAN = 3,
  SIM_IPFILTER_STOP = 4,
  SIM_IPFILTER_ADD_STREAM = 13,
  SIM_IPFILTER_REMOVE_STREAM = 14
};

#define SIM_IPFILTER_RECORD_SIZE 40

/* One request the driver received. */
typedef struct {
  unsigned long request;
  RMuint8 record[SIM_IPFILTER_RECORD_SIZE]; /* copy of the argument (13, 14) */
  RMbool hasRecord;
  int error; /* 0 on success, else the errno answered */
} SimIpfilterRequest;

/* Creates the node at the device path (mapped onto DEVICE_ROOT), resets the
 * driver state and the request log. 0 on success, -1 with errno. */
int sim_ipfilter_install(const char* devicePath);
/* Forgets the node: its descriptors reach the C library again. */
void sim_ipfilter_uninstall(void);

/* Requests received since the install. */
size_t sim_ipfilter_request_count(void);
RMbool sim_ipfilter_request(size_t index, SimIpfilterRequest* out);

/* Driver state: initialised, started (cleared by stop), streams held. */
RMbool sim_ipfilter_initialised(void);
RMbool sim_ipfilter_started(void);
size_t sim_ipfilter_stream_count(void);
RMbool sim_ipfilter_has_stream(const char* address, RMuint32 port);

#ifdef __cplusplus
}
#endif

#endif
