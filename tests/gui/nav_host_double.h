// A small double of the controller as the navigation sees it: it records
// every command and message, keeps real timer ticks in 32 one-byte slots
// (no thread: Tick() counts down), holds the background layer's handles and
// answers GetRandomValue from a seeded generator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "dcc.h"
#include "gui/gui_host.h"
#include "rua.h"

namespace guitest {

// Stands in for the controller so that navigation tests run without it. The navigation reaches it
// through context, whose owner and ruaInstance are filled on construction, and each override
// either appends to a vector or answers from a plain field that the test sets beforehand. Time
// moves only when the test calls Tick(), which counts down what SetTimer stored. The vectors and
// the timer slots share one mutex, while the remaining fields are plain state. Popups can be
// routed back into the navigation through showPopup, which a test assigns when it needs the real
// path.
class HostDouble : public RMkelvaroGuiHost {
 public:
  struct Command {
    RMuint32 commandId, linkId;
    RMuint8 linkValid;
    std::string value;
  };
  struct Message {
    RMuint32 message;
    RMuint32 word;  // the first word the data points at (popup ids)
  };

  // The order matters: the DCC handle is opened on the RUA instance, and the scaler id is asked of
  // the DCC handle. The destructor releases them in reverse.
  HostDouble() {
    RUACreateInstance(&rua, 0);
    DCCOpen(rua, &dcc);
    DCCGetScalerModuleID(dcc, 0, 1, 2, &bgScaler);
    context.owner = this;
    context.ruaInstance = rua;
  }
  ~HostDouble() override {
    DCCClose(dcc);
    RUADestroyInstance(rua);
  }
  // A copy would carry a context whose owner is still the first object, and both destructors would
  // close the same handles.
  HostDouble(const HostDouble&) = delete;
  HostDouble& operator=(const HostDouble&) = delete;

  RMstatus CommandHandler(typeCommandInfo* info) override {
    std::lock_guard<std::mutex> g(lock);
    // The value is copied into a string, so the record outlives the caller's buffer; a null value
    // is stored as an empty string.
    commands.push_back({info->commandId, info->linkId, info->linkValid, info->value ? info->value : ""});
    return RM_OK;
  }
  RMstatus SetTimer(RMguiTimerType id, RMuint32 ticks) override {
    if (id >= 24) return RM_ERROR;
    std::lock_guard<std::mutex> g(lock);
    // Zero ticks asks for the default duration of this id.
    if (ticks == 0) ticks = DefaultTicks(id);
    // A slot is one byte, so long times are capped: 300 ticks are stored as 255, where a bare cast
    // would leave 44.
    timers[id] = static_cast<RMuint8>(ticks > 255 ? 255 : ticks);
    // This is a history, not a set: arming the same id twice adds two entries, and KillTimer
    // removes none.
    armed.push_back(id);
    return RM_OK;
  }
  RMstatus KillTimer(RMguiTimerType id, RMuint8 all) override {
    std::lock_guard<std::mutex> g(lock);
    // With all set, the id is ignored and may be out of range.
    if (all) {
      for (auto& t : timers) t = 0;
    } else if (id < 32) {
      timers[id] = 0;
    }
    return RM_OK;
  }
  struct DCC* GetDCCHandle() override { return dcc; }
  RMuint32 GetRandomValue(RMint32 range) override {
    // Answers 0 without drawing a number, which avoids a modulo by zero and leaves the sequence
    // where it was. Otherwise the result lies in 0 to range - 1.
    if (range <= 0) return 0;
    return static_cast<RMuint32>(random() % static_cast<std::uint32_t>(range));
  }
  void EnableSPU(RMuint8 enable) override { spu = enable; }
  void fipWriteScrollText(const char* text) override { frontPanel = text ? text : ""; }
  RMuint32* BackgroundPicture() override { return &bgPicture; }
  RMuint32* BackgroundSurface() override { return &bgSurface; }
  RMuint32 BackgroundScaler() override { return bgScaler; }
  RMuint32 PlayerState() override { return playerState; }
  RMuint32 MainSelectType() override { return mainSelectType; }
  RMuint32 PlayerMode() override { return playerMode; }
  // The background picture: any picture, converted by ImageMagick on PATH.
  RMuint8 p_CheckPicResolution(const char* path) override { return path ? 1 : 0; }
  RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height) override {
    // ImageMagick reads a plain size such as 1280x720 as a box to fit while keeping the
    // proportions, so the target may be smaller on one side.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return kv::Run({"convert", kv::DevicePath(source), "-resize", size, kv::DevicePath(target)}).status.Ok() ? RM_OK
                                                                                                          : RM_ERROR;
  }
  RMstatus ShowPopup(RMuint32 popupId, RMuint8 show) override {
    {
      // The inner scope releases the mutex before showPopup runs. The callback may come back into
      // CommandHandler or SetTimer, which take the same non-recursive mutex and would deadlock.
      std::lock_guard<std::mutex> g(lock);
      popups.push_back({popupId, show});
    }
    return showPopup ? showPopup(popupId, show) : RM_OK;
  }
  RMstatus Notify(RMuint32 message, void* data) override {
    std::lock_guard<std::mutex> g(lock);
    // Data must be null or point at a readable RMuint32; null is recorded as 0.
    messages.push_back({message, data ? *static_cast<RMuint32*>(data) : 0});
    return RM_OK;
  }

