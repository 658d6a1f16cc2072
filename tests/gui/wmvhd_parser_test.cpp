// The disc menu reader on discs written here: the region, zIndex and
// action tables, the element rules and the hostile discs (climbing paths,
// deep and long paths, a long action and root, bad XML).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/gui_alloc.h"
#include "gui/wmvhd_parser.h"
#include "gui_test_tree.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// These are the five attributes a disc must have; without any one of them the reading fails. The
// region reads as 1. "Movie" need not exist: most tests here write no media and the disc is still
// accepted.
constexpr const char* kDefaultDisc =
    "id=\"KV1\" mainmenuID=\"Main\" mainmediaID=\"Movie\" region=\"0x100000\" startupObject=\"Main\"";

// An attrs argument replaces the default attributes as a whole, so a test that wants one more has
// to append it to kDefaultDisc.
std::string Disc(const std::string& children, const std::string& attrs = kDefaultDisc) {
  return "<?xml version=\"1.0\"?>\n<disc " + attrs + ">\n" + children + "</disc>\n";
}

// Both left and top are written because an image lacking one is dropped, as "NoTop" shows below.
// Anything in more lands inside the tag, after the required attributes.
std::string Image(const std::string& id, const std::string& src, const std::string& more = "") {
  return "<image id=\"" + id + "\" src=\"" + src + "\" left=\"0\" top=\"0\" " + more + "/>";
}

// A button without an action is dropped, hence the default. Text passed as more takes the place of
// that default, so a caller giving other attributes must write an action too if the button is to
// be kept.
std::string Button(const std::string& id, const std::string& more = "action=\"Main\"") {
  return "<button id=\"" + id + "\" left=\"10\" top=\"20\" width=\"100\" height=\"40\" " + more + "/>";
}

std::string Menu(const std::string& id, const std::string& children) {
  return "<menuobject id=\"" + id + "\">" + children + "</menuobject>\n";
}

// A temporary device tree with a disc at "/mnt/" holding bg.png.
class DiscTest : public testing::Test {
 protected:
  // A page is kept only with at least one image, and an image only if its file is found, so nearly
  // every disc below leans on this picture.
  void SetUp() override { tree.Write("/mnt/bg.png", "png"); }
  void Put(const std::string& path) { tree.Write("/mnt/" + path, "data"); }
  // Reads again with the same reader. A test with several discs therefore also checks that nothing
  // of the previous one remains; pages and media have to be fetched anew after each call.
  RMstatus Read(const std::string& xml) {
    tree.Write("/mnt/disc.xml", xml);
    return reader.DoParsing();
  }
  // Gives null both when the reader has no pages to offer and when the index is past the last one.
  // The array has the full GUI_MAX_PAGES places because the reader is not told its size.
  guiOsdPageType* Page(unsigned i) {
    guiOsdPageType* pages[GUI_MAX_PAGES] = {};
    unsigned short n = 0;
    if (reader.GetPages(pages, &n) != RM_OK || i >= n) return nullptr;
    return pages[i];
  }
  unsigned short PageCount() {
    guiOsdPageType* pages[GUI_MAX_PAGES] = {};
    unsigned short n = 0;
    // The result is not looked at: n starts at 0, so a reader that refuses the call counts as
    // having no pages.
    reader.GetPages(pages, &n);
    return n;
  }
  std::vector<guiMediaType*> Media() {
    guiMediaType* media[GUI_MAX_MEDIA] = {};
    unsigned short n = 0;
    reader.GetMediaFiles(media, &n);
    // Copies the pointers and not the media; nothing here frees them, they stay the reader's.
    return std::vector<guiMediaType*>(media, media + n);
  }

  // Declared before the reader, so the tree is built first and removed last, and stands for the
  // reader's whole life.
  guitest::DeviceTree tree;
  RMWmvHDParser reader{"/mnt/"};
};

// After "0x" the digits are read as hexadecimal and shifted right by 20. A result up to 8 is the
// region, as 0x800000 gives 8. A larger one is shifted once more: 0x900000 gives 9 and then 0. If
// it is still too large the value is refused. Leading zeros count towards the 16 digits allowed,
// so a small number can be refused for its length.
TEST(WmvHDRegion, ValueTable) {
  struct Case {
    const char* value;
    bool accepted;
    RMuint32 region;
  } cases[] = {
      {"0x100000", true, 1},            // V >> 20
      {"0x2000000", true, 2},           // 32 after the first shift, 2 after the second
      {"0x90000000", false, 0},         // 9 after both: refused
      {"0x900000", true, 0},            // 9, then 0: any region
      {"0x800000", true, 8},
      {"0100000", true, 1},             // without the x
      {"3", true, 1},                   // not starting with '0'
      {"0", true, 0},
      {"0x", true, 0},
      {"0x10000g", true, 0},            // reading stops at the first non-digit
      {"0x0000000000100000", true, 1},  // 16 digits
      {"0x00000000001000000", false, 0},  // 17 digits would overflow 64 bits
      {"0xFFFFFFFFFFFFFFFF", false, 0},
      {"0X100000", true, 0},            // only a lower-case x is skipped
  };
  for (const Case& c : cases) {
    // No row expects 77, so rows that expect 0 fail if the function returns true without writing
    // its result. For a refused value the output is not checked.
    RMuint32 region = 77;
    EXPECT_EQ(RMWmvHDParser::ReadRegion(c.value, &region), c.accepted) << c.value;
    if (c.accepted) {
      EXPECT_EQ(region, c.region) << c.value;
    }
  }
}

