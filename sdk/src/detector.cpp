// Detector objects and file classification: reads the head of the file
// and asks each classifier in turn.
#include <cstring>

#include "detector_internal.h"
#include "rmhooks.h"
#include "sim/sim_core.h"

namespace kv_detect {

namespace {

// Reads up to kHeadSize bytes from the start; false on a read error.
bool ReadHead(RMFDetector d, RMfile file, Head* h) {
  // The size comes from seeking to the end, so the position has to go back to the start before the
  // read loop, which reads from wherever the file stands.
  RMint64 size = 0;
  if (RMSeekFile(file, 0, RM_FILE_SEEK_END) != RM_OK || RMGetCurrentPositionOfFile(file, &size) != RM_OK ||
      RMSeekFile(file, 0, RM_FILE_SEEK_START) != RM_OK)
    return false;
  // The comparison is done in 64 bits and only the smaller value is narrowed: a 100-byte file
  // gives 100, a 5 GB file gives 32768.
  RMuint32 want = size < static_cast<RMint64>(kHeadSize) ? static_cast<RMuint32>(size) : kHeadSize;
  RMuint32 done = 0;
  // A read may deliver less than asked for, so the loop continues behind the bytes already held
  // until the wanted count is reached.
  while (done < want) {
    RMuint32 got = 0;
    const RMstatus read = RMReadFile(file, d->head + done, want - done, &got);
    if (read == RM_ERRORENDOFFILE) break;  // the file shrank
    if (read != RM_OK) return false;
    done += got;
  }
  // The head borrows the detector's buffer rather than owning a copy, so it is valid only until
  // the next detection or the detector's destruction.
  h->data = d->head;
  h->size = done;
  h->fileSize = size;
  h->file = file;
  return true;
}

// The first nonzero answer wins, so the order matters: signatures and containers come first, and
// the short start codes and frame syncs of elementary streams, which match more easily, come last.
RMuint32 Classify(RMFDetector d, const Head& h) {
  if (h.size == 0) return RM_DETECT_UNKNOWN;
  RMuint32 r;
  if ((r = DetectPicture(h))) return r;
  if ((r = DetectContainer(h))) return r;
  if ((r = DetectSystem(h))) return r;
  RMuint32 format = 0;
  // The format is kept in the detector so that a later RMFDetectVideo call without data can answer
  // for this file.
  if ((r = DetectVideoEs(h, &format))) {
    d->lastVideoFormat = format;
    return r;
  }
  if ((r = DetectAudioEs(h))) return r;
  return RM_DETECT_UNKNOWN;
}

}  // namespace

}  // namespace kv_detect

using namespace kv_detect;

