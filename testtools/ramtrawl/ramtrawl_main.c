/* ramtrawl: allocates a block of main memory and tests it with a pattern. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "ramtrawl_test.h"

#define MEGABYTE 1048576ull
#define LARGEST_MB 4095

int main(int argc, char** argv) {
  if (argc != 3) {
    printf("Usage: %s num(MB) loop\n", argv[0]);
    return -1;
  }
  int mb = atoi(argv[1]);
  LOOP_TEST = atoi(argv[2]);
  printf("%s %d(MB) LOOP=%d\n", argv[0], mb, (int)LOOP_TEST);
  void* block = NULL;
  uint64_t size = 0;
  /* atoi gives 0 for text that is not a number, so such input is refused here. */
  if (mb >= 1 && mb <= LARGEST_MB) {
    size = (uint64_t)mb * MEGABYTE;
    /* Where size_t has 32 bits, the check keeps the cast from cutting the size short; 4095 MB is
       4293918720 bytes and still fits. */
    if (size <= SIZE_MAX) block = malloc((size_t)size);
  }
  if (!block) {
    printf("Cannot test %s(MB)\n", argv[1]);
    return 1;
  }
  int result = ramtrawl(block, size, 0, 0);
  if (result < 0) printf("FAILED FAILED FAILED!!!!!\n");
  free(block);
  return result < 0 ? 1 : 0;
}
