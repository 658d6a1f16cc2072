// Helpers for cases of CStreamSource against the scripted VOD functions.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "sim/sim_vod.h"

namespace streamsource_test {

inline std::string CallLog() {
  size_t n = sim_vod_call_log(nullptr, 0);
  std::string out(n + 1, '\0');
  sim_vod_call_log(&out[0], out.size());
  out.resize(n);
  return out;
}

inline void Script(const char* function, const std::vector<RMstatus>& answers) {
  sim_vod_script(function, answers.data(), answers.size());
}

inline void ScriptReads(const std::vector<SimVodRead>& reads) {
  sim_vod_script_reads(reads.data(), reads.size());
}

// One log entry as the library writes it, with "N" for the line number.
inline std::string L(const std::string& function, const std::string& message) {
  return "CSTREAM_LOG:" + function + ":N:" + message + "\n\n";
}

// Line numbers of the log entries replaced by "N".
inline std::string Normalised(const std::string& out) {
  static const std::regex line("CSTREAM_LOG:([A-Za-z_]+):[0-9]+:");
  return std::regex_replace(out, line, "CSTREAM_LOG:$1:N:");
}

}  // namespace streamsource_test
