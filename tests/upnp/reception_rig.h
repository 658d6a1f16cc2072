// A web client whose one pool socket reads from a socketpair that the test
// feeds, without a running chain: each Feed is one or more readable passes
// of the socket, so the test decides where the bytes are split.
#pragma once

#include <string>
#include <vector>

#include "common/fd.h"
#include "upnp/web_client.h"

namespace upnp_test {

struct ResponseCall {
  int interrupt = -1;
  int status = -1;  // -1 without a header
  int done = 0;
  std::string offered;  // the body bytes offered in this call (up to 64 KiB kept)
  std::size_t offeredSize = 0;
  void* connection = nullptr;
};

// Records the calls of one request's callback.
struct ResponseLog {
  std::vector<ResponseCall> calls;
  bool consume = true;     // consume what is offered, or nothing
  int consumeAtMost = -1;  // >= 0: consume at most this much per call
  // The whole body as the caller sees it: what it consumed, plus what the
  // final call offered when it consumes nothing.
  std::string body;
  int Finals() const;
  const ResponseCall* Final() const;
};

// The response callback; user1 is a ResponseLog.
void RecordResponse(void* connection, int interruptCode, PacketHeader* header, char* buffer,
                    int* beginPointer, int endPointer, int done, void* user1, void* user2,
                    int* pause);

class ReceptionRig {
 public:
  ReceptionRig();
  ~ReceptionRig();
  ReceptionRig(const ReceptionRig&) = delete;
  ReceptionRig& operator=(const ReceptionRig&) = delete;

  // Queues "GET <path>" to 127.0.0.1:80 with `log` as its recorder.
  void Get(const std::string& path, ResponseLog* log);
  // Gives the object (the Browse one when `browse`) the pool socket over the
  // socketpair; the head request is written at once.
  void Connect(bool browse = false);
  // Writes the bytes to the peer end and runs readable passes until the
  // socket has read them (or the connection ended).
  void Feed(const std::string& bytes);
  // The peer closes its end; one readable pass.
  void Close();
  // Every byte the client wrote so far.
  std::string Sent();
  bool Connected() const;

  ILibWebClientModule* client() const { return client_; }
  ILibWebClientDataObject* object(bool browse = false) const;
  AsyncSocketModule* socket() const { return client_->Pool[0]; }

 private:
  void Pass();
  ILibChain* chain_ = nullptr;
  ILibWebClientModule* client_ = nullptr;
  kv::UniqueFd peer_;
  std::string sent_;
};

}  // namespace upnp_test
