/* Video-on-demand session functions. A program that plays VOD streams
 * supplies them to the libraries it loads; an RTSP session with a separate
 * data socket on a local port the caller chooses. On the test host the SDK's
 * simulation answers them (sim/sim_vod.h). */
#ifndef RMVOD_H
#define RMVOD_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RMVODSession* RMVODHandle;

/* A session for `url` receiving on local UDP port `dataPort`; null on failure. */
RMVODHandle RMVODOpen(const char* url, RMuint32 mode, RMuint32 dataPort, RMuint32 transport,
                      RMuint32 timeoutMicros);
RMstatus RMVODSetup(RMVODHandle handle);
RMstatus RMVODPlay(RMVODHandle handle, RMint32 speed);
RMstatus RMVODPause(RMVODHandle handle);
RMstatus RMVODResume(RMVODHandle handle, RMint32 speed);
RMstatus RMVODStop(RMVODHandle handle);
RMstatus RMVODGetPosition(RMVODHandle handle, RMint64* position);
/* Copies at most `room` bytes to `data` and writes their number to `count`;
 * waits up to `timeoutMicros` for data. RM_OK, RM_ERRORENDOFFILE,
 * RM_ERRORENDOFSTREAM, or a failure status. */
RMstatus RMVODReadData(RMVODHandle handle, RMuint8* data, RMuint32 room, RMuint32* count,
                       RMuint32 timeoutMicros);
RMstatus RMVODClose(RMVODHandle handle);

#ifdef __cplusplus
}
#endif

#endif
