// The controller in process, as the controller benchmarks drive it: the
// simulated chip's decoder, the shipped description (gui/kelvaro.xml below
// the working directory) and the main page shown.
#pragma once

#include <memory>

#include "../../tests/controller/chip_decoder.h"
#include "controller/gui_controller.h"

namespace kv_bench {

class ControllerInProcess {
 public:
  ControllerInProcess() {
    InitContext(&ctx_);
    decoder_ = std::make_unique<controllertest::ChipDecoder>(&ctx_);
    ctx_.decoder = decoder_.get();
    gui_ = std::make_unique<RMkelvaroGui>(&ctx_);
  }
  ControllerInProcess(const ControllerInProcess&) = delete;
  ControllerInProcess& operator=(const ControllerInProcess&) = delete;

  // Initialises the controller and shows the main page; false when it does
  // not start.
  bool Start() {
    char path[] = "gui/kelvaro.xml";
    if (gui_->Initialize(reinterpret_cast<RMuint8*>(path)) != RM_OK) return false;
    gui_->DisplayMainPage();
    return true;
  }
  RMkelvaroGui& Gui() { return *gui_; }

 private:
  typeKelvaroContext ctx_{};
  std::unique_ptr<controllertest::ChipDecoder> decoder_;
  std::unique_ptr<RMkelvaroGui> gui_;
};

}  // namespace kv_bench
