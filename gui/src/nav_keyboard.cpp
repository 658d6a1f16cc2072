// The display side of the on-screen keyboard: which popup field called it
// up, the title and typed text on the two keyboard popups (capital and small
// letters, kept alike), and the result written back into the calling field.
// Typed text of a password field is never printed.
#include <cstdio>
#include <cstring>
#include <string>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {

// Slot 0 of a popup's strings is taken as its title, whatever its type; the typing field is found
// by type instead.
constexpr RMuint16 kTitleString = 0;

// The string typing goes to: the popup's first "STRING_LANG" string.
guiStringType* InputString(guiPopupType* popup) {
  // A null popup ends the loop at once and gives nullptr. The count is also held to
  // GUI_MAX_STRINGS, so an oversized nbStrings cannot run the index past the array.
  for (RMuint16 i = 0; popup && i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    if (popup->strings[i] && popup->strings[i]->part.type == GUI_STRING_LANG) return popup->strings[i];
  }
  return nullptr;
}

// The slot itself may be empty, so callers must test the result even when the popup has strings.
guiStringType* TitleString(guiPopupType* popup) {
  return popup && popup->nbStrings > kTitleString ? popup->strings[kTitleString] : nullptr;
}

// A missing string or text becomes "", so the result can go straight into strlen, %s and
// SetStringText.
const char* TextOf(const guiStringType* s) { return s && s->part.text ? s->part.text : ""; }

// The text as it may be printed: stars in place of a secret.
std::string Printable(const char* text, bool secret) {
  if (!text) return "";
  // One star per byte keeps the length visible in the trace: "abc" prints as "***".
  return secret ? std::string(std::strlen(text), '*') : std::string(text);
}

}  // namespace

// Records the calling field, then uses the string before it as the keyboard title.
// p_set_callup_input and CallUpIsSecret look the field up again by these two ids, so this has to
// run before them.
RMstatus RMkelvaroGuiNavigation::p_SetKeyinObject(RMuint32 popupId, RMuint32 stringId) {
  // Both ids are stored before the lookup, so they stay recorded even when the call ends in
  // RM_ERROR.
  m_callupObject = popupId;
  m_callupString = stringId;
  RMuint16 index = 0;
  // index means something only after GetObjectIndex succeeds. With any other id popup stays null,
  // the scan is skipped and found stays -1.
  guiPopupType* popup = GuiIdBand(popupId) == GUI_ID_POPUP && GetObjectIndex(popupId, &index) == RM_OK
                            ? m_Popups[index]
                            : nullptr;
  std::printf("p_SetKeyinObject() (Selected Popup=%d %s)\n", int(popupId), popup && popup->name ? popup->name : "");
  std::printf("p_SetKeyinObject() (Selected Popup obj=%d)\n", int(stringId));
  RMint32 found = -1;
  for (RMuint16 i = 0; popup && i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    if (popup->strings[i] && popup->strings[i]->id == stringId) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    std::printf("p_SetKeyinObject() error!! not found call up popup");
    return RM_ERROR;
  }
  guiStringType* field = popup->strings[found];
  std::printf("Hit p_SetKeyinObject() scan %s\n", field->name ? field->name : "");
  // A field in slot 0, or one after an empty slot, has no label. That still counts as success, and
  // the keyboard popups are left as they were.
  if (found == 0 || !popup->strings[found - 1]) return RM_OK;
  // The string before the field is its label: it becomes the keyboard's title.
  const char* label = TextOf(popup->strings[found - 1]);
  std::printf("p_SetKeyinObject() get %d %s\n", int(found - 1), label);
  std::printf("p_SetKeyinObject() set %s\n", label);
  // Only the small-letter popup is filled here; p_Sync_kb then copies title, text and cursor to
  // the capital one, which keeps both alike.
  const RMuint32 small = m_fixedPopups[FIXED_KEYBOARD_L_POPUP];
  RMuint16 k = 0;
  if (GuiIdBand(small) == GUI_ID_POPUP && GetObjectIndex(small, &k) == RM_OK && m_parser) {
    if (guiStringType* title = TitleString(m_Popups[k])) m_parser->SetStringText(title, label);
    if (guiStringType* input = InputString(m_Popups[k])) {
      m_parser->SetStringText(input, "");
      // The cursor is a position in the text, so it goes back to 0 together with the emptied text.
      input->part.cursor = 0;
    }
  }
  p_Sync_kb(m_fixedPopups[FIXED_KEYBOARD_B_POPUP], small);
  return RM_OK;
}

