// The captured header corpus: ILibParsePacketHeader (with the packet's
// destruction) against http-parser with callbacks that store the name and
// value spans. The copies each parser writes into are made outside the timing;
// the sides alternate which goes first and the medians are compared.
#include <dirent.h>
#include <http_parser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "upnp/ilib_packet.h"

namespace {

// Both pointers refer into the buffer being parsed and have no terminating null, so a span is good
// only while that buffer keeps its bytes.
struct Span {
  const char* at;
  std::size_t length;
};

struct Spans {
  Span names[128];
  Span values[128];
  int count;
  // True once a value piece has followed the newest name; it tells OnField whether the next name
  // piece opens a new entry or continues the last.
  bool inValue;
};

int OnField(http_parser* p, const char* at, std::size_t length) {
  auto* s = static_cast<Spans*>(p->data);
  // http-parser may hand over one name in pieces. After a value, or at the very start, a piece
  // opens an entry; otherwise it lengthens the newest one, so "Ho" then "st" leaves one name of
  // length 4. A 129th header returns 1, which makes the parser stop with an error.
  if (s->inValue || s->count == 0) {
    if (s->count == 128) return 1;
    s->names[s->count] = {at, length};
    s->values[s->count] = {nullptr, 0};
    ++s->count;
    s->inValue = false;
  } else {
    s->names[s->count - 1].length += length;
  }
  return 0;
}

int OnValue(http_parser* p, const char* at, std::size_t length) {
  auto* s = static_cast<Spans*>(p->data);
  if (s->count == 0) return 1;
  Span& v = s->values[s->count - 1];
  if (!v.at) v.at = at;
  v.length += length;
  s->inValue = true;
  return 0;
}

int OnHeadersComplete(http_parser*) { return 1; }  // stop before any body

std::vector<std::string> Corpus(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
  }
  // readdir gives no fixed order, so sorting keeps the message sequence the same from run to run.
  std::sort(names.begin(), names.end());
  std::vector<std::string> heads;
  for (const std::string& n : names) {
    std::string raw = kv_bench::ReadFile(n);
    // The blank line stays with the head: for "A: b\r\n\r\n" the match is at 4 and 8 bytes are
    // kept. A capture without a blank line is left out.
    std::size_t end = raw.find("\r\n\r\n");
    if (end != std::string::npos) heads.push_back(raw.substr(0, end + 4));
  }
  return heads;
}

// Ours at least twice as fast as http-parser.
constexpr double kGoal = 2.0;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> heads = Corpus(argc > 1 ? argv[1] : KV_BENCH_HTTP);
  if (heads.empty()) {
    std::fprintf(stderr, "no captured headers\n");
    return 1;
  }
  const int copies = 2000;  // of the whole corpus per round
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  std::string all;
  std::vector<std::pair<std::size_t, std::size_t>> where;
  // All messages lie end to end in one string, with offset and length kept apart: heads of 100 and
  // 60 bytes give (0,100), (100,60), (160,100) and so on.
  for (int c = 0; c < copies; ++c) {
    for (const std::string& h : heads) {
      where.emplace_back(all.size(), h.size());
      all += h;
    }
  }
  std::vector<char> buf(all.size());
  auto copy = [&] { std::memcpy(buf.data(), all.data(), all.size()); };

  std::size_t oursFields = 0;
  auto runOurs = [&] {
    // Restarting at zero makes the printed count that of one pass, not a sum over rounds.
    oursFields = 0;
    for (const auto& w : where) {
      PacketHeader* p = ILibParsePacketHeader(buf.data(), static_cast<int>(w.first),
                                              static_cast<int>(w.second));
      if (!p) std::exit(1);
      for (HeaderField* f = p->FirstField; f; f = f->Next) ++oursFields;
      ILibDestructPacket(p);
    }
  };

  http_parser_settings settings;
  http_parser_settings_init(&settings);
  settings.on_header_field = OnField;
  settings.on_header_value = OnValue;
  settings.on_headers_complete = OnHeadersComplete;
  std::size_t theirFields = 0;
  Spans spans{};
  auto runTheirs = [&] {
    theirFields = 0;
    for (const auto& w : where) {
      http_parser parser;
      // HTTP_BOTH lets the parser tell requests from responses by the first line.
      http_parser_init(&parser, HTTP_BOTH);
      // Old spans can stay, because OnField overwrites a slot before count covers it.
      spans.count = 0;
      spans.inValue = false;
      parser.data = &spans;
      http_parser_execute(&parser, &settings, buf.data() + w.first, w.second);
      theirFields += static_cast<std::size_t>(spans.count);
    }
  };
  double tOurs = 0, tTheirs = 0;  // medians
  kv_bench::Alternate(rounds, copy, runOurs, runTheirs, &tOurs, &tTheirs);
  std::printf("messages %zu, fields %zu/%zu\n", where.size(), oursFields, theirFields);
  kv_bench::Keep(oursFields + theirFields);
  // The ratio is their time over ours: 40 ms against 20 ms gives 2.0, which just meets kGoal.
  double ratio = kv_bench::Report("HTTP header corpus", "http-parser", all.size(), tOurs, tTheirs);
  kv_bench::Goals goals;
  goals.AtLeast("HTTP headers: http-parser time / ours, median of alternated rounds", ratio, kGoal);
  return goals.ExitCode();
}
