// picture_show SRC OUT.png: plays one picture through the file player in
// simulation, as the controller opens a photo (single-picture path), and
// writes the composed screen once the picture is up.
//
// The device tree is a temporary folder (DEVICE_ROOT) holding the picture
// as "/m/picture.<extension>"; waits run at SIM_TIME_SCALE (0.01 unless
// set). Exit status 0 when the picture was shown and the screen written,
// 1 otherwise (a picture that cannot be shown, too).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/player_host.h"
#include "picture_snapshot.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kShowLimit = std::chrono::seconds(60);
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
  ToolHost host;
  if (!ShowPictureAndSnapshot(&host, devicePath, argv[2], kShowLimit)) {
    std::fprintf(stderr, "picture_show: %s was not shown\n", argv[1]);
    return 1;
  }
  return 0;
}
