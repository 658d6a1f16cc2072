// Container and codec detection of the file player: classifies the file of
// a run record, writes the option blocks and answers the application that
// plays it. Needs no player object, so tools and tests call it directly.
#pragma once

#include <cstdio>

#include "rmasfdemux.h"
#include "rmdetector.h"
#include "rmfilestream.h"

// What the demultiplexer and ASF callbacks collect during detection.
struct detection_record {
  RMFDetector detector;
  RMuint32 audio_bytes;      // audio bytes examined
  RMuint64 highest_pts;      // starts 0
  RMuint64 lowest_pts;       // starts all ones
  RMuint8 audio_found;
  RMuint8 lpcm_seen;
  RMuint32 audio_type;
  RMuint8 lpcm_channels;
  RMuint32 sample_rate;      // from the audio detector
  RMuint32 lpcm_rate;        // from the LPCM header (PCM data can fool the audio detector)
  RMuint32 lpcm_bits;
  RMuint32 audio_channels;   // from the audio detector
  RMuint8 pts_seen;          // a PTS arrived since the flag was cleared
  RMuint64 asf_duration_ms;  // play duration minus preroll
  RMuint32 asf_audio_streams;
};

// Where detection prints its trace: standard error unless set (a fuzzer
// sets a sink; null goes back to standard error).
void p_rfp_detect_set_log(std::FILE* stream);
std::FILE* DetectionLog();

// 5 when the extension of the path's last component contains "mkv", else 1.
RMuint32 p_detect_special_video(const char* path);

// Opens the run's file (the playback options' path), detects, closes it.
// RM_OK, or RM_ERROR when the file does not open or detection fails.
RMstatus p_rfp_detect(mono_info* app, rfp_detect_options* options, rfp_application* application,
                      rfp_stream_info* info);
RMstatus p_rfp_open_file(mono_info* app, rfp_stream_info* info, RMfile* file);
RMstatus p_rfp_close_file(mono_info* app, RMfile file);
RMstatus p_rfp_detect_open_file(RMfile file, mono_info* app, rfp_detect_options* options,
                                rfp_application* application, rfp_stream_info* info);

// Codec words of the video options for a format; 0 when it has none.
RMuint32 VideoFormatToCodec(RMuint32 format, video_options* video, const rfp_detect_options* options);

// JPEG header: the marker walk from the file's start writes size, sampling
// and orientation into the video options.
void jpeg_header_parse(RMfile file, video_options* video);
RMstatus jpeg_header_get_sof(RMfile file, RMuint32* width, RMuint32* height, RMuint32* sampling, RMint64* position);
RMstatus jpeg_header_get_app1(RMfile file, RMuint32* orientation, RMint64* position);

// Callbacks registered with the demultiplexers (context: detection_record).
void DetectionPESCallback(const RMuint8* data, RMuint32 size, RMuint64 pts, RMuint32 ptsValid, RMuint32 dataKind,
                          RMuint32 streamId, RMuint32 pid, void* context);
void LPCMCallback(void* context, RMuint32 subId, RMuint32 sampleRate, RMuint32 channels, RMuint32 bitsPerSample);
void detect_asf_parameters_file_properties_callback(void* context, const RMASFFileProperties* properties);
void detect_asf_parameters_audio_stream_properties_callback(void* context,
                                                            const RMASFAudioStreamProperties* properties);
