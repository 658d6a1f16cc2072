// The information text table of the playing item: elapsed time, track,
// entry, title, chapter and stream numbers and the repeat text, written
// into the navigation's table and redrawn.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "controller/command_helpers.h"
#include "controller/playback_part.h"
#include "gui/gui_navigation.h"

namespace {

// Elapsed times from six hours on are shown as "N/A".
constexpr RMuint32 kTimeShownBelow = 21600;
// Comparing and writing in SetItem share this size, the whole text array with its terminator.
constexpr std::size_t kItemText = sizeof(tagRMTextItemRow::text);

// Minimum item counts and the items each update writes.
constexpr RMuint16 kFileItems = 10, kFileTime = 5, kFileRepeat = 9;
constexpr RMuint16 kCddaTrack = 1;
constexpr RMuint16 kVcdTrack = 1, kVcdEntry = 3;
// Two minimums: 20 items take every number up to the angle at 19, while 14 are enough for the
// repeat text at 13. A table of 14 to 19 items gets the repeat text alone.
constexpr RMuint16 kDvdItems = 20, kDvdRepeatItems = 14, kDvdTitle = 1, kDvdChapter = 3, kDvdTime = 5,
                   kDvdRepeat = 13, kDvdAudio = 15, kDvdSubtitle = 17, kDvdAngle = 19;
constexpr RMuint16 kWmvItems = 12, kWmvTime = 5, kWmvChapter = 7, kWmvRepeat = 11;

// "hh:mm:ss" of a number of seconds.
void TimeText(RMuint32 seconds, char* out, std::size_t capacity) {
  // For example, 3725 seconds is 1 hour, 2 minutes and 5 seconds and gives "01:02:05".
  // ConvertToTime gets the address of this function's own copy, so the caller's value cannot
  // change.
  RMuint32 h = 0, m = 0, s = 0;
  ConvertToTime(&seconds, &h, &m, &s);
  std::snprintf(out, capacity, "%02lu:%02lu:%02lu", static_cast<unsigned long>(h), static_cast<unsigned long>(m),
                static_cast<unsigned long>(s));
}

// "current (count)" when the current number lies in 1..count, else the
// placeholder with the count (`width` digits each).
void NumberOfText(int current, int count, int width, char* out, std::size_t capacity) {
  // With width 2, track 3 of 12 gives "03 (12)" and track 0 of 12 gives "-- (12)". Only width 3
  // gets three dashes.
  const char* dashes = width == 3 ? "---" : "--";
  if (current > 0 && current <= count)
    std::snprintf(out, capacity, "%0*d (%0*d)", width, current, width, count);
  else
    std::snprintf(out, capacity, "%s (%0*d)", dashes, width, count);
}

// Item k gets the text; its changed byte tells whether the text is new
// (`always`: set in any case).
void SetItem(guiTextTableType& table, RMuint16 k, const char* text, bool always = false) {
  if (k >= table.nbItems || k >= GUI_MAX_TEXT_ITEMS || !table.items[k]) return;
  tagRMTextItemRow& row = table.items[k]->row;
  // Has to be compared before the row is overwritten. The changed byte is only ever set here, not
  // cleared. A text too long for the row is stored cut, so it differs from the full text and
  // counts as new each time.
  const bool changed = std::strncmp(row.text, text, kItemText) != 0;
  std::snprintf(row.text, kItemText, "%s", text);
  if (changed || always) row.changed = 1;
}

// The table of a CD or a VCD: its numbered items (the track; a VCD's entry
// too), then the elapsed time and the repeat text.
struct DiscItems {
  // The minimum is one more than the highest item written, which is the repeat text: 6 for item 5
  // on a CD, 14 for item 13 on a VCD.
  RMuint16 minimum, time, repeat;
};
constexpr DiscItems kCddaItems{6, 3, 5};
constexpr DiscItems kVcdItems{14, 5, 13};

// Holds only a pointer, so the caller's buffer must last until SetDiscItems has copied it into the
// row.
struct NumberedText {
  RMuint16 item;
  const char* text;
};

void SetDiscItems(guiTextTableType& table, const DiscItems& items, std::initializer_list<NumberedText> numbers,
                  RMuint32 playTime, const char* repeat) {
  for (const NumberedText& n : numbers) SetItem(table, n.item, n.text);
  char text[64];
  TimeText(playTime, text, sizeof text);
  SetItem(table, items.time, text);
  SetItem(table, items.repeat, repeat);
}

}  // namespace

