// The logging switches a program loading the tuner library defines.
#include "CTuner.h"

extern "C" {
RMuint32 g_enable_redev_logging = 0;
RMuint32 REDEV_DBG_ACTIVE_MODULES = 0;
RMuint32 REDEV_DBG_ACTIVE_LOG_TYPES = 0;
RMuint64 gStartTime = 0;
}