// Prepares both keyboards like p_SetKeyinObject, but with a title from the caller. The recorded
// calling field is not changed, so it still decides where the result goes and whether text is
// starred.
RMstatus RMkelvaroGuiNavigation::p_CallUp_Keyboard(const char* title) {
  if (!title) title = "";
  std::printf("p_SetKeyboardInputName() get (%s)\n", title);
  const RMuint32 small = m_fixedPopups[FIXED_KEYBOARD_L_POPUP];
  RMuint16 k = 0;
  if (GuiIdBand(small) == GUI_ID_POPUP && GetObjectIndex(small, &k) == RM_OK && m_parser) {
    if (guiStringType* t = TitleString(m_Popups[k])) m_parser->SetStringText(t, title);
    if (guiStringType* input = InputString(m_Popups[k])) {
      m_parser->SetStringText(input, "");
      input->part.cursor = 0;
    }
  }
  p_Sync_kb(m_fixedPopups[FIXED_KEYBOARD_B_POPUP], small);
  return RM_OK;
}

// Copies one way, with the target first and the source second. It fails when either id is not a
// known popup; a popup lacking a title or typing string just skips that part.
RMstatus RMkelvaroGuiNavigation::p_Sync_kb(RMuint32 targetPopupId, RMuint32 sourcePopupId) {
  std::printf("Sync_kb(%d,%d)\n", int(targetPopupId), int(sourcePopupId));
  RMuint16 t = 0, s = 0;
  if (!m_parser || GuiIdBand(targetPopupId) != GUI_ID_POPUP || GuiIdBand(sourcePopupId) != GUI_ID_POPUP ||
      GetObjectIndex(targetPopupId, &t) != RM_OK || GetObjectIndex(sourcePopupId, &s) != RM_OK)
    return RM_ERROR;
  guiPopupType* target = m_Popups[t];
  guiPopupType* source = m_Popups[s];
  // Secrecy comes from the type of the calling field. The keyboard's own typing string is a
  // STRING_LANG and says nothing about it.
  const bool secret = CallUpIsSecret();
  guiStringType* fromTitle = TitleString(source);
  guiStringType* toTitle = TitleString(target);
  // If both ids name the same popup, the strings are identical, and copying would hand
  // SetStringText the string's own text as its new value.
  if (fromTitle && toTitle && fromTitle != toTitle) {
    m_parser->SetStringText(toTitle, TextOf(fromTitle));
    std::printf("Sync_kb() src %s\n", TextOf(fromTitle));
    std::printf("Sync_kb() dest %s\n", TextOf(toTitle));
  }
  guiStringType* from = InputString(source);
  guiStringType* to = InputString(target);
  if (from && to && from != to) {
    m_parser->SetStringText(to, TextOf(from));
    std::printf("Sync_kb() src %s\n", Printable(TextOf(from), secret).c_str());
    std::printf("Sync_kb() dest %s\n", Printable(TextOf(to), secret).c_str());
    // The cursor never passes what the target kept.
    const std::size_t kept = std::strlen(TextOf(to));
    // With the source cursor at 10 and 8 characters kept in the target, the target cursor becomes
    // 8.
    to->part.cursor = RMuint8(from->part.cursor < kept ? from->part.cursor : kept);
    std::printf("Sync_kb() src %d\n", int(from->part.cursor));
    std::printf("Sync_kb() dest %d\n", int(to->part.cursor));
  }
  return RM_OK;
}

