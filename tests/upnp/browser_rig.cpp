/*
 * Runs the browser on a live chain against small HTTP servers whose Browse answers a test can
 * script. A CdServer handles its device description, service description and control URL in one
 * handler, which logs each Browse, waits while the server is held and then answers through the
 * script. Announce hands a server's location straight to the SSDP sink, and the controller
 * double's messages show when the browser has added it. The request log and the closing flag are
 * guarded by lock_, and released_ wakes held handlers.
 */
#include "browser_rig.h"

#include <arpa/inet.h>

#include <chrono>

#include "browse_recorder.h"
#include "cp_rig.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_mutex.h"

namespace upnp_test {

namespace {

const char* const kMediaServer = "urn:schemas-upnp-org:device:MediaServer:1";
const char* const kContentDirectory = "urn:schemas-upnp-org:service:ContentDirectory:1";

// Plain text search for the first element written exactly as <tag>, without attributes. A missing
// opening or closing tag gives an empty string, the same as an empty element.
std::string Between(const std::string& s, const std::string& tag) {
  std::size_t a = s.find("<" + tag + ">");
  if (a == std::string::npos) return "";
  a += tag.size() + 2;
  std::size_t b = s.find("</" + tag + ">", a);
  return b == std::string::npos ? "" : s.substr(a, b - a);
}

}  // namespace

// The inner objects are given as raw XML, since BrowseAnswerBody escapes the whole DIDL document.
// The UpdateID is 1 in every answer.
std::string DidlAnswer(const std::string& inner, unsigned returned, unsigned total) {
  std::string didl =
      "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">" +
      inner + "</DIDL-Lite>";
  return Answer(200, BrowseAnswerBody(didl, returned, total, 1),
                "Content-Type: text/xml; charset=\"utf-8\"\r\n");
}

std::string ItemsAnswer(const CdRequest& r, unsigned total, const std::string& prefix, int reported) {
  std::string inner;
  unsigned n = 0;
  // Stops at the folder's end or at the requested count, whichever comes first: start 512 and
  // count 256 in a folder of 600 give items 512 to 599, so n is 88.
  for (unsigned i = r.start; i < total && n < r.count; ++i, ++n) {
    std::string k = std::to_string(i);
    inner += "<item id=\"" + prefix + k + "\" parentID=\"" + r.objectId + "\"><dc:title>" + prefix +
             " " + k + "</dc:title><upnp:class>object.item.videoItem</upnp:class>"
             "<res size=\"" + std::to_string(1000 + i) + "\" duration=\"0:00:" +
             std::to_string(10 + i % 50) + "\">http://198.18.0.1:80/" + prefix + k +
             ".mkv</res></item>";
  }
  return DidlAnswer(inner, n, reported >= 0 ? unsigned(reported) : total);
}

CdServer::CdServer(const std::string& u, const std::string& n, CdScript s)
    : udn(u), name(n), script(std::move(s)) {
  server_ = std::make_unique<ScriptServer>([this](ScriptConnection& c, int) {
    for (;;) {
      std::string req = c.ReadRequest(30000);
      // An empty read ends the connection's loop; otherwise one connection serves any number of
      // requests in turn.
      if (req.empty()) return;
      std::string path = PathOf(req);
      std::string answer;
      if (path == "/desc.xml") {
        answer = Answer(200, RootXml(DeviceXml(kMediaServer, "uuid:" + udn,
                                               "<serviceList>" +
                                                   ServiceXml(kContentDirectory, "/scpd.xml",
                                                              "/ctl", "/evt") +
                                                   "</serviceList>",
                                               name)));
      } else if (path == "/scpd.xml") {
        answer = Answer(200, ScpdXml({"Browse", "GetSystemUpdateID"}));
      } else if (path == "/ctl") {
        CdRequest r;
        r.objectId = Between(req, "ObjectID");
        r.flag = Between(req, "BrowseFlag");
        r.filter = Between(req, "Filter");
        r.sort = Between(req, "SortCriteria");
        // The leading 0 keeps std::stoul from throwing when the element is missing or empty. It
        // does not change the value, as the base is 10: "0256" is 256.
        r.start = static_cast<unsigned>(std::stoul("0" + Between(req, "StartingIndex")));
        r.count = static_cast<unsigned>(std::stoul("0" + Between(req, "RequestedCount")));
        {
          std::unique_lock<std::mutex> l(lock_);
          // Logged before the wait, so a test can see that a request has arrived while its answer
          // is still held.
          requests_.push_back(r);
          released_.wait(l, [this] { return !hold_ || closing_; });
          if (closing_) return;
        }
        // Runs after lock_ is released, so a slow script does not block Requests or Release.
        // Without a script the folder has three items.
        answer = script ? script(r) : ItemsAnswer(r, 3);
        if (answer.empty()) return;
      } else {
        answer = Answer(404, "");
      }
      if (!c.Write(answer)) return;
    }
  });
}

CdServer::~CdServer() {
  {
    std::lock_guard<std::mutex> l(lock_);
    // Must be set and announced before the server is torn down: a handler waiting in a held Browse
    // would otherwise have nothing to wake it.
    closing_ = true;
  }
  released_.notify_all();
  server_.reset();
}

void CdServer::Release() {
  {
    std::lock_guard<std::mutex> l(lock_);
    hold_ = false;
  }
  released_.notify_all();
}

std::vector<CdRequest> CdServer::Requests() {
  std::lock_guard<std::mutex> l(lock_);
  return requests_;
}

void CdServer::ClearLog() {
  std::lock_guard<std::mutex> l(lock_);
  requests_.clear();
}

std::string CdServer::Location() const {
  return "http://127.0.0.1:" + std::to_string(server_->port()) + "/desc.xml";
}

BrowserRig::BrowserRig(const std::string& netns) {
  runner_ = std::make_unique<ChainRunner>([](ILibChain* chain) { doupnp_Init(chain); }, netns);
}

BrowserRig::~BrowserRig() { Stop(); }

void BrowserRig::Stop() {
  // Makes a second call harmless, so a test may stop the rig early and the destructor still runs.
  // RMupnpExit comes after the chain runner is gone.
  if (!runner_) return;
  runner_.reset();
  RMupnpExit();
}

bool BrowserRig::Announce(const CdServer& s) {
  // Counted before the announcement, so that a message left from an earlier server does not end
  // the wait.
  std::size_t before = controller.Of(RMUPNP_MSG_SERVER_CHANGED).size();
  runner_->Locked([&] {
    MSCP_ControlPoint* cp = MS_ControlPoint;
    // The sender is set by hand because no datagram arrives here; it matches the loopback host in
    // Location.
    cp->SSDPClient->ReportSender = sockaddr_in{};
    cp->SSDPClient->ReportSender.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &cp->SSDPClient->ReportSender.sin_addr);
    MSCP_SSDP_Sink(cp->SSDPClient, s.udn.c_str(), -1, s.Location().c_str(), 1800, 2, cp);
  });
  return WaitFor([&] { return controller.Of(RMUPNP_MSG_SERVER_CHANGED).size() > before; }, 20000);
}

bool BrowserRig::WaitCodes(std::size_t n, int ms) {
  return WaitFor([&] { return controller.Codes().size() >= n; }, ms);
}

}  // namespace upnp_test
