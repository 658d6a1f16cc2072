// guidesc_dump <description> [--draw <page> <out.png> [--hold <seconds>]]
//
// Reads a GUI description as kelvaro does (paths under DEVICE_ROOT, texts
// from /etc/kelvaro_locale/message2.def) and prints one line per record;
// the reader's own messages (failures, locale misses) come out as they
// would in kelvaro. A failure the reader does not report (no root element,
// a missing root attribute) is named on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guidesc_dump.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5 && argc != 7) {
    std::fprintf(stderr, "usage: %s <description> [--draw <page> <out.png> [--hold <seconds>]]\n", argv[0]);
    return 2;
  }
  const bool draw = argc >= 5 && std::strcmp(argv[2], "--draw") == 0;
  if (argc >= 5 && !draw) return 2;
  int hold = 0;
  if (argc == 7) {
    if (std::strcmp(argv[5], "--hold") != 0) return 2;
    hold = std::atoi(argv[6]);
  }
  RMkelvaroGuiParser parser;
  std::string path = argv[1];
  if (parser.DoParsing(reinterpret_cast<unsigned char*>(&path[0])) != RM_OK) {
    std::fflush(stdout);
    // the reader is silent on these; a load failure has its own message
    if (const char* cause = parser.SilentFailure()) std::fprintf(stderr, "guidesc_dump: %s: %s\n", path.c_str(), cause);
    return 1;
  }
  std::fflush(stdout);
  if (draw) return guidesc::DrawPage(parser, argv[3], argv[4], hold);
  guidesc::DumpAll(parser, stdout);
  return 0;
}
