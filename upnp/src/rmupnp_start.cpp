// The UPnP thread's body: the chain with the control point on it, run
// until the stop; and the release of the browser afterwards.
#include <cstdio>
#include <mutex>

#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_mutex.h"

ILibChain* BrowserChain = nullptr;
LifeTimeModule* BrowserLTM = nullptr;
MSCP_ControlPoint* MS_ControlPoint = nullptr;

namespace {

// A stop that comes before the chain exists is remembered here.
std::mutex g_stopLock;
bool g_stopRequested = false;

struct UpnpLock {
  UpnpLock() { pthread_mutex_lock(&upnp_mutex); }
  ~UpnpLock() { pthread_mutex_unlock(&upnp_mutex); }
};

}  // namespace

void doupnp_Init(ILibChain* chain) {
  UpnpLock lock;
  RMupnpCreateDirectoryStack();
  RMupnpServersInit();
  mostRecentBrowseResults = nullptr;
  MS_ControlPoint = MMSCP_Init(chain, MSCP_BrowseResponded, MSCP_DeviceAddedOrRemoved);
  p_UPNP_lock = 0;
  p_RMupnp_remove_timer();
  p_RMSignalInit();
}

void doupnp_Uninit() {
  UpnpLock lock;
  RMupnpDestroyDirectoryStack();
  RMupnpReleaseBrowseState();
  RMupnpServersUninit();
  MS_ControlPoint = nullptr;
}

void RMupnpStart() {
  ILibChain* chain = nullptr;
  {
    std::lock_guard<std::mutex> l(g_stopLock);
    BrowserChain = nullptr;
    if (!g_stopRequested) chain = ILibCreateChain();
  }
  {
    UpnpLock lock;
    MS_KnownDevicesTable = nullptr;
  }
  if (chain) {
    BrowserLTM = ILibCreateLifeTime(chain);
    doupnp_Init(chain);
    {
      std::lock_guard<std::mutex> l(g_stopLock);
      BrowserChain = chain;
      if (g_stopRequested) ILibStopChain(chain);
    }
    ILibStartChain(chain);
    {
      std::lock_guard<std::mutex> l(g_stopLock);
      BrowserChain = nullptr;
    }
    UpnpLock lock;
    MS_ControlPoint = nullptr;
    BrowserLTM = nullptr;
  }
  RMupnpStartedCallback();
}

void RMupnpStop() {
  std::lock_guard<std::mutex> l(g_stopLock);
  g_stopRequested = true;
  if (BrowserChain) ILibStopChain(BrowserChain);
}

void RMupnpExit() { doupnp_Uninit(); }
