// Plain containers of untyped values: queue, stack, doubly linked list and
// an insertion-ordered key table ("hash tree"). None of them owns what it
// holds; destroying a container frees only its own records. The lock calls
// do nothing: the stack's callers are serialised by upnp_mutex.
#pragma once

#include <cstdint>

// ---- Queue (first in, first out) -------------------------------------------

struct QueueNode {
  void* Data;
  QueueNode* Next;
};

struct Queue {
  QueueNode* Head;
  QueueNode* Tail;
};

Queue* ILibQueue_Create();
// 0, or -1 when no node could be allocated (the queue is unchanged).
int ILibQueue_EnQueue(Queue* q, void* data);
void* ILibQueue_DeQueue(Queue* q);
void* ILibQueue_PeekQueue(Queue* q);
int ILibQueue_IsEmpty(Queue* q);
void ILibQueue_Destroy(Queue* q);
void ILibQueue_Lock(Queue* q);
void ILibQueue_UnLock(Queue* q);

// ---- Stack (the caller keeps a void* and passes its address) ----------------

struct StackNode {
  void* Data;
  StackNode* Next;
};

void ILibCreateStack(void** stack);
// 0, or -1 when no node could be allocated (the stack is unchanged).
int ILibPushStack(void** stack, void* data);
void* ILibPopStack(void** stack);
void* ILibPeekStack(void** stack);
void ILibClearStack(void** stack);

// ---- Doubly linked list ------------------------------------------------------

struct LinkedList;

struct LinkedListNode {
  void* Data;
  LinkedList* List;
  LinkedListNode* Next;
  LinkedListNode* Previous;
};

struct LinkedList {
  int Count;
  LinkedListNode* Head;
  LinkedListNode* Tail;
};

LinkedList* ILibLinkedList_Create();
// The adders answer 0, or -1 when no node could be allocated.
int ILibLinkedList_AddHead(LinkedList* list, void* data);
int ILibLinkedList_AddTail(LinkedList* list, void* data);
int ILibLinkedList_InsertBefore(LinkedListNode* node, void* data);
int ILibLinkedList_InsertAfter(LinkedListNode* node, void* data);
void ILibLinkedList_Remove(LinkedListNode* node);
void ILibLinkedList_Remove_ByData(LinkedList* list, void* data);
void ILibLinkedList_Destroy(LinkedList* list);
// NULL when the copy could not be made completely.
LinkedList* ILibLinkedList_ShallowCopy(LinkedList* list);
LinkedListNode* ILibLinkedList_GetNode_Head(LinkedList* list);
LinkedListNode* ILibLinkedList_GetNode_Tail(LinkedList* list);
LinkedListNode* ILibLinkedList_GetNextNode(LinkedListNode* node);
LinkedListNode* ILibLinkedList_GetPreviousNode(LinkedListNode* node);
void* ILibLinkedList_GetDataFromNode(LinkedListNode* node);
int ILibLinkedList_GetCount(LinkedList* list);
void ILibLinkedList_Lock(LinkedList* list);
void ILibLinkedList_UnLock(LinkedList* list);

// ---- Hash tree: key bytes -> value, in the order keys were first added -------

struct HashTreeEntry {
  HashTreeEntry* Next;
  HashTreeEntry* Previous;
  std::uint32_t Fingerprint;
  char* Key;  // own copy, zero-terminated
  int KeyLength;
  void* Value;
};

struct HashTree {
  HashTreeEntry* Root;  // sentinel that begins the entry list
};

struct HashTreeEnumerator {
  HashTreeEntry* Current;
};

HashTree* ILibInitHashTree();
// Keys are byte strings of `keyLength` bytes; a length <= 0 is the empty
// key, which is never stored or found.
HashTreeEntry* ILibFindEntry(HashTree* tree, const char* key, int keyLength, int create);
// 0, or -1 when the key is empty or no entry could be allocated.
int ILibAddEntry(HashTree* tree, const char* key, int keyLength, void* value);
void* ILibGetEntry(HashTree* tree, const char* key, int keyLength);
int ILibHasEntry(HashTree* tree, const char* key, int keyLength);
void ILibDeleteEntry(HashTree* tree, const char* key, int keyLength);
void ILibDestroyHashTree(HashTree* tree);
HashTreeEnumerator* ILibHashTree_GetEnumerator(HashTree* tree);
int ILibHashTree_MoveNext(HashTreeEnumerator* e);
void ILibHashTree_GetValue(HashTreeEnumerator* e, char** key, int* keyLength, void** value);
void ILibHashTree_DestroyEnumerator(HashTreeEnumerator* e);
void ILibHashTree_Lock(HashTree* tree);
void ILibHashTree_UnLock(HashTree* tree);

// The key fingerprint (little-endian groups of four bytes, read byte by byte).
std::uint32_t ILibHashTree_Fingerprint(const char* key, int keyLength);
