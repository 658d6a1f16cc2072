// Small descriptions built in the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gui/gui_parser.h"

namespace guitest {

// `body` and `rootAttrs` go in unescaped, and passing `rootAttrs` replaces all three default
// attributes, so a caller must repeat those it still wants.
inline std::string Doc(const std::string& body,
                       const std::string& rootAttrs = "mainPage=\"M\" initLangPage=\"L\" url=\"gui\"") {
  return "<?xml version=\"1.0\"?>\n<RMPLAYER_GUI " + rootAttrs + ">\n" + body + "</RMPLAYER_GUI>\n";
}

inline RMstatus Parse(RMkelvaroGuiParser& p, const char* path = "gui/kelvaro.xml") {
  // Keeps the parser's messages out of the test output. gtest allows one stdout capture at a time,
  // so a caller must not have its own open here.
  testing::internal::CaptureStdout();
  const RMstatus s = p.DoParsing(reinterpret_cast<unsigned char*>(const_cast<char*>(path)));
  testing::internal::GetCapturedStdout();
  return s;
}

// A page holding `children`, with a name and a file.
inline std::string Page(const std::string& name, const std::string& children = "",
                        const std::string& attrs = "") {
  return "<osdPage name=\"" + name + "\" file=\"p.jpg\" " + attrs + ">" + children + "</osdPage>\n";
}

// `attrs` may add attributes but not repeat x, y, width or height, since XML forbids duplicates.
inline std::string Button(const std::string& name, int x, int y, const std::string& attrs = "") {
  return "<button name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" width=\"10\" height=\"10\" " + attrs + "/>\n";
}

}  // namespace guitest
