// The firmware stand-ins run as the programs call them: through the runner,
// in a temporary device tree.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/process_runner.h"
#include "common/time_scale.h"
#include "standin_tree.h"

namespace fs = std::filesystem;

namespace {

using standin_test::Find;
using standin_test::kStandIns;
using standin_test::StandIn;
using standin_test::Tree;

// Arguments with which each stand-in would do its work.
std::vector<std::string> WorkingArgs(const StandIn& s) {
  // Copied into a string so that the comparisons below look at the text and not at pointers.
  const std::string called = s.called;
  if (called == "/etc/SETUP_set") return {"TVSTANDARD", "134"};
  if (called == "set_outports") return {"-digital", "-f", "HDMI_720p59"};
  if (called == "/upgrade/exif.sh") return {"/no picture.jpg", "/tmp/exif.answer"};
  return {};
}

// Also right for a name without a slash: rfind then gives npos, and adding 1 wraps to 0, so
// "set_outports" comes back whole.
std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The call log's quoting, written out independently of the stand-ins.
std::string Quoted(const std::string& arg) {
  // Line ends and tabs become two visible characters, so a call stays on one log line whatever its
  // arguments hold; "it's" becomes 'it\'s'.
  std::string q = "'";
  for (char c : arg) {
    switch (c) {
      case '\\': q += "\\\\"; break;
      case '\'': q += "\\'"; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      default: q += c;
    }
  }
  return q + "'";
}

// For "reboot.sh" with "now" and "a b" the line is reboot.sh 'now' 'a b'. Without arguments it is
// the bare name, and an empty argument still shows as a pair of quotes.
std::string LogLine(const std::string& name, const std::vector<std::string>& args) {
  std::string line = name;
  for (const std::string& a : args) line += " " + Quoted(a);
  return line;
}

// The name becomes part of a shell command, so it has to be a plain word. command -v fails when
// the shell cannot find it.
bool HaveProgram(const char* name) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  return kv::Run({"sh", "-c", std::string("command -v ") + name}, o).status.Ok();
}

// Arguments a careless caller could mangle: each must arrive as one word.
const std::vector<std::string> kAwkwardArgs = {
    "two words", "a;b", "$(touch pwned)", "`touch pwned`", "it's", "", "-n",
    "back\\slash", "tab\there", "line\nfeed", "*", "caf\xc3\xa9", "\"dq\"", "x=1"};

}  // namespace

// Every stand-in logs one line per call with each argument intact, whatever
// shell runs it.
TEST(FirmwareStandIns, LogEachArgumentIntactUnderEveryShell) {
  std::vector<std::vector<std::string>> shells = {{}, {"dash"}};
  if (HaveProgram("busybox")) shells.push_back({"busybox", "sh"});
  for (const auto& shell : shells) {
    Tree tree;
    std::vector<std::string> expected;
    for (const StandIn& s : kStandIns) {
      SCOPED_TRACE(std::string(s.called) + (shell.empty() ? "" : " under " + shell[0]));
      kv::RunOptions quiet;
      quiet.stdoutPath = "/dev/null";
      quiet.stderrPath = "/dev/null";
      kv::RunResult r = tree.Run(s, kAwkwardArgs, shell, quiet);
      EXPECT_EQ(r.status.kind, kv::ExitStatus::Kind::Exited) << r.status.Describe();
      EXPECT_NE(r.status.code, 127);
      expected.push_back(LogLine(s.called, kAwkwardArgs));
      r = tree.Run(s, {}, shell, quiet);
      expected.push_back(s.called);
    }
    EXPECT_EQ(tree.Calls(), expected);
    EXPECT_FALSE(tree.Exists("/pwned"));
    // The second place to look is the test's own working directory, outside the tree.
    EXPECT_FALSE(fs::exists("pwned"));
  }
}

TEST(FirmwareStandIns, EverySucceedsWithoutControlFiles) {
  Tree tree;
  for (const StandIn& s : kStandIns) {
    kv::RunOptions quiet;
    quiet.stdoutPath = "/dev/null";
    EXPECT_TRUE(tree.Run(s, WorkingArgs(s), {}, quiet).status.Ok()) << s.called;
  }
  EXPECT_EQ(tree.Calls().size(), std::size(kStandIns));
}

