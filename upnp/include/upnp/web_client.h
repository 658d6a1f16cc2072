// The HTTP client: requests queued per server object over a fixed pool of
// asynchronous sockets, one request on the wire per object at a time, kept
// connections, retries, idle parking, and a separate Browse connection per
// server. Reception (framing by length, chunking or close) is part of it.
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <sys/select.h>

#include <cstdint>

#include "upnp/async_socket.h"
#include "upnp/ilib_chain.h"
#include "upnp/ilib_containers.h"
#include "upnp/ilib_lifetime.h"
#include "upnp/ilib_packet.h"

// Interrupt codes of the response callback.
constexpr int ILibWebClient_Delivery = 0;
constexpr int ILibWebClient_ObjectDestroyed = 5;
constexpr int ILibWebClient_RequestCancelled = 6;

// connection: the pool socket, NULL while the server object is destroyed, or
// the client record when the request is cancelled. done: -1 complete (or the
// request ends here), 0 more body follows. The body is buffer[*begin, end);
// the callback advances *beginPointer past what it consumed.
typedef void (*ILibWebClient_OnResponse)(void* connection, int interruptCode, PacketHeader* header,
                                         char* buffer, int* beginPointer, int endPointer, int done,
                                         void* user1, void* user2, int* pause);

// The ContentDirectory Browse sink: its requests travel on the server's
// Browse connection, it gets the address of the request's User2 field, and
// every call of it holds sem_response.
void MSCP_Invoke_ContentDirectory_Browse_Sink(void* connection, int interruptCode,
                                              PacketHeader* header, char* buffer, int* beginPointer,
                                              int endPointer, int done, void* user1, void* user2,
                                              int* pause);

// Recursive response mutex around every call of the Browse sink. The
// control point initialises it; until then whoever creates a client does.
extern pthread_mutex_t sem_response;

struct ILibWebClientModule;
struct ILibWebClientDataObject;

struct ILibWebClientChunkState {
  int State;  // 0 size line, 1 line end after data, 2 data, 3 trailers and last line
  char* Buffer;
  int Used;
  int Capacity;
  int Left;
  long long BodyTotal;  // body bytes of the message so far
};

struct ILibWebRequest {
  char* Buffers[2];
  int BufferLengths[2];
  int BufferOwnedByCaller[2];
  int BufferCount;
  sockaddr_in Remote;
  void* User1;
  void* User2;
  ILibWebClient_OnResponse OnResponse;
  ILibWebClientDataObject* Object;
  int Written;     // every byte of it has been handed to the kernel
  int InDelivery;  // its callback is running
  int Aborted;     // cancelled while in delivery; freed when the delivery returns
  int DeadlineMs;  // from sending to the end of the answer; 0 for the client's default
  int Lanes;       // lanes of its server it may move among; 0 for an ordinary request
  std::uint32_t LaneSinceMs;  // tick when it was queued on its lane or last sent
};

struct ILibWebClientDataObject {
  int ReuseMode;  // 0 unknown, 1 reused, 2 the server closes its connections
  sockaddr_in Remote;
  ILibWebClientModule* Owner;
  int HeaderComplete;
  int Chunked;
  ILibWebClientChunkState* Chunk;
  int ConnectionClose;
  int BodyBytesLeft;  // -1 while no length is known
  int CloseDelimited;
  int ClosingReason;  // 0, 1 idle close, 2 failed connect, 3 failed response, -1 destroying
  int IsServerSide;
  int ReconnectPending;
  int HeaderLength;
  int RetryDelay;
  PacketHeader* Header;
  int AnsweredOnConnection;
  Queue* Requests;
  AsyncSocketModule* Connection;  // valid only while in use with this object as user
  std::uint32_t LocalAddress;
  int Pause;
  const char* Tag;  // "dbs" for the Browse connection
  char Key[26];
  int KeyLength;
  int OnBacklog;
  int Refused;           // server side: a refusal was sent, the rest is dropped
  int RequestDelivered;  // server side: the request was handed over, not yet answered
  // Where a header parsed in place lies, so a moved buffer can be followed.
  std::uintptr_t HeaderBase;
  int HeaderSpan;
  unsigned ResetCount;  // changes with every reset of the per-message state
  int ServerCloses;     // the response says the server closes after it
  int HeaderScanned;    // bytes already searched for the header's end
  int LastOffered;      // body bytes offered and left unconsumed; -1 none
};

struct ILibWebClientModule {
  ILibChain_PreSelect PreSelect;    // ILibWebClient_PreProcess
  ILibChain_PostSelect PostSelect;  // NULL
  ILibChain_Destroy Destroy;        // ILibDestroyWebClient
  AsyncSocketModule** Pool;
  int PoolSize;
  HashTree* DataTable;
  HashTree* IdleTable;
  Queue* Backlog;
  LifeTimeModule* LifeTime;
  int IdleCount;
  ILibChain* Chain;
  int FailureStatus;  // while a failed request is reported: what failed it (see below)
};

// Limits and time-outs of the client.
constexpr int kWebClientIdleMs = 3000;
constexpr int kWebClientHeaderTimeoutMs = 30000;     // after the request was written
constexpr int kWebClientResponseTimeoutMs = 120000;  // from sending to the end of the answer
constexpr int kWebClientMaxParked = 20;
constexpr int kWebClientMaxLanes = 4;
// A lane whose request has been out this long without its whole answer is
// slow: new requests go to other lanes, and those queued behind it move.
constexpr int kWebClientLaneSlowMs = 1000;

