// Locale map: named texts of "/etc/kelvaro_locale/message2.def", one
// "NAME=text" a line, stored under the key "%%NAME%%".
//
// A line is read into 255 characters. A longer line defines its key from
// those first characters (cut back to a whole UTF-8 character); the rest of
// the line is skipped with one warning, so a tail holding '=' defines nothing.
// The line feed is removed and nothing else trimmed (a CR stays in the text);
// a NUL byte ends the line's text. The first definition of a key wins.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/device_path.h"
#include "gui/gui_parser.h"
#include "gui_values.h"

namespace {

constexpr const char* kLocaleFile = "/etc/kelvaro_locale/message2.def";
constexpr std::size_t kLineChars = 255;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads one line without its line feed. `piece` receives the first
// kLineChars + 1 bytes (one more than kept, to find a whole-character cut).
// Answers false at the end of the file; *overlong when the line is longer
// than kLineChars.
bool ReadLine(std::FILE* f, char (&piece)[kLineChars + 2], bool* overlong) {
  std::size_t n = 0, total = 0;
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n < kLineChars + 1) piece[n++] = char(c);
    ++total;
  }
  piece[n] = '\0';
  *overlong = total > kLineChars;
  return any;
}

}  // namespace

void RMkelvaroGuiParser::SetupLocaleMap() {
  m_localeMap.clear();
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(kv::DevicePath(kLocaleFile).c_str(), "rb"));
  if (!f) {
    std::printf("Failed to open %s.\n", kLocaleFile);
    return;
  }
  char piece[kLineChars + 2];
  bool overlong = false;
  unsigned lineNo = 0;
  while (ReadLine(f.get(), piece, &overlong)) {
    ++lineNo;
    if (overlong) {
      piece[gui::Utf8CutLength(piece, kLineChars)] = '\0';
      std::fprintf(stderr, "%s: line %u is longer than %u characters, the rest is skipped\n", kLocaleFile,
                   lineNo, unsigned(kLineChars));
    }
    const char* eq = std::strchr(piece, '=');
    if (!eq) continue;
    std::string key = "%%";
    key.append(piece, std::size_t(eq - piece));
    key += "%%";
    m_localeMap.emplace(std::move(key), std::string(eq + 1));
  }
  f.reset();
  std::fflush(stdout);
}

const char* RMkelvaroGuiParser::LocalizeText(const char* text, int mode) {
  if (!text) return nullptr;
  std::fflush(stdout);
  std::string key;
  if (mode == 1) {
    key = "%%";
    key += text;
    key += "%%";
  } else {
    if (text[0] != '%') return text;
    key = text;
  }
  auto it = m_localeMap.find(key);
  if (it != m_localeMap.end()) return it->second.c_str();
  std::printf("LocalizeText: string not found [%s]\n", text);
  return text;
}
