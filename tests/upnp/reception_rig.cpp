/*
 * Drives the web client by hand, without its event loop. Get queues a request, Connect gives the
 * client one end of a socketpair, and Feed writes to the other end and runs the read passes that
 * lead to RecordResponse. Get has to come before Connect, which looks up the data object for that
 * address. The ResponseLog is held by pointer and must outlive the callbacks.
 */
#include "reception_rig.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "chain_runner.h"

namespace upnp_test {

int ResponseLog::Finals() const {
  int n = 0;
  for (const auto& c : calls) n += c.done != 0;
  return n;
}

// Points into calls, so the next recorded call may invalidate it.
const ResponseCall* ResponseLog::Final() const {
  for (const auto& c : calls) {
    if (c.done) return &c;
  }
  return nullptr;
}

// The client learns what was consumed through beginPointer: with 10 to 50 offered and
// consumeAtMost 16, begin moves to 26. A consumeAtMost of 0 or more overrides consume.
void RecordResponse(void* connection, int interruptCode, PacketHeader* header, char* buffer,
                    int* beginPointer, int endPointer, int done, void* user1, void*, int*) {
  auto* log = static_cast<ResponseLog*>(user1);
  ResponseCall c;
  c.interrupt = interruptCode;
  c.status = header ? header->StatusCode : -1;
  c.done = done;
  c.connection = connection;
  int begin = beginPointer ? *beginPointer : 0;
  const char* from = buffer ? buffer + begin : nullptr;
  const std::size_t size =
      buffer && endPointer > begin ? static_cast<std::size_t>(endPointer - begin) : 0;
  c.offeredSize = size;
  // A larger offer leaves offered empty; only its size is kept.
  if (size && size <= 65536) c.offered.assign(from, size);
  log->calls.push_back(c);
  if (log->consumeAtMost >= 0 && beginPointer) {
    std::size_t take = size < static_cast<std::size_t>(log->consumeAtMost)
                           ? size
                           : static_cast<std::size_t>(log->consumeAtMost);
    if (take) log->body.append(from, take);
    *beginPointer = begin + static_cast<int>(take);
  } else if (log->consume) {
    if (size) log->body.append(from, size);
    if (beginPointer) *beginPointer = endPointer;
  } else if (done) {
    // Nothing was consumed before, so the final offer replaces the body.
    log->body.assign(from ? from : "", size);
  }
}

ReceptionRig::ReceptionRig() {
  InitStackLocks();
  chain_ = ILibCreateChain();
  client_ = ILibCreateWebClient(1, chain_);
}

ReceptionRig::~ReceptionRig() {
  // Must come first, or the start below would enter the loop.
  ILibStopChain(chain_);
  ILibStartChain(chain_);  // skips the loop and destroys the modules
}

namespace {

void Queue(ILibWebClientModule* client, const std::string& head, ILibWebClient_OnResponse cb,
           void* user1, void* user2) {
  // The caller's string is a temporary, so the queued request needs bytes that outlast this call.
  auto* copy = static_cast<char*>(std::malloc(head.size()));
  std::memcpy(copy, head.data(), head.size());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(80);
  ILibWebClient_PipelineRequestEx(client, &to, copy, static_cast<int>(head.size()), 0, nullptr, 0,
                                  0, cb, user1, user2);
}

}  // namespace

void ReceptionRig::Get(const std::string& path, ResponseLog* log) {
  Queue(client_, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", RecordResponse, log,
        nullptr);
}

ILibWebClientDataObject* ReceptionRig::object(bool browse) const {
  const char* key = browse ? "127.0.0.1:80:dbs" : "127.0.0.1:80";
  return static_cast<ILibWebClientDataObject*>(
      ILibGetEntry(client_->DataTable, key, static_cast<int>(std::strlen(key))));
}

void ReceptionRig::Connect(bool browse) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  peer_.Reset(fds[1]);
  ILibWebClientDataObject* o = object(browse);
  int mine = fds[0];
  ILibAsyncSocket_UseThisSocket(socket(), &mine, nullptr, o);
  // No real connect takes place, so its completion is reported by hand.
  ILibWebClient_OnConnect(socket(), -1, o);
}

bool ReceptionRig::Connected() const { return !ILibAsyncSocket_IsFree(client_->Pool[0]); }

void ReceptionRig::Pass() {
  AsyncSocketModule* s = socket();
  fd_set r, w, e;
  FD_ZERO(&r);
  FD_ZERO(&w);
  FD_ZERO(&e);
  // Marks the socket readable without asking select.
  if (s->Socket >= 0) FD_SET(s->Socket, &r);
  ILibAsyncSocket_PostSelect(s, 1, &r, &w, &e);
}

void ReceptionRig::Feed(const std::string& bytes) {
  if (!peer_) return;
  std::size_t off = 0;
  // When the socket buffer is full, send fails, off stays put and the pass makes room for the next
  // try.
  while (off < bytes.size()) {
    ssize_t n =
        send(peer_.Get(), bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) off += static_cast<std::size_t>(n);
    Sent();  // keep the client's writes flowing
    if (!Connected()) return;
    Pass();
  }
  // Reads what is still waiting; the limit keeps a client that stops reading from hanging the
  // test.
  for (int i = 0; i < 100000 && Connected() && !socket()->Paused; ++i) {
    int waiting = 0;
    if (ioctl(socket()->Socket, FIONREAD, &waiting) != 0 || waiting == 0) break;
    Pass();
  }
}

void ReceptionRig::Close() {
  // Unread client bytes are lost here, so call Sent first if they matter.
  peer_.Reset();
  if (Connected()) Pass();
}

std::string ReceptionRig::Sent() {
  if (!peer_) return sent_;
  char buf[65536];
  for (;;) {
    ssize_t n = recv(peer_.Get(), buf, sizeof(buf), MSG_DONTWAIT);
    if (n <= 0) break;
    sent_.append(buf, static_cast<std::size_t>(n));
  }
  return sent_;
}

}  // namespace upnp_test
