// The HTTP client: server objects, the request queue, connection assignment
// from the pool, connect and disconnect results, retries and idle parking.
// Cancelling and destroying are in web_client_cancel.cpp, reading responses
// in web_client_reception.cpp.

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "web_client_internal.h"

// Carries HTTP requests over a fixed pool of sockets, with one data object per address, port and
// optional tag. Requests queue on their object; an object with work but no connection goes on the
// backlog, where the pre-select hook gives it a free socket. The connect result sends the head
// request, and the next one follows when FinishedResponse has removed it. A failed connect is
// retried with growing delays, while a timeout fails the head request and lets the others go on.
// An object whose queue stays empty is parked without a socket but remains in DataTable.
pthread_mutex_t sem_response;

namespace ilib_web {

namespace {

const char kBrowseTag[] = "dbs";
constexpr int kRetryGiveUp = 16;

LifeTimeModule* LifeTimeOf(ILibWebClientDataObject* o) {
  return o && o->Owner ? o->Owner->LifeTime : nullptr;
}

bool StopRequested(ILibWebClientDataObject* o) {
  return o->Owner && o->Owner->Chain && o->Owner->Chain->StopRequested.load() != 0;
}

void HeaderTimeoutSink(void* data) {
  auto* r = static_cast<ILibWebRequest*>(data);
  ILibWebClientDataObject* o = r->Object;
  // The timer may fire when the request is no longer at the head or its header has already come;
  // in both cases there is nothing to fail.
  if (ILibQueue_PeekQueue(o->Requests) != r || o->HeaderComplete) return;
  FailResponse(o, LiveConnection(o), "no response header in time");
}

void ResponseTimeoutSink(void* data) {
  auto* r = static_cast<ILibWebRequest*>(data);
  ILibWebClientDataObject* o = r->Object;
  if (ILibQueue_PeekQueue(o->Requests) != r) return;
  FailResponse(o, LiveConnection(o), "response not complete in time");
}

// Called once the whole request has been handed to the network, so the time a slow upload takes
// does not count against the server's time to answer.
void ArmHeaderTimer(ILibWebRequest* r) {
  r->Written = 1;
  ILibLifeTime_AddEx(LifeTimeOf(r->Object), r, kWebClientHeaderTimeoutMs, HeaderTimeoutSink,
                     nullptr);
}

void IdleSink(void* data);
void RetrySink(void* data);

void TimerInterruptSink(void*) {}

ILibWebClientDataObject* NewObject(ILibWebClientModule* wc, const sockaddr_in* dest,
                                   const char* key, const char* tag) {
  auto* o = static_cast<ILibWebClientDataObject*>(std::calloc(1, sizeof(ILibWebClientDataObject)));
  if (!o) return nullptr;
  o->Requests = ILibQueue_Create();
  if (!o->Requests) {
    std::free(o);
    return nullptr;
  }
  o->Owner = wc;
  o->Remote.sin_port = dest->sin_port;
  o->Remote.sin_addr = dest->sin_addr;
  // These are the same starting values that ResetResponseState restores between responses.
  // RetryDelay stays 0 from calloc, which makes the first retry of a new object immediate.
  o->BodyBytesLeft = -1;
  o->LastOffered = -1;
  // The pointer is kept, not the text, so a tag must live at least as long as the object.
  o->Tag = tag;
  std::snprintf(o->Key, sizeof(o->Key), "%s", key);
  o->KeyLength = static_cast<int>(std::strlen(o->Key));
  return o;
}

// Takes the object out of IdleTable if it is parked there.
void Unpark(ILibWebClientDataObject* o) {
  ILibWebClientModule* wc = o->Owner;
  // The count changes together with the table entry, so calling this for an object that is not
  // parked has no effect.
  if (!ILibHasEntry(wc->IdleTable, o->Key, o->KeyLength)) return;
  ILibDeleteEntry(wc->IdleTable, o->Key, o->KeyLength);
  if (wc->IdleCount > 0) --wc->IdleCount;
}

// Queues the request on its object; false when memory ran out.
bool Enqueue(ILibWebClientModule* wc, ILibWebRequest* r, const char* tag) {
  char dotted[INET_ADDRSTRLEN];
  char key[26];
  if (!inet_ntop(AF_INET, &r->Remote.sin_addr, dotted, sizeof(dotted)) ||
      ILibWebClient_MakeKey(dotted, ntohs(r->Remote.sin_port), tag, key) != 0) {
    return false;
  }
  const int keyLength = static_cast<int>(std::strlen(key));
  auto* o = static_cast<ILibWebClientDataObject*>(ILibGetEntry(wc->DataTable, key, keyLength));
  if (!o) {
    o = NewObject(wc, &r->Remote, key, tag);
    if (!o) return false;
    // The new object becomes reachable through DataTable, so a failure in either step frees it
    // again. The request is left alone, because Submit reports and destroys it.
    if (ILibQueue_EnQueue(o->Requests, r) != 0 ||
        ILibAddEntry(wc->DataTable, key, keyLength, o) != 0) {
      ILibQueue_Destroy(o->Requests);
      std::free(o);
      return false;
    }
    r->Object = o;
    PutOnBacklog(o);
    return true;
  }
  // This must be read before the request is added. A queue that already held something has a head
  // whose completion or failure moves the queue on.
  const bool wasEmpty = ILibQueue_IsEmpty(o->Requests) != 0;
  if (ILibQueue_EnQueue(o->Requests, r) != 0) return false;
  r->Object = o;
  if (!wasEmpty) return true;  // sent when the requests ahead of it are finished
  // An object with work must leave IdleTable, or EvictOldest could destroy it together with the
  // new request. Its timers go as well, so no idle timeout fires on it.
  Unpark(o);
  ILibLifeTime_Remove(wc->LifeTime, o);
  AsyncSocketModule* conn = LiveConnection(o);
  // A pending reconnect already leads to the backlog, so nothing is done for it here. On a live
  // connection the request goes out at once, unless the current body ends with the connection;
  // then it waits for the disconnect.
  if (!o->ReconnectPending && !conn) {
    PutOnBacklog(o);
  } else if (conn && !o->CloseDelimited) {
    SendHead(o, conn);
  }
  return true;
}

bool IsBrowse(ILibWebClient_OnResponse cb) {
  // Browse requests are recognised by the address of their callback. That decides both their own
  // tag, and with it their own connection, and the locking in CallResponse.
  return cb == MSCP_Invoke_ContentDirectory_Browse_Sink;
}

}  // namespace

int Submit(ILibWebClientModule* wc, ILibWebRequest* r, const char* tag) {
  // Takes over the request in either case. On -1 the callback has already been told and the
  // request is gone, so the caller must not report or free it again.
  if (Enqueue(wc, r, tag)) return 0;
  // The object may have been freed inside Enqueue, and DestroyWebRequest would otherwise reach
  // through this pointer to remove timers.
  r->Object = nullptr;
  ReportUnqueued(wc, r->OnResponse, r->User1, r->User2);
  ILibWebClient_DestroyWebRequest(r);
  return -1;
}

namespace {

// The address is in network byte order and the port in host order, hence the ntohs on each
// comparison and assignment.
struct BusyEntry {
  std::uint32_t Address;
  unsigned short Port;
  void* Owner;
};

bool AlreadyConnected(const BusyEntry* busy, int count, ILibWebClientDataObject* o) {
  for (int i = 0; i < count; ++i) {
    // The owner is compared too, because objects with different tags may each hold a connection to
    // the same address and port.
    if (busy[i].Owner == o && busy[i].Address == o->Remote.sin_addr.s_addr &&
        busy[i].Port == ntohs(o->Remote.sin_port)) {
      return true;
    }
  }
  return false;
}

// Parks the object: it keeps its key but no connection.
void Park(ILibWebClientDataObject* o) {
  ILibWebClientModule* wc = o->Owner;
  if (!ILibHasEntry(wc->IdleTable, o->Key, o->KeyLength)) {
    if (ILibAddEntry(wc->IdleTable, o->Key, o->KeyLength, o) == 0) ++wc->IdleCount;
  }
  // The connection pointer is dropped here, so a caller that still has to close the socket must
  // fetch it before parking.
  o->Connection = nullptr;
  o->ReconnectPending = 0;
}

// Destroys the oldest parked object.
void EvictOldest(ILibWebClientModule* wc) {
  HashTreeEnumerator* e = ILibHashTree_GetEnumerator(wc->IdleTable);
  if (!e) return;
  void* value = nullptr;
  // Takes the first entry the enumeration gives, so "oldest" depends on the table listing its
  // entries in the order they were added.
  if (ILibHashTree_MoveNext(e) == 0) ILibHashTree_GetValue(e, nullptr, nullptr, &value);
  ILibHashTree_DestroyEnumerator(e);
  auto* oldest = static_cast<ILibWebClientDataObject*>(value);
  if (!oldest) return;
  // Both entries are deleted before the object is destroyed, because the key used for the deletion
  // is stored inside it.
  ILibDeleteEntry(wc->DataTable, oldest->Key, oldest->KeyLength);
  ILibDeleteEntry(wc->IdleTable, oldest->Key, oldest->KeyLength);
  if (wc->IdleCount > 0) --wc->IdleCount;
  ILibWebClient_DestroyWebClientDataObject(oldest);
}

void IdleSink(void* data) {
  auto* o = static_cast<ILibWebClientDataObject*>(data);
  if (!ILibQueue_IsEmpty(o->Requests)) return;
  ILibWebClientModule* wc = o->Owner;
  AsyncSocketModule* conn = AnySocketOf(o);
  // Room is made before parking, so the table does not grow past the limit. The object itself
  // cannot be the one evicted, since this branch requires that it is not in the table yet.
  if (!ILibHasEntry(wc->IdleTable, o->Key, o->KeyLength) && wc->IdleCount >= kWebClientMaxParked) {
    EvictOldest(wc);
  }
  Park(o);
  if (conn) {
    // A nonzero reason during the disconnect tells OnDisconnect that the client closed the socket
    // itself, so it neither reconnects nor starts another idle time.
    o->ClosingReason = 1;
    ILibAsyncSocket_ClearPendingSend(conn);
    ILibAsyncSocket_Disconnect(conn);
    o->ClosingReason = 0;
  }
}

// Runs when the wait after a failed connect is over. A new object goes through delays of 0, 1, 2,
// 4 and 8 seconds; after the last one the value reaches 16 and the object is given up. An object
// that was connected before starts at 1, so it has one attempt fewer.
void RetrySink(void* data) {
  auto* o = static_cast<ILibWebClientDataObject*>(data);
  if (o->RetryDelay == 0) {
    o->RetryDelay = 1;
    PutOnBacklog(o);
    return;
  }
  o->RetryDelay *= 2;
  if (o->RetryDelay < kRetryGiveUp) {
    PutOnBacklog(o);
    return;
  }
  std::printf("ILibWebClient: giving up on %s\n", o->Key);
  ILibWebClientModule* wc = o->Owner;
  // The object leaves both tables before it is destroyed, so a later request to the same address
  // starts with a new object and a new delay.
  ILibDeleteEntry(wc->DataTable, o->Key, o->KeyLength);
  Unpark(o);
  ILibWebClient_DestroyWebClientDataObject(o);
}

}  // namespace

AsyncSocketModule* LiveConnection(ILibWebClientDataObject* o) {
  AsyncSocketModule* c = o ? o->Connection : nullptr;
  if (!c) return nullptr;
  // A pool socket may have been released or handed to another object since the pointer was stored,
  // so ownership is checked on each use. A stale pointer is cleared; one to an owned socket that
  // is just not connected is kept, though null is returned.
  if (ILibAsyncSocket_IsFree(c) || ILibAsyncSocket_GetUser(c) != o ||
      (!o->IsServerSide && !kq_ILibAsyncSocket_IsConnected(c))) {
    if (ILibAsyncSocket_IsFree(c) || ILibAsyncSocket_GetUser(c) != o) o->Connection = nullptr;
    return nullptr;
  }
  return c;
}

AsyncSocketModule* AnySocketOf(ILibWebClientDataObject* o) {
  if (AsyncSocketModule* c = LiveConnection(o)) return c;
  ILibWebClientModule* wc = o->Owner;
  if (!wc || !wc->Pool) return nullptr;
  // The search of the pool finds sockets that are still connecting: Connection is set when the
  // connect result arrives, but the socket already carries the object as its user.
  for (int i = 0; i < wc->PoolSize; ++i) {
    AsyncSocketModule* s = wc->Pool[i];
    if (!ILibAsyncSocket_IsFree(s) && ILibAsyncSocket_GetUser(s) == o) return s;
  }
  return nullptr;
}

void PutOnBacklog(ILibWebClientDataObject* o) {
  ILibWebClientModule* wc = o->Owner;
  if (!wc) return;
  // The flag keeps an object from standing in the backlog twice, so this may be called repeatedly.
  // The pre-select hook clears it when it takes the object out.
  if (!o->OnBacklog) {
    if (ILibQueue_EnQueue(wc->Backlog, o) != 0) {
      // Without a node the object waits for its retry timer instead.
      ILibLifeTime_AddEx(wc->LifeTime, o, 1000, RetrySink, nullptr);
      return;
    }
    o->OnBacklog = 1;
  }
  // Assignment happens in the pre-select hook, so a chain waiting in select is woken to run it
  // without delay.
  ILibForceUnBlockChain(wc->Chain);
}

void ArmIdle(ILibWebClientDataObject* o) {
  if (StopRequested(o)) return;
  ILibLifeTime_AddEx(LifeTimeOf(o), o, kWebClientIdleMs, IdleSink, TimerInterruptSink);
}

void Requeue(ILibWebClientDataObject* o) {
  // Used after a request has failed: what is still queued needs a new connection, and an empty
  // object begins its idle time.
  if (!ILibQueue_IsEmpty(o->Requests)) {
    PutOnBacklog(o);
  } else {
    ArmIdle(o);
  }
}

void SendHead(ILibWebClientDataObject* o, AsyncSocketModule* conn) {
  auto* r = static_cast<ILibWebRequest*>(ILibQueue_PeekQueue(o->Requests));
  if (!r || !conn) return;
  LifeTimeModule* lt = LifeTimeOf(o);
  // The same request may be sent again on a new connection, so timers from the earlier attempt are
  // removed before the full response time starts anew.
  ILibLifeTime_Remove(lt, r);
  r->Written = 0;
  ILibLifeTime_AddEx(lt, r, r->DeadlineMs > 0 ? r->DeadlineMs : kWebClientResponseTimeoutMs,
                     ResponseTimeoutSink, nullptr);
  WatchLane(r);
  bool complete = true;
  for (int i = 0; i < r->BufferCount; ++i) {
    // The buffers stay with the request, which allows a resend. In return, unsent data must be
    // cleared from the socket before the request is destroyed.
    int result = ILibAsyncSocket_Send(conn, r->Buffers[i], r->BufferLengths[i], CallerKeeps);
    if (result == SendFailed) return;  // the socket arranges its own disconnect
    if (result == SendQueued) complete = false;
  }
  // If part of the data is still queued, OnSendOK starts the header timer when the rest has gone
  // out.
  if (complete) ArmHeaderTimer(r);
}

void CloseConnection(ILibWebClientDataObject* o, int reason) {
  AsyncSocketModule* conn = AnySocketOf(o);
  o->Connection = nullptr;
  if (!conn) return;
  // The previous reason is put back afterwards, so a close that happens inside another one does
  // not wipe the outer mark.
  const int before = o->ClosingReason;
  o->ClosingReason = reason;
  ILibAsyncSocket_ClearPendingSend(conn);
  ILibAsyncSocket_Disconnect(conn);
  o->ClosingReason = before;
}

// Drops everything known about the current response and leaves the request queue alone. Whoever
// still needs the header or the ServerCloses mark must take it before this call.
void ResetResponseState(ILibWebClientDataObject* o) {
  if (o->Chunk) {
    std::free(o->Chunk->Buffer);
    std::free(o->Chunk);
    o->Chunk = nullptr;
  }
  ILibDestructPacket(o->Header);
  o->Header = nullptr;
  o->HeaderComplete = 0;
  o->Chunked = 0;
  o->CloseDelimited = 0;
  o->ConnectionClose = 0;
  o->BodyBytesLeft = -1;
  o->HeaderLength = 0;
  o->HeaderBase = 0;
  o->HeaderSpan = 0;
  o->RequestDelivered = 0;
  o->HeaderScanned = 0;
  o->LastOffered = -1;
  o->ServerCloses = 0;
  ++o->ResetCount;
}

void CallResponse(ILibWebRequest* r, void* connection, int interruptCode, PacketHeader* header,
                  char* buffer, int* beginPointer, int endPointer, int done, int* pause) {
  if (!r->OnResponse) {
    // Without a callback the data counts as consumed, so it does not pile up in the socket's
    // buffer.
    if (beginPointer) *beginPointer = endPointer;  // read and dropped
    return;
  }
  if (IsBrowse(r->OnResponse)) {
    // The Browse callback runs under this mutex, and unlike other callbacks it receives the
    // address of the User2 field instead of its value.
    pthread_mutex_lock(&sem_response);
    r->OnResponse(connection, interruptCode, header, buffer, beginPointer, endPointer, done,
                  r->User1, &r->User2, pause);
    pthread_mutex_unlock(&sem_response);
    return;
  }
  r->OnResponse(connection, interruptCode, header, buffer, beginPointer, endPointer, done, r->User1,
                r->User2, pause);
}

void ReportUnqueued(ILibWebClientModule* wc, ILibWebClient_OnResponse onResponse, void* user1,
                    void* user2) {
  std::printf("ILibWebClient: request not queued (out of memory), failed\n");
  // No request may exist at this point, so a temporary one on the stack carries the callback data.
  // The connection argument is the client module here, not a socket, and the null header marks the
  // failure.
  ILibWebRequest r{};
  r.OnResponse = onResponse;
  r.User1 = user1;
  r.User2 = user2;
  int pause = 0;
  CallResponse(&r, wc, ILibWebClient_Delivery, nullptr, nullptr, nullptr, 0, -1, &pause);
}

void FailResponse(ILibWebClientDataObject* o, AsyncSocketModule* connection, const char* reason) {
  std::printf("ILibWebClient: %s: %s, request failed\n", o->Key, reason);
  // The request leaves the queue before the socket is closed and the callback runs, so neither can
  // meet it again as the head.
  auto* r = static_cast<ILibWebRequest*>(ILibQueue_DeQueue(o->Requests));
  ResetResponseState(o);
  CloseConnection(o, 3);
  if (r) {
    int pause = 0;
    CallResponse(r, connection, ILibWebClient_Delivery, nullptr, nullptr, nullptr, 0, -1, &pause);
    ILibWebClient_DestroyWebRequest(r);
  }
  // Comes after the callback, which may itself have queued a new request; a second entry in the
  // backlog is prevented by the flag.
  Requeue(o);
}

}  // namespace ilib_web

