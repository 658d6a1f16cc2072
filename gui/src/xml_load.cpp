#include "xml_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/device_path.h"
#include "common/fd.h"

namespace {

// The XML library parses elements recursively: far deeper nesting than any
// description has would overflow the stack, so it is refused before parsing.
constexpr int kMaxNesting = 256;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens the description without blocking on a FIFO; null unless it is a
// regular file that can be read.
File OpenRegular(const std::string& hostPath) {
  kv::UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  File f(::fdopen(fd.Get(), "rb"));
  if (f) fd.Release();
  return f;
}

bool ReadAll(std::FILE* f, std::string* out) {
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  return !std::ferror(f) && std::fseek(f, 0, SEEK_SET) == 0;
}

struct Spot {
  int row = 0, col = 0;
};

// Finds the first start tag nested deeper than `limit` (row and column from
// 1, lines counted as the XML library counts them); false when there is none.
// Comments, CDATA sections, declarations, end tags, empty-element tags and
// quoted attribute values are stepped over.
bool TooDeep(const std::string& text, int limit, Spot* spot) {
  int depth = 0, row = 1, col = 1;
  size_t i = 0;
  const size_t n = text.size();
  auto step = [&] {
    const char c = text[i++];
    if (c == '\r' && i < n && text[i] == '\n') ++i;
    if (c == '\r' || c == '\n') {
      ++row;
      col = 1;
    } else {
      ++col;
    }
  };
  auto skipPast = [&](const char* end) {
    const size_t at = text.find(end, i);
    const size_t stop = at == std::string::npos ? n : at + std::strlen(end);
    while (i < stop) step();
  };
  while (i < n) {
    if (text[i] != '<') {
      step();
      continue;
    }
    if (text.compare(i, 4, "<!--") == 0) {
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skipPast("]]>");
    } else if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0) {
      skipPast(">");
    } else if (text.compare(i, 2, "</") == 0) {
      --depth;
      skipPast(">");
    } else {
      const Spot at{row, col};
      char quote = 0, last = 0;
      step();
      while (i < n && (quote || text[i] != '>')) {
        const char c = text[i];
        if (quote && c == quote) quote = 0;
        else if (!quote && (c == '"' || c == '\'')) quote = c;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
        step();
      }
      if (i < n) step();
      if (last != '/' && ++depth > limit) {
        *spot = at;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

namespace gui {

bool LoadXmlFile(const char* devicePath, TiXmlDocument* doc, int* row, int* col) {
  *row = *col = 0;
  if (!devicePath || !doc) return false;
  File f = OpenRegular(kv::DevicePath(devicePath));
  std::string text;
  if (!f || !ReadAll(f.get(), &text)) return false;
  Spot deep;
  if (TooDeep(text, kMaxNesting, &deep)) {
    *row = deep.row;
    *col = deep.col;
    return false;
  }
  text = std::string();
  if (doc->LoadFile(f.get())) return true;
  *row = doc->ErrorRow();
  *col = doc->ErrorCol();
  return false;
}

bool LoadXmlFileOrSay(const char* devicePath, TiXmlDocument* doc) {
  int row = 0, col = 0;
  if (LoadXmlFile(devicePath, doc, &row, &col)) return true;
  const char* path = devicePath ? devicePath : "(none)";
  std::fprintf(stderr, "Failed parsing %s in (row, col) (%d, %d)\n", path, row, col);
  if (row != 0 || col != 0 || !devicePath) return false;
  // The file itself could not be read: say why.
  const std::string host = kv::DevicePath(devicePath);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
  } else if (S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "%s: a directory, not a file\n", path);
  } else if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: not a regular file\n", path);
  } else if (::access(host.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
  } else {
    std::fprintf(stderr, "%s: cannot be read\n", path);
  }
  return false;
}

}  // namespace gui
