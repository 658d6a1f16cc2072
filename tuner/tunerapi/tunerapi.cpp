// The tuner API: a table of up to 20 open tuners, each an instance record
// routed to its model's driver.
#include "tunerapi.h"

#include <cstdio>
#include <cstdlib>

#include "model_table.h"
#include "tuner_assert.h"
#include "tunerdrv.h"

namespace {

// Opening builds an instance from the caller's config and the model's row, runs the driver's Init
// and only then enters it in g_pTunerList under a fresh handle. The other handle calls find that
// instance again, check their arguments and forward to the function pointers copied from the row.
// g_uNumTuners has to match the number of occupied slots, and the TU1216 flags tell which units
// are taken, so opening and closing change them along with the table.
constexpr const char* kModule = "tunerapi/tunerapi";
constexpr RMuint32 kFirstHandle = 0x80800000;
constexpr RMuint32 kTU1216Units = 2;

STunerInstance* g_pTunerList[TUNER_MAX_TUNERS];
RMuint32 g_uNumTuners = 0;
// Holds the next handle to give out: the first open answers 0x80800000, the second 0x80800001.
// ClearTable leaves it alone, so short of a wrap a handle from before a clear matches no later
// instance.
RMuint32 g_uLastContext = kFirstHandle;
RMuint8 g_aTU1216Tuners[kTU1216Units];
RMuint32 g_uNumTU1216Tuners = 0;  // nothing raises it

STunerInstance* Open(RMuint32 handle) {
  RMuint32 slot = FindTuner(handle);
  return slot < TUNER_MAX_TUNERS ? g_pTunerList[slot] : nullptr;
}

void MapAddresses(STunerInstance* inst, const STunerDeviceConfig* config, tunerapi::AddressMap map) {
  using tunerapi::AddressMap;
  switch (map) {
    case AddressMap::DemodAndSecondTuner:
      inst->demodAddress = config->demodAddress;
      inst->tunerAddress2 = config->rfAddress;
      break;
    case AddressMap::IfDemodAndTuner:
      inst->ifDemodAddress = config->demodAddress;
      inst->tunerAddress = config->rfAddress;
      break;
    case AddressMap::TunerAndDemod:
      inst->tunerAddress = config->rfAddress;
      inst->demodAddress = config->demodAddress;
      break;
    case AddressMap::Kit:
      inst->tunerAddress = config->rfAddress;
      inst->demodAddress = config->demodAddress;
      inst->tunerAddress2 = config->rfAddress;
      break;
    case AddressMap::None:
      break;
  }
}

// Unit number by the model's rule; false when both TU1216 units are taken.
bool AssignUnit(STunerInstance* inst, tunerapi::UnitRule rule) {
  // This only picks a number. tunerapiOpen raises the flag once Init has succeeded, so a failed
  // open has no unit to give back. With unit 0 taken and unit 1 free, the TU1216 rule gives 1.
  switch (rule) {
    case tunerapi::UnitRule::TU1216:
      if (!g_aTU1216Tuners[0]) {
        inst->unit = 0;
      } else if (!g_aTU1216Tuners[1]) {
        inst->unit = 1;
      } else {
        return false;
      }
      return true;
    case tunerapi::UnitRule::SharedTU:
      inst->unit = g_uNumTU1216Tuners;
      return true;
    case tunerapi::UnitRule::None:
      return true;
  }
  return true;
}

bool InRange(const STunerInstance* inst, RMuint32 frequency) {
  return frequency >= inst->lowestFrequency && frequency <= inst->highestFrequency;
}

// The slot must be occupied: on an empty one the free does nothing, but the unsigned count still
// drops, and from 0 it would wrap.
void FreeSlot(RMuint32 slot) {
  std::free(g_pTunerList[slot]);
  g_pTunerList[slot] = nullptr;
  --g_uNumTuners;
}

// FQ1216ME: one instance always stays; with two or more the one with the
// lower handle among the first and last FQ1216ME slots is freed.
void CloseFQ1216ME() {
  RMuint32 count = 0;
  RMuint32 first = TUNER_MAX_TUNERS;
  RMuint32 last = TUNER_MAX_TUNERS;
  for (RMuint32 i = 0; i < TUNER_MAX_TUNERS; ++i) {
    if (g_pTunerList[i] && g_pTunerList[i]->model == TunerModel_Philips_FQ1216ME) {
      ++count;
      if (first == TUNER_MAX_TUNERS) first = i;
      last = i;
    }
  }
  if (count < 2) return;
  // Handles grow with each open, so this picks the older of the two. With 0x80800007 in slot 2 and
  // 0x80800004 in slot 5, slot 5 is freed; one in between is not considered.
  RMuint32 pos = g_pTunerList[first]->handle < g_pTunerList[last]->handle ? first : last;
  std::printf("*****pos:%ld\n", static_cast<long>(pos));
  FreeSlot(pos);
}

}  // namespace

