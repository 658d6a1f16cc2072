// An information text table of n items added to the shipped description in
// a device tree, before the controller reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../gui/gui_test_tree.h"

namespace controllertest {

constexpr const char* kInfoTableName = "FileInfoTable";

inline void AddInfoTable(const guitest::DeviceTree& tree, int items) {
  std::string xml = guitest::ReadFile(tree.Host("/root/gui/kelvaro.xml"));
  std::string table = std::string("<textTable name=\"") + kInfoTableName +
                      "\" x=\"100\" y=\"100\" width=\"400\" height=\"300\" columns=\"2\" "
                      "backgroundcolor=\"0xA0000000\" fontfile=\"KelvaroOSD112x20\"><textItemList>";
  for (int i = 0; i < items; ++i)
    table += "<textItem name=\"FileInfo" + std::to_string(i) + "\" text=\"-\" row=\"" + std::to_string(i / 2) +
             "\" column=\"" + std::to_string(i % 2) + "\" foregroundcolor=\"0xFFFFFFFF\"/>";
  table += "</textItemList></textTable>";
  const std::size_t at = xml.find("</textTableList>");
  ASSERT_NE(at, std::string::npos);
  tree.Write("/root/gui/kelvaro.xml", xml.insert(at, table));
}

// Item k of a text table.
inline tagRMTextItemRow& TableItem(RMkelvaroGuiNavigation* nav, RMuint32 tableId, RMuint16 k) {
  guiTextTableType table{};
  EXPECT_EQ(nav->GetTextTable(tableId, &table), RM_OK);
  return table.items[k]->row;
}

}  // namespace controllertest
