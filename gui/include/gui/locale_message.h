// Numbered messages of "/etc/kelvaro_locale/message.def": "NNNN text", one a
// line; '#' starts a comment line. A line is read into 511 characters and
// the rest of a longer line is skipped. The four first characters are the
// decimal code, the fifth separates, the text is the rest without its line
// feed: a line under 5 characters never matches, one of exactly 5 gives an
// empty text.
#pragma once

#include <cstddef>
#include <cstdio>

#include "rmdef.h"

enum : std::size_t { GUI_MESSAGE_LINE = 512 };

// The text of the first line with that code, copied into out (at most
// capacity - 1 bytes, cut at a whole UTF-8 character). False at the end.
bool LocaleMessageFind(std::FILE* file, RMuint32 code, char* out, std::size_t capacity);
