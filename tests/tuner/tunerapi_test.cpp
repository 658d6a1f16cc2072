// The tuner API's table, handles, units and routing, with a recording
// driver put into the model table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model_table.h"
#include "tunerapi.h"
#include "tunerdrv.h"

namespace {

// RecInit installs these limits when the API has preset none, so the tune and scan tests probe
// them one hertz outside each end.
constexpr RMuint32 kLow = 100000000;
constexpr RMuint32 kHigh = 800000000;

// Link between a test and the driver callbacks: a test sets the results before calling the API,
// and the callbacks append what they were given. SetUp replaces the whole object, so nothing
// carries over between tests.
struct Recorder {
  RMstatus initResult = RM_OK;
  RMstatus closeResult = RM_OK;
  RMstatus getResult = RM_OK;
  // When false, RecGet leaves the output word untouched, which exposes what the API itself
  // supplies.
  bool getWrites = true;
  RMuint32 getValue = 4242;
  std::vector<STunerInstance> inits;  // copies as Init saw them
  std::vector<RMuint32> tuned;
  std::vector<RMuint32> asked;        // GetData properties
  // Each entry is start, end and the abort byte plus one; a last value of 0 stands for a null
  // abort pointer.
  std::vector<std::vector<RMuint32>> scans;
  std::vector<RMuint32> params1;      // tune-parameter word 1 at each tune
  int closes = 0;
};
Recorder g_rec;

// The instance is copied before anything is written to it, so the log shows what the API prepared.
// A failing Init is logged too, which lets tests tell a refusal by the driver from one made before
// it.
RMstatus RecInit(STunerInstance* inst, RMuint8) {
  g_rec.inits.push_back(*inst);
  if (g_rec.initResult != RM_OK) return g_rec.initResult;
  // A preset from the API wins: 0x1020b arrives with 212500000 and keeps it, while 0x10205 arrives
  // with 0 and gets 100000000.
  if (!inst->lowestFrequency) {
    inst->lowestFrequency = kLow;
    inst->highestFrequency = kHigh;
  }
  inst->defaultStep = 1000000;
  return RM_OK;
}
// Reads word 1 without a null check, so the API has to pass a parameter block on every tune. The
// frequency is stored in the instance, from which the API answers TuneFrequency for 0x10205.
RMstatus RecSet(STunerInstance* inst, RMuint32 f, RMuint32* params) {
  g_rec.tuned.push_back(f);
  g_rec.params1.push_back(params[1]);
  inst->currentFrequency = f;
  return RM_OK;
}
RMstatus RecGet(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  g_rec.asked.push_back(property);
  // Spacing goes through the real generic helper, so getResult, getWrites and getValue have no
  // effect on it.
  if (property == ChannelSpacing) return generic_GetData_ChannelSpacing(inst, value);
  if (g_rec.getWrites) *value = g_rec.getValue;
  return g_rec.getResult;
}
// Reports the start frequency as the channel found, so a scan from kLow must hand kLow back to the
// caller.
RMstatus RecScan(STunerInstance*, RMuint32 start, RMuint32 end, RMuint8* abort, RMuint32* result) {
  g_rec.scans.push_back({start, end, abort ? *abort + 1u : 0u});
  *result = start;
  return RM_OK;
}
// Counts before returning, so a close that reports an error is counted as well.
RMstatus RecClose(STunerInstance*) {
  ++g_rec.closes;
  return g_rec.closeResult;
}

// Every model here must have a row, because SetUp and TearDown dereference the lookup unchecked. A
// model passed to Record belongs in this list, or its row stays patched for later tests.
const RMuint32 kAllRows[] = {0x10202, 0x10203, 0x10204, 0x10205, 0x10206, 0x1020b, 0x1020c, 0x1020d};

// The model table is global and Record patches it in place, so the fixture saves the rows by value
// and writes them back after each test. Tests may leave handles open, since the instance table is
// cleared at both ends.
class TunerApi : public ::testing::Test {
 protected:
  void SetUp() override {
    tunerapi::ClearTable();
    g_rec = Recorder();
    for (RMuint32 m : kAllRows) saved_[m] = *tunerapi::FindModelRow(m);
  }
  void TearDown() override {
    tunerapi::ClearTable();
    for (auto& [m, row] : saved_) *tunerapi::FindModelRow(m) = row;
  }
  // Call this before OpenModel, otherwise the open reaches the driver already in the row.
  void Record(RMuint32 model) {
    tunerapi::ModelRow* row = tunerapi::FindModelRow(model);
    row->Init = RecInit;
    row->SetFrequency = RecSet;
    row->GetData = RecGet;
    row->Scan = RecScan;
    row->Close = RecClose;
  }
  RMuint32 OpenModel(RMuint32 model, RMstatus expect = RM_OK) {
    // The two addresses differ so that AddressMappingAndPresetLimits can see which instance field
    // each one lands in. The bus may be null because the recording callbacks do not use it.
    STunerDeviceConfig config{model, TunerMode_Analog_BG, TunerInput_1, 0, nullptr, 0x11, 0x22};
    RMuint32 handle = 0;
    EXPECT_EQ(tunerapiOpen(&config, &handle), expect) << std::hex << model;
    return handle;
  }
  std::map<RMuint32, tunerapi::ModelRow> saved_;
};

TEST_F(TunerApi, TwentySlotsAndHandlesNeverReused) {
  Record(0x10205);
  std::vector<RMuint32> handles;
  for (int i = 0; i < TUNER_MAX_TUNERS; ++i) handles.push_back(OpenModel(0x10205));
  for (int i = 1; i < TUNER_MAX_TUNERS; ++i) EXPECT_EQ(handles[i], handles[i - 1] + 1);
  // 20 is one past the last slot and means no free slot; FindTuner gives the same number for an
  // unknown handle.
  EXPECT_EQ(FindEmptyIndex(), 20u);
  size_t inits = g_rec.inits.size();
  OpenModel(0x10205, RM_ERROR);
  EXPECT_EQ(g_rec.inits.size(), inits) << "a full table calls no driver";
  EXPECT_EQ(FindTuner(handles[5]), 5u);
  EXPECT_EQ(tunerapiClose(handles[5]), RM_OK);
  EXPECT_EQ(FindTuner(handles[5]), 20u);
  EXPECT_EQ(FindEmptyIndex(), 5u);
  RMuint32 next = OpenModel(0x10205);
  EXPECT_EQ(FindTuner(next), 5u);
  EXPECT_EQ(next, handles.back() + 1) << "the refused open used no handle, the closed one is not reused";
  // Slot 5 is in use again, but by a newer handle, so the stale one must not reach it.
  EXPECT_EQ(tunerapiClose(handles[5]), TUNER_INVALID_ARGUMENT);
}

TEST_F(TunerApi, ModelsWithoutADriverAnswer15) {
  const RMuint32 models[] = {0x10200, 0x10207, 0x10208, 0x10209, 0x1020a, 0x1020e, 0};
  for (RMuint32 m : models) OpenModel(m, TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(FindEmptyIndex(), 0u);
  RMuint32 h = 0;
  EXPECT_EQ(tunerapiOpen(nullptr, &h), TUNER_INVALID_ARGUMENT);
  // This model does have a driver, which leaves the null handle pointer as the reason for the
  // refusal.
  STunerDeviceConfig config{0x10203, TunerMode_Analog_BG, TunerInput_1, 0, nullptr, 0, 0};
  EXPECT_EQ(tunerapiOpen(&config, nullptr), TUNER_INVALID_ARGUMENT);
}

// Expected instance fields after an open with 0x11 and 0x22; a 0 means that the field must stay
// unset.
struct MapCase {
  RMuint32 model;
  RMuint8 ifDemod, tuner, demod, tuner2;
  RMuint32 low, high;  // preset by the API
};

TEST_F(TunerApi, AddressMappingAndPresetLimits) {
  const MapCase cases[] = {
      {0x10202, 0, 0, 0x11, 0x22, 0, 0},
      {0x10203, 0x11, 0x22, 0, 0, 0, 0},
      {0x10204, 0, 0x22, 0x11, 0, 0, 0},
      {0x10205, 0, 0x22, 0x11, 0, 0, 0},
      {0x10206, 0, 0x22, 0x11, 0, 0, 0},
      {0x1020b, 0, 0x22, 0x11, 0x22, 212500000, 858000000},
      {0x1020c, 0, 0x22, 0x11, 0x22, 212500000, 858000000},
      {0x1020d, 0, 0x22, 0x11, 0x22, 57000000, 803000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.model);
    Record(c.model);
    // Emptied on each pass so that index 0 is this model's Init. The opened slots do pile up, but
    // eight models fit into the twenty.
    g_rec.inits.clear();
    OpenModel(c.model);
    ASSERT_EQ(g_rec.inits.size(), 1u);
    const STunerInstance& seen = g_rec.inits[0];
    EXPECT_EQ(seen.model, c.model);
    EXPECT_EQ(seen.standard, static_cast<RMuint32>(TunerMode_Analog_BG));
    EXPECT_EQ(seen.input, static_cast<RMuint32>(TunerInput_1));
    EXPECT_EQ(seen.ifDemodAddress, c.ifDemod);
    EXPECT_EQ(seen.tunerAddress, c.tuner);
    EXPECT_EQ(seen.demodAddress, c.demod);
    EXPECT_EQ(seen.tunerAddress2, c.tuner2);
    EXPECT_EQ(seen.lowestFrequency, c.low);
    EXPECT_EQ(seen.highestFrequency, c.high);
    EXPECT_EQ(seen.currentFrequency, 0u);
  }
}

// Model 0x10204 takes the lowest free of two units and gives it back on close. The other two
// models get unit 0 even while 0x10204 holds it.
TEST_F(TunerApi, Tu1216UnitsAndSharedUnit) {
  Record(0x10204);
  Record(0x10205);
  Record(0x10206);
  RMuint32 a = OpenModel(0x10204);
  RMuint32 b = OpenModel(0x10204);
  EXPECT_EQ(g_rec.inits[0].unit, 0u);
  EXPECT_EQ(g_rec.inits[1].unit, 1u);
  EXPECT_EQ(tunerapi::UnitFlag(0), 1);
  EXPECT_EQ(tunerapi::UnitFlag(1), 1);
  OpenModel(0x10204, RM_ERROR);
  EXPECT_EQ(g_rec.inits.size(), 2u) << "no third unit, no Init";
  EXPECT_EQ(tunerapiClose(a), RM_OK);
  EXPECT_EQ(tunerapi::UnitFlag(0), 0);
  OpenModel(0x10204);
  // Unit 1 is still held by b, so the reopened tuner must get the unit that a released.
  EXPECT_EQ(g_rec.inits.back().unit, 0u);
  OpenModel(0x10205);
  OpenModel(0x10206);
  // Entries 0 to 2 are the three successful 0x10204 opens; the refused one added none, so 0x10205
  // is entry 3 and 0x10206 entry 4.
  EXPECT_EQ(g_rec.inits[3].unit, 0u);
  EXPECT_EQ(g_rec.inits[4].unit, 0u);
  EXPECT_EQ(tunerapiClose(b), RM_OK);
  EXPECT_EQ(tunerapi::UnitFlag(1), 0);
}

TEST_F(TunerApi, FailedInitLeavesNoTrace) {
  Record(0x10205);
  g_rec.initResult = TUNER_NOTHING_FOUND;
  // The driver's own code is not passed on: TUNER_NOTHING_FOUND from Init reaches the caller as
  // RM_ERROR.
  OpenModel(0x10205, RM_ERROR);
  EXPECT_EQ(FindEmptyIndex(), 0u);
  // Close is not called after a failed Init, so a driver has to undo its own partial work before
  // it returns the error.
  EXPECT_EQ(g_rec.closes, 0);
  g_rec.initResult = RM_OK;
  Record(0x10204);
  g_rec.initResult = RM_ERROR;
  OpenModel(0x10204, RM_ERROR);
  EXPECT_EQ(tunerapi::UnitFlag(0), 0);
}

// Closing a 0x10203 handle compares the first and last slots of that model and frees the one with
// the lower handle, whichever handle was passed in. With a single slot nothing is freed. The
// printed position shows which slot went.
TEST_F(TunerApi, Fq1216meCloseKeepsOne) {
  Record(0x10203);
  Record(0x10205);
  // One: nothing freed, the handle still answers.
  RMuint32 h1 = OpenModel(0x10203);
  // An arbitrary code, to show that the driver's close result reaches the caller unchanged.
  g_rec.closeResult = 77;
  testing::internal::CaptureStdout();
  EXPECT_EQ(tunerapiClose(h1), 77);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  RMuint32 v = 0;
  EXPECT_EQ(tunerapiGetProperty(h1, TunerLowestFrequency, &v), RM_OK);
  g_rec.closeResult = RM_OK;

  // Two: closing the newer frees the older one's slot.
  RMuint32 other = OpenModel(0x10205);  // slot 1
  RMuint32 h2 = OpenModel(0x10203);     // slot 2
  testing::internal::CaptureStdout();
  EXPECT_EQ(tunerapiClose(h2), RM_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*****pos:0\n");
  EXPECT_EQ(FindTuner(h1), 20u);
  // The handle just closed keeps its slot and still resolves.
  EXPECT_EQ(FindTuner(h2), 2u);

  // Three: slots 0, 2, 3 after refilling slot 0.
  RMuint32 h3 = OpenModel(0x10203);  // slot 0, newest handle
  // Slot 1 belongs to the other model and slot 2 to h2, so the next free slot is 3.
  RMuint32 h4 = OpenModel(0x10203);  // slot 3
  ASSERT_EQ(FindTuner(h3), 0u);
  ASSERT_EQ(FindTuner(h4), 3u);
  testing::internal::CaptureStdout();
  // h2 in slot 2 is the oldest handle of the three, but it lies between the first and last slots
  // and is not compared.
  EXPECT_EQ(tunerapiClose(h3), RM_OK);
  // First FQ1216ME slot 0 (h3) against last slot 3 (h4): h3 < h4, slot 0 goes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*****pos:0\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(tunerapiClose(h4), RM_OK);
  // Now slots 2 (h2) and 3 (h4): h2 is older, slot 2 goes although h4 was closed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*****pos:2\n");
  EXPECT_EQ(FindTuner(h4), 3u);
  EXPECT_EQ(FindTuner(other), 1u);
  // The closes of h1, h2, h3 and h4 each reached the driver, including those that left their own
  // slot in place.
  EXPECT_EQ(g_rec.closes, 4);
}

TEST_F(TunerApi, TuneLimitsAreInclusive) {
  Record(0x10205);
  RMuint32 h = OpenModel(0x10205);
  EXPECT_EQ(tunerapiTune(h, kLow), RM_OK);
  EXPECT_EQ(tunerapiTune(h, kHigh), RM_OK);
  EXPECT_EQ(tunerapiTune(h, kLow - 1), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiTune(h, kHigh + 1), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiTune(h + 1, kLow), TUNER_INVALID_ARGUMENT);
  // The refused calls are absent, so the limits are checked before the driver is called.
  EXPECT_EQ(g_rec.tuned, (std::vector<RMuint32>{kLow, kHigh}));
  EXPECT_EQ(tunerapiTuneDVBT(h, 474000000, 8000000), RM_OK);
  // The spacing travels as word 1 of the parameter block and stays stored, so the property read
  // below returns it.
  EXPECT_EQ(g_rec.params1.back(), 8000000u);
  RMuint32 v = 0;
  EXPECT_EQ(tunerapiGetProperty(h, ChannelSpacing, &v), RM_OK);
  EXPECT_EQ(v, 8000000u);
}

TEST_F(TunerApi, ScanChecksAgainstTheLimits) {
  Record(0x10205);
  RMuint32 h = OpenModel(0x10205);
  RMuint32 result = 0;
  EXPECT_EQ(tunerapiScan(h, 0, kHigh, &result), RM_OK) << "start 0 checks only the end";
  EXPECT_EQ(tunerapiScan(h, 0, kHigh + 1, &result), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiScan(h, kLow - 1, kHigh, &result), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiScan(h, kLow, kHigh, nullptr), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiScan(h + 7, kLow, kHigh, &result), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiScan(h, kLow, kHigh, &result), RM_OK);
  // Of the six calls, the two accepted ones reached the driver.
  ASSERT_EQ(g_rec.scans.size(), 2u);
  EXPECT_EQ(g_rec.scans[0], (std::vector<RMuint32>{0, kHigh, 1}));  // abort byte 0, passed by address
  EXPECT_EQ(result, kLow);
}

TEST_F(TunerApi, GetProperty) {
  Record(0x10205);
  Record(0x1020b);
  RMuint32 h = OpenModel(0x10205);
  RMuint32 v = 5;
  EXPECT_EQ(tunerapiGetProperty(h, 0x10500, &v), RM_ERROR);
  EXPECT_EQ(tunerapiGetProperty(h, 0x10513, &v), RM_ERROR);
  EXPECT_EQ(tunerapiGetProperty(h, SignalStatus, nullptr), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiGetProperty(h ^ 0x100, SignalStatus, &v), TUNER_INVALID_ARGUMENT);
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);
  g_rec.asked.clear();
  EXPECT_EQ(tunerapiGetProperty(h, TuneFrequency, &v), RM_OK);
  EXPECT_EQ(v, 474000000u);
  EXPECT_TRUE(g_rec.asked.empty()) << "answered from the instance";
  EXPECT_EQ(tunerapiGetProperty(h, TunerHighestFrequency, &v), RM_OK);
  EXPECT_EQ(v, kHigh);
  EXPECT_EQ(tunerapiGetProperty(h, ExactFrequency, &v), RM_OK);
  EXPECT_EQ(v, 4242u);
  g_rec.getWrites = false;
  v = 5;
  EXPECT_EQ(tunerapiGetProperty(h, SignalQuality, &v), RM_OK);
  EXPECT_EQ(v, 0u) << "a driver that writes nothing gives 0, not stack contents";
  g_rec.getResult = TUNER_INVALID_ARGUMENT;
  v = 5;
  // The driver's error becomes RM_ERROR here, and the caller's word keeps its old value.
  EXPECT_EQ(tunerapiGetProperty(h, AnalogStatus, &v), RM_ERROR);
  EXPECT_EQ(v, 5u);

  // The TD1716F asks its driver for the frequency.
  RMuint32 k = OpenModel(0x1020b);
  g_rec.asked.clear();
  v = 5;
  // getResult still holds the error set above; on this path it comes back unchanged instead of as
  // RM_ERROR.
  EXPECT_EQ(tunerapiGetProperty(k, TuneFrequency, &v), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(v, 5u);
  g_rec.getResult = RM_OK;
  EXPECT_EQ(tunerapiGetProperty(k, TuneFrequency, &v), RM_OK);
  // getWrites is still false, so the 0 comes from the API and not from the driver.
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(g_rec.asked, (std::vector<RMuint32>{TuneFrequency, TuneFrequency}));
}

TEST_F(TunerApi, SetPropertyWords) {
  Record(0x10205);
  RMuint32 h = OpenModel(0x10205);
  RMuint32 v = 6000000;
  EXPECT_EQ(tunerapiSetProperty(h, ChannelSpacing, &v), RM_OK);
  EXPECT_EQ(tunerapiSetProperty(h, ExactFrequency, &v), RM_ERROR);
  EXPECT_EQ(tunerapiSetProperty(h, AnalogStatus, &v), RM_ERROR);
  EXPECT_EQ(tunerapiSetProperty(h, ChannelSpacing, nullptr), TUNER_INVALID_ARGUMENT);
  RMuint32 lp = 3;
  // Sets a second word, so the spacing read back below also shows that the two do not overwrite
  // each other.
  EXPECT_EQ(tunerapiSetProperty(h, CodeRateLP, &lp), RM_OK);
  RMuint32 got = 0;
  EXPECT_EQ(tunerapiGetProperty(h, ChannelSpacing, &got), RM_OK);
  EXPECT_EQ(got, 6000000u);
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);
  // A plain tune takes no spacing argument; the stored word is what the driver receives.
  EXPECT_EQ(g_rec.params1.back(), 6000000u);
}

}  // namespace