// A fail file makes the call fail with its code, after logging and before
// the stand-in acts.
TEST(FirmwareStandIns, FailFileGivesItsExitCode) {
  struct Case {
    const char* content;
    int code;
  };
  // Blanks around the number are allowed. Text that is no exit code from 0 to 255, an empty file
  // included, counts as 1. "0" is a case of its own: the call succeeds and still does none of its
  // work.
  const Case cases[] = {{"7\n", 7}, {"0", 0}, {"255\n", 255}, {" 3 \n", 3},
                        {"", 1},     {"boom", 1}, {"256", 1},  {"-2", 1}};
  for (const StandIn& s : kStandIns) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.called) + " fail file \"" + c.content + "\"");
      Tree tree;
      tree.Write("/tmp/firmware-fail/" + Base(s.file), c.content);
      kv::RunOptions o;
      o.stderrPath = "/dev/null";
      o.captureFirstLine = true;
      kv::RunResult r = tree.Run(s, WorkingArgs(s), {}, o);
      EXPECT_EQ(r.status.kind, kv::ExitStatus::Kind::Exited);
      EXPECT_EQ(r.status.code, c.code);
      EXPECT_EQ(r.firstLine, "");
      // The failing call is logged all the same, so the log also covers calls that went wrong.
      EXPECT_EQ(tree.Calls().size(), 1u);
      // Nothing was written: no settings, no output state.
      EXPECT_FALSE(tree.Exists("/etc/SETUP"));
      EXPECT_FALSE(tree.Exists("/tmp/outports.current"));
    }
  }
}

TEST(FirmwareStandIns, DelayFileIsWaitedScaledBySimTimeScale) {
  Tree tree;
  const StandIn& suspend = Find("/upgrade/suspend.sh");
  tree.Write("/tmp/firmware-delay/suspend.sh", "0.4\n");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(tree.Run(suspend, {}).status.Ok());
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(400));

  tree.Write("/tmp/firmware-delay/suspend.sh", "40\n");
  setenv("SIM_TIME_SCALE", "0.01", 1);
  kv::ReloadTimeScale();
  t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(tree.Run(suspend, {}).status.Ok());
  took = std::chrono::steady_clock::now() - t0;
  unsetenv("SIM_TIME_SCALE");
  kv::ReloadTimeScale();
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_LT(took, std::chrono::seconds(20));

  // A delay that is no number is ignored.
  tree.Write("/tmp/firmware-delay/suspend.sh", "soon; touch pwned\n");
  kv::RunOptions quiet;
  quiet.stderrPath = "/dev/null";
  EXPECT_TRUE(tree.Run(suspend, {}, {}, quiet).status.Ok());
  EXPECT_FALSE(tree.Exists("/pwned"));
  EXPECT_EQ(tree.Calls().size(), 3u);
}

TEST(FirmwareStandIns, HookRunsWithTheArgumentsAndCannotFailTheCall) {
  Tree tree;
  // The hook prints each argument followed by a bar, so "now|a b|" proves two arguments with the
  // blank kept. Its exit code 9 must not become that of the call.
  tree.Write("/tmp/firmware-hook/reboot.sh",
             "#!/bin/sh\nprintf '%s|' \"$@\" > \"$DEVICE_ROOT/tmp/hook.out\"\nexit 9\n", true);
  EXPECT_TRUE(tree.Run(Find("/upgrade/reboot.sh"), {"now", "a b"}).status.Ok());
  EXPECT_EQ(tree.Read("/tmp/hook.out"), "now|a b|");
}

