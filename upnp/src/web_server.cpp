// The web server: sessions, dispatch of requests to virtual directories or
// the session, answering (keep or close) and the session timers. The send
// operations are in web_server_send.cpp.

#include "upnp/web_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Passed to the server socket module as the buffer size. Buffers can still move later, which
// ILibWebServer_OnBufferReAllocated handles.
constexpr int kSessionBufferSize = 2048;

// The tag is set in ILibWebServer_Create and cleared again if creation fails, so the result can be
// NULL.
WebServerModule* ServerOf(AsyncServerSocketModule* module) {
  return static_cast<WebServerModule*>(ILibAsyncServerSocket_GetTag(module));
}

// Only disconnects; the session is freed in ILibWebServer_OnDisconnect, so callers should not use
// it afterwards.
void Close(WebSession* s) {
  if (s->Connection && !ILibAsyncSocket_IsFree(s->Connection)) {
    ILibAsyncSocket_Disconnect(s->Connection);
  }
}

// The timer sinks receive the address of a WebSessionTimer inside the session. Each limit thus has
// a key of its own in the lifetime module and can be removed without the others.
void RequestTimeoutSink(void* data) {
  WebSession* s = static_cast<WebSessionTimer*>(data)->Session;
  std::printf("ILibWebServer: request not answered in time, connection closed\n");
  Close(s);
}

void ReadTimeoutSink(void* data) {
  WebSession* s = static_cast<WebSessionTimer*>(data)->Session;
  std::printf("ILibWebServer: no request bytes in time, connection closed\n");
  Close(s);
}

void CloseSink(void* data) { Close(static_cast<WebSessionTimer*>(data)->Session); }

// The session's own address is the key of the idle time-out, the three members are the keys of the
// rest. All four have to go before the session is freed, or a sink would run on released memory.
void RemoveTimers(WebSession* s) {
  LifeTimeModule* lt = s->Parent->LifeTime;
  ILibLifeTime_Remove(lt, s);
  ILibLifeTime_Remove(lt, &s->RequestTimer);
  ILibLifeTime_Remove(lt, &s->ReadTimer);
  ILibLifeTime_Remove(lt, &s->CloseTimer);
}

// While a request is read (its header is in, its body not yet whole), every
// received byte re-arms the read limit; a complete or answered request
// stops it.
void WatchReading(WebSession* s) {
  LifeTimeModule* lt = s->Parent->LifeTime;
  // Removing first turns the call into a re-arm, so at most one read limit is pending for a
  // session.
  ILibLifeTime_Remove(lt, &s->ReadTimer);
  if (s->RequestStarted && !s->RequestRead && !s->Answered) {
    ILibLifeTime_AddEx(lt, &s->ReadTimer, kWebServerReadIdleMs, ReadTimeoutSink, nullptr);
  }
}

// Connections in use from the address of `connection`, itself included.
int ConnectionsOf(AsyncServerSocketModule* module, AsyncSocketModule* connection) {
  const std::uint32_t peer = ILibAsyncSocket_GetRemoteInterface(connection);
  int n = 0;
  for (int i = 0; i < module->MaxConnections; ++i) {
    AsyncSocketModule* slot = module->Slots[i];
    // The new connection's own slot counts without asking whether it is free; the other slots
    // count only while in use.
    if (slot == connection ||
        (!ILibAsyncSocket_IsFree(slot) && ILibAsyncSocket_GetRemoteInterface(slot) == peer)) {
      ++n;
    }
  }
  return n;
}

// Takes the timers out first, then the reader, and frees the session last because the first two
// steps still read it.
void EndSession(WebSession* s) {
  RemoveTimers(s);
  ILibWebClient_DestroyWebClientDataObject(s->Reader);
  std::free(s);
}