TEST_F(DiscTest, RegionRefusalRefusesTheDisc) {
  const std::string page = Menu("Main", Image("Bg", "bg.png"));
  // One value for each reason to refuse: a region still too large after the shifts, and too many
  // digits.
  for (const char* region : {"0x90000000", "0x00000000001000000"}) {
    const std::string attrs = std::string("id=\"a\" mainmenuID=\"Main\" mainmediaID=\"m\" region=\"") + region +
                              "\" startupObject=\"Main\"";
    EXPECT_EQ(Read(Disc(page, attrs)), RM_ERROR) << region;
    guiWmvHDDiscType disc{};
    EXPECT_EQ(reader.GetDiscInfo(&disc), RM_ERROR) << region;
    // The page itself is valid, so its absence shows that the refusal covers the whole disc. The
    // good disc below is then read by the same reader, which a refusal must not leave unusable.
    EXPECT_EQ(PageCount(), 0) << region;
  }
  ASSERT_EQ(Read(Disc(page)), RM_OK);
  guiWmvHDDiscType disc{};
  ASSERT_EQ(reader.GetDiscInfo(&disc), RM_OK);
  EXPECT_EQ(disc.region, 1u);
}

TEST_F(DiscTest, DiscAttributesInOrderAndRequired) {
  const std::string page = Menu("Main", Image("Bg", "bg.png"));
  const char* required[] = {"id", "mainmenuID", "mainmediaID", "region", "startupObject"};
  // Each round leaves out one name and writes the other four. The region is given as "3", which
  // the table above reads as region 1, so the missing attribute is what fails the disc.
  for (const char* name : required) {
    std::string attrs;
    for (const char* a : required)
      if (std::strcmp(a, name) != 0) attrs += std::string(a) + "=\"" + (std::strcmp(a, "region") ? "x" : "3") + "\" ";
    EXPECT_EQ(Read(Disc(page, attrs)), RM_ERROR) << name;
  }
  // The default language is optional: the discs of the other tests are accepted without it.
  ASSERT_EQ(Read(Disc(page, std::string(kDefaultDisc) + " defaultLanguage=\"de\"")), RM_OK);
  guiWmvHDDiscType disc{};
  ASSERT_EQ(reader.GetDiscInfo(&disc), RM_OK);
  EXPECT_STREQ(disc.id, "KV1");
  EXPECT_STREQ(disc.mainmenuID, "Main");
  EXPECT_STREQ(disc.mainmediaID, "Movie");
  EXPECT_STREQ(disc.defaultLanguage, "de");
  EXPECT_STREQ(disc.startupObject, "Main");
  guiPlayerParams params{};
  // Preset to show that the call fills in what the disc knows and leaves the caller's other fields
  // alone. The cast is needed because the field is a plain char pointer; the literal is not
  // written to.
  params.splashPage = const_cast<char*>("kept");
  ASSERT_EQ(reader.GetPlayerParams(&params), RM_OK);
  EXPECT_STREQ(params.mainPage, "Main");
  EXPECT_STREQ(params.splashPage, "kept");
  guiScreenFormatType format{};
  ASSERT_EQ(reader.GetScreenFormat(&format), RM_OK);
  // No attribute of the disc gives a screen size; 1280 by 720 is what the reader answers for a
  // disc menu.
  EXPECT_EQ(format.width, 1280);
  EXPECT_EQ(format.height, 720);
  EXPECT_EQ(format.defaultFlag, 0);
}

TEST_F(DiscTest, MetadataTextsReplaceAndEmptyKeeps) {
  // A later element with text replaces the earlier one, while an empty one changes nothing, so the
  // genre stays "Drama". Names match in any letter case, and an element the reader does not know
  // is passed over without failing the disc.
  ASSERT_EQ(Read(Disc("<title>First</title><TITLE>Second</TITLE><genre>Drama</genre><genre/>"
                      "<director>D</director><copyright>C</copyright><supportText>S</supportText>"
                      "<contentDistributor>K</contentDistributor><other>x</other>" +
                      Menu("Main", Image("Bg", "bg.png")))),
            RM_OK);
  guiWmvHDMetadataType m{};
  ASSERT_EQ(reader.GetMetadata(&m), RM_OK);
  EXPECT_STREQ(m.title, "Second");
  EXPECT_STREQ(m.genre, "Drama");
  EXPECT_STREQ(m.director, "D");
  EXPECT_STREQ(m.copyright, "C");
  EXPECT_STREQ(m.supportText, "S");
  EXPECT_STREQ(m.contentDistributor, "K");
}

