// Pairing of start and end nodes while the tokeniser appends them, so that
// the list is linked in the same pass that writes it. Internal to the XML
// module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "upnp/ilib_xml.h"

namespace ilib_xml {

// The word of type W at `p`, read whole whatever its alignment.
template <typename W>
inline W WordAt(const char* p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the `n` bytes at `a` and `b` are equal. Names are short: up to
// sixteen bytes take two overlapping word compares that read nothing
// outside them.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8 && n <= 16) {
    return WordAt<std::uint64_t>(a) == WordAt<std::uint64_t>(b) &&
           WordAt<std::uint64_t>(a + n - 8) == WordAt<std::uint64_t>(b + n - 8);
  }
  if (n >= 4 && n < 8) {
    return WordAt<std::uint32_t>(a) == WordAt<std::uint32_t>(b) &&
           WordAt<std::uint32_t>(a + n - 4) == WordAt<std::uint32_t>(b + n - 4);
  }
  if (n > 16) return std::memcmp(a, b, n) == 0;
  return n == 0 || (a[0] == b[0] && a[n - 1] == b[n - 1] && (n < 3 || a[1] == b[1]));
}

inline bool SameName(const ILibXMLNode* a, const ILibXMLNode* b) {
  if (a->NameLength != b->NameLength) return false;
  if (a->Name == b->Name) return true;  // the end node of <x/>
  if (!a->Name || !b->Name) return false;  // the all-zero node
  return SameBytes(a->Name, b->Name, static_cast<std::size_t>(a->NameLength));
}

// Fed every node in document order. The stack of open elements lives in
// the Parent links themselves: a push sets the node's Parent to the top, a
// pop goes back to the top's Parent. At the first fault linking stops and
// its code is kept (the codes of ILibProcessXMLNodeList).
class NestingLinker {
 public:
  void Start(ILibXMLNode* node) {
    if (result_) return;
    if (ILibXML_IsUnclosed(node)) {
      result_ = -3;
      return;
    }
    if (closed_) closed_->NextSibling = node;
    closed_ = nullptr;
    node->Parent = top_;
    top_ = node;
  }
  void End(ILibXMLNode* node) {
    if (result_) return;
    ILibXMLNode* open = top_;
    if (!open) {
      result_ = -1;
      return;
    }
    top_ = open->Parent;
    if (!SameName(open, node)) {
      result_ = top_ ? -3 : -2;
      return;
    }
    open->ClosingNode = node;
    node->OpeningNode = open;
    closed_ = open;
  }
  // The innermost open element while no fault was met, else NULL.
  ILibXMLNode* Open() const { return result_ ? nullptr : top_; }
  // End() for the end node of Open(), its name already compared.
  void EndOpen(ILibXMLNode* node) {
    ILibXMLNode* open = top_;
    top_ = open->Parent;
    open->ClosingNode = node;
    node->OpeningNode = open;
    closed_ = open;
  }
  // 0 when every element was closed in order, else the first fault's code.
  int Result() const { return result_ ? result_ : (top_ ? -3 : 0); }

 private:
  ILibXMLNode* top_ = nullptr;
  ILibXMLNode* closed_ = nullptr;  // just closed: the next start node is its sibling
  int result_ = 0;
};

}  // namespace ilib_xml
