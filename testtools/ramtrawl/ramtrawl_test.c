/* The RAM test: every access goes through a volatile pointer so that the
 * compiler cannot fold the checks into the writes. */
#include "ramtrawl_test.h"

#include <inttypes.h>
#include <stdio.h>

/* Fills a block with words derived from their own offsets, three to a page, and reads them back
   for LOOP_TEST passes. Each pass of ramtrawl clears, writes, calls the seam if one is set, and
   checks; the first mismatch ends the test. LOOP_TEST and the seam are global state read during
   the run, so both are set before ramtrawl is called. */
int32_t LOOP_TEST = 0;

static ramtrawl_seam g_seam = NULL;

void ramtrawl_set_seam(ramtrawl_seam seam) { g_seam = seam; }

/* Word offsets (in bytes) of the three pattern words of a page. */
#define WORD2 500u
#define WORD3 1000u
#define PATTERN_END (WORD3 + 4u)

static volatile uint32_t* At(volatile uint8_t* block, uint64_t offset) {
  return (volatile uint32_t*)(void*)(block + offset);
}

static void Clear(volatile uint8_t* block, uint64_t size) {
  /* A block shorter than a page is cleared only to its own size, so the loop stays inside it. */
  uint64_t n = size < RAMTRAWL_PAGE ? size : RAMTRAWL_PAGE;
  for (uint64_t i = 0; i < n; ++i) block[i] = 0;
}

static void Write(volatile uint8_t* block, uint64_t size) {
  /* A page takes part only if its last word fits: size 5100 includes the page at 4096 (4096 + 1004
     = 5100), size 5099 does not. Check has the same bound and so reads only words written here. */
  for (uint64_t o = 0; o + PATTERN_END <= size; o += RAMTRAWL_PAGE) {
    *At(block, o) = (uint32_t)o;
    *At(block, o + WORD2) = (uint32_t)(o + WORD2);
    *At(block, o + WORD3) = (uint32_t)(o + WORD3);
  }
}

/* 0, or -1 after printing the first mismatch. */
static int Check(volatile uint8_t* block, uint64_t size) {
  for (uint64_t o = 0; o + PATTERN_END <= size; o += RAMTRAWL_PAGE) {
    uintptr_t page = (uintptr_t)(block + o);
    uint32_t found = *At(block, o);
    /* The cast drops the same high bits as in Write, so offsets past 4 GiB still compare equal. */
    if (found != (uint32_t)o) {
      printf("failed check 1 at 0x%" PRIXPTR "\n", page);
      return -1;
    }
    found = *At(block, o + WORD2);
    if (found != (uint32_t)(o + WORD2)) {
      printf("failed check 2 at 0x%" PRIXPTR "(%" PRIu32 "!=%" PRIu32 ")\n", page, found, (uint32_t)(o + WORD2));
      return -1;
    }
    found = *At(block, o + WORD3);
    if (found != (uint32_t)(o + WORD3)) {
      printf("failed check 3 at 0x%" PRIXPTR "(%" PRIu32 "!=%" PRIu32 ")\n", page, found, (uint32_t)(o + WORD3));
      return -1;
    }
  }
  return 0;
}

int ramtrawl(void* block, uint64_t size, int ignored, int flag) {
  (void)ignored;
  if (flag) return 0;
  volatile uint8_t* bytes = (volatile uint8_t*)block;
  printf("ramtrawl(0x%" PRIXPTR ",%" PRIu64 ",%d,LOOP=%" PRId32 ")\n", (uintptr_t)block, size, flag, LOOP_TEST);
  for (int32_t pass = 0; pass < LOOP_TEST; ++pass) {
    Clear(bytes, size);
    Write(bytes, size);
    if (g_seam) g_seam((volatile uint32_t*)(void*)bytes, size, pass);
    if (Check(bytes, size) < 0) return -1;
  }
  printf("test %" PRIu64 "B is passed for %" PRId32 " times\n", size, LOOP_TEST);
  return 0;
}
