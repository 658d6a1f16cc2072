// The picture under the open popup's objects (see gfx_internal.h).
#include <cstring>
#include <vector>

#include "gfx_internal.h"

namespace gfx {

namespace {

struct KeptPicture {
  const std::uint32_t* surface = nullptr;  // the target the picture was taken of
  int stride = 0;
  Rect area;
  std::vector<std::uint32_t> px;  // area.w x area.h
};

KeptPicture& Kept() {
  static KeptPicture kept;
  return kept;
}

bool Inside(const Rect& r, const Rect& area) {
  return r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w && r.y + r.h <= area.y + area.h;
}

// A null surface is what makes Restore refuse; clearing the vector keeps its capacity for the next
// picture.
void Drop(KeptPicture& k) {
  k.surface = nullptr;
  k.area = Rect{};
  k.px.clear();
}

void Keep(KeptPicture& k, const Canvas& c, const Rect& area) {
  // Only pixels inside the clip are kept, so the stored area may be smaller than the one asked
  // for.
  const Rect r = Intersect(c.clip, area);
  if (r.Empty()) {
    Drop(k);
    return;
  }
  k.surface = c.px;
  k.stride = c.stride;
  k.area = r;
  k.px.resize(std::size_t(r.w) * std::size_t(r.h));
  for (int row = 0; row < r.h; ++row)
    std::memcpy(&k.px[std::size_t(row) * std::size_t(r.w)], c.px + std::size_t(r.y + row) * std::size_t(c.stride) + r.x,
                std::size_t(r.w) * sizeof(std::uint32_t));
}

bool Restore(const KeptPicture& k, const Canvas& c, const Rect& r) {
  // The picture fits only the same pixels with the same stride, and r must lie wholly inside the
  // kept area. Otherwise nothing is drawn and the caller has to repaint.
  if (!k.surface || k.surface != c.px || k.stride != c.stride || r.Empty() || !Inside(r, k.area)) return false;
  const Rect d = Intersect(c.clip, r);
  // Source offsets count from the kept area's corner. With an area at (100,50) 200 wide and d at
  // (110,53), copying starts at index 3 * 200 + 10 = 610.
  for (int row = 0; row < d.h; ++row)
    std::memcpy(c.px + std::size_t(d.y + row) * std::size_t(c.stride) + d.x,
                &k.px[std::size_t(d.y - k.area.y + row) * std::size_t(k.area.w) + std::size_t(d.x - k.area.x)],
                std::size_t(d.w) * sizeof(std::uint32_t));
  // Also true when the clip leaves nothing of r to copy.
  return true;
}

}  // namespace

void KeepPopupPicture(const Canvas& c, const Rect& area) { Keep(Kept(), c, area); }
bool RestorePopupPicture(const Canvas& c, const Rect& r) { return Restore(Kept(), c, r); }
void DropPopupPicture() { Drop(Kept()); }

}  // namespace gfx
