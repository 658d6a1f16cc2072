// Bytes as the GUI description: read, copy out every table, close.
#include <cstddef>
#include <cstdint>

#include "fuzz_tree.h"
#include "gui/gui_parser.h"

// Stores the input as the description file, parses it, copies out the tables and closes the
// parser. No result is compared: a fault shows only as a crash or a sanitizer report. DoParsing's
// status is ignored, so the getters also run after a failed parse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztree::WriteFile(fuzztree::Root() + "/root/gui/kelvaro.xml", data, size);
  fuzztree::Quiet quiet;
  RMkelvaroGuiParser parser;
  // Relative to the working directory, which Root() set to the tree's "/root", so this names the
  // file just written.
  unsigned char path[] = "gui/kelvaro.xml";
  parser.DoParsing(path);
  guiPlayerParams params{};
  guiScreenFormatType format{};
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  guiCommandType* commands[GUI_MAX_COMMANDS] = {};
  guiPopupType* popups[GUI_MAX_POPUPS] = {};
  guiIconType* icons[GUI_MAX_ICONS] = {};
  guiBitmapType* bitmaps[GUI_MAX_EVENT_BITMAPS] = {};
  guiSliderType* sliders[GUI_MAX_SLIDERS] = {};
  guiTextTableType* tables[GUI_MAX_TEXT_TABLES] = {};
  guiMediaType* media[GUI_MAX_MEDIA] = {};
  guiEventType* events[GUI_MAX_GLOBAL_EVENTS] = {};
  unsigned short n = 0;
  parser.GetPlayerParams(&params);
  parser.GetScreenFormat(&format);
  parser.GetPages(pages, &n);
  parser.GetCommands(commands, &n);
  parser.GetPopups(popups, &n);
  parser.GetIcons(icons, &n);
  parser.GetEventBitmaps(bitmaps, &n);
  parser.GetSliders(sliders, &n);
  parser.GetTextTables(tables, &n);
  parser.GetMediaFiles(media, &n);
  parser.GetEvents(events, &n);
  char item[] = "Item0", link[] = "x";
  parser.UpdateMenuLink(item, link, 0);
  parser.Close();
  // The repeat exercises Close on a parser that is already closed.
  parser.Close();
  return 0;
}
