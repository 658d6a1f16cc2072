// A device tree with the firmware stand-ins, a locale and a description,
// the controller double and a navigation made on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_navigation.h"
#include "gui_test_doc.h"
#include "gui_test_tree.h"
#include "nav_host_double.h"
#include "sim/sim_gfx.h"

#ifndef KV_SOURCE_DIR
#error "KV_SOURCE_DIR must name the source tree"
#endif

namespace guitest {

// Copies the firmware stand-ins into their device places.
inline void InstallFirmware(const DeviceTree& tree) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(KV_SOURCE_DIR) / "firmware";
  for (const char* dir : {"lib", "upgrade", "bin"}) {
    fs::copy(from / dir, tree.Host(std::string("/") + dir),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// A PNG of one colour at a device path.
inline void WritePicture(const DeviceTree& tree, const std::string& devicePath, RMuint32 w, RMuint32 h,
                         RMuint32 argb) {
  std::vector<RMuint32> px(std::size_t(w) * h, argb);
  std::filesystem::create_directories(std::filesystem::path(tree.Host(devicePath)).parent_path());
  ASSERT_EQ(sim_png_write(tree.Host(devicePath).c_str(), px.data(), w, h), RM_OK);
}

constexpr const char* kMessages =
    "# numbered messages\n"
    "0001 Loading\n0002 Please wait\n0003 Done\n0004 Music\n0005 Five\n0006 Six\n"
    "0007 Seven\n0008 Eight\n0009 Nine\n0010 Ten\n0011 Eleven\n0012 Sorting\n"
    "0043 ..\n0305 Not available\n";

class NavTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallFirmware(tree);
    tree.Locale("");
    tree.Write("/etc/kelvaro_locale/message.def", kMessages);
    WritePicture(tree, "/root/gui/p.png", 1280, 720, 0xff203040);
    WritePicture(tree, "/root/gui/b.png", 40, 30, 0xffc08020);
  }
  void TearDown() override { nav.reset(); }

  // Writes the description and runs Init; the reader's and the
  // navigation's printing is swallowed.
  RMstatus Start(const std::string& xml) {
    tree.Description(xml);
    nav.reset(new RMkelvaroGuiNavigation(&host.context));
    testing::internal::CaptureStdout();
    const RMstatus s = nav->Init("gui/kelvaro.xml");
    output = testing::internal::GetCapturedStdout();
    return s;
  }

  DeviceTree tree;
  HostDouble host;
  std::unique_ptr<RMkelvaroGuiNavigation> nav;
  std::string output;
};

// A page with the background picture p.png.
inline std::string NavPage(const std::string& name, const std::string& children = "", const std::string& attrs = "") {
  return "<osdPage name=\"" + name + "\" file=\"p.png\" " + attrs + ">" + children + "</osdPage>\n";
}

inline std::string Popup(const std::string& name, const std::string& children = "") {
  return "<popup name=\"" + name + "\" file=\"b.png\" x=\"100\" y=\"100\">" + children + "</popup>\n";
}

}  // namespace guitest
