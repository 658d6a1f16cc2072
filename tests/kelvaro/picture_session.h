// kelvaro showing photos by remote keys: photos made by ImageMagick, each
// with its reference (ImageMagick's own fit into the 1280 x 720 screen),
// and the screen as SIGUSR1 writes it compared with them.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "key_session.h"

namespace kelvarotest {

// Normalised RMSE under which the screen shows the photo; a reference
// shifted 8 pixels scores about 0.05.
constexpr double kSamePicture = 0.03;

// On a key session (KeySession or one built on it).
template <class Session>
class PictureScreen : public Session {
 protected:
  // A photo `name` in the host folder `dir`, drawn by ImageMagick from
  // `source` at `size`, and its reference.
  void MakePhoto(const std::string& dir, const std::string& name, const std::string& source,
                 const std::string& size) {
    const std::string path = dir + "/" + name;
    kv::RunOptions o;
    o.timeoutMs = 60000;
    ASSERT_TRUE(kv::Run({"mkdir", "-p", dir}, o).status.Ok());
    ASSERT_TRUE(kv::Run({"convert", "-seed", "7", "-size", size, source, path}, o).status.Ok()) << name;
    // ImageMagick's fit of the photo into the 1280 x 720 screen.
    ASSERT_TRUE(kv::Run({"convert", path, "-resize", "1280x720", "-background", "black", "-gravity", "center",
                         "-extent", "1280x720", Reference(name)},
                        o)
                    .status.Ok());
  }
  std::string Reference(const std::string& name) { return this->tree_.Path("/tmp/reference-" + name + ".png"); }
  // Normalised RMSE of the screen against a photo's reference (1 when the
  // comparison cannot be made), over the whole screen or an ImageMagick
  // geometry of it (a message box kept on screen left out).
  double Distance(const std::string& name, const std::string& region = "") {
    return DistanceOf(ScreenNow(), name, region);
  }
  // The photo of `names` on the screen now ("" when none is).
  std::string Shown(const std::vector<std::string>& names, const std::string& region = "") {
    const std::string screen = ScreenNow();
    for (const std::string& name : names)
      if (DistanceOf(screen, name, region) < kSamePicture) return name;
    return "";
  }
  // Waits until the screen shows the photo.
  void Shows(const std::string& name, const std::string& region = "") {
    double d = 1.0;
    EXPECT_TRUE(Eventually([&] { return (d = Distance(name, region)) < kSamePicture; }, std::chrono::seconds(30)))
        << name << " distance " << d << "\n"
        << this->run_->Output().substr(this->at_);
  }

 private:
  // The screen written to a file of its own.
  std::string ScreenNow() {
    const std::string screen = this->Snapshot();
    this->tree_.WriteFile("/tmp/screen-now.png", screen);
    return this->tree_.Path("/tmp/screen-now.png");
  }
  double DistanceOf(const std::string& screen, const std::string& name, const std::string& region) {
    kv::RunOptions o;
    o.timeoutMs = 60000;
    o.stderrToStdout = true;
    o.captureFirstLine = true;
    std::vector<std::string> argv = {"compare", "-metric", "RMSE"};
    if (!region.empty()) argv.insert(argv.end(), {"-extract", region});
    argv.insert(argv.end(), {screen, Reference(name), "null:"});
    const kv::RunResult r = kv::Run(argv, o);
    const size_t open = r.firstLine.find('(');
    return open == std::string::npos ? 1.0 : std::atof(r.firstLine.c_str() + open + 1);
  }
};

using PictureSession = PictureScreen<KeySession>;

}  // namespace kelvarotest
