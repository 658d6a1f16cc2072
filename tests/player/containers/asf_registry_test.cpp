// The ASF handle registry and its queries: live handles answer from their
// source, stale and unknown ones answer RM_ERROR without being touched,
// language names are copied whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "containers_test_support.h"
#include "rmsampleplayer.h"

namespace {

// A source with no file behind it. Its two tracks have stream numbers 2 and 5, unlike their
// indexes 0 and 1, so a test can tell which of the two a query returned.
class FakeSource : public kv_sp::SampleSource {
 public:
  FakeSource() {
    info_.hasVideo = true;
    info_.audioTracks = 2;
    info_.audio.push_back({2, sptest::Utf16("en")});
    // 300 + 2 = 302 characters, long enough to show a name that was cut off or overwritten.
    info_.audio.push_back({5, sptest::Utf16(std::string(300, 'x') + "yz")});
  }
  RMstatus Open() override { return RM_OK; }
  const kv_sp::SourceInfo& Info() const override { return info_; }
  RMint32 Next(kv_sp::Sample*) override { return 0; }
  RMstatus SeekSeconds(RMuint32) override { return RM_OK; }
  RMstatus SeekPosition(RMuint32 seconds, RMuint32* position) const override {
    // Above 100 the fake refuses and leaves *position unwritten. Up to there, integer division
    // rounds down to a multiple of ten: 37 / 10 * 10 = 30.
    if (seconds > 100) return RM_ERROR;
    *position = seconds / 10 * 10;
    return RM_OK;
  }
  RMstatus SelectAudio(RMuint32 index) override {
    // A refused index leaves the earlier selection in place.
    if (index >= 2) return RM_ERROR;
    selected_ = index;
    return RM_OK;
  }
  RMuint32 SelectedAudio() const override { return selected_.load(); }

 private:
  kv_sp::SourceInfo info_;
  std::atomic<RMuint32> selected_{0};
};

TEST(AsfRegistry, LiveHandleAnswersFromItsSource) {
  FakeSource source;
  void* h = kv_sp::AsfRegister(&source);
  ASSERT_NE(h, nullptr);
  RMuint32 v = 0;
  EXPECT_EQ(asf_get_real_seek_position(h, 37, &v), RM_OK);
  EXPECT_EQ(v, 30u);
  EXPECT_EQ(asf_get_real_seek_position(h, 200, &v), RM_ERROR);
  // The answer is the stream number of the selected track: index 0 gives 2, and index 1 further
  // down gives 5.
  EXPECT_EQ(asf_get_current_audio_stream(h, &v), RM_OK);
  EXPECT_EQ(v, 2u);
  ASSERT_EQ(source.SelectAudio(1), RM_OK);
  EXPECT_EQ(asf_get_current_audio_stream(h, &v), RM_OK);
  EXPECT_EQ(v, 5u);

  asf_language_record r{};
  r.stream_number = 2;
  ASSERT_EQ(asf_get_audio_languageId(h, &r), RM_OK);
  // The length counts bytes, not characters. It is passed explicitly because the UTF-16 text holds
  // zero bytes that would end a C string early.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.text), r.length), sptest::Utf16("en"));
  r.stream_number = 5;
  ASSERT_EQ(asf_get_audio_languageId(h, &r), RM_OK);
  ASSERT_EQ(r.length, 604u);  // 302 characters, whole
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.text), r.length), source.Info().audio[1].language);
  // No track has stream number 3, so the lookup has to fail rather than fall back to another
  // track.
  r.stream_number = 3;
  EXPECT_EQ(asf_get_audio_languageId(h, &r), RM_ERROR);
  kv_sp::AsfUnregister(h);
}