TEST_F(DiscTest, BackgroundIsTheSmallestZIndexTheLastOfEquals) {
  struct Case {
    std::vector<const char*> zIndex;  // null: attribute absent (0)
    unsigned background;
  } cases[] = {
      {{"5", "3", "4"}, 1}, {{"2", "2"}, 1}, {{"7"}, 0}, {{nullptr, "0"}, 1}, {{"0", "9", "0", "1"}, 2},
  };
  // With 0, 9, 0, 1 the smallest value stands at places 0 and 2, and the later one wins. An absent
  // zIndex counts as 0, so in the fourth row it ties with the written "0" and loses to it.
  for (const Case& c : cases) {
    std::string images;
    for (std::size_t i = 0; i < c.zIndex.size(); ++i) {
      // Each image has its own file, so the path found in the background tells which image was
      // chosen.
      const std::string file = "img" + std::to_string(i) + ".png";
      Put(file);
      images += Image("I" + std::to_string(i), file, c.zIndex[i] ? std::string("zIndex=\"") + c.zIndex[i] + "\"" : "");
    }
    ASSERT_EQ(Read(Disc(Menu("Main", images))), RM_OK);
    guiOsdPageType* page = Page(0);
    ASSERT_NE(page, nullptr);
    // The image chosen as background stays in the bitmap list too, so the count does not drop. Its
    // list entry is made invisible, so the picture is not shown twice.
    ASSERT_EQ(page->nbBitmaps, c.zIndex.size());
    EXPECT_EQ(std::string(page->background.file), "/mnt/img" + std::to_string(c.background) + ".png");
    EXPECT_EQ(page->background.x, 0);
    EXPECT_EQ(page->background.visible, 1);
    for (unsigned i = 0; i < page->nbBitmaps; ++i)
      EXPECT_EQ(page->bitmaps[i]->bitmap.visible, i == c.background ? 0 : 1) << i;
  }
}

TEST_F(DiscTest, ActionTable) {
  struct Case {
    std::string action;
    const char* command;
    const char* link;  // null: none
    const char* value;
  };
  // 100 characters and "setAudioTrack(5)" make 116, so the word is still found. After 120
  // characters the name "setMainMenu" would end at 131, past the part examined, and the action
  // counts as a plain object name.
  const std::string pad100(100, 'x'), pad120(120, 'x'), pad3990(3990, 'x');
  const Case cases[] = {
      {"menu.track1.setAudioTrack(2)", "SET_AUDIO_TRACK_COMMAND", "track1", "2"},
      {"Player.SetAudioTrack(2)", "SET_AUDIO_TRACK_COMMAND", nullptr, "2"},
      {"setMainMenu( 1 )", "SET_MAIN_MENU_COMMAND", nullptr, "1"},
      {"ChapterMenu", "ACTIVATE_OBJECT_COMMAND", "ChapterMenu", nullptr},
      {"Player.SETSUBTITLE( 3 )", "SET_SUBTITLE_COMMAND", nullptr, "3"},
      {"a.b c.setAudioTrack( 1 2 )", "SET_AUDIO_TRACK_COMMAND", "bc", "12"},
      {"setSubtitle(1", "SET_SUBTITLE_COMMAND", nullptr, nullptr},
      {"setsubtitle and setaudiotrack(4)", "SET_SUBTITLE_COMMAND", nullptr, "4"},
      {pad100 + "setAudioTrack(5)", "SET_AUDIO_TRACK_COMMAND", nullptr, "5"},
      // Past the first 127 characters nothing is examined.
      {pad120 + "setMainMenu(1)", "ACTIVATE_OBJECT_COMMAND", nullptr, nullptr},
      {pad3990 + "setSubtitle(1)", "ACTIVATE_OBJECT_COMMAND", nullptr, nullptr},
  };
  // The command is found by its word in any letter case. The link is the part between two dots, so
  // "Player.SetAudioTrack(2)" with its single dot has none. The value is what stands between the
  // brackets, and without a closing one there is none. Blanks are taken out first, which turns "b
  // c" into "bc" and "1 2" into "12".
  for (const Case& c : cases) {
    ASSERT_EQ(Read(Disc(Menu("Main", Image("Bg", "bg.png") + Button("B", "action=\"" + c.action + "\"")))), RM_OK);
    guiOsdPageType* page = Page(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->nbButtons, 1) << c.action;
    const guiButtonType* b = page->buttons[0];
    ASSERT_EQ(b->nbEvents, 1);
    const guiEventType* ev = b->events[0];
    // The disc's action attribute does not name an event; the reader supplies this name itself.
    EXPECT_STREQ(ev->name, "OnActivate");
    EXPECT_STREQ(ev->command, c.command) << c.action.substr(0, 40);
    if (std::strcmp(c.command, "ACTIVATE_OBJECT_COMMAND") == 0) {
      // The whole action, as written, however long.
      ASSERT_NE(ev->link, nullptr);
      // The limit on what is examined must not shorten the link: the longest action here has 4004
      // characters and comes back whole.
      EXPECT_EQ(std::string(ev->link), c.action);
    } else if (c.link) {
      EXPECT_STREQ(ev->link, c.link) << c.action;
    } else {
      // A missing link or value is null, not empty text, so code using an event has to test for
      // it.
      EXPECT_EQ(ev->link, nullptr) << c.action;
    }
    if (c.value) EXPECT_STREQ(ev->value, c.value) << c.action;
    else EXPECT_EQ(ev->value, nullptr) << c.action.substr(0, 40);
  }
}

