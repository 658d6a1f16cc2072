// picture_show SRC OUT.png: plays one picture through the file player in
// simulation, as the controller opens a photo (single-picture path), and
// writes the composed screen once the picture is up.
//
// The device tree is a temporary folder (DEVICE_ROOT) holding the picture
// as "/m/picture.<extension>"; waits run at SIM_TIME_SCALE (0.01 unless
// set). Exit status 0 when the screen was written, 1 otherwise.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/context.h"
#include "base/player_host.h"
#include "player/em86xx_decoder.h"
#include "player/file_player.h"
#include "sim/sim_gfx.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kShowLimit = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(1);
constexpr const char* kDevicePicture = "/m/picture";

// The controller as the file player sees it: a single picture, no show,
// pictures through the picture path.
class ToolHost final : public RMplayerHost {
 public:
  RMstatus Notify(typeKelvaroMessage, void*) override { return RM_OK; }
  RMuint32 GetSlideShowState() const override { return 0; }
  void kq_setSlideShow(RMuint32) override {}
  RMstatus GetFileParameters(typeKelvaroFileParameters* parameters) override {
    if (!parameters) return RM_ERROR;
    parameters->hardwarePictureDecoding = 0;
    return RM_OK;
  }
  void undisplay_bg() override {}
};

// A temporary device tree removed at exit.
struct DeviceRoot {
  fs::path root;
  ~DeviceRoot() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

bool MakeRoot(const fs::path& source, DeviceRoot* tree, std::string* devicePath) {
  char pattern[] = "/tmp/kv-picture-show-XXXXXX";
  if (!::mkdtemp(pattern)) return false;
  tree->root = pattern;
  std::error_code ec;
  fs::create_directories(tree->root / "m", ec);
  fs::create_directories(tree->root / "tmp", ec);
  if (ec) return false;
  *devicePath = std::string(kDevicePicture) + source.extension().string();
  fs::create_symlink(fs::absolute(source), tree->root / devicePath->substr(1), ec);
  return !ec && ::setenv("DEVICE_ROOT", tree->root.c_str(), 1) == 0;
}

template <typename Done>
bool WaitUntil(Done done) {
  const auto end = Clock::now() + kShowLimit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// Opens the picture, waits for it to show, writes the screen, stops.
bool Show(const std::string& devicePath, const char* out) {
  typeKelvaroContext ctx;
  InitContext(&ctx);
  ToolHost host;
  ctx.playerHost = &host;
  auto decoder = std::make_unique<RMem86xxDecoder>(&ctx, 1);
  ctx.decoder = decoder.get();
  decoder->SetTVType(RM_TV_16_9, EMhwlibScalingMode_LetterBox);
  auto player = std::make_unique<RMfilePlayer>(&ctx);
  ctx.player = player.get();
  p_media_type = 3;
  std::string path = devicePath;
  bool shown = player->Open(&path[0]) == RM_OK &&
               WaitUntil([&] { return player->GetState() == MEDIA_PLAYER_PLAY || player->m_endOfStream; }) &&
               player->GetState() == MEDIA_PLAYER_PLAY;
  const bool written = shown && sim_screen_snapshot_without_osd(out) == RM_OK;
  player->InterpretCommand(RM_HW_STOP, nullptr);
  WaitUntil([&] {
    player->ProcessData();
    return player->GetState() == MEDIA_PLAYER_CLOSE;
  });
  ctx.player = nullptr;
  player.reset();
  ctx.decoder = nullptr;
  decoder.reset();
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picture_show SRC OUT.png\n");
    return 2;
  }
  ::setenv("SIM_TIME_SCALE", "0.01", 0);
  DeviceRoot tree;
  std::string devicePath;
  if (!fs::is_regular_file(argv[1]) || !MakeRoot(argv[1], &tree, &devicePath)) {
    std::fprintf(stderr, "picture_show: cannot read %s\n", argv[1]);
    return 1;
  }
  // The player's trace goes to standard output; the tool keeps it quiet.
  std::fflush(stdout);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  if (!Show(devicePath, argv[2])) {
    std::fprintf(stderr, "picture_show: %s was not shown\n", argv[1]);
    return 1;
  }
  return 0;
}
