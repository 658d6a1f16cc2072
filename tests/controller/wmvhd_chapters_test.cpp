// The chapter logic of a WMV-HD disc GUI on a disc made by the disc tool:
// chapter positions, the start of a media, chapter stepping, the chapter
// and title repeat and the time search popup, each seek as the player gets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "controller_fixture.h"
#include "info_table.h"

#ifndef KV_MAKE_WMVHD_DISC
#error "KV_MAKE_WMVHD_DISC must name the disc tool"
#endif

namespace {

using controllertest::ControllerTest;
namespace fs = std::filesystem;

// A command carrying this key and a parameter is what DiscPlayer records as a seek, with the
// parameter read as the target time.
constexpr RMremoteKey kGoTo = 56;

// The tool's disc (its media files left empty), made once for the suite.
const std::string& ToolDisc() {
  // The lambda runs at the first call only, so SetUp of every test and the final clean-up see the
  // same directory. An empty string stands for a tool run that did not exit with code 0; SetUp
  // turns it into a test failure.
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kvchapters-XXXXXX";
    const std::string d = ::mkdtemp(tmpl) ? tmpl : "";
    kv::RunOptions o;
    o.timeoutMs = 120000;
    const kv::RunResult r = kv::Run({"python3", KV_MAKE_WMVHD_DISC, d + "/disc", "--no-media"}, o);
    if (r.status.kind != kv::ExitStatus::Kind::Exited || r.status.code != 0) return std::string();
    return d + "/disc";
  }();
  return dir;
}

// A player whose stream positions are the chapter times themselves.
class DiscPlayer : public controllertest::KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  // The seek is recorded before the answer is given, so a test that sets `answer` to RM_ERROR
  // still sees the attempt in `seeks`.
  RMstatus InterpretCommand(RMremoteKey key, void* parameter) override {
    if (key == kGoTo && parameter) seeks.push_back(*static_cast<RMuint32*>(parameter));
    return answer;
  }
  // The total time is 2 for any media. A seek position query succeeds without writing to the
  // words, so the caller finds there what it passed in; with `positions` false the same query
  // fails.
  RMstatus GetInfo(typeKelvaroMessage query, void* data) override {
    auto* words = static_cast<RMuint32*>(data);
    if (query == KELVARO_MESSAGE_TOTAL_TIME) words[0] = 2;
    else if (query != KELVARO_MESSAGE_SEEK_POSITION || !positions) return RM_ERROR;
    return RM_OK;
  }
  RMstatus GetCurrentAudioStream(RMuint8* stream) override {
    *stream = 2;
    return RM_OK;
  }
  std::vector<RMuint32> seeks;
  // Returned for every command, whatever its key; set to RM_ERROR to play a player that refuses a
  // seek.
  RMstatus answer = RM_OK;
  bool positions = true;
};

// Each test works on its own copy of the tool's disc under /mnt, so what one test changes there
// cannot reach the next. OnDisc must be called first in a test: it fills nav_ and the media and
// chapter ids.
class DiscChapters : public ControllerTest {
 protected:
  static void TearDownTestSuite() {
    std::error_code ec;
    // ToolDisc answers the "disc" directory inside the temporary one, so its parent has to go. The
    // error code overload keeps a failed removal from throwing.
    if (!ToolDisc().empty()) fs::remove_all(fs::path(ToolDisc()).parent_path(), ec);
  }
  void SetUp() override {
    ControllerTest::SetUp();
    ASSERT_FALSE(ToolDisc().empty()) << "make_wmvhd_disc failed";
    fs::copy(ToolDisc(), tree_.Host("/mnt"), fs::copy_options::recursive);
  }
  void TearDown() override {
    // player_ is a member of this class and is destroyed before the base's ctx_, so the context
    // must let go of it before the base tears down.
    ctx_.player = nullptr;
    ControllerTest::TearDown();
  }
  // The disc GUI running, its feature the sequence's current media.
  RMkelvaroGui& OnDisc() {
    RMkelvaroGui& gui = Started();
    nav_ = gui.Navigation();
    testing::internal::CaptureStdout();
    // The requirements check comes before InitializeWMVHD, and the ids are looked up after both,
    // once the disc's medias are known to the navigation.
    EXPECT_EQ(nav_->CheckWMVHDRequirements(0), RM_OK);
    EXPECT_EQ(gui.InitializeWMVHD(), RM_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nav_->m_wmvhdMode, 1);
    feature_ = MediaId("Feature");
    trailer_ = MediaId("Trailer");
    EXPECT_EQ(nav_->GetChapterId(feature_, 1, &first_), RM_OK);
    EXPECT_EQ(nav_->GetChapterId(feature_, 2, &second_), RM_OK);
    ctx_.player = &player_;
    // No playback is run; these two fields put the feature in the state of a playing media, which
    // the chapter functions look at. With `active` at 0 a chapter step is refused.
    gui.mediaSequence.active = 1;
    gui.mediaSequence.current = feature_;
    return gui;
  }
  // An unknown name marks the test as failed and answers 0, but lets it run on, so later failures
  // in the same test may only follow from this one.
  RMuint32 MediaId(const std::string& name) {
    guiMediaType* medias[GUI_MAX_MEDIA] = {};
    RMuint16 n = 0;
    nav_->GetMediaFiles(medias, &n);
    for (RMuint16 i = 0; i < n; ++i)
      if (medias[i] && medias[i]->name && name == medias[i]->name) return medias[i]->id;
    ADD_FAILURE() << name;
    return 0;
  }
  // Seeks sent by one call.
  std::vector<RMuint32> Seeks(const std::function<void()>& call) {
    // Clearing first makes the answer hold the seeks of this call alone. `call` must not capture
    // standard output itself, since gtest allows one such capture at a time.
    player_.seeks.clear();
    testing::internal::CaptureStdout();
    call();
    testing::internal::GetCapturedStdout();
    return player_.seeks;
  }
  using Times = std::vector<RMuint32>;

