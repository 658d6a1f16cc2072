#include "feedsmith/line_reader.h"

bool LineReader::Next(std::string* line) {
  line->clear();
  bool any = false;
  int c;
  while ((c = std::getc(file_)) != EOF) {
    any = true;
    if (line->size() < limit_) {
      line->push_back(static_cast<char>(c));
      if (c == '\n') return true;
      continue;
    }
    // Past the limit: a line end right here still belongs to the line.
    if (c == '\n') {
      line->push_back('\n');
      return true;
    }
    while ((c = std::getc(file_)) != EOF && c != '\n') {
    }
    return true;
  }
  return any;
}
