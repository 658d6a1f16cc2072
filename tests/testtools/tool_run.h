// Running a test tool as a subprocess with the simulation controls in its
// environment, and reading back what it printed and traced.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sdk_test_support.h"

namespace tttest {

struct ToolRun {
  int code = -1;  // exit code (255 for -1)
  std::string out;
  std::vector<sdktest::JsonObject> trace;

  // The SHA-256 and byte count of what module `m` received ("" / 0: nothing).
  std::string Sha(unsigned long m) const;
  unsigned long long Bytes(unsigned long m) const;
  // Trace objects of one call.
  std::vector<sdktest::JsonObject> Calls(const std::string& call) const;
  // The exit line's counts.
  std::string Exit(const std::string& field) const;
};

// Runs build/<preset>/testtools/<tool> with `args`; `env` is set for the run
// (SIM_TRACE always points at a fresh file).
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env = {});

// The media folder made by make_media.sh, and a file in it.
std::string Media(const std::string& name);

// SHA-256 of a host file as hex.
std::string FileSha(const std::string& path);

// The RUA calls of a trace in the golden files' line form; the sending
// (from the first pool buffer asked for to the last one released or sent)
// is one line "sending".
std::vector<std::string> GoldenLines(const std::vector<sdktest::JsonObject>& trace);

}  // namespace tttest
