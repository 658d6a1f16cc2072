// Media and chapter queries over a description with a media of no, one and
// three chapters; the short-message cache.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nav_fixture.h"

using namespace guitest;

namespace {

// Names the two pages that Description() builds, so a page renamed there has to be renamed here
// too.
const char* kRoot = "mainPage=\"Main\" initLangPage=\"Lang\" url=\"gui\"";

// Media ids by table position, chapter ids by the shared chapter counter.
constexpr RMuint32 kNone = GUI_ID_MEDIA, kOne = GUI_ID_MEDIA + 1, kThree = GUI_ID_MEDIA + 2;
constexpr RMuint32 kGone = GUI_ID_MEDIA + 5;  // not in the table
// The numbering runs on from one media to the next: None has no chapter, so O1 takes the first id
// and T1 the one after it. Adding a chapter to an earlier media would shift all ids behind it.
constexpr RMuint32 kO1 = GUI_ID_CHAPTER, kT1 = GUI_ID_CHAPTER + 1, kT2 = GUI_ID_CHAPTER + 2,
                   kT3 = GUI_ID_CHAPTER + 3;

// None leaves out duration and canskip, so the table can read their defaults, 10 and 1. The start
// times of T1 to T3 are 0, 60 and 150 seconds, and O1 starts at 5.
std::string Description() {
  const std::string media =
      "<mediaList>"
      "<media name=\"None\" file=\"none.mpg\" whenDone=\"Main\"/>"
      "<media name=\"One\" file=\"one.jpg\" whenDone=\"Main\" duration=\"00:00:20.00\"><chapterList>"
      "<chapter name=\"O1\" startTime=\"00:00:05.00\"/></chapterList></media>"
      "<media name=\"Three\" file=\"three.mpg\" whenDone=\"One\" canskip=\"FALSE\"><chapterList>"
      "<chapter name=\"T1\" startTime=\"00:00:00.00\"/><chapter name=\"T2\" startTime=\"00:01:00.00\"/>"
      "<chapter name=\"T3\" startTime=\"00:02:30.00\"/></chapterList></media>"
      "</mediaList>";
  return Doc("<screenFormat width=\"1280\" height=\"720\"/><osdPageList>" + NavPage("Main") + NavPage("Lang") +
                 "</osdPageList>" + media,
             kRoot);
}

class NavQueries : public NavTest {
 protected:
  // The base fixture is set up before Start() loads the description. A failed start prints the
  // collected output and fails the test here, before any query runs.
  void SetUp() override {
    NavTest::SetUp();
    ASSERT_EQ(Start(Description()), RM_OK) << output;
  }
};

}  // namespace

