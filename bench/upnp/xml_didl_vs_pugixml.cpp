// DIDL-Lite Browse result: ILibParseXML + ILibProcessXMLNodeList + a walk
// reading every attribute and leaf text, against pugixml's
// load_buffer_inplace (default flags) + the same walk. pugixml decodes the
// entities while it parses; our walk copies every value and leaf it reads
// unescaping it (ILibXmlUnEscapeCopy), as the media object builder does,
// and both sides must give the same decoded text. Copies of the input are
// made outside the timing. After one warm-up run of each side, the sides
// take turns (the first one swapping every round) and the median of each
// side's rounds is compared.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench_support.h"
#include "upnp/ilib_xml.h"

namespace {

struct Counts {
  std::size_t elements = 0;
  std::size_t attributes = 0;
  std::size_t bytes = 0;  // names and decoded values
  std::size_t valueBytes = 0;  // decoded values and leaf texts
  std::size_t checksum = 0;    // of the decoded values and leaf texts, in any order
};

// Our attribute lists come in reverse order, so the values are summed.
void CountValue(const char* text, std::size_t length, Counts* c) {
  c->bytes += length;
  c->valueBytes += length;
  std::size_t h = length;
  for (std::size_t i = 0; i < length; i += 8) h = h * 31 + static_cast<unsigned char>(text[i]);
  c->checksum += h;
}

// The value copied into `scratch` unescaped and zero-terminated, as the
// media object builder copies each text it keeps.
void Decode(const char* value, int length, std::vector<char>* scratch, Counts* c) {
  const std::size_t n = static_cast<std::size_t>(length);
  if (scratch->size() <= n) scratch->resize(n + 1);
  int decoded = ILibXmlUnEscapeCopy(scratch->data(), value, length);
  CountValue(scratch->data(), static_cast<std::size_t>(decoded), c);
}

// Preorder over the element tree (first child, then next siblings), as the
// pugixml side walks its tree.
void Visit(ILibXMLNode* n, std::vector<char>* scratch, Counts* c) {
  ++c->elements;
  ILibXMLAttribute* attrs = ILibGetXMLAttributes(n);
  for (ILibXMLAttribute* a = attrs; a; a = a->Next) {
    ++c->attributes;
    c->bytes += static_cast<std::size_t>(a->NameLength);
    Decode(a->Value, a->ValueLength, scratch, c);
  }
  ILibDestructXMLAttributeList(attrs);
  if (n->Next == n->ClosingNode) {  // a leaf
    char* text = nullptr;
    int length = ILibReadInnerXML(n, &text);
    if (length > 0) Decode(text, length, scratch, c);
  }
}

Counts WalkOurs(ILibXMLNode* root) {
  Counts c;
  std::vector<char> scratch(4096);
  ILibXMLNode* n = root;
  while (n) {
    Visit(n, &scratch, &c);
    if (n->Next != n->ClosingNode) {  // descend to the first child
      n = n->Next;
      continue;
    }
    while (n && !n->NextSibling) n = n->Parent;  // climb to the next sibling
    n = n ? n->NextSibling : nullptr;
  }
  return c;
}

struct PugiWalker : pugi::xml_tree_walker {
  Counts c;
  bool for_each(pugi::xml_node& n) override {
    if (n.type() != pugi::node_element) return true;
    ++c.elements;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      ++c.attributes;
      c.bytes += std::strlen(a.name());
      CountValue(a.value(), std::strlen(a.value()), &c);
    }
    if (!n.first_child() || (n.first_child().type() == pugi::node_pcdata &&
                             !n.first_child().next_sibling())) {
      const char* text = n.child_value();
      CountValue(text, std::strlen(text), &c);
    }
    return true;
  }
};

// Ours half as fast again as pugixml, unescaping included.
constexpr double kGoal = 1.5;

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : KV_BENCH_DIDL;
  const std::string text = kv_bench::ReadFile(path);
  if (text.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 41;
  if (rounds < 1) {
    std::fprintf(stderr, "rounds must be 1 or more\n");
    return 1;
  }
  std::vector<char> buf(text.size() + 1);
  auto copy = [&] { std::memcpy(buf.data(), text.data(), text.size() + 1); };

  Counts ours, theirs;
  auto runOurs = [&] {
    ILibXMLNode* first = ILibParseXML(buf.data(), 0, static_cast<int>(text.size()));
    if (ILibProcessXMLNodeList(first) != 0) {
      std::fprintf(stderr, "processing failed\n");
      std::exit(1);
    }
    ours = WalkOurs(first);
    ILibDestructXMLNodeList(first);
  };
  auto runTheirs = [&] {
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(buf.data(), text.size())) {
      std::fprintf(stderr, "pugixml failed\n");
      std::exit(1);
    }
    PugiWalker w;
    doc.traverse(w);
    theirs = w.c;
  };
  auto timed = [&](const std::function<void()>& run) {
    return [&, run] {
      copy();
      auto t0 = std::chrono::steady_clock::now();
      run();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
  };
  auto seconds = kv_bench::TakeTurns(rounds, {timed(runOurs), timed(runTheirs)});
  const std::vector<double>& tOurs = seconds[0];
  const std::vector<double>& tTheirs = seconds[1];
  std::printf("elements %zu/%zu, attributes %zu/%zu, decoded value bytes %zu/%zu\n",
              ours.elements, theirs.elements, ours.attributes, theirs.attributes,
              ours.valueBytes, theirs.valueBytes);
  if (ours.elements != theirs.elements || ours.attributes != theirs.attributes ||
      ours.valueBytes != theirs.valueBytes || ours.checksum != theirs.checksum ||
      ours.bytes == 0) {
    std::fprintf(stderr, "the two walks disagree\n");
    return 1;
  }
  kv_bench::Keep(ours.bytes + theirs.bytes);
  std::printf("median of %d rounds after a warm-up (fastest: kvupnp %.3f ms, pugixml %.3f ms)\n",
              rounds, *std::min_element(tOurs.begin(), tOurs.end()) * 1e3,
              *std::min_element(tTheirs.begin(), tTheirs.end()) * 1e3);
  double ratio = kv_bench::Report("DIDL-Lite parse and walk", "pugixml", text.size(),
                                  kv_bench::Median(tOurs), kv_bench::Median(tTheirs));
  kv_bench::Goals goals;
  goals.AtLeast("DIDL-Lite walk with unescaping: pugixml time / ours, median", ratio, kGoal);
  return goals.ExitCode();
}
