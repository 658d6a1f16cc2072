// The page's picture (see gfx_internal.h), kept as what it is made of: the
// page's clearing and background picture, drawn again wherever a string is
// restored, and copies of the areas its layers and later bitmaps cover. A
// copy of the whole screen on every page would cost as much as drawing it.
//
// Every patch holds the page picture's pixels where it lies: an update writes
// into each patch it meets, so patches may overlap in any order.
//
// The target equals the page's base (its clearing and picture) outside the
// patches and the areas drawn since: a page drawn next on the same base
// repaints those instead of the whole screen.
//
// That repaint is put off: the areas it leaves stale get the base when a
// layer of the page or a later drawing comes over them, or when the surface
// is read. A call that replaces every pixel of its area (a list with a
// background colour) drops the stale areas inside it instead, so the area
// under the file list is not painted twice.
#include <vector>

#include "gfx_internal.h"

namespace gfx {

namespace {

// More patches than this are folded into one copy of the whole page.
constexpr std::size_t kMaxPatches = 64;
// More drawn areas than this count as drawn everywhere.
constexpr std::size_t kMaxDrawn = 128;

// What becomes of a stale area.
enum class Settle { Paint, Drop, Leave };

struct Patch {
  Rect area;
  std::vector<std::uint32_t> px;  // area.w x area.h
};

struct PagePicture {
  const std::uint32_t* surface = nullptr;  // the target the picture was taken of
  int stride = 0;
  Rect area;
  PageBase base;
  std::vector<Patch> patches;
  std::vector<Rect> drawn;        // on the target since the picture was taken
  bool drawnEverywhere = true;    // or anything, anywhere
  std::vector<Rect> stale;        // still to get the base; no patch meets one
  int mappedSurfaces = 0;         // surfaces the host may write meanwhile
};

PagePicture& Kept() {
  static PagePicture kept;
  return kept;
}

bool SameTarget(const PagePicture& k, const Canvas& c) { return k.surface && k.surface == c.px && k.stride == c.stride; }

std::uint32_t* At(const Canvas& c, int x, int y) { return c.px + std::size_t(y) * std::size_t(c.stride) + x; }

std::uint32_t* At(Patch& p, int x, int y) {
  return &p.px[std::size_t(y - p.area.y) * std::size_t(p.area.w) + std::size_t(x - p.area.x)];
}

// Copies r (inside both) from the canvas into the patch, or back.
void CopyIn(Patch& p, const Canvas& c, const Rect& r) {
  for (int row = r.y; row < r.y + r.h; ++row)
    std::memcpy(At(p, r.x, row), At(c, r.x, row), std::size_t(r.w) * sizeof(std::uint32_t));
}
void CopyOut(Patch& p, const Canvas& c, const Rect& r) {
  for (int row = r.y; row < r.y + r.h; ++row)
    std::memcpy(At(c, r.x, row), At(p, r.x, row), std::size_t(r.w) * sizeof(std::uint32_t));
}

Patch Take(const Canvas& c, const Rect& r) {
  Patch p;
  p.area = r;
  p.px.resize(std::size_t(r.w) * std::size_t(r.h));
  CopyIn(p, c, r);
  return p;
}

// Draws the base's pixels in r onto c.
void ComposeBase(const PageBase& base, const Canvas& c, const Rect& r) {
  const Canvas in = c.Clipped(r);
  if (base.cleared) Fill(in, r, 0);
  if (base.picture) Blit(in, *base.picture, base.x, base.y);
}

// Draws the page picture's pixels in r (inside the kept area) onto c.
void Compose(PagePicture& k, const Canvas& c, const Rect& r) {
  ComposeBase(k.base, c, r);
  const Canvas in = c.Clipped(r);
  for (Patch& p : k.patches) {
    const Rect d = Intersect(in.clip, p.area);
    if (!d.Empty()) CopyOut(p, in, d);
  }
}

// One patch of the whole area, composed aside.
void Fold(PagePicture& k) {
  std::vector<std::uint32_t> page(std::size_t(k.stride) * std::size_t(k.area.y + k.area.h));
  Canvas aside;
  aside.px = page.data();
  aside.stride = k.stride;
  aside.clip = k.area;
  Compose(k, aside, k.area);
  Patch whole = Take(aside, k.area);
  k.patches.clear();
  k.patches.push_back(std::move(whole));
  k.base = PageBase{};
}

bool Inside(const Rect& r, const Rect& area) { return Covers(area, r); }

bool SameBase(const PageBase& a, const PageBase& b) {
  return a.picture == b.picture && a.x == b.x && a.y == b.y && a.cleared == b.cleared;
}

bool SameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

bool Meets(const std::vector<Rect>& areas, const Rect& d) {
  for (const Rect& e : areas)
    if (!Intersect(e, d).Empty()) return true;
  return false;
}

// Whether the target still shows the page picture in d (inside the canvas):
// nothing was drawn there since it was taken.
bool Untouched(const PagePicture& k, const Canvas& c, const Rect& d) {
  if (k.drawnEverywhere || k.mappedSurfaces > 0 || !SameTarget(k, c) || !Inside(d, k.area)) return false;
  return !Meets(k.drawn, d) && !Meets(k.stale, d);
}

// The kept picture's own target.
Canvas KeptTarget(const PagePicture& k) {
  Canvas c;
  c.px = const_cast<std::uint32_t*>(k.surface);
  c.stride = k.stride;
  c.clip = k.area;
  return c;
}

// Paints the base into each stale area, drops it or leaves it, as `choose`
// says of it.
template <class Choose>
void SettleWhere(PagePicture& k, Choose choose) {
  if (k.stale.empty()) return;
  const Canvas c = KeptTarget(k);
  std::vector<Rect> left;
  for (const Rect& r : k.stale) {
    switch (choose(r)) {
      case Settle::Paint: ComposeBase(k.base, c, r); break;
      case Settle::Drop: break;
      case Settle::Leave: left.push_back(r); break;
    }
  }
  k.stale = std::move(left);
}

}  // namespace

void KeepPagePicture(const Canvas& c, const PageBase& base, const std::vector<Rect>& layers) {
  PagePicture& k = Kept();
  k.surface = c.px;
  k.stride = c.stride;
  k.area = c.clip;
  k.base = base;
  k.patches.clear();
  k.drawn.clear();
  k.drawnEverywhere = false;
  for (const Rect& layer : layers) UpdatePagePicture(c, layer);
}

void NoteDrawn(const Canvas& c, const Rect& r) {
  PagePicture& k = Kept();
  if (k.drawnEverywhere || !SameTarget(k, c)) return;
  const Rect d = Intersect(Intersect(c.clip, r), k.area);
  if (d.Empty()) return;
  for (const Rect& e : k.drawn)
    if (Inside(d, e)) return;
  std::vector<Rect> kept;
  for (const Rect& e : k.drawn)
    if (!Inside(e, d)) kept.push_back(e);
  k.drawn = std::move(kept);
  if (k.drawn.size() >= kMaxDrawn) {
    NoteDrawnEverywhere();
    return;
  }
  k.drawn.push_back(d);
}

void NoteSurfaceMapped(bool mapped) {
  Guard g(Lock());
  PagePicture& k = Kept();
  k.mappedSurfaces += mapped ? 1 : -1;
  NoteDrawnEverywhere();
}

void ForgetPagePicture(const std::uint32_t* surface) {
  PagePicture& k = Kept();
  if (k.surface != surface) return;
  const int mapped = k.mappedSurfaces;
  k = PagePicture{};
  k.mappedSurfaces = mapped;
}

void NoteDrawnEverywhere() {
  PagePicture& k = Kept();
  k.drawnEverywhere = true;
  k.drawn.clear();
}

bool RepaintPageBase(const Canvas& c, const PageBase& base, std::uint64_t* repainted) {
  PagePicture& k = Kept();
  if (k.drawnEverywhere || k.mappedSurfaces > 0 || !SameTarget(k, c) || !SameRect(k.area, c.clip) ||
      !SameBase(k.base, base)) {
    // The whole page is drawn next: stale areas of this target go with it.
    if (SameTarget(k, c)) {
      k.stale.clear();
    } else {
      SettleWhere(k, [](const Rect&) { return Settle::Paint; });
    }
    return false;
  }
  std::uint64_t pixels = 0;
  auto putOff = [&](const Rect& r) {
    if (r.Empty()) return;
    k.stale.push_back(r);
    pixels += std::uint64_t(r.w) * std::uint64_t(r.h);
  };
  for (const Rect& r : k.drawn) putOff(r);
  for (const Patch& p : k.patches) putOff(p.area);
  k.drawn.clear();
  k.patches.clear();
  if (k.stale.size() > kMaxDrawn) SettleWhere(k, [](const Rect&) { return Settle::Paint; });
  if (repainted) *repainted = pixels;
  return true;
}

void SettleStale(const std::uint32_t* surface, const Rect* area, bool replaces) {
  PagePicture& k = Kept();
  if (k.surface != surface) return;
  SettleWhere(k, [&](const Rect& s) {
    if (!area) return Settle::Paint;
    if (replaces && Inside(s, *area)) return Settle::Drop;
    return Intersect(s, *area).Empty() ? Settle::Leave : Settle::Paint;
  });
}

void SettleStaleIn(const Canvas& c, const Rect& r) {
  if (SameTarget(Kept(), c) && !r.Empty()) SettleStale(c.px, &r);
}

void UpdatePagePicture(const Canvas& c, const Rect& r) {
  PagePicture& k = Kept();
  if (!SameTarget(k, c)) return;
  const Rect d = Intersect(Intersect(c.clip, r), k.area);
  if (d.Empty()) return;
  bool covered = false;
  for (Patch& p : k.patches) {
    const Rect both = Intersect(p.area, d);
    if (both.Empty()) continue;
    CopyIn(p, c, both);
    covered = covered || Inside(d, p.area);
  }
  if (covered) return;
  // Patches wholly under the new one are no longer needed.
  std::vector<Patch> kept;
  for (Patch& p : k.patches)
    if (!Inside(p.area, d)) kept.push_back(std::move(p));
  k.patches = std::move(kept);
  if (k.patches.size() >= kMaxPatches) {
    Fold(k);
    CopyIn(k.patches.front(), c, d);
    return;
  }
  k.patches.push_back(Take(c, d));
}

bool RestorePagePicture(const Canvas& c, const Rect& r) {
  PagePicture& k = Kept();
  if (!SameTarget(k, c) || r.Empty() || !Inside(r, k.area)) return false;
  const Rect d = Intersect(c.clip, r);
  if (!d.Empty() && !Untouched(k, c, d)) Compose(k, c, d);
  return true;
}

bool ShowsPageBase(const Canvas& c, const Rect& r, const Picture& picture, int x, int y) {
  PagePicture& k = Kept();
  const Rect d = Intersect(c.clip, r);
  if (d.Empty() || !Untouched(k, c, d)) return false;
  for (const Patch& p : k.patches)
    if (!Intersect(p.area, d).Empty()) return false;
  // A repaint clears, then puts the picture on: over an opaque picture that
  // is the base wherever the base was cleared or the picture lies.
  const PageBase& b = k.base;
  const Rect at{x, y, int(picture.width), int(picture.height)};
  return b.picture.get() == &picture && b.x == x && b.y == y && picture.opaque && (b.cleared || Covers(at, d));
}

}  // namespace gfx