extern "C" {

RMFDetector RMFDetectorCreate(void) {
  if (FailCreate() || sim_should_fail("RMFDetectorCreate", nullptr)) {
    sim_trace("RMFDetectorCreate", "\"status\":%d", RM_ERROR);
    return nullptr;
  }
  RMFDetector d = static_cast<RMFDetector>(RMMalloc(sizeof(_RMFDetector)));
  if (!d) return nullptr;
  // The memory is raw, so this clearing is what sets up the state: no audio carried over, no
  // remembered video format and empty AAC information.
  std::memset(d, 0, sizeof(*d));
  CountCreated();
  return d;
}

RMstatus RMFDetectorDestruct(RMFDetector detector) {
  if (!detector) return RM_INVALID_PARAMETER;
  RMFree(detector);
  CountDestroyed();
  return RM_OK;
}

// Forgets the carried audio bytes and the AAC information, so data from a new position is not
// joined to the old tail. The remembered video format stays; RMFDetectOnOpenFile clears that one
// itself.
RMstatus RMFDetectorReset(RMFDetector detector) {
  if (!detector) return RM_INVALID_PARAMETER;
  detector->carry = 0;
  detector->aac = RMFAudioSpecificInfo{};
  return RM_OK;
}

// A file of unknown kind still returns RM_OK with RM_DETECT_UNKNOWN in the result; an error means
// bad arguments or a failed read, and then the result is not written. The path serves the trace
// only and may be null.
RMstatus RMFDetectOnOpenFile(RMFDetector detector, const RMascii* path, RMfile file, RMuint32* result) {
  if (!detector || !file || !result) return RM_INVALID_PARAMETER;
  Head h{};
  // Cleared before the read, so that after a failure or a file without elementary video no format
  // of an earlier file remains.
  detector->lastVideoFormat = 0;
  if (!ReadHead(detector, file, &h)) {
    sim_trace("RMFDetectOnOpenFile", "\"status\":%d", RM_ERROR);
    return RM_ERROR;
  }
  *result = Classify(detector, h);
  CountDetection();
  if (sim_trace_active()) {
    char escaped[512];
    sim_trace("RMFDetectOnOpenFile", "\"path\":\"%s\",\"size\":%lld,\"result\":%u,\"name\":\"%s\",\"status\":%d",
              sim_json_escape(path ? path : "", escaped, sizeof(escaped)), static_cast<long long>(h.fileSize),
              static_cast<unsigned>(*result), RMFDetectResultName(*result), RM_OK);
  }
  return RM_OK;
}

// With data, the format and size are parsed from it; with null or empty data, the format
// remembered from the last opened file is returned with a size of 0 by 0. When no format is known
// the call returns RM_ERROR and leaves the format unwritten.
RMstatus RMFDetectVideo(RMFDetector detector, const RMuint8* data, RMuint32 size, RMuint32* format,
                        RMuint32* width, RMuint32* height) {
  if (!detector || !format) return RM_INVALID_PARAMETER;
  RMuint32 found = 0;
  if (data && size) {
    RMuint32 result = 0;
    found = VideoFormatOf(data, size, &result, width, height);
  } else {
    found = detector->lastVideoFormat;
    if (width) *width = 0;
    if (height) *height = 0;
  }
  if (!found) return RM_ERROR;
  *format = found;
  return RM_OK;
}

const char* RMFDetectResultName(RMuint32 result) {
  switch (result) {
    case RM_DETECT_MPEG_VIDEO: return "m2v";
    case RM_DETECT_MPEG4_TAGGED: return "m4v_tagged";
    case RM_DETECT_MPEG4_VIDEO: return "m4v";
    case RM_DETECT_VC1_VIDEO: return "vc1";
    case RM_DETECT_MPEG4_ASP_VIDEO: return "m4v_asp";
    case RM_DETECT_H264_VIDEO: return "h264";
    case RM_DETECT_BMP: return "bmp";
    case RM_DETECT_JPEG: return "jpg";
    case RM_DETECT_TIFF: return "tiff";
    case RM_DETECT_GIF: return "gif";
    case RM_DETECT_PNG: return "png";
    case RM_DETECT_M1S: return "m1s";
    case RM_DETECT_M2P: return "m2p";
    case RM_DETECT_M2T: return "m2t";
    case RM_DETECT_M2T_192: return "m2t_192";
    case RM_DETECT_M4T: return "m4t";
    case RM_DETECT_M4P: return "m4p";
    case RM_DETECT_MP4: return "mp4";
    case RM_DETECT_VOB: return "vob";
    case RM_DETECT_AVI: return "avi";
    case RM_DETECT_CDXA: return "cdxa";
    case RM_DETECT_MATROSKA: return "mkv";
    case RM_DETECT_WAV: return "wav";
    case RM_DETECT_MPEG_AUDIO: return "mpa";
    case RM_DETECT_ADTS: return "adts";
    case RM_DETECT_AC3: return "ac3";
    case RM_DETECT_DTS: return "dts";
    case RM_DETECT_ASF: return "asf";
    default: return "unknown";
  }
}

}  // extern "C"
