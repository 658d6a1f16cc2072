/*
 * Reads whole files into malloc'd, zero-terminated buffers and writes strings to files, with paths
 * first mapped by kv::DevicePath. The Ex reader returns 0 both for an empty file and for a
 * failure; only a success sets *buffer, which the caller then frees.
 */
#include "upnp/ilib_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/device_path.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

std::FILE* OpenDevicePath(const char* path, const char* mode) {
  if (!path) return nullptr;
  std::string mapped = kv::DevicePath(std::string_view(path));
  return std::fopen(mapped.c_str(), mode);
}

}  // namespace

int ILibReadFileFromDiskEx(char** buffer, const char* path) {
  if (!buffer) return 0;
  std::FILE* f = OpenDevicePath(path, "rb");
  if (!f) return 0;
  std::size_t cap = 4096;
  std::size_t size = 0;
  auto* data = static_cast<char*>(std::malloc(cap + 1));
  bool ok = data != nullptr;
  while (ok) {
    // Growing before the read keeps the requested size above zero, so a count of 0 can only mean
    // end of file or an error.
    if (size == cap) {
      if (cap >= static_cast<std::size_t>(INT32_MAX) / 2) {
        ok = false;  // larger than the size we can answer
        break;
      }
      cap *= 2;
      auto* grown = static_cast<char*>(std::realloc(data, cap + 1));
      if (!grown) {
        ok = false;
        break;
      }
      data = grown;
    }
    std::size_t got = std::fread(data + size, 1, cap - size, f);
    size += got;
    if (got == 0) {
      if (std::ferror(f)) ok = false;
      break;
    }
  }
  std::fclose(f);
  if (!ok) {
    std::free(data);
    return 0;
  }
  data[size] = '\0';
  *buffer = data;
  return static_cast<int>(size);
}

char* ILibReadFileFromDisk(const char* path) {
  char* buffer = nullptr;  // set only when the file was read
  ILibReadFileFromDiskEx(&buffer, path);
  return buffer;
}

int ILibWriteStringToDisk(const char* path, const char* text) {
  std::FILE* f = OpenDevicePath(path, "wb");
  if (!f) return -1;
  // A null text leaves an empty file, like "".
  std::size_t n = text ? std::strlen(text) : 0;
  bool ok = std::fwrite(text ? text : "", 1, n, f) == n;
  // Buffered data may reach the disk only at fclose, so its failure counts as a failed write.
  if (std::fclose(f) != 0) ok = false;
  return ok ? 0 : -1;
}
