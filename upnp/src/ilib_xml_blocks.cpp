/*
 * Keeps the nodes of a document in a chain of malloc'd blocks and frees them block by block. The
 * last node of a block links to the first node of the next, so readers follow Next across blocks
 * as one flat list. Close records how many nodes the last block holds, a count the destructor
 * needs to find the namespace tables, so it must run before the list is handed out.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_containers.h"
#include "xml_blocks.h"

namespace ilib_xml {

namespace {

constexpr int kMaxBlockNodes = 1 << 16;

NodeBlock* NewBlock(int capacity) {
  auto* b = static_cast<NodeBlock*>(
      std::malloc(kNodesOffset + sizeof(ILibXMLNode) * static_cast<std::size_t>(capacity)));
  if (!b) return nullptr;
  b->NextBlock = nullptr;
  b->Used = 0;
  b->Capacity = capacity;
  b->HasTables = 0;
  b->Nesting = 0;
  return b;
}

}  // namespace

// The flag is set in the first block alone, where the destructor reads it, so this needs the
// list's first node.
void MarkNamespaceTables(ILibXMLNode* first) {
  if (first) BlockOf(first)->HasTables = 1;
}

namespace {

void FreeNamespaceTable(HashTree* table) {
  if (!table) return;
  HashTreeEnumerator* e = ILibHashTree_GetEnumerator(table);
  while (e && ILibHashTree_MoveNext(e) == 0) {
    void* value = nullptr;
    ILibHashTree_GetValue(e, nullptr, nullptr, &value);
    std::free(value);
  }
  ILibHashTree_DestroyEnumerator(e);
  ILibDestroyHashTree(table);
}

}  // namespace

NodeAllocator::NodeAllocator(int expected) {
  if (expected < 16) expected = 16;
  if (expected > kMaxBlockNodes) expected = kMaxBlockNodes;
  nextCapacity_ = expected;
}

ILibXMLNode* NodeAllocator::AppendInNewBlock() {
  if (failed_) return nullptr;
  NodeBlock* b = NewBlock(nextCapacity_);
  if (!b) {
    failed_ = true;
    return nullptr;
  }
  // Doubling stops once a capacity has reached 65536; a first block of 100 nodes is followed by
  // blocks of 200 and 400.
  if (nextCapacity_ < kMaxBlockNodes) nextCapacity_ *= 2;
  ILibXMLNode* node = NodesOf(b);
  if (last_) {
    // The block left behind is counted as full, and its last node receives the link.
    last_->Used = last_->Capacity;
    NodesOf(last_)[last_->Capacity - 1].Next = node;
    last_->NextBlock = b;
  } else {
    first_ = b;
  }
  last_ = b;
  next_ = node + 1;
  limit_ = node + b->Capacity;
  return node;
}

ILibXMLNode* NodeAllocator::Close() {
  if (!last_) return nullptr;
  last_->Used = static_cast<int>(next_ - NodesOf(last_));
  if (last_->Used > 0) next_[-1].Next = nullptr;
  return first_->Used > 0 ? NodesOf(first_) : nullptr;
}

void NodeAllocator::FreeAll() {
  for (NodeBlock* b = first_; b;) {
    NodeBlock* next = b->NextBlock;
    std::free(b);
    b = next;
  }
  first_ = last_ = nullptr;
  next_ = limit_ = nullptr;
}

}  // namespace ilib_xml

void ILibDestructXMLNodeList(ILibXMLNode* first) {
  using namespace ilib_xml;
  if (!first) return;
  const bool tables = BlockOf(first)->HasTables != 0;
  for (NodeBlock* b = BlockOf(first); b;) {
    NodeBlock* next = b->NextBlock;
    ILibXMLNode* nodes = NodesOf(b);
    for (int i = 0; tables && i < b->Used; ++i) FreeNamespaceTable(nodes[i].NamespaceTable);
    std::free(b);
    b = next;
  }
}
