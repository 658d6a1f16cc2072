// The browser on a running chain (doupnp_Init as the UPnP thread runs it),
// scripted ContentDirectory servers on 127.0.0.1 that log every Browse,
// and the controller double.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chain_runner.h"
#include "controller_double.h"
#include "script_server.h"

namespace upnp_test {

struct CdRequest {
  std::string objectId, flag, filter, sort;
  unsigned start = 0, count = 0;
};

// Answers one Browse: the whole HTTP answer, or "" to close without one.
using CdScript = std::function<std::string(const CdRequest&)>;

// A DIDL-Lite answer with items start..start+count-1 of a folder of `total`;
// its TotalMatches says `total`, or `reported` when that is given.
std::string ItemsAnswer(const CdRequest& r, unsigned total, const std::string& prefix = "m", int reported = -1);
std::string DidlAnswer(const std::string& inner, unsigned returned, unsigned total);

class CdServer {
 public:
  CdServer(const std::string& udn, const std::string& name, CdScript script = nullptr);
  ~CdServer();
  std::vector<CdRequest> Requests();
  void ClearLog();
  // Held: Browse answers wait until Release (or the server goes).
  void Hold() { hold_ = true; }
  void Release();
  std::string Location() const;
  unsigned short port() const { return server_->port(); }
  const std::string udn, name;
  CdScript script;

 private:
  std::mutex lock_;
  std::condition_variable released_;
  std::atomic<bool> hold_{false};
  bool closing_ = false;
  std::vector<CdRequest> requests_;
  std::unique_ptr<ScriptServer> server_;
};

class BrowserRig {
 public:
  // The chain runs inside `netns` when one is named.
  explicit BrowserRig(const std::string& netns = "");
  ~BrowserRig();
  bool ok() const { return runner_ && runner_->ok(); }
  // An SSDP announcement of the server; waits for its 632 (added).
  bool Announce(const CdServer& s);
  void Locked(const std::function<void()>& f) { runner_->Locked(f); }
  // Waits (under upnp_mutex) until the double saw `n` return codes.
  bool WaitCodes(std::size_t n, int ms = 20000);
  void Stop();
  ControllerDouble controller;

 private:
  std::unique_ptr<ChainRunner> runner_;
};

}  // namespace upnp_test