  // ---- playing-media information and settings --------------------------
  RMstatus p_GetVideoFileInfo(char* name, std::size_t nameSize, char* size, std::size_t sizeSize) override {
    std::snprintf(name, nameSize, "%s", fileName.c_str());
    std::snprintf(size, sizeSize, "%s", fileSize.c_str());
    // Both buffers are already filled and terminated here, so on an error the name is an empty
    // string. An empty size alone is no error.
    return fileName.empty() ? RM_ERROR : RM_OK;
  }
  RMstatus p_GetVideoTimeInfo(RMuint32* total, RMuint32* elapsed) override {
    *total = totalTime;
    *elapsed = playTime;
    return RM_OK;
  }
  RMstatus GetPlayingFilePath(char* out, std::size_t capacity) override {
    std::snprintf(out, capacity, "%s", playingPath.c_str());
    return playingPath.empty() ? RM_ERROR : RM_OK;
  }
  RMuint32 RepeatMode() override { return repeatMode; }
  RMuint32 SeekTarget() override { return seekTarget; }
  void ResetSeek() override {
    seekKind = 548;
    seekTarget = 0;
  }
  void SetTsRecordRequest() override { tsRecordRequest = 1; }
  RMstatus GetSetupValues(guiSetupValues* out) override {
    // Without a set-up the caller's structure stays untouched.
    if (!haveSetup) return RM_ERROR;
    *out = setup;
    return RM_OK;
  }

  // One tick of 100 ms: the expired ids, in slot order.
  std::vector<RMuint32> Tick() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<RMuint32> expired;
    for (RMuint32 i = 0; i < 32; ++i) {
      // The first test skips idle slots, which would otherwise wrap from 0 to 255. A slot holding
      // 3 is reported by the third call and then stays idle until it is armed again.
      if (timers[i] && --timers[i] == 0) expired.push_back(i);
    }
    return expired;
  }

  static RMuint32 DefaultTicks(RMuint32 id) { return GuiTimerDefaultTicks(id); }

  // Guards commands, messages, popups, armed and timers.
  std::mutex lock;
  RUA* rua = nullptr;
  DCC* dcc = nullptr;
  typeGuiContext context{};
  std::vector<Command> commands;
  std::vector<Message> messages;
  std::vector<std::pair<RMuint32, RMuint8>> popups;
  std::vector<RMuint32> armed;
  RMuint8 timers[32] = {};
  RMuint8 spu = 0;
  std::string frontPanel;
  RMuint32 bgPicture = 0, bgSurface = 0, bgScaler = 0;
  RMuint32 playerState = 548, mainSelectType = 0, playerMode = 300;
  // The fixed seed gives the same numbers on every run.
  std::mt19937 random{12345};
  // Playing-media information and settings the navigation reads.
  std::string fileName, fileSize, playingPath;
  RMuint32 totalTime = 0, playTime = 0, repeatMode = 0, seekKind = 548, seekTarget = 0;
  RMuint8 tsRecordRequest = 0;
  bool haveSetup = false;
  guiSetupValues setup{};
  // ---- browsing: the controller's side of the folder readers -------------
  RMuint8 InstantMenuRepeat() override { return instantRepeat; }
  void SetGoUpChosen(RMuint8 chosen) override { goUpChosen = chosen; }
  RMstatus p_Handle_GOUP() override {
    ++goUpHandled;
    return RM_OK;
  }
  RMstatus p_ytHandle_GOUP() override {
    ++ytGoUpHandled;
    return RM_OK;
  }
  RMstatus DisplayMainPage() override {
    ++mainPageShown;
    return RM_OK;
  }
  RMstatus SwitchPlayerMode(RMuint32 mode) override {
    playerMode = mode;
    return RM_OK;
  }
  RMuint32 SortMode() const override { return sortMode; }
  RMuint32 PlayListCurrentIndex() override { return playIndex; }
  RMuint8 instantRepeat = 0, goUpChosen = 0;
  int goUpHandled = 0, ytGoUpHandled = 0, mainPageShown = 0;
  RMuint32 sortMode = 0, playIndex = 0;
  // ---- end of browsing ----
  // Runs each ShowPopup the controller's way (the navigation's popup path).
  std::function<RMstatus(RMuint32, RMuint8)> showPopup;
};

}  // namespace guitest
