// Shared between the two halves of the asynchronous socket module.
#pragma once

#include "upnp/async_socket.h"

namespace ilib_async {

void CloseDescriptor(AsyncSocketModule* s);
// Back to the initial size with both offsets 0; false when out of memory.
bool ResetBuffer(AsyncSocketModule* s);
void SetNonBlocking(int fd);
// Frees every queued entry (and the FreeAfterSend buffers).
void DropQueue(AsyncSocketModule* s);
// ILibAsyncSocket_Disconnect at the socket's next lifetime check.
void ScheduleDisconnect(AsyncSocketModule* s);

}  // namespace ilib_async
