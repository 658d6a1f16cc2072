// Listening sockets: accepts TCP connections on one port into a fixed number
// of slots (asynchronous sockets) and reports them with a per-connection
// user value.
#pragma once

#include <sys/select.h>

#include <cstdint>

#include "upnp/async_socket.h"
#include "upnp/ilib_chain.h"

// Declares a listener that is itself a chain module and whose connections are asynchronous
// sockets, each a chain module too. A slot's socket events go to the adapters at the end, which
// find the server and the connection's user value through the slot's AcceptedConnection. The
// server's own callbacks then take the module as first argument and the connection as second, so
// one set of callbacks can serve all slots.
struct AsyncServerSocketModule;

typedef void (*ILibAsyncServerSocket_InterruptCallback)(AsyncServerSocketModule* module,
                                                        AsyncSocketModule* connection, void* user);
// With *beginPointer at 0 and endPointer at 100, a consumer that used 60 bytes sets *beginPointer
// to 60, and the other 40 stay unconsumed. Here user is a pointer to the value, so the callback
// can replace it; the disconnect and send callbacks get only the value.
typedef void (*ILibAsyncServerSocket_ReceiveCallback)(
    AsyncServerSocketModule* module, AsyncSocketModule* connection, char* buffer, int* beginPointer,
    int endPointer, ILibAsyncServerSocket_InterruptCallback* onInterrupt, void** user, int* paused);
typedef void (*ILibAsyncServerSocket_ConnectCallback)(AsyncServerSocketModule* module,
                                                      AsyncSocketModule* connection, void** user);
typedef void (*ILibAsyncServerSocket_DisconnectCallback)(AsyncServerSocketModule* module,
                                                         AsyncSocketModule* connection, void* user);
typedef void (*ILibAsyncServerSocket_SendOKCallback)(AsyncServerSocketModule* module,
                                                     AsyncSocketModule* connection, void* user);
// Pointers kept into the receive buffer must be moved by the offset: if the buffer goes from
// 0x1000 to 0x5000, the offset is 0x4000 and a pointer to 0x1010 becomes 0x5010.
typedef void (*ILibAsyncServerSocket_BufferReAllocatedCallback)(AsyncServerSocketModule* module,
                                                                AsyncSocketModule* connection,
                                                                void* user, std::intptr_t offset);

struct AsyncServerSocketModule {
  // The three hooks must stay first and in this order, because the chain reads the record as an
  // ILibChainModule.
  ILibChain_PreSelect PreSelect;    // ILibAsyncServerSocket_PreSelect
  ILibChain_PostSelect PostSelect;  // ILibAsyncServerSocket_PostSelect
  ILibChain_Destroy Destroy;        // ILibAsyncServerSocket_Destroy
  ILibChain* Chain;
  int MaxConnections;
  AsyncSocketModule** Slots;
  int ListenSocket;  // -1 when none could be made
  unsigned short PortNumber;
  int Listening;
  ILibAsyncServerSocket_ReceiveCallback OnReceive;
  ILibAsyncServerSocket_ConnectCallback OnConnect;
  ILibAsyncServerSocket_DisconnectCallback OnDisconnect;
  ILibAsyncServerSocket_InterruptCallback OnInterrupt;
  ILibAsyncServerSocket_SendOKCallback OnSendOK;
  // One value for the whole module, while AcceptedConnection::User belongs to a single connection.
  void* Tag;
};

// The slot's user while it is connected.
struct AcceptedConnection {
  // Leads from a slot back to its listener, since an adapter is given only the slot and its user.
  AsyncServerSocketModule* Server;
  // Kept per connection; the module record has no callback of this kind.
  ILibAsyncServerSocket_BufferReAllocatedCallback OnBufferReAllocated;
  void* User;
};

// The slots are registered before the module. NULL when memory runs out.
AsyncServerSocketModule* ILibCreateAsyncServerSocketModule(
    ILibChain* chain, int maxConnections, unsigned short port, int initialBufferSize,
    ILibAsyncServerSocket_ConnectCallback onConnect,
    ILibAsyncServerSocket_DisconnectCallback onDisconnect,
    ILibAsyncServerSocket_ReceiveCallback onReceive,
    ILibAsyncServerSocket_InterruptCallback onInterrupt,
    ILibAsyncServerSocket_SendOKCallback onSendOK);
unsigned short ILibAsyncServerSocket_GetPortNumber(AsyncServerSocketModule* module);
void ILibAsyncServerSocket_SetTag(AsyncServerSocketModule* module, void* tag);
void* ILibAsyncServerSocket_GetTag(AsyncServerSocketModule* module);
void ILibAsyncServerSocket_SetReAllocateNotificationCallback(
    AsyncServerSocketModule* module, AsyncSocketModule* connection,
    ILibAsyncServerSocket_BufferReAllocatedCallback callback);

void ILibAsyncServerSocket_PreSelect(void* module, fd_set* readset, fd_set* writeset,
                                     fd_set* errorset, int* blockTime);
void ILibAsyncServerSocket_PostSelect(void* module, int slct, fd_set* readset, fd_set* writeset,
                                      fd_set* errorset);
// The chain frees the module record itself after this hook, so the hook must not free it.
void ILibAsyncServerSocket_Destroy(void* module);

// Slot adapters (the slot's user is its AcceptedConnection).
void ILibAsyncServerSocket_OnData(AsyncSocketModule* slot, char* buffer, int* beginPointer,
                                  int endPointer, ILibAsyncSocket_OnInterrupt* onInterrupt,
                                  void** user, int* paused);
void ILibAsyncServerSocket_OnSendOK(AsyncSocketModule* slot, void* user);
void ILibAsyncServerSocket_OnBufferReAllocated(AsyncSocketModule* slot, void* user,
                                               std::intptr_t offset);
void ILibAsyncServerSocket_OnDisconnect(AsyncSocketModule* slot, void* user);
void ILibAsyncServerSocket_OnInterrupt(AsyncSocketModule* slot, void* user);
