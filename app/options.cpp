/*
 * Reads the command line in two stages: leading arguments that start with a dash are options, and
 * the first other argument is the media device, optionally followed by the remote device. Unknown
 * options are reported and skipped. The results point into argv and are not copied, so argv must
 * outlive them.
 */
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void PrintUsage(const char* program) {
  printf("Usage : %s [options] mediaDevice [remoteDevice] (if no remote device is specified, "
         "the keyboard is used\n",
         program);
  printf("options: \n");
  printf("\t-sd: to force SD profile\n");
  printf("\t-m <board number>: to select a board index. Default is 0\n");
  printf("\t-di: initialize build-in HDMI support (otherwise default to external HDMI). "
         "Ignored if chip < TANGO3\n");
}

bool IsDevicePath(const char* mediaDevice) { return std::strncmp(mediaDevice, "/dev/", 5) == 0; }

OptionsResult ParseOptions(int argc, char** argv, KelvaroOptions* out) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-sd") == 0) {
      out->hdProfile = 0;
      printf("Use SD profile ...\n");
    } else if (std::strcmp(arg, "-m") == 0) {
      if (i + 1 < argc) {
        // Base 0 lets the prefix choose the base: "0x10" gives 16 and "010" gives 8. Text that is
        // no number gives 0, the default board.
        out->boardNumber = static_cast<RMuint32>(std::strtoul(argv[++i], nullptr, 0));
        printf("board number %lu\n", static_cast<unsigned long>(out->boardNumber));
      }
    } else if (std::strcmp(arg, "-di") == 0) {
      out->internalHdmi = 1;
      printf("HDMI internal selected\n");
    } else {
      fprintf(stderr, "Unknown option : %s\n", arg);
    }
  }
  if (i >= argc) {
    PrintUsage(argv[0] ? argv[0] : "kelvaro");
    return OptionsResult::Usage;
  }
  out->mediaDevice = argv[i];
  out->remoteDevice = i + 1 < argc ? argv[i + 1] : nullptr;
  // Only folders have a length limit; 1022 characters plus the slash and terminator make 1024.
  if (!IsDevicePath(out->mediaDevice)) {
    size_t length = std::strlen(out->mediaDevice);
    if (length > kMaxFolderPath) {
      fprintf(stderr, "Folder path too long: %zu characters (at most 1022)\n", length);
      return OptionsResult::FolderTooLong;
    }
  }
  return OptionsResult::Ok;
}
