// The HTTP client: aborting a server's Browse connection, cancelling the
// requests of a server, destroying server objects and the client.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "web_client_internal.h"

using namespace ilib_web;

namespace {

const char kBrowseTag[] = "dbs";

ILibWebClientDataObject* Lookup(ILibWebClientModule* wc, const char* address, int port,
                                const char* tag) {
  char key[26];
  if (!wc || ILibWebClient_MakeKey(address, port, tag, key) != 0) return nullptr;  // no match
  return static_cast<ILibWebClientDataObject*>(
      ILibGetEntry(wc->DataTable, key, static_cast<int>(std::strlen(key))));
}

std::vector<ILibWebRequest*> TakeAll(ILibWebClientDataObject* o) {
  std::vector<ILibWebRequest*> out;
  while (!ILibQueue_IsEmpty(o->Requests)) {
    out.push_back(static_cast<ILibWebRequest*>(ILibQueue_DeQueue(o->Requests)));
  }
  return out;
}

// A request whose callback is running right now is not called again: the
// delivery frees it when the callback returns.
bool MarkIfInDelivery(ILibWebRequest* r) {
  if (!r || !r->InDelivery) return false;
  r->Aborted = 1;
  return true;
}

void Cancel(ILibWebClientModule* wc, ILibWebRequest* r) {
  int pause = 0;
  CallResponse(r, wc, ILibWebClient_RequestCancelled, nullptr, nullptr, nullptr, 0, -1, &pause);
}

void RemoveFromBacklog(ILibWebClientDataObject* o) {
  ILibWebClientModule* wc = o->Owner;
  if (!o->OnBacklog || !wc || !wc->Backlog) return;
  Queue* keep = ILibQueue_Create();
  while (!ILibQueue_IsEmpty(wc->Backlog)) {
    void* v = ILibQueue_DeQueue(wc->Backlog);
    if (v != o && keep) ILibQueue_EnQueue(keep, v);
  }
  while (keep && !ILibQueue_IsEmpty(keep)) ILibQueue_EnQueue(wc->Backlog, ILibQueue_DeQueue(keep));
  ILibQueue_Destroy(keep);
  o->OnBacklog = 0;
}

}  // namespace

void kq_ILibWebClient_close_socket(ILibWebClientModule* wc, const char* address, int port) {
  ILibWebClientDataObject* o = Lookup(wc, address, port, kBrowseTag);
  if (!o) return;
  std::vector<ILibWebRequest*> moved = TakeAll(o);
  CloseConnection(o, 3);
  for (ILibWebRequest* r : moved) {
    if (MarkIfInDelivery(r)) continue;
    Cancel(wc, r);
    ILibWebClient_DestroyWebRequest(r);
  }
  ILibWebClient_ResetWCDO(o);
  o->Connection = nullptr;
  Requeue(o);  // Browse requests queued by the callbacks, or the idle timer
}

void ILibWebClient_DeleteRequests(ILibWebClientModule* wc, const char* address, int port) {
  ILibWebClientDataObject* o = Lookup(wc, address, port, nullptr);
  if (!o) return;
  std::vector<ILibWebRequest*> moved = TakeAll(o);
  for (ILibWebRequest* r : moved) {
    if (!MarkIfInDelivery(r)) Cancel(wc, r);
  }
  // The socket may still hold the requests' buffers: drop them, then close.
  CloseConnection(o, 3);
  for (ILibWebRequest* r : moved) {
    if (!r->Aborted) ILibWebClient_DestroyWebRequest(r);
  }
  Requeue(o);
}

void ILibWebClient_DeleteRequestsOf(ILibWebClientModule* wc, const char* address, int port,
                                    ILibWebClient_RequestMatch match, void* context) {
  ILibWebClientDataObject* o = Lookup(wc, address, port, nullptr);
  if (!o || !match) return;
  auto* head = static_cast<ILibWebRequest*>(ILibQueue_PeekQueue(o->Requests));
  bool headMoved = false;
  std::vector<ILibWebRequest*> moved;
  for (ILibWebRequest* r : TakeAll(o)) {
    if (match(r->User1, r->User2, context) || ILibQueue_EnQueue(o->Requests, r) != 0) {
      moved.push_back(r);
      headMoved = headMoved || r == head;
    }
  }
  if (moved.empty()) return;
  // The answer under way belongs to a cancelled request: it must not be
  // read as the next one's. Closed first, so the socket lets go of the
  // buffers and a request the callbacks queue waits for the new connection.
  if (headMoved) CloseConnection(o, 3);
  for (ILibWebRequest* r : moved) {
    if (!MarkIfInDelivery(r)) Cancel(wc, r);
  }
  for (ILibWebRequest* r : moved) {
    if (!r->Aborted) ILibWebClient_DestroyWebRequest(r);
  }
  if (headMoved) Requeue(o);
}

void ILibWebClient_DestroyWebClientDataObject(ILibWebClientDataObject* o) {
  if (!o || o->ClosingReason == -1) return;
  o->ClosingReason = -1;
  RemoveFromBacklog(o);
  if (o->Owner) ILibLifeTime_Remove(o->Owner->LifeTime, o);
  if (!o->IsServerSide) {
    if (AsyncSocketModule* conn = AnySocketOf(o)) {
      ILibAsyncSocket_ClearPendingSend(conn);
      ILibAsyncSocket_Disconnect(conn);
    }
  }
  o->Connection = nullptr;
  ResetResponseState(o);
  std::vector<ILibWebRequest*> moved = TakeAll(o);
  for (ILibWebRequest* r : moved) {
    if (MarkIfInDelivery(r)) continue;
    if (!o->IsServerSide) {
      int pause = 0;
      CallResponse(r, nullptr, ILibWebClient_ObjectDestroyed, nullptr, nullptr, nullptr, 0, -1,
                   &pause);
    }
    ILibWebClient_DestroyWebRequest(r);
  }
  ILibQueue_Destroy(o->Requests);
  std::free(o);
}

void ILibDestroyWebClient(void* module) {
  auto* wc = static_cast<ILibWebClientModule*>(module);
  // The client's lifetime module was registered first and is gone already.
  wc->LifeTime = nullptr;
  std::vector<ILibWebClientDataObject*> objects;
  if (HashTreeEnumerator* e = ILibHashTree_GetEnumerator(wc->DataTable)) {
    while (ILibHashTree_MoveNext(e) == 0) {
      void* v = nullptr;
      ILibHashTree_GetValue(e, nullptr, nullptr, &v);
      objects.push_back(static_cast<ILibWebClientDataObject*>(v));
    }
    ILibHashTree_DestroyEnumerator(e);
  }
  for (ILibWebClientDataObject* o : objects) ILibWebClient_DestroyWebClientDataObject(o);
  ILibQueue_Destroy(wc->Backlog);
  ILibDestroyHashTree(wc->IdleTable);
  ILibDestroyHashTree(wc->DataTable);
  std::free(wc->Pool);
  wc->Backlog = nullptr;
  wc->IdleTable = wc->DataTable = nullptr;
  wc->Pool = nullptr;
  wc->PoolSize = 0;
}
