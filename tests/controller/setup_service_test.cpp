// The hidden service popup's items.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "setup_fixture.h"
#include "upnp/rmupnp.h"

namespace {

using setuptest::Has;
using setuptest::SetupTest;
namespace fs = std::filesystem;

std::string Secret(SetupTest* t, RMkelvaroGui& g, const char* value) {
  (void)t;
  testing::internal::CaptureStdout();
  g.p_secret_popup(2);
  g.p_secret_function(value);
  return testing::internal::GetCapturedStdout();
}

TEST_F(SetupTest, ServiceItemsRefuseOtherValues) {
  for (const char* v : {"0", "9", "x", "11", ""}) {
    SCOPED_TRACE(v);
    Secret(this, G(), v);
    EXPECT_EQ(G().p_secret_menu, 0);
    EXPECT_TRUE(Calls().empty());
  }
}

TEST_F(SetupTest, ServiceUrlFileMustBeTrusted) {
  // No file: nothing.
  std::string out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  // A link to another file, a world-writable file, an option: refused.
  tree_.Write("/tmp/target", "http://198.18.0.1/secret\n");
  fs::create_symlink(tree_.Host("/tmp/target"), tree_.Host("/tmp/http"));
  out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  fs::remove(tree_.Host("/tmp/http"));
  tree_.Write("/tmp/http", "http://198.18.0.1/a.mp4\n");
  ::chmod(tree_.Host("/tmp/http").c_str(), 0666);
  out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  ::chmod(tree_.Host("/tmp/http").c_str(), 0644);
  tree_.Write("/tmp/http", "-x\n");
  out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  // A good file plays its first line.
  tree_.Write("/tmp/http", "http://198.18.0.1/a.mp4\nsecond\n");
  ::chmod(tree_.Host("/tmp/http").c_str(), 0644);
  out = Secret(this, G(), "4");
  EXPECT_NE(out.find("get (http://198.18.0.1/a.mp4) \n"), std::string::npos) << out;
  EXPECT_EQ(G().GetPlayerMode(), KELVARO_MODE_FILES);
}

TEST_F(SetupTest, ServiceLogSwitchesOnAndOff) {
  fs::create_directories(tree_.Host("/USB/disk1"));
  Secret(this, G(), "5");
  EXPECT_EQ(kq_upnp_log_enable, 1);
  EXPECT_NE(kq_upnp_log_file, nullptr);
  kq_upnp_log_printf("line\n");
  Secret(this, G(), "5");
  EXPECT_EQ(kq_upnp_log_enable, 0);
  EXPECT_EQ(kq_upnp_log_file, nullptr);
  int files = 0;
  for (const auto& e : fs::directory_iterator(tree_.Host("/USB/disk1")))
    files += e.path().filename().string().rfind("VELD_UPNP_", 0) == 0;
  EXPECT_EQ(files, 1);
}

TEST_F(SetupTest, ServiceLogPackageAndFlashTest) {
  std::string out = Secret(this, G(), "6");
  EXPECT_NE(out.find("Writing log package complete...\n"), std::string::npos);
  EXPECT_TRUE(Has(Calls(), "/upgrade/create_log_package.sh"));
  out = Secret(this, G(), "7");
  EXPECT_NE(out.find("Flash app successfully started\n"), std::string::npos);
  EXPECT_TRUE(Has(Calls(), "/usr/local/bin/flash_test '/opt/ch24/NetStream_101.swf'"));
  tree_.Write("/tmp/firmware-fail/flash_test", "3\n");
  out = Secret(this, G(), "7");
  EXPECT_NE(out.find("Flash test app failed ret=3\n"), std::string::npos) << out;
  tree_.Write("/tmp/firmware-fail/create_log_package.sh", "1\n");
  out = Secret(this, G(), "6");
  EXPECT_EQ(out.find("complete"), std::string::npos);
}

// SELECT while the third mode is on keeps 1080p100.
TEST_F(SetupTest, ServiceSweepStopsAtSelect) {
  // The output tool is found on PATH.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (tree_.Host("/usr/bin") + ":" + path).c_str(), 1);
  Script({{0, 0, nullptr}, {0, RM_HW_UP, nullptr}, {0, RM_HW_SELECT, nullptr}});
  Secret(this, G(), "1");
  const auto calls = Calls();
  EXPECT_TRUE(Has(calls, "set_outports '-digital' '-f' 'HDMI_1080p100' '-analog' '-audio_engine' '0'"));
  EXPECT_FALSE(Has(calls, "set_outports '-digital' '-f' 'HDMI_1080p60' '-analog' '-audio_engine' '0'"));
  // The asterisked modes set the component output too.
  Script({{0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}, {0, RM_HW_SELECT, nullptr}});
  Secret(this, G(), "1");
  EXPECT_TRUE(Has(Calls(),
                  "set_outports '-digital' '-f' 'HDMI_1080p59' '-component' '-f' '1080p59' '-analog' '-audio_engine' '0'"));
  ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