using namespace ilib_web;

int ILibWebClient_MakeKey(const char* address, int port, const char* tag, char key[26]) {
  key[0] = '\0';
  in_addr a{};
  if (!address || port < 0 || port > 65535 || inet_pton(AF_INET, address, &a) != 1) return -1;
  char dotted[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &a, dotted, sizeof(dotted))) return -1;
  int n = tag ? std::snprintf(key, 26, "%s:%d:%s", dotted, port, tag)
              : std::snprintf(key, 26, "%s:%d", dotted, port);
  return n > 0 && n < 26 ? 0 : -1;
}

ILibWebClientModule* ILibCreateWebClient(int poolSize, ILibChain* chain) {
  if (poolSize <= 0) return nullptr;
  auto* wc = static_cast<ILibWebClientModule*>(std::calloc(1, sizeof(ILibWebClientModule)));
  if (!wc) return nullptr;
  wc->Pool = static_cast<AsyncSocketModule**>(
      std::calloc(static_cast<std::size_t>(poolSize), sizeof(AsyncSocketModule*)));
  wc->Backlog = ILibQueue_Create();
  wc->DataTable = ILibInitHashTree();
  wc->IdleTable = ILibInitHashTree();
  wc->LifeTime = ILibCreateLifeTime(chain);
  wc->PreSelect = ILibWebClient_PreProcess;
  wc->Destroy = ILibDestroyWebClient;
  wc->Chain = chain;
  // All parts are checked together, after creation, so one branch undoes whatever succeeded.
  // Joining the chain is tried last, when the module is complete.
  if (!wc->Pool || !wc->Backlog || !wc->DataTable || !wc->IdleTable || !wc->LifeTime ||
      ILibAddToChain(chain, wc) != 0) {
    ILibQueue_Destroy(wc->Backlog);
    ILibDestroyHashTree(wc->DataTable);
    ILibDestroyHashTree(wc->IdleTable);
    std::free(wc->Pool);
    std::free(wc);
    return nullptr;
  }
  // After the client: a connection started in its pre-select is watched in
  // the same pass.
  for (int i = 0; i < poolSize; ++i) {
    AsyncSocketModule* s =
        ILibCreateAsyncSocketModule(chain, 2048, ILibWebClient_OnData, ILibWebClient_OnConnect,
                                    ILibWebClient_OnDisconnect, ILibWebClient_OnSendOK);
    // A smaller pool is accepted: PoolSize counts the sockets really made, and the loops over the
    // pool use that count.
    if (!s) break;
    ILibAsyncSocket_SetReAllocateNotificationCallback(s, ILibWebClient_OnBufferReAllocate);
    wc->Pool[wc->PoolSize++] = s;
  }
  return wc;
}


