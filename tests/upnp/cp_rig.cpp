/*
 * Runs a control point on a live chain for tests, with a scripted HTTP server to supply its
 * descriptions. Reports go straight into the SSDP sink under the chain's lock, and the added and
 * removed callbacks write to global lists that the tests read back. Time moves only when a test
 * changes the tick, after which Advance waits for the chain to make its passes. The server's
 * handlers and the test share one mutex and condition variable, through which replies are held,
 * changed and released. The event lists and the tick source are global, so only one rig can be in
 * use at a time.
 */
#include "cp_rig.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace upnp_test {

namespace {

// Globals because the callbacks receive a device and no user pointer. They outlast the chain, so
// events can still be read after Stop().
std::mutex g_eventsLock;
std::vector<std::string> g_events;
std::vector<int> g_removedRefs;

void OnAdded(UPnPDevice* d) {
  std::lock_guard<std::mutex> l(g_eventsLock);
  g_events.push_back("+" + std::string(d->UDN));
}
void OnRemoved(UPnPDevice* d) {
  {
    std::lock_guard<std::mutex> l(g_eventsLock);
    g_events.push_back("-" + std::string(d->UDN));
    g_removedRefs.push_back(MSCP_Root(d)->RefCount);
  }
  // As kelvaro does when its server goes: the server's socket is closed,
  // from inside the removal (at a stop too).
  if (d->ControlPoint) kq_MSCP_close_socket_with_info(d->ControlPoint, "127.0.0.1", 1);
}

// A chain module that counts passes. The three function pointers come first because the chain
// reaches a module through them; the counter pointer follows as private data.
struct PassProbe {
  ILibChain_PreSelect PreSelect;
  ILibChain_PostSelect PostSelect;
  ILibChain_Destroy Destroy;
  std::atomic<int>* passes;
};

void ProbePre(void* m, fd_set*, fd_set*, fd_set*, int*) { ++*static_cast<PassProbe*>(m)->passes; }

std::uint32_t FakeTick() { return CpRig::tick.load(); }

}  // namespace

// For "GET /a.xml HTTP/1.1" the spaces are at 3 and 10, which gives the six characters "/a.xml". A
// line with fewer than two spaces gives an empty string.
std::string PathOf(const std::string& request) {
  std::size_t a = request.find(' ');
  std::size_t b = request.find(' ', a + 1);
  if (a == std::string::npos || b == std::string::npos) return "";
  return request.substr(a + 1, b - a - 1);
}

// Not reset by the constructor, so a later rig carries on from where the last one left it.
std::atomic<std::uint32_t> CpRig::tick{1000000};

DescServer::DescServer() {
  server_ = std::make_unique<ScriptServer>([this](ScriptConnection& c, int) {
    // One connection may carry several requests; an empty read, a failed write or closing ends it.
    for (;;) {
      std::string req = c.ReadRequest(10000);
      if (req.empty()) return;
      std::string path = PathOf(req);
      Reply reply;
      {
        std::unique_lock<std::mutex> l(lock_);
        // Counted before the wait, so a test can see that a held request has arrived. A path that
        // was never set gets a default Reply here: 404, not held.
        ++counts_[path];
        requests_[path].push_back(req);
        changed_.notify_all();
        changed_.wait(l, [&] {
          return closing_ || !replies_[path].hold || replies_[path].trickle;
        });
        if (closing_) return;
        // Copied after the wait, so a Set() made while the request was held decides what is sent.
        reply = replies_[path];
      }
      const std::string answer = Answer(reply.status, reply.body, reply.extra);
      if (reply.trickle ? !SendTrickled(c, path, answer) : !c.Write(answer)) return;
    }
  });
}

DescServer::~DescServer() {
  {
    std::lock_guard<std::mutex> l(lock_);
    closing_ = true;
    changed_.notify_all();
  }
  server_.reset();
}

void DescServer::Set(const std::string& path, int status, const std::string& body, bool hold,
                     const std::string& extraHeader) {
  std::lock_guard<std::mutex> l(lock_);
  // Replaces the whole reply, trickle included. With hold false it also lets a waiting request go,
  // with the new content.
  replies_[path] = Reply{status, body, hold, extraHeader};
  changed_.notify_all();
}

void DescServer::Trickle(const std::string& path, int status, const std::string& body) {
  std::lock_guard<std::mutex> l(lock_);
  // Marked as held, but the handler's wait lets trickled replies through; here hold means that the
  // body is still being slowed down.
  replies_[path] = Reply{status, body, true, "", true};
  changed_.notify_all();
}

bool DescServer::SendTrickled(ScriptConnection& c, const std::string& path,
                              const std::string& answer) {
  // Just past the blank line, so the full header goes out in the first write.
  std::size_t sent = answer.find("\r\n\r\n") + 4;
  if (!c.Write(answer.substr(0, sent))) return false;
  while (sent < answer.size()) {
    {
      std::unique_lock<std::mutex> l(lock_);
      // Sleeps 50 ms per byte, so a 20-byte body takes about a second; Release() or closing cuts
      // the wait short.
      changed_.wait_for(l, std::chrono::milliseconds(50),
                        [&] { return closing_ || !replies_[path].hold; });
      if (closing_) return false;
      if (!replies_[path].hold) break;
    }
    if (!c.Write(answer.substr(sent++, 1))) return false;
  }
  // Sends what is left after a release. If the body ran out first, this is an empty write.
  return c.Write(answer.substr(sent));
}

