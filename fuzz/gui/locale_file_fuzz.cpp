// Bytes as "message2.def": build the map, look texts up in both modes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_tree.h"
#include "gui/gui_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztree::WriteFile(fuzztree::Root() + "/etc/kelvaro_locale/message2.def", data, size);
  fuzztree::Quiet quiet;
  RMkelvaroGuiParser parser;
  // The first line's name, whatever it holds, and some fixed keys.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string name = input.substr(0, input.find_first_of("=\n"));
  parser.LocalizeText(name.c_str(), 1);
  parser.LocalizeText(("%%" + name + "%%").c_str(), 0);
  parser.LocalizeText("%%TITLE%%", 0);
  parser.LocalizeText("%s%n", 1);
  parser.SetupLocaleMap();
  return 0;
}
