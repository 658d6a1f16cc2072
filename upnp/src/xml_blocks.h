// Node records of a parsed document come in blocks; the first node of a list
// is the first record of its first block. Internal to the XML module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "upnp/ilib_xml.h"

namespace ilib_xml {

// Node records are read and written in order, many more than the caches
// hold: asking for the ones `kAhead` records further saves waiting for them.
// A hint only, never a fault, also past the end of a block.
constexpr std::size_t kAhead = 32;
inline void PrefetchAhead(const ILibXMLNode* node) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(node) +
                                                   kAhead * sizeof(ILibXMLNode)),
                     1);
}

struct NodeBlock {
  NodeBlock* NextBlock;
  int Used;
  int Capacity;
  int HasTables;  // first block: namespace tables were built for the list
  int Nesting;    // first block: the nesting result, found while parsing
};

constexpr std::size_t kNodesOffset = (sizeof(NodeBlock) + alignof(ILibXMLNode) - 1) /
                                     alignof(ILibXMLNode) * alignof(ILibXMLNode);

inline ILibXMLNode* NodesOf(NodeBlock* block) {
  return static_cast<ILibXMLNode*>(static_cast<void*>(reinterpret_cast<char*>(block) + kNodesOffset));
}

// The block that holds the first node of a list.
inline NodeBlock* BlockOf(ILibXMLNode* first) {
  return static_cast<NodeBlock*>(static_cast<void*>(reinterpret_cast<char*>(first) - kNodesOffset));
}

// Appends nodes in document order. Each record is written once, whole, with
// Next already pointing at the record after it; Close() mends the last one.
class NodeAllocator {
 public:
  explicit NodeAllocator(int expected);
  // A node appended after the previous one with the given fields and every
  // link NULL, or NULL when memory ran out.
  ILibXMLNode* Append(char* name, int nameLength, char* prefix, int prefixLength, int isStartTag,
                      int isEmptyTag, char* position) {
    ILibXMLNode* node = next_ != limit_ ? next_++ : AppendInNewBlock();
    if (!node) return nullptr;
    PrefetchAhead(node);
    *node = ILibXMLNode{name,       prefix,       position,   node + 1,   nullptr, nullptr, nullptr,
                        nameLength, prefixLength, isStartTag, isEmptyTag, nullptr, nullptr};
    return node;
  }
  // Ends the list: the last node's Next is NULL and block counts are right.
  // Answers the first node, NULL when none was appended.
  ILibXMLNode* Close();
  // Frees every block (the parse gives up, or appended nothing).
  void FreeAll();
  bool Failed() const { return failed_; }

 private:
  ILibXMLNode* AppendInNewBlock();

  NodeBlock* first_ = nullptr;
  NodeBlock* last_ = nullptr;
  ILibXMLNode* next_ = nullptr;
  ILibXMLNode* limit_ = nullptr;
  int nextCapacity_;
  bool failed_ = false;
};

// Notes on the list that its nodes may own namespace tables.
void MarkNamespaceTables(ILibXMLNode* first);

}  // namespace ilib_xml