void DescServer::Release(const std::string& path) {
  std::lock_guard<std::mutex> l(lock_);
  replies_[path].hold = false;
  changed_.notify_all();
}

int DescServer::Count(const std::string& path) {
  std::lock_guard<std::mutex> l(lock_);
  return counts_[path];
}

std::vector<std::string> DescServer::Requests(const std::string& path) {
  std::lock_guard<std::mutex> l(lock_);
  return requests_[path];
}

int DescServer::Total() {
  std::lock_guard<std::mutex> l(lock_);
  int n = 0;
  for (const auto& c : counts_) n += c.second;
  return n;
}

std::string DescServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

// Arguments go into the XML as they are, here and in the builders below, so callers must pass text
// that is already escaped.
std::string ServiceXml(const std::string& type, const std::string& scpd, const std::string& control,
                       const std::string& event) {
  return "<service><serviceType>" + type + "</serviceType><serviceId>urn:x</serviceId><SCPDURL>" +
         scpd + "</SCPDURL><controlURL>" + control + "</controlURL><eventSubURL>" + event +
         "</eventSubURL></service>";
}

std::string DeviceXml(const std::string& type, const std::string& udn, const std::string& inner,
                      const std::string& name) {
  return "<device><deviceType>" + type + "</deviceType><friendlyName>" + name +
         "</friendlyName><UDN>" + udn + "</UDN>" + inner + "</device>";
}

std::string RootXml(const std::string& device, const std::string& urlBase, bool withUrlBase) {
  // withUrlBase is separate from urlBase so that a test can write an empty URLBase element as well
  // as leave it out.
  return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
         "<specVersion><major>1</major><minor>0</minor></specVersion>" +
         (withUrlBase ? "<URLBase>" + urlBase + "</URLBase>" : std::string()) + device + "</root>";
}

std::string ScpdXml(const std::vector<std::string>& actions) {
  std::string s = "<?xml version=\"1.0\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\"><actionList>";
  for (const auto& a : actions) s += "<action><name>" + a + "</name></action>";
  return s + "</actionList><serviceStateTable><stateVariable><name>A_ARG_TYPE_BrowseFlag</name>"
             "<allowedValueList><allowedValue>BrowseMetadata</allowedValue>"
             "<allowedValue>BrowseDirectChildren</allowedValue></allowedValueList>"
             "</stateVariable></serviceStateTable></scpd>";
}

CpRig::CpRig() {
  {
    std::lock_guard<std::mutex> l(g_eventsLock);
    g_events.clear();
    g_removedRefs.clear();
  }
  // Set before the chain exists, so the control point does not start out on real time.
  ILibLifeTime_TickSource = FakeTick;
  auto* passes = new std::atomic<int>(0);
  passes_ = passes;
  runner_ = std::make_unique<ChainRunner>([this, passes](ILibChain* chain) {
    cp = MSCP_CreateControlPoint(chain, OnAdded, OnRemoved);
    // Zeroed memory leaves PostSelect and Destroy null; the probe needs only PreSelect.
    auto* probe = static_cast<PassProbe*>(std::calloc(1, sizeof(PassProbe)));
    probe->PreSelect = ProbePre;
    probe->passes = passes;
    ILibAddToChain(chain, probe);
  });
}

CpRig::~CpRig() {
  // The chain must be gone first: its probe still writes to passes_, and its lifetime code reads
  // the tick source.
  Stop();
  ILibLifeTime_TickSource = nullptr;
  delete passes_;
}

// After this ok() is false, and the methods that go through runner_ must not be called.
void CpRig::Stop() { runner_.reset(); }

void CpRig::Report(const std::string& udn, int alive, const std::string& location, int maxAge,
                   int kind, const std::string& sender) {
  runner_->Locked([&] {
    // The sink takes no address argument, so the sender is placed in the client beforehand, under
    // the same lock as the call.
    cp->SSDPClient->ReportSender = sockaddr_in{};
    cp->SSDPClient->ReportSender.sin_family = AF_INET;
    inet_pton(AF_INET, sender.c_str(), &cp->SSDPClient->ReportSender.sin_addr);
    MSCP_SSDP_Sink(cp->SSDPClient, udn.c_str(), alive, location.empty() ? nullptr : location.c_str(),
                   maxAge, kind, cp);
  });
}

void CpRig::Passes(int n) {
  // With start at 40 and n at 2 this waits for 42. The probe counts at the start of a pass, so
  // only then is pass 41 known to have finished. After ten seconds it returns without reporting
  // that the count was not reached.
  int start = passes_->load();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each wake-up is good for one pass; the loop may wait long after it.
  while (passes_->load() < start + n && std::chrono::steady_clock::now() < until) {
    runner_->Locked([] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void CpRig::Advance(int ms) {
  tick += static_cast<std::uint32_t>(ms);
  Passes();
}

std::vector<int> CpRig::RemovedRefCounts() {
  std::lock_guard<std::mutex> l(g_eventsLock);
  return g_removedRefs;
}

std::vector<std::string> CpRig::Events() {
  std::lock_guard<std::mutex> l(g_eventsLock);
  return g_events;
}

// Takes no lock, unlike Known(), so call it inside Locked() and use the returned device there too.
UPnPDevice* CpRig::At(const std::string& udn) { return MSCP_GetDeviceAtUDN(cp, udn.c_str()); }

bool CpRig::Known(const std::string& key) {
  bool known = false;
  runner_->Locked([&] {
    known = ILibHasEntry(cp->DeviceTable, key.c_str(), static_cast<int>(key.size())) != 0;
  });
  return known;
}

}  // namespace upnp_test
