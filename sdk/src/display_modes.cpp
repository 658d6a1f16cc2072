// TV standards: ids, names, and the timings the HDMI sink model and the
// EDID builder use.
#include <cstring>

#include "display_internal.h"

namespace sdk {

namespace {

// Answers lookups of TV standards by id, option word, CEA video code or timing, by linear search
// through constant tables. A row with an hdmiName counts as an HDMI standard: the HDMI word, video
// code and timing searches consider only such rows, and the plain word search of this table only
// the others. Returned pointers lead into the static tables, so they stay valid and must not be
// freed. Nothing here changes at run time, so no lock is needed.
const StandardInfo kStandards[] = {
    {0, "Custom", nullptr, 0, 0, false, 0, 0},
    {29, "HDMI_640x480p59", "HDMI_640x480p59", 640, 480, false, 59940, 1},
    {30, "HDMI_640x480p60", "HDMI_640x480p60", 640, 480, false, 60000, 1},
    {31, "HDMI_480p59", "HDMI_480p59", 720, 480, false, 59940, 2},
    {32, "HDMI_480p60", "HDMI_480p60", 720, 480, false, 60000, 2},
    {33, "HDMI_720p59", "HDMI_720p59", 1280, 720, false, 59940, 4},
    {34, "HDMI_720p60", "HDMI_720p60", 1280, 720, false, 60000, 4},
    {35, "HDMI_1080i59", "HDMI_1080i59", 1920, 1080, true, 59940, 5},
    {36, "HDMI_1080i60", "HDMI_1080i60", 1920, 1080, true, 60000, 5},
    {37, "HDMI_480i59", "HDMI_480i59", 1440, 480, true, 59940, 6},
    {38, "HDMI_480i60", "HDMI_480i60", 1440, 480, true, 60000, 6},
    {51, "HDMI_1080p59", "HDMI_1080p59", 1920, 1080, false, 59940, 16},
    {52, "HDMI_1080p60", "HDMI_1080p60", 1920, 1080, false, 60000, 16},
    {53, "576p50", "HDMI_576p50", 720, 576, false, 50000, 17},
    {54, "HDMI_720p50", "HDMI_720p50", 1280, 720, false, 50000, 19},
    {55, "HDMI_1080i50", "HDMI_1080i50", 1920, 1080, true, 50000, 20},
    {56, "576i50", "HDMI_576i50", 1440, 576, true, 50000, 21},
    {63, "HDMI_1080p50", "HDMI_1080p50", 1920, 1080, false, 50000, 31},
    {97, "1080p60", nullptr, 1920, 1080, false, 60000, 0},
    {99, "1080p50", nullptr, 1920, 1080, false, 50000, 0},
    {101, "1080i59", nullptr, 1920, 1080, true, 59940, 0},
    {102, "1080i50", nullptr, 1920, 1080, true, 50000, 0},
    {113, "720p59", nullptr, 1280, 720, false, 59940, 0},
    {114, "720p50", nullptr, 1280, 720, false, 50000, 0},
    {123, "NTSC_M", nullptr, 720, 480, true, 59940, 0},
    {126, "480p59", nullptr, 720, 480, false, 59940, 0},
    {134, "PAL_BG", nullptr, 720, 576, true, 50000, 0},
    {136, "576p50", nullptr, 720, 576, false, 50000, 0},
    {157, "VESA_1024x768x60", nullptr, 1024, 768, false, 60000, 0},
};

// Plain words the outputs also take for a standard listed under another name.
struct Alias {
  const char* word;
  RMuint32 id;
};
// The row for 56 has an hdmiName, which the plain search skips, so its alias is the only way a
// plain word reaches it. 480i59 leads to the NTSC_M row.
const Alias kAliases[] = {{"480i59", 123}, {"576i50", 56}, {"576p50", 136}};

// An interlaced code has half the height of its kStandards row: code 5 has 540 active lines
// against 1080 there. The clock over the total pixels gives the refresh rate: for code 4, 74250
// kHz / (1650 x 750) is 60 Hz.
const VicTiming kVics[] = {
    {1, 25175, 640, 16, 96, 48, 480, 10, 2, 33, false, false},
    {2, 27000, 720, 16, 62, 60, 480, 9, 6, 30, false, false},
    {3, 27000, 720, 16, 62, 60, 480, 9, 6, 30, false, false},
    {4, 74250, 1280, 110, 40, 220, 720, 5, 5, 20, false, true},
    {5, 74250, 1920, 88, 44, 148, 540, 2, 5, 15, true, true},
    {6, 27000, 1440, 38, 124, 114, 240, 4, 3, 15, true, false},
    {7, 27000, 1440, 38, 124, 114, 240, 4, 3, 15, true, false},
    {16, 148500, 1920, 88, 44, 148, 1080, 4, 5, 36, false, true},
    {17, 27000, 720, 12, 64, 68, 576, 5, 5, 39, false, false},
    {18, 27000, 720, 12, 64, 68, 576, 5, 5, 39, false, false},
    {19, 74250, 1280, 440, 40, 220, 720, 5, 5, 20, false, true},
    {20, 74250, 1920, 528, 44, 148, 540, 2, 5, 15, true, true},
    {21, 27000, 1440, 24, 126, 138, 288, 2, 3, 19, true, false},
    {22, 27000, 1440, 24, 126, 138, 288, 2, 3, 19, true, false},
    {31, 148500, 1920, 528, 44, 148, 1080, 4, 5, 36, false, true},
};

RMuint32 VicFamily(RMuint32 vic) {
  // 3, 7, 18 and 22 are the 16:9 twins of 2, 6, 17 and 21.
  switch (vic) {
    case 3: return 2;
    case 7: return 6;
    case 18: return 17;
    case 22: return 21;
    // An unknown code passes through unchanged, and StandardsOfVic then matches no row and returns
    // an empty list.
    default: return vic;
  }
}

}  // namespace

// Id 0 finds the Custom row, so null means an unlisted id and not a zero one.
const StandardInfo* StandardById(RMuint32 id) {
  for (const auto& s : kStandards) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

const StandardInfo* StandardByHdmiName(const char* word) {
  if (!word) return nullptr;
  for (const auto& s : kStandards) {
    if (s.hdmiName && std::strcmp(s.hdmiName, word) == 0) return &s;
  }
  return nullptr;
}

const StandardInfo* StandardByPlainName(const char* word) {
  if (!word) return nullptr;
  // Aliases are tried before the table, so an alias decides when a word is in both, as 576p50 is.
  for (const auto& a : kAliases) {
    if (std::strcmp(a.word, word) == 0) return StandardById(a.id);
  }
  for (const auto& s : kStandards) {
    // Custom is left out because format 0 in the options means that no standard was chosen.
    if (!s.hdmiName && s.id != 0 && std::strcmp(s.name, word) == 0) return &s;
  }
  return nullptr;
}

std::vector<RMuint32> StandardsOfVic(RMuint32 vic) {
  std::vector<RMuint32> ids;
  const RMuint32 family = VicFamily(vic);
  for (const auto& s : kStandards) {
    // Ids come out in table order, 59.94 Hz before 60 Hz: code 3 becomes family 2 and gives 31,
    // then 32.
    if (s.hdmiName && s.vic == family) ids.push_back(s.id);
  }
  return ids;
}

RMuint32 StandardOfTiming(const sim_edid_timing& t) {
  RMuint32 best = 0;
  // The comparison below is strict, so a difference of exactly 600 is already too far.
  RMuint32 bestDiff = 600;  // within 0.6 Hz
  for (const auto& s : kStandards) {
    if (!s.hdmiName || s.width != t.width || s.height != t.height || s.interlaced != (t.interlaced != 0)) continue;
    // The smaller value is taken from the larger because an unsigned difference would wrap.
    RMuint32 diff = s.refreshMilliHz > t.refreshMilliHz ? s.refreshMilliHz - t.refreshMilliHz
                                                        : t.refreshMilliHz - s.refreshMilliHz;
    // The nearest row wins and a tie keeps the earlier one. For 1280x720 progressive at 59950, row
    // 33 is 10 away and row 34 is 50, so 33 is returned.
    if (diff < bestDiff) {
      bestDiff = diff;
      best = s.id;
    }
  }
  return best;
}

// Matches the exact code, since the 16:9 twins have rows of their own. sim_edid_build relies on
// the null result to refuse a code without a timing.
const VicTiming* TimingOfVic(RMuint32 vic) {
  for (const auto& v : kVics) {
    if (v.vic == vic) return &v;
  }
  return nullptr;
}

}  // namespace sdk

extern "C" const char* rmdisplay_standard_name(RMuint32 standard) {
  const sdk::StandardInfo* s = sdk::StandardById(standard);
  // The result is never null, so callers can append it to a string or print it unchecked.
  return s ? s->name : "Unknown!!";
}