TEST_F(DiscTest, ButtonsKeep28TakeIdsWhenKeptAndTheFirstIsSelected) {
  Put("b.png");
  // These three are dropped for different reasons: no action, a picture that is not found, and a
  // word that is neither true nor false. They come first so that B0 shows they used up neither an
  // id nor a place.
  std::string buttons = Button("NoAction", "") + Button("Missing", "src=\"none.png\" action=\"x\"") +
                        Button("BadWord", "usetransparentcolor=\"maybe\" action=\"x\"");
  // Two more than a page keeps; B28 and B29 are dropped.
  for (int i = 0; i < 30; ++i) buttons += Button("B" + std::to_string(i));
  ASSERT_EQ(Read(Disc(Menu("Main", Image("Bg", "bg.png") + buttons) +
                      Menu("Second", Image("Bg", "bg.png") + Button("Next", "src=\"B.PNG\" action=\"x\"")))),
            RM_OK);
  guiOsdPageType* page = Page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->nbButtons, 28);
  for (unsigned i = 0; i < 28; ++i) {
    EXPECT_EQ(std::string(page->buttons[i]->name), "B" + std::to_string(i));
    EXPECT_EQ(page->buttons[i]->id, GUI_ID_BUTTON + i);
    // The first button kept is the selected one, and the page records it by name, not by id.
    EXPECT_EQ(page->buttons[i]->part.state, i == 0 ? GUI_STATE_SELECTED : GUI_STATE_NORMAL);
  }
  EXPECT_STREQ(page->selectedObject, "B0");
  guiOsdPageType* second = Page(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->id, 1u);
  ASSERT_EQ(second->nbButtons, 1);
  // Ids run on across pages. The first page used 0 to 27 and its dropped buttons used none, so
  // this one gets 28.
  EXPECT_EQ(second->buttons[0]->id, GUI_ID_BUTTON + 28);
  EXPECT_STREQ(second->buttons[0]->part.file, "/mnt/b.png");  // the case found on the disc
}

TEST_F(DiscTest, ButtonAndImageAttributes) {
  Put("Hover.png");
  // Of the four images two stay: "BadWord" has a value other than true or false, and "NoTop" lacks
  // a required attribute. "Cond" is kept, but a display condition without its parameter is
  // ignored.
  ASSERT_EQ(Read(Disc(Menu("Main",
                           Image("Bg", "bg.png",
                                 "zIndex=\"3\" transparentcolor=\"0x00FF00\" usetransparentcolor=\"true\" "
                                 "event=\"OnX\" displayCondition=\"4\" displayParameter=\"p\"") +
                               Image("Cond", "bg.png", "zIndex=\"5\" displayCondition=\"4\"") +
                               Image("BadWord", "bg.png", "usetransparentcolor=\"yes\"") +
                               "<image id=\"NoTop\" src=\"bg.png\" left=\"0\"/>" +
                               Button("Full",
                                      "src=\"bg.png\" hoversrc=\"hover.PNG\" backgroundcolor=\"0x11\" "
                                      "foregroundcolor=\"0x22\" outlinecolor=\"0x33\" fontfile=\"F20x10\" "
                                      "charwidth=\"7\" textalign=\"ALIGN_RIGHT\" rounded=\"TRUE\" text=\"%%T%%\" "
                                      "state=\"STATE_DISABLED\" navdown=\"d\" navup=\"u\" navleft=\"l\" "
                                      "navright=\"r\" zIndex=\"9\" action=\"x\"") +
                               Button("Plain", "textalign=\"centre\" rounded=\"yes\" action=\"x\"")))),
            RM_OK);
  guiOsdPageType* page = Page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->nbBitmaps, 2);
  const guiBitmapType* bg = page->bitmaps[0];
  EXPECT_EQ(bg->bitmap.zIndex, 3);
  EXPECT_EQ(bg->bitmap.transparentcolor, 0x00FF00u);
  EXPECT_EQ(bg->bitmap.usetransparentcolor, 1);
  EXPECT_STREQ(bg->event, "OnX");
  EXPECT_EQ(bg->displayCondition, 4);
  EXPECT_STREQ(bg->displayParameter, "p");
  EXPECT_EQ(bg->id, GUI_ID_BITMAP);
  EXPECT_EQ(page->bitmaps[1]->displayCondition, 0);  // without its parameter
  EXPECT_EQ(page->bitmaps[1]->displayParameter, nullptr);
  ASSERT_EQ(page->nbButtons, 2);
  const tagRMButtonObject& full = page->buttons[0]->part;
  EXPECT_STREQ(full.file, "/mnt/bg.png");
  // The hover picture is looked up like the normal one, so "hover.PNG" becomes the name stored on
  // the disc.
  EXPECT_STREQ(full.selectedFile, "/mnt/Hover.png");
  EXPECT_EQ(full.x, 10);
  EXPECT_EQ(full.height, 40);
  EXPECT_EQ(full.backgroundcolor, 0x11u);
  EXPECT_EQ(full.outlinecolor, 0x33u);
  EXPECT_STREQ(full.fontfile, "F20x10");
  EXPECT_EQ(full.charwidth, 7);
  EXPECT_EQ(full.textalign, 1u);
  EXPECT_EQ(full.rounded, 1);
  EXPECT_STREQ(full.text, "%%T%%");  // not localised
  // The button asked for STATE_DISABLED; selecting the first button of a page overrides what
  // disc.xml says.
  EXPECT_EQ(full.state, GUI_STATE_SELECTED);  // the first button
  EXPECT_EQ(full.zIndex, 9);
  EXPECT_EQ(full.visible, 1);
  EXPECT_STREQ(page->buttons[0]->keydown, "d");
  EXPECT_STREQ(page->buttons[0]->keyright, "r");
  const tagRMButtonObject& plain = page->buttons[1]->part;
  EXPECT_EQ(plain.fontfile, nullptr);
  // An unknown alignment word falls back to 2, and an unknown word for rounded to 0. Neither drops
  // the button, whereas an unknown usetransparentcolor does.
  EXPECT_EQ(plain.textalign, 2u);
  EXPECT_EQ(plain.rounded, 0);
  // A button needs no picture. With no src the file is null, while a src that cannot be found
  // drops the button.
  EXPECT_EQ(plain.file, nullptr);
}

