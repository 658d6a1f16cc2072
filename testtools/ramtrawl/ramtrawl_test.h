/* The RAM test routine of ramtrawl, in a library of its own so that tests
 * run it directly. C library only. */
#ifndef RAMTRAWL_TEST_H
#define RAMTRAWL_TEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Passes to run; set from the command line before the test. */
extern int32_t LOOP_TEST;

/* Bytes cleared at the start of each pass, and the pattern's page. */
#define RAMTRAWL_PAGE 4096u

/* Writes the pattern (at each page offset o: o, o + 500, o + 1000) and
 * checks it back, LOOP_TEST times; prints the first mismatch and answers -1,
 * else 0. A non-zero flag answers 0 at once without testing. */
int ramtrawl(void* block, uint64_t size, int ignored, int flag);

/* Called between a pass's writes and its checks (tests corrupt a word
 * here); null: none. */
typedef void (*ramtrawl_seam)(volatile uint32_t* block, uint64_t size, int32_t pass);
void ramtrawl_set_seam(ramtrawl_seam seam);

#ifdef __cplusplus
}
#endif

#endif
