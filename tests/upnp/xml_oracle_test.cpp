// The node tree of every XML fixture against pugixml's: names, prefixes,
// order, attributes and leaf texts.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "test_support.h"
#include "upnp/ilib_xml.h"

namespace {

std::string S(const char* p, int n) { return p ? std::string(p, static_cast<std::size_t>(n)) : ""; }

// Entities and character references decoded, CDATA unwrapped, line ends as
// pugixml's default flags leave them; whitespace-only text counts as none.
std::string Normalise(std::string t) {
  // Runs in two passes: this loop handles what ILibInPlaceXmlUnEscape leaves alone (CDATA,
  // comments, numeric references), then that call decodes the named entities in the result.
  std::string out;
  for (std::size_t i = 0; i < t.size();) {
    // The opening marker is nine bytes and the closing one three. Jumping past the end copies the
    // content whole, so markup or "&#" inside it is not interpreted by this loop.
    if (t.compare(i, 9, "<![CDATA[") == 0) {
      std::size_t end = t.find("]]>", i + 9);
      out += t.substr(i + 9, end - i - 9);
      i = end + 3;
      continue;
    }
    if (t.compare(i, 4, "<!--") == 0) {
      i = t.find("-->", i + 4) + 3;
      continue;
    }
    if (t.compare(i, 2, "&#") == 0) {
      std::size_t semi = t.find(';', i);
      bool hex = t[i + 2] == 'x';
      // std::stoul stops at the semicolon, so the digits need not be cut out: "&#60;" skips two
      // bytes and reads 60 in base 10, "&#x3C;" skips three and reads 3C in base 16, also 60.
      unsigned long v = std::stoul(t.substr(i + (hex ? 3 : 2)), nullptr, hex ? 16 : 10);
      if (v < 0x80) out += static_cast<char>(v);
      i = semi + 1;
      continue;
    }
    out += t[i++];
  }
  std::vector<char> buf(out.begin(), out.end());
  buf.push_back('\0');
  int n = ILibInPlaceXmlUnEscape(buf.data());
  std::string r;
  for (int i = 0; i < n; ++i) {
    // Only the CR of a CR LF pair is dropped, so "a\r\nb" becomes "a\nb". Testing i + 1 < n first
    // keeps the look-ahead inside the decoded bytes.
    if (buf[static_cast<std::size_t>(i)] == '\r' && i + 1 < n && buf[static_cast<std::size_t>(i) + 1] == '\n') continue;
    r += buf[static_cast<std::size_t>(i)];
  }
  if (r.find_first_not_of(" \t\r\n") == std::string::npos) r.clear();
  return r;
}

// One line per element in document order. "<r a="1"><b>x</b></r>" gives "0 r @a=1" and "1 b = x";
// both walkers must build exactly this format.
struct Flat {
  std::vector<std::string> lines;
};

// Siblings of the starting node are not visited, which matches the single document element that
// WalkPugi starts from.
void Walk(ILibXMLNode* node, int depth, Flat* out) {
  // Iterative preorder walk over Parent/NextSibling links.
  struct Item {
    ILibXMLNode* n;
    int depth;
  };
  std::vector<Item> stack{{node, depth}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    ILibXMLNode* n = it.n;
    std::string line = std::to_string(it.depth) + " ";
    if (n->Prefix) line += S(n->Prefix, n->PrefixLength) + ":";
    line += S(n->Name, n->NameLength);
    std::vector<std::string> attrs;
    // The list comes in reverse source order, so inserting at the front restores the order pugixml
    // reports. It is destroyed once its strings are copied.
    ILibXMLAttribute* list = ILibGetXMLAttributes(n);
    for (ILibXMLAttribute* a = list; a; a = a->Next) {
      std::string name = a->Prefix ? S(a->Prefix, a->PrefixLength) + ":" : "";
      attrs.insert(attrs.begin(), name + S(a->Name, a->NameLength) + "=" +
                                      Normalise(S(a->Value, a->ValueLength)));
    }
    ILibDestructXMLAttributeList(list);
    for (const auto& a : attrs) line += " @" + a;
    // Nodes form one flat list, so the next node is a child only if it is a start tag whose Parent
    // is n; after a leaf comes an end tag.
    ILibXMLNode* firstChild =
        (n->Next && n->Next->IsStartTag && n->Next->Parent == n) ? n->Next : nullptr;
    if (!firstChild) {
      char* text = nullptr;
      int len = ILibReadInnerXML(n, &text);
      line += " = " + Normalise(S(text, len));
    }
    out->lines.push_back(line);
    std::vector<Item> children;
    for (ILibXMLNode* c = firstChild; c; c = c->NextSibling) children.push_back({c, it.depth + 1});
    // Pushed last to first, so that the first child is popped next and its whole subtree is
    // written before its sibling.
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
  }
}

void WalkPugi(const pugi::xml_node& root, Flat* out) {
  struct Item {
    pugi::xml_node n;
    int depth;
  };
  std::vector<Item> stack{{root, 0}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    std::string line = std::to_string(it.depth) + " " + it.n.name();
    for (pugi::xml_attribute a : it.n.attributes()) {
      line += std::string(" @") + a.name() + "=" + a.value();
    }
    bool leaf = !it.n.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; });
    if (leaf) {
      std::string text;
      // A comment or CDATA section splits text into several nodes. Joining them gives "ab" for
      // "a<!-- c -->b", as Normalise does.
      for (pugi::xml_node c : it.n.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
      }
      if (text.find_first_not_of(" \t\r\n") == std::string::npos) text.clear();
      line += " = " + text;
    }
    out->lines.push_back(line);
    std::vector<Item> children;
    for (pugi::xml_node c : it.n.children()) {
      if (c.type() == pugi::node_element) children.push_back({c, it.depth + 1});
    }
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
  }
}

TEST(XmlOracle, FixtureTreesMatchPugixml) {
  auto files = upnp_test::FixtureFiles("xml");
  // Without a minimum, an empty fixture list would pass with nothing compared.
  ASSERT_GE(files.size(), 12u);
  int compared = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    std::string text = upnp_test::ReadFile(f);
    pugi::xml_document doc;
    std::string pugiCopy = text;
    bool pugiOk = doc.load_buffer(pugiCopy.data(), pugiCopy.size());
    upnp_test::ExactCopy buf(text);
    ILibXMLNode* first = ILibParseXML(buf.data, 0, buf.length());
    int rc = ILibProcessXMLNodeList(first);
    EXPECT_TRUE(pugiOk);
    EXPECT_EQ(rc, 0);
    if (pugiOk && rc == 0 && first) {
      Flat ours, theirs;
      Walk(first, 0, &ours);
      WalkPugi(doc.document_element(), &theirs);
      EXPECT_EQ(ours.lines, theirs.lines);
      ++compared;
    }
    ILibDestructXMLNodeList(first);
  }
  // Catches a file that parsed to no nodes: a null list processes to 0, so the two checks above
  // would accept it.
  EXPECT_EQ(compared, static_cast<int>(files.size()));
}

}  // namespace
