// Drawing parts as the graphics tests set them up: placed and shown, every
// other field zero.
#pragma once

#include "gfx_parts.h"

namespace gfxtest {

// A part of w x h at (x, y), visible.
template <class Part>
Part Shown(RMuint16 x, RMuint16 y, RMuint16 w, RMuint16 h) {
  Part p{};
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  p.visible = 1;
  return p;
}

// `text` in white on a transparent background, in a field of w x h at (x, y).
inline tagRMStringObject WhiteText(char* text, RMuint16 x, RMuint16 y, RMuint16 w, RMuint16 h) {
  tagRMStringObject s = Shown<tagRMStringObject>(x, y, w, h);
  s.text = text;
  s.foregroundcolor = 0xffffffff;
  s.transparentbackground = 1;
  return s;
}

// A bitmap or page showing `file`'s picture, in its own size, at (x, y).
template <class Part>
Part OfPicture(char* file, RMuint16 x, RMuint16 y) {
  Part p{};
  p.file = file;
  p.x = x;
  p.y = y;
  p.visible = 1;
  return p;
}
inline tagRMBitmapObject Bitmap(char* file, RMuint16 x, RMuint16 y) { return OfPicture<tagRMBitmapObject>(file, x, y); }
inline tagRMPageBackground Page(char* file, RMuint16 x = 0, RMuint16 y = 0) {
  return OfPicture<tagRMPageBackground>(file, x, y);
}

}  // namespace gfxtest
