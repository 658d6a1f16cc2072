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

}  // namespace gfxtest
