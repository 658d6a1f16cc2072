// The resume file: any bytes give a table whose thirteen lines read back
// as the same table, with every path fitting its slot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/resume_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const VideoRecordTable table = ParseVideoRecord(std::string(reinterpret_cast<const char*>(data), size));
  if (table.next_index >= kVideoRecordFileSlots) std::abort();
  for (const std::string& path : table.paths) {
    if (path.size() >= kVideoRecordPathBytes || path.find_first_of(std::string("\n\0", 2)) != std::string::npos)
      std::abort();
  }
  const std::string bytes = FormatVideoRecord(table);
  const VideoRecordTable again = ParseVideoRecord(bytes);
  if (again.paths != table.paths || again.seconds != table.seconds || again.next_index != table.next_index)
    std::abort();
  if (FormatVideoRecord(again) != bytes) std::abort();
  return 0;
}
