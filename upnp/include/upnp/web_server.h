// A small HTTP server on the chain: sessions over a listening socket's
// slots, requests read by server-side objects of the HTTP client, virtual
// directories by the first segment of the target, whole or streamed
// (chunked for HTTP/1.1) responses, keep-alive by the HTTP/1.0 and 1.1
// rules.
#pragma once

#include <cstdint>

#include "upnp/async_server_socket.h"
#include "upnp/ilib_containers.h"
#include "upnp/ilib_lifetime.h"
#include "upnp/ilib_packet.h"
#include "upnp/web_client.h"

struct WebSession;
struct WebServerModule;

typedef void (*ILibWebServer_Session_OnReceive)(WebSession* session, int interruptCode,
                                                PacketHeader* header, char* body, int* beginPointer,
                                                int endPointer, int done);
typedef void (*ILibWebServer_Session_OnDisconnect)(WebSession* session);
typedef void (*ILibWebServer_Session_OnSendOK)(WebSession* session);
typedef void (*ILibWebServer_OnSession)(WebSession* session, void* user);
typedef void (*ILibWebServer_VirtualDirectory)(WebSession* session, PacketHeader* header,
                                               char* body, int* beginPointer, int endPointer,
                                               int done, void* user);

struct VirtualDirectoryEntry {
  ILibWebServer_VirtualDirectory Callback;
  void* User;
};

// A timer key inside a session, so each timer can be cancelled on its own.
struct WebSessionTimer {
  WebSession* Session;
};

struct WebSession {
  ILibWebServer_Session_OnReceive OnReceive;
  ILibWebServer_Session_OnDisconnect OnDisconnect;
  ILibWebServer_Session_OnSendOK OnSendOK;
  WebServerModule* Parent;
  void* User;
  AsyncServerSocketModule* ServerSocket;
  AsyncSocketModule* Connection;
  ILibWebClientDataObject* Reader;
  VirtualDirectoryEntry* VirtualDirectory;
  int SendDone;
  int Answered;
  int RequestStarted;
  int CloseAfterResponse;
  int RequestRead;               // the last piece of the current request has been delivered
  WebSessionTimer RequestTimer;  // from the start of a request to its answer
  WebSessionTimer ReadTimer;     // a request being read: re-armed by every received byte
  WebSessionTimer CloseTimer;    // deferred close after an answer or a refusal
};

struct WebServerModule {
  ILibChain_PreSelect PreSelect;    // NULL
  ILibChain_PostSelect PostSelect;  // NULL
  ILibChain_Destroy Destroy;        // ILibWebServer_Destroy
  ILibChain* Chain;
  AsyncServerSocketModule* ServerSocket;
  LifeTimeModule* LifeTime;
  void* User;
  void* Tag;
  HashTree* VirtualDirectoryTable;
  ILibWebServer_OnSession OnSession;
};

// Limits and time-outs of the server (the size limits are enforced by the
// reception: kWebServerMaxRequestHeader, kWebServerMaxRequestBody).
constexpr int kWebServerIdleMs = 3000;      // no request after connecting or answering
constexpr int kWebServerRequestMs = 30000;  // from the start of a request to the answer
constexpr int kWebServerReadIdleMs = 5000;  // no byte while a request's body is read
constexpr int kWebServerLingerMs = 1000;    // reading on after a refusal before closing
// One peer address holds at most half the slots (rounded up): a client that
// holds its connections open cannot keep the others out.
constexpr int ILibWebServer_MaxPerPeer(int slots) { return (slots + 1) / 2; }

// Results of the send operations.
constexpr int ILibWebServer_SendOK = 0;
constexpr int ILibWebServer_SendQueued = 1;
constexpr int ILibWebServer_SendFailed = 2;
constexpr int ILibWebServer_SendClosing = -2;
constexpr int ILibWebServer_NoSession = -3;

WebServerModule* ILibWebServer_Create(ILibChain* chain, int maxConnections, unsigned short port,
                                      ILibWebServer_OnSession onSession, void* user);
unsigned short ILibWebServer_GetPortNumber(WebServerModule* server);
void ILibWebServer_SetTag(WebServerModule* server, void* tag);
void* ILibWebServer_GetTag(WebServerModule* server);
int ILibWebServer_RegisterVirtualDirectory(WebServerModule* server, const char* name,
                                           int nameLength, ILibWebServer_VirtualDirectory callback,
                                           void* user);
int ILibWebServer_UnRegisterVirtualDirectory(WebServerModule* server, const char* name,
                                             int nameLength);
std::uint32_t ILibWebServer_GetLocalInterface(WebSession* session);
std::uint32_t ILibWebServer_GetRemoteInterface(WebSession* session);
int ILibWebServer_Send(WebSession* session, PacketHeader* packet);
int ILibWebServer_Send_Raw(WebSession* session, char* buffer, int length, int ownership, int done);
int ILibWebServer_StreamHeader(WebSession* session, PacketHeader* header);
int ILibWebServer_StreamHeader_Raw(WebSession* session, int statusCode, const char* statusText,
                                   char* headerText, int headerOwnership);
int ILibWebServer_StreamBody(WebSession* session, char* buffer, int length, int ownership,
                             int done);
void ILibWebServer_Destroy(void* server);

// Internal callbacks (listening socket, reader, timers).
void ILibWebServer_OnConnect(AsyncServerSocketModule* module, AsyncSocketModule* connection,
                             void** user);
void ILibWebServer_OnReceive(AsyncServerSocketModule* module, AsyncSocketModule* connection,
                             char* buffer, int* beginPointer, int endPointer,
                             ILibAsyncServerSocket_InterruptCallback* onInterrupt, void** user,
                             int* paused);
void ILibWebServer_OnDisconnect(AsyncServerSocketModule* module, AsyncSocketModule* connection,
                                void* user);
void ILibWebServer_OnInterrupt(AsyncServerSocketModule* module, AsyncSocketModule* connection,
                               void* user);
void ILibWebServer_OnSendOK(AsyncServerSocketModule* module, AsyncSocketModule* connection,
                            void* user);
void ILibWebServer_OnBufferReAllocated(AsyncServerSocketModule* module,
                                       AsyncSocketModule* connection, void* user,
                                       std::intptr_t offset);
void ILibWebServer_OnResponse(void* connection, int interruptCode, PacketHeader* header, char* body,
                              int* beginPointer, int endPointer, int done, void* user1, void* user2,
                              int* pause);
void ILibWebServer_IdleSink(void* session);
int ILibWebServer_RequestAnswered(WebSession* session);
