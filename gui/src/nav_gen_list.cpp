// The general-list popup (up to 50 items shown six at a time on the buttons
// of "GenListPopup") and the list-popup return protocol by which a choice in
// "ListPopup" is written back into a field of the popup that opened it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/locale_message.h"
#include "gui/text_helpers.h"
#include "gui_values.h"

namespace {

constexpr int kGenListLabel = 25;     // shown label width
constexpr int kGenListItemText = 79;  // kept of a name or a value
constexpr unsigned kGenListLinkButton = 8;
constexpr unsigned kGenListFirstExtra = 6;
// Row number that stands for no choice; p_ListPopupReturn and p_ListPopupReturnSecurity then write
// nothing back.
constexpr RMuint32 kNothingChosen = 9999;
// The list popup's layout follows from this: string 0 is the title, row k uses strings 2k+1 and
// 2k+2 and button k, and button 7 comes after the rows.
constexpr int kListPopupRows = 7;
constexpr int kApNameWidth = 18;
constexpr int kMaxFields = 16;

void CopyCut(char* to, std::size_t capacity, const char* from, std::size_t max) {
  // A null source counts as empty, and max is held to capacity - 1 to leave room for the
  // terminator. capacity must be at least 1: with 0 the subtraction would wrap to a huge size.
  const std::size_t n = gui::Utf8CutLength(from ? from : "", max < capacity - 1 ? max : capacity - 1);
  std::memcpy(to, from ? from : "", n);
  to[n] = '\0';
}

void RemoveNewline(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = '\0';
}

// Words of a line split at spaces (runs of spaces count as one break).
int SplitWords(const char* line, std::string* words, int max) {
  // Line ends close a word too. Words past max are dropped: "a b c" with max 2 gives a and b. The
  // array must have room for max entries.
  int n = 0;
  const char* p = line ? line : "";
  while (*p && n < max) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\n' && *p != '\r') ++p;
    words[n++].assign(start, std::size_t(p - start));
    while (*p == '\n' || *p == '\r') ++p;
  }
  return n;
}

}  // namespace

RMstatus p_HandleGenList_ActivateFunction_std(const char* itemName) {
  std::printf("p_HandleGenList_ActivateFunction_std(%s)\n", itemName ? itemName : "");
  return RM_OK;
}

// Appends one item at next_avail, which is both the count and the next free slot. A full list or a
// null name adds nothing and gives RM_ERROR; a null value is stored as an empty text.
RMstatus RMkelvaroGuiNavigation::p_HandleGenList_add(const char* name, const char* value) {
  if (m_genList.next_avail >= int(GUI_GENLIST_ITEMS)) {
    std::printf("p_HandleGenList_add() (out of General_list)\n");
    return RM_ERROR;
  }
  if (!name) {
    std::printf("p_HandleGenList_add() (itemname==NULL)\n");
    return RM_ERROR;
  }
  const int i = m_genList.next_avail < 0 ? 0 : m_genList.next_avail;
  CopyCut(m_genList.names[i], GUI_GENLIST_TEXT, name, kGenListItemText);
  CopyCut(m_genList.values[i], GUI_GENLIST_TEXT, value ? value : "", kGenListItemText);
  m_genList.next_avail = i + 1;
  return RM_OK;
}

// Fills the list from the lines of a file. Clearing comes before the open, so it happens also when
// the file can't be opened. Once the list is full, p_HandleGenList_add refuses further lines, and
// the result is still RM_OK.
RMstatus RMkelvaroGuiNavigation::p_HandleGenList_add_from_file_no_meta(const char* path) {
  p_HandleGenList_clear();
  FILE* f = path ? std::fopen(kv::DevicePath(path).c_str(), "r") : nullptr;
  if (!f) {
    std::printf("p_HandleGenList_add_from_file() open (%s) error\n", path ? path : "");
    return RM_ERROR;
  }
  char piece[kGenListItemText + 1];
  bool cutBefore = false;
  // The buffer holds 79 characters and the terminator, so a line of 100 characters comes in as two
  // items, the first 79 characters and then the remaining 21.
  while (std::fgets(piece, sizeof piece, f)) {
    const bool lineEnd = std::strchr(piece, '\n') != nullptr;
    // The line end left over from a line cut at 79 characters is no item.
    if (cutBefore && (std::strcmp(piece, "\n") == 0 || std::strcmp(piece, "\r\n") == 0)) {
      cutBefore = false;
      continue;
    }
    // A line of exactly 79 characters sets this, and the next read then yields just its line end,
    // which is skipped above. A blank line after a short line is kept as an empty item.
    cutBefore = !lineEnd;
    RemoveNewline(piece);
    p_HandleGenList_add(piece, nullptr);
  }
  p_HandleGenList_dump();
  std::fclose(f);
  return RM_OK;
}

