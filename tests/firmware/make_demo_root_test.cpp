// tools/make-demo-root builds a device tree with real sample media.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/process_runner.h"

namespace fs = std::filesystem;

namespace {

// Runs the demo tree builder as a child process on a temporary directory and inspects what it
// leaves on disk. The fixture makes a fresh parent directory for each test, Build() runs the
// script with its output kept beside the target, and Probe() and MediaTimes() read back codecs and
// timestamps. Several tests build the same target more than once to show what a later run keeps,
// replaces or removes. Without the media programs every test here is skipped.
const fs::path kSource = KV_SOURCE_DIR;

// The name is passed as $0 of the inline script, so the shell never parses it as code. `command
// -v` exits nonzero when nothing by that name is found, which makes Ok() false.
bool HaveProgram(const std::string& name) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  return kv::Run({"sh", "-c", "command -v \"$0\"", name}, o).status.Ok();
}

// Binary mode and the stream buffer copy keep NUL bytes, which the signature checks need. A file
// that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class MakeDemoRoot : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves parent_ empty; TearDown still runs and relies on that.
    if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe") || !HaveProgram("convert") ||
        !HaveProgram("identify")) {
      GTEST_SKIP() << "needs ffmpeg, ffprobe and ImageMagick";
    }
    // Host paths throughout: the runner maps only device paths.
    unsetenv("DEVICE_ROOT");
    // mkdtemp replaces the X's in place, so it needs this writable string and not a literal.
    std::string tmpl = testing::TempDir() + "/kv-demo-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // Symlinks in the temporary path are resolved first, because the tests compare the path the
    // script prints with target_ as text.
    parent_ = fs::canonical(tmpl);
    // The space makes an unquoted expansion of the path in the script split in two. The directory
    // is not created here; that is left to the builder.
    target_ = parent_ / "demo root";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    if (!parent_.empty()) fs::remove_all(parent_, ec);
  }

  // Runs the builder; answers its exit status and the last line it printed.
  kv::ExitStatus Build(const std::vector<std::string>& args, std::string* lastLine = nullptr) {
    std::vector<std::string> argv = {"bash", (kSource / "tools/make-demo-root").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::RunOptions o;
    // Both output files lie beside target_, not inside it, so they never become part of the tree
    // under test.
    o.stdoutPath = (parent_ / "out.txt").string();
    o.stderrPath = (parent_ / "err.txt").string();
    o.timeoutMs = 120000;
    kv::RunResult r = kv::Run(argv, o);
    if (lastLine) {
      std::istringstream in(ReadFile(parent_ / "out.txt"));
      lastLine->clear();
      // Each line overwrites the one before, so the last one remains. With no output the string
      // stays empty and does not show an earlier run's value.
      for (std::string line; std::getline(in, line);) *lastLine = line;
    }
    return r.status;
  }

  // `stream` is an ffprobe specifier such as "v:0", the first video stream. The output options
  // drop the section wrappers and the key, leaving a bare name such as "h264" as the first line.
  std::string Probe(const fs::path& file, const char* stream) {
    kv::RunOptions o;
    o.captureFirstLine = true;
    o.stderrPath = "/dev/null";
    o.timeoutMs = 30000;
    return kv::Run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                    "stream=codec_name", "-of", "default=nw=1:nk=1", file.string()},
                   o)
        .firstLine;
  }

  // Keyed by full path, so comparing two of these maps notices added and removed files as well as
  // rewritten ones.
  std::map<std::string, fs::file_time_type> MediaTimes() {
    std::map<std::string, fs::file_time_type> out;
    for (const auto& e : fs::recursive_directory_iterator(target_ / "media")) {
      if (e.is_regular_file()) out[e.path().string()] = e.last_write_time();
    }
    return out;
  }

  fs::path parent_, target_;
};

}  // namespace

