// Documents that TinyXML cannot load: the failure line and its position.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include "gui/gui_parser.h"
#include "gui_test_doc.h"
#include "gui_test_tree.h"

namespace {

using guitest::DeviceTree;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Eleven lines before the line under test, so that it is line 12.
std::string Head() {
  std::string s = "<?xml version=\"1.0\"?>\n<RMPLAYER_GUI mainPage=\"M\" initLangPage=\"L\" url=\"gui\">\n";
  for (int i = 0; i < 8; ++i) s += "  <!-- filler -->\n";
  return s;
}

struct ErrorCase {
  const char* what;
  std::string tail;  // from line 11 on
  const char* message;
};

TEST(ParserErrors, FailureLineTable) {
  const ErrorCase cases[] = {
      {"duplicate attribute at line 12, column 5", "  <osdPageList name=\"1\"\n    name=\"2\"/>\n</RMPLAYER_GUI>\n",
       "Failed parsing gui/kelvaro.xml in (row, col) (12, 5)\n"},
      {"bad quote", "  <!-- x -->\n    <osdPageList x=\"1/>\n</RMPLAYER_GUI>\n",
       "Failed parsing gui/kelvaro.xml in (row, col) (12, 18)\n"},
      {"unclosed tag", "  <!-- x -->\n    <osdPageList>\n</RMPLAYER_GUI>\n",
       "Failed parsing gui/kelvaro.xml in (row, col) (13, 1)\n"},
  };
  for (const ErrorCase& c : cases) {
    DeviceTree tree;
    tree.Description(Head() + c.tail);
    RMkelvaroGuiParser p;
    CaptureStderr();
    EXPECT_EQ(guitest::Parse(p), RM_ERROR) << c.what;
    EXPECT_EQ(GetCapturedStderr(), c.message) << c.what;
    guiOsdPageType* pages[GUI_MAX_PAGES] = {};
    unsigned short n = 0;
    EXPECT_EQ(p.GetPages(pages, &n), RM_ERROR);
  }
}

TEST(ParserErrors, MissingFileIsAtZeroZero) {
  DeviceTree tree;
  RMkelvaroGuiParser p;
  CaptureStderr();
  EXPECT_EQ(guitest::Parse(p, "gui/none.xml"), RM_ERROR);
  EXPECT_EQ(GetCapturedStderr(),
            "Failed parsing gui/none.xml in (row, col) (0, 0)\ngui/none.xml: No such file or directory\n");
  EXPECT_EQ(p.DoParsing(nullptr), RM_ERROR);
}

TEST(ParserErrors, DevicePathsGoThroughTheRoot) {
  DeviceTree tree;
  tree.Write("/etc/gui.xml", guitest::Doc(guitest::Page("M")));
  RMkelvaroGuiParser p;
  EXPECT_EQ(guitest::Parse(p, "/etc/gui.xml"), RM_OK);
  // ".." never leaves the root.
  CaptureStderr();
  EXPECT_EQ(guitest::Parse(p, "/../../../etc/passwd"), RM_ERROR);
  GetCapturedStderr();
}


// What a reading in a child process did: its exit code (the parser's status),
// or -1 after a crash or a hang, and its standard error.
struct ChildRead {
  int code = -1;
  std::string err;
};

// Reads gui/kelvaro.xml in a child process (as an unprivileged user when
// asked and when the test runs as root), so that a crash or a blocked open
// fails the case instead of the test program.
ChildRead ReadInChild(const DeviceTree& tree, bool unprivileged = false) {
  const std::string errPath = tree.Root() + "/child-stderr";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(100);
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(101);
    }
    RMkelvaroGuiParser p;
    ::_exit(static_cast<int>(guitest::Parse(p)));
  }
  ChildRead r;
  if (pid < 0) return r;
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; waited < 60000 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; waited += 10) ::usleep(10000);
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    r.err = "(still reading after 60 s)";
    return r;
  }
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.err += guitest::ReadFile(errPath);
  return r;
}

std::string Nested(const char* open, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  return s;
}

TEST(ParserErrors, NestingIsBoundedBeforeParsing) {
  // The root is the first level: 255 more fit, the 256th is refused where it
  // starts (line 11, after 255 three-byte tags).
  DeviceTree tree;
  tree.Description(Head() + Nested("<a>", 100000) + "\n</RMPLAYER_GUI>\n");
  ChildRead r = ReadInChild(tree);
  EXPECT_EQ(r.code, static_cast<int>(RM_ERROR)) << r.err;
  EXPECT_EQ(r.err, "Failed parsing gui/kelvaro.xml in (row, col) (11, 766)\n");

  // Comments, declarations, CDATA, end tags, empty elements and quoted ">"
  // or "/>" open no level.
  std::string inner = "<!-- <x><x> --><![CDATA[<y><y>]]><z/><w q=\"/>\" r='>'></w>";
  std::string fits = Head() + Nested("<a>", 254) + inner;  // <w> is the 256th level
  for (int i = 0; i < 254; ++i) fits += "</a>";
  tree.Description(fits + "\n</RMPLAYER_GUI>\n");
  r = ReadInChild(tree);
  EXPECT_EQ(r.code, static_cast<int>(RM_OK)) << r.err;
  tree.Description(Head() + Nested("<a>", 255) + "\n<b x=\"1\">\n</RMPLAYER_GUI>\n");
  r = ReadInChild(tree);
  EXPECT_EQ(r.err, "Failed parsing gui/kelvaro.xml in (row, col) (12, 1)\n");
}

TEST(ParserErrors, OnlyARegularFileIsRead) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    bool unprivileged;
    const char* why;  // the second line
  };
  const Case cases[] = {
      {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }, false,
       "a directory, not a file"},
      {"a FIFO without writer", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, false,
       "not a regular file"},
      {"a file its user cannot read",
       [](const std::string& path) {
         std::ofstream(path) << guitest::Doc(guitest::Page("M"));
         ASSERT_EQ(::chmod(path.c_str(), 0), 0);
       },
       true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceTree tree;
    ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
    c.make(tree.Host("/root/gui/kelvaro.xml"));
    ChildRead r = ReadInChild(tree, c.unprivileged);
    EXPECT_EQ(r.code, static_cast<int>(RM_ERROR)) << r.err;
    EXPECT_EQ(r.err, std::string("Failed parsing gui/kelvaro.xml in (row, col) (0, 0)\ngui/kelvaro.xml: ") + c.why + "\n");
  }
}

}  // namespace
