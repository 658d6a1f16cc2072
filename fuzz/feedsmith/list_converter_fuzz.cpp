// The list converter into a folder of a temporary tree: every file it makes
// has a name of one component that does not begin with ".", and nothing
// appears outside the folder.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "feedsmith/feed_folders.h"
#include "feedsmith/list_converter.h"

namespace {

// Each input is converted as a list into the one folder "t" of a temporary tree; the tree is then
// listed, checked and emptied for the next input. The tree's path is set once in
// LLVMFuzzerInitialize, before the first input, and read by every run and by the exit handler.
std::string g_root;

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) std::abort();
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.emplace_back(e->d_name);
  }
  closedir(d);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/kv-fuzz-list-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_root = tmpl;
  // Registered after g_root was constructed, so it runs before g_root is destroyed.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  });
  setenv("DEVICE_ROOT", g_root.c_str(), 1);
  mkdir((g_root + "/YouTube").c_str(), 0755);
  mkdir((g_root + "/YouTube/t").c_str(), 0755);
  // The converter's messages are of no interest here.
  if (!freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> copy(data, data + size);
  // fmemopen may refuse a zero size, so an empty input reads /dev/null instead and still reaches
  // the converter.
  FILE* list = size ? fmemopen(copy.data(), size, "r") : fopen("/dev/null", "r");
  if (!list) return 0;
  {
    // The inner block destroys the folder object before the directory is listed.
    FeedFolder folder = open_feed_folder("t");
    const int status = convert_list(list, folder, kListPath, "convert_list_to_file_user");
    if (status < 0 || status > 4) std::abort();
  }
  fclose(list);
  const std::string dir = g_root + "/YouTube/t";
  for (const std::string& name : Names(dir)) {
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name.size() > 128) std::abort();
    struct stat st;
    // lstat does not follow links, so a symbolic link fails S_ISREG even when it points to a
    // regular file.
    if (lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
    unlink((dir + "/" + name).c_str());
  }
  // Equality with a one-element list catches both an extra entry and a missing folder.
  if (Names(g_root) != std::vector<std::string>{"YouTube"}) std::abort();
  if (Names(g_root + "/YouTube") != std::vector<std::string>{"t"}) std::abort();
  return 0;
}