  DiscPlayer player_{&ctx_};
  RMkelvaroGuiNavigation* nav_ = nullptr;
  // Ids as the navigation gives them, not positions: first_ belongs to chapter 1 of the feature
  // and second_ to chapter 2.
  RMuint32 feature_ = 0, trailer_ = 0, first_ = 0, second_ = 0;
};

TEST_F(DiscChapters, BoundariesComeFromThePlayerAndAMediaStartsWhereItShould) {
  RMkelvaroGui& gui = OnDisc();
  RMuint32 seek = 0;
  // 99 is a marker no chapter of this disc has. It must survive the failing query and then be
  // replaced by 1, the start of chapter 2.
  nav_->SetChapterSeekTime(feature_, second_, 99);
  player_.positions = false;  // a chapter whose query fails keeps its time
  EXPECT_EQ(gui.SetChapterBoundaries(feature_), RM_OK);
  EXPECT_EQ(nav_->GetChapterSeekTime(feature_, second_, &seek), RM_OK);
  EXPECT_EQ(seek, 99u);
  player_.positions = true;
  EXPECT_EQ(gui.SetChapterBoundaries(feature_), RM_OK);
  EXPECT_EQ(nav_->GetChapterSeekTime(feature_, second_, &seek), RM_OK);
  EXPECT_EQ(seek, 1u);
  EXPECT_EQ(gui.SetChapterBoundaries(trailer_), RM_ERROR);  // no chapters

  // The last three numbers of a row are flags or times rather than ids: a non-zero resumeMedia
  // means the feature, and a non-zero chapterAfter expects second_ instead of first_.
  struct Case {
    const char* name;
    RMuint32 chapter, resumeMedia, resumeTime;
    Times seeks;
    RMuint32 chapterAfter;
  } cases[] = {
      {"from its start", 0, 0, 0, {}, 0},
      {"at a chosen chapter", 0, 0, 0, {1}, 1},
      {"where the menu left it", 0, 1, 1, {1}, 1},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    // The row's name picks the chosen chapter, because second_ is known only at run time.
    gui.mediaSequence.chapter = std::string(c.name) == "at a chosen chapter" ? second_ : 0;
    gui.menuResumeMedia = c.resumeMedia ? feature_ : 0;
    gui.menuResumeTime = c.resumeTime;
    // A start from the beginning sends no seek. Resuming at time 1 seeks to 1, and as chapter 2
    // starts there the sequence must end up on second_.
    EXPECT_EQ(Seeks([&] { EXPECT_EQ(gui.InitPlayingMedia(feature_), RM_OK); }), c.seeks);
    EXPECT_EQ(gui.mediaSequence.chapter, c.chapterAfter ? second_ : first_);
    // The resume point serves one start; left in place it would move the next start of the feature
    // as well.
    EXPECT_EQ(gui.menuResumeMedia, 0u);
    EXPECT_EQ(gui.menuResumeTime, 0u);
    guiMediaType media{};
    ASSERT_EQ(nav_->GetMedia(feature_, &media), RM_OK);
    // Both the duration and the audio stream are the player's answers, stored in the navigation
    // when the media starts.
    EXPECT_EQ(media.duration, 2u);
    RMuint8 stream = 0;
    EXPECT_EQ(nav_->GetMediaAudioStream(feature_, &stream), RM_OK);
    EXPECT_EQ(stream, 2);
  }
}

