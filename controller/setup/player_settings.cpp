// The settings summary of the system information screen: language, host
// name, address, TV standard and type, output and resolution, audio output
// and previews, appended to the caller's text within its capacity.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "controller/command_helpers.h"
#include "controller/messages.h"
#include "controller/setup_part.h"
#include "gui/gui_navigation.h"
#include "gui/locale_message.h"

namespace {

// Numbered locale messages that name the items.
enum : RMuint32 {
  kMessageLanguage = 1011,
  kMessageOutput = 1013,
  kMessageAudio = 1014,
  kMessagePreview = 1012,
};

struct ValueText {
  RMuint32 value;
  const char* text;
};

const char* Lookup(const ValueText* table, std::size_t count, RMuint32 value, const char* otherwise) {
  for (std::size_t i = 0; i < count; ++i) {
    if (table[i].value == value) return table[i].text;
  }
  return otherwise;
}
template <std::size_t N>
const char* Lookup(const ValueText (&table)[N], RMuint32 value, const char* otherwise) {
  return Lookup(table, N, value, otherwise);
}

const ValueText kStandards[] = {{133, "TV=NTSC"}, {134, "TV=PAL"}};
const ValueText kTvTypes[] = {
    {130, "(4:3 LetterBox),        "}, {131, "(4:3 PanScan),        "}, {132, "(16:9),        "}};
// The output's format, with the locale name in place of %s.
const ValueText kOutputs[] = {{285, "%s=HDMI"},      {290, "%s=HDMI"},      {286, "%s=SD,     "},
                              {291, "%s=SD,     "},  {288, "%s=Component"}, {293, "%s=Component"}};
const ValueText kHdmiResolutions[] = {
    {210, "(576i),     "}, {211, "(576p),     "}, {212, "(720p),     "},  {217, "(720p),     "},
    {213, "(1080i),     "}, {218, "(1080i),     "}, {214, "(1080p),     "}, {219, "(1080p),     "},
    {215, "(480i),     "}, {216, "(480p),     "}};
const ValueText kComponentResolutions[] = {
    {229, "(480i),     "},  {230, "(480p),     "},  {231, "(720p),     "}, {235, "(720p),     "},
    {232, "(1080i),     "}, {236, "(1080i),     "}, {233, "(576i),     "}, {234, "(576p),     "}};
const ValueText kAudioOuts[] = {{150, "%s/HDMI=analog,     "}, {151, "%s/HDMI=digital,     "}};
const ValueText kPreviews[] = {{0, "%s=Off"}, {1, "%s=On"}};

constexpr const char* kUnknownResolution = "(..),     ";

bool IsHdmiOutput(RMuint32 output) { return output == 285 || output == 290; }
bool IsComponentOutput(RMuint32 output) { return output == 288 || output == 293; }

// Appends to a text of fixed capacity; once an item does not fit, the text
// keeps what fitted and every later item is dropped.
class Appender {
 public:
  // `out` holds a text that ends inside the capacity.
  Appender(char* out, std::size_t capacity)
      : m_out(out), m_capacity(capacity), m_length(strnlen(out, capacity)), m_full(m_length + 1 >= capacity) {}
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (m_full) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(m_out + m_length, m_capacity - m_length, format, args);
    va_end(args);
    if (n < 0 || std::size_t(n) >= m_capacity - m_length) {
      m_full = true;
      m_out[m_length] = '\0';  // no part of an item
      return;
    }
    m_length += std::size_t(n);
  }
  bool Complete() const { return !m_full; }

 private:
  char* m_out;
  std::size_t m_capacity;
  std::size_t m_length;
  bool m_full;
};

}  // namespace

RMstatus SetupPart::p_GetPlayerSettings(char* out, std::size_t capacity) {
  // Without its end inside the capacity the text is not touched (nor read
  // beyond it).
  if (!out || capacity == 0 || strnlen(out, capacity) == capacity) return RM_ERROR;
  auto message = [this](RMuint32 code, char* text) {
    std::snprintf(text, GUI_MESSAGE_LINE, "%s", m_pnav ? m_pnav->p_LocaleMessage(code) : "");
    filter_next_line_symbol(text);
    return text;
  };
  char name[GUI_MESSAGE_LINE];
  const typeKelvaroSettings& s = m_settings;
  Appender append(out, capacity);
  append("%s=%s,     ", message(kMessageLanguage, name), s.language);
  append("%s=%s,     ", message(kCaptionPlayerName, name), s.hostName);
  const bool wired = std::strcmp(s.preferNet, "wire") == 0;
  append("IP=%s(%s),         ", s.netIP, message(wired ? kCaptionWired : kCaptionWireless, name));
  append("%s", Lookup(kStandards, s.tvStandard, "TV=.."));
  append("%s", Lookup(kTvTypes, s.tvType, "(..),        "));
  const RMuint32 output = s.activeVideoOutput;
  if (const char* format = Lookup(kOutputs, output, nullptr)) append(format, message(kMessageOutput, name));
  if (IsHdmiOutput(output)) append("%s", Lookup(kHdmiResolutions, s.hdmiResolution, kUnknownResolution));
  if (IsComponentOutput(output)) append("%s", Lookup(kComponentResolutions, s.componentResolution, kUnknownResolution));
  append(Lookup(kAudioOuts, s.audioOut, "%s/HDMI=..,     "), message(kMessageAudio, name));
  append(Lookup(kPreviews, s.previewOn, "%s=.."), message(kMessagePreview, name));
  std::printf("%s\n", out);
  return append.Complete() ? RM_OK : RM_ERROR;
}
