// The line end of a text read from a locale or result file.
#include <cstring>

#include "controller/command_helpers.h"

void filter_next_line_symbol(char* text) {
  if (!text) return;
  const std::size_t n = std::strlen(text);
  auto lineEnd = [](char c) { return c == '\n' || c == '\r'; };
  if (n >= 2 && lineEnd(text[n - 2])) {
    text[n - 2] = '\0';
  } else if (n >= 1 && lineEnd(text[n - 1])) {
    text[n - 1] = '\0';
  }
}