// Rows run in order: the set rows change what the later rows read.
TEST_F(NavQueries, MediaAndChapterQueries) {
  // A bare pointer that the lambdas can copy; the fixture's nav keeps the object for as long as
  // the table is used.
  RMkelvaroGuiNavigation* n = nav.get();
  // A query writes its answer through the pointer; plain answers are wrapped as 6.
  using Query = std::function<RMstatus(RMuint32*)>;
  // For methods that return their answer directly. The status is RM_OK whatever happens, so in
  // these rows the value is the one real check, and a missing media shows as 1 or 0 there.
  auto plain = [](std::function<RMuint32()> f) -> Query {
    return [f](RMuint32* v) {
      *v = f();
      return RM_OK;
    };
  };
  // The 99 is passed on whatever the status is. Refused rows expect 1 and not 99, so GetChapter
  // writes 1 to the number even when it answers RM_ERROR.
  auto number = [n](RMuint32 media, RMuint32 chapter) -> Query {
    // Copies its captures, because the query runs long after this helper has returned.
    return [=](RMuint32* v) {
      RMuint8 k = 99;
      const RMstatus s = n->GetChapter(media, chapter, &k);
      *v = k;
      return s;
    };
  };
  // Same scheme as for the chapter number but with a different result: a media that is not found
  // leaves the 99, so nothing is written on that error.
  auto stream = [n](RMuint32 media) -> Query {
    return [=](RMuint32* v) {
      RMuint8 k = 99;
      const RMstatus s = n->GetMediaAudioStream(media, &k);
      *v = k;
      return s;
    };
  };
  // The member pointer picks the field to read, so one helper serves any RMuint32 field of the
  // record.
  auto record = [n](RMuint32 media, RMuint32 guiMediaType::*field) -> Query {
    return [=](RMuint32* v) {
      // Filled anew at each run, so a row placed after SetMediaDuration sees the stored 42 instead
      // of the 20 from the description.
      guiMediaType m{};
      const RMstatus s = n->GetMedia(media, &m);
      *v = m.*field;
      return s;
    };
  };
  // Where a refused query expects this value, the row also proves that the method left the
  // caller's variable alone.
  constexpr RMuint32 kUnset = 0xdeadbeef;  // the answer word as the row left it
  // One query with the status and the value it has to give. Rows that store something ignore the
  // pointer and so expect kUnset. Because they change the navigation, a row moved to another place
  // may need another value.
  struct Row {
    const char* what;
    Query query;
    RMstatus status;
    // GetChapterByTime shows the effect of the order. With all seek times at 0, time 0 gives the
    // last chapter, T3. Once 10, 60 and 150 are stored, 59 gives T1, 60 gives T2 and 149 still T2:
    // the last chapter whose seek time is reached. Time 5 is before all of them and gives the
    // first one.
    RMuint32 value;
  } const rows[] = {
      {"count: none", plain([n] { return n->GetMediaChapterCount(kNone); }), RM_OK, 1},
      {"count: one", plain([n] { return n->GetMediaChapterCount(kOne); }), RM_OK, 1},
      {"count: three", plain([n] { return n->GetMediaChapterCount(kThree); }), RM_OK, 3},
      {"count: not found", plain([n] { return n->GetMediaChapterCount(kGone); }), RM_OK, 1},
      {"id of 1", [n](RMuint32* v) { return n->GetChapterId(kThree, 1, v); }, RM_OK, kT1},
      {"id of 3", [n](RMuint32* v) { return n->GetChapterId(kThree, 3, v); }, RM_OK, kT3},
      {"id of 0", [n](RMuint32* v) { return n->GetChapterId(kThree, 0, v); }, RM_ERROR, kUnset},
      {"id past the count", [n](RMuint32* v) { return n->GetChapterId(kThree, 4, v); }, RM_ERROR, kUnset},
      {"id of 1 without chapters", [n](RMuint32* v) { return n->GetChapterId(kNone, 1, v); }, RM_ERROR, kUnset},
      {"id of 1 of one", [n](RMuint32* v) { return n->GetChapterId(kOne, 1, v); }, RM_OK, kO1},
      {"number of the second", number(kThree, kT2), RM_OK, 2},
      {"number of another media's chapter", number(kThree, kO1), RM_ERROR, 1},
      {"number without chapters", number(kNone, kO1), RM_ERROR, 1},
      {"number of an id outside the band", number(kThree, kThree), RM_ERROR, 1},
      {"number in a media not found", number(kGone, kT1), RM_ERROR, 1},
      {"first: none", plain([n] { return n->GetMediasFirstChapterId(kNone); }), RM_OK, 1},
      {"last: none", plain([n] { return n->GetMediasLastChapterId(kNone); }), RM_OK, 1},
      {"first: one", plain([n] { return n->GetMediasFirstChapterId(kOne); }), RM_OK, kO1},
      {"last: one", plain([n] { return n->GetMediasLastChapterId(kOne); }), RM_OK, kO1},
      {"first: three", plain([n] { return n->GetMediasFirstChapterId(kThree); }), RM_OK, kT1},
      {"last: three", plain([n] { return n->GetMediasLastChapterId(kThree); }), RM_OK, kT3},
      {"last: not found", plain([n] { return n->GetMediasLastChapterId(kGone); }), RM_OK, 1},
      {"start of T2", [n](RMuint32* v) { return n->GetChapterStartTime(kThree, kT2, v); }, RM_OK, 60},
      {"start of O1", [n](RMuint32* v) { return n->GetChapterStartTime(kOne, kO1, v); }, RM_OK, 5},
      {"start in the wrong media", [n](RMuint32* v) { return n->GetChapterStartTime(kThree, kO1, v); }, RM_ERROR,
       kUnset},
      {"seek time not set yet", [n](RMuint32* v) { return n->GetChapterSeekTime(kThree, kT3, v); }, RM_OK, 0},
      // Every seek time is 0: every chapter is reached.
      {"by time, no seek times", [n](RMuint32* v) { return n->GetChapterByTime(kThree, 0, v); }, RM_OK, kT3},
      {"next of T1", [n](RMuint32* v) { return n->GetNextChapterId(kThree, kT1, v); }, RM_OK, kT2},
      {"next of the last", [n](RMuint32* v) { return n->GetNextChapterId(kThree, kT3, v); }, RM_ERROR, kUnset},
      {"next of the only one", [n](RMuint32* v) { return n->GetNextChapterId(kOne, kO1, v); }, RM_ERROR, kUnset},
      {"next of an absent id", [n](RMuint32* v) { return n->GetNextChapterId(kThree, kO1, v); }, RM_ERROR, kUnset},
      {"previous of T2", [n](RMuint32* v) { return n->GetPreviousChapterId(kThree, kT2, v); }, RM_OK, kT1},
      {"previous of the first", [n](RMuint32* v) { return n->GetPreviousChapterId(kThree, kT1, v); }, RM_ERROR,
       kUnset},
      {"previous of the only one", [n](RMuint32* v) { return n->GetPreviousChapterId(kOne, kO1, v); }, RM_ERROR,
       kUnset},
      {"previous without chapters", [n](RMuint32* v) { return n->GetPreviousChapterId(kNone, kO1, v); }, RM_ERROR,
       kUnset},
      {"media of O1", [n](RMuint32* v) { return n->GetChaptersMedia(kO1, v); }, RM_OK, kOne},
      {"media of T3", [n](RMuint32* v) { return n->GetChaptersMedia(kT3, v); }, RM_OK, kThree},
      {"media of an unknown chapter", [n](RMuint32* v) { return n->GetChaptersMedia(kT3 + 1, v); }, RM_ERROR, kUnset},
      {"media of a page id", [n](RMuint32* v) { return n->GetChaptersMedia(1, v); }, RM_ERROR, kUnset},
      {"media above the band", [n](RMuint32* v) { return n->GetChaptersMedia(2 * GUI_ID_CHAPTER + 1, v); }, RM_ERROR,
       kUnset},
      // The chapter boundaries as the playback code stores them.
      {"store T1", [n](RMuint32*) { return n->SetChapterSeekTime(kThree, kT1, 10); }, RM_OK, kUnset},
      {"store T2", [n](RMuint32*) { return n->SetChapterSeekTime(kThree, kT2, 60); }, RM_OK, kUnset},
      {"store T3", [n](RMuint32*) { return n->SetChapterSeekTime(kThree, kT3, 150); }, RM_OK, kUnset},
      {"store in the wrong media", [n](RMuint32*) { return n->SetChapterSeekTime(kOne, kT1, 7); }, RM_ERROR, kUnset},
      {"store in a media not found", [n](RMuint32*) { return n->SetChapterSeekTime(kGone, kT1, 7); }, RM_ERROR,
       kUnset},
      {"seek time of T2", [n](RMuint32* v) { return n->GetChapterSeekTime(kThree, kT2, v); }, RM_OK, 60},
      {"seek time of T1 kept", [n](RMuint32* v) { return n->GetChapterSeekTime(kThree, kT1, v); }, RM_OK, 10},
      {"by time before the first", [n](RMuint32* v) { return n->GetChapterByTime(kThree, 5, v); }, RM_OK, kT1},
      {"by time at the first", [n](RMuint32* v) { return n->GetChapterByTime(kThree, 10, v); }, RM_OK, kT1},
      {"by time before the second", [n](RMuint32* v) { return n->GetChapterByTime(kThree, 59, v); }, RM_OK, kT1},
      {"by time at the second", [n](RMuint32* v) { return n->GetChapterByTime(kThree, 60, v); }, RM_OK, kT2},
      {"by time before the last", [n](RMuint32* v) { return n->GetChapterByTime(kThree, 149, v); }, RM_OK, kT2},
      {"by time past the last", [n](RMuint32* v) { return n->GetChapterByTime(kThree, 100000, v); }, RM_OK, kT3},
      {"by time in one", [n](RMuint32* v) { return n->GetChapterByTime(kOne, 0, v); }, RM_OK, kO1},
      {"by time without chapters", [n](RMuint32* v) { return n->GetChapterByTime(kNone, 5, v); }, RM_ERROR, kUnset},
      {"by time, media not found", [n](RMuint32* v) { return n->GetChapterByTime(kGone, 5, v); }, RM_ERROR, kUnset},
      // Media records.
      {"duration by default", record(kNone, &guiMediaType::duration), RM_OK, 10},
      {"duration as written", record(kOne, &guiMediaType::duration), RM_OK, 20},
      {"store a duration", [n](RMuint32*) { return n->SetMediaDuration(kOne, 42); }, RM_OK, kUnset},
      {"duration as stored", record(kOne, &guiMediaType::duration), RM_OK, 42},
      {"duration, media not found", [n](RMuint32*) { return n->SetMediaDuration(kGone, 42); }, RM_ERROR, kUnset},
      {"no stream chosen yet", stream(kThree), RM_OK, 0},
      {"choose stream 255", [n](RMuint32*) { return n->SetMediaAudioStream(kThree, 255); }, RM_OK, kUnset},
      {"stream as chosen", stream(kThree), RM_OK, 255},
      {"the other media keep theirs", stream(kOne), RM_OK, 0},
      {"stream, media not found", stream(kGone), RM_ERROR, 99},
      {"choose, media not found", [n](RMuint32*) { return n->SetMediaAudioStream(kGone, 1); }, RM_ERROR, kUnset},
      {"not a picture yet", plain([n] { return n->IsPictureMedia(kOne); }), RM_OK, 0},
      {"found to be a picture", [n](RMuint32*) { return n->SetMediaType(kOne, GUI_FILE_PICTURE); }, RM_OK, kUnset},
      {"a picture", plain([n] { return n->IsPictureMedia(kOne); }), RM_OK, 1},
      {"found to be a video", [n](RMuint32*) { return n->SetMediaType(kOne, GUI_FILE_VIDEO); }, RM_OK, kUnset},
      {"no more a picture", plain([n] { return n->IsPictureMedia(kOne); }), RM_OK, 0},
      {"kind, media not found", [n](RMuint32*) { return n->SetMediaType(kGone, GUI_FILE_PICTURE); }, RM_ERROR,
       kUnset},
      {"picture, media not found", plain([n] { return n->IsPictureMedia(kGone); }), RM_OK, 0},
      {"canskip by default", plain([n] { return n->CanSkipMedia(kNone); }), RM_OK, 1},
      {"canskip written false", plain([n] { return n->CanSkipMedia(kThree); }), RM_OK, 0},
      {"canskip, media not found", plain([n] { return n->CanSkipMedia(kGone); }), RM_OK, 0},
  };
  for (const Row& r : rows) {
    // Set again for each row, so an answer of the row before cannot pass for this one.
    RMuint32 value = kUnset;
    // EXPECT and not ASSERT, so the rows after a failed one still run. A failed storing row can
    // therefore make later rows fail as well; look at the first failure.
    EXPECT_EQ(r.query(&value), r.status) << r.what;
    // Printed in hexadecimal, which makes kUnset and the ids with their band easy to tell apart.
    EXPECT_EQ(value, r.value) << r.what << std::hex << " got 0x" << value;
  }
  EXPECT_STREQ(nav->GetMediaFile(kOne), "one.jpg");
  // A media that is not found gives null and not an empty name, so callers have to check before
  // using the text.
  EXPECT_EQ(nav->GetMediaFile(kGone), nullptr);
  EXPECT_EQ(nav->GetMediaFile(kT1), nullptr);  // a chapter id is no media
}

