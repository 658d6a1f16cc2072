/* Test controls of the simulated detector family: the detector, the ASF
 * demultiplexer and open_stream. Process-wide. The SIM_FAIL names
 * "RMFDetectorCreate", "RMFGetAudioSpecificInfo", "RMCreateASFVDemux" and
 * "open_stream" fail the same calls. */
#ifndef SIM_DETECTOR_H
#define SIM_DETECTOR_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* RMFDetectorCreate answers null while set. */
void sim_detector_fail_create(RMbool fail);
/* RMFGetAudioSpecificInfo answers `status` (RM_OK restores). */
void sim_detector_fail_audio_info(RMstatus status);
/* open_stream answers null while set. */
void sim_detector_fail_open_stream(RMbool fail);
/* RMCreateASFVDemux fails while set. */
void sim_detector_fail_asf_create(RMbool fail);

typedef struct SimDetectorCounters {
  RMuint32 detectorsCreated;
  RMuint32 detectorsDestroyed;
  RMuint32 detections;       /* RMFDetectOnOpenFile calls that classified a file */
  RMuint32 streamsOpened;    /* successful open_stream */
  RMuint32 asfCreated;
  RMuint32 asfDeleted;
} SimDetectorCounters;

void sim_detector_counters(SimDetectorCounters* out);
/* Detectors and ASF demultiplexers alive now. */
RMuint32 sim_detector_live(void);
RMuint32 sim_asf_demux_live(void);
/* Zeroes the counters and clears the controls. */
void sim_detector_reset(void);

#ifdef __cplusplus
}
#endif

#endif
