// A hand-made device tree with one ContentDirectory service on a given web
// client, and a recorder of the Browse callbacks of the real invocation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "upnp/mscp.h"

namespace upnp_test {

// The control point record holds only the web client (and what the caller
// adds); the root's RefCount is 1, held by this object.
class FakeTree {
 public:
  FakeTree(ILibWebClientModule* client, const std::string& controlURL,
           const std::string& serviceType = "urn:schemas-upnp-org:service:ContentDirectory:1");
  ~FakeTree();
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;
  MSCP_ControlPoint cp{};
  UPnPDevice* root = nullptr;
  UPnPService* service = nullptr;
};

struct BrowseCall {
  UPnPService* service = nullptr;
  int code = 0;
  int id = 0;
  bool hasResult = false;
  std::string result;
  unsigned numberReturned = 0, totalMatches = 0, updateID = 0;
  bool semHeld = false;  // sem_response was held (seen from another thread)
};

class BrowseRecorder {
 public:
  // Sends a Browse of `objectID`; the call is recorded under `id`. 0 or -1
  // as the invocation answers.
  int Browse(UPnPService* service, int id, const std::string& objectID = "0",
             unsigned start = 0, unsigned count = 50,
             const std::string& flag = "BrowseDirectChildren", const std::string& filter = "*",
             const std::string& sort = "");
  std::vector<BrowseCall> Calls() const;
  // Runs inside the callback after the call is recorded.
  std::function<void(const BrowseCall&)> hook;
  bool checkLock = false;

  static void Callback(UPnPService* service, int code, void* user, char* result,
                       unsigned numberReturned, unsigned totalMatches, unsigned updateID);

 private:
  struct Tag {
    BrowseRecorder* recorder;
    int id;
  };
  std::vector<Tag*> tags_;
  std::vector<BrowseCall> calls_;

 public:
  ~BrowseRecorder();
};

// A 200 Browse answer with the four outputs (the Result escaped).
std::string BrowseAnswerBody(const std::string& result, unsigned n, unsigned total, unsigned update);

bool SemResponseHeld();

}  // namespace upnp_test
