// Nesting result and inner text. Inner text of an element the parse could
// not pair walks the flat node list with an explicit stack, never by
// recursion, so any depth of nesting is safe.

#include <cstring>

#include "upnp/ilib_containers.h"
#include "upnp/ilib_xml.h"
#include "xml_blocks.h"
#include "xml_nesting.h"

using ilib_xml::SameName;

// The list was paired and linked as it was parsed; the result lies beside it.
int ILibProcessXMLNodeList(ILibXMLNode* first) {
  return first ? ilib_xml::BlockOf(first)->Nesting : 0;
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
