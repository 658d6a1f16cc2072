// Output option words: the video and the audio parser.
#include <cstdlib>
#include <cstring>

#include "display_internal.h"
#include "sim_internal.h"

namespace {

// Turns command-line words into the video and audio option records, one option per call. A parser
// looks at argv[*index] and moves the index past what it used only when it returns RM_OK.
// RM_PENDING means the word is not one of its options, so the caller can try another parser;
// RM_INVALID_PARAMETER means bad arguments or a bad value. Each record must go through its init
// function before the first parse, because the video parser remembers the last output named.
struct OutputWord {
  const char* word;
  RMint32 output;
};
const OutputWord kOutputs[] = {{"-digital", RMDISPLAY_OUT_HDMI},
                               {"-component", RMDISPLAY_OUT_COMPONENT},
                               {"-dvi", RMDISPLAY_OUT_DVI},
                               {"-scart", RMDISPLAY_OUT_SCART},
                               {"-analog", RMDISPLAY_OUT_ANALOG}};

// A decimal number of at most 9 digits, nothing else.
bool Number(const char* s, RMuint32* out) {
  if (!s || !*s) return false;
  RMuint32 v = 0;
  int digits = 0;
  for (const char* p = s; *p; ++p) {
    // Nine digits reach at most 999999999, which fits in 32 bits, so the sum below cannot
    // overflow. On failure the caller's value stays untouched.
    if (*p < '0' || *p > '9' || ++digits > 9) return false;
    v = v * 10 + static_cast<RMuint32>(*p - '0');
  }
  *out = v;
  return true;
}

void Trace(const char* call, const char* word, RMstatus status) {
  sdk::JsonText w(word ? word : "");
  sim_trace(call, "\"word\":\"%s\",\"status\":\"%s\"", w.c_str(), RMstatusToString(status));
}

bool Args(int argc, char** argv, int* index) { return argv && index && *index >= 0 && *index < argc; }

RMstatus ParseFormat(int argc, char** argv, int* index, rmdisplay_video_opt* video) {
  // lastOutput is -1 until an output word is parsed, so a -f that comes before any output is
  // refused.
  if (*index + 1 >= argc || !argv[*index + 1] || video->lastOutput < 0 ||
      video->lastOutput >= RMDISPLAY_OUT_COUNT) {
    return RM_INVALID_PARAMETER;
  }
  const char* value = argv[*index + 1];
  // The two outputs' vocabularies differ: for 576p50, HDMI needs HDMI_576p50 and gets 53, while
  // the others take 576p50 and get 136.
  const sdk::StandardInfo* s = video->lastOutput == RMDISPLAY_OUT_HDMI ? sdk::StandardByHdmiName(value)
                                                                       : sdk::StandardByPlainName(value);
  if (!s) return RM_INVALID_PARAMETER;
  video->format[video->lastOutput] = s->id;
  *index += 2;
  return RM_OK;
}

}  // namespace

extern "C" {

void rmdisplay_init_video(rmdisplay_video_opt* video) {
  if (!video) return;
  std::memset(video, 0, sizeof *video);
  // The zero left by memset would pass as a valid output index, so a separate "none yet" value is
  // needed.
  video->lastOutput = -1;
}

void rmdisplay_init_audio(rmdisplay_audio_opt* audio) {
  if (!audio) return;
  audio->engine = 0;
  audio->sampleRate = 48000;
  audio->bits = 32;
}

RMstatus rmdisplay_parse_video(int argc, char** argv, int* index, rmdisplay_video_opt* video) {
  if (!video || !Args(argc, argv, index) || !argv[*index]) return RM_INVALID_PARAMETER;
  const char* word = argv[*index];
  RMstatus status = RM_PENDING;
  for (const auto& o : kOutputs) {
    if (std::strcmp(word, o.word) == 0) {
      // Outputs add up and each -f goes to the latest one: "-digital -f HDMI_720p60 -analog -f
      // NTSC_M" selects two outputs with formats 34 and 123.
      video->outputs |= 1u << o.output;
      video->lastOutput = o.output;
      *index += 1;
      status = RM_OK;
    }
  }
  // word still holds the original option, so the index advanced in the loop does not make these
  // checks look at the next argument.
  if (std::strcmp(word, "-f") == 0) status = ParseFormat(argc, argv, index, video);
  if (std::strcmp(word, "-auto_edid") == 0) {
    video->autoEdid = 1;
    *index += 1;
    status = RM_OK;
  }
  Trace("rmdisplay_parse_video", word, status);
  return status;
}

RMstatus rmdisplay_parse_audio(int argc, char** argv, int* index, rmdisplay_audio_opt* audio) {
  if (!audio || !Args(argc, argv, index) || !argv[*index]) return RM_INVALID_PARAMETER;
  const char* word = argv[*index];
  RMstatus status = RM_PENDING;
  RMuint32 value = 0;
  // A missing or malformed number leaves value at 0, which would pass as engine 0, so each branch
  // tests hasValue as well.
  const bool hasValue = *index + 1 < argc && Number(argv[*index + 1], &value);
  if (std::strcmp(word, "-audio_engine") == 0) {
    status = hasValue && value <= 1 ? RM_OK : RM_INVALID_PARAMETER;
    if (status == RM_OK) audio->engine = value;
  } else if (std::strcmp(word, "-sf") == 0) {
    static const RMuint32 kRates[] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};
    status = RM_INVALID_PARAMETER;
    for (RMuint32 r : kRates) {
      if (hasValue && value == r) status = RM_OK;
    }
    if (status == RM_OK) audio->sampleRate = value;
  } else if (std::strcmp(word, "-bits") == 0) {
    status = hasValue && (value == 16 || value == 20 || value == 24 || value == 32) ? RM_OK : RM_INVALID_PARAMETER;
    if (status == RM_OK) audio->bits = value;
  }
  // Every audio option takes one value, so success consumes two words; a bad value leaves both the
  // record and the index as they were.
  if (status == RM_OK) *index += 2;
  Trace("rmdisplay_parse_audio", word, status);
  return status;
}

}  // extern "C"
