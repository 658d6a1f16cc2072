// Detection of a run's file: the detector's result decides the stream type,
// the format and the option blocks, and from them the application.
#include "player/detection.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "detection_internal.h"

namespace {

// Null stands for stderr, see DetectionLog.
std::FILE* g_log = nullptr;

// Ties the detector to a scope, so each return from p_rfp_detect_open_file destroys it. Creation
// can fail, so the user must test the pointer.
struct DetectorHandle {
  RMFDetector detector = RMFDetectorCreate();
  ~DetectorHandle() {
    if (detector) RMFDetectorDestruct(detector);
  }
};

// The type goes into both the stream info and the demux options, which must agree. Transport is 1
// for the two TS types and 0 for the rest: m4t maps to RM_STREAM_TS and gets 1, vob gets 0.
void SetSystem(rfp_stream_info* info, demux_options* demux, RMuint32 type, const char* text) {
  std::fputs(text, DetectionLog());
  info->stream_type = type;
  demux->stream_type = type;
  demux->transport = (type == RM_STREAM_TS || type == RM_STREAM_TS192) ? 1 : 0;
}

// For a bare video or picture stream the format is what later tells ApplicationOf which player to
// pick; the demux options are left alone.
void SetElementary(rfp_stream_info* info, RMuint32 format, const char* text) {
  std::fputs(text, DetectionLog());
  info->stream_type = RM_STREAM_ELEMENTARY;
  info->format = format;
}

void SetPicture(mono_info* app, rfp_stream_info* info, RMuint32 format, const char* text) {
  SetElementary(info, format, text);
  app->picture_kind = RM_PICTURE_BITMAP;
}

// The detector's result, as container, application and codecs.
void ApplyResult(RMuint32 result, RMFDetector detector, RMfile file, mono_info* app,
                 const rfp_detect_options* options, rfp_stream_info* info) {
  video_options* video = app->video_opt;
  demux_options* demux = app->demux_opt;
  switch (result) {
    case RM_DETECT_MPEG_VIDEO:
    case RM_DETECT_MPEG4_TAGGED: {
      // These two results do not fix the format, so the detector is asked for it. If it stays 0,
      // no codec row matches and ApplicationOf gives RFP_APP_NONE.
      RMuint32 format = 0;
      RMFDetectVideo(detector, nullptr, 0, &format, nullptr, nullptr);
      SetElementary(info, format, "video\n");
      VideoFormatToCodec(format, video, options);
      break;
    }
    // Here the result itself fixes the format. Format 2, for example, becomes codec 6, or 4 when
    // standard definition is asked for.
    case RM_DETECT_MPEG4_VIDEO: SetElementary(info, 2, "video\n"); VideoFormatToCodec(2, video, options); break;
    case RM_DETECT_VC1_VIDEO: SetElementary(info, 6, "video\n"); VideoFormatToCodec(6, video, options); break;
    case RM_DETECT_MPEG4_ASP_VIDEO: SetElementary(info, 3, "video\n"); VideoFormatToCodec(3, video, options); break;
    case RM_DETECT_H264_VIDEO: SetElementary(info, 4, "video\n"); VideoFormatToCodec(4, video, options); break;
    case RM_DETECT_BMP: SetPicture(app, info, RM_FORMAT_BMP, "bmp\n"); break;
    case RM_DETECT_JPEG:
      SetElementary(info, RM_FORMAT_JPEG, "jpg\n");
      // JPEG has its own picture kind and a picture codec, and its header is parsed from the open
      // file; the other pictures are all marked as bitmaps.
      app->picture_kind = RM_PICTURE_JPEG;
      VideoFormatToCodec(RM_FORMAT_JPEG, video, options);
      jpeg_header_parse(file, video);
      break;
    case RM_DETECT_TIFF: SetPicture(app, info, RM_FORMAT_TIFF, "tiff\n"); break;
    case RM_DETECT_GIF: SetPicture(app, info, RM_FORMAT_GIF, "gif\n"); break;
    case RM_DETECT_PNG: SetPicture(app, info, RM_FORMAT_PNG, "png\n"); break;
    case RM_DETECT_M1S: SetSystem(info, demux, RM_STREAM_M1S, "m1s\n"); break;
    case RM_DETECT_M2P: SetSystem(info, demux, RM_STREAM_PS, "m2p\n"); break;
    case RM_DETECT_M2T: SetSystem(info, demux, RM_STREAM_TS, "m2t\n"); break;
    case RM_DETECT_M2T_192: SetSystem(info, demux, RM_STREAM_TS192, "m2t_192\n"); break;
    case RM_DETECT_M4T: SetSystem(info, demux, RM_STREAM_TS, "m4t\n"); break;
    case RM_DETECT_M4P: SetSystem(info, demux, RM_STREAM_PS, "m4p\n"); break;
    // MP4 and ASF set only the stream type; the demux options are for the system streams.
    case RM_DETECT_MP4: std::fputs("mp4\n", DetectionLog()); info->stream_type = RM_STREAM_MP4; break;
    case RM_DETECT_VOB: SetSystem(info, demux, RM_STREAM_VOB, "vob\n"); break;
    // Logged only: the stream type keeps the value it had on entry, as it does for an unknown
    // result. After p_rfp_open_file that is RM_STREAM_UNCLASSIFIED.
    case RM_DETECT_CDXA: std::fputs("riff/cdxa, format not supported\n", DetectionLog()); break;
    case RM_DETECT_ASF: std::fputs("asf\n", DetectionLog()); info->stream_type = RM_STREAM_ASF; break;
    default: std::fputs("unknown type 1!\n", DetectionLog()); break;
  }
}

// These types need the further look by detect_system_stream. The list matches the ones
// ApplicationOf maps to RFP_APP_SYSTEM; keep the two in step.
bool IsSystemType(RMuint32 type) {
  return type == RM_STREAM_M1S || type == RM_STREAM_TS || type == RM_STREAM_PS || type == RM_STREAM_VOB ||
         type == RM_STREAM_TS192;
}

// The application that plays the stream type and format.
rfp_application ApplicationOf(const rfp_stream_info* info) {
  switch (info->stream_type) {
    case RM_STREAM_M1S:
    case RM_STREAM_TS:
    case RM_STREAM_PS:
    case RM_STREAM_VOB:
    case RM_STREAM_TS192: return RFP_APP_SYSTEM;
    case RM_STREAM_MP4: return RFP_APP_MP4;
    case RM_STREAM_AVI: return RFP_APP_AVI;
    case RM_STREAM_ASF: return RFP_APP_ASF;
    case RM_STREAM_AUDIO: return RFP_APP_AUDIO;
    case RM_STREAM_ELEMENTARY:
      // Within elementary streams the format number decides: 1 to 10 is video, 11 to 15 a picture,
      // and others, 0 included, have no player.
      if (info->format >= 1 && info->format <= 10) return RFP_APP_VIDEO;
      if (info->format >= 11 && info->format <= 15) return RFP_APP_PICTURE;
      return RFP_APP_NONE;
    default: return RFP_APP_NONE;
  }
}

}  // namespace

