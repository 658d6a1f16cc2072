// Shared by the two BSL stand-ins: unit bookkeeping and the search-step
// control.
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

template <typename U, std::size_t N>
void ResetUnits(U (&units)[N]) {
  for (auto& u : units) u = U{};
}

// Takes the caller's hooks that both BSLs keep.
inline void Bind(UnitBase& u, RMuint32 address, tmbslTickFn tick, tmbslTickFn period, tmbslTickFn errors,
                 tmbslI2cBitFn writeBit) {
  u.address = address;
  u.tick = tick;
  u.period = period;
  u.errors = errors;
  u.writeBit = writeBit;
}

// DeInit: the unit must be open.
template <typename U, std::size_t N>
tmErrorCode_t CloseUnit(U (&units)[N], tmUnitSelect_t unit) {
  U* u = OpenUnit(units, unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  u->open = false;
  return TM_OK;
}

// A getter of a value the unit keeps: the unit open, the pointer set.
template <typename U, std::size_t N>
tmErrorCode_t GetKept(U (&units)[N], tmUnitSelect_t unit, RMuint32 U::*field, RMuint32* value) {
  U* u = OpenUnit(units, unit);
  if (!u || !value) return TM_ERR_NOT_INITIALIZED;
  *value = u->*field;
  return TM_OK;
}

constexpr std::uint32_t kSearchForever = 0xffffffffu;
std::uint32_t SearchSteps();
std::uint32_t OpenUnits6651();
void Reset6651();
std::uint32_t OpenUnits10046();
void Reset10046();

}  // namespace nxpbsl