void RMkelvaroGuiNavigation::p_HandleGenList_dump() {
  std::printf("next_avail=%d\n", m_genList.next_avail);
  std::printf("current_page=%d\n", m_genList.current_page);
  for (int i = 0; i < m_genList.next_avail && i < int(GUI_GENLIST_ITEMS); ++i)
    std::printf("index=%d(%s)(%s)\n", i, m_genList.names[i], m_genList.values[i]);
}

// Links the buttons for the up and down keys to suit the rows now visible. With just rows 0 to 2
// visible, these are chained, button 2 leads down to button 8 and not to the hidden button 3, and
// buttons 6 to 8 lead up to button 2.
RMstatus RMkelvaroGuiNavigation::p_SetPopupButtonLink(RMuint32 popupIndex) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || !m_parser) return RM_ERROR;
  auto button = [&](unsigned i) -> guiButtonType* {
    return i < popup->nbButtons && i < GUI_MAX_BUTTONS ? popup->buttons[i] : nullptr;
  };
  auto name = [&](unsigned i) -> const char* { return button(i) ? button(i)->name : nullptr; };
  int last = -1;
  for (unsigned i = 0; i < GUI_GENLIST_ROWS; ++i) {
    guiButtonType* b = button(i);
    if (!b || !b->part.visible) continue;
    last = int(i);
    if (name(i + 1)) m_parser->SetButtonLink(b, GUI_DIR_DOWN, name(i + 1));
    if (button(i + 1)) m_parser->SetButtonLink(button(i + 1), GUI_DIR_UP, b->name);
  }
  if (last >= 0 && name(kGenListLinkButton)) m_parser->SetButtonLink(button(unsigned(last)), GUI_DIR_DOWN, name(kGenListLinkButton));
  for (unsigned i = kGenListFirstExtra; i <= kGenListLinkButton; ++i) {
    // With no visible row these buttons link up to themselves, so the key doesn't lead to a hidden
    // row.
    if (button(i)) m_parser->SetButtonLink(button(i), GUI_DIR_UP, last >= 0 ? name(unsigned(last)) : name(i));
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_ShowGenList_popup(const char* title) {
  const RMuint32 popupId = m_fixedPopups[FIXED_GEN_LIST_POPUP];
  RMuint16 index = 0;
  guiPopupType* popup = PopupById(popupId, &index);
  if (!popup) {
    std::printf("p_ShowGenList_popup() get popupindex error\n");
    return RM_ERROR;
  }
  if (title && popup->nbStrings > 0 && popup->strings[0] && m_parser) {
    char cut[GUI_GENLIST_TEXT];
    CopyCut(cut, sizeof cut, title, kGenListLabel);
    m_parser->SetStringText(popup->strings[0], cut);
  }
  std::printf("p_ShowGenList_popup() currentpag=%d\n", m_genList.current_page);
  for (int row = 0; row < int(GUI_GENLIST_ROWS); ++row) {
    // Page 2, row 3 is item 2 * 6 + 3 = 15. Rows past the last item are given a null name.
    const int item = m_genList.current_page * int(GUI_GENLIST_ROWS) + row;
    if (item < 0 || item >= m_genList.next_avail || item >= int(GUI_GENLIST_ITEMS)) {
      p_SetPopupButtonName(index, RMuint32(row), nullptr);
      continue;
    }
    char label[2 * GUI_GENLIST_TEXT + 4];
    if (m_genList.values[item][0]) {
      std::snprintf(label, sizeof label, "%s(%s)\n", m_genList.names[item], m_genList.values[item]);
    } else {
      std::snprintf(label, sizeof label, "%s\n", m_genList.names[item]);
    }
    RemoveNewline(label);
    // The label is shortened after name and value are joined, so a long name can push the value
    // out of view. The stored texts stay as they are.
    truncate_string(label, kGenListLabel);
    p_SetPopupButtonName(index, RMuint32(row), label);
  }
  // The links depend on which buttons are visible, so they are set after the rows have their names
  // and before the popup is shown.
  p_SetPopupButtonLink(index);
  if (m_owner) m_owner->ShowPopup(popupId, 1);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_ShowGenList_popup_DOWN() {
  if (!PopupById(m_fixedPopups[FIXED_GEN_LIST_POPUP], nullptr)) {
    std::printf("p_ShowGenList_popup_DOWN() get popupindex error\n");
    return RM_ERROR;
  }
  // Rounds up: 14 items make 14 / 6 = 2 full pages and one more for the rest, so current_page
  // stops at 2. An empty list has 0 pages and the page doesn't move.
  const int pages = m_genList.next_avail / int(GUI_GENLIST_ROWS) + (m_genList.next_avail % int(GUI_GENLIST_ROWS) ? 1 : 0);
  if (m_genList.current_page + 1 < pages) ++m_genList.current_page;
  return p_ShowGenList_popup(nullptr);
}

RMstatus RMkelvaroGuiNavigation::p_ShowGenList_popup_UP() {
  if (!PopupById(m_fixedPopups[FIXED_GEN_LIST_POPUP], nullptr)) {
    std::printf("p_ShowGenList_popup_UP() get popupindex error\n");
    return RM_ERROR;
  }
  if (m_genList.current_page > 0) --m_genList.current_page;
  return p_ShowGenList_popup(nullptr);
}

// A registered exitFunction replaces the default of hiding the current object, so it has to close
// the popup itself if that is wanted.
RMstatus RMkelvaroGuiNavigation::p_ShowGenList_popup_exit() {
  if (m_genList.exitFunction) {
    m_genList.exitFunction(0);
  } else if (m_owner) {
    m_owner->ShowPopup(m_currentObject, 0);
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_ShowGenList_popup_run_ACT_func(RMint32 row) {
  // The row comes from the description: only a shown row of an existing item.
  const RMint32 item = m_genList.current_page * RMint32(GUI_GENLIST_ROWS) + row;
  // Row 2 on page 1 is item 8. Both row and item are checked, as a row of 7 on page 0 would
  // otherwise reach an item of the next page.
  if (row < 0 || row >= RMint32(GUI_GENLIST_ROWS) || item < 0 || item >= m_genList.next_avail ||
      item >= RMint32(GUI_GENLIST_ITEMS))
    return RM_ERROR;
  std::printf("GENLIST_ACT_COMMAND itemname[%d]=(%s)\n", int(item), m_genList.names[item]);
  // The callback gets the stored name, not the shortened label. It points into m_genList, so a
  // callback that refills the list must copy it first.
  return m_genList.activate ? m_genList.activate(m_genList.names[item]) : RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_ShowGenList_popup_UpdateButton(RMuint32, RMuint32 popupIndex,
                                                                  tagRMBitmapObject* bitmap) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || !bitmap) return RM_ERROR;
  tagRMButtonObject* records[GUI_MAX_BUTTONS];
  RMuint32 n = 0;
  for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    if (popup->buttons[b] && popup->buttons[b]->part.visible) records[n++] = &popup->buttons[b]->part;
  }
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  return p_gfxDrawPopupWithBitmaps_UpdateButton_transparent(m_rua, bitmap, 0, 0, records, n);
}

// ---- list-popup return ---------------------------------------------------------

RMuint32 RMkelvaroGuiNavigation::p_ListPopupReturn(const char* chosen) {
  // The choice is a row number as text. A null text, or one that doesn't start with a number,
  // reads as row 0.
  const long idx = chosen ? std::strtol(chosen, nullptr, 10) : 0;
  std::printf("p_ListPopupReturn(choose_item=%s,idx=%d, return_field_name=%s\n", chosen ? chosen : "", int(idx),
              m_returnFieldName);
  guiPopupType* list = PopupById(m_fixedPopups[FIXED_LIST_POPUP], nullptr);
  if (!list) {
    std::printf("p_ListPopupReturn() GetObjectIndex() List_PopupId error\n");
    return 0;
  }
  // The row must be offered and its name string must exist.
  if (idx >= 0 && idx < m_listCount && 2 * idx + 1 < long(list->nbStrings) && 2 * idx + 1 < long(GUI_MAX_STRINGS)) {
    guiPopupType* caller = PopupById(m_callerPopupId, nullptr);
    if (!caller) return 0;
    const guiStringType* shown = list->strings[2 * idx + 1];
    if (shown) SetPopupStrings(caller, m_returnFieldName, shown->part.text ? shown->part.text : "");
  } else if (idx == long(kNothingChosen)) {
    std::printf("p_ListPopupReturn() choose string=(NULL)\n");
  } else {
    std::printf("p_ListPopupReturn() error choose_item_idx=%d unknown\n", int(idx));
  }
  // The caller's id goes back also when nothing was chosen or the row was refused; 0 means that
  // the list popup or the caller's popup was not found.
  return m_callerPopupId;
}

RMstatus RMkelvaroGuiNavigation::p_ListPopupReturnString(RMuint32 callerPopupId, const char* fieldName,
                                                         const char* chosen) {
  std::printf("p_ListPopupReturnString(caller_popup_id=%d,field_name=%s, choose_item=%s\n", int(callerPopupId),
              fieldName ? fieldName : "", chosen ? chosen : "");
  guiPopupType* caller = PopupById(callerPopupId, nullptr);
  if (!caller) {
    std::printf("p_ListPopupReturnString() GetObjectIndex() List_PopupId error\n");
    return RM_ERROR;
  }
  char field[GUI_ISO_TEXT];
  // Only the first field of the choice is written back: "home WEP OPEN" gives "home".
  get_field(0, 0, chosen ? chosen : "", field, sizeof field);
  SetPopupStrings(caller, fieldName, field);
  return RM_OK;
}

// Every string of the popup with that name gets the text.
void RMkelvaroGuiNavigation::SetPopupStrings(guiPopupType* popup, const char* name, const char* text) {
  for (RMuint16 s = 0; popup && name && m_parser && s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    guiStringType* str = popup->strings[s];
    if (str && str->name && std::strcmp(str->name, name) == 0) m_parser->SetStringText(str, text);
  }
}

// Unlike p_ListPopupReturn, this reads the row text kept by p_ListPopupSet and not the shown
// strings, and splits it: field 0 goes to label1, fields 1 and 2 together to label2.
RMstatus RMkelvaroGuiNavigation::p_ListPopupReturnSecurity(const char* chosen, RMuint32 callerPopupId) {
  const long idx = chosen ? std::strtol(chosen, nullptr, 10) : 0;
  std::printf("p_ListPopupReturnSecurity(choose_item=%s,idx=%d, return_field_name=%s\n", chosen ? chosen : "",
              int(idx), m_returnFieldName);
  // The row must be offered and held by the row table.
  if (idx >= 0 && idx < m_listCount && idx < m_listRowsHeld) {
    const char* row = m_listRows[idx];
    std::printf("p_ListPopupReturnSecurity() choose string=(%s)\n", row);
    guiPopupType* caller = PopupById(callerPopupId, nullptr);
    if (!caller) return RM_ERROR;
    char name[GUI_ISO_TEXT], security[GUI_ISO_TEXT], prompt[GUI_MESSAGE_LINE];
    get_field(0, 0, row, name, sizeof name);
    get_field(1, 2, row, security, sizeof security);
    SetPopupStrings(caller, "label1", name);
    SetPopupStrings(caller, "label2", security);
    security_string_convert(security, sizeof security, prompt, sizeof prompt);
    SetPopupStrings(caller, "input0", security);
    return RM_OK;
  }
  if (idx == long(kNothingChosen)) {
    std::printf("p_ListPopupReturnSecurity() choose string=(NULL)\n");
    return RM_OK;
  }
  std::printf("p_ListPopupReturnSecurity() error choose_item_idx=%d unknown\n", int(idx));
  return RM_ERROR;
}

// Keeps the caller, the field name and the rows for the later return call, then fills the list
// popup's strings, buttons and links. The caller's data is stored before the checks, so it is
// replaced even when the call ends in RM_ERROR.
RMstatus RMkelvaroGuiNavigation::p_ListPopupSet(RMuint32 callerPopupId, const char* fieldName, RMint32 count,
                                                const char* rowsBase, std::size_t rowStride, const char* title,
                                                RMuint32 listPopupId) {
  m_callerPopupId = callerPopupId;
  // The caller's name may not outlive the call: the navigation keeps a copy.
  CopyCut(m_returnFieldName, sizeof m_returnFieldName, fieldName ? fieldName : "", sizeof m_returnFieldName - 1);
  m_listCount = count;
  m_listRowStride = rowStride;
  // Only offered rows are read, each inside its slot of `rowStride` bytes.
  m_listRowsHeld = 0;
  // Up to seven rows are held, also when count is larger; m_listCount keeps the full number, which
  // is why p_ListPopupReturnSecurity tests both.
  if (rowsBase && rowStride && count > 0) m_listRowsHeld = count < kListPopupRows ? count : kListPopupRows;
  for (int k = 0; k < kListPopupRows; ++k) {
    m_listRows[k][0] = '\0';
    if (k >= m_listRowsHeld) continue;
    const char* row = rowsBase + std::size_t(k) * rowStride;
    // strnlen stops at the slot's end, so a row that fills its slot without a terminator doesn't
    // run into the next one.
    const std::string text(row, strnlen(row, rowStride));
    CopyCut(m_listRows[k], sizeof m_listRows[k], text.c_str(), text.size());
  }
  guiPopupType* list = PopupById(listPopupId, nullptr);
  if (!list) {
    std::printf("p_ListPopupStartup() GetObjectIndex() List_PopupId error\n");
    return RM_ERROR;
  }
  if (int(list->nbStrings) < count) {
    std::printf("p_ListPopupStartup() error!! m_Popups[popup_index]->nbStrings(%d) < list_count(%d)\n",
                int(list->nbStrings), int(count));
    return RM_ERROR;
  }
  if (!m_parser) return RM_ERROR;
  auto str = [&](int i) -> guiStringType* {
    return i >= 0 && i < int(list->nbStrings) && i < int(GUI_MAX_STRINGS) ? list->strings[i] : nullptr;
  };
  auto button = [&](int i) -> guiButtonType* {
    return i >= 0 && i < int(list->nbButtons) && i < int(GUI_MAX_BUTTONS) ? list->buttons[i] : nullptr;
  };
  auto setString = [&](int i, const char* text, RMuint8 visible) {
    if (guiStringType* s = str(i)) {
      m_parser->SetStringText(s, text);
      s->part.visible = visible;
    }
  };
  int lastShown = -1;
  for (int k = 0; k < kListPopupRows; ++k) {
    const char* row = m_listRows[k];
    // Rows of two characters or fewer count as empty: their strings are blanked and their button
    // hidden, so no text of an earlier call stays.
    if (k < m_listRowsHeld && std::strlen(row) > 2) {
      char name[GUI_ISO_TEXT] = "", security[GUI_ISO_TEXT] = "";
      convert_wireless_ap_to_show(row, name, sizeof name, security, sizeof security);
      setString(2 * k + 1, name, 1);
      setString(2 * k + 2, security, 1);
      if (guiButtonType* b = button(k)) {
        b->part.visible = 1;
        // Row 0 has no row above it and links up to itself.
        m_parser->SetButtonLink(b, GUI_DIR_UP, button(k > 0 ? k - 1 : 0) ? button(k > 0 ? k - 1 : 0)->name : b->name);
        if (button(k + 1)) m_parser->SetButtonLink(b, GUI_DIR_DOWN, button(k + 1)->name);
      }
      lastShown = k;
    } else {
      setString(2 * k + 1, "", 0);
      setString(2 * k + 2, "", 0);
      if (guiButtonType* b = button(k)) b->part.visible = 0;
    }
  }
  setString(0, title ? title : "", 1);
  if (lastShown < 0) {
    std::printf("\t\tno ap found\n");
  } else if (guiButtonType* extra = button(kListPopupRows)) {
    // The last shown row and the extra button link to each other, past hidden rows at the end:
    // with rows 0 to 3 shown, button 3 leads to button 7 and no longer to button 4.
    if (guiButtonType* lastButton = button(lastShown)) {
      m_parser->SetButtonLink(lastButton, GUI_DIR_DOWN, extra->name);
      m_parser->SetButtonLink(extra, GUI_DIR_UP, lastButton->name);
    }
    m_parser->SetButtonLink(extra, GUI_DIR_DOWN, extra->name);
  }
  return RM_OK;
}

// Uses the second to fifth word of a row as name, encryption, authentication and signal: "1 home
// WEP OPEN 70" gives "home" and "70 % WEP". A combination not listed below leaves security
// untouched, so the caller has to start it as an empty text.
void convert_wireless_ap_to_show(const char* line, char* name, std::size_t nameCapacity, char* security,
                                 std::size_t securityCapacity) {
  std::string words[5];
  const int n = SplitWords(line, words, 5);
  if (name && nameCapacity) {
    CopyCut(name, nameCapacity, n > 1 ? words[1].c_str() : "", nameCapacity - 1);
    truncate_string(name, kApNameWidth);
  }
  if (!security || securityCapacity == 0) return;
  const std::string& encryption = n > 2 ? words[2] : std::string();
  const std::string& authentication = n > 3 ? words[3] : std::string();
  const char* signal = n > 4 ? words[4].c_str() : "";
  const char* kind = nullptr;
  if (authentication == "OPEN" && encryption == "WEP") {
    kind = "WEP";
  } else if (authentication == "WPAPSK") {
    kind = "WPA";
  } else if (authentication == "WPA2PSK") {
    kind = "WPA2";
  } else if (authentication == "OPEN" && encryption == "NONE") {
    std::snprintf(security, securityCapacity, "%-3s%c", signal, '%');
    return;
  }
  if (kind) std::snprintf(security, securityCapacity, "%-3s%c %s", signal, '%', kind);
}

// Copies fields first to last with the spaces between them: fields 1 to 2 of "home WEP OPEN" are
// "WEP OPEN". The output is empty if the range reaches past the last field.
void get_field(int first, int last, const char* text, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = '\0';
  const char* t = text ? text : "";
  std::printf("get_field() get %d-%d field from (%s) string\n", first, last, t);
  // Field k starts at starts[k]; every space starts a new field after it.
  std::size_t starts[kMaxFields];
  int count = 0;
  if (*t) {
    starts[count++] = 0;
    // Two spaces in a row make an empty field here, unlike in SplitWords, and no field past the
    // sixteenth is counted.
    for (std::size_t i = 0; t[i] && count < kMaxFields; ++i) {
      if (t[i] == ' ') starts[count++] = i + 1;
    }
  }
  std::printf("get_field() found %d(max %d) fields\n", count, kMaxFields);
  if (first < 0 || last < first || first >= count || last >= count) return;
  const char* from = t + starts[first];
  const char* end = std::strchr(t + starts[last], ' ');
  std::size_t n = end ? std::size_t(end - from) : std::strlen(from);
  if (n > capacity - 1) n = gui::Utf8CutLength(from, capacity - 1);
  std::memcpy(out, from, n);
  out[n] = '\0';
  std::printf("get_field() get %d-%d fields string=%s\n", first, last, out);
}