// Stores and draws the text in one keyboard popup, chosen by capitals. The other popup is not
// touched here; p_Sync_kb is what brings the two together.
RMstatus RMkelvaroGuiNavigation::p_Display_Keyin(const char* text, RMint32 size, RMuint8 capitals) {
  if (!text) text = "";
  const bool secret = CallUpIsSecret();
  std::printf("p_Display_Keyin(%s, size=%d, cap=%d)\n", Printable(text, secret).c_str(), int(size), int(capitals));
  const RMuint32 popupId = m_fixedPopups[capitals ? FIXED_KEYBOARD_B_POPUP : FIXED_KEYBOARD_L_POPUP];
  RMuint16 index = 0;
  if (!m_parser || GuiIdBand(popupId) != GUI_ID_POPUP || GetObjectIndex(popupId, &index) != RM_OK) {
    std::printf("p_Display_Keyin() GetObjectIndex() error");
    return RM_ERROR;
  }
  guiPopupType* popup = m_Popups[index];
  for (RMuint16 i = 0; i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = popup->strings[i];
    if (!s) continue;
    std::printf("p_Display_Keyin scan %s\n", s->name ? s->name : "");
    // The first STRING_LANG string is the one used, the same choice InputString makes, and the
    // function returns from inside the loop once it has drawn it.
    if (s->part.type != GUI_STRING_LANG) continue;
    std::printf("hit!!");
    // The size comes from the caller: clamped to the field (which holds
    // maxLength characters and a terminator) and to the text.
    std::size_t n = size < 0 ? 0 : std::size_t(size);
    if (n > s->maxLength) n = s->maxLength;
    const std::size_t length = std::strlen(text);
    // The string constructor below reads exactly n characters, so n must not pass the terminator.
    // For size 20, maxLength 16 and a text of 5 characters, n goes from 20 to 16 to 5.
    if (n > length) n = length;
    m_parser->SetStringText(s, std::string(text, n).c_str());
    // Measured on the stored text rather than taken from n, so the cursor sits at the end of what
    // the field really holds.
    s->part.cursor = RMuint8(std::strlen(TextOf(s)));
    // Held only for the drawing call. The mutex is recursive, so a thread that already owns it can
    // enter here.
    DisplayLock lock(m_displayMutex);
    return gfxReplacePopupString(m_rua, &popup->background, &s->part, s->part.text);
  }
  return RM_ERROR;
}

// Writes the keyboard's result into the field recorded by p_SetKeyinObject. It changes the stored
// text and cursor but draws nothing, and a popup without that string still gives RM_OK.
RMstatus RMkelvaroGuiNavigation::p_set_callup_input(const char* text, RMint32 cursor) {
  if (!text) text = "";
  std::printf("p_restore_callup_input(%s %d)\n", Printable(text, CallUpIsSecret()).c_str(), int(cursor));
  RMuint16 index = 0;
  if (!m_parser || GuiIdBand(m_callupObject) != GUI_ID_POPUP || GetObjectIndex(m_callupObject, &index) != RM_OK)
    return RM_ERROR;
  guiPopupType* popup = m_Popups[index];
  for (RMuint16 i = 0; i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = popup->strings[i];
    if (!s || s->id != m_callupString) continue;
    m_parser->SetStringText(s, text);
    const std::size_t kept = std::strlen(TextOf(s));
    // The sign is tested first, because a negative cursor cast to size_t would become huge. With
    // "abc" kept, -1 gives 0, 2 stays 2 and 7 gives 3.
    s->part.cursor = RMuint8(cursor < 0 ? 0 : std::size_t(cursor) < kept ? std::size_t(cursor) : kept);
  }
  return RM_OK;
}

// Works on the popup passed in, independent of the recorded calling field, and returns the
// parser's own status for the write.
RMstatus RMkelvaroGuiNavigation::p_read_hostname(RMuint32 popupId, const char* text) {
  if (!text) text = "";
  RMuint16 index = 0;
  guiPopupType* popup = GuiIdBand(popupId) == GUI_ID_POPUP && GetObjectIndex(popupId, &index) == RM_OK
                            ? m_Popups[index]
                            : nullptr;
  std::printf("p_read_hostname(%s) (Selected Popup=%d %s)\n", text, int(popupId),
              popup && popup->name ? popup->name : "");
  guiStringType* s = NamedPopupString(popup, "hostInput");
  if (!s || !m_parser) return RM_ERROR;
  return m_parser->SetStringText(s, text);
}

// Looks the calling field up afresh on each call, so the answer follows the latest
// p_SetKeyinObject. It is false when the field cannot be found.
bool RMkelvaroGuiNavigation::CallUpIsSecret() {
  RMuint16 index = 0;
  if (GuiIdBand(m_callupObject) != GUI_ID_POPUP || GetObjectIndex(m_callupObject, &index) != RM_OK) return false;
  guiPopupType* popup = m_Popups[index];
  for (RMuint16 i = 0; i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = popup->strings[i];
    if (s && s->id == m_callupString) return s->part.type == GUI_STRING_PASSWORD;
  }
  return false;
}
