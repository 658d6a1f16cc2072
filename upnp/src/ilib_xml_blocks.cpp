#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_containers.h"
#include "xml_blocks.h"

namespace ilib_xml {

namespace {

constexpr std::size_t kNodesOffset = (sizeof(NodeBlock) + alignof(ILibXMLNode) - 1) /
                                     alignof(ILibXMLNode) * alignof(ILibXMLNode);
constexpr int kMaxBlockNodes = 1 << 16;

NodeBlock* NewBlock(int capacity) {
  auto* b = static_cast<NodeBlock*>(
      std::malloc(kNodesOffset + sizeof(ILibXMLNode) * static_cast<std::size_t>(capacity)));
  if (!b) return nullptr;
  b->NextBlock = nullptr;
  b->Used = 0;
  b->Capacity = capacity;
  b->HasTables = 0;
  return b;
}

}  // namespace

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

ILibXMLNode* NodesOf(NodeBlock* block) {
  return static_cast<ILibXMLNode*>(static_cast<void*>(reinterpret_cast<char*>(block) + kNodesOffset));
}

NodeBlock* BlockOf(ILibXMLNode* first) {
  return static_cast<NodeBlock*>(static_cast<void*>(reinterpret_cast<char*>(first) - kNodesOffset));
}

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
  if (nextCapacity_ < kMaxBlockNodes) nextCapacity_ *= 2;
  if (last_) {
    last_->NextBlock = b;
  } else {
    first_ = b;
  }
  last_ = b;
  return Link(NodesOf(last_) + last_->Used++);
}

ILibXMLNode* NodeAllocator::First() const {
  return (first_ && first_->Used > 0) ? NodesOf(first_) : nullptr;
}

void NodeAllocator::FreeAll() {
  for (NodeBlock* b = first_; b;) {
    NodeBlock* next = b->NextBlock;
    std::free(b);
    b = next;
  }
  first_ = last_ = nullptr;
  previous_ = nullptr;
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
