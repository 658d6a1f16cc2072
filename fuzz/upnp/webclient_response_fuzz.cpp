// Received bytes split at fuzzer-chosen points into ILibWebClient_OnData:
// on the client side (responses to two queued requests, a consuming and a
// waiting callback) and on the server side (requests read by a web-server
// session). The first byte picks the side and the callbacks' behaviour,
// the next eight the piece lengths; the rest is what arrives.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upnp/async_server_socket.h"
#include "upnp/upnp_mutex.h"
#include "upnp/web_client.h"
#include "upnp/web_server.h"

// Drives the HTTP client and the web server over a local socket pair, on one thread.
// LLVMFuzzerTestOneInput sets g_consume, cuts the input with Pieces and hands the Split to
// ClientSide or ServerSide. Each builds a chain and gives one end of the pair to a module's
// socket, while FeedPieces writes to the other end. Feed alternates sending with Pass, which
// stands in for a select round, and Drain, which discards what the module sent. OnResponse and
// OnReceive read g_consume to decide how much to take.
pthread_mutex_t upnp_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
// Empty because the static initialiser above already makes the mutex recursive and ready.
void upnp_mutex_init() {}

namespace {

int g_consume = 1;

void OnResponse(void*, int, PacketHeader* header, char* buffer, int* begin, int end, int done,
                void*, void*, int*) {
  // Touch what is offered, as a reader of the body would.
  volatile unsigned sum = 0;
  if (header) {
    for (HeaderField* f = header->FirstField; f; f = f->Next)
      sum += static_cast<unsigned>(f->NameLength);
  }
  if (buffer && begin) {
    for (int i = *begin; i < end; ++i) sum += static_cast<unsigned char>(buffer[i]);
  }
  // A waiting callback leaves begin alone, so the bytes stay unconsumed; the final call takes
  // everything in either mode.
  if (begin && (g_consume || done)) *begin = end;
}

void OnReceive(WebSession* s, int, PacketHeader* h, char* body, int* begin, int end, int done) {
  // volatile keeps the compiler from dropping the reads, so a sanitizer can see a bad range.
  volatile unsigned sum = 0;
  for (int i = *begin; body && i < end; ++i) sum += static_cast<unsigned char>(body[i]);
  if (g_consume) *begin = end;
  if (!done) return;
  *begin = end;
  PacketHeader* p = ILibCreateEmptyPacket();
  ILibSetStatusCode(p, 200, "OK", 2);
  ILibAddHeaderLine(p, "Content-Length", 14, "0", 1);
  // The request path picks the reply form: one starting with 's' gets a streamed body, any other a
  // complete empty one. The length is tested first so that an empty path is not read.
  if (h->DirectiveObjectLength > 0 && h->DirectiveObject[0] == 's') {
    ILibWebServer_StreamHeader(s, p);
    char piece[] = "piece";
    ILibWebServer_StreamBody(s, piece, 5, CopyIfQueued, 1);
  } else {
    ILibWebServer_Send(s, p);
  }
}

void OnSession(WebSession* s, void*) { s->OnReceive = OnReceive; }

void Pass(AsyncSocketModule* s) {
  fd_set r, w, e;
  FD_ZERO(&r);
  FD_ZERO(&w);
  FD_ZERO(&e);
  // FD_SET on a negative descriptor is undefined, so a closed socket ends the pass here.
  if (s->Socket < 0) return;
  FD_SET(s->Socket, &r);
  FD_SET(s->Socket, &w);
  ILibAsyncSocket_PostSelect(s, 1, &r, &w, &e);
}

void Drain(int fd) {
  char sink[65536];
  while (recv(fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
  }
}

void Feed(int peer, AsyncSocketModule* s, const std::uint8_t* data, std::size_t size) {
  std::size_t off = 0;
  while (off < size && s->Socket >= 0) {
    // The send may be partial or refused when the buffer is full; off advances only by what was
    // taken, and the pass below makes room for the retry.
    ssize_t n = send(peer, data + off, size - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) off += static_cast<std::size_t>(n);
    Drain(peer);
    if (n <= 0 && s->Paused) return;  // nothing reads: the rest is not taken
    Pass(s);
  }
  // Lets the module work off what is still buffered; the bound ends the loop even if the socket
  // stays open.
  for (int i = 0; i < 64 && s->Socket >= 0 && !s->Paused; ++i) Pass(s);
  Drain(peer);
}

struct Split {
  std::size_t lengths[8];
  const std::uint8_t* data;
  std::size_t size;
};

Split Pieces(const std::uint8_t* data, std::size_t size) {
  Split s{};
  for (int i = 0; i < 8; ++i)
    s.lengths[i] = size > 1 + static_cast<std::size_t>(i) ? data[1 + i] : 0;
  std::size_t skip = size < 9 ? size : 9;
  s.data = data + skip;
  s.size = size - skip;
  return s;
}

void FeedPieces(int peer, AsyncSocketModule* s, const Split& sp) {
  std::size_t off = 0;
  for (int i = 0; i < 8 && off < sp.size; ++i) {
    // A zero length means all that is left: 10 bytes with lengths 3 and 0 go out as 3 and 7.
    std::size_t n = sp.lengths[i] ? sp.lengths[i] : sp.size - off;
    if (n > sp.size - off) n = sp.size - off;
    Feed(peer, s, sp.data + off, n);
    off += n;
  }
  if (off < sp.size) Feed(peer, s, sp.data + off, sp.size - off);
}

void ClientSide(const Split& sp) {
  ILibChain* chain = ILibCreateChain();
  ILibWebClientModule* client = ILibCreateWebClient(1, chain);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(80);
  for (int i = 0; i < 2; ++i) {
    static const char head[] = "GET / HTTP/1.1\r\n\r\n";
    ILibWebClient_PipelineRequestEx(client, &to, const_cast<char*>(head),
                                    static_cast<int>(sizeof(head) - 1), 1, nullptr, 0, 0,
                                    OnResponse, nullptr, nullptr);
  }
  // The key is the text form of the address and port set above, 12 characters long; both requests
  // went to that address.
  auto* o =
      static_cast<ILibWebClientDataObject*>(ILibGetEntry(client->DataTable, "127.0.0.1:80", 12));
  int fds[2];
  if (o && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
    int mine = fds[0];
    ILibAsyncSocket_UseThisSocket(client->Pool[0], &mine, nullptr, o);
    ILibWebClient_OnConnect(client->Pool[0], -1, o);
    FeedPieces(fds[1], client->Pool[0], sp);
    close(fds[1]);
    // With the peer closed, this pass lets the client meet the end of the stream.
    Pass(client->Pool[0]);
  }
  // Stopping comes first because starting runs the chain on this thread until it is stopped, and
  // nothing else here would stop it.
  ILibStopChain(chain);
  ILibStartChain(chain);
}

void ServerSide(const Split& sp) {
  ILibChain* chain = ILibCreateChain();
  WebServerModule* server = ILibWebServer_Create(chain, 1, 0, OnSession, nullptr);
  int fds[2];
  if (server && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
    AsyncServerSocketModule* m = server->ServerSocket;
    AsyncSocketModule* slot = m->Slots[0];
    // What accepting does, on one end of the pair.
    auto* ac = static_cast<AcceptedConnection*>(std::calloc(1, sizeof(AcceptedConnection)));
    ac->Server = m;
    int mine = fds[0];
    if (ILibAsyncSocket_UseThisSocket(slot, &mine, ILibAsyncServerSocket_OnInterrupt, ac) == 0) {
      m->OnConnect(m, slot, &ac->User);
      FeedPieces(fds[1], slot, sp);
      // Deferred closes run at the server's next lifetime check.
      ILibLifeTime_Check(server->LifeTime, nullptr, nullptr, nullptr, nullptr);
    } else {
      // The record is freed here only when the slot refused the socket; otherwise it stays with
      // the slot as its user data.
      std::free(ac);
    }
    close(fds[1]);
    Pass(slot);
  }
  ILibStopChain(chain);
  ILibStartChain(chain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs once per process, since this function is called for many inputs and a mutex must not be
  // initialised twice.
  static const bool init = [] {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&sem_response, &attr);
    // The stack reports every refused message on standard output.
    std::freopen("/dev/null", "w", stdout);
    return true;
  }();
  (void)init;
  if (size == 0) return 0;
  // Bit 1 sets consuming and bit 0 the side: 3 is a consuming server, 2 a consuming client, 0 a
  // waiting client.
  g_consume = (data[0] >> 1) & 1;
  Split sp = Pieces(data, size);
  if (data[0] & 1) {
    ServerSide(sp);
  } else {
    ClientSide(sp);
  }
  return 0;
}