namespace {

// Where a request goes and whom its response is for.
void Address(ILibWebRequest* r, const sockaddr_in* destination, ILibWebClient_OnResponse onResponse, void* user1,
             void* user2) {
  r->Remote.sin_family = AF_INET;
  r->Remote.sin_port = destination->sin_port;
  r->Remote.sin_addr = destination->sin_addr;
  r->User1 = user1;
  r->User2 = user2;
  r->OnResponse = onResponse;
}

}  // namespace

int ILibWebClient_PipelineRequestEx(ILibWebClientModule* wc, const sockaddr_in* destination,
                                    char* head, int headLength, int headOwnedByCaller, char* body,
                                    int bodyLength, int bodyOwnedByCaller,
                                    ILibWebClient_OnResponse onResponse, void* user1, void* user2) {
  auto* r = static_cast<ILibWebRequest*>(std::calloc(1, sizeof(ILibWebRequest)));
  // A buffer not marked as owned by the caller is taken over even on failure and freed here. The
  // callback is told only when both the client and the destination were given; otherwise -1 is the
  // sole sign.
  if (!wc || !destination || !head || headLength < 0 || (body && bodyLength < 0) || !r) {
    if (!headOwnedByCaller) std::free(head);
    if (body && !bodyOwnedByCaller) std::free(body);
    std::free(r);
    if (wc && destination) ReportUnqueued(wc, onResponse, user1, user2);
    return -1;
  }
  // Head and body are sent in this order from separate buffers. A buffer marked as owned by the
  // caller must stay valid until the request is finished, since it is not copied.
  r->Buffers[0] = head;
  r->BufferLengths[0] = headLength;
  r->BufferOwnedByCaller[0] = headOwnedByCaller;
  r->BufferCount = 1;
  if (body) {
    r->Buffers[1] = body;
    r->BufferLengths[1] = bodyLength;
    r->BufferOwnedByCaller[1] = bodyOwnedByCaller;
    r->BufferCount = 2;
  }
  Address(r, destination, onResponse, user1, user2);
  return Submit(wc, r, IsBrowse(onResponse) ? kBrowseTag : nullptr);
}

