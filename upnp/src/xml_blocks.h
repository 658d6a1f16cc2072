// Node records of a parsed document come in blocks; the first node of a list
// is the first record of its first block. Internal to the XML module.
#pragma once

#include "upnp/ilib_xml.h"

namespace ilib_xml {

struct NodeBlock {
  NodeBlock* NextBlock;
  int Used;
  int Capacity;
  int HasTables;  // first block: namespace tables were built for the list
};

ILibXMLNode* NodesOf(NodeBlock* block);

class NodeAllocator {
 public:
  explicit NodeAllocator(int expected);
  // A zeroed node appended after the previous one, or NULL.
  ILibXMLNode* Append() {
    if (!last_ || last_->Used == last_->Capacity) return AppendInNewBlock();
    return Link(NodesOf(last_) + last_->Used++);
  }
  ILibXMLNode* First() const;
  // Frees every block (the parse gives up, or appended nothing).
  void FreeAll();
  bool Failed() const { return failed_; }

 private:
  ILibXMLNode* AppendInNewBlock();
  ILibXMLNode* Link(ILibXMLNode* node) {
    // Field by field: a block clear of this size is slower than the stores.
    node->Name = nullptr;
    node->NameLength = 0;
    node->Prefix = nullptr;
    node->PrefixLength = 0;
    node->IsStartTag = 0;
    node->IsEmptyTag = 0;
    node->Position = nullptr;
    node->NamespaceTable = nullptr;
    node->Next = nullptr;
    node->Parent = nullptr;
    node->NextSibling = nullptr;
    node->ClosingNode = nullptr;
    node->OpeningNode = nullptr;
    if (previous_) previous_->Next = node;
    previous_ = node;
    return node;
  }

  NodeBlock* first_ = nullptr;
  NodeBlock* last_ = nullptr;
  ILibXMLNode* previous_ = nullptr;
  int nextCapacity_;
  bool failed_ = false;
};

// The block that holds the first node of a list.
NodeBlock* BlockOf(ILibXMLNode* first);
// Notes on the list that its nodes may own namespace tables.
void MarkNamespaceTables(ILibXMLNode* first);

}  // namespace ilib_xml
