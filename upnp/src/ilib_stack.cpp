/*
 * Keeps a last-in, first-out stack whose whole state is the caller's void pointer to the top node,
 * null when empty. Nodes are allocated on push and freed on pop; the data pointers stay the
 * caller's.
 */
#include <cstdlib>

#include "upnp/ilib_containers.h"

void ILibCreateStack(void** stack) {
  if (stack) *stack = nullptr;
}

int ILibPushStack(void** stack, void* data) {
  if (!stack) return -1;
  auto* node = static_cast<StackNode*>(std::malloc(sizeof(StackNode)));
  if (!node) return -1;
  node->Data = data;
  node->Next = static_cast<StackNode*>(*stack);
  *stack = node;
  return 0;
}

void* ILibPopStack(void** stack) {
  if (!stack || !*stack) return nullptr;
  auto* node = static_cast<StackNode*>(*stack);
  void* data = node->Data;
  *stack = node->Next;
  std::free(node);
  return data;
}

void* ILibPeekStack(void** stack) {
  if (!stack || !*stack) return nullptr;
  return static_cast<StackNode*>(*stack)->Data;
}

// Frees the nodes but not their data, so a caller that owns the data should pop the items instead.
void ILibClearStack(void** stack) {
  if (!stack) return;
  while (*stack) ILibPopStack(stack);
  *stack = nullptr;
}