// The first text needs no terminating zero. Lengths have to match, so a prefix is not enough.
bool EqualNoCase(const char* a, int aLength, const char* b) {
  int n = static_cast<int>(std::strlen(b));
  if (aLength != n) return false;
  for (int i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Looks at each Connection field, so a value is also found when the header repeats the field.
bool HasConnectionValue(PacketHeader* h, const char* value) {
  for (HeaderField* f = h->FirstField; f; f = f->Next) {
    if (EqualNoCase(f->Name, f->NameLength, "CONNECTION") &&
        EqualNoCase(f->Value, f->ValueLength, value)) {
      return true;
    }
  }
  return false;
}

bool CloseAfter(WebSession* s, PacketHeader* h) {
  // A request not read to its end leaves the stream where nothing can follow.
  if (s->CloseAfterResponse || !h || !s->RequestRead) return true;
  // HTTP/1.0 closes unless the client asked for keep-alive; for other versions the connection
  // stays unless the client asked to close.
  if (h->VersionLength == 3 && std::memcmp(h->Version, "1.0", 3) == 0) {
    return !HasConnectionValue(h, "KEEP-ALIVE");
  }
  return HasConnectionValue(h, "CLOSE");
}

// The virtual directory named by the target's first segment, with the
// target shortened to what follows the name; NULL when none is registered.
VirtualDirectoryEntry* BindDirectory(WebServerModule* server, PacketHeader* h) {
  // For "/web/desc.xml" start is 1 and end is 4: the name looked up is "web" and the target
  // becomes "/desc.xml". For "/web" the remaining target is empty.
  const char* t = h->DirectiveObject;
  const int n = t ? h->DirectiveObjectLength : 0;
  const int start = n > 0 && t[0] == '/' ? 1 : 0;
  int end = start;
  while (end < n && t[end] != '/') ++end;
  if (end == start) return nullptr;  // too few pieces: the session's own handler
  auto* entry = static_cast<VirtualDirectoryEntry*>(
      ILibGetEntry(server->VirtualDirectoryTable, t + start, end - start));
  if (!entry) return nullptr;
  if (ILibSetDirective(h, h->Directive, h->DirectiveLength, t + end, n - end) != 0) return nullptr;
  return entry;
}

void Dispatch(WebSession* s, PacketHeader* h, char* body, int* begin, int end, int done) {
  WebServerModule* server = s->Parent;
  if (server->VirtualDirectoryTable) {
    // The directory is remembered for the later pieces of the body. Looking it up again would use
    // the target already shortened by the first lookup and take the wrong segment.
    if (!s->VirtualDirectory) s->VirtualDirectory = BindDirectory(server, h);
    if (VirtualDirectoryEntry* e = s->VirtualDirectory) {
      e->Callback(s, h, body, begin, end, done, e->User);
      return;
    }
  }
  if (s->OnReceive) {
    s->OnReceive(s, ILibWebClient_Delivery, h, body, begin, end, done);
  } else {
    *begin = end;  // nobody reads it; the request time-out ends the session
  }
}

}  // namespace

// The server socket, the lifetime module and the server itself all work on the given chain.
// Answers NULL if one of them cannot be set up.
WebServerModule* ILibWebServer_Create(ILibChain* chain, int maxConnections, unsigned short port,
                                      ILibWebServer_OnSession onSession, void* user) {
  auto* server = static_cast<WebServerModule*>(std::calloc(1, sizeof(WebServerModule)));
  if (!server) return nullptr;
  server->Destroy = ILibWebServer_Destroy;
  server->Chain = chain;
  server->ServerSocket = ILibCreateAsyncServerSocketModule(
      chain, maxConnections, port, kSessionBufferSize, ILibWebServer_OnConnect,
      ILibWebServer_OnDisconnect, ILibWebServer_OnReceive, ILibWebServer_OnInterrupt,
      ILibWebServer_OnSendOK);
  if (!server->ServerSocket) {
    std::free(server);
    return nullptr;
  }
  // The socket callbacks find the server through this tag, so it has to be set before the first
  // connection is accepted.
  ILibAsyncServerSocket_SetTag(server->ServerSocket, server);
  server->LifeTime = ILibCreateLifeTime(chain);
  server->User = user;
  server->OnSession = onSession;
  if (!server->LifeTime || ILibAddToChain(chain, server) != 0) {
    // The socket module is not destroyed here and may still report connections. With the tag
    // cleared, ILibWebServer_OnConnect finds no server and disconnects them.
    ILibAsyncServerSocket_SetTag(server->ServerSocket, nullptr);
    std::free(server);
    return nullptr;
  }
  return server;
}

unsigned short ILibWebServer_GetPortNumber(WebServerModule* server) {
  return server ? ILibAsyncServerSocket_GetPortNumber(server->ServerSocket) : 0;
}

void ILibWebServer_SetTag(WebServerModule* server, void* tag) {
  if (server) server->Tag = tag;
}

void* ILibWebServer_GetTag(WebServerModule* server) { return server ? server->Tag : nullptr; }

// Answers 0 on success and 1 for bad arguments, a name already taken or lack of memory. The name
// has to be a single path segment without a slash, because BindDirectory looks up just the text
// between slashes.
int ILibWebServer_RegisterVirtualDirectory(WebServerModule* server, const char* name,
                                           int nameLength, ILibWebServer_VirtualDirectory callback,
                                           void* user) {
  if (!server || !name || nameLength <= 0 || !callback) return 1;
  // The table is created with the first registration; until then Dispatch goes straight to the
  // session's handler.
  if (!server->VirtualDirectoryTable) server->VirtualDirectoryTable = ILibInitHashTree();
  if (!server->VirtualDirectoryTable) return 1;
  // The earlier registration stays in force; replacing one means unregistering it first.
  if (ILibHasEntry(server->VirtualDirectoryTable, name, nameLength)) return 1;
  auto* e = static_cast<VirtualDirectoryEntry*>(std::calloc(1, sizeof(VirtualDirectoryEntry)));
  if (!e) return 1;
  e->Callback = callback;
  e->User = user;
  // The table holds only the pointer, so an entry that could not be added has to be freed here.
  if (ILibAddEntry(server->VirtualDirectoryTable, name, nameLength, e) != 0) {
    std::free(e);
    return 1;
  }
  return 0;
}

int ILibWebServer_UnRegisterVirtualDirectory(WebServerModule* server, const char* name,
                                             int nameLength) {
  if (!server || !server->VirtualDirectoryTable) return 1;
  auto* e = static_cast<VirtualDirectoryEntry*>(
      ILibGetEntry(server->VirtualDirectoryTable, name, nameLength));
  if (!e) return 1;
  // Taken out of the table before it is freed, so no lookup can return a released entry.
  ILibDeleteEntry(server->VirtualDirectoryTable, name, nameLength);
  std::free(e);
  return 0;
}

std::uint32_t ILibWebServer_GetLocalInterface(WebSession* s) {
  return s ? ILibAsyncSocket_GetLocalInterface(s->Connection) : 0;
}

std::uint32_t ILibWebServer_GetRemoteInterface(WebSession* s) {
  return s ? ILibAsyncSocket_GetRemoteInterface(s->Connection) : 0;
}

void ILibWebServer_OnConnect(AsyncServerSocketModule* module, AsyncSocketModule* connection,
                             void** user) {
  WebServerModule* server = ServerOf(module);
  // The count includes the new connection, so a peer may hold exactly the permitted number and the
  // next one is turned away.
  if (ConnectionsOf(module, connection) > ILibWebServer_MaxPerPeer(module->MaxConnections)) {
    std::printf("ILibWebServer: too many connections from one address, connection closed\n");
    ILibAsyncSocket_Disconnect(connection);
    return;
  }
  auto* s = server ? static_cast<WebSession*>(std::calloc(1, sizeof(WebSession))) : nullptr;
  // The server and the session are given as the two user values and come back as user1 and user2
  // in ILibWebServer_OnResponse.
  if (s) s->Reader = ILibCreateWebClientEx(ILibWebServer_OnResponse, connection, server, s);
  // Reached too when the server is missing. The connection's user value is left unset, so the
  // other callbacks have to cope with a NULL session.
  if (!s || !s->Reader) {
    std::printf("ILibWebServer: no memory for a session, connection closed\n");
    std::free(s);
    ILibAsyncSocket_Disconnect(connection);
    return;
  }
  s->Parent = server;
  s->ServerSocket = module;
  s->Connection = connection;
  s->RequestTimer.Session = s;
  s->ReadTimer.Session = s;
  s->CloseTimer.Session = s;
  s->User = server->User;
  *user = s;
  ILibAsyncServerSocket_SetReAllocateNotificationCallback(module, connection,
                                                          ILibWebServer_OnBufferReAllocated);
  // The idle limit runs from the connect, so a client that sends no request is disconnected as
  // well.
  ILibLifeTime_AddEx(server->LifeTime, s, kWebServerIdleMs, ILibWebServer_IdleSink, nullptr);
  // Called last, when the session is complete, so the callback can set its handlers before any
  // request is read.
  if (server->OnSession) server->OnSession(s, s->User);
}

void ILibWebServer_OnReceive(AsyncServerSocketModule*, AsyncSocketModule* connection, char* buffer,
                             int* beginPointer, int endPointer,
                             ILibAsyncServerSocket_InterruptCallback*, void** user, int* paused) {
  auto* s = static_cast<WebSession*>(*user);
  // A connection without a session has nobody to read for it, so its bytes are marked as used.
  if (!s) {
    *beginPointer = endPointer;
    return;
  }
  void* reader = s->Reader;
  // Kept in a local because the session may be freed during the call; afterwards the connection
  // alone can tell whether s still exists.
  const std::uint32_t generation = connection->Generation;
  ILibWebClient_OnData(connection, buffer, beginPointer, endPointer, nullptr, &reader, paused);
  if (connection->Generation == generation) WatchReading(s);  // else the session has ended
}

// The reader's callback for each piece of a request. It keeps the session's flags and timers in
// step with the request before the handler sees the piece.
void ILibWebServer_OnResponse(void* connection, int interruptCode, PacketHeader* header, char* body,
                              int* beginPointer, int endPointer, int done, void* user1, void* user2,
                              int* pause) {
  auto* s = static_cast<WebSession*>(user2);
  WebServerModule* server = static_cast<WebServerModule*>(user1);
  if (!header) {
    // The reader refused the request and answered it: close after a while.
    ILibLifeTime_Remove(server->LifeTime, s);
    ILibLifeTime_Remove(server->LifeTime, &s->RequestTimer);
    ILibLifeTime_Remove(server->LifeTime, &s->ReadTimer);
    ILibLifeTime_Remove(server->LifeTime, &s->CloseTimer);
    // The delay leaves the peer time to read the refusal before the connection goes.
    ILibLifeTime_AddEx(server->LifeTime, &s->CloseTimer, kWebServerLingerMs, CloseSink, nullptr);
    return;
  }
  // The first piece of a request clears what the previous one left behind, including Answered,
  // which stays set between requests.
  if (!s->RequestStarted) {
    s->RequestStarted = 1;
    s->SendDone = 0;
    s->Answered = 0;
    s->RequestRead = 0;
    ILibLifeTime_Remove(server->LifeTime, s);  // no idle time-out while a request is open
    // This limit covers the whole request until it is answered and, unlike the read limit, is not
    // extended by arriving bytes.
    ILibLifeTime_AddEx(server->LifeTime, &s->RequestTimer, kWebServerRequestMs, RequestTimeoutSink,
                       nullptr);
  }
  // Set before the handler runs, because a handler that answers at once leads to CloseAfter, which
  // closes if the request was not read to its end.
  if (done) s->RequestRead = 1;
  if (s->Answered) {
    *beginPointer = endPointer;  // the rest of a request answered early
    return;
  }
  auto* conn = static_cast<AsyncSocketModule*>(connection);
  const std::uint32_t generation = conn->Generation;
  Dispatch(s, header, body, beginPointer, endPointer, done);
  if (conn->Generation != generation) return;  // the session ended inside the callback
  // The request is whole but the answer is still to come, so reading pauses until
  // ILibWebServer_RequestAnswered resumes it.
  if (done && !interruptCode && !s->Answered) *pause = 1;
}

// Ends a request once its answer is out and chooses between closing and keeping the connection. A
// second call for the same request changes nothing more, since Answered stays set until the next
// request starts.
int ILibWebServer_RequestAnswered(WebSession* s) {
  s->VirtualDirectory = nullptr;
  if (s->Answered) return 0;
  s->Answered = 1;
  WebServerModule* server = s->Parent;
  ILibLifeTime_Remove(server->LifeTime, &s->RequestTimer);
  ILibLifeTime_Remove(server->LifeTime, &s->ReadTimer);
  // The header has to be consulted before the reader is reset below, while it still describes this
  // request.
  if (CloseAfter(s, ILibWebClient_GetHeaderFromDataObject(s->Reader))) {
    // At the next check of the lifetime module, not inside this callback.
    ILibLifeTime_AddEx(server->LifeTime, &s->CloseTimer, 0, CloseSink, nullptr);
    return ILibWebServer_SendClosing;
  }
  ILibLifeTime_AddEx(server->LifeTime, s, kWebServerIdleMs, ILibWebServer_IdleSink, nullptr);
  // With these flags cleared, the next delivery counts as the start of a new request and arms its
  // own time limit.
  s->RequestStarted = 0;
  s->RequestRead = 0;
  ILibWebClient_FinishedResponse_Server(s->Reader);
  // Comes last because the next request may already wait in the buffer; by now the flags, the idle
  // limit and the reader are ready for it.
  ILibWebClient_Resume(s->Reader);
  return ILibWebServer_SendOK;
}

void ILibWebServer_OnSendOK(AsyncServerSocketModule*, AsyncSocketModule*, void* user) {
  auto* s = static_cast<WebSession*>(user);
  if (!s) return;
  int result = ILibWebServer_SendOK;
  // Without SendDone the drained data was only part of an answer: the request stays open and the
  // handler is merely told that it can send more.
  if (s->SendDone) result = ILibWebServer_RequestAnswered(s);
  if (result != ILibWebServer_SendClosing && s->OnSendOK) s->OnSendOK(s);
}

void ILibWebServer_OnDisconnect(AsyncServerSocketModule*, AsyncSocketModule*, void* user) {
  auto* s = static_cast<WebSession*>(user);
  if (!s) return;
  // The timers go before the handler runs. EndSession removes them once more, which also catches
  // one armed inside the handler.
  RemoveTimers(s);
  if (s->OnDisconnect) s->OnDisconnect(s);
  // The session is freed after its handler, which may still read it.
  EndSession(s);
}

// Frees the session without calling its OnDisconnect handler.
void ILibWebServer_OnInterrupt(AsyncServerSocketModule*, AsyncSocketModule*, void* user) {
  auto* s = static_cast<WebSession*>(user);
  if (s) EndSession(s);
}

void ILibWebServer_OnBufferReAllocated(AsyncServerSocketModule*, AsyncSocketModule* connection,
                                       void* user, std::intptr_t offset) {
  auto* s = static_cast<WebSession*>(user);
  if (s) ILibWebClient_OnBufferReAllocate(connection, s->Reader, offset);
}

// This sink gets the session itself as data, not a WebSessionTimer, because the idle limit is
// keyed by the session.
void ILibWebServer_IdleSink(void* session) { Close(static_cast<WebSession*>(session)); }

// Releases the directory entries and their table, but not the server structure itself.
void ILibWebServer_Destroy(void* module) {
  auto* server = static_cast<WebServerModule*>(module);
  if (HashTree* t = server->VirtualDirectoryTable) {
    if (HashTreeEnumerator* e = ILibHashTree_GetEnumerator(t)) {
      // The entries are freed one by one before the table, since they were allocated at
      // registration and only their pointers are stored.
      while (ILibHashTree_MoveNext(e) == 0) {
        void* v = nullptr;
        ILibHashTree_GetValue(e, nullptr, nullptr, &v);
        std::free(v);
      }
      ILibHashTree_DestroyEnumerator(e);
    }
    ILibDestroyHashTree(t);
    server->VirtualDirectoryTable = nullptr;
  }
}