// Messages are cut to 31 bytes, but not inside a character. The 40 characters of message 1 end at
// "01234". In message 3 byte 31 is the first half of a two-byte letter, so the cut moves back and
// 30 remain.
TEST_F(NavQueries, ShortMessagesAreCachedCutAndRefilledByEachReset) {
  tree.Write("/etc/kelvaro_locale/message.def",
             "0001 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd\n"  // 40 characters
             "0002 Please wait\r\n"
             "0003 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xc3\xa9yy\n"  // the 31st byte inside "é"
             "0012 Sorting\n");
  // SetUp already started the navigation, before this message file was written, so a second start
  // is needed to fill the cache from it.
  ASSERT_EQ(Start(Description()), RM_OK) << output;
  // Codes 1 and 12 are answered, and 0 and 13 on either side of them give null. A code in between
  // that the file lacks gives a text naming the code.
  struct Case {
    RMuint32 code;
    const char* text;  // null: none
  } const cases[] = {
      {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
      {2, "Please wait"},
      {3, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {4, "Unknow message code 4"},  // not in the file: its own text, no line end
      {12, "Sorting"},
      {0, nullptr},
      {13, nullptr},
  };
  // EXPECT_STREQ also compares null pointers: null equals null and differs from an empty text, so
  // the two rows without a text need no case of their own.
  for (const Case& c : cases) EXPECT_STREQ(nav->p_Cache_Event_string(0, c.code), c.text) << c.code;
  // The cache is read once per reset, not at each use.
  tree.Write("/etc/kelvaro_locale/message.def", "0001 Changed\n");
  // The file on disk already says "Changed" here, and the old text is still the one given.
  EXPECT_STREQ(nav->p_Cache_Event_string(0, 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  testing::internal::CaptureStdout();
  // Reads the message file again; the start-up output is captured and dropped.
  ASSERT_EQ(nav->ReInit("gui/kelvaro.xml"), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(nav->p_Cache_Event_string(0, 1), "Changed");
  // Code 12 was "Sorting" before, but the new file lacks it. The reset therefore replaces all old
  // texts and does not just write over those that the file names.
  EXPECT_STREQ(nav->p_Cache_Event_string(0, 12), "Unknow message code 12");
}