namespace {

// A request of one buffer from the packet, which is destroyed; null (the
// callback told) when it cannot be made.
ILibWebRequest* PacketRequest(ILibWebClientModule* wc, const sockaddr_in* destination,
                              PacketHeader* packet, ILibWebClient_OnResponse onResponse,
                              void* user1, void* user2) {
  char* raw = nullptr;
  // The raw bytes are produced before the packet is destroyed. The ownership flag stays 0 from
  // calloc, so the request frees them later.
  int length = packet ? ILibGetRawPacket(packet, &raw) : -1;
  ILibDestructPacket(packet);
  auto* r = static_cast<ILibWebRequest*>(std::calloc(1, sizeof(ILibWebRequest)));
  if (!wc || !destination || length < 0 || !raw || !r) {
    std::free(raw);
    std::free(r);
    if (wc && destination) ReportUnqueued(wc, onResponse, user1, user2);
    return nullptr;
  }
  r->Buffers[0] = raw;
  r->BufferLengths[0] = length;
  r->BufferCount = 1;
  Address(r, destination, onResponse, user1, user2);
  return r;
}

}  // namespace

int ILibWebClient_PipelineRequest(ILibWebClientModule* wc, const sockaddr_in* destination,
                                  PacketHeader* packet, ILibWebClient_OnResponse onResponse,
                                  void* user1, void* user2) {
  ILibWebRequest* r = PacketRequest(wc, destination, packet, onResponse, user1, user2);
  // Without a tag, all such requests to one address and port share an object and are answered one
  // after another.
  return r ? Submit(wc, r, nullptr) : -1;
}

