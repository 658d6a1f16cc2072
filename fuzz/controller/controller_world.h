// The whole controller in process on the shipped description, the simulated
// chip and a device tree of its own, for the controller's fuzz targets: the
// timer thread ticks only when the target says so, waits run at a ten
// thousandth of their time.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../../tests/controller/chip_decoder.h"
#include "../../tests/gui/gui_test_tree.h"
#include "../common/fuzz_paths.h"
#include "common/mount.h"
#include "common/time_scale.h"
#include "controller/gui_controller.h"
#include "controller/gui_controller_test.h"
#include "dcc.h"
#include "gui/gui_navigation.h"
#include "rua.h"

namespace fuzzworld {

// Takes every picture and volume value.
class ChipDecoder : public controllertest::ChipDecoder {
 public:
  using controllertest::ChipDecoder::ChipDecoder;
  RMstatus SetBrightness(RMint8) override { return RM_OK; }
  RMstatus SetContrast(RMuint8) override { return RM_OK; }
  RMstatus SetSaturation(RMuint8) override { return RM_OK; }
  RMstatus SetVolume(RMuint32) override { return RM_OK; }
};

struct ControllerWorld {
  guitest::DeviceTree tree;
  typeKelvaroContext ctx{};
  std::unique_ptr<ChipDecoder> decoder;
  std::unique_ptr<RMkelvaroGui> gui;

  ControllerWorld() {
    ::setenv("SIM_TIME_SCALE", "0.0001", 1);
    kv::ReloadTimeScale();
    GuiTimersManualTicks(true);
    kv::SetMountHook([](const kv::MountRequest&) { return 0; });
    guitest::InstallAssets(tree, KV_ASSETS, "EN");
    tree.Write("/etc/SETUP", guitest::ReadFile(std::string(KV_SOURCE_DIR) + "/firmware/etc/SETUP.default"));
    InitContext(&ctx);
    decoder = std::make_unique<ChipDecoder>(&ctx);
    ctx.decoder = decoder.get();
    gui = std::make_unique<RMkelvaroGui>(&ctx);
    char path[] = "gui/kelvaro.xml";
    if (gui->Initialize(reinterpret_cast<RMuint8*>(path)) != RM_OK) std::abort();
  }
};

// The target's one world, made on first use; it lives for the process.
template <class World>
World& TheWorld() {
  static World* world = new World();
  return *world;
}

// For LLVMFuzzerInitialize: libFuzzer's paths made absolute (the world
// changes directory), stdout muted (the controller prints a line for almost
// every step), then the world.
template <class World>
int Initialize(int* argc, char*** argv) {
  fuzzpaths::MakePathsAbsolute(argc, argv);
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  TheWorld<World>();
  return 0;
}

}  // namespace fuzzworld