namespace tunerapi {

void ClearTable() {
  for (RMuint32 i = 0; i < TUNER_MAX_TUNERS; ++i) {
    std::free(g_pTunerList[i]);
    g_pTunerList[i] = nullptr;
  }
  g_uNumTuners = 0;
  g_aTU1216Tuners[0] = g_aTU1216Tuners[1] = 0;
}

RMuint8 UnitFlag(RMuint32 unit) { return unit < kTU1216Units ? g_aTU1216Tuners[unit] : 0; }

}  // namespace tunerapi

extern "C" {

// A miss answers TUNER_MAX_TUNERS, one past the last slot, so callers must compare the result
// before they index with it.
RMuint32 FindTuner(RMuint32 handle) {
  for (RMuint32 i = 0; i < TUNER_MAX_TUNERS; ++i) {
    if (g_pTunerList[i] && g_pTunerList[i]->handle == handle) return i;
  }
  return TUNER_MAX_TUNERS;
}

RMuint32 FindEmptyIndex(void) {
  for (RMuint32 i = 0; i < TUNER_MAX_TUNERS; ++i) {
    if (!g_pTunerList[i]) return i;
  }
  return TUNER_MAX_TUNERS;
}

RMstatus tunerapiOpen(const STunerDeviceConfig* config, RMuint32* handle) {
  if (!config || !handle) return TUNER_INVALID_ARGUMENT;
  if (g_uNumTuners >= TUNER_MAX_TUNERS) return RM_ERROR;
  if (g_uNumTuners == 0) {
    for (auto& slot : g_pTunerList) slot = nullptr;
  }
  auto* inst = static_cast<STunerInstance*>(std::calloc(1, sizeof(STunerInstance)));
  if (!inst) return RM_ERROR;
  inst->model = config->model;
  inst->standard = config->standard;
  inst->input = config->input;
  inst->bus = config->bus;

  const tunerapi::ModelRow* row = tunerapi::FindModelRow(config->model);
  if (!row || !row->Init) {
    std::free(inst);
    return TUNER_INVALID_ARGUMENT;
  }
  inst->Init = row->Init;
  inst->SetFrequency = row->SetFrequency;
  inst->GetData = row->GetData;
  inst->Scan = row->Scan;
  inst->Close = row->Close;
  MapAddresses(inst, config, row->map);
  // When both limits in the row are 0 the instance keeps calloc's zeros, and InRange then accepts
  // only frequency 0 unless Init sets other limits.
  if (row->lowest || row->highest) {
    inst->lowestFrequency = row->lowest;
    inst->highestFrequency = row->highest;
  }
  if (!AssignUnit(inst, row->unit)) {
    std::free(inst);
    return RM_ERROR;
  }
  // Init sees the callbacks, addresses, limits and unit already filled in. The instance has no
  // handle or slot yet, so a failure needs only the free.
  if (inst->Init(inst, 0) != RM_OK) {
    std::free(inst);
    return RM_ERROR;
  }
  RMuint32 slot = FindEmptyIndex();
  if (slot >= TUNER_MAX_TUNERS) {
    std::free(inst);
    return RM_ERROR;
  }
  inst->handle = g_uLastContext++;
  *handle = inst->handle;
  if (row->unit == tunerapi::UnitRule::TU1216) g_aTU1216Tuners[inst->unit] = 1;
  ++g_uNumTuners;
  g_pTunerList[slot] = inst;
  return RM_OK;
}

RMstatus tunerapiClose(RMuint32 handle) {
  RMuint32 slot = FindTuner(handle);
  if (slot >= TUNER_MAX_TUNERS) return TUNER_INVALID_ARGUMENT;
  STunerInstance* inst = g_pTunerList[slot];
  // The driver's Close needs the live instance, so it runs before any slot is freed. Its status is
  // returned at the end, but a failure does not stop the release.
  RMstatus r = inst->Close(inst);
  if (inst->model == TunerModel_Philips_TU1216) {
    // Only units 0 and 1 have a flag.
    if (!TUNER_ASSERT_FAILS(inst->unit < kTU1216Units, kModule)) {
      TUNER_ASSERT(g_aTU1216Tuners[inst->unit] != 0, kModule);
      g_aTU1216Tuners[inst->unit] = 0;
    }
  }
  if (inst->model == TunerModel_Philips_FQ1216ME) {
    CloseFQ1216ME();
  } else {
    FreeSlot(slot);
  }
  return r;
}

RMstatus tunerapiTune(RMuint32 handle, RMuint32 frequency) {
  STunerInstance* inst = Open(handle);
  if (!inst || !InRange(inst, frequency)) return TUNER_INVALID_ARGUMENT;
  return inst->SetFrequency(inst, frequency, inst->tuneParams);
}

RMstatus tunerapiTuneDVBT(RMuint32 handle, RMuint32 frequency, RMuint32 bandwidth) {
  STunerInstance* inst = Open(handle);
  if (!inst) return TUNER_INVALID_ARGUMENT;
  // tunerapiSetProperty stores ChannelSpacing in the same entry, so the later call wins. The
  // bandwidth is stored before tunerapiTune checks the range and stays even when the frequency is
  // refused.
  inst->tuneParams[1] = bandwidth;
  return tunerapiTune(handle, frequency);
}

RMstatus tunerapiScan(RMuint32 handle, RMuint32 start, RMuint32 end, RMuint32* result) {
  STunerInstance* inst = Open(handle);
  if (!result || !inst) return TUNER_INVALID_ARGUMENT;
  // A start of 0 skips the lower limit and reaches the driver as 0.
  if (start != 0 && start < inst->lowestFrequency) return TUNER_INVALID_ARGUMENT;
  if (end > inst->highestFrequency) return TUNER_INVALID_ARGUMENT;
  return inst->Scan(inst, start, end, &inst->scanAbort, result);
}

RMstatus tunerapiGetProperty(RMuint32 handle, RMuint32 property, RMuint32* value) {
  STunerInstance* inst = Open(handle);
  if (!inst || !value) return TUNER_INVALID_ARGUMENT;
  if (property < TuneFrequency || property > ExactFrequency) return RM_ERROR;
  switch (property) {
    case TuneFrequency: {
      const tunerapi::ModelRow* row = tunerapi::FindModelRow(inst->model);
      if (row && row->frequencyFromDriver) {
        RMuint32 scratch = 0;
        RMstatus r = inst->GetData(inst, property, &scratch);
        if (r == RM_OK) *value = scratch;
        return r;
      }
      *value = inst->currentFrequency;
      return RM_OK;
    }
    case TunerLowestFrequency:
      *value = inst->lowestFrequency;
      return RM_OK;
    case TunerHighestFrequency:
      *value = inst->highestFrequency;
      return RM_OK;
    default: {
      RMuint32 scratch = 0;  // a driver that writes nothing answers 0
      if (inst->GetData(inst, property, &scratch) != RM_OK) return RM_ERROR;
      *value = scratch;
      return RM_OK;
    }
  }
}

RMstatus tunerapiSetProperty(RMuint32 handle, RMuint32 property, const RMuint32* value) {
  STunerInstance* inst = Open(handle);
  if (!inst || !value) return TUNER_INVALID_ARGUMENT;
  if (property < ChannelSpacing || property > CodeRateLP) return RM_ERROR;
  // ChannelSpacing goes to entry 1 and the property numbered one higher to entry 2; entry 0 is not
  // reachable from here. Nothing is sent to the driver now: it gets the array with the next
  // tunerapiTune.
  inst->tuneParams[property - ChannelSpacing + 1] = *value;
  return RM_OK;
}

}  // extern "C"