int ILibWebClient_PipelineRequestOnLane(ILibWebClientModule* wc, const sockaddr_in* destination,
                                        PacketHeader* packet, int lanes, int deadlineMs,
                                        ILibWebClient_OnResponse onResponse, void* user1,
                                        void* user2) {
  ILibWebRequest* r = PacketRequest(wc, destination, packet, onResponse, user1, user2);
  if (!r) return -1;
  // Lane counts outside the range are brought to 1 or the maximum, and a deadline of zero or less
  // becomes 0, for which SendHead uses the default time.
  if (lanes < 1) lanes = 1;
  if (lanes > kWebClientMaxLanes) lanes = kWebClientMaxLanes;
  r->DeadlineMs = deadlineMs > 0 ? deadlineMs : 0;
  r->Lanes = lanes;
  r->LaneSinceMs = ILibGetTickMs();
  // The picked lane serves as the tag of the key. Different tags mean different objects and
  // connections, so requests on separate lanes do not wait for each other.
  return Submit(wc, r, PickLane(wc, destination, lanes));
}

int ILibWebClient_FailureStatus(const ILibWebClientModule* wc) { return wc ? wc->FailureStatus : 0; }

namespace ilib_web {
namespace {

bool AnyFree(ILibWebClientModule* wc) {
  for (int i = 0; i < wc->PoolSize; ++i) {
    if (ILibAsyncSocket_IsFree(wc->Pool[i])) return true;
  }
  return false;
}

// Servers wait on the backlog while every socket is held: connections with
// nothing queued are parked now instead of after their idle time.
void ReleaseIdleSockets(ILibWebClientModule* wc) {
  if (ILibQueue_IsEmpty(wc->Backlog) || AnyFree(wc)) return;
  for (int i = 0; i < wc->PoolSize; ++i) {
    AsyncSocketModule* s = wc->Pool[i];
    auto* o = static_cast<ILibWebClientDataObject*>(ILibAsyncSocket_GetUser(s));
    // Skips free sockets, sockets without an owner and those whose owner still has requests; the
    // rest can give up their connection.
    if (ILibAsyncSocket_IsFree(s) || !o || !ILibQueue_IsEmpty(o->Requests)) continue;
    // IdleSink is called directly here, so the timer that would have called it later is removed
    // first.
    ILibLifeTime_Remove(wc->LifeTime, o);
    IdleSink(o);
  }
}

}  // namespace
}  // namespace ilib_web

