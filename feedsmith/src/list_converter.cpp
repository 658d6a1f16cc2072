#include "feedsmith/list_converter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/device_path.h"
#include "feedsmith/entry_file.h"
#include "feedsmith/file_names.h"
#include "feedsmith/line_reader.h"
#include "feedsmith/site_script.h"

namespace {

const char kStartLine[] = "#####START#####";
const char kDescLine[] = "*****DESC*****";
constexpr int kRecordHead = 10;  // start, eight fields, description mark

bool BeginsWith(const std::string& line, const char* mark) {
  const std::size_t n = std::strlen(mark);
  return line.size() >= n && std::memcmp(line.data(), mark, n) == 0;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The line without its line end (a CR or LF, then one more before it).
std::string WithoutLineEnd(const std::string& line) {
  std::size_t len = line.size();
  if (len > 0 && IsLineEnd(line[len - 1])) --len;
  if (len > 0 && IsLineEnd(line[len - 1])) --len;
  return line.substr(0, len);
}

// The same as a C text, for the messages.
std::string Bare(const std::string& line) { return WithoutLineEnd(std::string(line.c_str())); }

// The description lines up to the closing mark, joined while they fit.
// False when the list ends first.
bool ReadDescription(LineReader* reader, std::string* description) {
  std::string line;
  bool full = false;
  while (reader->Next(&line)) {
    if (BeginsWith(line, kDescLine)) return true;
    const std::string text = WithoutLineEnd(line);
    // The first line that does not fit ends the description.
    if (!full && description->size() + text.size() <= kDescriptionLimit) {
      *description += text;
    } else {
      full = true;
    }
  }
  return false;
}

void ReportDamage(const char* who, const char* list_path, int count, const std::string& first,
                  const std::string& title, int status) {
  std::printf("%s() : (%s) file is bad\n", who, list_path);
  std::printf("%s() : read (%d)(%.10s)(%.10s)(status=%d) \n", who, count, Bare(first).c_str(),
              Bare(title).c_str(), status);
}

void WriteRecord(const FeedFolder& folder, const std::string head[kRecordHead],
                 const std::string& description) {
  // The title as a C text, cleaned into a file name in an owned buffer.
  std::string title(head[1].c_str());
  std::string name = title;
  make_good_filename(&name[0]);
  name.resize(std::strlen(name.c_str()));
  create_one_file(folder, name.c_str(), head + 1, description);
}

}  // namespace

int convert_list(std::FILE* list, const FeedFolder& folder, const char* list_path, const char* who) {
  LineReader reader(list, kListLineLimit);
  for (;;) {
    // Unread lines stay empty in the messages.
    std::string head[kRecordHead];
    int count = 0;
    while (count < kRecordHead && reader.Next(&head[count])) ++count;
    if (count == 0) return LIST_OK;
    int status = LIST_OK;
    std::string description;
    if (count < kRecordHead) {
      status = LIST_SHORT;
    } else if (!BeginsWith(head[0], kStartLine)) {
      status = LIST_NO_START;
    } else if (!BeginsWith(head[kRecordHead - 1], kDescLine)) {
      status = LIST_NO_DESC;
    } else if (!ReadDescription(&reader, &description)) {
      status = LIST_OPEN_DESC;
    }
    if (status != LIST_OK) {
      ReportDamage(who, list_path, count, head[0], head[1], status);
      return status;
    }
    WriteRecord(folder, head, description);
  }
}

int convert_list_to_file_user(const char* list_path, const FeedFolder& folder) {
  const std::string mapped = kv::DevicePath(list_path);
  int fd = open(mapped.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  std::FILE* list = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!list) {
    if (fd >= 0) close(fd);
    std::printf("convert_list_to_file_user(): there is no (%s) file\n", list_path);
    print_error_block();
    return LIST_MISSING;
  }
  int status = convert_list(list, folder, list_path, "convert_list_to_file_user");
  std::fclose(list);
  return status;
}