TEST_F(DiscTest, PagesWithoutImageAndMediaRules) {
  Put("movie.wmv");
  std::string chapters;
  // 42 chapters, two more than a media keeps. The start times repeat after ten, so the id is what
  // tells two chapters apart.
  for (int i = 0; i < 42; ++i) chapters += "<chapter id=\"C" + std::to_string(i) + "\" startTime=\"00:01:0" +
                                           std::to_string(i % 10) + ".00\"/>";
  ASSERT_EQ(Read(Disc(Menu("Empty", Button("B")) + Menu("Main", Image("Bg", "bg.png")) +
                      "<mediaObject id=\"NoSkip\" src=\"movie.wmv\" whenDone=\"Main\"/>"
                      "<mediaObject id=\"Other\" src=\"movie.wmv\" canskip=\"maybe\" whenDone=\"Main\"/>"
                      "<mediaObject id=\"NoFile\" src=\"gone.wmv\" canskip=\"TRUE\" whenDone=\"Main\"/>"
                      "<MEDIAOBJECT id=\"Movie\" src=\"MOVIE.WMV\" canskip=\"false\" whenDone=\"Main\">" +
                      chapters + "<chapter id=\"NoStart\"/></MEDIAOBJECT>"
                      "<mediaObject id=\"Short\" src=\"movie.wmv\" canskip=\"True\" whenDone=\"Main\" "
                      "duration=\"01:02:03.04\"/>")),
            RM_OK);
  // "Empty" has a valid button but no image, and that is not enough for a page.
  EXPECT_EQ(PageCount(), 1);
  EXPECT_STREQ(Page(0)->name, "Main");
  EXPECT_EQ(Page(0)->selectedObject, nullptr);
  const std::vector<guiMediaType*> media = Media();
  // Three of the five are dropped: "NoSkip" lacks canskip, "Other" has a word that is neither true
  // nor false, and "NoFile" has no file on the disc. Dropped media take no ids, so the two kept
  // are numbered 0 and 1.
  ASSERT_EQ(media.size(), 2u);
  EXPECT_STREQ(media[0]->name, "Movie");
  EXPECT_EQ(media[0]->id, GUI_ID_MEDIA);
  EXPECT_STREQ(media[0]->file, "/mnt/movie.wmv");
  EXPECT_EQ(media[0]->canskip, 0);
  // Without a duration attribute a media counts as 10 seconds long.
  EXPECT_EQ(media[0]->duration, 10u);
  ASSERT_EQ(media[0]->nbChapters, 40);
  // "00:01:03.00" is 60 + 3 seconds. The seek time starts out equal to the start time.
  EXPECT_EQ(media[0]->chapters[3]->startTime, 63u);
  EXPECT_EQ(media[0]->chapters[3]->seekTime, 63u);
  EXPECT_EQ(media[0]->chapters[3]->id, GUI_ID_CHAPTER + 3);
  EXPECT_EQ(media[1]->id, GUI_ID_MEDIA + 1);
  EXPECT_EQ(media[1]->canskip, 1);
  // "01:02:03.04" is 3600 + 120 + 3; the part after the point is dropped.
  EXPECT_EQ(media[1]->duration, 3723u);
}

TEST_F(DiscTest, CommandsAndClose) {
  guiCommandType* commands[GUI_MAX_COMMANDS] = {};
  unsigned short n = 9;
  // Commands can be asked for and added before any disc is read. The 9 put into n shows that the
  // call writes the count even when it is 0.
  ASSERT_EQ(reader.GetCommands(commands, &n), RM_OK);
  EXPECT_EQ(n, 0);
  char name[] = "DISC_COMMAND";
  guiCommandType* c = reader.AddCommand(name, 700);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, "DISC_COMMAND");
  ASSERT_EQ(reader.GetCommands(commands, &n), RM_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(commands[0], c);
  // Starts at 1 because one command is already there. The same name is used throughout, so
  // duplicates are accepted; once the table is full the next command gives null.
  for (unsigned i = 1; i < GUI_MAX_COMMANDS; ++i) ASSERT_NE(reader.AddCommand(name, i), nullptr);
  EXPECT_EQ(reader.AddCommand(name, 1), nullptr);

  ASSERT_EQ(Read(Disc("<title>T</title>" + Menu("Main", Image("Bg", "bg.png")))), RM_OK);
  EXPECT_EQ(reader.Close(), RM_OK);
  guiWmvHDDiscType disc{};
  // After Close() the calls differ: disc information and player parameters are errors, while
  // metadata and commands still succeed and come back empty. A caller cannot take RM_OK from the
  // latter as a sign that a disc is loaded.
  EXPECT_EQ(reader.GetDiscInfo(&disc), RM_ERROR);
  EXPECT_EQ(reader.GetPlayerParams(nullptr), RM_ERROR);
  EXPECT_EQ(PageCount(), 0);
  guiWmvHDMetadataType m{};
  ASSERT_EQ(reader.GetMetadata(&m), RM_OK);
  EXPECT_EQ(m.title, nullptr);
  ASSERT_EQ(reader.GetCommands(commands, &n), RM_OK);
  EXPECT_EQ(n, 0);
  // A second reading starts its ids afresh.
  ASSERT_EQ(Read(Disc(Menu("Main", Image("Bg", "bg.png") + Button("B")))), RM_OK);
  EXPECT_EQ(Page(0)->buttons[0]->id, GUI_ID_BUTTON);
}