void ILibWebClient_PreProcess(void* module, fd_set*, fd_set*, fd_set*, int*) {
  auto* wc = static_cast<ILibWebClientModule*>(module);
  if (ILibQueue_IsEmpty(wc->Backlog)) return;
  ReleaseIdleSockets(wc);
  BusyEntry busy[64];
  int busyCount = 0;
  // At most the first 64 sockets are given out by this hook, which keeps the snapshot in a fixed
  // array.
  const int tracked = wc->PoolSize < 64 ? wc->PoolSize : 64;
  for (int i = 0; i < tracked; ++i) {
    if (ILibAsyncSocket_IsFree(wc->Pool[i])) continue;
    BusyEntry& b = busy[busyCount++];
    kq_ILibAsyncSocket_Already_ConnectedTo(wc->Pool[i], &b.Address, &b.Port, &b.Owner);
  }
  // Another round is made only if the last one took something from the backlog. With no free
  // socket the loop ends and the remaining objects wait for a later pass.
  bool assigned = true;
  while (!ILibQueue_IsEmpty(wc->Backlog) && assigned) {
    assigned = false;
    for (int i = 0; i < tracked && !ILibQueue_IsEmpty(wc->Backlog); ++i) {
      AsyncSocketModule* s = wc->Pool[i];
      if (!ILibAsyncSocket_IsFree(s)) continue;
      auto* o = static_cast<ILibWebClientDataObject*>(ILibQueue_DeQueue(wc->Backlog));
      o->OnBacklog = 0;
      assigned = true;
      // This object already has a socket, perhaps one still connecting, and its queue is sent from
      // there. Dropping the backlog entry avoids a second connection.
      if (AlreadyConnected(busy, busyCount, o)) {
        --i;  // the socket stays free for the next object
        continue;
      }
      o->ClosingReason = 0;
      ILibAsyncSocket_ConnectTo(s, 0, o->Remote.sin_addr.s_addr, ntohs(o->Remote.sin_port), nullptr,
                                o);
      // The new connection is added to the snapshot, so the rest of this pass also knows that the
      // object has its socket.
      BusyEntry& b = busy[busyCount++];
      b.Address = o->Remote.sin_addr.s_addr;
      b.Port = ntohs(o->Remote.sin_port);
      b.Owner = o;
    }
  }
}

