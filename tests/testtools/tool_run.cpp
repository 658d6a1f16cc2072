/*
 * Starts a tool as a child process with its trace directed to a temporary file, then collects the
 * exit code, standard output and parsed trace before that folder is removed. The queries on the
 * result search the trace in order, and GoldenLines turns it into text lines for comparison.
 * Settings reach the child through this process's environment, so two runs in one process must not
 * overlap.
 */
#include "tool_run.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>

#include "common/process_runner.h"
#include "sim/sim_rua.h"

namespace tttest {

namespace {

// A file that can't be opened reads as an empty string, so a missing reference file shows up as a
// hash mismatch and not as an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the first sink record of the module, or null. The pointer leads into the caller's vector
// and is valid only while that is unchanged.
const sdktest::JsonObject* Sink(const std::vector<sdktest::JsonObject>& trace, unsigned long m) {
  for (const auto& o : trace) {
    if (o.at("call") == "sim_sink" && o.count("module") && std::stoul(o.at("module")) == m) return &o;
  }
  return nullptr;
}

// "?" marks an absent field, which keeps it apart from one that is present but empty.
std::string Field(const sdktest::JsonObject& o, const char* name) {
  auto it = o.find(name);
  return it == o.end() ? "?" : it->second;
}

}  // namespace

std::string ToolRun::Sha(unsigned long m) const {
  const sdktest::JsonObject* o = Sink(trace, m);
  return o ? o->at("sha256") : "";
}

unsigned long long ToolRun::Bytes(unsigned long m) const {
  const sdktest::JsonObject* o = Sink(trace, m);
  return o ? std::stoull(o->at("bytes")) : 0;
}

std::vector<sdktest::JsonObject> ToolRun::Calls(const std::string& call) const {
  std::vector<sdktest::JsonObject> out;
  for (const auto& o : trace) {
    if (o.at("call") == call) out.push_back(o);
  }
  return out;
}

// Returns text so that a failed comparison shows which case occurred: the value, "?" for a missing
// field, or "no exit line" when the trace has no exit record.
std::string ToolRun::Exit(const std::string& field) const {
  for (const auto& o : trace) {
    if (o.at("call") == "sim_exit") return Field(o, field.c_str());
  }
  return "no exit line";
}

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env) {
  // Declared first and so destroyed last, after the settings that point into it.
  sdktest::TempDir dir;
  const std::string trace = dir.Path() + "/trace.json";
  const std::string out = dir.Path() + "/stdout";
  std::vector<std::unique_ptr<sdktest::ScopedEnv>> scoped;
  scoped.push_back(std::make_unique<sdktest::ScopedEnv>("SIM_TRACE", trace.c_str()));
  scoped.push_back(std::make_unique<sdktest::ScopedEnv>("DEVICE_ROOT", nullptr));
  for (const auto& e : env) scoped.push_back(std::make_unique<sdktest::ScopedEnv>(e.first.c_str(), e.second.c_str()));
  std::vector<std::string> argv;
  std::istringstream emulator(KV_TEST_EMULATOR);
  // Splits the emulator command at white space. If it holds no words, the tool itself becomes the
  // program to run.
  for (std::string word; emulator >> word;) argv.push_back(word);
  argv.push_back(std::string(KV_TESTTOOLS_DIR) + "/" + tool);
  argv.insert(argv.end(), args.begin(), args.end());
  kv::RunOptions options;
  options.stdoutPath = out;
  options.timeoutMs = 120000;
  const kv::RunResult r = kv::Run(argv, options);
  ToolRun run;
  // -1000 lies outside the 0 to 255 of real exit codes, so a tool that ended in another way can't
  // match an expected code.
  run.code = r.status.kind == kv::ExitStatus::Kind::Exited ? r.status.code : -1000;
  run.out = ReadAll(out);
  for (const std::string& line : sdktest::ReadLines(trace)) {
    sdktest::JsonObject o;
    // Lines that don't parse, such as one cut short when the tool died, are left out.
    if (sdktest::ParseJsonObject(line, &o)) run.trace.push_back(o);
  }
  return run;
}

std::string Media(const std::string& name) { return std::string(KV_TESTTOOLS_MEDIA) + "/" + name; }

std::string FileSha(const std::string& path) {
  const std::string data = ReadAll(path);
  // 64 hex digits and the terminating zero.
  char hex[65];
  sim_sha256_hex(data.data(), data.size(), hex);
  return hex;
}

std::vector<std::string> GoldenLines(const std::vector<sdktest::JsonObject>& trace) {
  // The sending: from the first buffer asked for to the last one released.
  size_t first = trace.size(), last = 0;
  // first equal to the trace size means that no buffer call was seen; the range then stays empty
  // and no "sending" line is written.
  for (size_t i = 0; i < trace.size(); ++i) {
    const std::string& call = trace[i].at("call");
    if (call == "RUAGetBuffer" || call == "RUAReleaseBuffer" || call == "RUASendData") {
      if (first == trace.size()) first = i;
      last = i;
    }
  }
  std::vector<std::string> lines;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (i == first) lines.push_back("sending");
    // Everything inside the range is dropped, property calls and waits included: create, get
    // buffer, set, send, destroy becomes create, sending, destroy.
    if (i >= first && i <= last) continue;
    const sdktest::JsonObject& o = trace[i];
    const std::string call = o.at("call");
    auto f = [&](const char* name) { return Field(o, name); };
    std::string line;
    if (call == "RUACreateInstance") {
      line = "create " + f("board") + " " + f("status");
    } else if (call == "RUAOpenPool") {
      line = "pool " + f("module") + " " + f("count") + " " + f("log2size") + " " + f("status");
    } else if (call == "RUASetProperty" || call == "RUAGetProperty") {
      // An empty value is written as "-" so that the line keeps its number of fields.
      line = std::string(call == "RUASetProperty" ? "set " : "get ") + f("module") + " " + f("property") + " " +
             f("size") + " " + (f("value").empty() ? "-" : f("value")) + " " + f("status");
    } else if (call == "RUAExchangeProperty") {
      line = "exchange " + f("module") + " " + f("property") + " " + f("size") + " " + f("value") + " " +
             (f("out").empty() ? "-" : f("out")) + " " + f("status");
    } else if (call == "RUAResetEvent") {
      line = "reset " + f("module") + " " + f("mask") + " " + f("status");
    } else if (call == "RUAWaitForMultipleEvents") {
      line = "wait " + f("events") + " " + f("timeout") + " " + f("status");
    } else if (call == "RUAMalloc") {
      line = "malloc " + f("size") + " " + f("address");
    } else if (call == "RUAFree") {
      line = "free " + f("address") + " " + f("status");
    } else if (call == "RUAClosePool") {
      line = "closepool " + f("status");
    } else if (call == "RUADestroyInstance") {
      line = "destroy " + f("status");
    } else {
      // Calls without a line form, such as the sink and exit records, are left out.
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tttest