TEST_F(DiscTest, ElementNamesWithoutCaseRootByExactName) {
  // Menus, images and buttons are recognised in any letter case; attribute names are written here
  // exactly as in the other tests.
  ASSERT_EQ(Read(Disc("<MENUOBJECT id=\"Main\"><IMAGE id=\"Bg\" src=\"bg.png\" left=\"0\" top=\"0\"/>"
                      "<Button id=\"B\" left=\"1\" top=\"1\" width=\"1\" height=\"1\" action=\"x\"/></MENUOBJECT>")),
            RM_OK);
  ASSERT_NE(Page(0), nullptr);
  EXPECT_EQ(Page(0)->nbButtons, 1);
  EXPECT_EQ(Read("<Disc id=\"a\"/>"), RM_ERROR);
  // Well-formed XML is not enough: the comment is passed over, and the first element has to be the
  // disc.
  EXPECT_EQ(Read("<?xml version=\"1.0\"?><!-- none --><menuobject/>"), RM_ERROR);
}

// ---- hostile discs -----------------------------------------------------------

TEST_F(DiscTest, ValuesClimbingOutOfTheDiscAreRefused) {
  // The target exists in the tree, so a refusal cannot come from a missing file.
  tree.Write("/etc/secret.png", "secret");
  // Two dots inside a name are not a step upwards, and a check that merely searched for ".." would
  // wrongly drop this one.
  Put("sub/ok..png");
  struct Case {
    const char* src;
    bool kept;
  } cases[] = {
      {"../etc/secret.png", false}, {"sub/../../etc/secret.png", false}, {"..", false},
      {"sub/..", false},            {"/../etc/secret.png", false},       {"sub/ok..png", true},
      {"./sub/ok..png", true},
  };
  for (const Case& c : cases) {
    // The path check is called by itself first and must agree with what the reader keeps below.
    // "sub/.." would end inside the disc, yet any ".." component is refused without working out
    // where it leads.
    EXPECT_EQ(RMWmvHDParser::IsValidPath(c.src), c.kept) << c.src;
    // The same value goes into an image, a button and a media, as each kind of element takes a
    // path. A bad value drops its own element, while the disc and the page with its other image
    // stay.
    const std::string xml = Disc(Menu("Main", Image("Bg", "bg.png") + Image("Out", c.src) +
                                                  Button("B", std::string("src=\"") + c.src + "\" action=\"x\"")) +
                                 "<mediaObject id=\"M\" src=\"" + c.src + "\" canskip=\"TRUE\" whenDone=\"x\"/>");
    ASSERT_EQ(Read(xml), RM_OK) << c.src;
    EXPECT_EQ(Page(0)->nbBitmaps, c.kept ? 2 : 1) << c.src;
    EXPECT_EQ(Page(0)->nbButtons, c.kept ? 1 : 0) << c.src;
    EXPECT_EQ(Media().size(), c.kept ? 1u : 0u) << c.src;
  }
}

