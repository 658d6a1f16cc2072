// Asynchronous stream sockets: one non-blocking TCP connection living as a
// chain module. The socket lends its receive buffer to a consumer through
// OnData, queues what the kernel does not take at once and reports connect
// results, disconnects, a drained send queue and buffer moves.
#pragma once

#include <sys/select.h>

#include <cstdint>

#include "upnp/ilib_chain.h"
#include "upnp/ilib_lifetime.h"

struct AsyncSocketModule;

// Ownership of a buffer given to ILibAsyncSocket_Send.
enum ILibAsyncSocket_MemoryOwnership : int {
  FreeAfterSend = 0,  // the socket frees it (also at once when the send fails)
  CallerKeeps = 1,    // the caller keeps it valid until it is written
  CopyIfQueued = 2,   // the caller keeps it; copied when it has to be queued
};

// Results of ILibAsyncSocket_Send.
enum ILibAsyncSocket_SendStatus : int {
  SendComplete = 0,
  SendQueued = 1,
  SendFailed = 2,
};

typedef void (*ILibAsyncSocket_OnInterrupt)(AsyncSocketModule* socket, void* user);
// Received bytes lie in buffer[*beginPointer, endPointer); the consumer moves
// *beginPointer past what it used. It may replace the interrupt callback and
// the user value and may set *paused.
typedef void (*ILibAsyncSocket_OnData)(AsyncSocketModule* socket, char* buffer, int* beginPointer,
                                       int endPointer, ILibAsyncSocket_OnInterrupt* onInterrupt,
                                       void** user, int* paused);
// connected: -1 connected, 0 failed.
typedef void (*ILibAsyncSocket_OnConnect)(AsyncSocketModule* socket, int connected, void* user);
typedef void (*ILibAsyncSocket_OnDisconnect)(AsyncSocketModule* socket, void* user);
typedef void (*ILibAsyncSocket_OnSendOK)(AsyncSocketModule* socket, void* user);
// offset: the new buffer address minus the old one, pointer-sized.
typedef void (*ILibAsyncSocket_OnBufferReAllocated)(AsyncSocketModule* socket, void* user,
                                                    std::intptr_t offset);

struct PendingSendEntry {
  char* Buffer;
  int Length;
  int BytesSent;
  int Ownership;
  PendingSendEntry* Next;
};

struct AsyncSocketModule {
  ILibChain_PreSelect PreSelect;    // ILibAsyncSocket_PreSelect
  ILibChain_PostSelect PostSelect;  // ILibAsyncSocket_PostSelect
  ILibChain_Destroy Destroy;        // ILibAsyncSocket_Destroy
  ILibChain* Chain;
  int PendingBytesToSend;
  int TotalBytesSent;
  int Socket;  // -1 when closed
  std::uint32_t RemoteInterface;
  std::uint32_t LocalInterface;
  ILibAsyncSocket_OnData OnData;
  ILibAsyncSocket_OnConnect OnConnect;
  ILibAsyncSocket_OnDisconnect OnDisconnect;
  ILibAsyncSocket_OnSendOK OnSendOK;
  ILibAsyncSocket_OnInterrupt OnInterrupt;
  ILibAsyncSocket_OnBufferReAllocated OnBufferReAllocated;
  LifeTimeModule* LifeTime;  // deferred disconnects and connect failures
  void* User;
  int IsFree;
  int Paused;
  int Connected;
  int BeginPointer;
  int EndPointer;
  char* Buffer;
  int BufferSize;
  int InitialBufferSize;
  PendingSendEntry* PendingSendHead;
  PendingSendEntry* PendingSendTail;
  std::uint32_t ConnectedToIP;     // network order
  unsigned short ConnectedToPort;  // host order
  // Counts connections: changed by every connect, adoption and close, so a
  // caller can tell whether the connection it served is still the same.
  std::uint32_t Generation;
  int ShutdownPending;     // kq_ILibAsyncSocket_ShutdownSend once the queue drains
  int DataPending;         // unconsumed bytes to offer again without a new read
  int ConnectFailPending;  // a failed attempt waits to be reported by OnConnect
};

