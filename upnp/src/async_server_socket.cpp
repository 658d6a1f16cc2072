// Listening sockets: accepting into slots, and the slot adapters that name
// the module and the connection in every callback.

#include "upnp/async_server_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_sockets.h"

namespace {

// Runs a listening TCP socket on the chain and hands accepted clients to a fixed set of
// asynchronous sockets, the slots, made once at creation. PreSelect watches the listener while a
// slot is free, and PostSelect accepts into free slots. A slot in use keeps in its User a heap
// record that ties it to the server and to the application's own pointer; the slot callbacks look
// that record up and forward to the server's handlers. The record lives from the accept until the
// slot's disconnect or interrupt callback frees it.
constexpr int kListenBacklog = 4;

AcceptedConnection* ConnectionOf(void* user) { return static_cast<AcceptedConnection*>(user); }

bool AnySlotFree(AsyncServerSocketModule* m) {
  for (int i = 0; i < m->MaxConnections; ++i) {
    if (ILibAsyncSocket_IsFree(m->Slots[i])) return true;
  }
  return false;
}

// One accepted descriptor, or -1 when nothing more waits (or it is unusable).
int AcceptOne(int listenFd, sockaddr_in* peer) {
  for (;;) {
    // accept4 overwrites the length, so it is set anew for every try.
    socklen_t len = sizeof(*peer);
    int fd =
        ::accept4(listenFd, reinterpret_cast<sockaddr*>(peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Accepts into `slot`; false ends the pass.
bool AcceptInto(AsyncServerSocketModule* m, AsyncSocketModule* slot) {
  sockaddr_in peer{};
  int fd = AcceptOne(m->ListenSocket, &peer);
  if (fd < 0) return false;
  // An fd_set has no bit for such a descriptor. With FD_SETSIZE at 1024, as on Linux, 1023 is kept
  // and 1024 is closed.
  if (fd >= FD_SETSIZE) {
    std::printf("ILibAsyncServerSocket: descriptor %d beyond select's range, refused\n", fd);
    ::close(fd);
    return false;
  }
  auto* ac = static_cast<AcceptedConnection*>(std::calloc(1, sizeof(AcceptedConnection)));
  if (!ac) {
    ::close(fd);
    return false;
  }
  ac->Server = m;
  // Takes the descriptor over and closes it itself on failure, so only the record is left to free
  // here.
  if (ILibAsyncSocket_UseThisSocket(slot, &fd, ILibAsyncServerSocket_OnInterrupt, ac) != 0) {
    std::free(ac);
    return false;
  }
  ILibAsyncSocket_SetRemoteAddress(slot, peer.sin_addr.s_addr);
  // The handler may store its own pointer through the last argument. It may also disconnect the
  // slot, which frees ac, so nothing reads ac afterwards.
  if (m->OnConnect) m->OnConnect(m, slot, &ac->User);
  return true;
}

}  // namespace

AsyncServerSocketModule* ILibCreateAsyncServerSocketModule(
    ILibChain* chain, int maxConnections, unsigned short port, int initialBufferSize,
    ILibAsyncServerSocket_ConnectCallback onConnect,
    ILibAsyncServerSocket_DisconnectCallback onDisconnect,
    ILibAsyncServerSocket_ReceiveCallback onReceive,
    ILibAsyncServerSocket_InterruptCallback onInterrupt,
    ILibAsyncServerSocket_SendOKCallback onSendOK) {
  if (maxConnections <= 0) return nullptr;
  auto* m = static_cast<AsyncServerSocketModule*>(std::calloc(1, sizeof(AsyncServerSocketModule)));
  if (!m) return nullptr;
  m->Slots = static_cast<AsyncSocketModule**>(
      std::calloc(static_cast<std::size_t>(maxConnections), sizeof(AsyncSocketModule*)));
  if (!m->Slots) {
    std::free(m);
    return nullptr;
  }
  m->PreSelect = ILibAsyncServerSocket_PreSelect;
  m->PostSelect = ILibAsyncServerSocket_PostSelect;
  m->Destroy = ILibAsyncServerSocket_Destroy;
  m->Chain = chain;
  m->MaxConnections = maxConnections;
  m->OnConnect = onConnect;
  m->OnDisconnect = onDisconnect;
  m->OnReceive = onReceive;
  m->OnInterrupt = onInterrupt;
  m->OnSendOK = onSendOK;
  m->ListenSocket = -1;
  for (int i = 0; i < maxConnections; ++i) {
    m->Slots[i] = ILibCreateAsyncSocketModule(
        chain, initialBufferSize, ILibAsyncServerSocket_OnData, nullptr,
        ILibAsyncServerSocket_OnDisconnect, ILibAsyncServerSocket_OnSendOK);
    if (!m->Slots[i]) {
      m->MaxConnections = i;  // the slots made so far belong to the chain
      std::free(m->Slots);
      std::free(m);
      return nullptr;
    }
    ILibAsyncSocket_SetReAllocateNotificationCallback(m->Slots[i],
                                                      ILibAsyncServerSocket_OnBufferReAllocated);
  }
  if (ILibAddToChain(chain, m) != 0) {
    std::free(m->Slots);
    std::free(m);
    return nullptr;
  }
  int fd = -1;
  errno = 0;
  m->PortNumber = ILibGetStreamSocket(0, port, &fd);
  // Failing to get a port still returns a module, with no listener and port 0. Its select hooks
  // then do nothing, so callers tell this failure by the port number, not by a null result.
  if (fd < 0 || fd >= FD_SETSIZE || m->PortNumber == 0) {
    std::printf("ILibCreateAsyncServerSocketModule: no listening socket on port %u (%s)\n", port,
                std::strerror(errno));
    ::close(fd);
    fd = -1;
    m->PortNumber = 0;
  }
  m->ListenSocket = fd;
  // Listening from here on: a client told the port must not be refused
  // before the first pass.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (fd >= 0 && ::listen(fd, kListenBacklog) != 0) {
    std::printf("ILibAsyncServerSocket: listen failed on port %u\n", m->PortNumber);
  }
  return m;
}

unsigned short ILibAsyncServerSocket_GetPortNumber(AsyncServerSocketModule* m) {
  return m ? m->PortNumber : 0;
}

void ILibAsyncServerSocket_SetTag(AsyncServerSocketModule* m, void* tag) {
  if (m) m->Tag = tag;
}

void* ILibAsyncServerSocket_GetTag(AsyncServerSocketModule* m) { return m ? m->Tag : nullptr; }

// The callback belongs to one connection, not to the server: it is stored in the record that dies
// with the connection. On a slot without a record the call has no effect.
void ILibAsyncServerSocket_SetReAllocateNotificationCallback(
    AsyncServerSocketModule*, AsyncSocketModule* connection,
    ILibAsyncServerSocket_BufferReAllocatedCallback callback) {
  if (AcceptedConnection* ac = ConnectionOf(ILibAsyncSocket_GetUser(connection))) {
    ac->OnBufferReAllocated = callback;
  }
}

void ILibAsyncServerSocket_PreSelect(void* module, fd_set* readset, fd_set*, fd_set*, int*) {
  auto* m = static_cast<AsyncServerSocketModule*>(module);
  if (m->ListenSocket < 0) return;
  if (!m->Listening) {
    m->Listening = 1;
    ILibChain_FdSet(m->ListenSocket, readset);
    return;
  }
  // While every slot is busy new connections wait in the kernel's backlog.
  if (AnySlotFree(m)) ILibChain_FdSet(m->ListenSocket, readset);
}

void ILibAsyncServerSocket_PostSelect(void* module, int, fd_set* readset, fd_set*, fd_set*) {
  auto* m = static_cast<AsyncServerSocketModule*>(module);
  if (m->ListenSocket < 0 || !ILibChain_FdIsSet(m->ListenSocket, readset)) return;
  // One pass can take several clients. With four slots, 0 and 2 busy, and three clients waiting,
  // slots 1 and 3 are filled and the third client stays in the backlog until a slot is free.
  for (int i = 0; i < m->MaxConnections; ++i) {
    if (!ILibAsyncSocket_IsFree(m->Slots[i])) continue;
    if (!AcceptInto(m, m->Slots[i])) return;
  }
}

// Frees only the array of slot pointers, since each slot is a chain module with a Destroy of its
// own. The count drops to 0 with it, so a loop over the slots finds nothing to index.
void ILibAsyncServerSocket_Destroy(void* module) {
  auto* m = static_cast<AsyncServerSocketModule*>(module);
  std::free(m->Slots);
  m->Slots = nullptr;
  m->MaxConnections = 0;
  if (m->ListenSocket >= 0) ::close(m->ListenSocket);
  m->ListenSocket = -1;
}

void ILibAsyncServerSocket_OnData(AsyncSocketModule* slot, char* buffer, int* beginPointer,
                                  int endPointer, ILibAsyncSocket_OnInterrupt*, void** user,
                                  int* paused) {
  AcceptedConnection* ac = ConnectionOf(*user);
  if (!ac || !ac->Server->OnReceive) {
    *beginPointer = endPointer;  // nobody reads: nothing is kept
    return;
  }
  AsyncServerSocketModule* m = ac->Server;
  const std::uint32_t generation = slot->Generation;
  // The handler works on a copy because it may end the connection and reuse the slot, whose
  // offsets then start at 0. Writing back an old value such as 300 would skip the new connection's
  // first 300 bytes.
  int begin = *beginPointer;
  m->OnReceive(m, slot, buffer, &begin, endPointer, &m->OnInterrupt, &ac->User, paused);
  // A callback that ended the connection leaves the slot's offsets alone.
  if (slot->Generation == generation) *beginPointer = begin;
}

void ILibAsyncServerSocket_OnSendOK(AsyncSocketModule* slot, void* user) {
  AcceptedConnection* ac = ConnectionOf(user);
  if (ac && ac->Server->OnSendOK) ac->Server->OnSendOK(ac->Server, slot, ac->User);
}

// The offset is the new buffer address minus the old one. If the buffer moves from 0x1000 to
// 0x3000, it is 0x2000, and a kept pointer 0x1010 becomes 0x3010.
void ILibAsyncServerSocket_OnBufferReAllocated(AsyncSocketModule* slot, void* user,
                                               std::intptr_t offset) {
  AcceptedConnection* ac = ConnectionOf(user);
  if (ac && ac->OnBufferReAllocated) ac->OnBufferReAllocated(ac->Server, slot, ac->User, offset);
}

void ILibAsyncServerSocket_OnDisconnect(AsyncSocketModule* slot, void* user) {
  AcceptedConnection* ac = ConnectionOf(user);
  if (!ac) return;
  slot->User = nullptr;  // freed below, exactly once
  if (ac->Server->OnDisconnect) ac->Server->OnDisconnect(ac->Server, slot, ac->User);
  std::free(ac);
}

// Runs instead of the disconnect path when the chain destroys a slot still in use; whichever of
// the two runs frees the record.
void ILibAsyncServerSocket_OnInterrupt(AsyncSocketModule* slot, void* user) {
  AcceptedConnection* ac = ConnectionOf(user);
  if (!ac) return;
  slot->User = nullptr;
  if (ac->Server->OnInterrupt) ac->Server->OnInterrupt(ac->Server, slot, ac->User);
  std::free(ac);
}