void ILibWebClient_OnConnect(AsyncSocketModule* socket, int connected, void* user) {
  auto* o = static_cast<ILibWebClientDataObject*>(user);
  if (!o) return;
  o->Connection = socket;
  // Cleared for each new connection. OnDisconnect uses it to tell a server that closed after
  // answering from one that closed without any answer.
  o->AnsweredOnConnection = 0;
  o->ReconnectPending = 0;
  if (connected) {
    o->LocalAddress = ILibAsyncSocket_GetLocalInterface(socket);
    // A successful connect resets the delay, so the next failure waits one second and not the time
    // reached earlier.
    o->RetryDelay = 1;
    if (ILibQueue_IsEmpty(o->Requests)) {
      ArmIdle(o);  // nothing left to send: the socket goes back after the idle time
    } else {
      SendHead(o, socket);
    }
    return;
  }
  o->Connection = nullptr;
  // The reason keeps the disconnect from being handled as a close by the server, which would fail
  // the head request. The request stays queued for the retry timer instead.
  o->ClosingReason = 2;
  ILibAsyncSocket_Disconnect(socket);
  o->ClosingReason = 0;
  o->ReuseMode = 0;
  ILibLifeTime_AddEx(o->Owner->LifeTime, o, o->RetryDelay * 1000, RetrySink, nullptr);
}

void ILibWebClient_OnSendOK(AsyncSocketModule* socket, void* user) {
  auto* o = static_cast<ILibWebClientDataObject*>(user);
  // A late report from a socket that is no longer this object's connection must not start the
  // timer of a request sent elsewhere.
  if (!o || o->IsServerSide || LiveConnection(o) != socket) return;
  auto* r = static_cast<ILibWebRequest*>(ILibQueue_PeekQueue(o->Requests));
  if (r && !r->Written) ArmHeaderTimer(r);
}

// A close by the client itself only clears the response state. Otherwise the close may complete a
// body without a length, fail an unanswered head request, or lead to a reconnect for what is
// queued.
void ILibWebClient_OnDisconnect(AsyncSocketModule* socket, void* user) {
  auto* o = static_cast<ILibWebClientDataObject*>(user);
  if (!o || o->IsServerSide) return;
  if (o->Connection == socket) o->Connection = nullptr;
  if (o->ClosingReason != 0 || o->ReconnectPending) {
    ResetResponseState(o);  // the client's own close: its caller decides what follows
    return;
  }
  const bool queued = !ILibQueue_IsEmpty(o->Requests);
  // A body that ends with the connection is complete now; everything else
  // of the message is dropped before anything is resent.
  PacketHeader* header = o->HeaderComplete && o->CloseDelimited ? o->Header : nullptr;
  // Taking the header out of the object saves it from the reset below; it is destroyed after the
  // callback has seen it.
  if (header) o->Header = nullptr;
  ResetResponseState(o);
  if (queued) {
    // While this is set, a request queued from the callback below is neither sent nor put on the
    // backlog by Enqueue; the end of this function takes care of it.
    o->ReconnectPending = 1;
    o->ReuseMode = 2;
  }
  if (header && queued) {
    auto* r = static_cast<ILibWebRequest*>(ILibQueue_DeQueue(o->Requests));
    o->AnsweredOnConnection = 1;
    char* buffer = nullptr;
    int begin = 0, end = 0;
    // Bytes still in the socket's buffer are the tail of the body, so they are passed along with
    // the final call.
    ILibAsyncSocket_GetBuffer(socket, &buffer, &begin, &end);
    int offset = 0;
    CallResponse(r, socket, ILibWebClient_Delivery, header, buffer ? buffer + begin : nullptr,
                 &offset, end - begin, -1, &o->Pause);
    ILibWebClient_DestroyWebRequest(r);
    o->ReconnectPending = 0;
  }
  ILibDestructPacket(header);
  if (ILibQueue_IsEmpty(o->Requests)) {
    ArmIdle(o);
    return;
  }
  // If the connection had answered before, the head request is kept and sent again on a new one.
  // If not, it fails here, which stops a server that closes on a request from receiving it without
  // end; the requests behind it still go on.
  if (!o->AnsweredOnConnection) {
    // Down before any complete response on it: the head request fails.
    auto* r = static_cast<ILibWebRequest*>(ILibQueue_DeQueue(o->Requests));
    int pause = 0;
    CallResponse(r, socket, ILibWebClient_Delivery, nullptr, nullptr, nullptr, 0, -1, &pause);
    ILibWebClient_DestroyWebRequest(r);
    if (ILibQueue_IsEmpty(o->Requests)) {
      o->ReconnectPending = 0;
      ArmIdle(o);
      return;
    }
  }
  o->ClosingReason = 0;
  o->ReconnectPending = 1;
  PutOnBacklog(o);
}

