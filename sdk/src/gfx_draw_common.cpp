// Pieces shared by the drawing calls: containers, repainting and bitmaps.
#include <cstddef>

#include "gfx_internal.h"

namespace gfx {

// Both container structs start with file, x, y at the same offsets; the
// library reads only those, byte-wise, from either.
static_assert(offsetof(tagRMBitmapObject, file) == offsetof(tagRMPageBackground, file), "container layout");
static_assert(offsetof(tagRMBitmapObject, x) == offsetof(tagRMPageBackground, x), "container layout");
static_assert(offsetof(tagRMBitmapObject, y) == offsetof(tagRMPageBackground, y), "container layout");

// Copies the fields out byte by byte, as the container may be either struct. A null container
// gives a default head.
ContainerHead ReadContainer(const RMgfxContainer* container) {
  ContainerHead head;
  if (!container) return head;
  const auto* bytes = static_cast<const unsigned char*>(container);
  RMascii* file = nullptr;
  RMuint16 x = 0, y = 0;
  std::memcpy(&file, bytes + offsetof(tagRMBitmapObject, file), sizeof file);
  std::memcpy(&x, bytes + offsetof(tagRMBitmapObject, x), sizeof x);
  std::memcpy(&y, bytes + offsetof(tagRMBitmapObject, y), sizeof y);
  head.file = file;
  head.x = x;
  head.y = y;
  return head;
}

// Goes through the same cases as Repaint without drawing: an empty region, no container or no file
// is fine, and a picture that cannot be loaded is an error. Keep the two in step.
RMstatus RepaintStatus(const Canvas& c, const RMgfxContainer* container, const Rect& r) {
  if (Intersect(c.clip, r).Empty() || !container) return RM_OK;
  const ContainerHead head = ReadContainer(container);
  if (!head.file) return RM_OK;
  return LoadPicture(head.file) ? RM_OK : RM_ERROR;
}

// Shared edges count as covered, so a rectangle covers itself.
bool Covers(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

RMstatus Repaint(const Canvas& c, const RMgfxContainer* container, const Rect& r) {
  const Canvas k = c.Clipped(r);
  if (k.clip.Empty()) return RM_OK;
  // The region is cleared before the container is looked at, so it ends up at 0 where the picture
  // does not reach, and also when the picture is missing or fails to load.
  Fill(k, k.clip, 0);
  if (!container) return RM_OK;
  const ContainerHead head = ReadContainer(container);
  if (!head.file) return RM_OK;  // a container without picture is transparent
  PicturePtr p = LoadPicture(head.file);
  if (!p) return RM_ERROR;
  BlitOptions o;
  o.replace = true;
  Blit(k, *p, head.x, head.y, o);
  return RM_OK;
}

// Returns without drawing when ShowsPageBase accepts the container's picture at its place.
// Otherwise, and also when the picture does not load, Repaint does the work and supplies the
// status.
RMstatus RepaintOverPage(const Canvas& c, const RMgfxContainer* container, const Rect& r) {
  const ContainerHead head = container ? ReadContainer(container) : ContainerHead{};
  if (head.file) {
    PicturePtr p = LoadPicture(head.file);
    if (p && ShowsPageBase(c, r, *p, head.x, head.y)) return RM_OK;
  }
  return Repaint(c, container, r);
}

// Ignores the visible flag, so the area of a hidden object can be asked for too. An empty
// rectangle means the picture could not be loaded.
Rect PictureArea(const tagRMBitmapObject& b) {
  PicturePtr p = LoadPicture(b.file);
  if (!p) return Rect{};
  return Rect{b.x, b.y, int(p->width), int(p->height)};
}

// `drawn` receives the area cut to the clip. It is emptied first, so it stays empty for an
// invisible object, which is a success, and for a picture that fails to load.
RMstatus DrawBitmapPart(const Canvas& c, const tagRMBitmapObject& b, int dx, int dy, Rect* drawn) {
  if (drawn) *drawn = Rect{};
  if (!b.visible) return RM_OK;
  PicturePtr p = LoadPicture(b.file);
  if (!p) return RM_ERROR;
  const Rect area = Intersect(c.clip, Rect{int(b.x) + dx, int(b.y) + dy, int(p->width), int(p->height)});
  if (drawn) *drawn = area;
  SettleStaleIn(c, area);
  BlitOptions o;
  o.useTransparent = b.usetransparentcolor != 0;
  o.transparent = b.transparentcolor;
  Blit(c, *p, int(b.x) + dx, int(b.y) + dy, o);
  return RM_OK;
}

}  // namespace gfx
