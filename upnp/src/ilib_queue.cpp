/*
 * Implements a first-in, first-out queue as a linked list with pointers to both ends, so adding
 * and removing take constant time. The queue owns its nodes but not the data pointers in them.
 */
#include <cstdlib>

#include "upnp/ilib_containers.h"

Queue* ILibQueue_Create() { return static_cast<Queue*>(std::calloc(1, sizeof(Queue))); }

int ILibQueue_EnQueue(Queue* q, void* data) {
  if (!q) return -1;
  auto* node = static_cast<QueueNode*>(std::malloc(sizeof(QueueNode)));
  if (!node) return -1;
  node->Data = data;
  node->Next = nullptr;
  if (q->Tail) {
    q->Tail->Next = node;
  } else {
    q->Head = node;
  }
  q->Tail = node;
  return 0;
}

void* ILibQueue_DeQueue(Queue* q) {
  // Null also comes back for a stored null pointer; ILibQueue_IsEmpty tells the two apart.
  if (!q || !q->Head) return nullptr;
  QueueNode* node = q->Head;
  void* data = node->Data;
  q->Head = node->Next;
  // Without this, Tail would point at the freed node and the next EnQueue would write to it.
  if (!q->Head) q->Tail = nullptr;
  std::free(node);
  return data;
}

void* ILibQueue_PeekQueue(Queue* q) { return (q && q->Head) ? q->Head->Data : nullptr; }

int ILibQueue_IsEmpty(Queue* q) { return (!q || !q->Head) ? 1 : 0; }

void ILibQueue_Destroy(Queue* q) {
  if (!q) return;
  QueueNode* node = q->Head;
  while (node) {
    QueueNode* next = node->Next;
    std::free(node);
    node = next;
  }
  std::free(q);
}

void ILibQueue_Lock(Queue*) {}
void ILibQueue_UnLock(Queue*) {}