// The receive buffer never grows past this; a consumer that holds more
// loses the connection.
constexpr int kAsyncSocketMaxBuffer = 32 * 1024 * 1024;

// A free socket registered on the chain after its own lifetime module, or
// NULL when memory runs out.
AsyncSocketModule* ILibCreateAsyncSocketModule(ILibChain* chain, int initialBufferSize,
                                               ILibAsyncSocket_OnData onData,
                                               ILibAsyncSocket_OnConnect onConnect,
                                               ILibAsyncSocket_OnDisconnect onDisconnect,
                                               ILibAsyncSocket_OnSendOK onSendOK);

// Starts a connection on a fresh descriptor; the outcome comes as exactly
// one OnConnect from the chain thread.
void ILibAsyncSocket_ConnectTo(AsyncSocketModule* socket, std::uint32_t localInterface,
                               std::uint32_t remoteInterface, unsigned short remotePort,
                               ILibAsyncSocket_OnInterrupt onInterrupt, void* user);
// Adopts a connected descriptor (taken over, *fd set to -1). No callback.
// 0, or -1 when it could not be adopted (descriptor closed, socket free).
int ILibAsyncSocket_UseThisSocket(AsyncSocketModule* socket, int* fd,
                                  ILibAsyncSocket_OnInterrupt onInterrupt, void* user);
int ILibAsyncSocket_Send(AsyncSocketModule* socket, char* buffer, int length, int ownership);
void ILibAsyncSocket_Disconnect(AsyncSocketModule* socket);
void ILibAsyncSocket_Resume(AsyncSocketModule* socket);
int ILibAsyncSocket_IsFree(AsyncSocketModule* socket);
void* ILibAsyncSocket_GetUser(AsyncSocketModule* socket);
void ILibAsyncSocket_GetBuffer(AsyncSocketModule* socket, char** buffer, int* beginPointer,
                               int* endPointer);
void ILibAsyncSocket_SetRemoteAddress(AsyncSocketModule* socket, std::uint32_t address);
std::uint32_t ILibAsyncSocket_GetRemoteInterface(AsyncSocketModule* socket);
std::uint32_t ILibAsyncSocket_GetLocalInterface(AsyncSocketModule* socket);
void kq_ILibAsyncSocket_Already_ConnectedTo(AsyncSocketModule* socket, std::uint32_t* address,
                                            unsigned short* port, void** user);
void ILibAsyncSocket_SetReAllocateNotificationCallback(AsyncSocketModule* socket,
                                                       ILibAsyncSocket_OnBufferReAllocated cb);
int ILibAsyncSocket_GetPendingBytesToSend(AsyncSocketModule* socket);
int ILibAsyncSocket_GetTotalBytesSent(AsyncSocketModule* socket);
void ILibAsyncSocket_ResetTotalBytesSent(AsyncSocketModule* socket);
void ILibAsyncSocket_ClearPendingSend(AsyncSocketModule* socket);
// Ends the sending direction (FIN) once every queued byte is written; the
// socket keeps reading until the peer closes or it is disconnected.
void kq_ILibAsyncSocket_ShutdownSend(AsyncSocketModule* socket);
// 1 while the socket is connected (not merely connecting).
int kq_ILibAsyncSocket_IsConnected(AsyncSocketModule* socket);

void ILibAsyncSocket_PreSelect(void* socket, fd_set* readset, fd_set* writeset, fd_set* errorset,
                               int* blockTime);
void ILibAsyncSocket_PostSelect(void* socket, int slct, fd_set* readset, fd_set* writeset,
                                fd_set* errorset);
void ILibAsyncSocket_Destroy(void* socket);

// The traces around each write of queued data go through this (stdout when
// NULL), so tests can read them.
extern void (*ILibAsyncSocket_Trace)(const char* line);
