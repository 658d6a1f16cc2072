// Message boxes whose lines come from a text or a file, short messages, and
// popups shown and hidden by name.
#include <cstdio>
#include <string>

#include "controller/dialog_text.h"
#include "controller/gui_core.h"
#include "controller/progress_file.h"
#include "gui/gui_navigation.h"

namespace {

// Fills the label grid of a message popup from text, and switches popups on and off by name. A
// file's text is read into a string and takes the same path as a passed text: rows are cut at
// newlines, each row at '=' into two columns, then the popup is shown. The named calls turn the
// name into an id and use the id form of ShowPopup, with 1 to show and 0 to hide.
constexpr int kRows = 7;
constexpr std::size_t kLineWidth = 41;  // 40 characters and the end
constexpr std::size_t kFileLimit = 1024;
constexpr RMuint32 kTimedPopupTicksPerSecond = 10;
constexpr const char* kBlank = " ";

}  // namespace

RMstatus GuiCore::p_show_new_messagebox(const char* caption, const char* body, int kind) {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 popup = m_pnav->FixedPopup(kind == 0 ? FIXED_NEW_MESSAGE_POPUP : FIXED_NEW_MESSAGE_POPUP2);
  m_pnav->p_CleanPopupLabel(popup);
  m_pnav->p_SetPopupLabel11(popup, "Caption", caption ? caption : "", 0, 0);
  for (int r = 0; r < kRows; ++r) {
    char line[kLineWidth];
    const bool present = body && p_parse_field(body, '\n', r, line, sizeof line);
    for (int c = 0; c < 2; ++c) {
      char name[8];
      // Row and column are one digit each, so the names run from Line00 to Line61 and fit the 8
      // bytes with their end.
      std::snprintf(name, sizeof name, "Line%d%d", r, c);
      char column[kLineWidth];
      const bool has = present && p_parse_field(line, '=', c, column, sizeof column);
      // A missing row or column still sets its label, to a blank.
      m_pnav->p_SetPopupLabel11(popup, name, has ? m_pnav->LocalizeText(column) : kBlank, 0, 0);
    }
  }
  return ShowPopup(popup, 1);
}

// The file is one a firmware script wrote: a regular file, never a link.
RMstatus GuiCore::p_show_new_messagebox_file(const char* caption, const char* path) {
  std::string text;
  if (!path || !ReadResultFile(path, kFileLimit, &text)) return RM_ERROR;
  // The text is handed on as a C string, so it ends at the first zero byte in the file. Kind 1
  // picks FIXED_NEW_MESSAGE_POPUP2.
  return p_show_new_messagebox(caption, text.c_str(), 1);
}

RMstatus GuiCore::p_GenericEvent_instant(const char* text) {
  if (m_pnav) m_pnav->DisplayEvent("OnShortMsg", 1, TIMER_EVENT, 1, text ? text : "", 0, 0, 250, 40, 1, 20);
  return RM_OK;
}

RMstatus GuiCore::ShowPopup(const char* name) {
  RMuint32 id = 0;
  if (!m_pnav || !name || m_pnav->GetObjectIdByName(name, &id) != RM_OK) return RM_ERROR;
  return ShowPopup(id, 1);
}

// The timer counts in one byte: 30 s (300 ticks) arms 44.
RMstatus GuiCore::ShowPopup(const char* name, RMuint32 seconds) {
  RMuint32 id = 0;
  if (!m_pnav || !name || m_pnav->GetObjectIdByName(name, &id) != RM_OK) return RM_ERROR;
  const RMstatus shown = ShowPopup(id, 1);
  if (shown != RM_OK) return shown;
  // The popup is on the screen by now; zero seconds leaves it there without a timer.
  if (seconds == 0) return RM_ERROR;
  SetTimer(TIMER_POPUP, RMuint8(seconds * kTimedPopupTicksPerSecond));
  m_pnav->SetTimedPopup(id);
  return RM_OK;
}

RMstatus GuiCore::RemovePopup(const char* name) {
  RMuint32 id = 0;
  if (!m_pnav || !name || m_pnav->GetObjectIdByName(name, &id) != RM_OK) return RM_ERROR;
  return ShowPopup(id, 0);
}

void GuiCore::GenericMessage(RMuint32 code) {
  if (m_pnav) m_pnav->p_GenericEvent(code);
}
