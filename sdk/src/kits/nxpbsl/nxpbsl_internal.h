// Shared by the two BSL stand-ins: the search-step control.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tmbslTDA6651.h"

namespace nxpbsl {

// What every unit of either BSL keeps of its caller.
struct UnitBase {
  bool open = false;
  RMuint32 address = 0;
  tmbslTickFn tick = nullptr;
  tmbslTickFn period = nullptr;
  tmbslTickFn errors = nullptr;
  tmbslI2cBitFn writeBit = nullptr;
};

// The open unit `unit` of a BSL's table, or null.
template <typename U, std::size_t N>
U* OpenUnit(U (&units)[N], tmUnitSelect_t unit) {
  return unit < N && units[unit].open ? &units[unit] : nullptr;
}

template <typename U, std::size_t N>
RMuint32 CountOpen(const U (&units)[N]) {
  RMuint32 n = 0;
  for (const auto& u : units) n += u.open ? 1 : 0;
  return n;
}

constexpr std::uint32_t kSearchForever = 0xffffffffu;
std::uint32_t SearchSteps();
std::uint32_t OpenUnits6651();
void Reset6651();
std::uint32_t OpenUnits10046();
void Reset10046();

}  // namespace nxpbsl
