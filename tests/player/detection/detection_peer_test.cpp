// rmfdetect against ffprobe on every media fixture: container, codecs,
// duration, application, JPEG size, sampling and orientation; and the
// demultiplexer's elementary streams against ffmpeg's stream copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "detection_test_support.h"
#include "mini_json.h"
#include "rmvdemux.h"

namespace {

using dettest::Json;

// Splits on runs of white space, so empty or blank text gives no words at all.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Keeps empty pieces, unlike Words: two separators in a row give an empty field, and text that
// ends in the separator gives an empty last piece. Column numbers stay right for that reason, and
// callers that split by line must expect the extra piece.
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// Runs a program with its standard output into a scratch file.
std::string RunToText(std::vector<std::string> argv, int* code = nullptr) {
  // The counter gives each run its own output file, so a later run does not overwrite an earlier
  // one. It has no lock, so calls must come from one thread.
  static int n = 0;
  std::string out = dettest::ScratchDir() + "/out" + std::to_string(n++);
  kv::RunOptions o;
  o.stdoutPath = out;
  o.stderrPath = "/dev/null";
  o.timeoutMs = 60000;
  kv::RunResult r = kv::Run(argv, o);
  // A program that did not exit normally is reported as -1, which cannot be mistaken for a real
  // exit code such as 0 or 1.
  if (code) *code = r.status.kind == kv::ExitStatus::Kind::Exited ? r.status.code : -1;
  std::vector<unsigned char> bytes = dettest::ReadAll(out);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> RmfdetectArgv() {
  // The emulator's words come first so that rmfdetect runs as its argument. If that setting is
  // blank, Words adds nothing and rmfdetect itself is the program started.
  std::vector<std::string> argv = Words(KV_TEST_EMULATOR);
  argv.push_back(KV_RMFDETECT);
  argv.push_back("-q");
  return argv;
}

Json Probe(const std::string& path, bool frames) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error", "-show_format", "-show_streams"};
  // Frames are asked for on request only, since ffprobe then has to go through the whole stream.
  // The JPEG check needs them because it reads the orientation from the first frame's tags.
  if (frames) argv.push_back("-show_frames");
  argv.insert(argv.end(), {"-of", "json", path});
  Json j;
  // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
  // function that returns one.
  EXPECT_TRUE(dettest::ParseJson(RunToText(argv), &j)) << path;
  return j;
}

// The pointer leads into the probe passed in, so that object must outlive it. The result is null
// if no stream of the type exists, which callers check before use.
const Json* FirstStream(const Json& probe, const char* type) {
  for (const Json& s : probe["streams"].items)
    if (s["codec_type"].str() == type && s["codec_name"].str() != "dvd_nav_packet") return &s;
  return nullptr;
}

// Our names against ffprobe's.
const std::set<std::string>& FormatNames(const std::string& container) {
  static const std::map<std::string, std::set<std::string>> kMap = {
      {"m1s", {"mpeg"}},     {"m2p", {"mpeg"}},          {"m4p", {"mpeg"}},
      {"vob", {"mpeg"}},     {"m2t", {"mpegts"}},        {"m4t", {"mpegts"}},
      {"m2t_192", {"mpegts"}}, {"mp4", {"mov,mp4,m4a,3gp,3g2,mj2"}}, {"asf", {"asf"}},
      {"avi", {"avi"}},      {"mkv", {"matroska,webm"}}, {"m2v", {"mpegvideo"}},
      {"m4v", {"m4v"}},      {"h264", {"h264"}},         {"vc1", {"vc1"}},
      {"mpa", {"mp3"}},      {"wav", {"wav"}},           {"adts", {"aac"}},
      {"jpg", {"image2", "jpeg_pipe"}}, {"bmp", {"bmp_pipe", "image2"}}, {"png", {"png_pipe", "image2"}},
      {"gif", {"gif"}},      {"tiff", {"tiff_pipe", "image2"}}};
  // Static because the function returns a reference. A container without an entry gets this empty
  // set, whose count is 0, so the caller's check fails instead of passing unnoticed.
  static const std::set<std::string> kNone;
  auto it = kMap.find(container);
  return it == kMap.end() ? kNone : it->second;
}

// Sets are needed because one name here can cover several of ffprobe's: "mpeg2" also stands for
// MPEG-1 video, and "mpeg1" for both mp2 and mp3 audio.
const std::set<std::string>& CodecNames(const std::string& ours) {
  static const std::map<std::string, std::set<std::string>> kMap = {
      {"mpeg2", {"mpeg1video", "mpeg2video"}}, {"mpeg4", {"mpeg4"}},     {"h264", {"h264"}},
      {"vc1", {"vc1"}},                        {"jpeg", {"mjpeg"}},      {"bmp", {"bmp"}},
      {"png", {"png"}},                        {"gif", {"gif"}},         {"tiff", {"tiff"}},
      {"mpeg1", {"mp2", "mp3"}},               {"ac3", {"ac3"}},         {"pcm", {"pcm_dvd", "pcm_s16be"}},
      {"dts", {"dts"}},                        {"aac_adts", {"aac"}},    {"aac_latm", {"aac_latm"}}};
  static const std::set<std::string> kNone;
  auto it = kMap.find(ours);
  return it == kMap.end() ? kNone : it->second;
}

unsigned ApplicationOf(const std::string& container) {
  static const std::map<std::string, unsigned> kMap = {
      {"m1s", 1}, {"m2p", 1}, {"m4p", 1}, {"vob", 1}, {"m2t", 1},  {"m4t", 1},  {"m2t_192", 1},
      {"mp4", 7}, {"asf", 6}, {"m2v", 2}, {"m4v", 2}, {"h264", 2}, {"vc1", 2},  {"jpg", 4},
      {"bmp", 4}, {"png", 4}, {"gif", 4}, {"tiff", 4}};
  auto it = kMap.find(container);
  // Containers without an entry, such as avi, mkv and wav, expect application 0. A new container
  // that does have an application must be added to the map, or its check will fail.
  return it == kMap.end() ? 0 : it->second;
}

// The stream-type code of each container's play.
unsigned StreamTypeOf(const std::string& container) {
  static const std::map<std::string, unsigned> kMap = {
      {"m1s", 4754}, {"m2p", 4756}, {"m4p", 4756}, {"vob", 4757}, {"m2t", 4755}, {"m4t", 4755},
      {"m2t_192", 4777}, {"mp4", 4759}, {"asf", 4776}, {"m2v", 4779}, {"m4v", 4779}, {"h264", 4779},
      {"vc1", 4779}, {"jpg", 4779}, {"bmp", 4779}, {"png", 4779}, {"gif", 4779}, {"tiff", 4779}};
  auto it = kMap.find(container);
  return it == kMap.end() ? 4753 : it->second;
}

unsigned PictureKindOf(const std::string& container) {
  if (container == "jpg") return RM_PICTURE_JPEG;
  if (container == "bmp" || container == "png" || container == "gif" || container == "tiff") return RM_PICTURE_BITMAP;
  return RM_PICTURE_NONE;
}

// ffprobe's pixel format tells only the ratio of luma to chroma, and two sets of factors can give
// the same one. For 4:2:2, 2x1 over 1x1 (2111) and 2x2 over 1x2 (2212) both halve the width alone,
// so either is accepted.
std::set<unsigned> SamplingOf(const std::string& pixFmt) {
  if (pixFmt == "yuvj420p" || pixFmt == "yuv420p") return {2211};
  if (pixFmt == "yuvj422p" || pixFmt == "yuv422p") return {2111, 2212};
  if (pixFmt == "yuvj440p" || pixFmt == "yuv440p") return {1211, 2221};
  return {255};  // 4:4:4 and gray go through the picture path
}

std::vector<std::string> PeerFiles() {
  static const char* const kMedia[] = {
      "m1s.mpg",      "ps_mp2.mpg",   "ps_ac3.mpg",   "ps_pcm_s16be.mpg", "ps_dca.mpg",   "ps_mpeg4.mpg", "vob_mp2.vob",
      "vob_ac3.vob",  "vob_pcm_s16be.vob", "vob_dca.vob", "ts_mpeg2.ts",  "ts_mpeg4.ts",  "ts_h264.ts",
      "ts_latm.ts",   "ts_two_audio.ts", "ts_mp2_latm.ts", "ts_dts.ts",  "m2ts.m2ts",    "big.ts",       "mp4.mp4",
      "asf.asf",      "avi.avi",      "mkv.mkv",      "es.m2v",       "es.m4v",       "es.h264",
      "audio.mp3",    "audio.wav",    "audio.aac",    "jpeg_420.jpg", "jpeg_422.jpg", "jpeg_444.jpg",
      "jpeg_gray.jpg", "jpeg_progressive.jpg", "picture.bmp", "picture.png", "picture.gif", "picture.tiff"};
  std::vector<std::string> files;
  for (const char* f : kMedia) files.push_back(dettest::MediaDir() + "/" + f);
  for (const char* f : {"exif_ii.jpg", "exif_mm.jpg", "vc1.vc1"}) files.push_back(dettest::HandmadeDir() + "/" + f);
  return files;
}

// One run of rmfdetect takes all the files and prints a line for each, and line i is matched with
// file i. The path in the first column is compared too, so a missing or swapped line shows up at
// once.
TEST(DetectionPeer, RmfdetectAgreesWithFfprobe) {
  std::vector<std::string> files = PeerFiles();
  std::vector<std::string> argv = RmfdetectArgv();
  argv.insert(argv.end(), files.begin(), files.end());
  int code = -1;
  std::vector<std::string> lines = Split(RunToText(argv, &code), '\n');
  EXPECT_EQ(code, 0);
  // At least, not exactly: the newline after the last record makes Split return one more, empty
  // piece.
  ASSERT_GE(lines.size(), files.size());
  for (size_t i = 0; i < files.size(); i++) {
    SCOPED_TRACE(lines[i]);
    std::vector<std::string> f = Split(lines[i], '\t');
    // The checks below index up to f[15], so a line with another number of columns must stop the
    // test here.
    ASSERT_EQ(f.size(), 16u);
    EXPECT_EQ(f[0], files[i]);
    EXPECT_EQ(f[15], std::to_string(RM_OK));
    const bool jpeg = f[2] == "jpg";
    Json probe = Probe(files[i], jpeg);
    EXPECT_EQ(FormatNames(f[2]).count(probe["format"]["format_name"].str()), 1u)
        << probe["format"]["format_name"].str();
    EXPECT_EQ(std::stoul(f[3]), ApplicationOf(f[2]));
    const Json* video = FirstStream(probe, "video");
    const Json* audio = FirstStream(probe, "audio");
    // A dash means rmfdetect named no codec, and then there is nothing to compare with ffprobe.
    if (f[4] != "-") {
      ASSERT_NE(video, nullptr);
      EXPECT_EQ(CodecNames(f[4]).count((*video)["codec_name"].str()), 1u) << (*video)["codec_name"].str();
    }
    if (f[5] != "-") {
      // the track taken: the first, or a later LATM one that replaced it
      ASSERT_NE(audio, nullptr);
      bool any = false;
      for (const Json& s : probe["streams"].items)
        any = any || (s["codec_type"].str() == "audio" && CodecNames(f[5]).count(s["codec_name"].str()));
      EXPECT_TRUE(any) << f[5];
    }
    const unsigned long ms = std::stoul(f[6]);
    // Zero means no duration was found, so the comparison is skipped. SystemStreamsHaveDurations
    // below makes sure that this does not hide a lost duration in its files.
    if (ms) {
      const double peer = probe["format"]["duration"].number() * 1000.0;
      // A peer duration of 2000 ms accepts 1900 to 2100.
      EXPECT_LE(std::fabs(peer - static_cast<double>(ms)), 100.0) << "ffprobe " << peer;
    }
    if (jpeg) {
      ASSERT_NE(video, nullptr);
      EXPECT_EQ(f[7], (*video)["width"].text);
      EXPECT_EQ(f[8], (*video)["height"].text);
      EXPECT_EQ(SamplingOf((*video)["pix_fmt"].str()).count(std::stoul(f[9])), 1u) << (*video)["pix_fmt"].str();
      std::string orientation = probe["frames"].at(0)["tags"]["Orientation"].str();
      // A picture without the tag gives empty text, and stoul would throw on that. It counts as 1,
      // the Exif value for upright, which is also what rmfdetect must print.
      unsigned expected = orientation.empty() ? 1 : static_cast<unsigned>(std::stoul(orientation));
      EXPECT_EQ(std::stoul(f[10]), expected);
    }
    // The first presentation time of a system stream, as ffprobe's start.
    const unsigned long start = std::stoul(f[11]);
    // Application 1 is the group of system streams. The start time of other files is not compared.
    if (ApplicationOf(f[2]) == 1) {
      const double peer = probe["format"]["start_time"].number() * 1000.0;
      EXPECT_LE(std::fabs(peer - static_cast<double>(start)), 100.0) << "ffprobe " << peer;
    }
    EXPECT_EQ(std::stoul(f[12]), PictureKindOf(f[2]));
    EXPECT_EQ(std::stoul(f[13]), StreamTypeOf(f[2]));
    EXPECT_EQ(f[14], files[i].find(".mkv") != std::string::npos ? "5" : "1");
  }
}

// Covers what the comparison with ffprobe lets pass: there a duration of 0 is skipped, here it
// fails.
TEST(DetectionPeer, SystemStreamsHaveDurations) {
  std::vector<std::string> argv = RmfdetectArgv();
  for (const char* f : {"m1s.mpg", "ps_ac3.mpg", "vob_dca.vob", "ts_h264.ts", "m2ts.m2ts", "big.ts", "asf.asf"})
    argv.push_back(dettest::MediaDir() + "/" + f);
  for (const std::string& line : Split(RunToText(argv), '\n')) {
    // The empty piece after the final newline is no record and would fail the column count.
    if (line.empty()) continue;
    std::vector<std::string> f = Split(line, '\t');
    ASSERT_EQ(f.size(), 16u);
    EXPECT_GT(std::stoul(f[6]), 1500u) << line;
  }
}

TEST(DetectionPeer, UnreadableFileExitsNonZero) {
  std::vector<std::string> argv = RmfdetectArgv();
  // The good file goes first, so the missing one must be lines[1]. Exit code 1 then shows that one
  // unreadable file is enough to fail the run, even after a success.
  argv.push_back(dettest::MediaDir() + "/ts_mpeg2.ts");
  argv.push_back(dettest::ScratchDir() + "/missing.ts");
  int code = 0;
  std::vector<std::string> lines = Split(RunToText(argv, &code), '\n');
  EXPECT_EQ(code, 1);
  ASSERT_GE(lines.size(), 2u);
  // The tabs on both sides make this match a whole column, not a part of the path.
  EXPECT_NE(lines[1].find("\tunreadable\t"), std::string::npos) << lines[1];
}

// The demultiplexer's bytes of one stream against ffmpeg's stream copy.
void Collect(const RMuint8* chunk, RMuint32 size, RMuint64, RMuint32, RMuint32 kind, RMuint32, RMuint32,
             void* context) {
  // The context is the pair set up in DemuxKind: the wanted kind first, the bytes gathered so far
  // second. Chunks of other kinds are dropped.
  auto* out = static_cast<std::pair<RMuint32, std::string>*>(context);
  if (kind == out->first) out->second.append(reinterpret_cast<const char*>(chunk), size);
}

// Feeds the file in pieces of 512 bytes, the last one shorter. That is no multiple of 188, so
// transport packets are split between calls: the first piece ends 136 bytes into the third packet.
// The demultiplexer has to carry such remains over for the bytes to match.
std::string DemuxKind(const std::string& file, RMuint32 type, RMuint32 kind) {
  std::vector<unsigned char> data = dettest::ReadAll(file);
  RMvdemux demux = nullptr;
  EXPECT_EQ(RMCreateVdemux(&demux, type), RM_OK);
  std::pair<RMuint32, std::string> out(kind, std::string());
  RMvdemuxSetVideoStream(demux, 0, 0);
  // The demultiplexer holds a pointer to the local pair from here on, so it must be deleted before
  // the function ends.
  RMvdemuxSetCallbackData(demux, Collect, &out);
  for (size_t at = 0; at < data.size(); at += 512)
    RMvdemuxDemux(demux, data.data() + at, static_cast<RMuint32>(std::min<size_t>(512, data.size() - at)), 0);
  RMDeleteVdemux(demux);
  return out.second;
}

TEST(DetectionPeer, ElementaryStreamsMatchFfmpegStreamCopy) {
  struct Case {
    const char* file;
    RMuint32 type, kind;
    const char* map;
    const char* format;
  };
  const Case cases[] = {
      {"ts_mpeg2.ts", RM_VDEMUX_TYPE_TS188, RM_VDEMUX_KIND_VIDEO, "0:v:0", "mpeg2video"},
      {"ts_mpeg2.ts", RM_VDEMUX_TYPE_TS188, RM_VDEMUX_KIND_AUDIO, "0:a:0", "mp2"},
      {"ps_ac3.mpg", RM_VDEMUX_TYPE_PS, RM_VDEMUX_KIND_VIDEO, "0:v:0", "mpeg2video"},
      {"ps_ac3.mpg", RM_VDEMUX_TYPE_PS, RM_VDEMUX_KIND_AUDIO, "0:a:0", "ac3"},
      {"vob_dca.vob", RM_VDEMUX_TYPE_VOB, RM_VDEMUX_KIND_AUDIO, "0:a:0", "dts"},
      {"m1s.mpg", RM_VDEMUX_TYPE_M1S, RM_VDEMUX_KIND_VIDEO, "0:v:0", "mpeg1video"},
  };
  for (const Case& c : cases) {
    const std::string path = dettest::MediaDir() + "/" + c.file;
    // The map picks one stream, "-c copy" passes its data on without encoding it again, and the
    // raw format adds no container, so the output can be compared byte for byte.
    std::string peer = RunToText({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", c.map, "-c", "copy", "-f",
                                  c.format, "-"});
    // If ffmpeg fails its output is empty, and an empty result on our side would then count as a
    // match.
    ASSERT_FALSE(peer.empty()) << c.file;
    const std::string ours = DemuxKind(path, c.type, c.kind);
    EXPECT_EQ(ours.size(), peer.size()) << c.file << " " << c.map;
    // Compared inside EXPECT_TRUE so that a mismatch does not print both streams in full. The size
    // check above gives the first hint of what went wrong.
    EXPECT_TRUE(ours == peer) << c.file << " " << c.map;
  }
}

}  // namespace