void p_rfp_detect_set_log(std::FILE* stream) { g_log = stream; }

// Looked up on each use, so a change by p_rfp_detect_set_log takes effect with the next message.
std::FILE* DetectionLog() { return g_log ? g_log : stderr; }

// Judges by the name alone, without opening the file: 5 when the extension contains "mkv", else 1,
// also for a null path or no extension. "Film.MKV" is lowered to "film.mkv" and gives 5.
RMuint32 p_detect_special_video(const char* path) {
  if (!path) return 1;
  char name[1024];
  std::snprintf(name, sizeof(name), "%s", path);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  for (char* c = name; *c; c++) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  // the extension belongs to the last path component only
  const char* base = std::strrchr(name, '/');
  // Without this, "/films.mkv/clip" would take its extension from the directory; now "clip" has no
  // dot and gives 1.
  base = base ? base + 1 : name;
  const char* dot = std::strrchr(base, '.');
  std::fprintf(DetectionLog(), "detect_special_video(name=%s)(ext=%s)\n", name, dot ? dot + 1 : "");
  if (!dot) return 1;
  if (std::strstr(dot + 1, "mkv")) {
    std::fputs("mkv\n", DetectionLog());
    return 5;
  }
  std::fputs("normal video\n", DetectionLog());
  return 1;
}

