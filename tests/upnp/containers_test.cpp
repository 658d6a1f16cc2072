/*
 * Checks the queue, stack, linked list and hash tree against results worked out by hand, and the
 * hash tree also against a std::map. The stored values are small integers cast to pointers, so the
 * tests compare them but never follow them. Helpers turn a list or a tree's keys into a vector,
 * which lets one comparison cover contents, order and length. Lists are read from both ends
 * because a broken back link does not show in a forward walk. Each test builds its own container,
 * so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "upnp/ilib_containers.h"

namespace {

void* V(std::intptr_t i) { return reinterpret_cast<void*>(i); }

std::vector<void*> Walk(LinkedList* list) {
  std::vector<void*> out;
  for (LinkedListNode* n = ILibLinkedList_GetNode_Head(list); n; n = ILibLinkedList_GetNextNode(n)) {
    out.push_back(ILibLinkedList_GetDataFromNode(n));
  }
  return out;
}

std::vector<void*> WalkBack(LinkedList* list) {
  std::vector<void*> out;
  for (LinkedListNode* n = ILibLinkedList_GetNode_Tail(list); n;
       n = ILibLinkedList_GetPreviousNode(n)) {
    out.push_back(ILibLinkedList_GetDataFromNode(n));
  }
  return out;
}

// Collects the keys in enumeration order. The enumerator starts before the first entry, so
// MoveNext has to come before GetValue; it returns 0 as long as there is an entry to read.
std::vector<std::string> Keys(HashTree* tree) {
  std::vector<std::string> out;
  HashTreeEnumerator* e = ILibHashTree_GetEnumerator(tree);
  while (ILibHashTree_MoveNext(e) == 0) {
    char* key = nullptr;
    int len = 0;
    ILibHashTree_GetValue(e, &key, &len, nullptr);
    // Built from pointer and length, so a key with a zero byte inside is not cut short.
    out.emplace_back(key, static_cast<std::size_t>(len));
  }
  ILibHashTree_DestroyEnumerator(e);
  return out;
}

TEST(Queue, NullValuesCountAsEntriesAndOrderIsKept) {
  Queue* q = ILibQueue_Create();
  EXPECT_TRUE(ILibQueue_IsEmpty(q));
  // An empty queue also answers NULL, so a NULL result alone does not tell empty from a stored
  // NULL. That is why the loop below asks IsEmpty before each read.
  EXPECT_EQ(ILibQueue_DeQueue(q), nullptr);
  EXPECT_EQ(ILibQueue_PeekQueue(q), nullptr);
  // 100,000 values, every tenth a NULL.
  for (std::intptr_t i = 0; i < 100000; ++i) ILibQueue_EnQueue(q, i % 10 == 0 ? nullptr : V(i));
  for (std::intptr_t i = 0; i < 100000; ++i) {
    ASSERT_FALSE(ILibQueue_IsEmpty(q)) << i;
    void* expected = i % 10 == 0 ? nullptr : V(i);
    // Peek must leave the entry in place: the DeQueue after it has to give the same value.
    ASSERT_EQ(ILibQueue_PeekQueue(q), expected);
    ASSERT_EQ(ILibQueue_DeQueue(q), expected);
  }
  EXPECT_TRUE(ILibQueue_IsEmpty(q));
  ILibQueue_EnQueue(q, V(1));  // usable again after running empty
  EXPECT_EQ(ILibQueue_DeQueue(q), V(1));
  ILibQueue_Lock(q);
  ILibQueue_UnLock(q);
  ILibQueue_EnQueue(q, V(2));
  ILibQueue_Destroy(q);  // frees the remaining node
}

TEST(Stack, EmptyAndLastInFirstOut) {
  // Starts as a non-null junk pointer to prove that ILibCreateStack overwrites the variable
  // without reading it as a stack. The variable itself is the top of the stack, and NULL means
  // empty.
  void* s = V(0x1234);
  ILibCreateStack(&s);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(ILibPopStack(&s), nullptr);
  EXPECT_EQ(ILibPeekStack(&s), nullptr);
  ILibClearStack(&s);
  EXPECT_EQ(s, nullptr);
  for (std::intptr_t i = 1; i <= 3; ++i) ILibPushStack(&s, V(i));
  EXPECT_EQ(ILibPeekStack(&s), V(3));
  EXPECT_EQ(ILibPopStack(&s), V(3));
  EXPECT_EQ(ILibPopStack(&s), V(2));
  // One entry, V(1), is still on the stack here, so this clears a stack in use, unlike the call on
  // the empty one above.
  ILibClearStack(&s);
  EXPECT_EQ(s, nullptr);
}

TEST(LinkedList, TailRemovalThenAddAndBothDirections) {
  LinkedList* l = ILibLinkedList_Create();
  ILibLinkedList_AddTail(l, V(1));
  ILibLinkedList_AddTail(l, V(2));
  ILibLinkedList_AddTail(l, V(3));
  // Removing the tail must move the list's tail back to the node of 2. Otherwise the next AddTail
  // would link 4 behind the removed node and the walks would miss it.
  ILibLinkedList_Remove(ILibLinkedList_GetNode_Tail(l));
  EXPECT_EQ(ILibLinkedList_GetDataFromNode(ILibLinkedList_GetNode_Tail(l)), V(2));
  ILibLinkedList_AddTail(l, V(4));
  EXPECT_EQ(Walk(l), (std::vector<void*>{V(1), V(2), V(4)}));
  EXPECT_EQ(WalkBack(l), (std::vector<void*>{V(4), V(2), V(1)}));
  EXPECT_EQ(ILibLinkedList_GetCount(l), 3);
  ILibLinkedList_Destroy(l);
}

TEST(LinkedList, InsertAtEndsMovesHeadAndTail) {
  LinkedList* l = ILibLinkedList_Create();
  ILibLinkedList_AddHead(l, V(2));
  // The list grows as 2; 1 2; 1 2 4; 1 15 2 4; 1 15 2 3 4. The first two inserts go outside the
  // ends and must move head and tail, the last two go inside and must not.
  ILibLinkedList_InsertBefore(ILibLinkedList_GetNode_Head(l), V(1));
  ILibLinkedList_InsertAfter(ILibLinkedList_GetNode_Tail(l), V(4));
  ILibLinkedList_InsertAfter(ILibLinkedList_GetNode_Head(l), V(15));
  ILibLinkedList_InsertBefore(ILibLinkedList_GetNode_Tail(l), V(3));
  EXPECT_EQ(Walk(l), (std::vector<void*>{V(1), V(15), V(2), V(3), V(4)}));
  EXPECT_EQ(WalkBack(l), (std::vector<void*>{V(4), V(3), V(2), V(15), V(1)}));
  ILibLinkedList_Remove(ILibLinkedList_GetNode_Head(l));
  EXPECT_EQ(ILibLinkedList_GetDataFromNode(ILibLinkedList_GetNode_Head(l)), V(15));
  // The new head must not keep a back link to the node just removed.
  EXPECT_EQ(ILibLinkedList_GetPreviousNode(ILibLinkedList_GetNode_Head(l)), nullptr);
  EXPECT_EQ(ILibLinkedList_GetCount(l), 4);
  ILibLinkedList_Destroy(l);
}

TEST(LinkedList, RemoveByDataRemovesEveryMatchAndCopyIsShallow) {
  LinkedList* l = ILibLinkedList_Create();
  // The value 7 sits at the head, in the middle and at the tail, so one removal call has to unlink
  // in each position.
  for (int v : {7, 1, 7, 2, 7}) ILibLinkedList_AddTail(l, V(v));
  LinkedList* copy = ILibLinkedList_ShallowCopy(l);
  ILibLinkedList_Remove_ByData(l, V(7));
  EXPECT_EQ(ILibLinkedList_GetCount(l), 2);
  EXPECT_EQ(Walk(l), (std::vector<void*>{V(1), V(2)}));
  EXPECT_EQ(WalkBack(l), (std::vector<void*>{V(2), V(1)}));
  // The copy has nodes of its own: removing from the original leaves its five entries alone.
  EXPECT_EQ(Walk(copy), (std::vector<void*>{V(7), V(1), V(7), V(2), V(7)}));
  ILibLinkedList_Remove_ByData(copy, V(7));
  ILibLinkedList_Remove_ByData(copy, V(1));
  ILibLinkedList_Remove_ByData(copy, V(2));
  // Emptying a list by removal must reset both ends, not just the count.
  EXPECT_EQ(ILibLinkedList_GetNode_Head(copy), nullptr);
  EXPECT_EQ(ILibLinkedList_GetNode_Tail(copy), nullptr);
  EXPECT_EQ(ILibLinkedList_GetCount(copy), 0);
  ILibLinkedList_Lock(l);
  ILibLinkedList_UnLock(l);
  ILibLinkedList_Destroy(l);
  ILibLinkedList_Destroy(copy);
}

TEST(HashTree, OrderReplacementDeletionAndEmptyKey) {
  HashTree* t = ILibInitHashTree();
  ILibAddEntry(t, "red", 3, V(1));
  ILibAddEntry(t, "blue", 4, V(2));
  ILibAddEntry(t, "red", 3, V(3));
  // Adding "red" again replaces its value but keeps its place ahead of "blue". After a deletion
  // the key counts as new and goes to the end, as the second order check shows.
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"red", "blue"}));
  EXPECT_EQ(ILibGetEntry(t, "red", 3), V(3));
  ILibDeleteEntry(t, "red", 3);
  EXPECT_EQ(ILibHasEntry(t, "red", 3), 0);
  ILibDeleteEntry(t, "red", 3);  // absent: nothing happens
  ILibAddEntry(t, "red", 3, V(4));
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"blue", "red"}));

  // Lengths of zero or below are refused with -1 and store nothing, so the tree still has two keys
  // afterwards.
  EXPECT_EQ(ILibAddEntry(t, "", 0, V(9)), -1);
  EXPECT_EQ(ILibAddEntry(t, "x", -5, V(9)), -1);
  EXPECT_EQ(ILibHasEntry(t, "", 0), 0);
  EXPECT_EQ(ILibGetEntry(t, "x", -1), nullptr);
  EXPECT_EQ(Keys(t).size(), 2u);
  ILibHashTree_Lock(t);
  ILibHashTree_UnLock(t);
  ILibDestroyHashTree(t);
}

TEST(HashTree, KeyCopyIsTerminatedAndMayHoldAnyByte) {
  HashTree* t = ILibInitHashTree();
  const char raw[] = {'a', '\0', 'b', 'X', 'Y'};
  ILibAddEntry(t, raw, 3, V(1));  // "a\0b", not terminated in the source
  // The length is part of the key: "a" must not match "a\0b", as a comparison that stops at the
  // zero byte would.
  EXPECT_EQ(ILibHasEntry(t, "a", 1), 0);
  EXPECT_EQ(ILibGetEntry(t, raw, 3), V(1));
  HashTreeEnumerator* e = ILibHashTree_GetEnumerator(t);
  ASSERT_EQ(ILibHashTree_MoveNext(e), 0);
  char* key = nullptr;
  int len = 0;
  void* value = nullptr;
  ILibHashTree_GetValue(e, &key, &len, &value);
  EXPECT_EQ(len, 3);
  // In the source, byte 3 is 'X', so a zero here can only come from the terminator added to the
  // tree's copy.
  EXPECT_EQ(key[3], '\0');
  EXPECT_EQ(std::memcmp(key, raw, 3), 0);
  EXPECT_EQ(value, V(1));
  EXPECT_NE(ILibHashTree_MoveNext(e), 0);
  ILibHashTree_DestroyEnumerator(e);
  ILibDestroyHashTree(t);
}

TEST(HashTree, FingerprintIsLittleEndianFromAnyAlignment) {
  // Read from an odd address: an aligned 32-bit load would trap on the device.
  alignas(4) char buf[16] = {0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'};
  EXPECT_EQ(ILibHashTree_Fingerprint(buf + 1, 1), 0x61u);
  EXPECT_EQ(ILibHashTree_Fingerprint(buf + 1, 4), 0x64636261u);
  // The first four and last four bytes overlap when the key is shorter than eight: "abcd" ^ "bcde"
  // gives 0x01070103.
  EXPECT_EQ(ILibHashTree_Fingerprint(buf + 1, 5), 0x64636261u ^ 0x65646362u);
  // 10 bytes: first four ^ last four ^ four at offset 5.
  EXPECT_EQ(ILibHashTree_Fingerprint(buf + 1, 10),
            0x64636261u ^ 0x6a696867u ^ 0x69686766u);
}

TEST(HashTree, TenThousandKeysDifferingInTheMiddleMatchAMap) {
  HashTree* t = ILibInitHashTree();
  std::map<std::string, std::intptr_t> oracle;
  std::vector<std::string> order;
  // Same first and last bytes; only bytes outside the sampled middle differ.
  for (int i = 0; i < 10000; ++i) {
    char key[32];
    std::snprintf(key, sizeof(key), "head-%05d-----tail", i);
    std::string k(key);
    // Values start at 1 because V(0) is a null pointer and would look the same as a missing key.
    oracle[k] = i + 1;
    order.push_back(k);
    ASSERT_EQ(ILibAddEntry(t, k.data(), static_cast<int>(k.size()), V(i + 1)), 0);
  }
  // Deletes indexes 0, 3 and so on up to 9999, which is 3334 keys, and leaves 6666.
  for (int i = 0; i < 10000; i += 3) {
    const std::string& k = order[static_cast<std::size_t>(i)];
    ILibDeleteEntry(t, k.data(), static_cast<int>(k.size()));
    oracle.erase(k);
  }
  // Goes over the deleted keys too, so a lookup that mistakes one key for a similar one fails
  // here, whether it finds a wrong value or a key that is gone.
  for (const std::string& k : order) {
    auto it = oracle.find(k);
    void* got = ILibGetEntry(t, k.data(), static_cast<int>(k.size()));
    ASSERT_EQ(got, it == oracle.end() ? nullptr : V(it->second)) << k;
  }
  std::vector<std::string> keys = Keys(t);
  EXPECT_EQ(keys.size(), oracle.size());
  ILibDestroyHashTree(t);
}

}  // namespace
