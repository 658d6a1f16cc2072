// The key wait of the modal loops.
#include "controller/modal_keys.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "base/context.h"
#include "base/keyboard.h"
#include "controller/gui_core.h"
#include "rmremote.h"

namespace {

std::atomic<const ModalKeySource*> g_source{nullptr};

// Standard input at its end: hung up, or readable with nothing to read.
bool StdinClosed() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLNVAL | POLLERR)) return true;
  if (!(p.revents & POLLIN)) return (p.revents & POLLHUP) != 0;
  int pending = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0;
}

RMint32 DeviceKey(typeKelvaroContext* ctx) {
  const RMint64 wait = RMint64(ctx->waitTimeout.load());
  if (ctx->remote) return RMFremoteWaitSymbol(ctx->remote, wait);
  if (StdinClosed()) return -1;
  const RMremoteKey key = readFromKeyboard(long(wait));
  return key > 0 ? RMint32(key) : 0;
}

}  // namespace

void SetModalKeySource(const ModalKeySource* source) { g_source.store(source); }

RMint32 NextModalKey(typeKelvaroContext* ctx) {
  const ModalKeySource* source = g_source.load();
  if (source) return source->next(source->user, RMint64(ctx->waitTimeout.load()));
  return DeviceKey(ctx);
}

// A stop request (SIGTERM) and closed input end the loop as standby does.
RMint32 GuiCore::ModalKey(bool* end) {
  *end = false;
  if (m_stopping.load() || m_context->standbyRequest) {
    *end = true;
    return 0;
  }
  const RMint32 key = NextModalKey(m_context);
  if (key < 0 || m_stopping.load()) *end = true;
  return key < 0 ? 0 : key;
}
