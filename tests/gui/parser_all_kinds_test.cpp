// The all-kinds fixture read field by field against a hand-written table.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_parser.h"
#include "gui_test_tree.h"

namespace {

using guitest::DeviceTree;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Texts compared with null standing for "no text".
#define EXPECT_TEXT(actual, expected)                                       \
  do {                                                                      \
    const char* a_ = (actual);                                              \
    const char* e_ = (expected);                                            \
    if (!e_) EXPECT_EQ(a_, nullptr) << #actual;                             \
    else if (!a_) ADD_FAILURE() << #actual << " is null, want " << e_;      \
    else EXPECT_STREQ(a_, e_) << #actual;                                   \
  } while (0)

// Parses one fixture description with RMkelvaroGuiParser and compares what its getters return with
// values written out here. Read puts the fixture, and on request the locale files, into a device
// tree, parses it while catching the printed lines in out, and lets Tables collect the results in
// t. Many ids come from counters that run on from page to page and into the popups, so an element
// added early in the fixture shifts the ids after it. In ExpectEvent and ExpectLinks a null stands
// for an absent attribute, which differs from an empty text.
void ExpectEvent(const guiEventType* e, const char* name, const char* command, const char* link, const char* value) {
  ASSERT_NE(e, nullptr);
  EXPECT_TEXT(e->name, name);
  EXPECT_TEXT(e->command, command);
  EXPECT_TEXT(e->link, link);
  EXPECT_TEXT(e->value, value);
}

// The order is left, up, right, down, clockwise from the left. Null asks for no link at all, while
// "" asks for a link that is there but empty, as on the "Right" button.
void ExpectLinks(const guiButtonType* b, const char* left, const char* up, const char* right, const char* down) {
  EXPECT_TEXT(b->keyleft, left);
  EXPECT_TEXT(b->keyup, up);
  EXPECT_TEXT(b->keyright, right);
  EXPECT_TEXT(b->keydown, down);
}

// The arrays are as large as the parser's limits and start out null, so a slot behind the last
// element still reads null after copying. The commands test uses this to check where its table
// ends. Tables frees nothing itself.
struct Tables {
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  guiCommandType* commands[GUI_MAX_COMMANDS] = {};
  guiPopupType* popups[GUI_MAX_POPUPS] = {};
  guiIconType* icons[GUI_MAX_ICONS] = {};
  guiBitmapType* eventBitmaps[GUI_MAX_EVENT_BITMAPS] = {};
  guiSliderType* sliders[GUI_MAX_SLIDERS] = {};
  guiTextTableType* tables[GUI_MAX_TEXT_TABLES] = {};
  guiMediaType* media[GUI_MAX_MEDIA] = {};
  guiEventType* events[GUI_MAX_GLOBAL_EVENTS] = {};
  unsigned short nPages = 0, nCommands = 0, nPopups = 0, nIcons = 0, nEventBitmaps = 0, nSliders = 0, nTables = 0,
                 nMedia = 0, nEvents = 0;
  guiScreenFormatType format{};
  guiPlayerParams params{};

  void CopyFrom(RMkelvaroGuiParser& p) {
    EXPECT_EQ(p.GetPlayerParams(&params), RM_OK);
    EXPECT_EQ(p.GetScreenFormat(&format), RM_OK);
    // GetPages fails when there is no page, whereas GetCommands with nothing to copy returns RM_OK
    // and leaves the count alone. CopyFrom therefore needs a description with at least one page,
    // and the counts have to start at 0.
    EXPECT_EQ(p.GetPages(pages, &nPages), RM_OK);
    EXPECT_EQ(p.GetCommands(commands, &nCommands), RM_OK);
    EXPECT_EQ(p.GetPopups(popups, &nPopups), RM_OK);
    EXPECT_EQ(p.GetIcons(icons, &nIcons), RM_OK);
    EXPECT_EQ(p.GetEventBitmaps(eventBitmaps, &nEventBitmaps), RM_OK);
    EXPECT_EQ(p.GetSliders(sliders, &nSliders), RM_OK);
    EXPECT_EQ(p.GetTextTables(tables, &nTables), RM_OK);
    EXPECT_EQ(p.GetMediaFiles(media, &nMedia), RM_OK);
    EXPECT_EQ(p.GetEvents(events, &nEvents), RM_OK);
  }
};

class AllKinds : public testing::Test {
 protected:
  void Read(bool withLocale) {
    // The files have to be in place before the parser runs, because it looks up texts and pictures
    // while reading, as the logged misses and the logo's path show.
    tree.Description(guitest::ReadFile(guitest::Fixture("all_kinds.xml")));
    if (withLocale) {
      tree.Locale(guitest::ReadFile(guitest::Fixture("all_kinds_locale.def")));
      // Only the file's presence matters, so one byte will do. It moves the logo's path from
      // /root/gui to the locale folder.
      tree.Write("/etc/kelvaro_locale/logo.png", "x");
    }
    // The constructor and the parsing both run inside the capture, so out holds the lines of both
    // in order.
    CaptureStdout();
    parser = new RMkelvaroGuiParser;
    // DoParsing takes a pointer to writable unsigned characters, hence the two casts. The literal
    // itself must not be written to.
    ASSERT_EQ(parser->DoParsing(reinterpret_cast<unsigned char*>(const_cast<char*>("gui/kelvaro.xml"))), RM_OK);
    out = GetCapturedStdout();
    t.CopyFrom(*parser);
  }
  // Deleting null does nothing, so this also holds for a test that ends before the parser is made.
  void TearDown() override { delete parser; }

