/* Core family: memory zones, threads, locks, core queues, files,
 * directories and sleeping. Files and directories take device paths. */
#ifndef RMCORE_H
#define RMCORE_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- memory zones ---------------------------------------------------- */

typedef struct _RMzone* RMzone;
typedef struct _RMcriticalSection* RMcriticalsection;

/* Optional lock hooks of a zone; a zone made without them uses its own lock. */
typedef struct {
  void (*lock)(RMzone zone, RMcriticalsection cs);
  void (*unlock)(RMzone zone, RMcriticalsection cs);
  RMcriticalsection cs;
} RMzoneLockHooks;

/* flags: RM_ZONE_CALLER_BUFFER, the zone lives in the caller's buffer. */
#define RM_ZONE_CALLER_BUFFER 2u

/* The zone's records, a map of live blocks and the blocks all live in
 * `buffer` (any alignment; at most 2 GiB of it are used). Null when `flags`
 * lacks RM_ZONE_CALLER_BUFFER, the buffer is too small, or SIM_FAIL lists
 * "RMCreateZone". Blocks are aligned for any type (max_align_t).
 * All zone calls are thread-safe. */
RMzone RMCreateZone(const RMzoneLockHooks* hooks, RMuint32 flags, void* buffer, size_t size);
/* RM_OK when every block was freed; otherwise prints a leak report on
 * standard output and answers RM_ERROR:
 *   "RMDeleteZone: %lu block(s) not freed, %llu byte(s)\n"
 *   "  block %lu: %lu bytes\n"   (allocation number, size; per live block)
 * The zone is gone either way and the buffer is the caller's again. */
RMstatus RMDeleteZone(void* reserved, RMzone zone);

/* Null when the zone is full, count x size overflows, or the zone or
 * pointer is not valid; a pointer that is not a live block of the zone
 * (foreign, freed twice) is refused with a line on standard error. Every
 * refusal counts in `failures`. Allocation numbers count every request,
 * from 1. Realloc to 0 bytes frees; a failed realloc keeps the block. */

void* RMMallocInZone(void* reserved, RMzone zone, size_t size);
void* RMCallocInZone(void* reserved, RMzone zone, size_t count, size_t size);
void* RMReallocInZone(void* reserved, RMzone zone, void* ptr, size_t size);
void RMFreeInZone(void* reserved, RMzone zone, void* ptr);
void* RMMemsetInZone(void* reserved, RMzone zone, void* ptr, RMuint8 value, size_t size);
void* RMMemcpyInZone(void* reserved, RMzone zone, void* dst, const void* src, size_t size);
RMint32 RMMemcmpInZone(void* reserved, RMzone zone, const void* a, const void* b, size_t size);

typedef struct {
  RMuint64 size;      /* bytes of the zone's heap (blocks and their headers) */
  RMuint64 used;      /* bytes asked for by live blocks (headers not counted) */
  RMuint64 peak;      /* highest `used` so far */
  RMuint32 blocks;    /* live blocks */
  RMuint32 failures;  /* refused requests (full, overflow, bad pointer) */
} RMzoneStats;

RMstatus RMGetZoneStats(RMzone zone, RMzoneStats* stats);
/* Prints the statistics in one line on standard output. */
void RMPrintZoneStats(RMzone zone);

/* ---- critical sections and semaphores --------------------------------- */
/* Handles of this family (critical sections, semaphores, threads, queues,
 * files, directories) come from the memory hooks: free them before the
 * program's zone is deleted. Critical sections are recursive. Calls on a
 * null handle do nothing. */

RMcriticalsection RMCreateCriticalSection(void);
void RMDeleteCriticalSection(RMcriticalsection cs);
void RMEnterCriticalSection(RMcriticalsection cs);
void RMLeaveCriticalSection(RMcriticalsection cs);

typedef struct _RMsemaphore* RMsemaphore;
RMsemaphore RMCreateSemaphore(RMuint32 initial);
void RMDeleteSemaphore(RMsemaphore sem);
void RMSemaphoreP(RMsemaphore sem); /* wait */
void RMSemaphoreV(RMsemaphore sem); /* post */