TEST_F(MakeDemoRoot, BuildsTheDeviceTreeWithSampleMedia) {
  std::string last;
  kv::ExitStatus st = Build({target_.string()}, &last);
  // Stops here on failure, since the rest reads the finished tree; the script's error output goes
  // into the message.
  ASSERT_TRUE(st.Ok()) << st.Describe() << "\n" << ReadFile(parent_ / "err.txt");
  EXPECT_EQ(last, target_.string());

  // Stand-ins in their device places, executable.
  for (const char* p : {"upgrade/suspend.sh", "upgrade/get_outports_cmdline.sh", "upgrade/reboot.sh",
                        "upgrade/system_upgrade_new.sh", "upgrade/restore_default.sh",
                        "upgrade/setup_save.sh", "etc/SETUP_set", "usr/bin/set_outports",
                        "upgrade/testing/socket_recv_mips", "upgrade/testing/socket_send_mips"}) {
    // access() also fails for a missing file, so this covers both presence and the execute
    // permission.
    EXPECT_EQ(access((target_ / p).c_str(), X_OK), 0) << p;
  }
  EXPECT_TRUE(fs::is_regular_file(target_ / "lib/standin.sh"));
  EXPECT_EQ(ReadFile(target_ / "etc/SETUP"), ReadFile(kSource / "firmware/etc/SETUP.default"));
  EXPECT_TRUE(fs::is_fifo(target_ / "tmp/remote.fifo"));
  EXPECT_TRUE(fs::is_directory(target_ / "mnt"));
  // Walks the source folder, so each shipped file must be in the tree with the same bytes, while
  // extra files in the tree go unnoticed.
  for (const auto& e : fs::recursive_directory_iterator(kSource / "assets/gui")) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), kSource / "assets/gui");
    EXPECT_EQ(ReadFile(target_ / "gui" / rel), ReadFile(e.path())) << rel;
  }
  EXPECT_NE(ReadFile(target_ / "demo.env").find("DEVICE_ROOT="), std::string::npos);

  // Videos and music, checked by ffprobe.
  struct Media {
    const char* path;
    // Empty for the music files, which skips the video probe below.
    const char* video;
    const char* audio;
  };
  const fs::path m = target_ / "media/sample";
  const Media media[] = {
      {"Videos/Holiday Trip.mp4", "h264", "aac"},
      {"Videos/Concert.mkv", "h264", "ac3"},
      {"Videos/Clips/old home video.avi", "mpeg4", "mp3"},
      {"Videos/Clips/TV/recording.ts", "mpeg2video", "mp2"},
      {"Music/Ambient Loop.mp3", "", "mp3"},
      {"Music/\xc3\x89t\xc3\xa9 \xc3\xa0 Paris.flac", "", "flac"},
      {"Music/Albums/Test Tones/01 - 440 Hz.wav", "", "pcm_s16le"},
  };
  for (const Media& f : media) {
    SCOPED_TRACE(f.path);
    // file_size() throws on a missing file, so the test ends here first.
    ASSERT_TRUE(fs::is_regular_file(m / f.path));
    EXPECT_LT(fs::file_size(m / f.path), 512u * 1024);
    if (*f.video) {
      EXPECT_EQ(Probe(m / f.path, "v:0"), f.video);
    }
    EXPECT_EQ(Probe(m / f.path, "a:0"), f.audio);
  }

  // Photos, by their signatures; the JPEGs carry an Exif segment.
  struct Photo {
    const char* path;
    // A std::string with an explicit length, because the Exif signature holds NUL bytes that would
    // end a C string: "Exif" plus two NULs is 6 bytes, and 9 with "II*".
    std::string magic;
    std::size_t at;
  };
  // The Exif rows start at offset 6: a JPEG opens with a two-byte start marker, then the segment's
  // two-byte marker and two-byte length. The "II*" after the signature is the start of a
  // little-endian TIFF header.
  const Photo photos[] = {
      {"Photos/Beach.jpg", "\xff\xd8\xff\xe1", 0},
      {"Photos/Beach.jpg", std::string("Exif\0\0", 6), 6},
      {"Photos/2009/Caf\xc3\xa9 cr\xc3\xa8me.jpg", std::string("Exif\0\0II*", 9), 6},
      {"Photos/Diagram.png", "\x89PNG\r\n\x1a\n", 0},
      {"Photos/Old Scan.bmp", "BM", 0},
      {"Photos/Animation.gif", "GIF8", 0},
  };
  for (const Photo& p : photos) {
    std::string data = ReadFile(m / p.path);
    // Keeps substr() within the data; the 9-byte signature at offset 6, for example, needs at
    // least 15 bytes.
    ASSERT_GE(data.size(), p.at + p.magic.size()) << p.path;
    EXPECT_EQ(data.substr(p.at, p.magic.size()), p.magic) << p.path;
  }
  kv::RunOptions o;
  o.captureFirstLine = true;
  kv::RunResult exif =
      kv::Run({"identify", "-format", "%[EXIF:Make]/%[EXIF:DateTimeOriginal]/%[EXIF:ExposureTime]/%[EXIF:FNumber]",
               (m / "Photos/Beach.jpg").string()},
              o);
  // The format joins four fields with slashes and the last two are fractions themselves, so the
  // tail reads as exposure time 1/125 and aperture 4/1.
  EXPECT_EQ(exif.firstLine, "Kelvaro/2009:06:14 10:30:00/1/125/4/1");
}

