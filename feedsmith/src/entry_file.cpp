#include "feedsmith/entry_file.h"

#include <cstdio>

#include "common/atomic_file.h"

namespace {

void AppendLine(std::string* out, const std::string& line) {
  std::size_t len = line.size();
  if (len > 0 && line[len - 1] == '\n') --len;
  out->append(line, 0, len);
  out->push_back('\n');
}

void ReportCreateError(const FeedFolder& folder, const char* name) {
  std::printf("create_one_file(): create (%s/%s) file error\n", folder.path.c_str(), name);
}

}  // namespace

bool create_one_file(const FeedFolder& folder, const char* name,
                     const std::string fields[kFieldLines], const std::string& description) {
  if (!folder.fd || !usable_component(name)) {
    ReportCreateError(folder, name);
    return false;
  }
  std::string content;
  for (int i = 0; i < kFieldLines; ++i) AppendLine(&content, fields[i]);
  content += description;
  content.push_back('\n');

  // In one step: a run killed while writing leaves the old entry or none,
  // never a cut one (which would list as a video with missing fields).
  if (!kv::ReplaceFileAt(folder.fd.Get(), name, content)) {
    ReportCreateError(folder, name);
    return false;
  }
  return true;
}