void ILibWebClient_FinishedResponse(AsyncSocketModule* connection, ILibWebClientDataObject* o) {
  if (!o || o->IsServerSide) return;
  // A server that said it closes gets the next request on a new connection
  // instead of one written into its close.
  const bool serverCloses = o->ServerCloses != 0;
  // The reset also marks the connection as answered, so a disconnect further down does not fail
  // the next request.
  ILibWebClient_ResetWCDO(o);
  AsyncSocketModule* conn = LiveConnection(o);
  // LiveConnection refuses a socket that is no longer connected, but one that still belongs to the
  // object must be found here so it can be closed.
  if (!conn && connection && !ILibAsyncSocket_IsFree(connection) &&
      ILibAsyncSocket_GetUser(connection) == o) {
    conn = connection;
  }
  // A server that answered before it took the whole request: the rest of
  // that request must not be written after its buffers are gone.
  bool early = conn && ILibAsyncSocket_GetPendingBytesToSend(conn) > 0;
  if (early) ILibAsyncSocket_ClearPendingSend(conn);
  ILibWebClient_DestroyWebRequest(static_cast<ILibWebRequest*>(ILibQueue_DeQueue(o->Requests)));
  const bool closing = (o->ReuseMode == 2 || early || serverCloses) && !StopRequested(o);
  if (!ILibQueue_IsEmpty(o->Requests)) {
    if (closing && conn) {
      // No closing reason is set on purpose of the path that follows: OnDisconnect finds an
      // answered connection with requests waiting and puts the object on the backlog.
      ILibAsyncSocket_Disconnect(conn);  // the disconnect step brings a new connection
    } else if (conn) {
      o->ReuseMode = 1;
      SendHead(o, conn);
    } else {
      PutOnBacklog(o);
    }
    return;
  }
  ArmIdle(o);
  if (closing && conn) ILibAsyncSocket_Disconnect(conn);
}

void ILibWebClient_ResetWCDO(ILibWebClientDataObject* o) {
  ResetResponseState(o);
  o->AnsweredOnConnection = 1;
  o->ReconnectPending = 0;
}

void ILibWebClient_DestroyWebRequest(ILibWebRequest* r) {
  if (!r) return;
  // The timers hold a pointer to the request, so they are removed before it is freed. A request
  // that was not queued has no object and no timers.
  if (r->Object) ILibLifeTime_Remove(r->Object->Owner ? r->Object->Owner->LifeTime : nullptr, r);
  for (int i = 0; i < r->BufferCount; ++i) {
    if (!r->BufferOwnedByCaller[i]) std::free(r->Buffers[i]);
  }
  std::free(r);
}

PacketHeader* ILibWebClient_GetHeaderFromDataObject(ILibWebClientDataObject* o) {
  return o ? o->Header : nullptr;
}

void ILibWebClient_Resume(ILibWebClientDataObject* o) {
  if (!o) return;
  o->Pause = 0;
  // Resuming through LiveConnection avoids waking a pool socket that now serves another object; a
  // server-side object uses its own connection directly.
  ILibAsyncSocket_Resume(o->IsServerSide ? o->Connection : LiveConnection(o));
}

void ILibWebClient_Disconnect(ILibWebClientDataObject* o) {
  // Sets no closing reason, so outside another close OnDisconnect treats it like a close by the
  // server: an unanswered head request fails and the others get a new connection.
  if (AsyncSocketModule* c = o ? AnySocketOf(o) : nullptr) ILibAsyncSocket_Disconnect(c);
}
