// Picture files: read through the device path mapping, decoded by
// signature, and kept in a cache bounded in bytes. The cache is keyed by the
// file's identity (device, inode, size, mtime), not by its path, so a path
// that starts naming another file (the locale link re-pointed by a language
// switch) is read again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/device_path.h"
#include "common/fd.h"
#include "gfx_internal.h"
#include "pixel_memory.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace gfx {

// Frees with free, so each buffer stored in px must be one that free accepts, the one Decode gets
// from sdk::AllocatePixels included.
Picture::~Picture() { std::free(px); }

// Picks the decoder by the leading bytes alone, never by a file name. Each size test comes before
// the bytes it guards are read, so empty or very short data ends as "unknown format".
RMstatus DecodeAny(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return DecodePng(data, size, px, w, h, why);
  if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
    return DecodeJpeg(data, size, px, w, h, why);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, px, w, h, why);
  *why = "unknown format";
  return RM_ERROR;
}

namespace {

// 64 MiB of encoded file; the cache limit below counts decoded pixels instead.
constexpr std::size_t kMaxFileBytes = 64u << 20;

using Key = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t, std::int64_t>;

// Each list node has one index entry, and bytes is the sum of Bytes() over the list. The struct
// does no locking of its own.
struct Cache {
  std::uint64_t limit = 64u << 20;
  std::uint64_t bytes = 0;
  std::uint32_t hits = 0, misses = 0;
  std::list<std::pair<Key, PicturePtr>> lru;  // front: most recent
  std::map<Key, std::list<std::pair<Key, PicturePtr>>::iterator> index;

  PicturePtr Find(const Key& k) {
    auto it = index.find(k);
    if (it == index.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterator stored in index stays valid.
    lru.splice(lru.begin(), lru, it->second);
    return it->second->second;
  }
  // Evicts from the least recently used end. With a limit of 100 and pictures of 60 (older) and
  // 50, the total of 110 drops the 60 and leaves 50. A caller still holding an evicted picture
  // keeps it alive.
  void Trim() {
    while (bytes > limit && !lru.empty()) {
      bytes -= lru.back().second->Bytes();
      // The key is read from the node, so this must come before pop_back.
      index.erase(lru.back().first);
      lru.pop_back();
    }
  }
  // The key must not be present yet: a second node for it would leave the first without an index
  // entry. LoadPicture inserts only after Find has missed.
  void Insert(const Key& k, PicturePtr p) {
    // Letting such a picture in would make Trim evict all the others and then the picture itself.
    if (p->Bytes() > limit) return;
    lru.emplace_front(k, p);
    index[k] = lru.begin();
    bytes += p->Bytes();
    Trim();
  }
  void Clear() {
    lru.clear();
    index.clear();
    bytes = 0;
    hits = misses = 0;
  }
};

// A file rewritten in place changes its mtime or size and so gets a new key; the old entry is no
// longer found and ages out of the list.
Key KeyOf(const struct stat& st) {
  return Key{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
             std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec)};
}

Cache& TheCache() {
  static Cache c;
  return c;
}

void TraceLoad(const char* file, RMstatus status, const Picture* p, bool cached, const char* why) {
  if (!Tracing()) return;
  sdk::JsonText name(file);
  if (status == RM_OK)
    sim_trace("gfxLoadPicture", "\"file\":\"%s\",\"w\":%u,\"h\":%u,\"cached\":%d,\"status\":%d", name.c_str(),
              p->width, p->height, cached ? 1 : 0, status);
  else
    sim_trace("gfxLoadPicture", "\"file\":\"%s\",\"reason\":\"%s\",\"status\":%d", name.c_str(), why, status);
}

// Succeeds only with exactly size bytes: a file that shrank meanwhile gives a read of 0 and fails.
bool ReadAll(int fd, std::size_t size, std::vector<std::uint8_t>* out) {
  out->resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out->data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += std::size_t(n);
  }
  return true;
}

PicturePtr Decode(const std::vector<std::uint8_t>& data, const char** why) {
  auto p = std::make_shared<Picture>();
  std::uint32_t* px = nullptr;
  if (DecodeAny(data.data(), data.size(), &px, &p->width, &p->height, why) != RM_OK) return nullptr;
  // From here the Picture owns the buffer and its destructor frees it.
  p->px = px;
  // A large picture moves to pixel memory (huge pages) for its drawing.
  void* kept = p->Bytes() >= sdk::kLargePixelBytes ? sdk::AllocatePixels(p->Bytes()) : nullptr;
  // If no pixel memory was given, the decoder's buffer simply stays in use.
  if (kept) {
    std::memcpy(kept, px, p->Bytes());
    std::free(px);
    p->px = static_cast<std::uint32_t*>(kept);
  }
  px = p->px;
  // One pixel with alpha below 0xff settles it and ends the scan. ShowsPageBase relies on this
  // flag.
  p->opaque = true;
  for (std::size_t i = 0, n = std::size_t(p->width) * p->height; i < n && p->opaque; ++i)
    p->opaque = (px[i] >> 24) == 0xff;
  return p;
}

}  // namespace

