/* ASF demultiplexer: walks the objects of an ASF file (header objects,
 * data, index) and reports the file and audio stream properties. A walk
 * stops with RM_ERROR at an object under 24 bytes or one that reaches past
 * its parent (the file, or the header object). */
#ifndef RMASFDEMUX_H
#define RMASFDEMUX_H

#include "rmcore.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _RMasfVdemux* RMasfVdemux;

/* The File Properties object. */
typedef struct RMASFFileProperties {
  RMuint64 file_size;
  RMuint64 data_packets;
  RMuint64 play_duration;  /* 100-ns units, preroll included */
  RMuint64 send_duration;  /* 100-ns units */
  RMuint64 preroll;        /* milliseconds */
  RMuint32 flags;
  RMuint32 min_packet_size;
  RMuint32 max_packet_size;
  RMuint32 max_bitrate;
} RMASFFileProperties;

/* A Stream Properties object of an audio stream (its WAVEFORMATEX). */
typedef struct RMASFAudioStreamProperties {
  RMuint32 stream_number;
  RMuint32 format_tag;
  RMuint32 channels;
  RMuint32 sample_rate;
  RMuint32 bytes_per_second;
  RMuint32 block_align;
  RMuint32 bits_per_sample;
} RMASFAudioStreamProperties;

typedef void (*RMASFFilePropertiesCallback)(void* context, const RMASFFileProperties* properties);
typedef void (*RMASFAudioStreamPropertiesCallback)(void* context, const RMASFAudioStreamProperties* properties);

typedef struct RMASFVDemuxCallbacks {
  RMASFFilePropertiesCallback file_properties;
  RMASFAudioStreamPropertiesCallback audio_stream_properties;
  void* context;
} RMASFVDemuxCallbacks;

/* RM_OK and *demux, or RM_ERROR (also under the simulation control and
 * when SIM_FAIL lists "RMCreateASFVDemux"). */
RMstatus RMCreateASFVDemux(RMasfVdemux* demux);
RMstatus RMASFVDemuxInit(RMasfVdemux demux);
RMstatus RMASFVDemuxSetCallbacks(RMasfVdemux demux, const RMASFVDemuxCallbacks* callbacks);
/* Walks the file from its start, calling the callbacks for the header's
 * objects, and records where the data and the packets are. *objects (may
 * be null) receives the number of top-level objects walked. The file
 * position is left anywhere. */
RMstatus RMASFVDemuxBuildIndexWithHandle(RMasfVdemux demux, RMfile file, RMuint32* objects);
/* Where the Data object's packets start and how many there are, after a
 * successful walk. */
RMstatus RMASFVDemuxGetDataInfo(RMasfVdemux demux, RMuint64* firstPacketOffset, RMuint64* packets);
RMstatus RMDeleteASFVDemux(RMasfVdemux demux);

#ifdef __cplusplus
}
#endif

#endif