/* ---- threads ----------------------------------------------------------- */

typedef struct _RMthread* RMthread;
typedef void* (*RMfunc)(void* arg);

/* The OS name is cut to 15 characters. Null on failure (also when SIM_FAIL
 * lists "RMCreateThread" or "RMCreateThread:<name>"). The handle comes from
 * the memory hooks (RMMalloc) until RMWaitForThreadToFinish. */
RMthread RMCreateThread(const char* name, RMfunc entry, void* arg);
/* Real-time (SCHED_FIFO, priority clamped to its range) when allowed,
 * otherwise the default policy. */
RMthread RMCreateThreadWithPriority(const char* name, RMfunc entry, void* arg,
                                    RMbool realtime, RMint32 priority);
/* Joins the thread and frees its handle (a thread cannot wait for itself). */
void RMWaitForThreadToFinish(RMthread thread);

/* Sleeps the nominal time scaled by SIM_TIME_SCALE. */
void RMMicroSecondSleep(RMuint64 microseconds);

/* ---- core queues: bounded FIFO of pointers ---------------------------- */

typedef struct _RMcoreQueue* RMcoreQueue;
/* Null for a capacity of 0 or above 1048576. */
RMcoreQueue RMCreateCoreQueue(RMuint32 capacity);
void RMDeleteCoreQueue(RMcoreQueue queue);
/* RM_ERROR when full. */
RMstatus RMInsertLastCoreQueue(RMcoreQueue queue, void* item);
/* RM_ERROR when empty. */
RMstatus RMRemoveFirstCoreQueue(RMcoreQueue queue, void** item);
RMuint32 RMGetCountCoreQueue(RMcoreQueue queue);

/* ---- files and directories (device paths) ----------------------------- */

typedef struct _RMfile* RMfile;
typedef enum { RM_FILE_OPEN_READ = 0, RM_FILE_OPEN_WRITE = 1, RM_FILE_OPEN_READ_WRITE = 2 } RMfileOpenMode;
typedef enum { RM_FILE_SEEK_START = 0, RM_FILE_SEEK_CURRENT = 1, RM_FILE_SEEK_END = 2 } RMfileSeekPos;

/* WRITE creates or truncates, READ_WRITE creates. Null on failure. */
RMfile RMOpenFile(const RMascii* path, RMfileOpenMode mode);
RMstatus RMCloseFile(RMfile file);
/* Answers RM_OK with *read (at least 1 byte when size is not 0),
 * RM_ERRORENDOFFILE with *read 0 at end of file, or RM_ERROR. */
RMstatus RMReadFile(RMfile file, void* buffer, RMuint32 size, RMuint32* read);
RMstatus RMWriteFile(RMfile file, const void* buffer, RMuint32 size, RMuint32* written);
RMstatus RMSeekFile(RMfile file, RMint64 offset, RMfileSeekPos from);
RMstatus RMGetCurrentPositionOfFile(RMfile file, RMint64* position);
RMstatus RMSizeOfFile(const RMascii* path, RMint64* size);

typedef struct _RMdirectory* RMdirectory;
typedef struct {
  RMascii name[256];
  RMbool isDirectory;
} RMdirectoryEntry;
RMstatus RMOpenDirectory(const RMascii* path, RMdirectory* dir);
/* RM_OK with the next entry ("." and ".." skipped), RM_ERROR at the end. */
RMstatus RMReadDirectory(RMdirectory dir, RMdirectoryEntry* entry);
RMstatus RMCloseDirectory(RMdirectory dir);

#ifdef __cplusplus
}

/* The SDK's object base: one process-wide lock for its objects, a
 * critical section (from the memory hooks) made and deleted by the main
 * thread. Lock/Unlock do nothing while there is no lock. */
class RMobject {
 public:
  static void CreateLock();
  static void DeleteLock();
  static bool HasLock();
  static void Lock();
  static void Unlock();
};
#endif

#endif