// The output script answers one line of option words for the settings, the
// way the output set-up reads it.
TEST(FirmwareStandIns, OutputScriptPrintsOneLineOfOptionWords) {
  struct Case {
    const char* setup;  // nullptr: no /etc/SETUP
    std::vector<std::string> args;
    const char* line;
  };
  // The settings choose the output, its mode and the sample rate, and a missing or unusable value
  // falls back to a default: HDMIRATE=12345 gives 48000. TVSTANDARD also decides the default mode,
  // as 134 turns HDMI_720p59 into HDMI_720p50. Three arguments take the place of the settings one
  // by one.
  const Case cases[] = {
      {nullptr, {}, "-digital -f HDMI_720p59 -analog -audio_engine 0 -sf 48000"},
      {"TVSTANDARD=134\n", {}, "-digital -f HDMI_720p50 -analog -audio_engine 0 -sf 48000"},
      {"TVSTANDARD=133\nACTIVEVIDEOOUTPUT=285\nHDDVIHDMI=218\nHDMIRATE=96000\n", {},
       "-digital -f HDMI_1080i59 -analog -audio_engine 0 -sf 96000"},
      {"HDDVIHDMI=280\nHDMI_MODE=HDMI_1080p50\n", {},
       "-digital -f HDMI_1080p50 -analog -audio_engine 0 -sf 48000"},
      // A mode name that would smuggle in more words is not used.
      {"HDMI_MODE=HDMI_1080p50 -x y\n", {},
       "-digital -f HDMI_720p59 -analog -audio_engine 0 -sf 48000"},
      {"HDMIRATE=12345\n", {}, "-digital -f HDMI_720p59 -analog -audio_engine 0 -sf 48000"},
      // The last of two lines wins, as in the player's reader.
      {"HDDVIHDMI=212\nHDDVIHDMI=217\n", {},
       "-digital -f HDMI_720p59 -analog -audio_engine 0 -sf 48000"},
      {"TVSTANDARD=134\nACTIVEVIDEOOUTPUT=293\nHDYBPROUT=236\n", {},
       "-component -f 1080i50 -analog -audio_engine 0 -sf 48000"},
      {"ACTIVEVIDEOOUTPUT=286\nTVOUT=260\n", {}, "-analog -f NTSC_M -audio_engine 0 -sf 48000"},
      {"ACTIVEVIDEOOUTPUT=292\n", {}, "-scart -f NTSC_M -audio_engine 0 -sf 48000"},
      {"ACTIVEVIDEOOUTPUT=289\nHDDVIOUT=204\n", {},
       "-dvi -f VESA_1024x768x60 -audio_engine 0 -sf 48000"},
      // Explicit values override the settings; 0 takes the setting.
      {"ACTIVEVIDEOOUTPUT=286\n", {"134", "290", "214"},
       "-digital -f HDMI_1080p50 -analog -audio_engine 0 -sf 48000"},
      {"TVSTANDARD=134\n", {"0", "288", "0"},
       "-component -f 576p50 -analog -audio_engine 0 -sf 48000"},
      {"HDMIRATE=44100\n", {"134", "291", "263"}, "-analog -f PAL_BG -audio_engine 0 -sf 44100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup ? c.setup : "(no SETUP)");
    Tree tree;
    if (c.setup) tree.Write("/etc/SETUP", c.setup);
    kv::RunOptions o;
    o.stdoutPath = "/tmp/out";
    o.stderrPath = "/dev/null";
    kv::RunResult r = tree.Run(Find("/upgrade/get_outports_cmdline.sh"), c.args, {}, o);
    EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
    const std::string out = tree.Read("/tmp/out");
    // Compared with its line end, so a second line or trailing text would fail.
    EXPECT_EQ(out, std::string(c.line) + "\n");
    EXPECT_LE(out.size(), 255u);
  }
}

// The script takes no arguments or exactly three plain numbers. One, two or four are refused, and
// so are a sign, an empty word or text after a number. Nothing may reach the output then, or the
// caller could take part of a line for an answer.
TEST(FirmwareStandIns, OutputScriptRefusesBadArgumentsWithNoAnswer) {
  const std::vector<std::vector<std::string>> cases = {
      {"133"}, {"133", "285"}, {"133", "285", "217", "1"}, {"x", "285", "217"},
      {"133", "-1", "217"}, {"133", "285", "217; reboot"}, {"133", "285", ""}};
  for (const auto& args : cases) {
    Tree tree;
    kv::RunOptions o;
    o.stdoutPath = "/tmp/out";
    o.stderrPath = "/dev/null";
    kv::RunResult r = tree.Run(Find("/upgrade/get_outports_cmdline.sh"), args, {}, o);
    EXPECT_EQ(r.status.code, 2) << args.size();
    EXPECT_EQ(tree.Read("/tmp/out"), "");
  }
}

// The settings tool changes the lines of its key and nothing else.
TEST(FirmwareStandIns, SettingsToolEditsOneKeyOnly) {
  // Built from lines that a careless match would hit: IPX and TVSTANDARDX begin like real keys,
  // HOSTNAME has a second equals sign in its value, TVSTANDARD appears twice, and a comment, an
  // empty line and outer blanks have to survive.
  const std::string before =
      "# factory\n"
      "IP=dhcp\n"
      "IPX=1.2.3.4\n"
      "\n"
      "TVSTANDARD=133\n"
      "HOSTNAME=a=b\n"
      "TVSTANDARDX=7\n"
      "LANGUAGE=EN\n"
      "TVSTANDARD=133\n"
      "wKEY=  spaced  \n";
  struct Case {
    std::vector<std::string> args;
    std::string after;
  };
  // Both TVSTANDARD lines change in place, a key without a value is emptied, and an unknown key
  // goes to the end. The HOSTNAME value holds shell characters and a final backslash, which must
  // reach the file as they are. A leading dash is fine in a value, though not in a key.
  const Case cases[] = {
      {{"TVSTANDARD", "134"},
       "# factory\nIP=dhcp\nIPX=1.2.3.4\n\nTVSTANDARD=134\nHOSTNAME=a=b\nTVSTANDARDX=7\n"
       "LANGUAGE=EN\nTVSTANDARD=134\nwKEY=  spaced  \n"},
      {{"IP", "192.168.1.5"},
       "# factory\nIP=192.168.1.5\nIPX=1.2.3.4\n\nTVSTANDARD=133\nHOSTNAME=a=b\nTVSTANDARDX=7\n"
       "LANGUAGE=EN\nTVSTANDARD=133\nwKEY=  spaced  \n"},
      {{"HOSTNAME", "my box; $(reboot) `x` 'q' \\"},
       "# factory\nIP=dhcp\nIPX=1.2.3.4\n\nTVSTANDARD=133\nHOSTNAME=my box; $(reboot) `x` 'q' \\\n"
       "TVSTANDARDX=7\nLANGUAGE=EN\nTVSTANDARD=133\nwKEY=  spaced  \n"},
      {{"wKEY"},
       "# factory\nIP=dhcp\nIPX=1.2.3.4\n\nTVSTANDARD=133\nHOSTNAME=a=b\nTVSTANDARDX=7\n"
       "LANGUAGE=EN\nTVSTANDARD=133\nwKEY=\n"},
      {{"SORT", "3"}, before + "SORT=3\n"},
      {{"FONTSIZE", "-5"}, before + "FONTSIZE=-5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Tree tree;
    tree.Write("/etc/SETUP", before);
    kv::RunResult r = tree.Run(Find("/etc/SETUP_set"), c.args);
    EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
    EXPECT_EQ(tree.Read("/etc/SETUP"), c.after);
  }
}

// A line end in the key or value would add a line of its own: "2\nIP=evil" would set a second key.
// An equals sign in the key would shift where the value begins. The checks come before the file is
// touched, so it stays the same byte for byte.
TEST(FirmwareStandIns, SettingsToolRefusesWhatWouldCorruptTheFile) {
  const std::string before = "IP=dhcp\nSORT=1\n";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"SORT", "2", "3"},
      {"SO=RT", "2"},
      {"", "2"},
      {"SORT\nIP", "2"},
      {"-x", "2"},
      {"SORT", "2\nIP=evil"},
      {"SORT", "2\r"},
  };
  for (const auto& args : cases) {
    Tree tree;
    tree.Write("/etc/SETUP", before);
    kv::RunOptions o;
    o.stderrPath = "/dev/null";
    kv::RunResult r = tree.Run(Find("/etc/SETUP_set"), args, {}, o);
    EXPECT_EQ(r.status.code, 2) << args.size();
    EXPECT_EQ(tree.Read("/etc/SETUP"), before);
  }
}

