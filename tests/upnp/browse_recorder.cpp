/*
 * Builds a one-service device tree by hand and sends real Browse invocations on it, keeping what
 * each callback delivered. Browse passes the invocation a heap Tag naming the recorder and the
 * caller's id; Callback turns that pointer back into the recorder, stores a BrowseCall and then
 * runs the hook. BrowseAnswerBody makes the matching SOAP reply for a scripted server. The list of
 * calls has no lock of its own, so it must be read when no callback can be running.
 */
#include "browse_recorder.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "upnp/ilib_xml.h"

namespace upnp_test {

FakeTree::FakeTree(ILibWebClientModule* client, const std::string& controlURL,
                   const std::string& serviceType) {
  cp.WebClient = client;
  cp.DeviceTable = ILibInitHashTree();
  cp.SubscriptionTable = ILibInitHashTree();
  // calloc leaves every field that is not set below null or 0, so the tree has no sibling or child
  // devices.
  root = static_cast<UPnPDevice*>(std::calloc(1, sizeof(UPnPDevice)));
  root->ControlPoint = &cp;
  root->DeviceType = strdup("urn:schemas-upnp-org:device:MediaServer:1");
  root->UDN = strdup("fake-tree-udn");
  root->RefCount = 1;
  service = static_cast<UPnPService*>(std::calloc(1, sizeof(UPnPService)));
  service->ServiceType = strdup(serviceType.c_str());
  service->ControlURL = strdup(controlURL.c_str());
  service->SCPDURL = strdup(controlURL.c_str());
  service->SubscriptionURL = strdup(controlURL.c_str());
  service->Parent = root;
  root->Services = service;
}

FakeTree::~FakeTree() {
  MSCP_DestructUPnPDevice(root);
  ILibDestroyHashTree(cp.DeviceTable);
  ILibDestroyHashTree(cp.SubscriptionTable);
}

int BrowseRecorder::Browse(UPnPService* service, int id, const std::string& objectID,
                           unsigned start, unsigned count, const std::string& flag,
                           const std::string& filter, const std::string& sort) {
  // The tag must live until the callback has come, at a time this call cannot know, so tags_ keeps
  // it until the recorder is destroyed. The recorder therefore has to outlive its invocations.
  auto* tag = new Tag{this, id};
  tags_.push_back(tag);
  return MSCP_Invoke_ContentDirectory_Browse(service, Callback, tag, objectID.c_str(),
                                             flag.c_str(), filter.c_str(), start, count,
                                             sort.c_str());
}

std::vector<BrowseCall> BrowseRecorder::Calls() const { return calls_; }

BrowseRecorder::~BrowseRecorder() {
  for (Tag* t : tags_) delete t;
}

void BrowseRecorder::Callback(UPnPService* service, int code, void* user, char* result,
                              unsigned numberReturned, unsigned totalMatches, unsigned updateID) {
  auto* tag = static_cast<Tag*>(user);
  BrowseCall call;
  call.service = service;
  call.code = code;
  call.id = tag->id;
  call.hasResult = result != nullptr;
  // A null result must not reach std::string; hasResult keeps null apart from an empty string.
  if (result) call.result = result;
  call.numberReturned = numberReturned;
  call.totalMatches = totalMatches;
  call.updateID = updateID;
  call.semHeld = tag->recorder->checkLock && SemResponseHeld();
  tag->recorder->calls_.push_back(call);
  // The hook gets the local copy, so it may send another Browse that grows calls_ without its
  // argument dangling.
  if (tag->recorder->hook) tag->recorder->hook(call);
}

std::string BrowseAnswerBody(const std::string& result, unsigned n, unsigned total,
                             unsigned update) {
  // One byte more than the escaped length leaves room for the terminator; the resize below then
  // cuts the string to the length written.
  std::string escaped(static_cast<std::size_t>(ILibXmlEscapeLength(result.c_str())) + 1, '\0');
  escaped.resize(static_cast<std::size_t>(ILibXmlEscape(&escaped[0], result.c_str())));
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<s:Body><u:BrowseResponse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
         "<Result>" +
         escaped + "</Result><NumberReturned>" + std::to_string(n) +
         "</NumberReturned><TotalMatches>" + std::to_string(total) +
         "</TotalMatches><UpdateID>" + std::to_string(update) +
         "</UpdateID></u:BrowseResponse></s:Body></s:Envelope>";
}

bool SemResponseHeld() {
  int result = 0;
  // The try runs on a thread of its own because a lock held by the asking thread could look free
  // to it if the mutex is recursive. A mutex that was free is unlocked again at once.
  std::thread t([&result] {
    result = pthread_mutex_trylock(&sem_response);
    if (result == 0) pthread_mutex_unlock(&sem_response);
  });
  t.join();
  return result == EBUSY;
}

}  // namespace upnp_test
