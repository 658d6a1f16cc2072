// A program stream opened as a picture: what the decoder modules receive
// through the whole chain (detection, the loop, the hooks) equals ffmpeg's
// stream copy.
#include "common/process_runner.h"
#include "file_player_fixture.h"

namespace {

using namespace fileplayertest;

class FilePlayerPeer : public FilePlayerRun {
 protected:
  // "-c copy" takes the packets out of the container without encoding them again, so the bytes can
  // be compared exactly. A failed or timed-out run gives an empty string, which the test rejects
  // before it opens the player.
  std::string Copy(const std::string& host, const char* map, const char* format) {
    const std::string out = tree_->Path("/tmp/ffmpeg-copy");
    kv::RunOptions o;
    o.stderrPath = "/dev/null";
    o.timeoutMs = 60000;
    kv::RunResult r = kv::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", host, "-map", map, "-c", "copy",
                               "-f", format, "-y", out},
                              o);
    return r.status.Ok() ? ReadFile(out) : std::string();
  }
  std::string Sha(const std::string& bytes) {
    // 64 hex digits plus the terminating zero.
    char hex[65];
    sim_sha256_hex(bytes.data(), bytes.size(), hex);
    return hex;
  }
};

TEST_F(FilePlayerPeer, ProgramStreamModulesGetWhatFfmpegCopies) {
  const std::string host = std::string(KV_DETECT_MEDIA_DIR) + "/ps_mp2.mpg";
  tree_->Write("/m/ps.mpg", ReadFile(host));
  const std::string video = Copy(host, "0:v:0", "mpeg2video");
  const std::string audio = Copy(host, "0:a:0", "mp2");
  ASSERT_FALSE(video.empty());
  ASSERT_FALSE(audio.empty());
  ASSERT_EQ(Open("/m/ps.mpg", 3), RM_OK);
  // The comparison needs the whole stream, so the run must reach its own end. Stopping it earlier
  // would leave the modules with only part of the data.
  ASSERT_TRUE(WaitFor([&] { return player_->m_endOfStream.load() != 0; }));
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_TRUE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_EOS));
  sim_rua_module_info v{}, a{};
  // Module 40 takes the video and 41 the audio. Byte counts are compared before hashes, so a
  // failure tells lost or extra data from data of the right length with wrong contents.
  sim_rua_module_info_get(decoder_->GetRUAInstance(), 40, &v);
  sim_rua_module_info_get(decoder_->GetRUAInstance(), 41, &a);
  EXPECT_EQ(v.bytes, video.size());
  EXPECT_EQ(v.sha256, Sha(video));
  EXPECT_EQ(a.bytes, audio.size());
  EXPECT_EQ(a.sha256, Sha(audio));
}

}  // namespace