TEST_F(DiscChapters, RepeatCyclesChapterTitleOff) {
  RMkelvaroGui& gui = OnDisc();
  // Argument 1 steps to the next mode and 0 switches off. Success is answered with
  // RM_KEY_NOT_HANDLED, so RM_ERROR is the sign that nothing changed.
  EXPECT_EQ(gui.HandleWMVHDRepeat(0), RM_ERROR);  // already off
  const struct {
    RMuint32 mode;
    const char* text;
  } steps[] = {{2, "CHAPTER"}, {3, "TITLE"}, {0, "OFF"}, {2, "CHAPTER"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ(gui.HandleWMVHDRepeat(1), RM_KEY_NOT_HANDLED);
    EXPECT_EQ(gui.mediaSequence.repeat, s.mode);
    EXPECT_STREQ(gui.mediaRepeatText, s.text);
  }
  // The loop ends in chapter repeat, so this goes from 2 straight to 0 without passing through
  // title repeat.
  EXPECT_EQ(gui.HandleWMVHDRepeat(0), RM_KEY_NOT_HANDLED);
  EXPECT_EQ(gui.mediaSequence.repeat, 0u);
  EXPECT_STREQ(gui.mediaRepeatText, "OFF");
  // The trailer cannot be skipped: no repeat.
  gui.mediaSequence.current = trailer_;
  EXPECT_EQ(gui.HandleWMVHDRepeat(1), RM_ERROR);
  EXPECT_EQ(gui.mediaSequence.repeat, 0u);
  nav_->m_wmvhdMode = 0;
  EXPECT_EQ(gui.HandleWMVHDRepeat(1), RM_ERROR);
}

TEST_F(DiscChapters, RepeatAtTheEndAndWithinTheMedia) {
  RMkelvaroGui& gui = OnDisc();
  // Sets the chapter starts to 0 and 1, the values the expected seeks below are made of.
  Seeks([&] { gui.SetChapterBoundaries(feature_); });
  // RM_PENDING means a seek was sent and accepted, so playback goes on. RM_ERROR covers both no
  // repeat being due, which keeps the mode, and a refused seek, which sets it to 0.
  struct Case {
    const char* name;
    RMuint32 repeat, chapter;
    RMstatus answer, status;
    Times seeks;
    RMuint32 repeatAfter;
  } cases[] = {
      {"title restarts the first chapter", 3, 2, RM_OK, RM_PENDING, {0}, 3},
      {"chapter repeat in the last chapter", 2, 2, RM_OK, RM_PENDING, {1}, 2},
      {"chapter repeat before the last", 2, 1, RM_OK, RM_ERROR, {}, 2},
      {"a refused seek ends the repeat", 3, 1, RM_ERROR, RM_ERROR, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui.mediaSequence.repeat = c.repeat;
    gui.mediaSequence.chapter = c.chapter == 1 ? first_ : second_;
    player_.answer = c.answer;
    RMstatus status = RM_OK;
    EXPECT_EQ(Seeks([&] { status = gui.CheckWMVHDRepeat(); }), c.seeks);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(gui.mediaSequence.repeat, c.repeatAfter);
  }
  // The last row left the player refusing; the checks below need it to accept seeks again.
  player_.answer = RM_OK;
  // Chapter repeat inside the media: back to the chapter's start once the
  // next chapter is reached.
  gui.mediaSequence.repeat = 2;
  gui.mediaSequence.chapter = first_;
  gui.fileInfo.playTime = 0;
  EXPECT_EQ(Seeks([&] { gui.CheckWMVHDChapterRepeat(); }), Times{});
  // Chapter 2 starts at 1, so this is the first time at which chapter 1 is over, and the seek goes
  // to 0.
  gui.fileInfo.playTime = 1;
  EXPECT_EQ(Seeks([&] { gui.CheckWMVHDChapterRepeat(); }), Times{0});
}

TEST_F(DiscChapters, ChapterStepsSeekToTheNeighbour) {
  RMkelvaroGui& gui = OnDisc();
  Seeks([&] { gui.SetChapterBoundaries(feature_); });
  // The rows vary only the play time, so that decides the chapter stepped from: 0 lies in chapter
  // 1 and 1 in chapter 2. Past either end there is no neighbour, hence an error and no seek.
  struct Case {
    RMuint32 playTime;
    RMuint8 forward;
    RMstatus status;
    Times seeks;
  } cases[] = {{0, 1, RM_OK, {1}}, {1, 1, RM_ERROR, {}}, {1, 0, RM_OK, {0}}, {0, 0, RM_ERROR, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.playTime) + (c.forward ? " forward" : " back"));
    gui.fileInfo.playTime = c.playTime;
    RMstatus status = RM_OK;
    EXPECT_EQ(Seeks([&] { status = gui.PlayMediaChapterFromList(feature_, c.forward); }), c.seeks);
    EXPECT_EQ(status, c.status);
  }
  gui.mediaSequence.active = 0;
  EXPECT_EQ(gui.PlayMediaChapterFromList(feature_, 1), RM_ERROR);
}

TEST_F(DiscChapters, TimeSearchTakesATimeOrThreeDigitsOfAChapter) {
  RMkelvaroGui& gui = OnDisc();
  RMuint32 popupId = 0;
  ASSERT_EQ(nav_->GetObjectIdByName("ListPopup", &popupId), RM_OK);
  guiPopupType popup{};
  ASSERT_EQ(nav_->GetPopup(popupId, &popup), RM_OK);
  ASSERT_GE(popup.nbStrings, 5);
  // The entries are shared with the navigation, so the loop's text pointers reach WMVHDSearch. The
  // old ones are kept to be put back, as the loop's buffers end with each round.
  RMascii* const kept[2] = {popup.strings[0]->part.text, popup.strings[2]->part.text};
  // A time other than zero wins: the first row seeks to 1 although chapter 001 starts at 0. With a
  // zero time the chapter decides. In "p02", 'p' - '0' is 64, and 6402 is 25 * 256 + 2, which cut
  // to eight bits would pass for chapter 2.
  struct Case {
    const char* time;
    const char* chapter;
    RMstatus status;
    Times seeks;
  } cases[] = {
      {"00:00:01", "001", RM_OK, {1}},
      {"00:00:00", "002", RM_OK, {1}},
      {"00:00:00", "001", RM_OK, {0}},
      {"00:00:00", "003", RM_ERROR, {}},  // no third chapter
      {"00:00:00", "0a2", RM_ERROR, {}},  // not a number
      {"00:00:00", "p02", RM_ERROR, {}},  // read as digits it would be 6402: chapter 2
      {"00:00:00", "2", RM_ERROR, {}},
      {"", "", RM_ERROR, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.time) + "/" + c.chapter);
    char time[16], chapter[16];
    std::snprintf(time, sizeof time, "%s", c.time);
    std::snprintf(chapter, sizeof chapter, "%s", c.chapter);
    popup.strings[0]->part.text = time;
    popup.strings[2]->part.text = chapter;
    // The search takes its text from the current object, which has to be the popup.
    nav_->m_currentObject = popupId;
    RMstatus status = RM_OK;
    EXPECT_EQ(Seeks([&] { status = gui.WMVHDSearch(); }), c.seeks);
    EXPECT_EQ(status, c.status);
  }
  popup.strings[0]->part.text = kept[0];
  popup.strings[2]->part.text = kept[1];
  nav_->m_currentObject = nav_->m_currentPage;  // not issued by a popup
  EXPECT_EQ(Seeks([&] { EXPECT_EQ(gui.WMVHDSearch(), RM_ERROR); }), Times{});
}