// A new tree has no settings file, so the tool has to start one that holds just this line.
TEST(FirmwareStandIns, SettingsToolCreatesAMissingFile) {
  Tree tree;
  EXPECT_TRUE(tree.Run(Find("/etc/SETUP_set"), {"LANGUAGE", "DE"}).status.Ok());
  EXPECT_EQ(tree.Read("/etc/SETUP"), "LANGUAGE=DE\n");
}

TEST(FirmwareStandIns, SaveAndFactoryResetCopyTheSettings) {
  Tree tree;
  const std::string factory = tree.Read("/etc/SETUP.default");
  // Stops the test if the factory file lacks its expected line; an empty text would make the
  // comparisons below prove nothing.
  ASSERT_NE(factory.find("TVSTANDARD=133\n"), std::string::npos);
  tree.Write("/etc/SETUP", "TVSTANDARD=134\n");
  EXPECT_TRUE(tree.Run(Find("/upgrade/setup_save.sh"), {}).status.Ok());
  EXPECT_EQ(tree.Read("/etc/SETUP.saved"), "TVSTANDARD=134\n");
  EXPECT_TRUE(tree.Run(Find("/upgrade/restore_default.sh"), {}).status.Ok());
  EXPECT_EQ(tree.Read("/etc/SETUP"), factory);
  // The reset replaces the saved copy as well, so the settings saved a moment ago do not come
  // back.
  EXPECT_EQ(tree.Read("/etc/SETUP.saved"), factory);
}

