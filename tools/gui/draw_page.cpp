// Draws one page of the description the way a screen shows it: background,
// bitmaps and buttons by zIndex, then menus, lists and strings; the page's
// selected object drawn focused.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <vector>

#include "gfxlib.h"
#include "guidesc_dump.h"
#include "sim/sim_gfx.h"

namespace guidesc {

namespace {

// Paints one page of a parsed GUI description on a sim surface and saves a snapshot of it.
// DrawPage finds the page by name, creates the surface, points the gfx library at it, calls Draw,
// takes the snapshot and can hold for some seconds before the teardown. Names are compared without
// regard to case, and a null name matches nothing, so a page whose selected object is null gets no
// added focus.
bool Is(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

void Draw(const guiOsdPageType& page) {
  std::vector<tagRMBitmapObject*> bitmaps;
  std::vector<tagRMButtonObject> buttons;
  for (unsigned i = 0; i < page.nbBitmaps; ++i)
    if (page.bitmaps[i]->bitmap.visible) bitmaps.push_back(&page.bitmaps[i]->bitmap);
  for (unsigned i = 0; i < page.nbButtons; ++i) {
    if (!page.buttons[i]->part.visible) continue;
    // A copy is altered, so the parsed page stays as it was. A button in a state other than normal
    // keeps that state even when it is the selected object.
    tagRMButtonObject b = page.buttons[i]->part;
    if (Is(page.buttons[i]->name, page.selectedObject) && b.state == GUI_STATE_NORMAL) b.state = GUI_STATE_SELECTED;
    buttons.push_back(b);
  }
  // Addresses are taken only now that the vector is complete, because push_back can move its
  // elements.
  std::vector<tagRMButtonObject*> buttonParts;
  for (auto& b : buttons) buttonParts.push_back(&b);
  gfxDrawPageWithBitmaps(nullptr, &page.background, bitmaps.data(), RMuint32(bitmaps.size()), buttonParts.data(),
                         RMuint32(buttonParts.size()));
  for (unsigned i = 0; i < page.nbMenus; ++i) {
    const guiMenuType* m = page.menus[i];
    tagRMMenuObject part = m->part;
    part.focused = Is(m->name, page.selectedObject);
    std::vector<tagRMMenuItemRow*> rows;
    for (unsigned k = 0; k < m->nbItems; ++k) rows.push_back(&m->items[k]->row);
    gfxDrawMenu(nullptr, &page.background, &part, rows.data(), RMuint8(rows.size()));
  }
  for (unsigned i = 0; i < page.nbLists; ++i) {
    const guiListType* l = page.lists[i];
    tagRMListObject part = l->part;
    part.focused = Is(l->name, page.selectedObject);
    const unsigned perPage = gfxGetListItemsPerPage(nullptr, &part);
    std::vector<tagRMListItemRow*> rows;
    for (unsigned k = 0; k < l->nbItems && k < perPage; ++k) rows.push_back(&l->items[k]->row);
    // Only the first screenful is drawn: 12 items at 8 per page give 8 rows, and the scroll state
    // then marks the list as being at its first part.
    if (l->nbItems > perPage) part.scrollState = GFX_SCROLL_FIRST;
    // The row count is passed as an RMuint8, so it is capped at 255; 256 would wrap to 0.
    gfxDrawList(nullptr, &page.background, &part, rows.data(), RMuint8(std::min<std::size_t>(rows.size(), 255)),
                l->type == GUI_LIST_FILE);
  }
  for (unsigned i = 0; i < page.nbStrings; ++i) gfxDrawString(nullptr, 0, 0, &page.strings[i]->part);
}

void Hold(int seconds) {
  struct timespec left = {seconds, 0};
  // nanosleep stores the time still to wait in left, so a signal only interrupts the hold and the
  // loop resumes with the rest. Any other error ends it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

int DrawPage(RMkelvaroGuiParser& parser, const char* pageName, const char* pngPath, int holdSeconds) {
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  unsigned short n = 0;
  parser.GetPages(pages, &n);
  const guiOsdPageType* page = nullptr;
  // The search stops at the first match, so of several pages with the same name the earliest is
  // drawn.
  for (unsigned i = 0; i < n && !page; ++i)
    if (Is(pages[i]->name, pageName)) page = pages[i];
  if (!page) {
    std::fprintf(stderr, "no page named %s\n", pageName);
    return 1;
  }
  guiScreenFormatType f{};
  parser.GetScreenFormat(&f);
  // Width and height fall back separately: a format of 0 by 576 gives 1280 by 576.
  const RMuint16 w = f.width ? f.width : 1280, h = f.height ? f.height : 720;
  RMuint32 surface = 0;
  if (sim_surface_create(w, h, &surface) != RM_OK || gfxInit(nullptr) != RM_OK ||
      gfxSetOSDParams(nullptr, surface, w, h) != RM_OK) {
    std::fprintf(stderr, "cannot set up a %ux%u OSD\n", w, h);
    return 1;
  }
  Draw(*page);
  // Taken before the hold, so the picture is already written while the page stays up. The status
  // is kept until after the teardown and decides the return value.
  const RMstatus s = sim_gfx_snapshot(pngPath);
  if (holdSeconds > 0) Hold(holdSeconds);
  gfxUnInit(nullptr);
  sim_surface_destroy(surface);
  return s == RM_OK ? 0 : 1;
}

}  // namespace guidesc
