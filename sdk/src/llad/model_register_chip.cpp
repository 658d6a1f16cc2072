// Register chip base of the demodulator models and the I2C gate registry.
#include <map>

#include "dvbt_models.h"

namespace llad_sim {

bool RegisterChip::OnWrite(unsigned index, std::uint8_t byte) {
  if (index == 0) {
    pointer_ = byte;
    return true;
  }
  if (Sink(pointer_, byte)) return true;
  regs[pointer_] = byte;
  writes.emplace_back(pointer_, byte);
  Written(pointer_, byte);
  pointer_ = static_cast<std::uint8_t>(pointer_ + 1);
  return true;
}

std::uint8_t RegisterChip::OnRead(unsigned) {
  std::uint8_t v = Value(pointer_);
  pointer_ = static_cast<std::uint8_t>(pointer_ + 1);
  return v;
}

RegisterChip* AsRegisterChip(I2cSlave* slave) { return dynamic_cast<RegisterChip*>(slave); }

namespace {
// Kept for the process: a model may drop its gate while the bus itself is
// destroyed at exit.
std::map<std::uint8_t, bool>& Gates() {
  static auto* gates = new std::map<std::uint8_t, bool>;
  return *gates;
}
}  // namespace

void SetGate(std::uint8_t pll, bool open) {
  Gates()[pll & 0xfe] = open;
  if (I2cSlave* s = TheBus().Find(pll)) s->absent = !open;
}

void DropGate(std::uint8_t pll) { Gates().erase(pll & 0xfe); }

bool GateClosed(std::uint8_t pll) {
  auto it = Gates().find(pll & 0xfe);
  return it != Gates().end() && !it->second;
}

}  // namespace llad_sim
