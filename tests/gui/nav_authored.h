// The navigation on the shipped description (EN), with the controller
// double's popups shown the controller's way, and lookups by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gui/gui_navigation.h"
#include "gui_test_tree.h"
#include "nav_host_double.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"

#ifndef KV_ASSETS
#error "KV_ASSETS must name the assets folder"
#endif

namespace guitest {

// Runs a navigation object on the installed assets and gives tests the means to inspect it. SetUp
// installs the assets, lets Patch edit them, then builds the navigation, routes the host's popup
// calls into it, and loads and draws page 0. Name lookups then reach the loaded objects, where Str
// and Btn abort on a missing name while FindStr and PageNamed return null. StartTrace and Calls
// bracket the actions whose library calls a test wants to count.
class AuthoredNav : public testing::Test {
 protected:
  void SetUp() override {
    InstallAssets(tree, KV_ASSETS, "EN");
    Patch();
    nav.reset(new RMkelvaroGuiNavigation(&host.context));
    // The lambda reads nav when it is called, so popups reach the navigation only between SetUp
    // and TearDown.
    host.showPopup = [this](RMuint32 id, RMuint8 show) { return nav->p_DisplayPopup_transp(id, show); };
    testing::internal::CaptureStdout();
    ASSERT_EQ(nav->Init("gui/kelvaro.xml"), RM_OK);
    nav->DisplayPage(0);
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    sim_trace_open(nullptr);
    nav.reset();
  }
  // A test may add objects to the description before it is read.
  virtual void Patch() {}
  // Call this from Patch: Init reads the file once SetUp has patched it. Insertion before the
  // closing tag puts new popups after those already in that list.
  void AddPopups(const std::string& xml) {
    const std::string path = tree.Host("/root/gui/kelvaro.xml");
    std::string doc = ReadFile(path);
    const std::size_t at = doc.find("</popupList>");
    ASSERT_NE(at, std::string::npos);
    doc.insert(at, xml);
    // The temporary stream closes at the end of this statement, so the whole document is on disk
    // before Init.
    std::ofstream(path, std::ios::binary) << doc;
  }

  guiPopupType* PopupOf(RMuint32 id) {
    RMuint16 index = 0;
    return nav->GetObjectIndex(id, &index) == RM_OK ? nav->PopupAt(index) : nullptr;
  }
  guiPopupType* Fixed(GuiFixedPopup row) { return PopupOf(nav->FixedPopup(row)); }
  static guiStringType* FindStr(guiPopupType* p, const char* name) {
    for (RMuint16 i = 0; p && i < p->nbStrings; ++i)
      if (p->strings[i] && std::strcmp(p->strings[i]->name, name) == 0) return p->strings[i];
    return nullptr;
  }
  // The named object of the description, which the tests rely on.
  [[gnu::returns_nonnull]] static guiStringType* Str(guiPopupType* p, const char* name) {
    if (guiStringType* s = FindStr(p, name)) return s;
    std::fprintf(stderr, "the description has no string %s\n", name);
    std::abort();
  }
  static std::string Text(guiPopupType* p, const char* name) {
    guiStringType* s = FindStr(p, name);
    return s && s->part.text ? s->part.text : "<none>";
  }
  [[gnu::returns_nonnull]] static guiButtonType* Btn(guiPopupType* p, const char* name) {
    for (RMuint16 i = 0; p && i < p->nbButtons; ++i)
      if (p->buttons[i] && std::strcmp(p->buttons[i]->name, name) == 0) return p->buttons[i];
    std::fprintf(stderr, "the description has no button %s\n", name);
    std::abort();
  }
  guiOsdPageType* PageNamed(const char* name) {
    for (RMuint32 i = 0; i < nav->PageCount(); ++i)
      if (std::strcmp(nav->Page(i)->name, name) == 0) return nav->Page(i);
    return nullptr;
  }

  // Starts a trace; Calls() gives the call names traced since.
  void StartTrace() {
    tracePath = tree.Host("/trace.jsonl");
    sim_trace_open(nullptr);
    std::remove(tracePath.c_str());  // the trace appends
    sim_trace_open(tracePath.c_str());
  }
  std::vector<std::string> Calls() {
    // Closing the trace first completes the file, and also ends tracing until the next StartTrace.
    sim_trace_open(nullptr);
    std::vector<std::string> calls;
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
      // The marker is 8 characters long, so a points at the name's first letter.
      const auto a = line.find("\"call\":\"") + 8;
      calls.push_back(line.substr(a, line.find('"', a) - a));
    }
    return calls;
  }
  static long Count(const std::vector<std::string>& calls, const std::string& name) {
    long n = 0;
    for (const auto& c : calls) n += c == name;
    return n;
  }

  // Members are destroyed in reverse order, so nav goes before the host whose context it was
  // given.
  DeviceTree tree;
  HostDouble host;
  std::unique_ptr<RMkelvaroGuiNavigation> nav;
  std::string tracePath;
};

}  // namespace guitest
