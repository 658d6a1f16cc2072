// Asynchronous stream sockets: the send queue and the select hooks.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "async_socket_internal.h"
#include "upnp/async_socket.h"

namespace ilib_async {

namespace {

constexpr int kMinFreeBehindEnd = 1024;
constexpr int kGrowthStep = 4096;
// Past this size the buffer grows by half of itself: a consumer that waits
// for a whole body of megabytes must not cost a copy per 4 KiB.
constexpr int kLinearGrowthLimit = 64 * 1024;

enum SendResult { kSent, kWouldBlock, kHardFailure };

void Trace(const char* line) {
  if (ILibAsyncSocket_Trace) {
    ILibAsyncSocket_Trace(line);
  } else {
    std::printf("%s\n", line);
  }
}

// One non-blocking write; never raises SIGPIPE. *count gets the bytes taken.
SendResult SendOnce(int fd, const char* data, int length, int* count) {
  *count = 0;
  if (length <= 0) return kSent;
  for (;;) {
    ssize_t n = ::send(fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      *count = static_cast<int>(n);
      return kSent;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kWouldBlock;
    return kHardFailure;  // EPIPE, ECONNRESET and the rest
  }
}

void Account(AsyncSocketModule* s, PendingSendEntry* e, int count) {
  s->PendingBytesToSend -= count;
  s->TotalBytesSent += count;
  e->BytesSent += count;
}

void FreeEntry(PendingSendEntry* e) {
  if (e->Ownership == FreeAfterSend) std::free(e->Buffer);
  std::free(e);
}

// Gives a CopyIfQueued entry a buffer of its own; false when out of memory.
bool OwnCopy(PendingSendEntry* e) {
  if (e->Ownership != CopyIfQueued) return true;
  auto* copy =
      static_cast<char*>(std::malloc(e->Length > 0 ? static_cast<std::size_t>(e->Length) : 1));
  if (!copy) return false;
  if (e->Length > 0) std::memcpy(copy, e->Buffer, static_cast<std::size_t>(e->Length));
  e->Buffer = copy;
  e->Ownership = FreeAfterSend;
  return true;
}

void Append(AsyncSocketModule* s, PendingSendEntry* e) {
  if (s->PendingSendTail) {
    s->PendingSendTail->Next = e;
  } else {
    s->PendingSendHead = e;
  }
  s->PendingSendTail = e;
}

void PopHead(AsyncSocketModule* s) {
  PendingSendEntry* e = s->PendingSendHead;
  s->PendingSendHead = e->Next;
  if (!s->PendingSendHead) s->PendingSendTail = nullptr;
  FreeEntry(e);
}

// Writes queued entries while the kernel takes them. True when the queue was
// emptied by completing its last entry.
bool FlushQueue(AsyncSocketModule* s) {
  while (PendingSendEntry* e = s->PendingSendHead) {
    if (e->BytesSent < e->Length) {
      int count = 0;
      Trace("\t-> send");
      SendResult r =
          SendOnce(s->Socket, e->Buffer + e->BytesSent, e->Length - e->BytesSent, &count);
      Trace("\t<- send");
      if (r == kWouldBlock) return false;
      if (r == kHardFailure) {
        // The owner hears of it through the disconnect, not by waiting.
        DropQueue(s);
        ScheduleDisconnect(s);
        return false;
      }
      Account(s, e, count);
      if (e->BytesSent < e->Length) continue;
    }
    PopHead(s);
  }
  if (s->ShutdownPending && s->Socket >= 0) {
    s->ShutdownPending = 0;
    ::shutdown(s->Socket, SHUT_WR);
  }
  return true;
}

bool SameConnection(AsyncSocketModule* s, std::uint32_t generation) {
  return s->Generation == generation && s->Socket >= 0;
}

void CallOnData(AsyncSocketModule* s) {
  if (!s->OnData) {
    s->BeginPointer = s->EndPointer;
    return;
  }
  s->OnData(s, s->Buffer, &s->BeginPointer, s->EndPointer, &s->OnInterrupt, &s->User, &s->Paused);
}

// Keeps the consumer's begin offset inside the received bytes.
void ClampBegin(AsyncSocketModule* s) {
  if (s->BeginPointer < 0) s->BeginPointer = 0;
  if (s->BeginPointer > s->EndPointer) s->BeginPointer = s->EndPointer;
}

void MoveRestToFront(AsyncSocketModule* s) {
  int rest = s->EndPointer - s->BeginPointer;
  std::memmove(s->Buffer, s->Buffer + s->BeginPointer, static_cast<std::size_t>(rest));
  s->EndPointer = rest;
  s->BeginPointer = 0;
}

// Offers the unconsumed rest again while the consumer takes some of it.
// False when the connection changed under a callback.
bool OfferRest(AsyncSocketModule* s, std::uint32_t generation) {
  while (!s->Paused && s->BeginPointer > 0 && s->BeginPointer < s->EndPointer) {
    MoveRestToFront(s);
    CallOnData(s);
    if (!SameConnection(s, generation)) return false;
    ClampBegin(s);
  }
  if (s->BeginPointer == s->EndPointer) s->BeginPointer = s->EndPointer = 0;
  return true;
}

void LoseConnection(AsyncSocketModule* s) {
  s->IsFree = 1;
  DropQueue(s);
  CloseDescriptor(s);
  ++s->Generation;
  if (s->OnDisconnect) s->OnDisconnect(s, s->User);
}

// Keeps at least 1 KiB free behind the received bytes. False when the
// buffer cannot grow; the connection is then closed.
bool Grow(AsyncSocketModule* s) {
  if (s->BufferSize - s->EndPointer >= kMinFreeBehindEnd) return true;
  long long step = s->BufferSize < kLinearGrowthLimit ? kGrowthStep : s->BufferSize / 2;
  long long wanted = static_cast<long long>(s->BufferSize) + step;
  if (wanted > kAsyncSocketMaxBuffer) wanted = kAsyncSocketMaxBuffer;
  if (wanted - s->EndPointer < kMinFreeBehindEnd) return false;
  const auto oldAddress = reinterpret_cast<std::uintptr_t>(s->Buffer);
  auto* b = static_cast<char*>(std::realloc(s->Buffer, static_cast<std::size_t>(wanted)));
  if (!b) return false;
  s->Buffer = b;
  s->BufferSize = static_cast<int>(wanted);
  const auto newAddress = reinterpret_cast<std::uintptr_t>(b);
  if (newAddress != oldAddress && s->OnBufferReAllocated) {
    s->OnBufferReAllocated(s, s->User, static_cast<std::intptr_t>(newAddress - oldAddress));
  }
  return true;
}

// Connect result of an attempt in progress: exactly one OnConnect.
void FinishConnect(AsyncSocketModule* s, bool writable, bool failed) {
  if (!writable && !failed) return;
  int error = 0;
  socklen_t len = sizeof(error);
  if (::getsockopt(s->Socket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
  if (error == 0 && writable) {
    s->LocalInterface = ILibAsyncSocket_GetLocalInterface(s);
    s->Connected = 1;
    s->Paused = 0;
    if (s->OnConnect) s->OnConnect(s, -1, s->User);
    return;
  }
  if (error == 0) return;  // only the error mark, without an error: still connecting
  CloseDescriptor(s);
  s->IsFree = 1;
  ++s->Generation;
  if (s->OnConnect) s->OnConnect(s, 0, s->User);
}

void Receive(AsyncSocketModule* s, bool readable) {
  std::uint32_t generation = s->Generation;
  bool offerHeld = s->DataPending != 0;
  s->DataPending = 0;
  if (offerHeld && !s->Paused && s->BeginPointer == 0 && s->EndPointer > 0) {
    CallOnData(s);
    if (!SameConnection(s, generation)) return;
    ClampBegin(s);
  }
  if (!OfferRest(s, generation)) return;
  if (s->Paused || !readable) return;

  ssize_t n;
  do {
    n = ::recv(s->Socket, s->Buffer + s->EndPointer,
               static_cast<std::size_t>(s->BufferSize - s->EndPointer), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) {
    LoseConnection(s);
    if (s->IsFree) {  // not put back in use by the callback
      std::free(s->Buffer);
      s->Buffer = nullptr;
      s->BufferSize = 0;
      s->BeginPointer = s->EndPointer = 0;
    }
    return;
  }
  s->EndPointer += static_cast<int>(n);
  CallOnData(s);
  if (!SameConnection(s, generation)) return;
  ClampBegin(s);
  if (!OfferRest(s, generation)) return;
  if (!Grow(s)) {
    std::printf("ILibAsyncSocket: receive buffer full at %d bytes, connection closed\n",
                s->BufferSize);
    ILibAsyncSocket_Disconnect(s);
  }
}

}  // namespace

void DropQueue(AsyncSocketModule* s) {
  while (s->PendingSendHead) PopHead(s);
  s->PendingBytesToSend = 0;
  s->ShutdownPending = 0;
}

}  // namespace ilib_async

using namespace ilib_async;

int ILibAsyncSocket_Send(AsyncSocketModule* s, char* buffer, int length, int ownership) {
  bool bad = !s || length < 0 || (!buffer && length > 0) || s->Socket < 0 ||
             (s && s->PendingBytesToSend > INT_MAX - (length > 0 ? length : 0));
  auto* e =
      bad ? nullptr : static_cast<PendingSendEntry*>(std::calloc(1, sizeof(PendingSendEntry)));
  if (!e) {
    if (ownership == FreeAfterSend) std::free(buffer);
    return SendFailed;
  }
  e->Buffer = buffer;
  e->Length = length;
  e->Ownership = ownership;
  if (s->PendingSendHead) {
    if (!OwnCopy(e)) {
      FreeEntry(e);
      return SendFailed;
    }
    s->PendingBytesToSend += length;
    Append(s, e);
    ILibForceUnBlockChain(s->Chain);
    return SendQueued;
  }
  s->PendingBytesToSend += length;
  int count = 0;
  SendResult r = SendOnce(s->Socket, buffer, length, &count);
  if (r == kHardFailure) {
    s->PendingBytesToSend -= length;
    FreeEntry(e);
    DropQueue(s);
    ScheduleDisconnect(s);
    return SendFailed;
  }
  Account(s, e, count);
  if (e->BytesSent >= e->Length) {
    FreeEntry(e);
    return SendComplete;
  }
  if (!OwnCopy(e)) {
    s->PendingBytesToSend -= e->Length - e->BytesSent;
    FreeEntry(e);
    ScheduleDisconnect(s);  // part of the bytes went out: the stream is broken
    return SendFailed;
  }
  Append(s, e);
  ILibForceUnBlockChain(s->Chain);
  return SendQueued;
}

void ILibAsyncSocket_PreSelect(void* module, fd_set* readset, fd_set* writeset, fd_set* errorset,
                               int* blockTime) {
  auto* s = static_cast<AsyncSocketModule*>(module);
  if (s->Socket < 0) return;
  if (!s->Connected) {
    ILibChain_FdSet(s->Socket, writeset);
    ILibChain_FdSet(s->Socket, errorset);
  } else if (!s->Paused) {
    ILibChain_FdSet(s->Socket, readset);
    ILibChain_FdSet(s->Socket, errorset);
    if (s->DataPending && blockTime) *blockTime = 0;
  }
  if (s->PendingSendHead) ILibChain_FdSet(s->Socket, writeset);
}

void ILibAsyncSocket_PostSelect(void* module, int, fd_set* readset, fd_set* writeset,
                                fd_set* errorset) {
  auto* s = static_cast<AsyncSocketModule*>(module);
  if (s->Socket < 0) return;
  std::uint32_t generation = s->Generation;
  const bool writable = ILibChain_FdIsSet(s->Socket, writeset) != 0;
  if (s->Connected && writable && s->PendingSendHead) {
    if (FlushQueue(s) && s->OnSendOK) {
      s->OnSendOK(s, s->User);
      if (!SameConnection(s, generation)) return;
    }
  }
  if (s->Socket < 0) return;
  if (!s->Connected) {
    FinishConnect(s, writable, ILibChain_FdIsSet(s->Socket, errorset) != 0);
    return;  // a socket that was connecting is not read in this pass
  }
  if (ILibChain_FdIsSet(s->Socket, errorset)) {
    s->Paused = 1;
    LoseConnection(s);
    return;
  }
  Receive(s, ILibChain_FdIsSet(s->Socket, readset) != 0);
}