  DeviceTree tree;
  RMkelvaroGuiParser* parser = nullptr;
  Tables t;
  std::string out;
};

TEST_F(AllKinds, RootCommandsAndScreen) {
  Read(true);
  // The whole output is compared, so an extra line fails the test as well. With the locale file
  // present, NOPE is the only key without a text.
  EXPECT_EQ(out,
            "rku locale path set to /etc/kelvaro_locale\n"
            "LocalizeText: string not found [%%NOPE%%]\n");
  EXPECT_TEXT(t.params.mainPage, "MainPage");
  EXPECT_TEXT(t.params.initLangPage, "LangPage");
  EXPECT_TEXT(t.params.messagePopup, "MessageBoxPopup");
  EXPECT_TEXT(t.params.splashPage, "Splash");
  EXPECT_TEXT(t.params.setupPage, "Setup_general_page");
  EXPECT_TEXT(t.params.screenSaverPage, "Saver");
  EXPECT_EQ(t.format.width, 1280);
  EXPECT_EQ(t.format.height, 720);
  EXPECT_EQ(t.format.defaultFlag, 1);
  // The second commandList replaced the first; "0x20" is not a decimal id.
  ASSERT_EQ(t.nCommands, 3);
  const struct { const char* name; RMuint32 id; } commands[] = {
      {"ACTIVATE_OBJECT_COMMAND", 100}, {"PLAY_COMMAND", 0}, {"BACK", 12}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TEXT(t.commands[i]->name, commands[i].name);
    EXPECT_EQ(t.commands[i]->id, commands[i].id);
  }
  EXPECT_EQ(t.commands[3], nullptr);
  ASSERT_EQ(t.nEvents, 1);
  ExpectEvent(t.events[0], "OnGeneric", "BACK", nullptr, nullptr);
}

TEST_F(AllKinds, MainPageButtons) {
  Read(true);
  ASSERT_EQ(t.nPages, 2);  // the page nested in an unknown element is not read
  const guiOsdPageType* p = t.pages[0];
  EXPECT_TEXT(p->name, "MainPage");
  EXPECT_EQ(p->id, 0u);
  EXPECT_TEXT(p->selectedObject, "PlayButton");
  EXPECT_TEXT(p->background.file, "/root/gui/main.jpg");
  EXPECT_EQ(p->background.x, 0);
  EXPECT_EQ(p->background.y, 0);
  EXPECT_EQ(p->background.reserved, 0u);
  EXPECT_EQ(p->background.visible, 1);
  ASSERT_EQ(p->nbEvents, 1);
  ExpectEvent(p->events[0], "OnActivate", "ACTIVATE_OBJECT_COMMAND", "Setup", "v1");

  ASSERT_EQ(p->nbButtons, 3);
  const guiButtonType* play = p->buttons[0];
  EXPECT_TEXT(play->name, "PlayButton");
  // These buttons are numbered from 0x20000 across pages and popups: this page takes 0x20000 to
  // 0x20002, "Gone" on the language page 0x20003, "Kept" 0x20004, and the popup's two buttons
  // 0x20005 and 0x20006.
  EXPECT_EQ(play->id, 0x20000u);
  EXPECT_TEXT(play->part.file, "/root/gui/play.png");
  EXPECT_TEXT(play->part.selectedFile, "/root/gui/play_sel.png");
  EXPECT_EQ(play->part.x, 100);
  EXPECT_EQ(play->part.y, 100);
  EXPECT_EQ(play->part.width, 200);
  EXPECT_EQ(play->part.height, 50);
  // Disabled does not mean hidden: visible is still 1 for this button.
  EXPECT_EQ(play->part.state, GUI_STATE_DISABLED);
  EXPECT_EQ(play->part.visible, 1);
  EXPECT_TEXT(play->part.text, "Play");
  EXPECT_TEXT(play->part.fontfile, "KelvaroOSD127x36");
  EXPECT_EQ(play->part.charwidth, 12);
  EXPECT_EQ(play->part.foregroundcolor, 0xFF000000u);
  EXPECT_EQ(play->part.backgroundcolor, 0xFF102030u);
  EXPECT_EQ(play->part.outlinecolor, 0xFFFFFFFFu);
  EXPECT_EQ(play->part.rounded, 0);
  EXPECT_EQ(play->part.transparentcolor, 0xFF00FFu);
  EXPECT_EQ(play->part.usetransparentcolor, 1);
  EXPECT_EQ(play->part.textalign, 1u);
  EXPECT_EQ(play->part.zIndex, 3);
  ExpectLinks(play, nullptr, "Top", "Right", "StopButton");
  ASSERT_EQ(play->nbEvents, 1);
  ExpectEvent(play->events[0], "OnSelect", "PLAY_COMMAND", nullptr, nullptr);

  const guiButtonType* stop = p->buttons[1];
  EXPECT_TEXT(stop->name, "StopButton");
  EXPECT_EQ(stop->id, 0x20001u);
  EXPECT_EQ(stop->part.file, nullptr);
  EXPECT_EQ(stop->part.selectedFile, nullptr);
  EXPECT_TEXT(stop->part.fontfile, "KelvaroOSD118x23");
  EXPECT_EQ(stop->part.textalign, 2u);  // centre outside menu items
  EXPECT_EQ(stop->part.rounded, 1);
  EXPECT_EQ(stop->part.state, GUI_STATE_NORMAL);
  EXPECT_EQ(stop->part.backgroundcolor, 0u);
  ExpectLinks(stop, nullptr, nullptr, nullptr, nullptr);  // the disabled button is no neighbour

  // The nameless button and "visible=maybe" were dropped without ids.
  const guiButtonType* right = p->buttons[2];
  EXPECT_TEXT(right->name, "Right");
  EXPECT_EQ(right->id, 0x20002u);
  EXPECT_EQ(right->part.rounded, 0);  // another word than TRUE
  EXPECT_EQ(right->part.visible, 0);
  EXPECT_EQ(right->part.textalign, 4u);
  ExpectLinks(right, "", nullptr, nullptr, nullptr);
  EXPECT_EQ(p->buttons[3], nullptr);
}

TEST_F(AllKinds, MainPageStringsAndBitmaps) {
  Read(true);
  const guiOsdPageType* p = t.pages[0];
  ASSERT_EQ(p->nbStrings, 7);
  // Entry i is the i-th string in the page's table and has id 0x4000 + i, so the last one has
  // 0x4006. The popup's strings go on from there with 0x4007.
  const struct {
    const char* name;
    RMuint32 type;
    const char* text;
  } strings[] = {{"Title", 0, "Main Menu"}, {"Clock", 2, "00:00:00"}, {"Track", 3, "000"}, {"Field", 4, "ABCDEFGH"},
                 {"Pass", 1, ""},           {"Styled", 6, "x"},       {"Sel", 5, "y"}};
  for (int i = 0; i < 7; ++i) {
    const guiStringType* s = p->strings[i];
    EXPECT_TEXT(s->name, strings[i].name);
    EXPECT_EQ(s->id, 0x4000u + RMuint32(i));
    EXPECT_EQ(s->part.type, strings[i].type) << strings[i].name;
    EXPECT_TEXT(s->part.text, strings[i].text);
    EXPECT_EQ(s->part.focused, 0);
    EXPECT_EQ(s->part.cursor, 0);
  }
  const guiStringType* field = p->strings[3];
  // The eight letters of this string's text fill maxLength 8 exactly.
  EXPECT_EQ(field->minLength, 2);
  EXPECT_EQ(field->maxLength, 8);
  EXPECT_EQ(field->part.textalign, 0u);
  EXPECT_TEXT(field->part.fontfile, "KelvaroOSD118x23");
  const guiStringType* styled = p->strings[5];
  EXPECT_EQ(styled->part.backgroundcolor, 0x11u);
  EXPECT_EQ(styled->part.foregroundcolor, 0x22u);
  EXPECT_EQ(styled->part.transparentbackground, 1);
  EXPECT_TEXT(styled->part.fontfile, "Big40x40");
  EXPECT_EQ(styled->part.charwidth, 7);
  EXPECT_EQ(styled->part.textalign, 2u);
  EXPECT_EQ(styled->part.outlinecolor, 0xFF00FF00u);
  EXPECT_EQ(styled->part.selectioncolor, 0xFF00FF00u);  // from the outline colour
  EXPECT_TEXT(styled->keyup, "U");
  EXPECT_TEXT(styled->keydown, "D");
  EXPECT_TEXT(styled->keyleft, "L");
  EXPECT_TEXT(styled->keyright, "R");
  EXPECT_EQ(p->strings[6]->part.textalign, 1u);
  EXPECT_EQ(p->strings[6]->part.outlinecolor, 1u);
  // This string has a selection colour of its own, so 2 is kept and the outline colour 1 does not
  // replace it.
  EXPECT_EQ(p->strings[6]->part.selectioncolor, 2u);
  // Page strings get no automatic links.
  EXPECT_EQ(p->strings[0]->keydown, nullptr);

  ASSERT_EQ(p->nbBitmaps, 2);
  const guiBitmapType* logo = p->bitmaps[0];
  EXPECT_TEXT(logo->name, "Logo");
  EXPECT_EQ(logo->id, 0x40000u);
  EXPECT_TEXT(logo->bitmap.file, "/etc/kelvaro_locale/logo.png");  // the locale folder has it
  EXPECT_EQ(logo->bitmap.x, 5);
  EXPECT_EQ(logo->bitmap.y, 6);
  EXPECT_EQ(logo->bitmap.visible, 1);
  EXPECT_EQ(logo->bitmap.transparentcolor, 0xFF00FFu);
  EXPECT_EQ(logo->bitmap.usetransparentcolor, 1);
  EXPECT_EQ(logo->bitmap.zIndex, 2);
  EXPECT_TEXT(logo->event, "OnShortMsg");
  EXPECT_EQ(logo->displayParameter, nullptr);
  EXPECT_EQ(logo->displayCondition, 0);
  // The locale folder has no copy of this picture, so the path stays in the gui folder.
  EXPECT_TEXT(p->bitmaps[1]->bitmap.file, "/root/gui/bg2.png");
  EXPECT_EQ(p->bitmaps[1]->bitmap.visible, 0);
  EXPECT_EQ(p->bitmaps[1]->id, 0x40001u);
}

TEST_F(AllKinds, MenusAndTheirButtons) {
  Read(true);
  const guiOsdPageType* p = t.pages[0];
  ASSERT_EQ(p->nbMenus, 2);
  const guiMenuType* m = p->menus[0];
  EXPECT_TEXT(m->name, "MainMenu");
  EXPECT_EQ(m->id, 0x200u);
  EXPECT_EQ(m->part.x, 50);
  EXPECT_EQ(m->part.y, 300);
  EXPECT_EQ(m->part.width, 400);
  EXPECT_EQ(m->part.height, 200);
  EXPECT_EQ(m->part.visible, 1);
  // Font, character width and colours of the menu serve as defaults for the buttons in its items:
  // MB0 shows them unchanged, while MB1 has its own font, width and text colour.
  EXPECT_TEXT(m->part.fontfile, "MenuFont20x30");
  EXPECT_EQ(m->part.charwidth, 10);
  EXPECT_EQ(m->part.foregroundcolor, 0xFFEEEEEEu);
  EXPECT_EQ(m->part.backgroundcolor, 0xFF111111u);
  EXPECT_EQ(m->part.rounded, 1);
  EXPECT_EQ(m->part.outlinecolor, 0xFF0000FFu);
  EXPECT_EQ(m->part.selectedItem, 0);
  EXPECT_EQ(m->part.focused, 0);
  EXPECT_EQ(m->part.shown, 1);
  EXPECT_EQ(m->part.menuOutlineColor, 0xFF00FF00u);
  EXPECT_TEXT(m->keyleft, "L");
  EXPECT_TEXT(m->keyright, "R");
  ASSERT_EQ(m->nbEvents, 1);
  ExpectEvent(m->events[0], "OnUpdate", "BACK", nullptr, nullptr);
  ASSERT_EQ(m->nbItems, 2);  // the item without index was dropped
  const guiMenuItemType* it0 = m->items[0];
  EXPECT_TEXT(it0->name, "Item0");
  EXPECT_EQ(it0->index, 0);
  EXPECT_TEXT(it0->row.text, "Video");
  EXPECT_STREQ(it0->row.textvalue, "on");
  EXPECT_EQ(it0->row.state, GUI_STATE_NORMAL);
  ASSERT_EQ(it0->nbButtons, 2);
  const guiButtonType* mb0 = it0->buttons[0];
  // Buttons in menus have a counter of their own that starts at 0x400 and runs on into the next
  // menu: MB0 and MB1 take 0x400 and 0x401, the second menu's button 0x402. The counter of the
  // page buttons does not move.
  EXPECT_EQ(mb0->id, 0x400u);
  EXPECT_TEXT(mb0->part.fontfile, "MenuFont20x30");  // the menu's defaults
  EXPECT_EQ(mb0->part.charwidth, 10);
  EXPECT_EQ(mb0->part.backgroundcolor, 0xFF111111u);
  EXPECT_EQ(mb0->part.outlinecolor, 0xFF0000FFu);
  EXPECT_EQ(mb0->part.foregroundcolor, 0xFFEEEEEEu);
  EXPECT_EQ(mb0->part.textalign, 0u);  // left inside menu items
  // Links inside an item stay within its row: MB0 leads right to MB1 and MB1 left to MB0, with no
  // wrap at the ends and nothing up or down.
  ExpectLinks(mb0, nullptr, nullptr, "MB1", nullptr);
  const guiButtonType* mb1 = it0->buttons[1];
  EXPECT_EQ(mb1->id, 0x401u);
  EXPECT_TEXT(mb1->part.fontfile, "Own10x12");
  EXPECT_EQ(mb1->part.charwidth, 3);
  EXPECT_EQ(mb1->part.foregroundcolor, 0x5u);
  EXPECT_EQ(mb1->part.textalign, 2u);  // an unknown word is centre
  ExpectLinks(mb1, "MB0", nullptr, nullptr, nullptr);
  const guiMenuItemType* it1 = m->items[1];
  EXPECT_EQ(it1->name, nullptr);
  // A key without a translation stays as the item's text.
  EXPECT_TEXT(it1->row.text, "%%NOPE%%");
  EXPECT_EQ(it1->row.state, GUI_STATE_DISABLED);
  EXPECT_EQ(it1->index, 1);

  const guiMenuType* d = p->menus[1];
  EXPECT_EQ(d->id, 0x201u);  // the refused menu took no id
  EXPECT_TEXT(d->part.fontfile, "KelvaroOSD118x23");
  ASSERT_EQ(d->nbItems, 1);
  // The index keeps only its low byte, so 300 turns into 300 - 256 = 44.
  EXPECT_EQ(d->items[0]->index, 300 % 256);
  ASSERT_EQ(d->items[0]->nbButtons, 1);
  EXPECT_TEXT(d->items[0]->buttons[0]->part.fontfile, "KelvaroOSD118x23");
  EXPECT_EQ(d->items[0]->buttons[0]->id, 0x402u);
  ExpectLinks(d->items[0]->buttons[0], nullptr, nullptr, nullptr, nullptr);  // one-button item
}

TEST_F(AllKinds, Lists) {
  Read(true);
  const guiOsdPageType* p = t.pages[0];
  ASSERT_EQ(p->nbLists, 1);
  const guiListType* l = p->lists[0];
  EXPECT_TEXT(l->name, "FileList");  // BadList was dropped, Second not read
  EXPECT_EQ(l->id, 0x2000u);
  EXPECT_EQ(l->type, GUI_LIST_FILE);
  EXPECT_EQ(l->part.x, 600);
  EXPECT_EQ(l->part.height, 500);
  EXPECT_TEXT(l->part.fontfile, "L15x25");
  EXPECT_EQ(l->part.charwidth, 9);
  EXPECT_EQ(l->part.visible, 1);
  EXPECT_EQ(l->part.shown, 1);
  EXPECT_EQ(l->part.foregroundcolor, 0xFFFFFFFFu);
  EXPECT_EQ(l->part.backgroundcolor, 0xFF000000u);
  EXPECT_EQ(l->part.transparentcolor, 0x10u);
  EXPECT_EQ(l->part.invertDisplay, 1);
  EXPECT_EQ(l->part.outlinecolor, 0xFFFFFFFFu);  // the foreground colour when inverted
  EXPECT_EQ(l->part.iconWidth, 32);
  EXPECT_EQ(l->part.iconheight, 24);
  EXPECT_TEXT(l->part.scrollIndicator, "/root/gui/arrow.png");
  EXPECT_EQ(l->part.scrollIndicatorWidth, 16);
  EXPECT_EQ(l->part.scrollState, 0u);
  EXPECT_TEXT(l->keyleft, "MainMenu");
  EXPECT_TEXT(l->keyright, "X");
  // A file list has no entries after parsing, yet its 64 slots are allocated with empty rows. So
  // nbItems, and not a null slot, tells how many entries there are.
  EXPECT_EQ(l->nbItems, 0);
  for (int i = 0; i < 64; ++i) {
    ASSERT_NE(l->items[i], nullptr);
    EXPECT_EQ(l->items[i]->row.text[0], '\0');
  }
  EXPECT_EQ(l->nbEvents, 1);

  const guiOsdPageType* lang = t.pages[1];
  EXPECT_TEXT(lang->name, "LangPage");
  EXPECT_EQ(lang->id, 1u);
  EXPECT_EQ(lang->background.x, 7);
  EXPECT_EQ(lang->background.y, 8);
  ASSERT_EQ(lang->nbButtons, 1);  // the later buttonList replaced the earlier
  EXPECT_TEXT(lang->buttons[0]->name, "Kept");
  EXPECT_EQ(lang->buttons[0]->id, 0x20004u);  // "Gone" left a gap
  ASSERT_EQ(lang->nbLists, 1);
  const guiListType* s = lang->lists[0];
  // The dropped and the unread list took no number, so this list directly follows 0x2000.
  EXPECT_EQ(s->id, 0x2001u);
  EXPECT_EQ(s->type, GUI_LIST_STATIC);
  EXPECT_EQ(s->part.iconheight, 0);         // not read without iconWidth
  EXPECT_EQ(s->part.scrollIndicator, nullptr);  // not kept without its width
  EXPECT_EQ(s->part.outlinecolor, 0x77u);
  // A static list holds just the items it declares: two here, with slot 2 left null, unlike the 64
  // allocated slots of the file list.
  ASSERT_EQ(s->nbItems, 2);
  EXPECT_STREQ(s->items[0]->row.text, "English");
  EXPECT_STREQ(s->items[0]->row.icon, "/root/gui/en.png");
  EXPECT_EQ(s->items[0]->row.state, GUI_STATE_NORMAL);
  EXPECT_EQ(s->items[0]->tag, 0u);
  EXPECT_STREQ(s->items[1]->row.text, "Deutsch");
  EXPECT_STREQ(s->items[1]->row.icon, "");
  EXPECT_EQ(s->items[1]->row.state, GUI_STATE_DISABLED);
  ASSERT_EQ(s->items[1]->nbEvents, 1);
  ExpectEvent(s->items[1]->events[0], "OnActivate", "BACK", nullptr, "DE");
  EXPECT_EQ(s->items[2], nullptr);
}

TEST_F(AllKinds, PopupIconsEventBitmaps) {
  Read(true);
  ASSERT_EQ(t.nPopups, 1);
  const guiPopupType* pp = t.popups[0];
  EXPECT_TEXT(pp->name, "MessageBoxPopup");
  EXPECT_EQ(pp->id, 0x10000u);
  EXPECT_TEXT(pp->selectedObject, "OK");
  EXPECT_TEXT(pp->background.file, "/root/gui/msg.png");
  EXPECT_EQ(pp->background.x, 400);
  EXPECT_EQ(pp->background.y, 300);
  EXPECT_EQ(pp->background.visible, 1);
  EXPECT_EQ(pp->background.transparentcolor, 0xFF00FFu);
  EXPECT_EQ(pp->background.usetransparentcolor, 1);
  EXPECT_EQ(pp->background.zIndex, 0);
  ASSERT_EQ(pp->nbStrings, 2);
  EXPECT_EQ(pp->strings[0]->id, 0x4007u);
  EXPECT_EQ(pp->strings[1]->id, 0x4008u);
  EXPECT_EQ(pp->strings[1]->maxLength, 10);
  EXPECT_TEXT(pp->strings[1]->part.text, "");
  ASSERT_EQ(pp->nbButtons, 2);
  EXPECT_EQ(pp->buttons[0]->id, 0x20005u);
  EXPECT_EQ(pp->buttons[1]->id, 0x20006u);
  // The popup's two buttons point at each other, again without a wrap at the ends.
  ExpectLinks(pp->buttons[0], nullptr, nullptr, "Cancel", nullptr);
  ExpectLinks(pp->buttons[1], "OK", nullptr, nullptr, nullptr);

  ASSERT_EQ(t.nIcons, 1);
  EXPECT_TEXT(t.icons[0]->name, "usb");
  EXPECT_EQ(t.icons[0]->id, 7u);
  EXPECT_TEXT(t.icons[0]->file, "/root/gui/usb.png");
  EXPECT_EQ(t.icons[0]->transparentcolor, 0x123u);
  EXPECT_EQ(t.icons[0]->reserved, 0u);

  ASSERT_EQ(t.nEventBitmaps, 1);
  const guiBitmapType* msg = t.eventBitmaps[0];
  EXPECT_EQ(msg->id, 0x40002u);  // one counter with the page bitmaps
  EXPECT_TEXT(msg->bitmap.file, "/root/gui/msg_icon.png");
  EXPECT_EQ(msg->bitmap.x, 950);
  EXPECT_EQ(msg->bitmap.y, 30);
  EXPECT_TEXT(msg->event, "OnShortMsg");
}

TEST_F(AllKinds, SlidersTablesMedia) {
  Read(true);
  ASSERT_EQ(t.nSliders, 2);
  const guiSliderType* b = t.sliders[0];
  EXPECT_TEXT(b->name, "Brightness");
  EXPECT_EQ(b->id, 257u);
  EXPECT_EQ(b->min, 0u);
  EXPECT_EQ(b->max, 100u);
  // 128 lies above the max of 100 and is kept: reading the slider does not limit the value to its
  // range.
  EXPECT_EQ(b->value, 128u);
  EXPECT_EQ(b->part.x, 390);
  EXPECT_EQ(b->part.y, 650);
  EXPECT_EQ(b->part.width, 500);
  EXPECT_EQ(b->part.height, 40);
  EXPECT_TEXT(b->part.text, "Brightness");
  EXPECT_TEXT(b->part.fontfile, "S12x14");
  EXPECT_EQ(b->part.charwidth, 4);
  EXPECT_EQ(b->part.visible, 1);
  EXPECT_EQ(b->part.foregroundcolor, 0xFFFFFFFFu);
  EXPECT_EQ(b->part.backgroundcolor, 0xFF000000u);
  // The steps count both ends: 100 - 0 + 1 = 101. For a range of 0 to 255 the sum is 256, which no
  // longer fits a byte and becomes 0, so code that uses steps can meet 0 for an ordinary range.
  EXPECT_EQ(b->part.steps, 101);
  EXPECT_EQ(b->part.thumbStep, 0);
  EXPECT_EQ(b->part.newFocus, 0);
  // The first eight events are kept and the rest are left out, which is why E8 stands in the last
  // slot.
  ASSERT_EQ(b->nbEvents, 8);  // of ten
  EXPECT_TEXT(b->events[7]->name, "E8");
  EXPECT_EQ(t.sliders[1]->part.steps, 0);  // 0-255 wraps
  EXPECT_EQ(t.sliders[1]->part.visible, 0);

  ASSERT_EQ(t.nTables, 1);
  const guiTextTableType* tt = t.tables[0];
  EXPECT_TEXT(tt->name, "PhotoInfoTable");
  EXPECT_EQ(tt->id, 0x800u);
  EXPECT_EQ(tt->part.columns, 2);
  EXPECT_EQ(tt->part.columnWidth, 150);
  EXPECT_EQ(tt->part.backgroundcolor, 0x80000000u);
  EXPECT_TEXT(tt->part.fontfile, "T10x16");
  EXPECT_EQ(tt->part.charwidth, 5);
  ASSERT_EQ(tt->nbItems, 2);
  EXPECT_TEXT(tt->items[0]->name, "c00");
  EXPECT_STREQ(tt->items[0]->row.text, "Name");
  EXPECT_EQ(tt->items[0]->row.foregroundcolor, 0xFFFFFFFFu);
  EXPECT_EQ(tt->items[0]->row.mergecolumns, 1);
  EXPECT_EQ(tt->items[1]->name, nullptr);
  EXPECT_STREQ(tt->items[1]->row.text, "Size");
  // Row and column belong to the item and do not follow from its place in the array: counted
  // through a table of 2 columns, the second item would land in row 0, column 1.
  EXPECT_EQ(tt->items[1]->row.row, 1);
  EXPECT_EQ(tt->items[1]->row.column, 1);
  EXPECT_EQ(tt->items[1]->row.mergecolumns, 0);
  EXPECT_EQ(tt->items[1]->row.changed, 0);

  ASSERT_EQ(t.nMedia, 2);
  const guiMediaType* intro = t.media[0];
  EXPECT_EQ(intro->id, 0x80000u);
  EXPECT_TEXT(intro->file, "/mnt/intro.wmv");
  EXPECT_EQ(intro->duration, 90u);
  EXPECT_EQ(intro->canskip, 0);
  EXPECT_TEXT(intro->whenDone, "MainPage");
  ASSERT_EQ(intro->nbChapters, 2);
  // Chapters count from 0x100000 and media files from 0x80000, in two separate counters.
  EXPECT_EQ(intro->chapters[0]->id, 0x100000u);
  EXPECT_EQ(intro->chapters[0]->startTime, 10u);
  EXPECT_EQ(intro->chapters[0]->seekTime, 0u);
  EXPECT_EQ(intro->chapters[1]->id, 0x100001u);
  // A start time that is too short gives 0, but the chapter itself is kept and takes its id.
  EXPECT_EQ(intro->chapters[1]->startTime, 0u);  // fewer than 10 characters
  const guiMediaType* shortMedia = t.media[1];
  EXPECT_EQ(shortMedia->id, 0x80001u);
  EXPECT_EQ(shortMedia->duration, 10u);
  EXPECT_EQ(shortMedia->canskip, 1);
  EXPECT_EQ(shortMedia->audioStream, 0u);
  EXPECT_EQ(shortMedia->isPicture, 0);
}

TEST_F(AllKinds, WithoutLocaleFileKeysStayAndMissesAreLogged) {
  Read(false);
  // A missing locale file is no parse error, since Read still expects RM_OK. The seven keys are
  // logged in the order in which the parser meets them, and the text is compared as a whole, so
  // moving a localized element in the fixture can change this list.
  EXPECT_EQ(out,
            "Failed to open /etc/kelvaro_locale/message2.def.\n"
            "rku locale path set to /etc/kelvaro_locale\n"
            "LocalizeText: string not found [%%PLAY%%]\n"
            "LocalizeText: string not found [%%TITLE%%]\n"
            "LocalizeText: string not found [%%VIDEO%%]\n"
            "LocalizeText: string not found [%%NOPE%%]\n"
            "LocalizeText: string not found [%%ENGLISH%%]\n"
            "LocalizeText: string not found [%%BRIGHT%%]\n"
            "LocalizeText: string not found [%%SIZE%%]\n");
  EXPECT_TEXT(t.pages[0]->buttons[0]->part.text, "%%PLAY%%");
  // Without a copy in the locale folder the same logo gets its path in the gui folder.
  EXPECT_TEXT(t.pages[0]->bitmaps[0]->bitmap.file, "/root/gui/logo.png");
}

TEST_F(AllKinds, CloseNullsEverySlot) {
  Read(true);
  EXPECT_EQ(parser->Close(), RM_OK);
  // The getters are called with new local tables, because t still holds what was taken before
  // Close.
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  // 77 here and 5 below are marks: a getter that wrote its count would change them.
  unsigned short n = 77;
  EXPECT_EQ(parser->GetPages(pages, &n), RM_ERROR);  // no page: nothing copied
  EXPECT_EQ(n, 77);
  guiCommandType* commands[GUI_MAX_COMMANDS];
  // The address 0x1 is a mark that is compared and never dereferenced. It tells an untouched slot
  // from one that was set to null.
  for (auto& c : commands) c = reinterpret_cast<guiCommandType*>(0x1);
  unsigned short nc = 5;
  EXPECT_EQ(parser->GetCommands(commands, &nc), RM_OK);  // count 0: caller's table untouched
  EXPECT_EQ(nc, 5);
  EXPECT_EQ(commands[0], reinterpret_cast<guiCommandType*>(0x1));
  guiPlayerParams params{};
  parser->GetPlayerParams(&params);
  EXPECT_EQ(params.mainPage, nullptr);
  EXPECT_EQ(parser->Close(), RM_OK);  // frees nothing twice (asan)
}

}  // namespace