// Registers the client, then its pool sockets. NULL when memory runs out.
ILibWebClientModule* ILibCreateWebClient(int poolSize, ILibChain* chain);
// 0 queued; -1 refused (bad arguments or no memory: the callback is not
// called, the packet is destroyed).
int ILibWebClient_PipelineRequest(ILibWebClientModule* client, const sockaddr_in* destination,
                                  PacketHeader* packet, ILibWebClient_OnResponse onResponse,
                                  void* user1, void* user2);
// Buffers whose owned-by-caller flag is 0 belong to the client from the call
// on (also when the call fails).
int ILibWebClient_PipelineRequestEx(ILibWebClientModule* client, const sockaddr_in* destination,
                                    char* head, int headLength, int headOwnedByCaller, char* body,
                                    int bodyLength, int bodyOwnedByCaller,
                                    ILibWebClient_OnResponse onResponse, void* user1, void* user2);
// Like ILibWebClient_PipelineRequest, on one of `lanes` (at most
// kWebClientMaxLanes) connections of the server kept apart from its other
// traffic ("%s:%d:l0" and so on): the first with nothing queued, else the
// one with the fewest queued among those that are not slow. A request
// still queued when its lane turns slow moves to the best other lane. The
// request fails when its answer is not complete `deadlineMs` after it was
// sent.
int ILibWebClient_PipelineRequestOnLane(ILibWebClientModule* client, const sockaddr_in* destination,
                                        PacketHeader* packet, int lanes, int deadlineMs,
                                        ILibWebClient_OnResponse onResponse, void* user1,
                                        void* user2);
void kq_ILibWebClient_close_socket(ILibWebClientModule* client, const char* address, int port);
void ILibWebClient_DeleteRequests(ILibWebClientModule* client, const char* address, int port);
// Cancels only the requests of the server's ordinary object that `match`
// picks (interrupt code 6). The connection is closed only when the request
// on it is one of them; the others then go on on a new connection.
typedef bool (*ILibWebClient_RequestMatch)(void* user1, void* user2, void* context);
void ILibWebClient_DeleteRequestsOf(ILibWebClientModule* client, const char* address, int port,
                                    ILibWebClient_RequestMatch match, void* context);
// Inside the callback of a failed request: the status naming the failure
// (413 a body past the limit, 431 a header past it, 400 a malformed answer),
// 0 for a failure without one (time-out, connection lost).
int ILibWebClient_FailureStatus(const ILibWebClientModule* client);
void ILibWebClient_DestroyWebClientDataObject(ILibWebClientDataObject* object);
void ILibDestroyWebClient(void* client);
PacketHeader* ILibWebClient_GetHeaderFromDataObject(ILibWebClientDataObject* object);
void ILibWebClient_Resume(ILibWebClientDataObject* object);
void ILibWebClient_Disconnect(ILibWebClientDataObject* object);

// The key text of a server: "%s:%d", or "%s:%d:%s" with a tag. 0, or -1
// when the address is not dotted IPv4 or the port is outside 0-65535.
int ILibWebClient_MakeKey(const char* address, int port, const char* tag, char key[26]);

// Hooks and callbacks installed by the client.
void ILibWebClient_PreProcess(void* client, fd_set* readset, fd_set* writeset, fd_set* errorset,
                              int* blockTime);
void ILibWebClient_OnConnect(AsyncSocketModule* socket, int connected, void* user);
void ILibWebClient_OnDisconnect(AsyncSocketModule* socket, void* user);
void ILibWebClient_OnSendOK(AsyncSocketModule* socket, void* user);

// ---- Reception ---------------------------------------------------------------

// Limits of what a message may hold (one constant each).
constexpr int kWebClientMaxHeader = 64 * 1024;           // response header
constexpr int kWebClientMaxChunkLine = 1024;             // chunk-size or trailer line
constexpr int kWebClientMaxHeldBody = 16 * 1024 * 1024;  // unconsumed body, chunk buffer included
constexpr int kWebServerMaxRequestHeader = 16 * 1024;    // request header (431)
constexpr int kWebServerMaxRequestBody = 256 * 1024;     // request body (413)

// OnData of the pool sockets; the web server calls it for its connections
// with a pointer to the session's reader.
void ILibWebClient_OnData(AsyncSocketModule* connection, char* buffer, int* beginPointer,
                          int endPointer, ILibAsyncSocket_OnInterrupt* onInterrupt, void** object,
                          int* paused);
// One step of the chunked-body reader over buffer[*beginPointer, endPointer);
// *beginPointer gets what it consumed. 0 to go on, -1 when reading stops here
// (need more bytes is 0 with nothing consumed).
int ILibWebClient_ProcessChunk(AsyncSocketModule* connection, ILibWebClientDataObject* object,
                               char* buffer, int* beginPointer, int endPointer);
void ILibWebClient_OnBufferReAllocate(AsyncSocketModule* connection, void* object,
                                      std::intptr_t displacement);
// A server-side object for a web-server connection: every request on it is
// delivered to `handler` with user1 and user2. NULL when memory runs out.
ILibWebClientDataObject* ILibCreateWebClientEx(ILibWebClient_OnResponse handler,
                                               AsyncSocketModule* connection, void* user1,
                                               void* user2);
void ILibWebClient_FinishedResponse_Server(ILibWebClientDataObject* object);
