// Bytes as a disc's disc.xml, on a disc with a few pictures in other letter
// cases: read, copy out every table, close.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_tree.h"
#include "gui/wmvhd_parser.h"

namespace {

// The directories and pictures are made once, on the first call, and later inputs only replace
// disc.xml.
const std::string& Disc() {
  static const std::string disc = [] {
    const std::string d = fuzztree::Root() + "/mnt";
    // The empty entry creates the mnt directory itself, and each parent comes before its child
    // because mkdir makes one level at a time.
    for (const char* dir : {"", "/Menus", "/Menus/Main"}) ::mkdir((d + dir).c_str(), 0755);
    const unsigned char data[] = "x";
    fuzztree::WriteFile(d + "/bg.png", data, 1);
    fuzztree::WriteFile(d + "/Menus/Main/Logo.PNG", data, 1);
    return d;
  }();
  return disc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztree::WriteFile(Disc() + "/disc.xml", data, size);
  fuzztree::Quiet quiet;
  RMWmvHDParser reader("/mnt/");
  reader.DoParsing();
  guiWmvHDDiscType disc{};
  guiWmvHDMetadataType metadata{};
  guiPlayerParams params{};
  guiScreenFormatType format{};
  // Each array has exactly the maximum number of entries, so a table copied out with more would
  // run past its end on the stack.
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  guiMediaType* media[GUI_MAX_MEDIA] = {};
  guiCommandType* commands[GUI_MAX_COMMANDS] = {};
  unsigned short n = 0;
  reader.GetDiscInfo(&disc);
  reader.GetMetadata(&metadata);
  reader.GetPlayerParams(&params);
  reader.GetScreenFormat(&format);
  reader.GetPages(pages, &n);
  reader.GetMediaFiles(media, &n);
  reader.GetCommands(commands, &n);
  reader.Close();
  // The second Close checks that closing an already closed reader does no harm.
  reader.Close();
  return 0;
}
