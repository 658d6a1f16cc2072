// ASF duration: the ASF demultiplexer's walk reports the file properties.
#include <cstdio>

#include "detection_internal.h"

namespace {

struct AsfHandle {
  RMasfVdemux demux = nullptr;
  ~AsfHandle() {
    if (demux) RMDeleteASFVDemux(demux);
  }
};

}  // namespace

// The demultiplexer calls this during the index walk; context is the detection_record that
// detect_asf_duration registered. ASF gives the play duration in 100 ns units and the preroll in
// ms, so dividing by 10000 brings both to ms: 50000000 becomes 5000, and a preroll of 3000 leaves
// 2000.
void detect_asf_parameters_file_properties_callback(void* context, const RMASFFileProperties* properties) {
  detection_record* rec = static_cast<detection_record*>(context);
  const RMuint64 play = properties->play_duration / 10000;
  // a preroll longer than the play would wrap
  rec->asf_duration_ms = play > properties->preroll ? play - properties->preroll : 0;
}

void detect_asf_parameters_audio_stream_properties_callback(void* context,
                                                            const RMASFAudioStreamProperties* properties) {
  (void)properties;
  detection_record* rec = static_cast<detection_record*>(context);
  rec->asf_audio_streams++;
}

RMuint64 detect_asf_duration(RMfile file) {
  // Declared before the handle, so it is destroyed after the demultiplexer that holds its address
  // through the callbacks.
  detection_record rec{};
  AsfHandle asf;
  if (RMCreateASFVDemux(&asf.demux) != RM_OK) {
    std::fputs("error creating demux\n", DetectionLog());
    return 0;
  }
  if (RMASFVDemuxInit(asf.demux) != RM_OK) {
    std::fputs("error during demux init\n", DetectionLog());
    return 0;
  }
  const RMASFVDemuxCallbacks callbacks = {detect_asf_parameters_file_properties_callback,
                                          detect_asf_parameters_audio_stream_properties_callback, &rec};
  if (RMASFVDemuxSetCallbacks(asf.demux, &callbacks) != RM_OK) {
    std::fputs("error registering callbacks\n", DetectionLog());
    return 0;
  }
  // The walk reads through the caller's file handle, so the position is noted here and put back
  // before the walk's status is looked at.
  RMint64 position = 0;
  RMGetCurrentPositionOfFile(file, &position);
  RMstatus walked = RMASFVDemuxBuildIndexWithHandle(asf.demux, file, nullptr);
  RMSeekFile(file, position, RM_FILE_SEEK_START);
  return walked == RM_OK ? rec.asf_duration_ms : 0;
}
