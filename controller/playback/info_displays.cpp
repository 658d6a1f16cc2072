// The information tables of the disc kinds, the file-loading message and
// the host-name edit's trace. The tables are drawn on the main thread.
#include <cstdio>

#include "controller/playback_part.h"
#include "gui/gui_navigation.h"

namespace {

// Items are counted from 0, so the highest one written, 13 for the support text, needs a table of
// at least 14.
constexpr RMuint16 kWmvItems = 14, kWmvTitle = 1, kWmvDirector = 3, kWmvAudio = 9, kWmvSupport = 13;
constexpr RMuint16 kLoadingItems = 2, kLoadingName = 1;
constexpr std::size_t kNameCapacity = 1024;

bool TextTableId(RMuint32 id) { return GuiIdBand(id) == GUI_ID_TEXT_TABLE; }

// The text is written through the item pointer into the row itself, cut to the row's size. An
// index past the table or an empty slot is skipped silently; a null or empty text becomes "N/A".
void SetItem(guiTextTableType* table, RMuint16 k, const char* text) {
  if (k >= table->nbItems || k >= GUI_MAX_TEXT_ITEMS || !table->items[k]) return;
  std::snprintf(table->items[k]->row.text, sizeof table->items[k]->row.text, "%s", text && *text ? text : "N/A");
}

// Answers RM_OK although nothing is drawn, so a caller of the VCD or DVD display sees success and
// only the trace shows the call.
RMstatus Removed(const char* name) {
  for (int i = 0; i < 3; ++i) std::printf("%s() is removed\n", name);
  return RM_OK;
}

}  // namespace

RMstatus PlaybackPart::DisplayCddaInfo(RMuint32 tableId) {
  if (!TextTableId(tableId) || !initialised || !m_pnav) return RM_ERROR;
  if (m_playerMode != KELVARO_MODE_DISC || m_discType != DISC_TYPE_CDDA) return RM_ERROR;
  guiTextTableType table{};
  if (m_pnav->GetTextTable(tableId, &table) != RM_OK) return RM_ERROR;
  const RMstatus status = m_pnav->DisplayTextTable(&table, infoShown, 1);
  // infoTable is the id that InfoTable() looks up for every later update, so it changes only after
  // a successful draw with the information switched on.
  if (status == RM_OK && infoShown) infoTable = tableId;
  return status;
}

RMstatus PlaybackPart::DisplayWMVHDInfo(RMuint32 tableId) {
  if (!TextTableId(tableId) || !m_pnav || !m_pnav->m_wmvhdMode) return RM_ERROR;
  RMguiFileType kind = GUI_FILE_ANY;
  // Only a media known to be a picture is refused; when its type cannot be read, the display goes
  // on.
  if (m_pnav->GetMediaType(mediaSequence.current, &kind) == RM_OK && kind == GUI_FILE_PICTURE) return RM_ERROR;
  guiTextTableType table{};
  if (m_pnav->GetTextTable(tableId, &table) != RM_OK) return RM_ERROR;
  // A table with fewer than 14 items is still drawn, but without the metadata.
  if (table.nbItems >= kWmvItems) {
    guiWmvHDMetadataType meta{};
    m_pnav->GetMetadata(&meta);
    // "1" stands only while there is no player. With a player, a failure of either query empties
    // the text, and SetItem then turns it into "N/A".
    char audio[kAudioStreamIdSize] = "1";
    RMuint8 stream = 0;
    if (m_context->player) {
      if (m_pnav->GetMediaAudioStream(mediaSequence.current, &stream) != RM_OK ||
          m_context->player->GetAudioStreamID(stream, audio) != RM_OK)
        audio[0] = '\0';
    }
    SetItem(&table, kWmvTitle, meta.title);
    SetItem(&table, kWmvDirector, meta.director);
    SetItem(&table, kWmvAudio, audio);
    SetItem(&table, kWmvSupport, meta.supportText);
  }
  const RMstatus status = m_pnav->DisplayTextTable(&table, infoShown, 1);
  if (status == RM_OK && infoShown) {
    // Must be set before UpdateWMVHDInfo(), which finds its table through infoTable and would
    // otherwise write to the one shown before. The result of that update is not passed on.
    infoTable = tableId;
    UpdateWMVHDInfo();
  }
  return status;
}

RMstatus PlaybackPart::DisplayVcdInfo(RMuint32) { return Removed("DisplayVcdInfo"); }
RMstatus PlaybackPart::DisplayDvdInfo(RMuint32) { return Removed("DisplayDvdInfo"); }

// No path shows it: the list opens its files without the message.
RMstatus PlaybackPart::ShowFileLoadingMessage(RMuint32 tableId) {
  if (!TextTableId(tableId) || !m_pnav) return RM_ERROR;
  // Pictures need no message, so this counts as success and leaves loadingTable as it was.
  if (playList.fileKind == GUI_FILE_PICTURE) return RM_OK;
  const RMuint32 index = PlayListIndex(playList.position);
  // An empty list ends here too: with a count of 0 no index is below it.
  if (!playList.entries || index >= playList.count) return RM_ERROR;
  guiTextTableType table{};
  if (m_pnav->GetTextTable(tableId, &table) != RM_OK) return RM_ERROR;
  if (table.nbItems >= kLoadingItems && table.items[kLoadingName]) {
    char name[kNameCapacity];
    // The name is written without SetItem, so a path that gives no name leaves the item blank, not
    // "N/A".
    if (GetFileNameFromPath(playList.entries[index], name, sizeof name) != RM_OK) name[0] = '\0';
    std::snprintf(table.items[kLoadingName]->row.text, sizeof table.items[kLoadingName]->row.text, "%s", name);
  }
  const RMstatus status = m_pnav->DisplayTextTable(&table, 1, 1);
  loadingTable = tableId;
  return status;
}

void PlaybackPart::p_edit_hostname() { std::printf("p_edit_hostname()\n"); }
