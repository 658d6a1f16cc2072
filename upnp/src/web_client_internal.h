// Steps shared by the HTTP client's request side and its reception.
#pragma once

#include "upnp/web_client.h"

// The response to the head request is complete: free it and send the next
// one, or arm the idle timer.
void ILibWebClient_FinishedResponse(AsyncSocketModule* connection, ILibWebClientDataObject* object);
// Back to "between messages" after a complete response.
void ILibWebClient_ResetWCDO(ILibWebClientDataObject* object);
void ILibWebClient_DestroyWebRequest(ILibWebRequest* request);

namespace ilib_web {

// Frees the chunk state and the header and clears every framing flag.
void ResetResponseState(ILibWebClientDataObject* object);
// Calls the request's callback: for the Browse sink with sem_response held
// and the address of User2.
void CallResponse(ILibWebRequest* request, void* connection, int interruptCode,
                  PacketHeader* header, char* buffer, int* beginPointer, int endPointer, int done,
                  int* pause);
// The head request fails (interrupt 0, no header, done -1) and the
// connection is closed; the rest of the queue gets a new connection.
void FailResponse(ILibWebClientDataObject* object, AsyncSocketModule* connection,
                  const char* reason);
// The object's connected socket, or NULL (the field is cleared when it no
// longer names a socket in use for this object).
AsyncSocketModule* LiveConnection(ILibWebClientDataObject* object);
// The pool socket in use for the object, connecting ones included, or NULL.
AsyncSocketModule* AnySocketOf(ILibWebClientDataObject* object);
// Puts the object on the backlog once and wakes the loop.
void PutOnBacklog(ILibWebClientDataObject* object);
// The idle timer (3 s), unless the chain is stopping.
void ArmIdle(ILibWebClientDataObject* object);
// Queued requests go on the backlog; an empty queue arms the idle timer.
void Requeue(ILibWebClientDataObject* object);
// Puts the head request on the wire and arms its time-outs.
void SendHead(ILibWebClientDataObject* object, AsyncSocketModule* connection);
// Closes whatever socket the object holds with `reason` as ClosingReason,
// dropping queued bytes first (they may point into requests being freed).
void CloseConnection(ILibWebClientDataObject* object, int reason);
// Queues a built request on the server object of its address and `tag`;
// on failure its callback reports it and it is freed.
int Submit(ILibWebClientModule* client, ILibWebRequest* request, const char* tag);
// The tag of the lane a request to `destination` takes among `lanes`.
const char* PickLane(ILibWebClientModule* client, const sockaddr_in* destination, int lanes);
// Stamps the request's time on its lane; a lane request behind which others
// wait when it turns slow has them moved to other lanes.
void WatchLane(ILibWebRequest* request);
// A request that could not be queued: its callback hears of it at once.
void ReportUnqueued(ILibWebClientModule* client, ILibWebClient_OnResponse onResponse, void* user1,
                    void* user2);

}  // namespace ilib_web