// Finds the table last recorded in infoTable and fails when that is no text table id or the table
// has too few items. A true result also proves m_pnav is set, which is why the updates below use
// it without a check of their own.
bool PlaybackPart::InfoTable(guiTextTableType* table, RMuint16 minimumItems) {
  if (!m_pnav || GuiIdBand(infoTable) != GUI_ID_TEXT_TABLE) return false;
  if (m_pnav->GetTextTable(infoTable, table) != RM_OK) return false;
  return table->nbItems >= minimumItems;
}

RMstatus PlaybackPart::UpdateFileInfo(const typeKelvaroFileInfo& info) {
  if (!infoShown) return RM_ERROR;
  // Outside disc mode any file qualifies; on a disc only ISO 9660 does, as the other kinds have
  // their own updates.
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) return RM_ERROR;
  guiTextTableType table{};
  if (!InfoTable(&table, kFileItems)) return RM_ERROR;
  char text[64];
  // 21599 seconds still shows as "05:59:59"; 21600, exactly six hours, is the first "N/A".
  if (info.playTime >= kTimeShownBelow) std::snprintf(text, sizeof text, "N/A");
  else TimeText(info.playTime, text, sizeof text);
  // Marked as changed even when the text is the same, as is the repeat text below; the disc
  // updates mark only new texts.
  SetItem(table, kFileTime, text, true);
  updateRepeatStr();
  SetItem(table, kFileRepeat, repeatText, true);
  // Checked a second time just before drawing: if the information was switched off since the
  // start, the texts stay written but nothing is drawn.
  if (!infoShown) return RM_ERROR;
  return m_pnav->DisplayTextTable(&table, 1, 0);
}

RMstatus PlaybackPart::UpdateCddaInfo(const typeKelvaroCddaInfo& info) {
  if (!infoShown || m_playerMode != KELVARO_MODE_DISC || m_discType != DISC_TYPE_CDDA) return RM_ERROR;
  guiTextTableType table{};
  if (!InfoTable(&table, kCddaItems.minimum)) return RM_ERROR;
  char track[64];
  // A track outside 1 to the track count shows as dashes with the count kept, such as "-- (12)".
  NumberOfText(info.track, info.trackCount, 2, track, sizeof track);
  updateRepeatStr();
  SetDiscItems(table, kCddaItems, {{kCddaTrack, track}}, info.playTime, repeatText);
  return m_pnav->DisplayTextTable(&table, 1, 0);
}

RMstatus PlaybackPart::UpdateVcdInfo(const typeKelvaroVcdInfo& info) {
  if (!infoShown || m_playerMode != KELVARO_MODE_DISC) return RM_ERROR;
  if (m_discType != DISC_TYPE_VCD && m_discType != DISC_TYPE_SVCD) return RM_ERROR;
  guiTextTableType table{};
  if (!InfoTable(&table, kVcdItems.minimum)) return RM_ERROR;
  char track[64], entry[64];
  // The track is printed as it comes, without a range check, so track 0 of 5 reads "00 (05)"; only
  // the entry can turn into dashes.
  std::snprintf(track, sizeof track, "%02u (%02u)", unsigned(info.track), unsigned(info.trackCount));
  NumberOfText(info.entry, info.entryCount, 2, entry, sizeof entry);
  updateRepeatStr();
  SetDiscItems(table, kVcdItems, {{kVcdTrack, track}, {kVcdEntry, entry}}, info.playTime, repeatText);
  return m_pnav->DisplayTextTable(&table, 1, 0);
}

