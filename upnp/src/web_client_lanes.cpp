// The lanes of a server: requests kept apart from its other traffic on a few
// server objects of their own ("%s:%d:l0" ...). A new request takes the
// least loaded lane that is not slow; requests queued behind a lane that
// turns slow move to another lane, so one server object that trickles its
// answer holds up nothing behind it for long.

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "web_client_internal.h"

namespace ilib_web {

namespace {

const char* const kLaneTags[kWebClientMaxLanes] = {"l0", "l1", "l2", "l3"};

// How a lane ranks: the lane being left comes last; then not slow before
// slow, fewer queued requests, and the head out for a shorter time.
struct LaneLoad {
  bool left = false;
  bool slow = false;
  int queued = 0;
  std::int32_t ageMs = 0;
  bool BetterThan(const LaneLoad& other) const {
    if (left != other.left) return !left;
    if (slow != other.slow) return !slow;
    if (queued != other.queued) return queued < other.queued;
    return ageMs < other.ageMs;
  }
};

LaneLoad LoadOf(const ILibWebClientDataObject* o, std::uint32_t now) {
  LaneLoad load;
  if (!o || !o->Requests) return load;
  for (const QueueNode* n = o->Requests->Head; n; n = n->Next) ++load.queued;
  if (const auto* head = static_cast<const ILibWebRequest*>(ILibQueue_PeekQueue(o->Requests))) {
    load.ageMs = static_cast<std::int32_t>(now - head->LaneSinceMs);
    load.slow = load.ageMs >= kWebClientLaneSlowMs;
  }
  return load;
}

ILibWebClientDataObject* LaneObject(ILibWebClientModule* wc, const char* dotted, int port, int lane) {
  char key[26];
  if (ILibWebClient_MakeKey(dotted, port, kLaneTags[lane], key) != 0) return nullptr;
  return static_cast<ILibWebClientDataObject*>(
      ILibGetEntry(wc->DataTable, key, static_cast<int>(std::strlen(key))));
}

void LaneSlowSink(void* data);

// The lane to take; `leaving` (the slow lane whose queue moves) ranks after
// every other lane.
const char* PickLaneLeaving(ILibWebClientModule* wc, const sockaddr_in* destination, int lanes,
                            const ILibWebClientDataObject* leaving) {
  char dotted[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &destination->sin_addr, dotted, sizeof(dotted))) return kLaneTags[0];
  if (lanes > kWebClientMaxLanes) lanes = kWebClientMaxLanes;
  const std::uint32_t now = ILibGetTickMs();
  const int port = ntohs(destination->sin_port);
  int best = 0;
  LaneLoad bestLoad;
  for (int i = 0; i < lanes; ++i) {
    const ILibWebClientDataObject* o = LaneObject(wc, dotted, port, i);
    LaneLoad load = LoadOf(o, now);
    load.left = o && o == leaving;
    if (load.queued == 0 && !load.left) return kLaneTags[i];
    if (i == 0 || load.BetterThan(bestLoad)) {
      best = i;
      bestLoad = load;
    }
  }
  return kLaneTags[best];
}

void ArmSlowCheck(ILibWebRequest* r) {
  if (r->Lanes < 2 || !r->Object || !r->Object->Owner) return;
  ILibLifeTime_AddEx(r->Object->Owner->LifeTime, r, kWebClientLaneSlowMs, LaneSlowSink, nullptr);
}

// Takes the requests behind the head off the object's queue, in order.
QueueNode* DetachWaiting(ILibWebClientDataObject* o) {
  QueueNode* head = o->Requests->Head;
  QueueNode* waiting = head->Next;
  head->Next = nullptr;
  o->Requests->Tail = head;
  return waiting;
}

void LaneSlowSink(void* data) {
  auto* r = static_cast<ILibWebRequest*>(data);
  ILibWebClientDataObject* o = r->Object;
  if (!o || ILibQueue_PeekQueue(o->Requests) != r || !o->Requests->Head->Next) return;
  ILibWebClientModule* wc = o->Owner;
  for (QueueNode* n = DetachWaiting(o); n;) {
    QueueNode* next = n->Next;
    auto* moved = static_cast<ILibWebRequest*>(n->Data);
    std::free(n);
    moved->Object = nullptr;
    moved->LaneSinceMs = ILibGetTickMs();
    Submit(wc, moved, PickLaneLeaving(wc, &moved->Remote, moved->Lanes, o));
    n = next;
  }
}

}  // namespace

const char* PickLane(ILibWebClientModule* wc, const sockaddr_in* destination, int lanes) {
  return PickLaneLeaving(wc, destination, lanes, nullptr);
}

void WatchLane(ILibWebRequest* r) {
  r->LaneSinceMs = ILibGetTickMs();
  ArmSlowCheck(r);
}

}  // namespace ilib_web