TEST_F(DiscChapters, InformationShowsTimeChapterAndRepeat) {
  // The table goes into the tree before OnDisc starts the GUI, so that the lookup by name can find
  // it.
  controllertest::AddInfoTable(tree_, 12);
  RMkelvaroGui& gui = OnDisc();
  ASSERT_EQ(nav_->GetObjectIdByName(controllertest::kInfoTableName, &gui.infoTable), RM_OK);
  Seeks([&] { gui.SetChapterBoundaries(feature_); });
  // The chapter item shows the current chapter and, in brackets, the number of chapters, both with
  // two digits.
  struct Case {
    RMuint32 playTime;
    const char *time, *chapter;
  } cases[] = {{0, "00:00:00", "01 (02)"}, {1, "00:00:01", "02 (02)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    gui.fileInfo.playTime = c.playTime;
    EXPECT_EQ(gui.UpdateWMVHDInfo(), RM_OK);
    EXPECT_STREQ(controllertest::TableItem(nav_, gui.infoTable, 5).text, c.time);
    EXPECT_STREQ(controllertest::TableItem(nav_, gui.infoTable, 7).text, c.chapter);
    EXPECT_STREQ(controllertest::TableItem(nav_, gui.infoTable, 11).text, "OFF");
  }
  EXPECT_EQ(gui.HandleWMVHDRepeat(1), RM_KEY_NOT_HANDLED);
  // The new repeat mode is looked for in the table only after another update.
  EXPECT_EQ(gui.UpdateWMVHDInfo(), RM_OK);
  EXPECT_STREQ(controllertest::TableItem(nav_, gui.infoTable, 11).text, "CHAPTER");
  nav_->m_wmvhdMode = 0;
  EXPECT_EQ(gui.UpdateWMVHDInfo(), RM_ERROR);
}

}  // namespace