TEST_F(MakeDemoRoot, RunsAgainKeepingMediaAndSettings) {
  ASSERT_TRUE(Build({target_.string()}).Ok()) << ReadFile(parent_ / "err.txt");
  auto times = MediaTimes();
  // Seven video and music files plus five distinct photos make 12. The bound also keeps the later
  // comparison from passing on two empty maps.
  ASSERT_GE(times.size(), 12u);
  std::ofstream(target_ / "etc/SETUP", std::ios::app) << "SORT=3\n";
  std::ofstream(target_ / "usr/bin/set_outports", std::ios::trunc) << "changed";
  std::string last;
  ASSERT_TRUE(Build({target_.string()}, &last).Ok()) << ReadFile(parent_ / "err.txt");
  EXPECT_EQ(last, target_.string());
  EXPECT_EQ(MediaTimes(), times);
  EXPECT_NE(ReadFile(target_ / "etc/SETUP").find("SORT=3\n"), std::string::npos);
  EXPECT_EQ(ReadFile(target_ / "usr/bin/set_outports"),
            ReadFile(kSource / "firmware/usr/bin/set_outports"));
}

// The demo's download: a clip and its torrent to seed, the torrent waiting
// in the download list; once it finished (".ok") a new run offers it again
// with its old download gone. A scan table waits for the scan-file picker.
TEST_F(MakeDemoRoot, OffersTheDemoDownloadAgainAfterItFinished) {
  // Checked here and not in SetUp, because the other tests do not depend on it.
  if (!HaveProgram("mktorrent")) GTEST_SKIP() << "needs mktorrent";
  ASSERT_TRUE(Build({target_.string()}).Ok()) << ReadFile(parent_ / "err.txt");
  const fs::path waiting = target_ / "BT/torrent/DemoClip.torrent", seeded = target_ / "BT/seed/DemoClip.torrent";
  ASSERT_TRUE(fs::is_regular_file(seeded)) << ReadFile(parent_ / "err.txt");
  EXPECT_EQ(ReadFile(waiting), ReadFile(seeded));
  EXPECT_EQ(Probe(target_ / "BT/seed/DemoClip.mp4", "v:0"), "mpeg4");
  EXPECT_GT(fs::file_size(target_ / "BT/seed/DemoClip.mp4"), 256u << 10);  // rows are seen rising
  EXPECT_NE(ReadFile(target_ / "mnt/dvb-t/demo-Alpha-Gamma").find("T 498000000 "), std::string::npos);
  // Taken before the second run; an equal time afterwards shows that the clip was not encoded
  // again.
  const auto clipTime = fs::last_write_time(target_ / "BT/seed/DemoClip.mp4");
  // Sets up the state after a finished download by hand: the torrent renamed to ".ok", and a
  // download folder named after the torrent.
  fs::rename(waiting, target_ / "BT/torrent/DemoClip.torrent.ok");
  fs::create_directories(target_ / "BT/download/DemoClip.torrent");
  std::ofstream(target_ / "BT/download/DemoClip.torrent/DemoClip.mp4") << "old";
  ASSERT_TRUE(Build({target_.string()}).Ok()) << ReadFile(parent_ / "err.txt");
  EXPECT_EQ(ReadFile(waiting), ReadFile(seeded));
  EXPECT_FALSE(fs::exists(target_ / "BT/torrent/DemoClip.torrent.ok"));
  EXPECT_FALSE(fs::exists(target_ / "BT/download/DemoClip.torrent"));
  EXPECT_EQ(fs::last_write_time(target_ / "BT/seed/DemoClip.mp4"), clipTime);
  // While it waits (or runs), a new run leaves it alone.
  fs::create_directories(target_ / "BT/download/DemoClip.torrent");
  // The torrent has its plain name again after the last run, so this partial download must
  // survive, unlike the "old" one above.
  std::ofstream(target_ / "BT/download/DemoClip.torrent/DemoClip.mp4") << "part";
  ASSERT_TRUE(Build({target_.string()}).Ok());
  EXPECT_EQ(ReadFile(target_ / "BT/download/DemoClip.torrent/DemoClip.mp4"), "part");
}

TEST_F(MakeDemoRoot, WithoutMediaAndRefusals) {
  ASSERT_TRUE(Build({"--no-media", target_.string()}).Ok()) << ReadFile(parent_ / "err.txt");
  EXPECT_TRUE(fs::is_directory(target_ / "media/sample"));
  // The sample folder is still made without media, just with nothing in it.
  EXPECT_TRUE(fs::is_empty(target_ / "media/sample"));
  EXPECT_TRUE(fs::is_regular_file(target_ / "etc/SETUP"));

  std::ofstream(parent_ / "a file") << "x";
  EXPECT_FALSE(Build({(parent_ / "a file").string()}).Ok());
  // The target was already built successfully above, so the unknown option is what this call must
  // fail on, and the surplus argument in the next.
  EXPECT_FALSE(Build({"--bogus", target_.string()}).Ok());
  EXPECT_FALSE(Build({target_.string(), "extra"}).Ok());
}
