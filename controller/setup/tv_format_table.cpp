// The decoder's TV formats as the controller's output commands.
#include "controller/video_outputs.h"

#include <cstddef>

namespace {

// Maps what the decoder reports (TV standard, connector and colour space) to the controller's
// output command and to the setting that holds it. LookUpTvFormat walks one table from the top and
// takes the first row that fits, so narrow rows must stand before the wider rows of the same
// standard. The name tables at the end turn the same reported numbers into text.
constexpr int kAny = -1;
constexpr RMuint32 kFallbackCommand = kTvOutNtsc;

// connector / colour: kAny, a value, or (with `not`) every other value.
struct FormatRow {
  RMuint32 standard;
  int connector;
  bool notConnector;
  int colour;
  bool notColour;
  RMuint32 command;
  TvFormatSetting setting;
  RMstatus status;
};

constexpr int kSvideo = DCCVideoConnector_SVIDEO, kHdmi = DCCVideoConnector_DVI_HDMI,
              kScart = DCCVideoConnector_SCART, kComponent = DCCVideoConnector_COMPONENT;
constexpr int kYuv601 = EMhwlibColorSpace_YUV_601;

// These standards are decided by the number alone; connector and colour are not looked at.
#define HDMI_ROW(s, c) {s, kAny, false, kAny, false, c, TV_FORMAT_HDMI, RM_OK}
// Five rows whose order matters: S-video first, then Scart with YUV 601, Scart with another
// colour, YUV 601 on another connector, and the rest. For standard 123, Scart with YUV 601 gives
// 270 as a TV-out setting, Scart with RGB gives 271 as the Scart setting, and Component with RGB
// gives 262.
#define SD_ROWS(s, onSvideo, scartYuv, scartOther, yuv, other)            \
  {s, kSvideo, false, kAny, false, onSvideo, TV_FORMAT_TVOUT, RM_OK},      \
  {s, kScart, false, kYuv601, false, scartYuv, TV_FORMAT_TVOUT, RM_OK},    \
  {s, kScart, false, kAny, false, scartOther, TV_FORMAT_SCART, RM_OK},     \
  {s, kAny, false, kYuv601, false, yuv, TV_FORMAT_TVOUT, RM_OK},           \
  {s, kAny, false, kAny, false, other, TV_FORMAT_TVOUT, RM_OK}
// Component is asked first and the other connectors share the second row: standard 126 gives 230
// on Component and 200 elsewhere.
#define HD_ROWS(s, onComponent, other)                                      \
  {s, kComponent, false, kAny, false, onComponent, TV_FORMAT_COMPONENT, RM_OK}, \
  {s, kAny, false, kAny, false, other, TV_FORMAT_DVI, RM_OK}

// Standards 97 and 99 have a command on HDMI only. Their second rows catch the other connectors
// with TV_FORMAT_NONE and an error, so these do not reach the fallback that unknown standards get.
const FormatRow kFormats[] = {
    HDMI_ROW(37, 215), HDMI_ROW(31, 216), HDMI_ROW(33, 217), HDMI_ROW(35, 218), HDMI_ROW(51, 219),
    HDMI_ROW(29, 220), HDMI_ROW(38, 221), HDMI_ROW(32, 222), HDMI_ROW(34, 223), HDMI_ROW(36, 224),
    HDMI_ROW(52, 225), HDMI_ROW(30, 226),
    HDMI_ROW(56, 210), HDMI_ROW(53, 211), HDMI_ROW(54, 212), HDMI_ROW(55, 213), HDMI_ROW(63, 214),
    {97, kHdmi, false, kAny, false, 180, TV_FORMAT_DVI, RM_OK},
    {99, kHdmi, false, kAny, false, 181, TV_FORMAT_DVI, RM_OK},
    {97, kAny, false, kAny, false, 0, TV_FORMAT_NONE, RM_ERROR},
    {99, kAny, false, kAny, false, 0, TV_FORMAT_NONE, RM_ERROR},
    HD_ROWS(126, 230, 200), HD_ROWS(113, 231, 201), HD_ROWS(101, 232, 202),
    HD_ROWS(136, 234, 206), HD_ROWS(114, 235, 207), HD_ROWS(102, 236, 208),
    {157, kAny, false, kAny, false, 204, TV_FORMAT_DVI, RM_OK},
    SD_ROWS(123, 260, 270, 271, 261, 262),
    SD_ROWS(134, 263, 272, 273, 264, 265),
};

#undef HDMI_ROW
#undef SD_ROWS
#undef HD_ROWS

bool Matches(int wanted, bool negate, RMuint32 value) {
  if (wanted == kAny) return true;
  // The comparison is turned round by `negate`: wanted 5 and value 5 fit without it, while with it
  // each value but 5 fits.
  return (value == RMuint32(wanted)) != negate;
}

struct Name {
  RMuint32 value;
  const char* text;
};

const Name kConnectors[] = {{0, "SVideo"}, {1, "DVI / HDMI"}, {2, "LVDS"},  {3, "Digital"},
                            {4, "VGA"},    {5, "Scart"},      {6, "Component"}, {7, "Composite"}};
const Name kColorSpaces[] = {{0, "None"}, {1, "RGB_16_235"}, {2, "RGB_0_255"}, {3, "YUV_601"}, {4, "YUV_709"}};
const Name kStandards[] = {
    {0, "Custom"},          {29, "HDMI_640x480p59"}, {30, "HDMI_640x480p60"}, {31, "HDMI_480p59"},
    {32, "HDMI_480p60"},    {33, "HDMI_720p59"},     {34, "HDMI_720p60"},     {35, "HDMI_1080i59"},
    {36, "HDMI_1080i60"},   {37, "HDMI_480i59"},     {38, "HDMI_480i60"},     {51, "HDMI_1080p59"},
    {52, "HDMI_1080p60"},   {53, "576p50"},          {54, "HDMI_720p50"},     {55, "HDMI_1080i50"},
    {56, "576i50"},         {63, "HDMI_1080p50"},    {97, "1080p60"},         {99, "1080p50"},
    {101, "1080i59"},       {102, "1080i50"},        {113, "720p59"},         {114, "720p50"},
    {123, "NTSC_M"},        {126, "480p59"},         {134, "PAL_BG"},         {136, "576p50"},
    {157, "VESA_1024x768x60"}};

// The table's length is deduced from the array, so a name can be added to a table without touching
// a count.
template <std::size_t N>
const char* NameOf(const Name (&table)[N], RMuint32 value) {
  for (const Name& n : table)
    if (n.value == value) return n.text;
  return "Unknown!!";
}

}  // namespace

TvFormatCommand LookUpTvFormat(RMuint32 standard, DCCVideoConnector connector, EMhwlibColorSpace colorSpace) {
  for (const FormatRow& row : kFormats) {
    if (row.standard != standard) continue;
    if (!Matches(row.connector, row.notConnector, RMuint32(connector))) continue;
    if (!Matches(row.colour, row.notColour, RMuint32(colorSpace))) continue;
    return {row.status, row.command, row.setting};
  }
  // No row fits: the caller gets an error together with a usable command, the NTSC TV output, and
  // the setting it belongs to.
  return {RM_ERROR, kFallbackCommand, TV_FORMAT_TVOUT};
}

const char* ConnectorStr(RMuint32 connector) { return NameOf(kConnectors, connector); }
const char* ColorSpaceStr(RMuint32 colorSpace) { return NameOf(kColorSpaces, colorSpace); }
const char* StandardStr(RMuint32 standard) { return NameOf(kStandards, standard); }
