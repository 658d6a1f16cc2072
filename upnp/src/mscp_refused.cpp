// Locations whose description was refused for its size or shape. Their
// announcements start no fetch until the max-age they came with has passed;
// a device that moves to another location is fetched at once.
#include <cstdint>
#include <iterator>
#include <map>
#include <new>
#include <string>

#include "upnp/ilib_lifetime.h"
#include "upnp/mscp.h"

struct MSCP_Refusals {
  std::map<std::string, std::uint32_t> until;  // location -> tick it is fetched again from
};

namespace {

bool Passed(std::uint32_t until, std::uint32_t now) {
  return static_cast<std::int32_t>(now - until) >= 0;
}

// Makes room: expired entries go, then the one that expires first.
void Trim(MSCP_Refusals* r, std::uint32_t now) {
  for (auto i = r->until.begin(); i != r->until.end();) {
    i = Passed(i->second, now) ? r->until.erase(i) : std::next(i);
  }
  if (static_cast<int>(r->until.size()) < kMSCP_MaxRefusedLocations) return;
  auto first = r->until.begin();
  for (auto i = r->until.begin(); i != r->until.end(); ++i) {
    if (static_cast<std::int32_t>(i->second - first->second) < 0) first = i;
  }
  r->until.erase(first);
}

}  // namespace

void MSCP_RefuseLocation(MSCP_ControlPoint* cp, const char* location, int maxAge) {
  if (!cp || !location || maxAge <= 0) return;
  if (!cp->Refusals) cp->Refusals = new (std::nothrow) MSCP_Refusals;
  if (!cp->Refusals) return;
  const std::uint32_t now = ILibGetTickMs();
  Trim(cp->Refusals, now);
  const std::int64_t ms = static_cast<std::int64_t>(maxAge) * 1000;
  const std::int64_t kLongest = INT32_MAX;
  cp->Refusals->until[location] = now + static_cast<std::uint32_t>(ms < kLongest ? ms : kLongest);
}

bool MSCP_LocationRefused(MSCP_ControlPoint* cp, const char* location) {
  if (!cp || !cp->Refusals || !location) return false;
  auto i = cp->Refusals->until.find(location);
  if (i == cp->Refusals->until.end()) return false;
  if (!Passed(i->second, ILibGetTickMs())) return true;
  cp->Refusals->until.erase(i);
  return false;
}

void MSCP_ForgetRefusals(MSCP_ControlPoint* cp) {
  if (!cp) return;
  delete cp->Refusals;
  cp->Refusals = nullptr;
}
