/*
 * Parses short documents and compares the resulting node list, links, attributes, namespaces and
 * decoded text with expected values. Doc owns a text buffer and the nodes parsed from it, and
 * small helpers flatten those nodes into strings or vectors, so that one comparison covers a whole
 * document. Links, inner text and attributes can be read straight after the parse, while the
 * namespace tests first run ILibProcessXMLNodeList and then ILibXML_BuildNamespaceLookupTable. The
 * escape tests work on plain buffers without a parse, and one of them checks the copying decoder
 * against a simple reference decoder.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "upnp/ilib_xml.h"

namespace {

using upnp_test::ExactCopy;

// Strings from the parser are a pointer and a length. Null becomes "", which covers the node of a
// text without tags, whose Name is null.
std::string S(const char* p, int n) { return p ? std::string(p, static_cast<std::size_t>(n)) : ""; }

// "<p:name" for start nodes, "/p:name" for end nodes, "<name/" for <name/>.
std::vector<std::string> Shape(ILibXMLNode* first) {
  std::vector<std::string> out;
  for (ILibXMLNode* n = first; n; n = n->Next) {
    std::string s = n->IsStartTag ? "<" : "/";
    if (n->Prefix) s += S(n->Prefix, n->PrefixLength) + ":";
    s += S(n->Name, n->NameLength);
    if (n->IsEmptyTag) s += "/";
    // None of the expected shapes contains "!", so a tag wrongly flagged as unclosed makes the
    // comparison fail.
    if (ILibXML_IsUnclosed(n)) s += "!";
    out.push_back(s);
  }
  return out;
}

// The null start value makes S return "" when there is no inner text. The text is copied into the
// result and the pointer is not freed.
std::string Inner(ILibXMLNode* n) {
  char* text = nullptr;
  int len = ILibReadInnerXML(n, &text);
  return S(text, len);
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Attributes in list order, "prefix:name".
Attrs AttributesOf(ILibXMLNode* n) {
  Attrs out;
  ILibXMLAttribute* list = ILibGetXMLAttributes(n);
  for (ILibXMLAttribute* a = list; a; a = a->Next) {
    // EXPECT rather than ASSERT: gtest's ASSERT macros need a void function, and carrying on
    // reaches the call that destroys the list.
    EXPECT_EQ(a->Parent, n);
    std::string name = a->Prefix ? S(a->Prefix, a->PrefixLength) + ":" : "";
    out.emplace_back(name + S(a->Name, a->NameLength), S(a->Value, a->ValueLength));
  }
  ILibDestructXMLAttributeList(list);
  return out;
}

// Matches the local name only, so "child" finds <c:child>, and the first match in document order
// wins. The result is null when nothing matches, and callers that dereference it rely on the
// element being there.
ILibXMLNode* Find(ILibXMLNode* first, const std::string& name) {
  for (ILibXMLNode* n = first; n; n = n->Next) {
    if (n->IsStartTag && S(n->Name, n->NameLength) == name) return n;
  }
  return nullptr;
}

// The destructor body runs before the members are destroyed, so the nodes are freed while buf
// still exists. Copying is deleted because two copies would free the same list.
struct Doc {
  explicit Doc(const std::string& text) : buf(text) {
    first = ILibParseXML(buf.data, 0, buf.length());
  }
  ~Doc() { ILibDestructXMLNodeList(first); }
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  ExactCopy buf;
  ILibXMLNode* first;
};

TEST(Xml, DeclarationRootChildAndEmptyElements) {
  for (const char* lead : {"", "  \r\n\t "}) {
    Doc d(std::string(lead) +
          "<?xml version=\"1.0\"?><root a=\"1\" b=\"2\"><c:child>hello</c:child><e1/><e2 /></root>");
    ASSERT_NE(d.first, nullptr);
    // An empty element gives two nodes, a start and an end, so code walking the list can treat
    // <e1/> like <e1></e1>. The XML declaration gives none.
    EXPECT_EQ(Shape(d.first), (std::vector<std::string>{"<root", "<c:child", "/c:child", "<e1/",
                                                        "/e1", "<e2/", "/e2", "/root"}));
    ASSERT_EQ(ILibProcessXMLNodeList(d.first), 0);
    ILibXMLNode* root = d.first;
    ILibXMLNode* child = Find(d.first, "child");
    ILibXMLNode* e1 = Find(d.first, "e1");
    // Inner text is the source as written: the space in "<e2 />" is still there.
    EXPECT_EQ(Inner(root), "<c:child>hello</c:child><e1/><e2 />");
    EXPECT_EQ(Inner(child), "hello");
    EXPECT_EQ(S(child->Prefix, child->PrefixLength), "c");
    EXPECT_EQ(child->Parent, root);
    EXPECT_EQ(child->NextSibling, e1);
    EXPECT_EQ(e1->NextSibling, Find(d.first, "e2"));
    EXPECT_EQ(root->Parent, nullptr);
    EXPECT_EQ(Inner(e1), "");
    EXPECT_EQ(Inner(Find(d.first, "e2")), "");
    EXPECT_EQ(root->ClosingNode->OpeningNode, root);
    // Attributes are listed last first. The expected lists in the other tests rely on this order
    // too.
    EXPECT_EQ(AttributesOf(root), (Attrs{{"b", "2"}, {"a", "1"}}));
  }
}

TEST(Xml, ProcessingResults) {
  // In these cases -1 means an end tag with nothing open and -3 means something was left open or
  // cut off. A wrong end name gives -2 when it meets the only open element, as in "<a></b>", but
  // -3 when an outer one is open too, as in "<a><b></a></b>".
  const std::pair<const char*, int> cases[] = {
      {"<a><b></b></a>", 0},
      {"<a><b></a></b>", -3},
      {"<a></b>", -2},
      {"</a>", -1},
      {"<a>", -3},
      {"<a><b>", -3},
      {"<a></a></a>", -1},
      {"<a><b x=\"1\"", -3},   // unclosed last tag
      {"<a></a", -3},          // unclosed end tag
      {"<a>text<", -3},
      {"<a><!-- no end </a>", -3},
      {"<a><![CDATA[ no end </a>", -3},
      {"<p:a></q:a>", 0},      // prefixes are not compared
      {"<a><!-- <b> --></a>", 0},
      {"<a/><b/>", 0},
  };
  for (const auto& c : cases) {
    Doc d(c.first);
    EXPECT_EQ(ILibProcessXMLNodeList(d.first), c.second) << c.first;
  }
  EXPECT_EQ(ILibProcessXMLNodeList(nullptr), 0);
}

TEST(Xml, TextWithoutTagsAndTagsWithoutElements) {
  // Text without a tag still gives one node, with no name and no successor. Processing reports -1
  // for it, while a null list reports 0.
  Doc plain("just text");
  ASSERT_NE(plain.first, nullptr);
  EXPECT_EQ(plain.first->Name, nullptr);
  EXPECT_EQ(plain.first->Next, nullptr);
  EXPECT_EQ(ILibProcessXMLNodeList(plain.first), -1);
  EXPECT_EQ(ILibGetXMLAttributes(plain.first), nullptr);
  EXPECT_EQ(Inner(plain.first), "");

  // These give no node at all, so first is null and the Doc destructor hands null to
  // ILibDestructXMLNodeList.
  for (const char* t : {"<?xml version=\"1.0\"?>", "<!-- c -->", "<!DOCTYPE x>", "<>", "</>", "< a>"}) {
    Doc d(t);
    EXPECT_EQ(d.first, nullptr) << t;
  }
  // A negative second or third argument, or a null buffer, must return null instead of being used
  // for reading.
  char doc[] = "<a/>";
  EXPECT_EQ(ILibParseXML(doc, -1, 4), nullptr);
  EXPECT_EQ(ILibParseXML(doc, 0, -1), nullptr);
  EXPECT_EQ(ILibParseXML(nullptr, 0, 4), nullptr);
}

TEST(Xml, CommentsCdataAndDoctypeGiveNoNodes) {
  // The DOCTYPE holds ">" both in a quoted entity value and at the end of inner declarations; only
  // the one after "]" may end it. The tags inside the comment and the processing instruction must
  // not become nodes either.
  Doc d(
      "<!DOCTYPE root [ <!ENTITY x \"a>b\"> <!ELEMENT root ANY> ]>"
      "<root><!-- a <fake> comment --><t><![CDATA[<b>x</b> ]]> ok</t><?pi <x> ?></root>");
  EXPECT_EQ(Shape(d.first), (std::vector<std::string>{"<root", "<t", "/t", "/root"}));
  ASSERT_EQ(ILibProcessXMLNodeList(d.first), 0);
  // The CDATA wrapper stays in the inner text, so a caller that wants the content must unwrap it.
  EXPECT_EQ(Inner(Find(d.first, "t")), "<![CDATA[<b>x</b> ]]> ok");
}

TEST(Xml, GreaterThanInTextAndValues) {
  // A ">" inside either kind of quotes must not end the tag, and one in text must not start
  // anything.
  Doc d("<item t=\"x>y\" u='>'><dc:title>Tom > Jerry</dc:title></item>");
  ASSERT_EQ(ILibProcessXMLNodeList(d.first), 0);
  ILibXMLNode* item = Find(d.first, "item");
  ILibXMLNode* title = Find(d.first, "title");
  EXPECT_EQ(Inner(title), "Tom > Jerry");
  // Position of a start node is the first byte after its tag, here the "T" of "Tom".
  EXPECT_EQ(*title->Position, 'T');
  EXPECT_EQ(AttributesOf(item), (Attrs{{"u", ">"}, {"t", "x>y"}}));
}

TEST(Xml, TagNames) {
  // A name stops at its second colon: "a:b:c" gives prefix "a" and name "b", and "c" appears
  // nowhere. Tabs and line ends before "/" or ">" are not part of the name.
  Doc d("<a:b:c x='1'><n\t/><m\r\n></m></a:b:c>");
  EXPECT_EQ(Shape(d.first),
            (std::vector<std::string>{"<a:b", "<n/", "/n", "<m", "/m", "/a:b"}));
  EXPECT_EQ(ILibProcessXMLNodeList(d.first), 0);
  // Long names, UTF-8 and control bytes inside them, prefixes past 16 bytes.
  const std::string utf8 = "\xc3\xb1" "and" "\xc3\xba\xe5\x90\x8d\xe5\x89\x8d\xe8\xa6\x81\xe7\xb4\xa0" "x";
  const std::string longPrefix(20, 'p');
  Doc u("<" + utf8 + " a=\"1\"><" + longPrefix + ":" + utf8 + "/><x\x01y/></" + utf8 + ">");
  EXPECT_EQ(Shape(u.first), (std::vector<std::string>{"<" + utf8, "<" + longPrefix + ":" + utf8 + "/",
                                                      "/" + longPrefix + ":" + utf8, "<x\x01y/",
                                                      "/x\x01y", "/" + utf8}));
  EXPECT_EQ(ILibProcessXMLNodeList(u.first), 0);
}

TEST(Xml, AttributeWords) {
  // Attributes need only the parse, so most of these tags can stay without an end. A word without
  // "=" becomes its own value, as flag does, and an unquoted value is accepted. A colon splits off
  // a prefix only in the name, so "http-get:*:" stays whole inside its value.
  struct Case {
    const char* tag;
    Attrs expected;
  } cases[] = {
      {"<a x=\"1\" y=\"2\"/>", {{"y", "2"}, {"x", "1"}}},
      {"<a xmlns:s=\"urn:s\" s:v=\"k\">", {{"s:v", "k"}, {"xmlns:s", "urn:s"}}},
      {"<a x=\"p q\" y='r s' z=\"t u\">", {{"z", "t u"}, {"y", "r s"}, {"x", "p q"}}},
      {"<a x='p \"q' y=\"r 's\">", {{"y", "r 's"}, {"x", "p \"q"}}},
      {"<res protocolInfo=\"http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_L3;DLNA.ORG_OP=01\">",
       {{"protocolInfo", "http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_L3;DLNA.ORG_OP=01"}}},
      {"<a xmlns=\"urn:schemas-upnp-org:device-1-0\">", {{"xmlns", "urn:schemas-upnp-org:device-1-0"}}},
      {"<a\tx=\"1\"\r\ny=\"2\"\n>", {{"y", "2"}, {"x", "1"}}},
      {"<a   x=\"1\"   >", {{"x", "1"}}},
      {"<a x=\"\" y=''>", {{"y", ""}, {"x", ""}}},
      {"<a flag>", {{"flag", "flag"}}},
      {"<a x=1>", {{"x", "1"}}},
      {"<p:a q:x=\"a=b\">", {{"q:x", "a=b"}}},
      {"<a>", {}},
      {"<a/>", {}},
  };
  for (const Case& c : cases) {
    Doc d(c.tag);
    ASSERT_NE(d.first, nullptr) << c.tag;
    EXPECT_EQ(AttributesOf(d.first), c.expected) << c.tag;
  }
  // More attributes than are read on the stack, between tabs and line ends.
  std::string many = "<a:b:c";
  Attrs manyExpected;
  for (int i = 0; i < 21; ++i) {
    // Even indexes are preceded by CR LF and odd ones by a tab. The space in values such as "v 3"
    // shows that a quoted value is not split at white space.
    many += (i % 2 ? "\t" : "\r\n") + ("k" + std::to_string(i)) + "=\"v " + std::to_string(i) + "\"";
    manyExpected.insert(manyExpected.begin(), {"k" + std::to_string(i), "v " + std::to_string(i)});
  }
  Doc m(many + ">");
  ASSERT_NE(m.first, nullptr);
  EXPECT_EQ(AttributesOf(m.first), manyExpected);
  EXPECT_EQ(AttributesOf(m.first), manyExpected) << "read again";
  Doc end("<a></a>");
  // The second node of this text is the end tag, which has no attributes and gives a null list.
  EXPECT_EQ(ILibGetXMLAttributes(end.first->Next), nullptr);
}

TEST(Xml, NamespacesDefaultPrefixedAndUnbound) {
  Doc d(
      "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp='urn:schemas-upnp-org:metadata-1-0/upnp/'>"
      "<item id=\"1\"><dc:title>T</dc:title><x:y xmlns:x=\"urn:x\"/></item></DIDL-Lite>");
  ASSERT_EQ(ILibProcessXMLNodeList(d.first), 0);
  // Comes after processing and before the first lookup.
  ILibXML_BuildNamespaceLookupTable(d.first);
  ILibXMLNode* title = Find(d.first, "title");
  ILibXMLNode* y = Find(d.first, "y");
  EXPECT_STREQ(ILibXML_LookupNamespace(title, "", 0), "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/");
  EXPECT_STREQ(ILibXML_LookupNamespace(title, "dc", 2), "http://purl.org/dc/elements/1.1/");
  EXPECT_STREQ(ILibXML_LookupNamespace(title, "upnp", 4), "urn:schemas-upnp-org:metadata-1-0/upnp/");
  // An unbound prefix gives an empty string, not null.
  EXPECT_STREQ(ILibXML_LookupNamespace(title, "zz", 2), "");
  // Declarations apply to the declaring element and what it contains: x is bound on y, so its
  // sibling title does not see it, while title does find dc on the root.
  EXPECT_STREQ(ILibXML_LookupNamespace(title, "x", 1), "");
  EXPECT_STREQ(ILibXML_LookupNamespace(y, "x", 1), "urn:x");
  EXPECT_STREQ(ILibXML_LookupNamespace(title->ClosingNode, "dc", 2), "http://purl.org/dc/elements/1.1/");
  // Reading the root's attributes again still gives the whole values.
  Attrs attrs = AttributesOf(d.first);
  ASSERT_EQ(attrs.size(), 3u);
  // The list runs backwards, so the last entry is xmlns, the first attribute in the source.
  EXPECT_EQ(attrs[2], (std::pair<std::string, std::string>{
                          "xmlns", "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/"}));
  EXPECT_EQ(attrs[1].second, "http://purl.org/dc/elements/1.1/");
}

TEST(Xml, EscapeAndUnescape) {
  const char* in = "a<>&\"'";
  // One byte for "a", then 4 + 4 + 5 + 6 + 6 for the five entities, makes 26. The terminator is
  // not counted, so the buffer needs 27.
  EXPECT_EQ(ILibXmlEscapeLength(in), 26);
  std::vector<char> out(27);
  EXPECT_EQ(ILibXmlEscape(out.data(), in), 26);
  EXPECT_STREQ(out.data(), "a&lt;&gt;&amp;&quot;&apos;");
  EXPECT_EQ(ILibInPlaceXmlUnEscape(out.data()), 6);
  EXPECT_STREQ(out.data(), in);
  // Only the five lower-case names with their semicolon are decoded; numeric references stay as
  // they are. Decoding is a single pass: "&amp;lt;" becomes "&lt;" and not "<".
  const std::pair<const char*, const char*> cases[] = {
      {"&amp", "&amp"}, {"&#60;", "&#60;"}, {"&#x3C;", "&#x3C;"}, {"&AMP;", "&AMP;"},
      {"&", "&"}, {"&amp;lt;", "&lt;"}, {"x&gt", "x&gt"}, {"&quot;&apos;", "\"'"},
      {"", ""}, {"no entity here", "no entity here"},
      {"Blue &amp; Night, Rain &lt;3&gt; end", "Blue & Night, Rain <3> end"},
      {"a&b&amp;c&", "a&b&c&"}, {"&amp;&amp;&amp;", "&&&"}, {"tail &apos;", "tail '"},
      {"&apo", "&apo"}, {"&quo", "&quo"}, {"&l", "&l"}, {"&g;", "&g;"}, {"&ap;", "&ap;"},
  };
  for (const auto& c : cases) {
    // The in-place form gets no length, so the text needs a terminator.
    ExactCopy buf(std::string(c.first) + '\0');
    int n = ILibInPlaceXmlUnEscape(buf.data);
    EXPECT_EQ(std::string(buf.data, static_cast<std::size_t>(n)), c.second) << c.first;
    EXPECT_EQ(buf.data[n], '\0');
    // The copying form reads only the given bytes (no terminator after
    // them) and writes at most one more.
    ExactCopy source{std::string(c.first)};
    // The "x" fill makes a forgotten terminator visible, because the byte at n would then still be
    // "x".
    ExactCopy copy(std::string(source.size + 1, 'x'));
    n = ILibXmlUnEscapeCopy(copy.data, source.data, source.length());
    EXPECT_EQ(std::string(copy.data, static_cast<std::size_t>(n)), c.second) << c.first;
    EXPECT_EQ(copy.data[n], '\0');
  }
  // Runs longer than a scan block on both sides of an entity.
  const std::string run(40, 'r');
  ExactCopy longSource(run + "&amp;" + run + "&lt");
  ExactCopy longOut(std::string(longSource.size + 1, 'x'));
  int n = ILibXmlUnEscapeCopy(longOut.data, longSource.data, longSource.length());
  EXPECT_EQ(std::string(longOut.data, static_cast<std::size_t>(n)), run + "&" + run + "&lt");
}

// The five entities decoded, anything else after "&" left as it stands.
std::string Decoded(const std::string& in) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // Moving past the whole entity keeps a decoded "&" from joining the bytes after it. compare
  // clips at the end of the text, so a cut entity there does not match and is copied byte by byte.
  for (std::size_t i = 0; i < in.size();) {
    bool hit = false;
    for (const auto& e : kEntities) {
      std::size_t n = std::char_traits<char>::length(e.first);
      if (in.compare(i, n, e.first) == 0) {
        out += e.second;
        i += n;
        hit = true;
        break;
      }
    }
    if (!hit) out += in[i++];
  }
  return out;
}

TEST(Xml, UnescapeCopyAtEveryLengthAndPlace) {
  // Each entity, a lone "&" and cut entities at every place of texts of
  // every length up to three scan blocks, where the block, word and last
  // bytes steps meet; only the given bytes may be read.
  const char* inserts[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&", "&am", "&apo", "&q"};
  // Length and place together give 1 + 2 + ... + 49 = 1225 combinations, times nine inserts makes
  // 11025 texts.
  for (std::size_t length = 0; length <= 48; ++length) {
    for (const char* insert : inserts) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text(length, 'v');
        // Running letters instead of one repeated byte, so that a byte copied from the wrong place
        // shows up. The period of 26 does not line up with blocks of 16.
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        text.insert(at, insert);
        ExactCopy source(text);
        ExactCopy out(std::string(text.size() + 1, 'x'));
        int n = ILibXmlUnEscapeCopy(out.data, source.data, source.length());
        ASSERT_EQ(std::string(out.data, static_cast<std::size_t>(n)), Decoded(text)) << text;
        ASSERT_EQ(out.data[n], '\0') << text;
      }
    }
  }
}

// Every start node: "name parent-name next-sibling-name inner-length", or
// "name unpaired" when the parse left it unpaired.
std::vector<std::string> Links(ILibXMLNode* first) {
  std::vector<std::string> out;
  for (ILibXMLNode* n = first; n; n = n->Next) {
    // A start tag cut off by the end of the text gets no line, which is why the "<b" case below
    // lists only r and a.
    if (!n->IsStartTag || ILibXML_IsUnclosed(n)) continue;
    std::string s = S(n->Name, n->NameLength);
    if (!n->ClosingNode) {
      out.push_back(s + " unpaired");
      continue;
    }
    s += " " + (n->Parent ? S(n->Parent->Name, n->Parent->NameLength) : std::string("-"));
    s += " " + (n->NextSibling ? S(n->NextSibling->Name, n->NextSibling->NameLength) : std::string("-"));
    s += " " + std::to_string(Inner(n).size());
    out.push_back(s);
  }
  return out;
}

TEST(Xml, ParsingLinksUpToTheFirstNestingFault) {
  // Elements closed before the fault keep their links, and those still open or opened later stay
  // unpaired. In the third case </c> does not match b, so d is unpaired although "<d></d>" is
  // balanced by itself. In the first case the inner length of r is 16 + 16 + 23 = 55.
  struct Case {
    const char* text;
    int result;
    std::vector<std::string> links;
  } cases[] = {
      {"<r><a x=\"1\" y='2'/><b>&lt;t&gt;</b><c><![CDATA[</c>]]></c></r>", 0,
       {"r - - 55", "a r b 0", "b r c 9", "c r - 16"}},
      {"<r><a/><b></b>tail", -3, {"r unpaired", "a r b 0", "b r - 0"}},
      {"<r><a></a><b></c><d></d></r>", -3, {"r unpaired", "a r b 0", "b unpaired", "d unpaired"}},
      {"<r></r><s><t/></s>", 0, {"r - s 0", "s - - 4", "t s - 0"}},
      {"<r><a></a></r></r><s></s>", -1, {"r - - 7", "a r - 0", "s unpaired"}},
      {"<r><a q='>'>x</a><b", -3, {"r unpaired", "a r - 1"}},
      {"<r><a>x</a><!-- no end", -3, {"r unpaired", "a r - 1"}},
  };
  for (const Case& c : cases) {
    Doc d(c.text);
    ASSERT_NE(d.first, nullptr) << c.text;
    // Read before ILibProcessXMLNodeList, so this shows what the parse alone linked. The two calls
    // after it must agree, so processing may be repeated.
    EXPECT_EQ(Links(d.first), c.links) << c.text;
    EXPECT_EQ(ILibProcessXMLNodeList(d.first), c.result) << c.text;
    EXPECT_EQ(ILibProcessXMLNodeList(d.first), c.result) << c.text << " asked again";
  }
}

TEST(Xml, AttributeCountsAroundTheFirstAllocation) {
  // 15, 16 and 17 lie on both sides of one boundary and 32 is twice it. A list that grows wrongly
  // would lose or reorder entries there.
  for (int count : {1, 15, 16, 17, 32}) {
    std::string tag = "<a";
    Attrs expected;
    for (int i = 0; i < count; ++i) {
      const char quote = i % 2 ? '\'' : '"';
      tag += " k" + std::to_string(i) + "=" + quote + "v" + std::to_string(i) + quote;
      expected.insert(expected.begin(), {"k" + std::to_string(i), "v" + std::to_string(i)});
    }
    Doc d(tag + "/>");
    ASSERT_NE(d.first, nullptr) << count;
    EXPECT_EQ(AttributesOf(d.first), expected) << count;
  }
}

TEST(Xml, HundredThousandDeepNestingIsSafe) {
  // Deep enough that code making one nested call per level could run out of stack, during the
  // parse, the processing, the table build or the clean-up.
  const int depth = 100000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</a>";
  {
    Doc d(text);
    // Inner text before processing: the parse paired the nodes already.
    EXPECT_EQ(Inner(d.first).size(), text.size() - 7);
    ASSERT_EQ(ILibProcessXMLNodeList(d.first), 0);
    EXPECT_EQ(Inner(d.first).size(), text.size() - 7);
    ILibXML_BuildNamespaceLookupTable(d.first);
    // Start tags follow one another down to the innermost element, so the walk stops where the
    // next node is an end tag.
    ILibXMLNode* deepest = d.first;
    while (deepest->Next && deepest->Next->IsStartTag) deepest = deepest->Next;
    EXPECT_STREQ(ILibXML_LookupNamespace(deepest, "p", 1), "");
    EXPECT_EQ(Inner(deepest), "x");
  }
  // Three bytes per level cuts the text right after the last start tag, leaving 100000 elements
  // open.
  Doc open(text.substr(0, static_cast<std::size_t>(depth) * 3));
  EXPECT_EQ(ILibProcessXMLNodeList(open.first), -3);
}

TEST(Xml, InnerTextWithoutMatchAndOfEndNodes) {
  Doc d("<a><b></c></a>");
  ILibXMLNode* b = Find(d.first, "b");
  EXPECT_EQ(Inner(b), "");  // before processing: no matching end
  // A non-null start value proves that the call itself sets the pointer to null for an end node.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(ILibReadInnerXML(b->Next, &text), 0);
  EXPECT_EQ(text, nullptr);
  // The end of a is still found although the tags inside it do not match.
  EXPECT_EQ(Inner(d.first), "<b></c>");
}

}  // namespace
