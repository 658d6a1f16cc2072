// kelvaro showing a media server's photos with remote keys: minidlna in a
// namespace of its own serves a folder of photos; PICTURES, the server and
// its folder list them, SELECT on one shows it on the TV as ImageMagick
// fits it into the screen, and NEXT shows the next one.
#include <string>

#include "picture_session.h"
#include "server_browse_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::kDown;
using kelvarotest::kSamePicture;
using kelvarotest::kSelect;

constexpr unsigned kPictures = 15, kNext = 34;

class KelvaroServerPictures : public kelvarotest::PictureScreen<kelvarotest::KelvaroServerBrowse> {};

TEST_F(KelvaroServerPictures, SelectShowsTheServedPhotoAndNextSteps) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string media = tree_.Path("/tmp/served");
  MakePhoto(media, "a.jpg", "gradient:red-blue", "1600x1200");
  MakePhoto(media, "b.jpg", "plasma:fractal", "1200x1600");
  MakePhoto(media, "c.jpg", "gradient:yellow-green", "2000x1000");
  kelvarotest::MiniDlnaPeer peer(tree_, "kvpeer", media);
  ASSERT_TRUE(peer.ok());
  Start({{"KV_TEST_NETNS", peer.KelvaroNamespace()}, {"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  ASSERT_NE(run_->WaitFor("server: kvpeer was ADDED", 60s), std::string::npos) << run_->Output();
  WaitIdle();
  Expect(kPictures, "DisplayPage() pageId=3\n");  // Server_list_page
  EnterServer("kvpeer");
  // The served folder: the go-up row and the photos in name order.
  EnterServedFolder();
  if (HasFatalFailure()) return;
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "PlayFiles(" + std::string(kServerMedia));
  Shows("a.jpg");
  EXPECT_GT(Distance("b.jpg"), kSamePicture) << "the other photos differ";
  Expect(kNext, "invalid key(34)");
  Shows("b.jpg");
}

}  // namespace