TEST_F(DiscTest, CaseFoldedPathsAndTheirLimits) {
  // Folders D0 ... D19 under the disc: with "mnt" 21 components.
  std::string exact, folded;
  // Each folder lies inside the one before, and the picture is put at every depth, so the
  // 19-folder and 20-folder paths both lead to a file.
  for (int i = 0; i < 20; ++i) {
    exact += "D" + std::to_string(i) + "/";
    folded += "d" + std::to_string(i) + "/";
    Put(exact + "Pic.png");
  }
  std::string exact19, folded19;
  // 19 folders and "mnt" make 20 components, the most that a search without regard to letter case
  // goes through.
  for (int i = 0; i < 19; ++i) {
    exact19 += "D" + std::to_string(i) + "/";
    folded19 += "d" + std::to_string(i) + "/";
  }
  const std::string longName(80, 'L'), longFolded(80, 'l');
  Put(longName + "/Pic.png");
  const std::string c70(70, 'C'), f70(70, 'c');
  // Four folders of 70 letters with their slashes come to 284 characters.
  const std::string deep = c70 + "/" + c70 + "/" + c70 + "/" + c70 + "/";
  Put(deep + "Pic.png");
  // Dropped means the element is gone, Same that the path is kept as written, and Resolved that it
  // now carries the names stored on the disc.
  enum Kept { Dropped, Same, Resolved };
  const struct {
    std::string src;
    Kept kept;
  } cases[] = {
      {folded19 + "PIC.PNG", Resolved},  // 20 components
      {folded + "pic.png", Dropped},     // 21 components
      {exact + "Pic.png", Same},         // 21, as stored: opens unchanged
      {longFolded + "/pic.png", Dropped},  // a component over 79 characters
      {longName + "/pic.png", Resolved},   // its folder opens: only the name is looked for
      {deep + "Pic.png", Same},            // over 255 characters, as stored
      {f70 + "/" + f70 + "/" + f70 + "/" + f70 + "/pic.png", Dropped},  // over 255, folded
  };
  // The limits belong to the search that ignores letter case. A path that opens as written does
  // not need that search, so it is kept even with 21 components or more than 255 characters.
  for (const auto& c : cases) {
    ASSERT_EQ(Read(Disc(Menu("Main", Image("Bg", "bg.png") + Image("P", c.src)))), RM_OK);
    guiOsdPageType* page = Page(0);
    ASSERT_NE(page, nullptr);
    if (c.kept == Dropped) {
      EXPECT_EQ(page->nbBitmaps, 1) << c.src;
      continue;
    }
    ASSERT_EQ(page->nbBitmaps, 2) << c.src;
    const std::string kept = page->bitmaps[1]->bitmap.file;
    // The search changes the case of letters and nothing else, so the length must stay the same; 5
    // is the length of "/mnt/".
    EXPECT_EQ(kept.size(), 5 + c.src.size()) << c.src;
    if (c.kept == Same) {
      EXPECT_EQ(kept, "/mnt/" + c.src);
    }
    EXPECT_TRUE(std::filesystem::exists(tree.Host(kept))) << kept;
  }
  // The folded 20-component path resolves to the stored names.
  ASSERT_EQ(Read(Disc(Menu("Main", Image("Bg", "bg.png") + Image("P", folded19 + "PIC.PNG")))), RM_OK);
  EXPECT_EQ(std::string(Page(0)->bitmaps[1]->bitmap.file), "/mnt/" + exact19 + "Pic.png");
}

TEST(WmvHDFindFile, RewritesInPlaceOrRefuses) {
  guitest::DeviceTree tree;
  tree.Write("/mnt/Menus/Main/Logo.PNG", "x");
  char found[] = "/mnt/menus/MAIN/logo.png";
  // An array and not a literal, because the stored names are written over the caller's text. They
  // have the same length, so the buffer needs no spare room.
  ASSERT_TRUE(RMWmvHDParser::FindFile(found));
  EXPECT_STREQ(found, "/mnt/Menus/Main/Logo.PNG");
  char same[] = "/mnt/Menus/Main/logo.png";
  ASSERT_TRUE(RMWmvHDParser::FindFile(same));
  EXPECT_STREQ(same, "/mnt/Menus/Main/Logo.PNG");
  // A path ending in a slash names no file, and a bare name has no folder to look in. The others
  // fail at the last name and at a folder on the way.
  for (const char* missing : {"/mnt/menus/main/", "/mnt/menus/main/other.png", "/mnt/nothing/logo.png", "logo.png"}) {
    std::string copy = missing;
    EXPECT_FALSE(RMWmvHDParser::FindFile(&copy[0])) << missing;
    // A failed search must leave the text as it was, even when some of its folders were already
    // found.
    EXPECT_EQ(copy, missing);
  }
  EXPECT_FALSE(RMWmvHDParser::FindFile(nullptr));
}

TEST_F(DiscTest, BadXmlIsReportedAtItsPlace) {
  tree.Write("/mnt/disc.xml", "<?xml version=\"1.0\"?>\n<disc id=\"a\">\n  <menuobject id=\"x>\n</disc>\n");
  CaptureStderr();
  EXPECT_EQ(reader.DoParsing(), RM_ERROR);
  // The quote after id= is not closed. Column 15 of row 3 is where that attribute starts: two
  // blanks, "<menuobject" and one more blank take up 14.
  EXPECT_EQ(GetCapturedStderr(), "Failed parsing /mnt/disc.xml in (row, col) (3, 15)\n");
  RMWmvHDParser none("/mnt/none/");
  CaptureStderr();
  EXPECT_EQ(none.DoParsing(), RM_ERROR);
  // Nothing was parsed, so the place is 0, 0, and a second message gives the system's reason. A
  // fault in the XML prints the first message alone.
  EXPECT_EQ(GetCapturedStderr(),
            "Failed parsing /mnt/none/disc.xml in (row, col) (0, 0)\n/mnt/none/disc.xml: No such file or directory\n");
  // Nesting far past any menu is refused before the XML library recurses.
  std::string deep = "<disc>";
  for (int i = 0; i < 300; ++i) deep += "<a>";
  tree.Write("/mnt/disc.xml", deep);
  CaptureStderr();
  EXPECT_EQ(reader.DoParsing(), RM_ERROR);
  // "<disc>" takes 6 columns and each "<a>" takes 3, so the 256th "<a>" starts at 7 + 3 * 255 =
  // 772. With the root, 256 open elements are accepted and the next one is refused.
  EXPECT_EQ(GetCapturedStderr(), "Failed parsing /mnt/disc.xml in (row, col) (1, 772)\n");
}

