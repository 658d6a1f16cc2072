// The shipped description with the shipped EN locale: it reads, its texts
// all resolve and every picture it names loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfxlib.h"
#include "gui/gui_parser.h"
#include "gui_test_doc.h"
#include "gui_test_tree.h"
#include "sim/sim_gfx.h"

#ifndef KV_ASSETS
#error "KV_ASSETS must name the assets folder"
#endif

namespace {

namespace fs = std::filesystem;

// Installs the shipped assets and EN locale in a device tree, parses the GUI description and
// decodes the pictures it refers to. Files are first gathered from the pages and the first popup,
// then decoded one by one, so a single run reports each picture that fails.
TEST(Assets, DescriptionReadsWithoutLocaleMisses) {
  guitest::DeviceTree tree;
  guitest::InstallAssets(tree, KV_ASSETS, "EN");

  RMkelvaroGuiParser p;
  // The capture has to surround the parsing, since a "LocalizeText" message in the output is what
  // counts as a locale miss.
  testing::internal::CaptureStdout();
  ASSERT_EQ(p.DoParsing(reinterpret_cast<unsigned char*>(const_cast<char*>("gui/kelvaro.xml"))), RM_OK);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("LocalizeText"), std::string::npos) << out;
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  unsigned short n = 0;
  ASSERT_EQ(p.GetPages(pages, &n), RM_OK);
  guiPlayerParams params{};
  p.GetPlayerParams(&params);
  bool mainFound = false, langFound = false;
  std::vector<const char*> files;
  for (unsigned i = 0; i < n; ++i) {
    mainFound |= std::string(pages[i]->name) == params.mainPage;
    langFound |= std::string(pages[i]->name) == params.initLangPage;
    files.push_back(pages[i]->background.file);
    for (unsigned k = 0; k < pages[i]->nbBitmaps; ++k) files.push_back(pages[i]->bitmaps[k]->bitmap.file);
    for (unsigned k = 0; k < pages[i]->nbButtons; ++k) {
      // Button pictures may be null and are left out then; backgrounds and bitmaps are added
      // unconditionally.
      if (pages[i]->buttons[k]->part.file) files.push_back(pages[i]->buttons[k]->part.file);
      if (pages[i]->buttons[k]->part.selectedFile) files.push_back(pages[i]->buttons[k]->part.selectedFile);
    }
  }
  EXPECT_TRUE(mainFound && langFound);
  guiPopupType* popups[GUI_MAX_POPUPS] = {};
  unsigned short np = 0;
  p.GetPopups(popups, &np);
  ASSERT_GE(np, 1);
  // The message popup must come first in the description.
  EXPECT_STREQ(popups[0]->name, params.messagePopup);
  files.push_back(popups[0]->background.file);
  guiScreenFormatType f{};
  p.GetScreenFormat(&f);
  EXPECT_EQ(f.width, 1280);
  EXPECT_EQ(f.height, 720);
  for (const char* file : files) {
    // Starts as null, so the free() below is harmless if the decoder fails without setting it.
    RMuint32* px = nullptr;
    RMuint32 w = 0, h = 0;
    EXPECT_EQ(sim_gfx_decode_file(file, &px, &w, &h), RM_OK) << file;
    std::free(px);
  }
}

}  // namespace
