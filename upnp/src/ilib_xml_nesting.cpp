// Nesting check and inner text. Both walk the flat node list with an
// explicit stack, never by recursion, so any depth of nesting is safe.

#include <cstring>

#include "upnp/ilib_containers.h"
#include "upnp/ilib_xml.h"
#include "xml_blocks.h"

namespace {

bool SameName(const ILibXMLNode* a, const ILibXMLNode* b) {
  if (a->NameLength != b->NameLength) return false;
  if (a->Name == b->Name) return true;  // the end node of <x/>
  for (int i = 0; i < a->NameLength; ++i) {  // names are short
    if (a->Name[i] != b->Name[i]) return false;
  }
  return true;
}

// The node after `node`. A parsed list lies in consecutive records, so the
// record after it is tried first: the walk need not wait for each Next load.
inline ILibXMLNode* After(ILibXMLNode* node) {
  ILibXMLNode* next = node->Next;
  if (__builtin_expect(next == node + 1, 1)) return node + 1;
  return next;
}

}  // namespace

// The stack of open elements lives in the Parent links themselves: a push
// sets the node's Parent to the top, a pop goes back to the top's Parent.
// Nothing is allocated and nothing recurses, at any depth.
int ILibProcessXMLNodeList(ILibXMLNode* first) {
  ILibXMLNode* top = nullptr;
  for (ILibXMLNode* node = first; node; node = After(node)) {
    ilib_xml::PrefetchAhead(node);
    if (node->IsStartTag) {
      if (ILibXML_IsUnclosed(node)) return -3;
      node->Parent = top;
      top = node;
      continue;
    }
    ILibXMLNode* open = top;
    if (!open) return -1;
    top = open->Parent;
    if (!SameName(open, node)) return top ? -3 : -2;
    open->ClosingNode = node;
    node->OpeningNode = open;
    ILibXMLNode* next = node->Next;
    if (next && next->IsStartTag && !ILibXML_IsUnclosed(next)) open->NextSibling = next;
  }
  return top ? -3 : 0;
}

int ILibReadInnerXML(ILibXMLNode* node, char** text) {
  if (text) *text = nullptr;
  if (!node || !node->IsStartTag || ILibXML_IsUnclosed(node) || !text) return 0;
  ILibXMLNode* closing = node->ClosingNode;
  if (!closing) {
    void* stack = nullptr;
    ILibCreateStack(&stack);
    for (ILibXMLNode* n = node; n && !closing; n = n->Next) {
      if (ILibXML_IsUnclosed(n)) break;
      if (n->IsStartTag) {
        if (ILibPushStack(&stack, n) != 0) break;
        continue;
      }
      auto* open = static_cast<ILibXMLNode*>(ILibPopStack(&stack));
      if (!open) break;
      if (open == node) {
        if (SameName(open, n)) closing = n;
        break;
      }
    }
    ILibClearStack(&stack);
    if (!closing) return 0;
  }
  // The end node's Position is the "/" right after its "<".
  char* stop = closing->Position - 1;
  long length = stop - node->Position;
  *text = node->Position;
  return length > 0 ? static_cast<int>(length) : 0;
}