TEST_F(DiscTest, FifosOnTheDiscDoNotBlock) {
  // Opening a pipe to read waits until something writes to it, so a plain open would hang this
  // test instead of failing it. The name is asked for in another letter case, so the search has to
  // pass the pipe too.
  ASSERT_EQ(::mkfifo(tree.Host("/mnt/pipe.png").c_str(), 0644), 0);
  ASSERT_EQ(Read(Disc(Menu("Main", Image("Bg", "bg.png") + Image("Pipe", "PIPE.png")))), RM_OK);
  ASSERT_EQ(Page(0)->nbBitmaps, 2);
  EXPECT_STREQ(Page(0)->bitmaps[1]->bitmap.file, "/mnt/pipe.png");
  // mkfifo() fails on a name already in use, so the file written by the last reading is removed
  // first.
  std::filesystem::remove(tree.Host("/mnt/disc.xml"));
  ASSERT_EQ(::mkfifo(tree.Host("/mnt/disc.xml").c_str(), 0644), 0);
  CaptureStderr();
  // An image that is a pipe is merely located and is kept; disc.xml has to be read, so anything
  // but a regular file is refused.
  EXPECT_EQ(reader.DoParsing(), RM_ERROR);
  EXPECT_EQ(GetCapturedStderr(), "Failed parsing /mnt/disc.xml in (row, col) (0, 0)\n/mnt/disc.xml: not a regular file\n");
}

TEST_F(DiscTest, EveryFailedAllocationIsHandled) {
  Put("m.wmv");
  // Uses optional texts, a media with a chapter, and names that need the search, so that many
  // different allocations take their turn to fail.
  const std::string xml =
      Disc("<title>T</title><genre>G</genre>" +
           Menu("Main", Image("Bg", "BG.png", "event=\"e\" displayCondition=\"1\" displayParameter=\"p\"") +
                            Button("B", "src=\"bg.png\" hoversrc=\"bg.png\" text=\"t\" fontfile=\"f\" navup=\"u\" "
                                        "navdown=\"d\" navleft=\"l\" navright=\"r\" action=\"a.b.setAudioTrack(1)\"") +
                            Button("C", "action=\"Main\"")) +
           "<mediaObject id=\"M\" src=\"M.wmv\" canskip=\"TRUE\" whenDone=\"Main\"><chapter id=\"C\" "
           "startTime=\"00:00:01.00\"/></mediaObject>",
           std::string(kDefaultDisc) + " defaultLanguage=\"en\"");
  // A first reading without failures gives the count that a complete result is measured against.
  ASSERT_EQ(Read(xml), RM_OK);
  const unsigned buttons = Page(0)->nbButtons;
  ASSERT_EQ(buttons, 2u);
  bool whole = false;
  // Each round lets the failure strike later, until it lies beyond the last allocation and the
  // result is complete. The limit of 200 keeps the loop finite if that point is never reached.
  for (long n = 1; n < 200 && !whole; ++n) {
    gui::AllocFailAfter(n);
    const RMstatus s = reader.DoParsing();
    // Switched off before anything is looked at, so the failure can strike in the reading alone.
    gui::AllocFailAfter(-1);
    // An error is a proper answer to a failed allocation; what must not happen is a crash.
    if (s != RM_OK) continue;
    const guiOsdPageType* page = Page(0);
    const std::vector<guiMediaType*> media = Media();
    // RM_OK alone is not enough: a reading may succeed with a button, a chapter or the whole page
    // left out. The page is tested for null first for that reason.
    whole = page && page->nbButtons == buttons && media.size() == 1 && media[0]->nbChapters == 1;
  }
  EXPECT_TRUE(whole);
}

TEST(WmvHDRoot, LongerThan255IsRefused) {
  guitest::DeviceTree tree;
  // 5 + 249 + 1 characters: the longest root accepted.
  const std::string root255 = "/mnt/" + std::string(249, 'r') + "/";
  ASSERT_EQ(root255.size(), 255u);
  RMWmvHDParser fits(root255.c_str());
  EXPECT_EQ(std::string(fits.Root()), root255);
  CaptureStderr();
  EXPECT_EQ(fits.DoParsing(), RM_ERROR);
  // The folder does not exist, so the reading fails, but the message shows the path in full: 255
  // characters of root and 8 for "disc.xml", 263 together.
  EXPECT_EQ(GetCapturedStderr(), "Failed parsing " + root255 + "disc.xml in (row, col) (0, 0)\n" + root255 +
                                     "disc.xml: No such file or directory\n");
  const std::string root300 = "/mnt/" + std::string(294, 'r') + "/";
  RMWmvHDParser tooLong(root300.c_str());
  // The root becomes empty and is not cut short, since a shortened path could name another folder.
  EXPECT_STREQ(tooLong.Root(), "");
  CaptureStderr();
  EXPECT_EQ(tooLong.DoParsing(), RM_ERROR);
  // Reported by its own message and without trying to open a file, which an empty root would
  // otherwise turn into "disc.xml" in the current folder.
  EXPECT_EQ(GetCapturedStderr(), "WMV-HD disc root longer than 255 characters: not read\n");
  RMWmvHDParser noRoot(nullptr);
  // A null root is taken like one that is too long, so Root() can be used as text in both cases.
  EXPECT_STREQ(noRoot.Root(), "");
}

}  // namespace
