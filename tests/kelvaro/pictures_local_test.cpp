// kelvaro showing USB photos with remote keys: PICTURES, the folder, SELECT
// on a photo shows it on the TV scaled into the frame (the screen as the
// SIGUSR1 snapshot writes it, against ImageMagick's own fit); NEXT shows the
// next photo, PREVIOUS the one before, and STOP comes back to the list.
#include <csignal>
#include <cstdlib>
#include <string>

#include "common/process_runner.h"
#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kDown = 19, kSelect = 22, kPrevious = 33, kNext = 34, kStop = 36, kPictures = 15;
constexpr const char* kFolder = "/USB/Photos/";
// Normalised RMSE under which the screen shows the photo; a reference
// shifted 8 pixels scores about 0.05.
constexpr double kSame = 0.03;

class KelvaroPictures : public kelvarotest::KeySession {
 protected:
  void SetUp() override {
    MakePhoto("a.jpg", "gradient:red-blue", "1600x1200");
    MakePhoto("b.jpg", "plasma:fractal", "1200x1600");
    MakePhoto("c.jpg", "gradient:yellow-green", "2000x1000");
  }
  void MakePhoto(const std::string& name, const std::string& source, const std::string& size) {
    const std::string path = tree_.Path(std::string(kFolder) + name);
    tree_.WriteFile(std::string(kFolder) + name, "");
    kv::RunOptions o;
    o.timeoutMs = 60000;
    ASSERT_TRUE(kv::Run({"convert", "-seed", "7", "-size", size, source, path}, o).status.Ok()) << name;
    // ImageMagick's fit of the photo into the 1280 x 720 screen.
    ASSERT_TRUE(kv::Run({"convert", path, "-resize", "1280x720", "-background", "black", "-gravity", "center",
                         "-extent", "1280x720", Reference(name)},
                        o)
                    .status.Ok());
  }
  std::string Reference(const std::string& name) { return tree_.Path("/tmp/reference-" + name + ".png"); }
  // Normalised RMSE of the screen against a photo's reference (1 when the
  // comparison cannot be made).
  double Distance(const std::string& name) {
    const std::string screen = Snapshot();
    const std::string file = tree_.Path("/tmp/screen-now.png");
    tree_.WriteFile("/tmp/screen-now.png", screen);
    kv::RunOptions o;
    o.timeoutMs = 60000;
    o.stderrToStdout = true;
    o.captureFirstLine = true;
    const kv::RunResult r = kv::Run({"compare", "-metric", "RMSE", file, Reference(name), "null:"}, o);
    const size_t open = r.firstLine.find('(');
    return open == std::string::npos ? 1.0 : std::atof(r.firstLine.c_str() + open + 1);
  }
  // Waits until the screen shows the photo.
  void Shows(const std::string& name) {
    double d = 1.0;
    EXPECT_TRUE(Eventually([&] { return (d = Distance(name)) < kSame; }, 30s))
        << name << " distance " << d << "\n" << run_->Output().substr(at_);
  }
};

TEST_F(KelvaroPictures, SelectShowsThePhotoNextAndPreviousStepAndStopReturns) {
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  Expect(kPictures, "DisplayPage() pageId=3\n");
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "DisplayPage() pageId=28\n");  // /USB/: go-up, Photos
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");  // Photos: go-up, a, b, c
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, std::string("PlayFiles(") + kFolder + "a.jpg,");
  Shows("a.jpg");
  EXPECT_GT(Distance("b.jpg"), kSame) << "the other photos differ";
  // The track keys step the shown picture; the GUI's key filter takes them
  // no further.
  Expect(kNext, "invalid key(34)");
  Shows("b.jpg");
  Expect(kPrevious, "invalid key(33)");
  Shows("a.jpg");
  Expect(kStop, "InterpretCommand(36)->(36)");
  Expect(0, "DisplayPage() pageId=28\n");
}

}  // namespace
