// Keeps the demultiplexer in the executable even where the host never calls
// it, so that the dynamic symbol table offers it to the loaded library.
#include "rmhooks.h"
#include "rmvdemux.h"

namespace dvbsub_host {

extern const void* const kLoaderFunctions[];
__attribute__((used)) const void* const kLoaderFunctions[] = {
    reinterpret_cast<const void*>(&RMCreateVdemux),     reinterpret_cast<const void*>(&RMvdemuxSetType),
    reinterpret_cast<const void*>(&RMvdemuxReset),      reinterpret_cast<const void*>(&RMvdemuxSetCallbackData),
    reinterpret_cast<const void*>(&RMvdemuxDemux),      reinterpret_cast<const void*>(&RMDeleteVdemux),
    reinterpret_cast<const void*>(&RMMalloc),           reinterpret_cast<const void*>(&RMRealloc),
    reinterpret_cast<const void*>(&RMFree),             reinterpret_cast<const void*>(&RMMemset),
    reinterpret_cast<const void*>(&RMMemcpy),
};

}  // namespace dvbsub_host
