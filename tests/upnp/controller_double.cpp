/*
 * Stands in for the controller by installing three static hooks, with the object itself as the
 * user pointer that each hook casts back. Notify copies what a message carries into a record,
 * stores it, settles a successful response and then runs the test's reaction. The timer hooks keep
 * both a full call log and the set of timers now armed. Both records are guarded by lock_, and the
 * getters return copies, so a test can read while the stack is running.
 */
#include "controller_double.h"

namespace upnp_test {

namespace {

DoubleEntry Copy(const typeRMupnpContainerItem& item) {
  DoubleEntry e;
  e.title = item.title;
  e.idOrUri = item.idOrUri;
  e.albumArtUri = item.albumArtUri;
  e.type = item.type;
  e.size = item.size;
  e.duration = item.duration;
  return e;
}

}  // namespace

ControllerDouble::ControllerDouble() {
  // Static, so the table outlives the constructor that hands out its address.
  static const RMupnpControllerHooks hooks = {Notify, SetTimer, KillTimer};
  RMupnpSetControllerHooks(&hooks, this);
}

ControllerDouble::~ControllerDouble() { RMupnpSetControllerHooks(nullptr, nullptr); }

bool ControllerDouble::Notify(void* user, RMuint32 message, void* data) {
  auto* self = static_cast<ControllerDouble*>(user);
  if (!self->present) return false;
  // The probe gets its answer without being recorded, so it does not appear in Messages().
  if (message == 0) return true;  // is a controller there?
  DoubleMessage m;
  m.message = message;
  if (message == RMUPNP_MSG_SERVER_CHANGED && data) {
    auto* change = static_cast<typeRMupnpServerChange*>(data);
    m.added = change->added;
    // Keeps a null name apart from an empty one, since both leave m.name empty.
    m.nameNull = change->name == nullptr;
    if (change->name) m.name = change->name;
  } else if ((message == RMUPNP_MSG_ITEMS_PAGE || message == RMUPNP_MSG_ITEMS) && data) {
    auto* d = static_cast<typeRMupnpContainerData*>(data);
    m.count = d->count;
    m.atRoot = d->atRoot;
    m.total = d->kq_total;
    m.start = d->kq_StartingIndex;
    // Copying stops at RMUPNP_MAX_ITEMS while m.count keeps the reported number, so entries can be
    // shorter than count.
    for (RMuint32 i = 0; i < d->count && i < RMUPNP_MAX_ITEMS; ++i) m.entries.push_back(Copy(d->items[i]));
  } else if (message == RMUPNP_MSG_RESPONSE) {
    m.code = p_upnp_returncode;
    // Taking the code also resets it, so the next response cannot pick up an old one.
    p_upnp_returncode = RMUPNP_CODE_NONE;
  }
  {
    // Held for the store only. The timer hooks and the getters take the same non-recursive mutex,
    // so a reaction that calls Messages() would deadlock if it were still held.
    std::lock_guard<std::mutex> l(self->lock_);
    self->messages_.push_back(m);
  }
  if (message == RMUPNP_MSG_RESPONSE && m.code == RMUPNP_CODE_OK && self->settleOnSuccess) {
    if (p_UPNP_lock > 0) --p_UPNP_lock;
    p_RMupnp_remove_timer();
  }
  if (self->reaction) self->reaction(m);
  return true;
}

void ControllerDouble::SetTimer(void* user, RMuint32 id, RMuint32 ticks) {
  auto* self = static_cast<ControllerDouble*>(user);
  std::lock_guard<std::mutex> l(self->lock_);
  self->timers_.push_back({true, id, ticks, 0});
  // Setting an armed id again replaces its ticks. Nothing here counts down, so an entry stays
  // until KillTimer removes it.
  self->armed_[id] = ticks;
}

void ControllerDouble::KillTimer(void* user, RMuint32 id, RMuint8 all) {
  auto* self = static_cast<ControllerDouble*>(user);
  std::lock_guard<std::mutex> l(self->lock_);
  self->timers_.push_back({false, id, 0, all});
  if (all) {
    self->armed_.clear();
  } else {
    self->armed_.erase(id);
  }
}

std::vector<DoubleMessage> ControllerDouble::Messages() {
  std::lock_guard<std::mutex> l(lock_);
  return messages_;
}

std::vector<DoubleMessage> ControllerDouble::Of(RMuint32 message) {
  std::vector<DoubleMessage> out;
  // Messages() takes the lock itself, so this must not hold it.
  for (const auto& m : Messages()) {
    if (m.message == message) out.push_back(m);
  }
  return out;
}

std::vector<int> ControllerDouble::Codes() {
  std::vector<int> out;
  for (const auto& m : Of(RMUPNP_MSG_RESPONSE)) out.push_back(m.code);
  return out;
}

std::vector<DoubleTimerCall> ControllerDouble::Timers() {
  std::lock_guard<std::mutex> l(lock_);
  return timers_;
}

std::map<RMuint32, RMuint32> ControllerDouble::Armed() {
  std::lock_guard<std::mutex> l(lock_);
  return armed_;
}

// Forgets the history only. armed_ stays, because the timers are still set.
void ControllerDouble::Clear() {
  std::lock_guard<std::mutex> l(lock_);
  messages_.clear();
  timers_.clear();
}

}  // namespace upnp_test