// Changes the cache without locking; sim_gfx_decode_file holds gfx::Lock() around the call. The
// result is shared with the cache, so its pixels must not be altered.
PicturePtr LoadPicture(const char* file) {
  if (!file || !*file) {
    TraceLoad("", RM_ERROR, nullptr, false, "no file");
    return nullptr;
  }
  // Asked before the cache, so an injected failure also hits a picture already loaded.
  if (sim_should_fail("gfxLoadPicture", file)) {
    TraceLoad(file, RM_ERROR, nullptr, false, "injected");
    return nullptr;
  }
  const std::string path = kv::DevicePath(file);
  Cache& cache = TheCache();
  struct stat st;
  // A picture already read needs only the file's identity.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (PicturePtr hit = cache.Find(KeyOf(st))) {
      ++cache.hits;
      TraceLoad(file, RM_OK, hit.get(), true, nullptr);
      return hit;
    }
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
  // refuses it.
  kv::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    TraceLoad(file, RM_ERROR, nullptr, false, "cannot open");
    return nullptr;
  }
  if (st.st_size <= 0 || std::uint64_t(st.st_size) > kMaxFileBytes) {
    TraceLoad(file, RM_ERROR, nullptr, false, "file size");
    return nullptr;
  }
  // Taken from the open descriptor, since the path may have been re-pointed after the first stat;
  // the key must name the file whose bytes are read.
  const Key key = KeyOf(st);
  if (PicturePtr hit = cache.Find(key)) {
    ++cache.hits;
    TraceLoad(file, RM_OK, hit.get(), true, nullptr);
    return hit;
  }
  // Failed decodes count as misses too and are not remembered, so the next call reads the file
  // again.
  ++cache.misses;
  std::vector<std::uint8_t> data;
  const char* why = "read error";
  PicturePtr p;
  if (ReadAll(fd.Get(), std::size_t(st.st_size), &data)) p = Decode(data, &why);
  if (!p) {
    TraceLoad(file, RM_ERROR, nullptr, false, why);
    return nullptr;
  }
  cache.Insert(key, p);
  TraceLoad(file, RM_OK, p.get(), false, nullptr);
  return p;
}

}  // namespace gfx

extern "C" RMstatus sim_gfx_decode_memory(const void* data, RMuint32 size, RMuint32** pixels, RMuint32* width,
                                          RMuint32* height) {
  if (!data || !pixels || !width || !height) return RM_ERROR;
  const char* why = nullptr;
  return gfx::DecodeAny(static_cast<const std::uint8_t*>(data), size, pixels, width, height, &why);
}

// Hands out a malloc copy that the caller owns, leaving the cached pixels untouched.
extern "C" RMstatus sim_gfx_decode_file(const char* path, RMuint32** pixels, RMuint32* width, RMuint32* height) {
  if (!pixels || !width || !height) return RM_ERROR;
  gfx::Guard g(gfx::Lock());
  gfx::PicturePtr p = gfx::LoadPicture(path);
  if (!p) return RM_ERROR;
  auto* copy = static_cast<RMuint32*>(std::malloc(p->Bytes()));
  if (!copy) return RM_ERROR;
  std::memcpy(copy, p->px, p->Bytes());
  *pixels = copy;
  *width = p->width;
  *height = p->height;
  return RM_OK;
}

// Takes effect at once. A limit of 0 empties the cache and keeps later pictures out.
extern "C" void sim_gfx_cache_limit(RMuint64 bytes) {
  gfx::Guard g(gfx::Lock());
  gfx::TheCache().limit = bytes;
  gfx::TheCache().Trim();
}

extern "C" void sim_gfx_cache_clear(void) {
  gfx::Guard g(gfx::Lock());
  gfx::TheCache().Clear();
}

extern "C" void sim_gfx_cache_stats(RMuint32* hits, RMuint32* misses, RMuint64* bytes) {
  gfx::Guard g(gfx::Lock());
  if (hits) *hits = gfx::TheCache().hits;
  if (misses) *misses = gfx::TheCache().misses;
  if (bytes) *bytes = gfx::TheCache().bytes;
}
