// A control point on a running chain with the lifetime tick under the
// test's hand, SSDP reports fed straight into its sink, and a scripted
// description server on 127.0.0.1.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chain_runner.h"
#include "script_server.h"
#include "upnp/mscp.h"

namespace upnp_test {

// Answers GETs by path; counts them; a held path waits until released; a
// trickled path sends its header at once and then a body byte every 50 ms
// until released.
class DescServer {
 public:
  DescServer();
  void Set(const std::string& path, int status, const std::string& body, bool hold = false,
           const std::string& extraHeader = "");
  void Trickle(const std::string& path, int status, const std::string& body);
  // The requests received for the path, in order.
  std::vector<std::string> Requests(const std::string& path);
  void Release(const std::string& path);
  int Count(const std::string& path);
  int Total();
  unsigned short port() const { return server_->port(); }
  std::string Url(const std::string& path) const;
  ~DescServer();

 private:
  struct Reply {
    int status = 404;
    std::string body;
    bool hold = false;
    std::string extra;
    bool trickle = false;
  };
  bool SendTrickled(ScriptConnection& c, const std::string& path, const std::string& answer);
  std::map<std::string, std::vector<std::string>> requests_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> counts_;
  bool closing_ = false;
  std::unique_ptr<ScriptServer> server_;
};

// The path of a request line.
std::string PathOf(const std::string& request);

// Description texts.
std::string ServiceXml(const std::string& type, const std::string& scpd, const std::string& control,
                       const std::string& event);
std::string DeviceXml(const std::string& type, const std::string& udn, const std::string& inner,
                      const std::string& name = "");
std::string RootXml(const std::string& device, const std::string& urlBase = "",
                    bool withUrlBase = false);
std::string ScpdXml(const std::vector<std::string>& actions);

class CpRig {
 public:
  CpRig();
  ~CpRig();
  CpRig(const CpRig&) = delete;
  CpRig& operator=(const CpRig&) = delete;

  bool ok() const { return runner_ && runner_->ok() && cp; }
  // An SSDP report as the SSDP client gives it, from `sender`.
  void Report(const std::string& udn, int alive, const std::string& location, int maxAge = 1800,
              int kind = 2, const std::string& sender = "127.0.0.1");
  // Moves the tick on and waits for two passes of the chain.
  void Advance(int ms);
  void Passes(int n = 2);
  void Locked(const std::function<void()>& f) { runner_->Locked(f); }
  // "+udn" for each added, "-udn" for each removed callback, in order.
  std::vector<std::string> Events();
  // The root's RefCount seen by each removed callback.
  std::vector<int> RemovedRefCounts();
  UPnPDevice* At(const std::string& udn);  // under the lock
  bool Known(const std::string& key);      // a key of the device table
  void Stop();

  MSCP_ControlPoint* cp = nullptr;
  static std::atomic<std::uint32_t> tick;

 private:
  std::unique_ptr<ChainRunner> runner_;
  std::atomic<int>* passes_ = nullptr;
};

}  // namespace upnp_test
