// The tuner class over the DVB-T modules: open with the class's default
// addresses, tune, lock and percent readings, close.
#include <gtest/gtest.h>

#include "CTuner.h"
#include "model_table.h"
#include "sim/sim_llad.h"
#include "sim/sim_nxpbsl.h"
#include "tunerapi.h"

namespace {

using REDEV_TUNER::CTuner;

// Runs one open, tune, lock and close sequence through CTuner for three DVB-T tuner models. Each
// ModuleCase pairs a model with the function that puts its simulated chips on the bus and with the
// strength expected for the same channel. The chips are added in the test body because SetUp
// resets the simulation first.
struct ModuleCase {
  RMuint32 model;
  void (*chips)();
  RMuint32 strength;  // percent for a channel of level 60, SNR 25
};

void Tu1216Chips() {
  sim_llad_add_tda665x(0xc0, 36166667);
  sim_llad_add_tda10046(0x10, 0xc0);
  sim_llad_tda10046_set_running(0x10, 1);
}
void Tdte9251Chips() { sim_llad_add_mt352(0x1e); }
void Tda6650Chips() { sim_llad_add_va1t5ed5070(0x1e); }

class TunerClassDvbt : public ::testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    tunerapi::ClearTable();
    sim_llad_reset();
    sim_nxpbsl_reset();
  }
  void TearDown() override {
    char text[4096];
    // The return value counts rule violations on the wire, so 0 is required, and text explains a
    // failure.
    EXPECT_EQ(sim_llad_check(text, sizeof text), 0) << text;
    tunerapi::ClearTable();
  }
};

TEST_P(TunerClassDvbt, OpenTuneLockClose) {
  const ModuleCase& c = GetParam();
  c.chips();
  sim_rf_add_channel(474000000, SIM_RF_DVBT, 60, 25);
  CTuner tuner;
  ASSERT_EQ(tuner.Open(STunerOpenConfig{c.model, TunerMode_DvbT_Parallel, 0}), RM_OK);
  ASSERT_EQ(tuner.Tune(474000000), RM_OK);
  EXPECT_TRUE(tuner.IsLocked());
  EXPECT_EQ(static_cast<RMuint32>(tuner.GetSignalStrengthPercent()), c.strength);
  EXPECT_LE(tuner.GetSignalQualityPercent(), 100);
  tuner.Close();
  // Checked after Close, while tuner still exists, so the release must come from Close and not
  // from the destructor.
  EXPECT_EQ(sim_llad_open_count(), 0u);
  EXPECT_EQ(sim_nxpbsl_open_units_10046(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modules, TunerClassDvbt,
                         ::testing::Values(ModuleCase{TunerModel_Philips_TU1216, Tu1216Chips, 60},
                                           ModuleCase{TunerModel_Samsung_TDTE9251, Tdte9251Chips, 60},
                                           ModuleCase{TunerModel_Sharp_TDA6650, Tda6650Chips, 62}));

}  // namespace
