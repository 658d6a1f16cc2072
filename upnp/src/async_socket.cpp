// Asynchronous stream sockets: creation, connecting, adoption, closing and
// the small accessors. The select hooks and the send queue are in
// async_socket_io.cpp.

#include "upnp/async_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "async_socket_internal.h"
#include "upnp/ilib_sockets.h"

namespace ilib_async {

// Moves an asynchronous TCP socket between its states: free, connecting, connected and free again.
// ConnectTo opens a socket and UseThisSocket adopts one; both first clear what an earlier use
// left, and the select hooks then carry the traffic. Starting or ending a connection raises
// Generation, by which code that has just run a callback tells that the connection changed under
// it. Deferred failures and disconnects wait as lifetime entries keyed by the socket, and
// ConnectTo, UseThisSocket and Disconnect remove them before they change anything else.
void CloseDescriptor(AsyncSocketModule* s) {
  if (s->Socket >= 0) {
    ::close(s->Socket);
    s->Socket = -1;
  }
}

// The buffer may be null here, since a connection lost while reading frees it; realloc then
// allocates afresh. A buffer grown from 4096 to 8192 bytes shrinks back to 4096. If realloc fails,
// the old buffer and its size stay as they were.
bool ResetBuffer(AsyncSocketModule* s) {
  s->BeginPointer = 0;
  s->EndPointer = 0;
  if (s->Buffer && s->BufferSize == s->InitialBufferSize) return true;
  auto* b =
      static_cast<char*>(std::realloc(s->Buffer, static_cast<std::size_t>(s->InitialBufferSize)));
  if (!b) return false;
  s->Buffer = b;
  s->BufferSize = s->InitialBufferSize;
  return true;
}

void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

namespace {

// Segments go out as they are written. A request is written as a header and
// a body: with Nagle's algorithm the body waited for the ACK of the header,
// which a server on a kept-alive connection delays (some 40 ms on Linux).
void SendSegmentsAtOnce(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// Reports a connect attempt that failed before it reached the kernel.
void ConnectFailedSink(void* data) {
  auto* s = static_cast<AsyncSocketModule*>(data);
  if (!s->ConnectFailPending) return;
  s->ConnectFailPending = 0;
  s->IsFree = 1;
  ++s->Generation;
  if (s->OnConnect) s->OnConnect(s, 0, s->User);
}

void DeferredDisconnectSink(void* data) {
  ILibAsyncSocket_Disconnect(static_cast<AsyncSocketModule*>(data));
}

// The attempt fails from the chain thread, never inside ConnectTo.
void FailLater(AsyncSocketModule* s) {
  // With the descriptor gone the select hooks ignore the socket, yet IsFree stays 0 until the sink
  // runs, so it is not taken for idle meanwhile.
  CloseDescriptor(s);
  s->ConnectFailPending = 1;
  if (ILibLifeTime_AddEx(s->LifeTime, s, 0, ConnectFailedSink, nullptr) != 0) {
    std::printf("ILibAsyncSocket_ConnectTo: failure not reported, no timer\n");
  }
}

// A fresh stream socket for the attempt, or -1.
int OpenFor(std::uint32_t localInterface) {
  int fd = -1;
  ILibGetStreamSocket(localInterface, 0, &fd);
  if (fd >= FD_SETSIZE) {
    std::printf("ILibAsyncSocket_ConnectTo: descriptor %d beyond select's range\n", fd);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Used after a failed send, so that OnDisconnect does not run inside the sender's own call.
// Starting a new connection on the same socket cancels the entry, so it cannot end the wrong one.
void ScheduleDisconnect(AsyncSocketModule* s) {
  if (ILibLifeTime_AddEx(s->LifeTime, s, 0, DeferredDisconnectSink, nullptr) != 0 &&
      s->Socket >= 0) {
    // No timer: the next read sees the end of the connection instead.
    ::shutdown(s->Socket, SHUT_RDWR);
  }
}

}  // namespace ilib_async

using namespace ilib_async;

void (*ILibAsyncSocket_Trace)(const char* line) = nullptr;

AsyncSocketModule* ILibCreateAsyncSocketModule(ILibChain* chain, int initialBufferSize,
                                               ILibAsyncSocket_OnData onData,
                                               ILibAsyncSocket_OnConnect onConnect,
                                               ILibAsyncSocket_OnDisconnect onDisconnect,
                                               ILibAsyncSocket_OnSendOK onSendOK) {
  if (initialBufferSize <= 0) initialBufferSize = 1024;
  LifeTimeModule* lifetime = ILibCreateLifeTime(chain);
  if (!lifetime) return nullptr;
  auto* s = static_cast<AsyncSocketModule*>(std::calloc(1, sizeof(AsyncSocketModule)));
  if (!s) return nullptr;
  s->Buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(initialBufferSize)));
  if (!s->Buffer) {
    std::free(s);
    return nullptr;
  }
  s->PreSelect = ILibAsyncSocket_PreSelect;
  s->PostSelect = ILibAsyncSocket_PostSelect;
  s->Destroy = ILibAsyncSocket_Destroy;
  s->Chain = chain;
  s->Socket = -1;
  s->IsFree = 1;
  s->BufferSize = initialBufferSize;
  s->InitialBufferSize = initialBufferSize;
  s->OnData = onData;
  s->OnConnect = onConnect;
  s->OnDisconnect = onDisconnect;
  s->OnSendOK = onSendOK;
  s->LifeTime = lifetime;
  if (ILibAddToChain(chain, s) != 0) {
    std::free(s->Buffer);
    std::free(s);
    return nullptr;
  }
  return s;
}

void ILibAsyncSocket_ConnectTo(AsyncSocketModule* s, std::uint32_t localInterface,
                               std::uint32_t remoteInterface, unsigned short remotePort,
                               ILibAsyncSocket_OnInterrupt onInterrupt, void* user) {
  if (!s) return;
  ILibLifeTime_Remove(s->LifeTime, s);  // nothing of an earlier connection fires now
  CloseDescriptor(s);
  DropQueue(s);
  s->OnInterrupt = onInterrupt;
  s->User = user;
  s->PendingBytesToSend = 0;
  s->TotalBytesSent = 0;
  s->IsFree = 0;
  s->Paused = 0;
  s->Connected = 0;
  s->DataPending = 0;
  s->ShutdownPending = 0;
  s->ConnectFailPending = 0;
  s->ConnectedToIP = remoteInterface;
  s->ConnectedToPort = remotePort;
  ++s->Generation;
  if (!ResetBuffer(s)) {
    FailLater(s);
    return;
  }
  int fd = OpenFor(localInterface);
  if (fd < 0) {
    FailLater(s);
    return;
  }
  SetNonBlocking(fd);
  SendSegmentsAtOnce(fd);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = remoteInterface;
  sa.sin_port = htons(remotePort);
  s->Socket = fd;
  // An attempt under way and one that succeeds at once take the same path: Connected stays 0 until
  // PostSelect finds the socket writable and reports it. EINTR counts as under way, because the
  // kernel goes on connecting.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 && errno != EINPROGRESS &&
      errno != EINTR) {
    FailLater(s);
    return;
  }
  // A chain blocked in select does not yet watch this descriptor; waking it lets PreSelect add it.
  ILibForceUnBlockChain(s->Chain);
}

// Ownership passes once *fd is set to -1: from there the caller must not close the descriptor,
// even if -1 is returned, because the failure path closes it. Only the argument check fails with
// *fd untouched. OnConnect is not called, as the connection already exists.
int ILibAsyncSocket_UseThisSocket(AsyncSocketModule* s, int* fd,
                                  ILibAsyncSocket_OnInterrupt onInterrupt, void* user) {
  if (!s || !fd || *fd < 0) return -1;
  int taken = *fd;
  *fd = -1;
  ILibLifeTime_Remove(s->LifeTime, s);
  CloseDescriptor(s);
  DropQueue(s);
  s->ConnectFailPending = 0;
  if (taken >= FD_SETSIZE || !ResetBuffer(s)) {
    ::close(taken);
    s->IsFree = 1;
    return -1;
  }
  s->OnInterrupt = onInterrupt;
  s->User = user;
  s->Connected = 1;
  s->Socket = taken;
  s->PendingBytesToSend = 0;
  s->TotalBytesSent = 0;
  s->IsFree = 0;
  s->Paused = 0;
  s->DataPending = 0;
  s->ShutdownPending = 0;
  ++s->Generation;
  SetNonBlocking(taken);
  return 0;
}

void ILibAsyncSocket_Disconnect(AsyncSocketModule* s) {
  if (!s) return;
  ILibLifeTime_Remove(s->LifeTime, s);
  // A second call, or one on an idle socket, ends here without a callback. A connect failure still
  // waiting to be reported counts as in use and is then reported through OnDisconnect instead of
  // OnConnect.
  if (s->Socket < 0 && !s->ConnectFailPending) return;
  s->ConnectFailPending = 0;
  CloseDescriptor(s);
  DropQueue(s);
  ++s->Generation;
  s->Paused = 1;
  s->IsFree = 1;
  // Comes last because the callback may start a new connection on this socket, and later writes
  // would damage its state.
  if (s->OnDisconnect) s->OnDisconnect(s, s->User);
}

// With offsets 0 and 300, DataPending makes PreSelect cut the wait to 0, and the next PostSelect
// hands those 300 bytes over even if nothing new arrives. On a socket that is not paused the call
// does nothing.
void ILibAsyncSocket_Resume(AsyncSocketModule* s) {
  if (!s || !s->Paused) return;
  s->Paused = 0;
  // Bytes already held are offered again without waiting for new ones.
  if (s->EndPointer > s->BeginPointer) s->DataPending = 1;
  ILibForceUnBlockChain(s->Chain);
}

int ILibAsyncSocket_IsFree(AsyncSocketModule* s) { return s ? s->IsFree : 1; }

void* ILibAsyncSocket_GetUser(AsyncSocketModule* s) { return s ? s->User : nullptr; }

void ILibAsyncSocket_GetBuffer(AsyncSocketModule* s, char** buffer, int* beginPointer,
                               int* endPointer) {
  if (buffer) *buffer = s ? s->Buffer : nullptr;
  if (beginPointer) *beginPointer = s ? s->BeginPointer : 0;
  if (endPointer) *endPointer = s ? s->EndPointer : 0;
}

void ILibAsyncSocket_SetRemoteAddress(AsyncSocketModule* s, std::uint32_t address) {
  if (s) s->RemoteInterface = address;
}

std::uint32_t ILibAsyncSocket_GetRemoteInterface(AsyncSocketModule* s) {
  return s ? s->RemoteInterface : 0;
}

std::uint32_t ILibAsyncSocket_GetLocalInterface(AsyncSocketModule* s) {
  if (!s || s->Socket < 0) return 0;
  sockaddr_in sa{};
  socklen_t len = sizeof(sa);
  if (::getsockname(s->Socket, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return sa.sin_addr.s_addr;
}

void kq_ILibAsyncSocket_Already_ConnectedTo(AsyncSocketModule* s, std::uint32_t* address,
                                            unsigned short* port, void** user) {
  if (!s) return;
  if (address) *address = s->ConnectedToIP;
  if (port) *port = s->ConnectedToPort;
  if (user) *user = s->User;
}

void ILibAsyncSocket_SetReAllocateNotificationCallback(AsyncSocketModule* s,
                                                       ILibAsyncSocket_OnBufferReAllocated cb) {
  if (s) s->OnBufferReAllocated = cb;
}

int ILibAsyncSocket_GetPendingBytesToSend(AsyncSocketModule* s) {
  return s ? s->PendingBytesToSend : 0;
}

int ILibAsyncSocket_GetTotalBytesSent(AsyncSocketModule* s) { return s ? s->TotalBytesSent : 0; }

void ILibAsyncSocket_ResetTotalBytesSent(AsyncSocketModule* s) {
  if (s) s->TotalBytesSent = 0;
}

void ILibAsyncSocket_ClearPendingSend(AsyncSocketModule* s) {
  if (s) DropQueue(s);
}

void kq_ILibAsyncSocket_ShutdownSend(AsyncSocketModule* s) {
  if (!s || s->Socket < 0) return;
  // Queued bytes must go out first, so the write side is then closed by the flush that empties the
  // queue. With an empty queue it is closed at once.
  if (s->PendingSendHead) {
    s->ShutdownPending = 1;
  } else {
    ::shutdown(s->Socket, SHUT_WR);
  }
}

// Socket is already set during an attempt, so Connected is what tells a finished connect from one
// in progress.
int kq_ILibAsyncSocket_IsConnected(AsyncSocketModule* s) {
  return s && s->Socket >= 0 && s->Connected && !s->IsFree ? 1 : 0;
}

void ILibAsyncSocket_Destroy(void* module) {
  auto* s = static_cast<AsyncSocketModule*>(module);
  // The socket's lifetime module was registered first and is gone already.
  s->LifeTime = nullptr;
  s->ConnectFailPending = 0;
  CloseDescriptor(s);
  // A connection or attempt still open ends through OnInterrupt, not OnDisconnect, and the socket
  // counts as free by the time the callback runs. The struct itself is not freed here.
  if (!s->IsFree) {
    s->IsFree = 1;
    ++s->Generation;
    if (s->OnInterrupt) s->OnInterrupt(s, s->User);
  }
  DropQueue(s);
  std::free(s->Buffer);
  s->Buffer = nullptr;
  s->BufferSize = 0;
}