// Returns 1 when the format is known and 0 when not, in which case the video options stay as they
// were. A null video only asks whether the format is known.
RMuint32 VideoFormatToCodec(RMuint32 format, video_options* video, const rfp_detect_options* options) {
  // Only the exact value 1 selects the SD column; null options or another value mean HD.
  const bool sd = options && options->standard_definition == 1;
  struct Row {
    RMuint32 format, hd, sd;
    // A null text means that the choice is made without a log line.
    const char* textHd;
    const char* textSd;
  };
  static const Row kRows[] = {
      {1, 3, 3, "video type is mpeg2 HD\n", "video type is mpeg2 SD\n"},
      {2, 6, 4, "video type is mpeg4 HD\n", "video type is mpeg4 SD\n"},
      {3, 6, 6, "video type is mpeg4\n", "video type is mpeg4\n"},
      {4, 33, 32, "video type is h264 HD\n", nullptr},
      {5, 27, 26, "video type is WMV HD\n", "video type is WMV SD\n"},
      {6, 37, 36, "video type is vc1 HD\n", "video type is vc1 SD\n"},
      {7, 29, 28, "video type is divx3 HD\n", nullptr},
      {9, 7, 5, "video type is xvid HD\n", nullptr},
  };
  // Handled ahead of the table because it sets picture_codec and leaves codec and codec_profile
  // untouched.
  if (format == RM_FORMAT_JPEG) {
    if (video) video->picture_codec = 8;
    return 1;
  }
  for (const Row& r : kRows) {
    if (r.format != format) continue;
    const char* text = sd ? r.textSd : r.textHd;
    if (text) std::fputs(text, DetectionLog());
    // Both fields get the same number: format 4 gives 33 for HD and 32 for SD, the latter without
    // a message.
    if (video) video->codec = video->codec_profile = sd ? r.sd : r.hd;
    return 1;
  }
  return 0;
}

RMstatus p_rfp_open_file(mono_info* app, rfp_stream_info* info, RMfile* file) {
  *file = nullptr;
  // Reset before the open, so a failure leaves no result of an earlier detection in the info.
  info->stream_type = RM_STREAM_UNCLASSIFIED;
  info->format = 0;
  info->audio_type = RM_AUDIO_UNKNOWN;
  *file = open_stream(app->play_opt->path, 0, &app->file);
  // On RM_OK the caller holds the open file and ends it with p_rfp_close_file.
  return *file ? RM_OK : RM_ERROR;
}

// Accepts a null file and a null app. The record's handle is cleared only when it is this very
// file, so another open one is kept.
RMstatus p_rfp_close_file(mono_info* app, RMfile file) {
  if (file) RMCloseFile(file);
  if (app && app->file == file) app->file = nullptr;  // no stale handle in the record
  return RM_OK;
}

// Works on a file that is already open and leaves it open for the caller. The info must have been
// reset, as p_rfp_open_file does, because some results do not set a stream type. The option blocks
// are used without a check here.
RMstatus p_rfp_detect_open_file(RMfile file, mono_info* app, rfp_detect_options* options,
                                rfp_application* application, rfp_stream_info* info) {
  DetectorHandle det;
  if (!det.detector) return RM_ERROR;
  RMuint32 result = 0;
  if (RMFDetectOnOpenFile(det.detector, app->play_opt->path, file, &result) != RM_OK) return RM_ERROR;
  ApplyResult(result, det.detector, file, app, options, info);
  // Depends on the stream type ApplyResult has just set, so it has to follow it. A system stream
  // that cannot be examined fails the whole detection.
  if (IsSystemType(info->stream_type)) {
    if (detect_system_stream(det.detector, file, app, options, info) != RM_OK) return RM_ERROR;
  } else if (info->stream_type == RM_STREAM_ASF) {
    // The duration is read only for ASF on this path.
    app->play_opt->duration_ms = detect_asf_duration(file);
  }
  // Written only on success and may be null. RM_OK does not promise a player: an unknown type also
  // gets here, with RFP_APP_NONE.
  if (application) *application = ApplicationOf(info);
  return RM_OK;
}

// The whole sequence for one run: check the blocks, open, detect, close. The file is closed on
// success and failure alike, so a later playback has to open it again.
RMstatus p_rfp_detect(mono_info* app, rfp_detect_options* options, rfp_application* application,
                      rfp_stream_info* info) {
  // The application pointer and the options may be null; the record, its four option blocks and
  // the info may not, since the steps below write through them.
  if (!app || !app->play_opt || !app->video_opt || !app->audio_opt || !app->demux_opt || !info) return RM_ERROR;
  RMfile file = nullptr;
  if (p_rfp_open_file(app, info, &file) != RM_OK) return RM_ERROR;
  RMstatus status = p_rfp_detect_open_file(file, app, options, application, info);
  p_rfp_close_file(app, file);
  return status == RM_OK ? RM_OK : status;
}
