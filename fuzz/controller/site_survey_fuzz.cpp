// The wireless scan's result into site-survey records: any bytes give
// records of eight words, each ended inside the record's line copy, none
// holding a control byte; only a name given in hexadecimal may be empty or
// hold a space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "controller/site_survey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto records = ParseSiteSurvey(reinterpret_cast<const char*>(data), size);
  for (const auto& r : records) {
    const char* begin = r->line;
    const char* end = r->line + sizeof r->line;
    if (!std::memchr(begin, '\0', sizeof r->line)) std::abort();
    for (int w = 0; w < int(GUI_SURVEY_FIELDS); ++w) {
      const char* word = r->field[w];
      if (word < begin || word >= end || !std::memchr(word, '\0', std::size_t(end - word))) std::abort();
      if (w != 1 && !*word) std::abort();
      for (const char* p = word; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || (c == ' ' && w != 1)) std::abort();
      }
    }
  }
  return 0;
}
