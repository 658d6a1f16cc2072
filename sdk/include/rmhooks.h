/* Functions the SDK's libraries call by name and the loading program must
 * define: memory, debug output and time. The SDK references them and never
 * defines them. */
#ifndef RMHOOKS_H
#define RMHOOKS_H

#include <stdio.h>

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

void* RMMalloc(size_t size);
void* RMCalloc(size_t count, size_t size);
void* RMRealloc(void* ptr, size_t size);
void RMFree(void* ptr);
void* RMMemset(void* ptr, RMuint8 value, size_t size);
void* RMMemcpy(void* dst, const void* src, size_t size);
RMint32 RMMemcmp(const void* a, const void* b, size_t size);

void RMDBGPRINT_implementation(RMuint32 enable, const char* file, long line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void RMDBGLOG_implementation(RMuint32 enable, const char* file, long line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int file_output(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int console_output(const char* format, ...) __attribute__((format(printf, 1, 2)));

RMuint64 LocalGetTimeInMicroSeconds(void);
void LocalMicroSecondSleep(RMuint64 microseconds);

extern RMuint32 verbose_stdout;
extern RMuint32 verbose_stderr;
extern RMuint32 DebugLevel;

#ifdef __cplusplus
}
#endif

#endif
