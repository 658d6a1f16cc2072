// The navigation's WMV-HD disc menu: checking the disc in "/mnt/", taking
// over its pages and media, and the start-up object. The drawing places
// popups, sliders, event bitmaps and text tables at fixed positions while
// m_wmvhdMode is set.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/wmvhd_parser.h"

namespace {

// Opens a WMV-HD disc and puts its menu in place of the normal navigation tables.
// CheckWMVHDRequirements must succeed first: it creates the reader, copies the disc's data and
// sets m_wmvhdMode. InitWMVHD then fills the tables from that reader and from m_parser, after
// which GetStartUpObject can turn the disc's start-up name into an id. The tables and copies point
// into the reader, so it has to outlive their use.
constexpr const char* kDiscRoot = "/mnt/";
constexpr RMuint8 kAnyRegion = 0;

// A null name matches nothing, not even another null.
bool SameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace

// Clears the copies together with the reader they point into. The navigation tables are not
// touched, so they must no longer hold the disc's pages when this is called.
void RMkelvaroGuiNavigation::CloseWMVHD() {
  delete m_wmvhdParser;
  m_wmvhdParser = nullptr;
  m_wmvhdDisc = guiWmvHDDiscType{};
  m_wmvhdMetadata = guiWmvHDMetadataType{};
  m_wmvhdMode = 0;
}

bool RMkelvaroGuiNavigation::DiscPagesShown() {
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  unsigned short count = 0;
  // Compares pointers, not names: the disc's pages are in use if the first table entry is the
  // reader's own first page. The local array keeps the navigation's table unchanged.
  return m_wmvhdParser && m_nbOsdPages > 0 && m_wmvhdParser->GetPages(pages, &count) == RM_OK &&
         pages[0] == m_osdPages[0];
}

RMstatus RMkelvaroGuiNavigation::CheckWMVHDRequirements(RMuint8 region) {
  // The navigation's tables would keep pointers into the reader replaced.
  if (DiscPagesShown()) {
    std::printf("CheckWMVHDRequirements() the disc menu is shown: leave it first\n");
    return RM_ERROR;
  }
  // Also sets m_wmvhdMode to 0, which stays so until the new disc has passed every test.
  CloseWMVHD();
  m_wmvhdParser = new (std::nothrow) RMWmvHDParser(kDiscRoot);
  if (!m_wmvhdParser) return RM_ERROR;
  RMstatus status = m_wmvhdParser->DoParsing();
  if (status == RM_OK) status = m_wmvhdParser->GetDiscInfo(&m_wmvhdDisc);
  if (status == RM_OK) status = m_wmvhdParser->GetMetadata(&m_wmvhdMetadata);
  if (status != RM_OK) {
    // The copies would point into a reader that read nothing.
    CloseWMVHD();
    return status;
  }
  // Region 0 on either side matches everything: a disc of region 0 passes for a player of region
  // 2, but a disc of region 1 does not.
  if (m_wmvhdDisc.region == region || region == kAnyRegion || m_wmvhdDisc.region == kAnyRegion) {
    m_wmvhdMode = 1;
    return RM_OK;
  }
  CloseWMVHD();
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::InitWMVHD() {
  // The mode is set only by a successful CheckWMVHDRequirements.
  if (!m_wmvhdMode || !m_wmvhdParser || !m_parser) return RM_ERROR;
  ReleaseDisplay();
  InitVars();
  RMWmvHDParser* disc = m_wmvhdParser;
  RMstatus status;
  if ((status = disc->GetDiscInfo(&m_wmvhdDisc)) != RM_OK) return status;
  if ((status = disc->GetMetadata(&m_wmvhdMetadata)) != RM_OK) return status;
  if ((status = disc->GetPlayerParams(&m_playerParams)) != RM_OK) return status;
  if ((status = disc->GetPages(m_osdPages, &m_nbOsdPages)) != RM_OK) return status;
  if ((status = disc->GetScreenFormat(&m_screenFormat)) != RM_OK) return status;
  if ((status = disc->GetMediaFiles(m_medias, &m_nbMedias)) != RM_OK) return status;
  // The GUI description's overlays; its icons stay out of the disc menu.
  if ((status = m_parser->GetSliders(m_sliders, &m_nbSliders)) != RM_OK) return status;
  if ((status = m_parser->GetPopups(m_Popups, &m_nbPopups)) != RM_OK) return status;
  if ((status = m_parser->GetEventBitmaps(m_eventBitmaps, &m_nbEventBitmaps)) != RM_OK) return status;
  if ((status = m_parser->GetEvents(m_events, &m_nbEvents)) != RM_OK) return status;
  if ((status = m_parser->GetTextTables(m_textTables, &m_nbTextTables)) != RM_OK) return status;
  // Must come before the disc's commands, which are appended from m_nbCommands onwards.
  if ((status = m_parser->GetCommands(m_commands, &m_nbCommands)) != RM_OK) return status;
  guiCommandType* discCommands[GUI_MAX_COMMANDS] = {};
  unsigned short nbDisc = 0;
  disc->GetCommands(discCommands, &nbDisc);
  // Commands that no longer fit in the table are dropped without an error. With nbDisc left at 0
  // nothing is added.
  for (unsigned short i = 0; i < nbDisc && m_nbCommands < GUI_MAX_COMMANDS; ++i)
    m_commands[m_nbCommands++] = discCommands[i];
  if ((status = InitDisplay()) != RM_OK) return status;
  return SetPredefinedIds();
}

// Media are searched before pages, so a medium wins if both carry the name. The id is written only
// on a match.
RMstatus RMkelvaroGuiNavigation::GetStartUpObject(RMuint32* id) {
  if (!id || !m_wmvhdDisc.startupObject) return RM_ERROR;
  for (RMuint16 i = 0; i < m_nbMedias && i < GUI_MAX_MEDIA; ++i) {
    if (m_medias[i] && SameName(m_medias[i]->name, m_wmvhdDisc.startupObject)) {
      *id = m_medias[i]->id;
      return RM_OK;
    }
  }
  for (RMuint16 i = 0; i < m_nbOsdPages && i < GUI_MAX_PAGES; ++i) {
    if (m_osdPages[i] && SameName(m_osdPages[i]->name, m_wmvhdDisc.startupObject)) {
      *id = m_osdPages[i]->id;
      return RM_OK;
    }
  }
  return RM_ERROR;
}

// Copies the structure only: pointers in it lead into the reader and end with CloseWMVHD. Without
// an accepted disc the caller gets an empty structure and still RM_OK.
RMstatus RMkelvaroGuiNavigation::GetMetadata(guiWmvHDMetadataType* metadata) {
  if (!metadata) return RM_ERROR;
  *metadata = m_wmvhdMetadata;
  return RM_OK;
}
