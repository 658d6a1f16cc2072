// Nesting check and inner text. Both walk the flat node list with an
// explicit stack, never by recursion, so any depth of nesting is safe.

#include <cstring>

#include "upnp/ilib_containers.h"
#include "upnp/ilib_xml.h"

namespace {

bool SameName(const ILibXMLNode* a, const ILibXMLNode* b) {
  if (a->NameLength != b->NameLength) return false;
  for (int i = 0; i < a->NameLength; ++i) {  // names are short
    if (a->Name[i] != b->Name[i]) return false;
  }
  return true;
}

}  // namespace

// The stack of open elements lives in the Parent links themselves: a push
// sets the node's Parent to the top, a pop goes back to the top's Parent.
// Nothing is allocated and nothing recurses, at any depth.
int ILibProcessXMLNodeList(ILibXMLNode* first) {
  ILibXMLNode* top = nullptr;
  for (ILibXMLNode* node = first; node; node = node->Next) {
    if (ILibXML_IsUnclosed(node)) return -3;
    if (node->IsStartTag) {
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
    if (node->Next && node->Next->IsStartTag && !ILibXML_IsUnclosed(node->Next)) {
      open->NextSibling = node->Next;
    }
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