RMstatus PlaybackPart::UpdateDvdInfo(const typeKelvaroDvdInfo& info) {
  if (m_playerMode != KELVARO_MODE_DISC || m_discType != DISC_TYPE_DVD_VIDEO) return RM_ERROR;
  guiTextTableType table{};
  if (!InfoTable(&table, kDvdRepeatItems)) return RM_ERROR;
  char text[80];
  if (table.nbItems >= kDvdItems) {
    // With no titles the count is dashed as well; NumberOfText would give "-- (00)". Chapters
    // follow the same rule with three digits.
    if (info.titleCount < 1) std::snprintf(text, sizeof text, "-- (--)");
    else NumberOfText(info.title, info.titleCount, 2, text, sizeof text);
    SetItem(table, kDvdTitle, text);
    if (info.chapterCount < 1) std::snprintf(text, sizeof text, "--- (---)");
    else NumberOfText(info.chapter, info.chapterCount, 3, text, sizeof text);
    SetItem(table, kDvdChapter, text);
    TimeText(info.playTime, text, sizeof text);
    SetItem(table, kDvdTime, text);
    // The precision stops the read at the end of audioText, so the field need not be terminated.
    // The number in brackets is the stream count.
    if (info.audioCount == 0) std::snprintf(text, sizeof text, "(00)");
    else std::snprintf(text, sizeof text, "%.*s (%02u)", int(sizeof info.audioText), info.audioText,
                       unsigned(info.audioCount));
    SetItem(table, kDvdAudio, text);
    // Three forms: "OFF" with the count, the language letters, or the stream number when no
    // language is known. Subtracting 32 makes ASCII lower case upper case, so 'e' and 'n' with 4
    // subtitles give "EN, (04)"; it relies on the code being in lower case.
    if (!info.subtitleOn)
      std::snprintf(text, sizeof text, "OFF (%02u)", unsigned(info.subtitleCount));
    else if (info.subtitleLanguageKnown)
      std::snprintf(text, sizeof text, "%c%c, (%02u)", char(info.subtitleLanguage[0] - 32),
                    char(info.subtitleLanguage[1] - 32), unsigned(info.subtitleCount));
    else
      std::snprintf(text, sizeof text, "%02u (%02u)", unsigned(info.subtitle), unsigned(info.subtitleCount));
    SetItem(table, kDvdSubtitle, text);
    std::snprintf(text, sizeof text, "%02u (%02u)", unsigned(info.angle), unsigned(info.angleCount));
    SetItem(table, kDvdAngle, text);
  }
  updateRepeatStr();
  // Outside the block above, so that tables of 14 to 19 items get it too.
  SetItem(table, kDvdRepeat, repeatText);
  return m_pnav->DisplayTextTable(&table, 1, 0);
}

// Takes no argument: the time comes from fileInfo and the media from mediaSequence, so
// DisplayWMVHDInfo can call it right after drawing.
RMstatus PlaybackPart::UpdateWMVHDInfo() {
  if (!m_pnav || !m_pnav->m_wmvhdMode) return RM_ERROR;
  guiTextTableType table{};
  if (!InfoTable(&table, kWmvItems)) return RM_ERROR;
  const RMuint32 media = mediaSequence.current;
  const RMuint32 played = fileInfo.playTime;
  char text[64];
  TimeText(played, text, sizeof text);
  SetItem(table, kWmvTime, text);
  // Gets the elapsed time before mediaSequence.chapter is read below; keep this order.
  UpdateChapterLocation(media, played);
  // The result of GetChapter is not looked at, so 1 is the number shown if the call leaves it
  // unwritten.
  RMuint8 number = 1;
  m_pnav->GetChapter(media, mediaSequence.chapter, &number);
  std::snprintf(text, sizeof text, "%02u (%02u)", unsigned(number), unsigned(m_pnav->GetMediaChapterCount(media)));
  SetItem(table, kWmvChapter, text);
  // This is the media sequence's own repeat text, not the repeatText the other updates show.
  SetItem(table, kWmvRepeat, mediaRepeatText);
  return m_pnav->DisplayTextTable(&table, 1, 0);
}
