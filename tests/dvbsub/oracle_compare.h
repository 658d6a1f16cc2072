// Compares record lines of dvbsub_dump's format with libavcodec's
// (dvbsub_avdump): per display set (start time) the same rectangles in
// place, size, depth, time-out, every pixel code and the opacity of every
// entry in use; colours within 2 after the studio-range conversion of our
// YCrCb entries.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host_records.h"

namespace dvbsub_test {

using DumpLine = std::map<std::string, std::string>;

inline std::vector<DumpLine> ParseDump(const std::string& text) {
  std::vector<DumpLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("start=", 0) != 0) continue;  // library messages and the like
    DumpLine kv;
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      std::size_t eq = w.find('=');
      if (eq != std::string::npos) kv[w.substr(0, eq)] = w.substr(eq + 1);
    }
    lines.push_back(kv);
  }
  return lines;
}

inline std::map<unsigned, std::uint32_t> ParseClut(const std::string& text) {
  std::map<unsigned, std::uint32_t> out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    out[(unsigned)std::stoul(item.substr(0, colon))] = (std::uint32_t)std::stoul(item.substr(colon + 1), nullptr, 16);
  }
  return out;
}

// Empty when `ours` (YCrCb form) matches `oracle`; else the first difference.
inline std::string CompareWithOracle(std::vector<DumpLine> ours, std::vector<DumpLine> oracle) {
  auto key = [](const DumpLine& l) {
    return std::make_tuple(std::stoull(l.at("start")), std::stoul(l.at("y")), std::stoul(l.at("x")));
  };
  auto order = [&](const DumpLine& a, const DumpLine& b) { return key(a) < key(b); };
  std::stable_sort(ours.begin(), ours.end(), order);
  std::stable_sort(oracle.begin(), oracle.end(), order);
  if (ours.size() != oracle.size())
    return "record count " + std::to_string(ours.size()) + ", libavcodec " + std::to_string(oracle.size());
  for (std::size_t i = 0; i < ours.size(); i++) {
    const DumpLine& a = ours[i];
    const DumpLine& b = oracle[i];
    std::string where = "record " + std::to_string(i) + " (start " + a.at("start") + "): ";
    for (const char* k : {"start", "end", "x", "y", "w", "h", "bpp", "pix"})
      if (a.at(k) != b.at(k)) return where + k + " " + a.at(k) + ", libavcodec " + b.at(k);
    if (a.at("form") != "ycrcb") return where + "colours given in " + a.at("form");
    auto ca = ParseClut(a.at("clut")), cb = ParseClut(b.at("clut"));
    if (ca.size() != cb.size()) return where + "entries in use differ";
    for (const auto& [index, word] : ca) {
      auto it = cb.find(index);
      if (it == cb.end()) return where + "entry " + std::to_string(index) + " not in use for libavcodec";
      std::uint32_t mine = dvbsub_host::ArgbFromStudioYCrCb(word), theirs = it->second;
      if ((mine >> 24) != (theirs >> 24))
        return where + "entry " + std::to_string(index) + " opacity " + std::to_string(mine >> 24) + ", libavcodec " +
               std::to_string(theirs >> 24);
      if ((mine >> 24) == 0) continue;  // transparent: no colour to see
      for (int shift : {16, 8, 0}) {
        int d = (int)((mine >> shift) & 255) - (int)((theirs >> shift) & 255);
        if (std::abs(d) > 2) {
          char text[96];
          std::snprintf(text, sizeof(text), "entry %u colour %08x (from %08x), libavcodec %08x", index, mine, word,
                        theirs);
          return where + text;
        }
      }
    }
  }
  return "";
}

}  // namespace dvbsub_test
