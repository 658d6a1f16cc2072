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

RMzone RMCreateZone(const RMzoneLockHooks* hooks, RMuint32 flags, void* buffer, size_t size);
/* RM_OK when every block was freed; otherwise prints a leak report (size and
 * allocation number of each block) and answers RM_ERROR. */
RMstatus RMDeleteZone(void* reserved, RMzone zone);

void* RMMallocInZone(void* reserved, RMzone zone, size_t size);
void* RMCallocInZone(void* reserved, RMzone zone, size_t count, size_t size);
void* RMReallocInZone(void* reserved, RMzone zone, void* ptr, size_t size);
void RMFreeInZone(void* reserved, RMzone zone, void* ptr);
void* RMMemsetInZone(void* reserved, RMzone zone, void* ptr, RMuint8 value, size_t size);
void* RMMemcpyInZone(void* reserved, RMzone zone, void* dst, const void* src, size_t size);
RMint32 RMMemcmpInZone(void* reserved, RMzone zone, const void* a, const void* b, size_t size);

typedef struct {
  RMuint64 size;      /* bytes the zone can hand out */
  RMuint64 used;      /* bytes in live blocks */
  RMuint64 peak;      /* highest `used` so far */
  RMuint32 blocks;    /* live blocks */
  RMuint32 failures;  /* refused requests (full, overflow, bad pointer) */
} RMzoneStats;

RMstatus RMGetZoneStats(RMzone zone, RMzoneStats* stats);
/* Prints the statistics in one line on standard output. */
void RMPrintZoneStats(RMzone zone);

/* ---- critical sections and semaphores --------------------------------- */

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

/* The OS name is cut to 15 characters. Null on failure. */
RMthread RMCreateThread(const char* name, RMfunc entry, void* arg);
RMthread RMCreateThreadWithPriority(const char* name, RMfunc entry, void* arg,
                                    RMbool realtime, RMint32 priority);
/* Joins the thread and frees its handle. */
void RMWaitForThreadToFinish(RMthread thread);

/* Sleeps (scaled by SIM_TIME_SCALE). */
void RMMicroSecondSleep(RMuint64 microseconds);

/* ---- core queues: bounded FIFO of pointers ---------------------------- */

typedef struct _RMcoreQueue* RMcoreQueue;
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

RMfile RMOpenFile(const RMascii* path, RMfileOpenMode mode);
RMstatus RMCloseFile(RMfile file);
/* Answers RM_OK with *read (0 at end of file), or RM_ERROR. */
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

/* The SDK's object base: one process-wide lock for its objects. */
class RMobject {
 public:
  static void CreateLock();
  static void DeleteLock();
  static bool HasLock();
};
#endif

#endif
