// kv-remote-send: writes remote-control words to a FIFO or a file, the way
// the remote's driver delivers them: one 4-byte little-endian word per key,
// the word 0 for a key release.
//
//   kv-remote-send [-d MS] [-w MS] [-t] DEST KEY...
//
// DEST is a host path (a FIFO, a regular file, which is created when
// missing and appended to unless -t, or "-" for standard output).
// KEY is a key name (case-insensitive), "release" (word 0), a code of two or
// more decimal digits, or a 0x hexadecimal code. A single digit is the digit
// key: raw codes 0-9 are written 0x0 to 0x9.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fd.h"
#include "common/time_scale.h"
#include "remote_key_names.h"

namespace {

struct Options {
  std::uint64_t delayMs = 0;     // between words (nominal: SIM_TIME_SCALE applies)
  std::uint64_t waitMs = 5000;   // for a FIFO reader (real time)
  bool truncate = false;
  std::string dest;
  std::vector<std::string> keys;
};

void Usage() {
  std::fprintf(stderr,
               "usage: kv-remote-send [-d MS] [-w MS] [-t] DEST KEY...\n"
               "  -d MS  wait MS milliseconds between words (scaled by SIM_TIME_SCALE)\n"
               "  -w MS  wait at most MS milliseconds for a FIFO reader (default 5000)\n"
               "  -t     truncate a regular file instead of appending\n"
               "DEST: FIFO, file or - (standard output)\n"
               "KEY: a name (");
  for (std::size_t i = 0; i < kv::kRemoteKeyNameCount; ++i) {
    const kv::RemoteKeyName& k = kv::kRemoteKeyNames[i];
    if (!k.alias) std::fprintf(stderr, "%s%s", i == 0 ? "" : " ", k.name);
  }
  std::fprintf(stderr,
               "; release is word 0),\n"
               "     a code of two or more decimal digits or 0x hex (a single digit is a digit key)\n");
}

bool ParseMs(const char* text, std::uint64_t* out) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > 24ULL * 3600 * 1000) return false;
  *out = v;
  return true;
}

// Answers false (after a message) when the command line is unusable.
bool ParseOptions(int argc, char** argv, Options* o) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "-" || a.empty() || a[0] != '-') break;
    if (a == "-t") {
      o->truncate = true;
    } else if (a == "-d" || a == "-w") {
      if (i + 1 >= argc || !ParseMs(argv[i + 1], a == "-d" ? &o->delayMs : &o->waitMs)) {
        std::fprintf(stderr, "kv-remote-send: %s needs a number of milliseconds\n", a.c_str());
        return false;
      }
      ++i;
    } else if (a == "-h" || a == "--help") {
      return false;
    } else {
      std::fprintf(stderr, "kv-remote-send: unknown option %s\n", a.c_str());
      return false;
    }
  }
  if (argc - i < 2) return false;
  o->dest = argv[i++];
  for (; i < argc; ++i) o->keys.push_back(argv[i]);
  return true;
}

// Opens a FIFO for writing once a reader has it open, waiting at most waitMs.
kv::UniqueFd OpenFifo(const std::string& path, std::uint64_t waitMs) {
  const std::uint64_t start = kv::MonotonicMicros();  // never gives up before its time
  for (;;) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      // Writes block normally from here on (a full pipe waits for the reader).
      int flags = fcntl(fd, F_GETFL);
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return kv::UniqueFd(fd);
    }
    if (errno != ENXIO && errno != EINTR) {
      std::fprintf(stderr, "kv-remote-send: cannot open %s: %s\n", path.c_str(),
                   std::strerror(errno));
      return kv::UniqueFd();
    }
    if (kv::MonotonicMicros() - start >= waitMs * 1000u) {
      std::fprintf(stderr, "kv-remote-send: no reader on FIFO %s after %llu ms\n", path.c_str(),
                   static_cast<unsigned long long>(waitMs));
      return kv::UniqueFd();
    }
    usleep(20000);
  }
}

kv::UniqueFd OpenDest(const Options& o) {
  if (o.dest == "-") return kv::UniqueFd(dup(STDOUT_FILENO));
  struct stat st;
  if (stat(o.dest.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) return OpenFifo(o.dest, o.waitMs);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (o.truncate ? O_TRUNC : O_APPEND);
  int fd = open(o.dest.c_str(), flags, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "kv-remote-send: cannot open %s: %s\n", o.dest.c_str(),
                 std::strerror(errno));
  }
  return kv::UniqueFd(fd);
}

bool WriteWord(int fd, std::uint32_t word) {
  unsigned char b[4] = {static_cast<unsigned char>(word & 0xff),
                        static_cast<unsigned char>((word >> 8) & 0xff),
                        static_cast<unsigned char>((word >> 16) & 0xff),
                        static_cast<unsigned char>((word >> 24) & 0xff)};
  std::size_t done = 0;
  while (done < sizeof b) {
    ssize_t n = write(fd, b + done, sizeof b - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    Usage();
    return 2;
  }
  std::vector<std::uint32_t> words;
  for (const std::string& k : o.keys) {
    std::uint32_t w = 0;
    if (!kv::ParseRemoteWord(k, &w)) {
      std::fprintf(stderr, "kv-remote-send: unknown key \"%s\"\n", k.c_str());
      return 2;
    }
    words.push_back(w);
  }
  // A reader that goes away gives EPIPE, reported below, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  kv::UniqueFd fd = OpenDest(o);
  if (!fd) return 1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0 && o.delayMs > 0) kv::SleepNominalMicros(o.delayMs * 1000);
    if (!WriteWord(fd.Get(), words[i])) {
      std::fprintf(stderr, "kv-remote-send: writing to %s failed: %s\n", o.dest.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
