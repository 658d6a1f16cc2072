/*
 * Keeps a map from byte-string keys to value pointers as a doubly linked list behind a sentinel
 * Root. Lookup, insertion and deletion go through ILibFindEntry, which scans the list and uses a
 * 32-bit fingerprint to skip most key comparisons. The tree owns its key copies but not the
 * values, which it never frees. An enumerator walks the entries in insertion order.
 */
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_containers.h"

namespace {

// Four bytes from p as a little-endian number; bytes past `n` count as 0.
// Read one byte at a time: keys are not aligned.
std::uint32_t LoadLE(const char* p, int n) {
  std::uint32_t v = 0;
  // The bytes 'A', 'B' with n = 2 give 0x41 | 0x42 << 8 = 0x4241.
  for (int i = 0; i < 4 && i < n; ++i) {
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  return v;
}

}  // namespace

std::uint32_t ILibHashTree_Fingerprint(const char* key, int keyLength) {
  if (!key || keyLength <= 0) return 0;
  if (keyLength <= 4) return LoadLE(key, keyLength);
  // The first and last four bytes overlap for keys of 5 to 7 bytes. Different keys can share a
  // fingerprint, so a match must still be confirmed by comparing the keys.
  std::uint32_t fp = LoadLE(key, 4) ^ LoadLE(key + keyLength - 4, 4);
  if (keyLength >= 10) fp ^= LoadLE(key + keyLength / 2, 4);
  return fp;
}

HashTree* ILibInitHashTree() {
  auto* tree = static_cast<HashTree*>(std::calloc(1, sizeof(HashTree)));
  if (!tree) return nullptr;
  // The sentinel gives each real entry a predecessor, so unlinking needs no case for the first
  // one.
  tree->Root = static_cast<HashTreeEntry*>(std::calloc(1, sizeof(HashTreeEntry)));
  if (!tree->Root) {
    std::free(tree);
    return nullptr;
  }
  return tree;
}

HashTreeEntry* ILibFindEntry(HashTree* tree, const char* key, int keyLength, int create) {
  if (!tree || !key || keyLength <= 0) return nullptr;
  std::uint32_t fp = ILibHashTree_Fingerprint(key, keyLength);
  HashTreeEntry* last = tree->Root;
  for (HashTreeEntry* e = tree->Root->Next; e; e = e->Next) {
    if (e->Fingerprint == fp && e->KeyLength == keyLength &&
        std::memcmp(e->Key, key, static_cast<std::size_t>(keyLength)) == 0) {
      return e;
    }
    // Ends up as the tail, or the sentinel in an empty tree, where a new entry is appended.
    last = e;
  }
  if (!create) return nullptr;
  auto* e = static_cast<HashTreeEntry*>(std::calloc(1, sizeof(HashTreeEntry)));
  if (!e) return nullptr;
  // The key is copied, so the caller may reuse its buffer. Keys may contain zero bytes, since
  // lengths are compared rather than terminators.
  e->Key = static_cast<char*>(std::malloc(static_cast<std::size_t>(keyLength) + 1));
  if (!e->Key) {
    std::free(e);
    return nullptr;
  }
  std::memcpy(e->Key, key, static_cast<std::size_t>(keyLength));
  e->Key[keyLength] = '\0';
  e->KeyLength = keyLength;
  e->Fingerprint = fp;
  e->Previous = last;
  last->Next = e;
  return e;
}

int ILibAddEntry(HashTree* tree, const char* key, int keyLength, void* value) {
  HashTreeEntry* e = ILibFindEntry(tree, key, keyLength, 1);
  if (!e) return -1;
  // An existing key gets the new value; the old pointer is overwritten without being freed.
  e->Value = value;
  return 0;
}

// Null means either no entry or a stored null; ILibHasEntry tells them apart.
void* ILibGetEntry(HashTree* tree, const char* key, int keyLength) {
  HashTreeEntry* e = ILibFindEntry(tree, key, keyLength, 0);
  return e ? e->Value : nullptr;
}

int ILibHasEntry(HashTree* tree, const char* key, int keyLength) {
  return ILibFindEntry(tree, key, keyLength, 0) ? 1 : 0;
}

void ILibDeleteEntry(HashTree* tree, const char* key, int keyLength) {
  HashTreeEntry* e = ILibFindEntry(tree, key, keyLength, 0);
  if (!e) return;
  e->Previous->Next = e->Next;  // the sentinel is always before it
  if (e->Next) e->Next->Previous = e->Previous;
  std::free(e->Key);
  std::free(e);
}

void ILibDestroyHashTree(HashTree* tree) {
  if (!tree) return;
  HashTreeEntry* e = tree->Root;
  while (e) {
    HashTreeEntry* next = e->Next;
    // The sentinel has a null Key, which free accepts.
    std::free(e->Key);
    std::free(e);
    e = next;
  }
  std::free(tree);
}

HashTreeEnumerator* ILibHashTree_GetEnumerator(HashTree* tree) {
  if (!tree) return nullptr;
  auto* en = static_cast<HashTreeEnumerator*>(std::malloc(sizeof(HashTreeEnumerator)));
  if (!en) return nullptr;
  // Starts on the sentinel, so MoveNext must be called before the first GetValue.
  en->Current = tree->Root;
  return en;
}

// Returns 0 when it stands on an entry and 1 at the end, the reverse of a usual success test.
int ILibHashTree_MoveNext(HashTreeEnumerator* e) {
  if (!e || !e->Current) return 1;
  e->Current = e->Current->Next;
  return e->Current ? 0 : 1;
}

void ILibHashTree_GetValue(HashTreeEnumerator* e, char** key, int* keyLength, void** value) {
  HashTreeEntry* cur = e ? e->Current : nullptr;
  // Hands out the tree's own key pointer, valid only until that entry is deleted.
  if (key) *key = cur ? cur->Key : nullptr;
  if (keyLength) *keyLength = cur ? cur->KeyLength : 0;
  if (value) *value = cur ? cur->Value : nullptr;
}

void ILibHashTree_DestroyEnumerator(HashTreeEnumerator* e) { std::free(e); }

void ILibHashTree_Lock(HashTree*) {}
void ILibHashTree_UnLock(HashTree*) {}
