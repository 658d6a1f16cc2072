/*
 * Implements a doubly linked list of caller-owned data pointers with a running count. Nodes
 * remember their list, so insertion and removal beside a node need only the node, and Head, Tail
 * and Count are updated together with the links. Adding returns 0, or -1 on a null argument or
 * failed allocation, with the list unchanged. Removing a node or destroying the list frees nodes
 * but never the data.
 */
#include <cstdlib>

#include "upnp/ilib_containers.h"

namespace {

LinkedListNode* NewNode(LinkedList* list, void* data) {
  // Zeroed memory leaves both links null, so callers set only the sides that have a neighbour.
  auto* node = static_cast<LinkedListNode*>(std::calloc(1, sizeof(LinkedListNode)));
  if (!node) return nullptr;
  node->Data = data;
  node->List = list;
  return node;
}

}  // namespace

LinkedList* ILibLinkedList_Create() {
  return static_cast<LinkedList*>(std::calloc(1, sizeof(LinkedList)));
}

int ILibLinkedList_AddHead(LinkedList* list, void* data) {
  if (!list) return -1;
  LinkedListNode* node = NewNode(list, data);
  if (!node) return -1;
  node->Next = list->Head;
  if (list->Head) {
    list->Head->Previous = node;
  } else {
    // In an empty list the new node is both head and tail.
    list->Tail = node;
  }
  list->Head = node;
  ++list->Count;
  return 0;
}

int ILibLinkedList_AddTail(LinkedList* list, void* data) {
  if (!list) return -1;
  LinkedListNode* node = NewNode(list, data);
  if (!node) return -1;
  node->Previous = list->Tail;
  if (list->Tail) {
    list->Tail->Next = node;
  } else {
    list->Head = node;
  }
  list->Tail = node;
  ++list->Count;
  return 0;
}

int ILibLinkedList_InsertBefore(LinkedListNode* at, void* data) {
  // A node without a list is refused, since Head and Count could not be kept right.
  if (!at || !at->List) return -1;
  LinkedList* list = at->List;
  LinkedListNode* node = NewNode(list, data);
  if (!node) return -1;
  node->Next = at;
  node->Previous = at->Previous;
  if (at->Previous) {
    // The old predecessor is relinked before at->Previous is overwritten, because it is reached
    // through that field. Inserting X before B in A-B gives A-X-B.
    at->Previous->Next = node;
  } else {
    list->Head = node;
  }
  at->Previous = node;
  ++list->Count;
  return 0;
}

int ILibLinkedList_InsertAfter(LinkedListNode* at, void* data) {
  if (!at || !at->List) return -1;
  LinkedList* list = at->List;
  LinkedListNode* node = NewNode(list, data);
  if (!node) return -1;
  node->Previous = at;
  node->Next = at->Next;
  if (at->Next) {
    at->Next->Previous = node;
  } else {
    // With no successor, at was the tail and the new node takes its place.
    list->Tail = node;
  }
  at->Next = node;
  ++list->Count;
  return 0;
}

void ILibLinkedList_Remove(LinkedListNode* node) {
  if (!node) return;
  LinkedList* list = node->List;
  if (node->Previous) node->Previous->Next = node->Next;
  if (node->Next) node->Next->Previous = node->Previous;
  if (list) {
    // Both tests can hold: removing the only node sets Head and Tail to null. The node pointer is
    // dead after this call.
    if (list->Head == node) list->Head = node->Next;
    if (list->Tail == node) list->Tail = node->Previous;
    --list->Count;
  }
  std::free(node);
}

void ILibLinkedList_Remove_ByData(LinkedList* list, void* data) {
  if (!list) return;
  LinkedListNode* node = list->Head;
  while (node) {
    // Read before the removal frees the node. The walk goes on after a match, so duplicates of
    // data are removed too.
    LinkedListNode* next = node->Next;
    if (node->Data == data) ILibLinkedList_Remove(node);
    node = next;
  }
}

void ILibLinkedList_Destroy(LinkedList* list) {
  if (!list) return;
  while (list->Head) ILibLinkedList_Remove(list->Head);
  std::free(list);
}

// The copy has its own nodes in the same order but shares the data pointers, so freeing data
// through one list leaves the other dangling. If a node cannot be allocated, the partial copy is
// destroyed and null returned.
LinkedList* ILibLinkedList_ShallowCopy(LinkedList* list) {
  if (!list) return nullptr;
  LinkedList* copy = ILibLinkedList_Create();
  if (!copy) return nullptr;
  for (LinkedListNode* n = list->Head; n; n = n->Next) {
    if (ILibLinkedList_AddTail(copy, n->Data) != 0) {
      ILibLinkedList_Destroy(copy);
      return nullptr;
    }
  }
  return copy;
}

LinkedListNode* ILibLinkedList_GetNode_Head(LinkedList* list) { return list ? list->Head : nullptr; }
LinkedListNode* ILibLinkedList_GetNode_Tail(LinkedList* list) { return list ? list->Tail : nullptr; }
LinkedListNode* ILibLinkedList_GetNextNode(LinkedListNode* node) { return node ? node->Next : nullptr; }
LinkedListNode* ILibLinkedList_GetPreviousNode(LinkedListNode* node) {
  return node ? node->Previous : nullptr;
}
void* ILibLinkedList_GetDataFromNode(LinkedListNode* node) { return node ? node->Data : nullptr; }
int ILibLinkedList_GetCount(LinkedList* list) { return list ? list->Count : 0; }

void ILibLinkedList_Lock(LinkedList*) {}
void ILibLinkedList_UnLock(LinkedList*) {}
