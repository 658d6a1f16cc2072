// dvbsub_dump: loads libdvbsublib.so as a device program would, pushes a
// file through it and prints one line per decoded object; optionally one
// PNG per record.
//
//   dvbsub_dump FILE [--demux 4755|4777|4756] [--pages A,B] [--form argb|ycrcb]
//               [--chunk BYTES] [--png DIR]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_library.h"
#include "host_records.h"
#include "rmvdemux.h"

namespace {

// Feeds a subtitle file in chunks to the loaded library and prints a line for each region the
// library hands to a callback. Parse fills the options, main opens a handle with them and
// registers OnRecord, with a Dump as its context, before the first chunk is sent. A failed PNG is
// only noted in the Dump and reported once the file is finished. The exit code is 1 for bad usage
// and 2 for the failures reported after that.
struct Options {
  std::string file;
  unsigned demux = RM_VDEMUX_TYPE_TS188;
  unsigned pageA = 1, pageB = 2;
  bool argb = false;
  std::size_t chunk = 65536;
  std::string pngDir;
};

int Usage() {
  std::fprintf(stderr,
               "usage: dvbsub_dump FILE [--demux 4755|4777|4756] [--pages A,B] [--form argb|ycrcb]\n"
               "                   [--chunk BYTES] [--png DIR]\n");
  return 1;
}

// Accepts a whole decimal string up to max and leaves *out alone on failure. errno is cleared
// first because strtoul sets it only on error; end == text catches text without digits, and *end
// catches a tail as in 12x.
bool Number(const char* text, unsigned long max, unsigned long* out) {
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text, &end, 10);
  if (errno || end == text || *end || v > max) return false;
  *out = v;
  return true;
}

bool Parse(int argc, char** argv, Options* o) {
  if (argc < 2 || argv[1][0] == '-') return false;
  o->file = argv[1];
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    // Every option takes a value, so a last option without one is refused before argv is read past
    // its end.
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    unsigned long n = 0;
    if (a == "--demux") {
      if (!Number(v, 0xFFFFFFFFul, &n)) return false;
      o->demux = (unsigned)n;
    } else if (a == "--pages") {
      unsigned a1 = 0, b1 = 0;
      char tail = 0;
      // The extra %c detects a tail: 1,2 converts two items and passes, 1,2x converts three and is
      // refused. The 65535 limit keeps the later casts to RMuint16 lossless.
      if (std::sscanf(v, "%u,%u%c", &a1, &b1, &tail) != 2 || a1 > 65535 || b1 > 65535) return false;
      o->pageA = a1, o->pageB = b1;
    } else if (a == "--form") {
      if (std::strcmp(v, "argb") && std::strcmp(v, "ycrcb")) return false;
      o->argb = !std::strcmp(v, "argb");
    } else if (a == "--chunk") {
      // A chunk of 0 is refused because fread into an empty buffer returns 0, which would end the
      // read loop at once.
      if (!Number(v, 1ul << 24, &n) || n == 0) return false;
      o->chunk = n;
    } else if (a == "--png") {
      o->pngDir = v;
    } else {
      return false;
    }
  }
  return true;
}

struct Dump {
  const Options* options;
  unsigned count = 0;
  bool pngFailed = false;
};

RMstatus OnRecord(RMDVBSubsRegion region, void* context) {
  Dump* d = static_cast<Dump*>(context);
  dvbsub_host::Record r = dvbsub_host::TakeRecord(region);
  std::printf("%s\n", dvbsub_host::FormatRecord(r, d->options->argb).c_str());
  if (!d->options->pngDir.empty() && r.codingMethod == 0) {
    char name[64];
    // The number counts all records, not only those with a PNG, so record-0003.png belongs to the
    // fourth printed line and a region with another codingMethod leaves a gap.
    std::snprintf(name, sizeof(name), "/record-%04u.png", d->count);
    if (!dvbsub_host::WritePng(r, d->options->argb, d->options->pngDir + name)) d->pngFailed = true;
  }
  d->count++;
  return RM_OK;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) return Usage();
  std::string error;
  const dvbsub_host::Library* lib = dvbsub_host::LoadLibrary(&error);
  if (!lib) {
    std::fprintf(stderr, "dvbsub_dump: %s\n", error.c_str());
    return 2;
  }
  FILE* f = std::fopen(o.file.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "dvbsub_dump: cannot open %s: %s\n", o.file.c_str(), std::strerror(errno));
    return 2;
  }
  RMDVBSubsParams params = {o.demux, (RMuint16)o.pageA, (RMuint16)o.pageB, o.argb ? 1u : 0u};
  RMDVBSubsHandle h = nullptr;
  RMstatus rc = lib->Open(&params, &h);
  if (rc != RM_OK) {
    std::fprintf(stderr, "dvbsub_dump: RMDVBSubsOpen answered %d\n", (int)rc);
    std::fclose(f);
    return 2;
  }
  // The library is given the address of dump, so it has to stay alive until Close has returned.
  Dump dump{&o};
  lib->RegisterCallback(h, OnRecord, &dump);
  std::vector<RMuint8> buf(o.chunk);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) lib->SendData(h, buf.data(), (RMuint32)n, 0);
  // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
  // before fclose.
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  lib->Close(h);
  // Flushed so that the records come before the messages below when both streams go to one place.
  std::fflush(stdout);
  if (readError) {
    std::fprintf(stderr, "dvbsub_dump: read error on %s\n", o.file.c_str());
    return 2;
  }
  if (dump.pngFailed) {
    std::fprintf(stderr, "dvbsub_dump: cannot write PNG files into %s\n", o.pngDir.c_str());
    return 2;
  }
  return 0;
}
