// The library's logger. Its switches are globals of the loading program.
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CTuner.h"
#include "redev_log_internal.h"

namespace {

// A message passes the full filter only with one of these bits and at least one higher bit, both
// enabled in the active types.
constexpr unsigned int kLowTypeBits = 0x3;
constexpr unsigned int kStderrBits = 0x4 | 0x8;
constexpr unsigned int kTimeStampBit = 0x20;
constexpr std::size_t kLineBuffer = 1024;

// Appends formatted text to a growing buffer: stack first, heap when long.
class Text {
 public:
  ~Text() {
    if (heap_) std::free(heap_);
  }
  void Add(const char* format, va_list args) {
    va_list copy;
    // Formatting uses up a va_list, so the measuring pass works on a copy and leaves args for the
    // writing pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return;
    // The extra byte is for the terminating null, which len_ leaves out, so the next Add writes
    // over it. If memory runs out, this piece is dropped and the earlier text stays.
    if (!Reserve(len_ + static_cast<std::size_t>(n) + 1)) return;
    std::vsnprintf(Data() + len_, static_cast<std::size_t>(n) + 1, format, args);
    len_ += static_cast<std::size_t>(n);
  }
  void AddF(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    Add(format, args);
    va_end(args);
  }
  const char* Data() const { return heap_ ? heap_ : stack_; }
  char* Data() { return heap_ ? heap_ : stack_; }
  std::size_t Size() const { return len_; }

 private:
  bool Reserve(std::size_t need) {
    if (need <= (heap_ ? cap_ : sizeof stack_)) return true;
    // Doubling leaves room for later pieces: a need of 1500 bytes allocates 3000.
    std::size_t cap = need * 2;
    char* p = static_cast<char*>(std::malloc(cap));
    if (!p) return false;
    std::memcpy(p, Data(), len_);
    if (heap_) std::free(heap_);
    heap_ = p;
    cap_ = cap;
    return true;
  }
  char stack_[kLineBuffer];
  char* heap_ = nullptr;
  std::size_t cap_ = 0;
  std::size_t len_ = 0;
};

}  // namespace

namespace tuner {

unsigned long long RedevNowMillis() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // 32-bit wrapping arithmetic, done unsigned; then widened from the
  // signed 32-bit value.
  std::uint32_t ms = static_cast<std::uint32_t>(tv.tv_sec) * 1000u + static_cast<std::uint32_t>(tv.tv_usec / 1000);
  // Sign extension turns a count of 0x80000000 into 0xffffffff80000000, so a start time must be
  // formed the same way for the difference to hold.
  return static_cast<unsigned long long>(static_cast<long long>(static_cast<std::int32_t>(ms)));
}

void RedevVLog(unsigned int module, unsigned int type, const char* file, long line, const char* format,
               va_list args) {
  const unsigned int types = type & REDEV_DBG_ACTIVE_LOG_TYPES;
  const bool full = (module & REDEV_DBG_ACTIVE_MODULES) != 0 && (types & kLowTypeBits) != 0 &&
                    (types & ~kLowTypeBits) != 0;
  std::FILE* stream = nullptr;
  Text text;
  if (full && (type & kTimeStampBit)) {
    stream = stdout;
    unsigned long long elapsed = RedevNowMillis() - gStartTime;
    // Hours start again after a day: 90061000 ms is 90061 s, which leaves 3661 s and prints as
    // 01:01:01.
    unsigned long long seconds = (elapsed / 1000) % 86400;
    text.AddF("[%02d:%02d:%02d.%03d] [%s:%d] ", static_cast<int>(seconds / 3600),
              static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60),
              static_cast<int>(elapsed % 1000), file, static_cast<int>(line));
  } else if (full || (type & kStderrBits)) {
    // Tests the unmasked type, so a message with one of these bits goes to stderr even when its
    // module or type is switched off.
    stream = (type & kStderrBits) ? stderr : stdout;
    text.AddF("[%s:%d] ", file, static_cast<int>(line));
  } else {
    return;
  }
  // Prefix and message share one buffer and go out in a single write. This uses up args, so the
  // caller may only end it afterwards.
  text.Add(format, args);
  std::fwrite(text.Data(), 1, text.Size(), stream);
  std::fflush(stream);
}

}  // namespace tuner

void redev_log(unsigned int module, unsigned int type, const char* file, long line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tuner::RedevVLog(module, type, file, line, format, args);
  va_end(args);
}
