// Bytes as a key sequence on the authored description: arrows, activations,
// page and digit keys, characters, CLEAR, popup show and hide, and list
// refills of the browse pool. After each step the focus fields name nothing
// or a known object; at the end the current page and one more draw (each
// page in turn over the inputs). Drawing costs most (50-100 ms a page under
// the sanitizers), so an input has a bounded number of keys and draws.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "../common/fuzz_paths.h"
#include "fuzz_tree.h"
#include "gui/gui_navigation.h"
#include "nav_host_double.h"

#ifndef KV_ASSETS
#error "KV_ASSETS must name the assets folder"
#endif

namespace {

constexpr std::size_t kMaxKeys = 64;
constexpr int kMaxDraws = 4;  // popup shows and page displays of one input

struct World {
  guitest::HostDouble host;
  std::unique_ptr<RMkelvaroGuiNavigation> nav;
  std::set<RMuint32> known;  // every id the tables hold
};

void Collect(World& w) {
  RMkelvaroGuiNavigation& nav = *w.nav;
  w.known.insert(0);
  for (RMuint32 p = 0; p < nav.PageCount(); ++p) {
    const guiOsdPageType* page = nav.Page(p);
    w.known.insert(p);
    for (RMuint16 i = 0; i < page->nbButtons; ++i) w.known.insert(page->buttons[i]->id);
    for (RMuint16 i = 0; i < page->nbStrings; ++i) w.known.insert(page->strings[i]->id);
    for (RMuint16 i = 0; i < page->nbLists; ++i) w.known.insert(page->lists[i]->id);
    for (RMuint16 m = 0; m < page->nbMenus; ++m) {
      const guiMenuType* menu = page->menus[m];
      w.known.insert(menu->id);
      for (RMuint16 it = 0; it < menu->nbItems; ++it)
        for (RMuint16 b = 0; b < menu->items[it]->nbButtons; ++b) w.known.insert(menu->items[it]->buttons[b]->id);
    }
  }
  for (RMuint16 p = 0; p < nav.PopupCount(); ++p) {
    const guiPopupType* popup = nav.PopupAt(p);
    w.known.insert(popup->id);
    for (RMuint16 i = 0; i < popup->nbButtons; ++i) w.known.insert(popup->buttons[i]->id);
    for (RMuint16 i = 0; i < popup->nbStrings; ++i) w.known.insert(popup->strings[i]->id);
    for (RMuint16 i = 0; i < popup->nbLists; ++i) w.known.insert(popup->lists[i]->id);
  }
  for (RMuint32 s = 0x100; s < 0x108; ++s) w.known.insert(s);  // slider ids of the description
}

World& TheWorld() {
  static World* world = [] {
    namespace fs = std::filesystem;
    const std::string root = fuzztree::Root();
    fs::copy(std::string(KV_ASSETS) + "/gui", root + "/root/gui",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(std::string(KV_ASSETS) + "/language", root + "/language",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::remove_all(root + "/etc/kelvaro_locale");
    fs::create_directory_symlink("../language/EN", root + "/etc/kelvaro_locale");
    auto* w = new World;
    w->nav.reset(new RMkelvaroGuiNavigation(&w->host.context));
    fuzztree::Quiet quiet;
    if (w->nav->Init("gui/kelvaro.xml") != RM_OK) std::abort();
    Collect(*w);
    return w;
  }();
  return *world;
}

void Refill(RMkelvaroGuiNavigation& nav, RMuint32 entries) {
  typeIsoFile* pool = nav.IsoPool();
  for (RMuint32 i = 0; i < entries; ++i) {
    pool[i] = typeIsoFile{};
    pool[i].isDir = i % 4 == 0;
    std::snprintf(pool[i].name, sizeof pool[i].name, i % 4 ? "f%u.avi" : "d%u", unsigned(i));
  }
  nav.m_isoData.entries = pool;
  nav.m_isoData.numItems = entries;
  nav.m_readingKind = GUI_FILE_VIDEO;
  nav.listChanged = 1;
}

void Check(World& w) {
  const RMkelvaroGuiNavigation& nav = *w.nav;
  if (!w.known.count(nav.m_currentObject) || !w.known.count(nav.PopupObject()) || !w.known.count(nav.SavedFocus()))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzpaths::MakePathsAbsolute(argc, argv);  // the world changes directory
  TheWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  RMkelvaroGuiNavigation& nav = *w.nav;
  fuzztree::Quiet quiet;
  w.host.commands.clear();
  w.host.messages.clear();
  nav.DisplayPage(nav.FixedPage(FIXED_MAIN_PAGE));
  int draws = 0;
  const auto mayDraw = [&draws] {
    if (draws == kMaxDraws) return false;
    ++draws;
    return true;
  };
  for (std::size_t i = 0; i < size && i < kMaxKeys; ++i) {
    const std::uint8_t op = data[i] >> 4, arg = data[i] & 15;
    RMuint32 next = 0;
    switch (op) {
      case 0: case 1: case 2: case 3:  // arrows
        if (nav.GetNextObjectId(nav.m_currentObject, op, &next) == RM_OK) nav.SelectObject(next);
        break;
      case 4: nav.DefaultActivateCurrentObject(); break;
      case 5: nav.t_SelectNextListPage(0, arg & 1 ? GUI_DIR_UP : GUI_DIR_DOWN); break;
      case 6: nav.t_SelectPercentageListPage(RMuint8(arg * 10)); break;
      case 7: nav.CharacterInput(char('0' + arg % 10)); break;
      case 8: nav.HandleDefaultClear(); break;
      case 9: {
        const guiPopupType* popup = nav.PopupAt(RMuint32(arg) * 3 % (nav.PopupCount() ? nav.PopupCount() : 1));
        if (popup && mayDraw()) nav.p_DisplayPopup_transp(popup->id, 1);
        break;
      }
      case 10: nav.p_DisplayPopup_transp(nav.m_currentObject, 0); break;
      case 11: {
        static const RMuint32 sizes[] = {0, 1, 9, 10, 11, 100, 257, 9848};
        Refill(nav, sizes[arg % 8]);
        if (mayDraw()) {
          nav.DisplayPage(arg & 8 ? nav.FixedPage(FIXED_DLNA_FILE_LIST_PAGE) : nav.FixedPage(FIXED_LOCAL_FILE_LIST_PAGE));
        }
        break;
      }
      case 12:
        if (mayDraw()) nav.DisplayPage(RMuint32(arg) % (nav.PageCount() ? nav.PageCount() : 1));
        break;
      case 13: nav.SelectListItem(0, RMuint16(arg * 37)); break;
      case 14: nav.DisplaySlider(0x100 + (arg & 1), arg); break;
      default: nav.SetFileAttribute(300 + arg % 4); break;
    }
    Check(w);
  }
  // The current page draws again after what the keys did, and one other
  // page: over the inputs every page draws.
  static RMuint32 inputs = 0;
  const RMuint32 pages = nav.PageCount();
  if (nav.m_currentPage < pages && nav.DisplayPage(nav.m_currentPage) != RM_OK) __builtin_trap();
  if (pages && nav.DisplayPage(inputs % pages) != RM_OK) __builtin_trap();
  ++inputs;
  Check(w);
  return 0;
}
