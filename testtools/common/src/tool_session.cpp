/*
 * Holds the start and finish steps shared by the tools: usage text, file, RUA instance and buffer
 * pool. The pool depends on the instance, so it is opened second and closed first.
 */
#include "testtools/tool_session.h"

#include <cstdio>

#include "testtools/module_setup.h"

int PrintUsage(const char* program, const char* arguments) {
  std::printf("Usage: %s %s\n", program ? program : "", arguments);
  return testtools::kExitRefused;
}

RMfile OpenToolFile(const char* path) { return RMOpenFile(path, RM_FILE_OPEN_READ); }

RMstatus OpenInstanceAndPool(struct RUA** rua, RUABufferPool** pool, RMuint32 module, RMuint32 count,
                             RMuint32 log2Size) {
  RMstatus status = RUACreateInstance(rua, testtools::kBoard);
  // A null instance tells the tools' clean-up to skip all module work.
  if (status != RM_OK) {
    *rua = nullptr;
    return status;
  }
  return RUAOpenPool(*rua, module, count, log2Size, testtools::kPoolMemoryType, pool);
}

void ReleaseHeldBuffer(RUABufferPool* pool, RMuint8** held) {
  if (!*held) return;
  RUAReleaseBuffer(pool, *held);
  *held = nullptr;
}

void ClosePoolAndInstance(struct RUA** rua, RUABufferPool** pool) {
  if (*pool) RUAClosePool(*pool);
  *pool = nullptr;
  if (*rua) RUADestroyInstance(*rua);
  *rua = nullptr;
}
