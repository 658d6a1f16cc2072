// What the main loop runs on every pass besides the update: the screen
// saver's check and the front panel's text scroll.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/time_scale.h"
#include "controller/gui_core.h"
#include "gui/gui_navigation.h"

namespace {

constexpr RMuint32 kScrollPasses = 300;  // scrollPass runs 0 .. 299
constexpr RMuint8 kSlowestStep = 2;      // a speed below counts as this
constexpr RMuint64 kSaverStepMs = 5000;  // between steps while the saver runs
constexpr RMuint64 kMsPerSecond = 1000;
constexpr std::size_t kWindow = 7;       // characters the front panel shows
constexpr int kGap = 9;                  // spaces before the text comes again

}  // namespace

RMstatus GuiCore::CheckVisualEvents() {
  DetectScreenSaver();
  const RMuint32 every = (scrollSpeed < kSlowestStep ? kSlowestStep : scrollSpeed) / 2;
  if (scrollOn && scrollPass % every == 0) updateScroll();
  if (++scrollPass >= kScrollPasses) scrollPass = 0;
  return RM_OK;
}

RMstatus GuiCore::DetectScreenSaver() {
  if (!m_pnav) return RM_OK;
  if (saverHold) {
    kq_update_last_key_tick();
    return RM_OK;
  }
  const RMuint64 delay = RMuint64(m_settings.saverDelay) * kMsPerSecond;
  if (delay == 0) return RM_OK;
  // The navigation OSD on: the first step after the delay; the saver on:
  // a step every 5 s.
  const RMuint64 wait = m_pnav->NavigationOsdActive() ? delay : kSaverStepMs;
  const RMuint64 now = kv::MonotonicMillis();
  const RMuint64 last = m_pnav->m_lastKeyTime;
  if (now < last || now - last < wait) return RM_OK;
  kq_update_last_key_tick();
  m_pnav->ScreenSaver();
  return RM_OK;
}

RMstatus GuiCore::updateScroll() {
  if (!HasFrontPanel()) return RM_ERROR;
  const char* text = scrollText ? scrollText : "";
  const std::size_t length = std::strlen(text);
  if (scrollPos < 0) {
    PatchfipText(text);
    ++scrollPos;
    return RM_OK;
  }
  if (length <= kWindow) {
    PatchfipText(text);
    return RM_OK;
  }
  // The text, the gap, the text again: the window never runs off its end.
  for (std::size_t i = 0; i < kWindow; ++i) {
    const std::size_t at = std::size_t(scrollPos) + i;
    char c = ' ';
    if (at < length) c = text[at];
    else if (at >= length + kGap && at - length - kGap < length) c = text[at - length - kGap];
    scrollWindow[i] = c;
  }
  scrollWindow[kWindow] = '\0';
  PatchfipText(scrollWindow);
  if (std::size_t(scrollPos) > length + kWindow) scrollPos = 0;
  else ++scrollPos;
  return RM_OK;
}

void GuiCore::PatchfipText(const char* text) {
  std::size_t n = 0;
  for (; text && text[n] && n + 1 < sizeof fipText; ++n) {
    char c = char(std::toupper(static_cast<unsigned char>(text[n])));
    if (c == ':') c = '-';
    if (c == '.') c = 'i';
    fipText[n] = c;
  }
  fipText[n] = '\0';
  // This player has no front panel to hand the text to.
}

char* GuiCore::int2str(unsigned int value) {
  static thread_local char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return text;
}

// The front panel's time, clear and symbols: this player has none, so each
// answers at once without effect (called per player state change).
RMstatus GuiCore::fipShowHMS(RMuint32, RMuint32, RMuint32) { return RM_ERROR; }
RMstatus GuiCore::fipClear() { return RM_ERROR; }
RMstatus GuiCore::fipShowSymbol(RMuint32, RMuint8) { return RM_ERROR; }