TEST(FirmwareStandIns, OutputToolKeepsTheLastOptionSet) {
  Tree tree;
  const std::vector<std::string> args = {"-digital", "-f", "HDMI_720p59", "-audio_engine", "0",
                                         "-sf", "32000"};
  EXPECT_TRUE(tree.Run(Find("set_outports"), args).status.Ok());
  // The option set is kept in the call log's quoting. With an empty name LogLine starts with the
  // blank that separates the arguments, and substr(1) takes it off.
  EXPECT_EQ(tree.Read("/tmp/outports.current"), LogLine("", args).substr(1) + "\n");
  kv::RunOptions o;
  o.stderrPath = "/dev/null";
  // A call without options is refused with 2.
  EXPECT_EQ(tree.Run(Find("set_outports"), {}, {}, o).status.code, 2);
}

// The suspend stand-in sleeps until POWER, on the remote FIFO kelvaro names
// or on the keyboard it hands on as descriptor 3; other keys are swallowed.
TEST(FirmwareStandIns, SuspendSleepsUntilPower) {
  struct Case {
    const char* name;
    bool remote;
    std::string other, power;
  };
  // The length is given because the codes contain NUL bytes; built from the plain literals, the
  // strings would end at the first one.
  const std::string play("\x23\0\0\0", 4), power("\x0a\0\0\0", 4);
  const Case cases[] = {
      {"remote", true, play + std::string(4, '\0'), power},
      {"keyboard", false, "p\n", "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    int feed = -1;
    kv::RunOptions o;
    int p[2] = {-1, -1};
    if (c.remote) {
      // mkfifo does not create the folders above its path.
      std::filesystem::create_directories(tree.Path("/tmp"));
      ASSERT_EQ(mkfifo(tree.Path("/tmp/ir").c_str(), 0600), 0);
      // Opening for both directions keeps the open from waiting for a reader, which has not been
      // started yet.
      feed = open(tree.Path("/tmp/ir").c_str(), O_RDWR | O_CLOEXEC);  // a writer that never leaves
      setenv("KELVARO_REMOTE", "/tmp/ir", 1);
    } else {
      ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
      feed = p[1];
      o.passFds = {p[0]};
    }
    ASSERT_GE(feed, 0);
    const pid_t pid = kv::Start({Find("/upgrade/suspend.sh").called}, o);
    unsetenv("KELVARO_REMOTE");
    // The child holds its own copy of the read end by now, so this process does not need one.
    if (p[0] >= 0) close(p[0]);
    ASSERT_GT(pid, 0);
    auto sendAndWaitRead = [&](const std::string& bytes) {
      ASSERT_EQ(write(feed, bytes.data(), bytes.size()), ssize_t(bytes.size()));
      int unread = -1;
      for (int i = 0; i < 1000 && !(ioctl(feed, FIONREAD, &unread) == 0 && unread == 0); ++i) usleep(10000);
      ASSERT_EQ(unread, 0) << "not read";
    };
    sendAndWaitRead(c.other);
    // Running out of the 300 ms is the wanted result here: the other key was read and did not wake
    // it.
    EXPECT_EQ(kv::Wait(pid, 300).kind, kv::ExitStatus::Kind::TimedOut) << "woke without POWER";
    EXPECT_TRUE(tree.Exists("/tmp/.outputs_off")) << "the outputs are blanked while it sleeps";
    sendAndWaitRead(c.power);
    EXPECT_TRUE(kv::Wait(pid, 10000).Ok());
    // After a good wait the child is gone and this does nothing; after a failed one it keeps a
    // sleeping process from outliving the test.
    if (kv::IsOwnChild(pid)) kv::Stop(pid, 100);
    EXPECT_FALSE(tree.Exists("/tmp/.outputs_off"));
    close(feed);
  }
}

TEST(FirmwareStandIns, SuspendAndTestProgramsReturn) {
  Tree tree;
  kv::RunOptions o;
  o.captureFirstLine = true;
  // With neither a remote nor a keyboard handed on, there is nothing to wait for and the suspend
  // returns by itself.
  EXPECT_TRUE(tree.Run(Find("/upgrade/suspend.sh"), {}, {}, o).status.Ok());
  kv::RunResult r = tree.Run(Find("/upgrade/testing/socket_recv_mips"), {}, {}, o);
  EXPECT_TRUE(r.status.Ok());
  EXPECT_EQ(r.firstLine.rfind("socket_recv_mips: ", 0), 0u) << r.firstLine;
  r = tree.Run(Find("/upgrade/testing/socket_send_mips"), {}, {}, o);
  EXPECT_TRUE(r.status.Ok());
  EXPECT_EQ(r.firstLine.rfind("socket_send_mips: ", 0), 0u) << r.firstLine;
}

// The status pages run the USB check every 0.44 s: it does its work in the
// one shell, starting no other program while the marker's state holds.
TEST(FirmwareStandIns, UsbCheckNeedsNoOtherProgram) {
  Tree tree;
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string path = std::getenv("PATH");
  // With this PATH a shell finds no outside command. An attempt to run one would leave a "not
  // found" message, and the empty error file checked below rules that out.
  setenv("PATH", "/nonexistent", 1);
  struct Case {
    const char* answer;  // null: no answer file
    bool markerBefore, markerAfter;
    bool usbEntry = false;  // the mount point /USB holds an entry
  };
  // Without an answer the mount point decides; an answer overrides it.
  const Case cases[] = {{"present\n", false, true},        {"present\n", true, true},
                        {nullptr, false, false},            {"absent\n", false, false},
                        {nullptr, false, true, true},       {nullptr, true, true, true},
                        {"absent\n", false, false, true}};
  for (const Case& c : cases) {
    std::error_code ec;
    // The cases share one tree, so the answer, the marker and the mount point are reset first. The
    // error code overload lets a file that is already absent pass.
    fs::remove(tree.Path("/tmp/check_usb.answer"), ec);
    fs::remove(tree.Path("/tmp/_usb_mount_"), ec);
    fs::remove_all(tree.Path("/USB"), ec);
    fs::create_directories(tree.Path("/USB"));
    if (c.answer) tree.Write("/tmp/check_usb.answer", c.answer);
    if (c.markerBefore) tree.Write("/tmp/_usb_mount_", "");
    if (c.usbEntry) fs::create_directories(tree.Path("/USB/disk1"));
    kv::RunOptions o;
    o.stderrPath = "/tmp/check_usb.err";  // a device path, as every path the runner opens
    EXPECT_TRUE(tree.Run(Find("/upgrade/check_usb.sh"), {}, {}, o).status.Ok()) << (c.answer ? c.answer : "none");
    EXPECT_EQ(tree.Exists("/tmp/_usb_mount_"), c.markerAfter) << (c.answer ? c.answer : "none");
    EXPECT_EQ(tree.Read("/tmp/check_usb.err"), "");
  }
  // Put back before the test ends, because later tests in the same process need to find their
  // programs.
  setenv("PATH", path.c_str(), 1);
  // Each check also logged its call, so logging works without outside programs too.
  EXPECT_EQ(tree.Calls().size(), std::size(cases));
}