TEST(AsfRegistry, StaleUnknownAndNullHandlesAnswerError) {
  asf_language_record r{};
  RMuint32 v = 0;
  const RMuint8* text = nullptr;
  void* stale = nullptr;
  {
    // The source is on the heap so that it can be destroyed while its handle value lives on in
    // `stale`.
    auto source = std::make_unique<FakeSource>();
    stale = kv_sp::AsfRegister(source.get());
    r.stream_number = 5;
    ASSERT_EQ(asf_get_audio_languageId(stale, &r), RM_OK);
    text = r.text;
    kv_sp::AsfUnregister(stale);
  }  // the source is gone: the text was a copy
  EXPECT_EQ(text[0], 'x');
  // Byte 603 is the last of 604, the high byte of the final UTF-16LE 'z', so the copy is checked
  // to its very end.
  EXPECT_EQ(text[603], 0);
  int local = 0;
  // An unregistered handle, null, the address of an unrelated object, and an address with no
  // object behind it. The last two can only be refused by looking the value up, not by reading
  // through it.
  void* unknown[] = {stale, nullptr, &local, reinterpret_cast<void*>(static_cast<std::uintptr_t>(1))};
  for (void* h : unknown) {
    EXPECT_EQ(asf_get_real_seek_position(h, 1, &v), RM_ERROR);
    EXPECT_EQ(asf_get_current_audio_stream(h, &v), RM_ERROR);
    EXPECT_EQ(asf_get_audio_languageId(h, &r), RM_ERROR);
  }
  kv_sp::AsfUnregister(stale);  // twice: nothing happens
  FakeSource a, b;
  void* ha = kv_sp::AsfRegister(&a);
  void* hb = kv_sp::AsfRegister(&b);
  EXPECT_NE(ha, hb);
  // A new handle must not take the value of the unregistered one, or the old holder would get
  // answers from a source it never registered.
  EXPECT_NE(ha, stale);
  kv_sp::AsfUnregister(ha);
  EXPECT_EQ(asf_get_current_audio_stream(ha, &v), RM_ERROR);
  EXPECT_EQ(asf_get_current_audio_stream(hb, &v), RM_OK);
  kv_sp::AsfUnregister(hb);
  EXPECT_EQ(asf_get_current_audio_stream(hb, nullptr), RM_ERROR);
  EXPECT_EQ(kv_sp::AsfRegister(nullptr), nullptr);
}

// Queries from another thread while the run reads, switches audio and
// finally unregisters and destroys its source.
TEST(AsfRegistry, QueriesRaceARunSafely) {
  sptest::Opened o(sptest::Container::kAsf, sptest::MediaPath("asf_two_audio.asf"));
  ASSERT_EQ(o.status, RM_OK);
  void* h = kv_sp::AsfRegister(o.source.get());
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  // The thread captures locals by reference, so it has to be joined before the test returns.
  std::thread queries([&] {
    while (!stop.load()) {
      RMuint32 v = 0;
      asf_language_record r{};
      r.stream_number = 2;
      // Only an answer with one of the two valid stream numbers counts, so a torn or stray value
      // would not advance the counter.
      if (asf_get_current_audio_stream(h, &v) == RM_OK && (v == 2 || v == 3)) answered++;
      if (asf_get_audio_languageId(h, &r) == RM_OK) {
        // "en" is two UTF-16 characters, hence four bytes.
        EXPECT_EQ(r.length, 4u);
      }
      asf_get_real_seek_position(h, 1, &v);
    }
  });
  kv_sp::Sample s;
  // The track changes every ten samples: samples 0 to 9 select track 0, 10 to 19 track 1, 20 to 29
  // track 0 again.
  for (int i = 0; i < 200 && o.source->Next(&s) > 0; i++) o.source->SelectAudio(static_cast<RMuint32>(i / 10 % 2));
  while (answered.load() < 10) std::this_thread::yield();
  // Ten answers have been counted by now, so the queries did overlap the live handle.
  // Unregistering has to come before the reset, or a query could reach a destroyed source.
  kv_sp::AsfUnregister(h);
  o.source.reset();
  RMuint32 v = 0;
  EXPECT_EQ(asf_get_current_audio_stream(h, &v), RM_ERROR);
  // Stopped only after the source is destroyed, so the thread may still be querying the dead
  // handle in between.
  stop = true;
  queries.join();
}

// A real ASF file: stream numbers and language names of its audio streams.
TEST(AsfRegistry, AsfFileAnswersStreamsAndLanguages) {
  sptest::Opened o(sptest::Container::kAsf, sptest::MediaPath("asf_two_audio.asf"));
  ASSERT_EQ(o.status, RM_OK);
  void* h = kv_sp::AsfRegister(o.source.get());
  const kv_sp::SourceInfo& info = o.source->Info();
  ASSERT_EQ(info.audio.size(), 2u);
  RMuint32 v = 0;
  ASSERT_EQ(asf_get_current_audio_stream(h, &v), RM_OK);
  EXPECT_EQ(v, info.audio[0].streamNumber);
  ASSERT_EQ(o.source->SelectAudio(1), RM_OK);
  ASSERT_EQ(asf_get_current_audio_stream(h, &v), RM_OK);
  EXPECT_EQ(v, info.audio[1].streamNumber);
  const char* names[] = {"en", "fr"};
  for (int i = 0; i < 2; i++) {
    asf_language_record r{};
    r.stream_number = info.audio[static_cast<std::size_t>(i)].streamNumber;
    ASSERT_EQ(asf_get_audio_languageId(h, &r), RM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.text), r.length), sptest::Utf16(names[i]));
  }
  // 99 is no possible answer here, so the check below also shows that the position was written.
  // The real position may lie before the requested second but not after it.
  RMuint32 position = 99;
  ASSERT_EQ(asf_get_real_seek_position(h, 1, &position), RM_OK);
  EXPECT_LE(position, 1u);
  kv_sp::AsfUnregister(h);
}

}  // namespace
