// The command ids the controller names, against the shipped description's
// command list as the device's parser reads it: every name has the
// description's id, every enumerator is listed under the description's name
// (or among the few ids the description leaves unnamed).
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "../gui/gui_test_tree.h"
#include "controller/command_ids.h"
#include "gui/gui_parser.h"

namespace {

// The description's commands, name -> id.
std::map<std::string, RMuint32> DescriptionCommands() {
  guitest::DeviceTree tree;
  guitest::InstallAssets(tree, KV_ASSETS, "EN");
  // The tree is declared before the parser, so it is destroyed after it and the installed assets
  // outlast the parse.
  RMkelvaroGuiParser parser;
  char path[] = "gui/kelvaro.xml";
  testing::internal::CaptureStdout();
  // Parsing prints to stdout, which is captured and dropped; the status is checked only after the
  // capture ends, so a failure message is not swallowed with it.
  const RMstatus parsed = parser.DoParsing(reinterpret_cast<unsigned char*>(path));
  testing::internal::GetCapturedStdout();
  std::map<std::string, RMuint32> byName;
  EXPECT_EQ(parsed, RM_OK);
  guiCommandType* commands[GUI_MAX_COMMANDS] = {};
  unsigned short count = 0;
  EXPECT_EQ(parser.GetCommands(commands, &count), RM_OK);
  for (unsigned i = 0; i < count; ++i) {
    // The string keys hold their own copies of the names, so the map stays valid after Close; on a
    // repeated name the first id is kept and the test fails.
    EXPECT_TRUE(byName.emplace(commands[i]->name, commands[i]->id).second) << "named twice: " << commands[i]->name;
  }
  parser.Close();
  return byName;
}

// The enumerator a description name maps to (the rule in command_ids.h).
std::string EnumeratorOf(const std::string& name) {
  // Starting with "k" means out.back() always has a character to read. A name such as
  // SET_1080_60_COMMAND becomes kSet1080, then kSet1080_60, and the last word is dropped.
  std::string out = "k";
  std::istringstream words(name);
  for (std::string word; std::getline(words, word, '_');) {
    if (word.empty() || word == "COMMAND") continue;
    // An underscore survives only between two digits, where joining the words would run two
    // numbers together.
    if (std::isdigit(static_cast<unsigned char>(out.back())) && std::isdigit(static_cast<unsigned char>(word[0])))
      out += '_';
    out += word[0];
    for (std::size_t k = 1; k < word.size(); ++k) out += char(std::tolower(static_cast<unsigned char>(word[k])));
  }
  return out;
}

// The enumerators as written in the header, value -> name.
std::map<RMuint32, std::string> HeaderEnumerators() {
  const std::string header = guitest::ReadFile(KV_SOURCE_DIR "/controller/include/controller/command_ids.h");
  const std::size_t begin = header.find("enum class CommandId");
  const std::size_t end = header.find("};", begin);
  EXPECT_NE(begin, std::string::npos);
  const std::string body = header.substr(begin, end - begin);
  std::map<RMuint32, std::string> byId;
  // Only entries with an explicit decimal value, single spaces around the equals sign and a
  // trailing comma are collected.
  const std::regex enumerator(R"((k\w+) = (\d+),)");
  // The iterator points into body, so body has to be a named string that outlives the loop.
  for (std::sregex_iterator m(body.begin(), body.end(), enumerator), last; m != last; ++m) {
    const RMuint32 id = static_cast<RMuint32>(std::stoul((*m)[2]));
    EXPECT_TRUE(byId.emplace(id, (*m)[1]).second) << "id " << id << " twice";
  }
  return byId;
}

TEST(CommandIds, EachNamedIdIsTheDescriptionsIdOfThatName) {
  const std::map<std::string, RMuint32> description = DescriptionCommands();
  // The helper's own checks do not stop the test, so this one does, instead of reporting each name
  // as missing.
  ASSERT_FALSE(description.empty());
  RMuint32 previous = 0;
  for (const CommandName& c : kCommandNames) {
    const auto found = description.find(c.name);
    if (found == description.end()) {
      ADD_FAILURE() << c.name << " is not in the description";
      continue;
    }
    EXPECT_EQ(CommandNumber(c.id), found->second) << c.name;
    // Strictly greater, so a repeated id fails as well as one out of order; a name that was not
    // found leaves previous as it was.
    EXPECT_GT(CommandNumber(c.id), previous) << c.name << ": the names go in the order of the ids";
    previous = CommandNumber(c.id);
  }
  std::set<RMuint32> ids;
  for (const auto& entry : description) ids.insert(entry.second);
  for (CommandId unnamed : kUnnamedCommands) {
    EXPECT_EQ(ids.count(CommandNumber(unnamed)), 0u)
        << CommandNumber(unnamed) << " has a name in the description now: list it under that name";
  }
}

TEST(CommandIds, EveryEnumeratorIsListedUnderItsDescriptionName) {
  const std::map<RMuint32, std::string> enumerators = HeaderEnumerators();
  std::map<RMuint32, const char*> listed;
  for (const CommandName& c : kCommandNames) listed.emplace(CommandNumber(c.id), c.name);
  std::set<RMuint32> unnamed;
  for (CommandId id : kUnnamedCommands) unnamed.insert(CommandNumber(id));
  // Together with the loop below, equal counts prove that both tables hold no id without an
  // enumerator and share none between them.
  EXPECT_EQ(enumerators.size(), listed.size() + unnamed.size());
  for (const auto& [id, enumerator] : enumerators) {
    const auto name = listed.find(id);
    if (name != listed.end()) EXPECT_EQ(enumerator, EnumeratorOf(name->second)) << id;
    else EXPECT_EQ(unnamed.count(id), 1u) << enumerator << " is neither named nor listed as unnamed";
  }
}

}  // namespace
