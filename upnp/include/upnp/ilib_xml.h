// In-place XML reader: the text is cut into a flat list of start and end
// nodes that point into it, then nesting is checked and linked. Nothing is
// copied, except namespace texts. Comments, processing instructions and
// <!DOCTYPE ...> give no node; CDATA sections are character data.
#pragma once

struct HashTree;

// The ints lie together, so that a record has no padding.
struct ILibXMLNode {
  char* Name;  // local name, without prefix; not zero-terminated
  char* Prefix;  // NULL when none
  // Start node: the character right after the tag's ">". End node: the
  // character right after its "<". The end node of <x/> shares its start
  // node's value.
  char* Position;
  ILibXMLNode* Next;
  ILibXMLNode* Parent;
  ILibXMLNode* NextSibling;
  ILibXMLNode* ClosingNode;
  int NameLength;
  int PrefixLength;
  int IsStartTag;  // -1 start tag, 0 end tag
  int IsEmptyTag;  // -1 on the start node of <x/>
  ILibXMLNode* OpeningNode;
  HashTree* NamespaceTable;
};

// When the text ends inside a tag, comment, CDATA section or declaration, the
// list ends with a start node of empty name; processing then answers -3.
inline bool ILibXML_IsUnclosed(const ILibXMLNode* node) {
  return node->IsStartTag && node->NameLength == 0;
}

struct ILibXMLAttribute {
  char* Name;
  int NameLength;
  char* Prefix;
  int PrefixLength;
  ILibXMLNode* Parent;
  char* Value;  // without its quotes
  int ValueLength;
  ILibXMLAttribute* Next;
};

// The node list of the `length` bytes at document + offset. A text without
// "<" gives one node with every field zero; a text with tags but no element
// gives NULL (also for bad arguments or no memory). The document is not
// changed and must outlive the list. Nodes are allocated in blocks: pass the
// first node to ILibDestructXMLNodeList. Start and end nodes are paired and
// parents and siblings linked while parsing, up to the first nesting fault.
ILibXMLNode* ILibParseXML(char* document, int offset, int length);

// The nesting result of the list whose first node is `first`: 0 when well
// nested (also for NULL); -1 an end tag with nothing open; -2 an end tag of
// another name with no further element open; -3 names differ with further
// elements open, elements still open at the end, or an unclosed last tag.
// Prefixes are not compared.
int ILibProcessXMLNodeList(ILibXMLNode* first);

// The attributes of a start tag, last one first; NULL for end nodes and
// tags without attributes. Tabs, line ends and zero bytes inside the tag are
// turned into spaces in the document. Each value is protected by its own
// quote character. One allocation per list: free it with
// ILibDestructXMLAttributeList on the first attribute.
ILibXMLAttribute* ILibGetXMLAttributes(ILibXMLNode* node);

// The raw text between a start tag and its matching end tag (tags, entities
// and CDATA markup included); 0 and NULL for an end node or an element
// without a matching end tag.
int ILibReadInnerXML(ILibXMLNode* node, char** text);

// Gives every start node a NamespaceTable with the namespaces its tag
// declares ("xmlns" for the default one). The texts are copies owned by the
// node list. `first` is the first node ILibParseXML returned.
void ILibXML_BuildNamespaceLookupTable(ILibXMLNode* first);
// The namespace bound to the prefix at the node or its ancestors; a prefix
// length of 0 asks for the default namespace; "" when unbound.
const char* ILibXML_LookupNamespace(ILibXMLNode* node, const char* prefix, int prefixLength);

void ILibDestructXMLNodeList(ILibXMLNode* first);
void ILibDestructXMLAttributeList(ILibXMLAttribute* first);

// Writes `input` with & < > " ' as entities and a zero byte; answers the
// length without it. ILibXmlEscapeLength gives that length (allocate one more).
int ILibXmlEscape(char* output, const char* input);
int ILibXmlEscapeLength(const char* input);
// Replaces &lt; &gt; &amp; &quot; &apos; in place, zero-terminates and answers
// the new length. Other "&" sequences, numeric references included, stay.
int ILibInPlaceXmlUnEscape(char* text);
// The same while copying: the `length` bytes at `text` (no terminator
// needed) written to `out` unescaped, then a zero byte; answers the new
// length. `out` holds length + 1 bytes and does not overlap `text`.
int ILibXmlUnEscapeCopy(char* out, const char* text, int length);
