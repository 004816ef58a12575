// The settings dialog and the music-video window on the offscreen platform and
// the simulated clock: the page fade, the general rows, the keyboard page's
// groups, capture and "RESET", the theme's swatches, sliders and cap, the
// association page in a temporary XDG home, and the music-video window's
// states against a loopback server.
#include "views/settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/association_icons.h"
#include "config/file_associations.h"
#include "config/keyboard.h"
#include "config/options.h"
#include "gfx/icon_png.h"
#include "gui/gui_tick.h"
#include "gui/window_snapshots.h"
#include "io/version.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/ui/native_window.h"
#include "platform/ui/ui_loop.h"
#include "tests/online/loopback_server.h"
#include "tests/test_util.h"
#include "platform/fs/paths.h"
#include "views/browser/browser_window.h"
#include "views/settings/data_folder_dialog.h"
#include "tests/gui_ticks.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// Pictures go to $LYRAVOX_TEST_PICTURES when set (to look at), else to a
// temporary folder.
std::filesystem::path PictureDir(const test::TempDir& temp) {
  const char* dir = std::getenv("LYRAVOX_TEST_PICTURES");
  return dir && *dir ? std::filesystem::path(dir) : temp.path();
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetUiThread();
    SetGuiClock(&clock_);
    saved_ = TheOptions();
    TheOptions() = Options();
    dialog_ = std::make_unique<SettingsDialog>();
    dialog_->SetKeyboard(&keyboard_);
    dialog_->SetAssociations(nullptr);
    dialog_->Create(nullptr);
    dialog_->Open(false);
    Ticks(20);  // opened and faded in
  }
  void TearDown() override {
    dialog_.reset();
    TheOptions() = saved_;
    SetGuiClock(nullptr);
  }

  SettingsDialog& d() { return *dialog_; }
  void Ticks(int n) { test::RunGuiTicks(clock_, n); }
  void Mouse(MouseAction action, int x, int y, int wheel = 0) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kPress || action == MouseAction::kRelease ? MouseButton::kLeft : MouseButton::kNone;
    in.x = x, in.y = y;
    in.screen_x = d().screen_rect().x + x, in.screen_y = d().screen_rect().y + y;
    in.wheel = wheel;
    d().OnNativeMouse(in);
  }
  void Click(ScreenPoint p) {
    ASSERT_GE(p.x, 0);
    Mouse(MouseAction::kMove, p.x, p.y);
    Mouse(MouseAction::kPress, p.x, p.y);
    Mouse(MouseAction::kRelease, p.x, p.y);
  }
  void ClickItem(int item) { Click(d().ItemCentre(item)); }
  // Shows a page at once (after its fade).
  void ShowPage(int page) {
    d().SelectPage(page);
    Ticks(30);
    ASSERT_EQ(d().page(), page);
    ASSERT_EQ(d().fade(), 255);
  }
  void Key(uint32_t vk, uint32_t modifiers) { d().OnNativeKeyDown(vk, modifiers, false); }

  SimulatedClock clock_{1'000'000'000};
  Options saved_;
  Keyboard keyboard_;
  std::unique_ptr<SettingsDialog> dialog_;
};

TEST_F(SettingsTest, TabsFadeTheOldPageOutAndTheNewOneIn) {
  EXPECT_EQ(d().client_rect().w, 480);
  EXPECT_EQ(d().client_rect().h, 270);
  EXPECT_EQ(d().snapshot_name, "settings");
  EXPECT_EQ(d().frame_buttons(), (std::vector<int>{GuiWindow::kIdClose}));
  // The version and the day of the build, not a word that reads as a typo.
  const std::string stamp = BuildStamp(), day = stamp.substr(6, 4) + "-" + stamp.substr(0, 2) + "-" + stamp.substr(3, 2);
  const std::string version = ProgramVersion();
  EXPECT_EQ(SettingsDialog::BuildLine(), u"版本 " + std::u16string(version.begin(), version.end()) + u"\n构建于 " +
                                             std::u16string(day.begin(), day.end()));
  EXPECT_EQ(d().page(), SettingsDialog::kGeneral);
  EXPECT_EQ(d().fade(), 255);

  // The tab column: 23-pixel tabs from 12 pixels below the client's top.
  const int x = d().client_rect().x + 50, top = d().client_rect().y + 12;
  EXPECT_EQ(d().TabAt(x, top - 1), -1);
  for (int tab = 0; tab < 4; ++tab) {
    EXPECT_EQ(d().TabAt(x, top + tab * 23), tab);
    EXPECT_EQ(d().TabAt(x, top + tab * 23 + 22), tab);
  }
  EXPECT_EQ(d().TabAt(x, top + 4 * 23), -1);
  EXPECT_EQ(d().TabAt(d().client_rect().x + 108, top), -1);

  // Down by (v >> 2) + 8 a tick to 0, where the page changes; up by (v >> 2) + 8.
  Click({x, top + 3 * 23 + 5});
  EXPECT_EQ(d().target_page(), SettingsDialog::kTheme);
  std::vector<int> steps, pages;
  for (int i = 0; i < 20 && (steps.empty() || d().fade() < 255); ++i) {
    Ticks(1);
    steps.push_back(d().fade());
    pages.push_back(d().page());
  }
  EXPECT_EQ(steps, (std::vector<int>{184, 130, 90, 60, 37, 20, 7, 0, 8, 18, 30, 45, 64, 88, 118, 155, 201, 255}));
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], i < 7 ? 0 : 3) << i;
  // Nothing of a page can be touched while it fades out.
  d().SelectPage(SettingsDialog::kGeneral);
  Ticks(1);
  EXPECT_EQ(d().ItemAt(d().ItemCentre(0).x, d().ItemCentre(0).y), -1);
}

TEST_F(SettingsTest, GeneralRowsToggleTheirOptionsAndGreyRowsStayAsTheyAre) {
  Options& o = TheOptions();
  struct Row {
    int row;
    bool* option;
    bool inverse;
  };
  const Row rows[] = {{0, &o.launch_play, false},
                      {4, &o.clear_playinglist_when_open, false},
                      {5, &o.scan_package_when_add_folder, true},
                      {6, &o.auto_download_info, false},
                      {7, &o.notify_msn, false},
                      {8, &o.hint, false}};
  for (const Row& r : rows) {
    const bool before = *r.option;
    ClickItem(r.row);
    EXPECT_NE(*r.option, before) << r.row;
    ClickItem(r.row);
    EXPECT_EQ(*r.option, before) << r.row;
  }
  const Options before = o;
  ClickItem(1);  // gapless: greyed
  EXPECT_EQ(o, before);
  // Row 2 stands for nothing and row 3 (淡入淡出) for what the player does not
  // do: neither shows, and no row without a caption is left.
  for (int hidden : {2, 3}) EXPECT_EQ(d().ItemCentre(hidden).x, -1) << hidden;
  EXPECT_EQ(d().ItemAt(d().ItemCentre(4).x, d().ItemCentre(1).y + 18), 4);  // the rows close up

  // A press that is released elsewhere does nothing.
  const ScreenPoint p = d().ItemCentre(0);
  Mouse(MouseAction::kMove, p.x, p.y);
  Mouse(MouseAction::kPress, p.x, p.y);
  Mouse(MouseAction::kMove, p.x, p.y + 40);
  Mouse(MouseAction::kRelease, p.x, p.y + 40);
  EXPECT_EQ(o, before);

  // The data-folder button shows with a handler, on this page only.
  EXPECT_TRUE(d().data_folder_button().visible);
  d().SetDataFolderHandler({});
  EXPECT_FALSE(d().data_folder_button().visible);
  int asked = 0;
  d().SetDataFolderHandler([&asked] { ++asked; });
  EXPECT_TRUE(d().data_folder_button().visible);
  d().data_folder_button().on_click();
  EXPECT_EQ(asked, 1);
  ShowPage(SettingsDialog::kTheme);
  EXPECT_FALSE(d().data_folder_button().visible);
}

TEST_F(SettingsTest, KeyboardGroupsKeysAndTheHintLine) {
  ShowPage(SettingsDialog::kKeyboard);
  EXPECT_EQ(keyboard_.MediaMask(), kDefaultMediaMask);
  ClickItem(SettingsDialog::kItemMediaKey + 4);  // mute
  EXPECT_EQ(keyboard_.MediaMask(), kDefaultMediaMask | 0x10);
  ClickItem(SettingsDialog::kItemMediaGroup);
  EXPECT_FALSE(keyboard_.MediaBit(31));
  ClickItem(SettingsDialog::kItemMediaKey + 4);  // inactive with the group off
  EXPECT_EQ(keyboard_.MediaMask(), 0x1Fu);
  ClickItem(SettingsDialog::kItemHotkeyCheck + 2);
  EXPECT_EQ(keyboard_.HotkeyMask(), kDefaultHotkeyMask & ~4u);

  struct Hint {
    int item;
    std::u16string text;
  };
  const Hint hints[] = {{0, u"启用多媒体键盘媒体控制键"},
                        {1, u"播放/暂停 (多媒体键盘)"},
                        {7, u"音量增高 (多媒体键盘)"},
                        {19, u"启用全局键盘快捷控制键"},
                        {20, u"播放/暂停"},
                        {27, u"音量增高"},
                        {34, u"自定义键盘快捷键 (打开文件)"}};
  for (const Hint& h : hints) {
    const ScreenPoint p = d().ItemCentre(h.item);
    Mouse(MouseAction::kMove, p.x, p.y);
    EXPECT_EQ(d().hover_item(), h.item);
    EXPECT_EQ(d().HintLine(), h.text) << h.item;
  }
  Mouse(MouseAction::kMove, 2, 200);
  EXPECT_EQ(d().HintLine(), u"");
}

TEST_F(SettingsTest, CaptureBlinksTakesANamedKeyAndResetShowsOnlyWhileTheKeyDiffers) {
  ShowPage(SettingsDialog::kKeyboard);
  const int field = SettingsDialog::kItemHotkeyField + 4, reset = SettingsDialog::kItemHotkeyReset + 4;
  EXPECT_EQ(d().ItemCentre(reset).x, -1);

  // With the hotkeys off a key field does not wait for a key.
  ClickItem(SettingsDialog::kItemHotkeyGroup);
  ASSERT_FALSE(keyboard_.HotkeyBit(31));
  ClickItem(field);
  EXPECT_EQ(d().capture_row(), -1);
  Key('K', kModCtrl | kModAlt);
  EXPECT_EQ(keyboard_.Hotkey(4), kDefaultHotkeys[4]);
  ClickItem(SettingsDialog::kItemHotkeyGroup);

  // The blink: 0..48 round and round.
  ClickItem(field);
  EXPECT_EQ(d().capture_row(), 4);
  EXPECT_EQ(d().blink(), 0);
  std::vector<int> counter;
  for (int i = 0; i < 50; ++i) {
    Ticks(1);
    counter.push_back(d().blink());
  }
  EXPECT_EQ(counter[47], 48);
  EXPECT_EQ(counter[48], 0);
  EXPECT_EQ(counter[49], 1);
  // A second click gives up.
  ClickItem(field);
  EXPECT_EQ(d().capture_row(), -1);

  // Modifiers alone keep it waiting; a key without a name ends it unchanged.
  ClickItem(field);
  Key(17, kModCtrl);
  EXPECT_EQ(d().capture_row(), 4);
  Key(188, kModCtrl);  // the comma
  EXPECT_EQ(d().capture_row(), -1);
  EXPECT_EQ(keyboard_.Hotkey(4), kDefaultHotkeys[4]);

  ClickItem(field);
  Key('K', kModCtrl | kModShift);
  EXPECT_EQ(d().capture_row(), -1);
  EXPECT_EQ(keyboard_.Hotkey(4), 'K' | kKeyCtrl | kKeyShift);
  EXPECT_EQ(KeyName(keyboard_.Hotkey(4)), u"CTRL+SHITF+K");
  ASSERT_GE(d().ItemCentre(reset).x, 0);

  // Back to the default by a key: "RESET" is gone at once.
  ClickItem(field);
  Key('O', kModCtrl | kModAlt);
  EXPECT_TRUE(keyboard_.IsDefault(4));
  EXPECT_EQ(d().ItemCentre(reset).x, -1);

  // And by "RESET" itself.
  ClickItem(field);
  Key(113, 0);  // F2
  ASSERT_FALSE(keyboard_.IsDefault(4));
  ClickItem(reset);
  EXPECT_TRUE(keyboard_.IsDefault(4));
  EXPECT_EQ(d().ItemCentre(reset).x, -1);
}

TEST_F(SettingsTest, SwatchesSlidersAndTheCapThatKeepsTheBodyDark) {
  ShowPage(SettingsDialog::kTheme);
  Options& o = TheOptions();
  // 0xFF606060 is dark enough already; the sliders follow the swatch.
  ClickItem(SettingsDialog::kItemBodySwatch + 20);
  EXPECT_EQ(o.color_body, 0xFF606060u);
  EXPECT_EQ(d().saturation(), 0);
  EXPECT_EQ(d().lightness(), 38);
  ClickItem(SettingsDialog::kItemBodySwatch + 7);
  EXPECT_EQ(o.color_body, 0xFF480800u);
  EXPECT_EQ(d().hue(), 2);
  EXPECT_EQ(d().saturation(), 100);
  EXPECT_EQ(d().lightness(), 14);

  // Lightness dragged to the right end (and beyond): white, capped.
  const ScreenPoint l = d().SliderOrigin(2);
  Mouse(MouseAction::kMove, l.x + 10, l.y + 5);
  Mouse(MouseAction::kPress, l.x + 10, l.y + 5);
  EXPECT_EQ(d().lightness(), 10);
  Mouse(MouseAction::kMove, l.x + 100, l.y + 40);
  EXPECT_EQ(d().lightness(), 100);
  EXPECT_EQ(o.color_body, 0xFF808080u);
  Mouse(MouseAction::kMove, l.x + 300, l.y);
  Mouse(MouseAction::kRelease, l.x + 300, l.y);
  EXPECT_EQ(d().lightness(), 100);
  EXPECT_EQ(o.color_body, 0xFF808080u);

  // The wheel: 4 per notch, kept inside 0..100.
  const ScreenPoint s = d().SliderOrigin(1);
  Mouse(MouseAction::kMove, s.x + 50, s.y + 5);
  Mouse(MouseAction::kWheel, s.x + 50, s.y + 5, -120);
  EXPECT_EQ(d().saturation(), 96);
  Mouse(MouseAction::kWheel, s.x + 50, s.y + 5, 60);
  Mouse(MouseAction::kWheel, s.x + 50, s.y + 5, 60);
  EXPECT_EQ(d().saturation(), 100);
  Mouse(MouseAction::kWheel, s.x + 50, s.y + 5, 240);
  EXPECT_EQ(d().saturation(), 100);
  d().SelectPage(SettingsDialog::kTheme);

  // Hint and focus colours.
  ClickItem(SettingsDialog::kItemHintSwatch + 6);
  EXPECT_EQ(o.color_hover, 0xFF60C0FFu);
  ClickItem(SettingsDialog::kItemFocusSwatch + 0);
  EXPECT_EQ(o.color_click, 0xFFFF5020u);
}

TEST(ThemeColours, HslRoundTripsThePalette) {
  for (uint32_t c : kBodySwatches) {
    int h, s, l;
    HslOfColour(c, &h, &s, &l);
    const uint32_t back = ColourOfHsl(h, s, l);
    // Percent steps lose a little; never more than a few levels per channel.
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_LE(std::abs(static_cast<int>((back >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF)), 4) << std::hex << c;
  }
  EXPECT_EQ(ColourOfHsl(0, 0, 100), 0xFFFFFFFFu);
  EXPECT_EQ(ColourOfHsl(0, 100, 50), 0xFFFF0000u);
  EXPECT_EQ(Options::CapBodyColor(ColourOfHsl(0, 0, 100)), 0xFF808080u);
}

TEST_F(SettingsTest, EveryChangeRepaintsEveryWindow) {
  GuiWindow other;
  other.Create(nullptr, 10, 10, 100, 50);
  other.Open(false);
  Ticks(20);
  ASSERT_FALSE(other.dirty());
  ShowPage(SettingsDialog::kTheme);
  Ticks(1);
  ASSERT_FALSE(other.dirty());
  ClickItem(SettingsDialog::kItemBodySwatch + 3);
  EXPECT_TRUE(other.dirty());
}

TEST_F(SettingsTest, PicturesOfEveryPage) {
  test::TempDir temp;
  const std::filesystem::path dir = PictureDir(temp);
  d().SetDataFolderHandler([] {});
  keyboard_.SetHotkey(2, 'P' | kKeyCtrl);
  const char* names[] = {"settings_general.png", "settings_keyboard.png", "settings_associations.png",
                         "settings_theme.png"};
  for (int page = 0; page < 4; ++page) {
    ShowPage(page);
    // Something under the mouse on each page.
    const int item = page == 1 ? SettingsDialog::kItemHotkeyField + 3 : page == 3 ? 9 : 6;
    const ScreenPoint p = d().ItemCentre(item == 6 && page == 2 ? SettingsDialog::kItemTypeRow : item);
    Mouse(MouseAction::kMove, p.x, p.y);
    if (page == 1) ClickItem(SettingsDialog::kItemHotkeyField + 5);
    Ticks(1);
    EXPECT_TRUE(WriteWindowPicture(d(), dir / names[page]));
    EXPECT_GT(std::filesystem::file_size(dir / names[page]), 1000u);
  }
  // Greyed: the keyboard page with both groups off, mid-fade towards it.
  keyboard_.SetMediaBit(31, false);
  keyboard_.SetHotkeyBit(31, false);
  d().SelectPage(SettingsDialog::kKeyboard);
  Ticks(12);
  EXPECT_GT(d().fade(), 0);
  EXPECT_LT(d().fade(), 255);
  EXPECT_TRUE(WriteWindowPicture(d(), dir / "settings_keyboard_off.png"));
}

// The association page on a temporary XDG home: marks at once, files by the worker.
class SettingsAssociationTest : public SettingsTest {
 protected:
  void SetUp() override {
    for (const char* var : kVars) {
      const char* v = std::getenv(var);
      saved_env_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "home/.config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir_ / "usr/share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir_ / "etc/xdg").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "Test", 1);
    SetIconPngMaker(IconPng);
    test::WriteFile(dir_ / "usr/share/applications/vlc.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=x %f\n");
    test::WriteFile(dir_ / "usr/share/applications/mimeapps.list", "[Default Applications]\naudio/mpeg=vlc.desktop;\n");
    assoc_.SetExecutable(dir_ / "opt/lyravox");
    SettingsTest::SetUp();
    d().SetAssociations(&assoc_);
  }
  void TearDown() override {
    SettingsTest::TearDown();
    for (size_t i = 0; i < std::size(kVars); ++i) {
      if (saved_env_[i]) setenv(kVars[i], saved_env_[i]->c_str(), 1);
      else unsetenv(kVars[i]);
    }
  }
  size_t RowOf(std::u16string_view key) {
    const auto rows = AssociationRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].key && key == rows[i].key) return i;
    }
    return rows.size();
  }
  void Settle() {
    d().WaitForAssociations();
    Ticks(1);
  }

  static constexpr const char* kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
                                          "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};
  std::vector<std::optional<std::string>> saved_env_;
  test::TempDir dir_;
  FileAssociations assoc_;
};

TEST_F(SettingsAssociationTest, ATypeIsAssociatedAndRestoredAndAGroupGoesTogether) {
  ASSERT_TRUE(assoc_.SetKey(u"FLAC", true));  // from before: the page reads it
  ShowPage(SettingsDialog::kAssociations);
  Settle();
  const size_t mp3 = RowOf(u"MP3"), flac = RowOf(u"FLAC");
  EXPECT_TRUE(d().type_checked()[flac]);
  EXPECT_FALSE(d().type_checked()[mp3]);

  ClickItem(SettingsDialog::kItemTypeRow + static_cast<int>(mp3));
  EXPECT_TRUE(d().type_checked()[mp3]);  // at once
  Settle();
  EXPECT_TRUE(assoc_.IsKeyAssociated(u"MP3"));
  EXPECT_EQ(DefaultApplication(XdgDirs::FromEnvironment(), "audio/mpeg"), std::optional<std::string>(kDesktopId));
  ClickItem(SettingsDialog::kItemTypeRow + static_cast<int>(mp3));
  Settle();
  EXPECT_FALSE(assoc_.IsKeyAssociated(u"MP3"));
  EXPECT_EQ(DefaultApplication(XdgDirs::FromEnvironment(), "audio/mpeg"), std::optional<std::string>("vlc.desktop"));

  // The lossless group's header is marked (FLAC is); a click clears the group.
  ClickItem(SettingsDialog::kItemGroup + 1);
  Settle();
  for (const char16_t* key : {u"APE", u"FLAC", u"TAK", u"TTA", u"WV"}) EXPECT_FALSE(assoc_.IsKeyAssociated(key)) << std::u16string_view(key).size();
  ClickItem(SettingsDialog::kItemGroup + 1);
  Settle();
  for (const char16_t* key : {u"APE", u"FLAC", u"TAK", u"TTA", u"WV"}) EXPECT_TRUE(assoc_.IsKeyAssociated(key)) << std::u16string_view(key).size();
  EXPECT_FALSE(assoc_.IsKeyAssociated(u"CUE"));
  // The switch for all: marked while any type is, so a click clears everything.
  ClickItem(SettingsDialog::kItemAllTypes);
  Settle();
  for (bool checked : d().type_checked()) EXPECT_FALSE(checked);
  EXPECT_FALSE(assoc_.IsKeyAssociated(u"FLAC"));
}

// The data-folder dialog with its two fixed choices in a temporary folder.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetUiThread();
    SetGuiClock(&clock_);
    saved_root_ = DataRoot();
  }
  void TearDown() override {
    SetDataRoot(saved_root_);
    SetGuiClock(nullptr);
  }
  std::unique_ptr<DataFolderDialog> Make(bool first_start) {
    auto d = std::make_unique<DataFolderDialog>(first_start);
    d->SetRoots(dir_ / "appdata/Lyravox", dir_ / "bin/LYRAVOX.DAT");
    d->Create(nullptr);
    return d;
  }
  void Ticks(int n) { test::RunGuiTicks(clock_, n); }

  SimulatedClock clock_{1'000'000'000};
  std::filesystem::path saved_root_;
  test::TempDir dir_;
};

TEST_F(DataFolderTest, ChoicesAreCheckedAndTheChosenOneBecomesTheDataRoot) {
  auto d = Make(true);
  EXPECT_EQ(d->client_rect().w, 350);
  EXPECT_EQ(d->client_rect().h, 150);
  EXPECT_EQ(d->choice(), DataRootChoice::kDefault);  // at first start: the system's folder
  EXPECT_EQ(d->field().text(), u"");
  EXPECT_EQ(d->field().placeholder(), u"指定信息文件保存目录");

  d->Open(false);
  Ticks(20);
  // An own folder: none typed, then one that is not there; the dialog stays.
  const ScreenPoint own = d->ChoiceCentre(2);
  EXPECT_EQ(d->ChoiceAt(own.x, own.y), 2);
  MouseInput in;
  in.x = own.x, in.y = own.y;
  d->OnNativeMouse(in);
  in.action = MouseAction::kPress, in.button = MouseButton::kLeft;
  d->OnNativeMouse(in);
  in.action = MouseAction::kRelease;
  d->OnNativeMouse(in);
  EXPECT_EQ(d->choice(), DataRootChoice::kCustom);
  d->Confirm();
  EXPECT_EQ(d->message(), u"还未选好自定义目录");
  EXPECT_FALSE(d->done());
  d->field().SetText(u"" + U16FromPath(dir_ / "missing"));
  d->Confirm();
  EXPECT_EQ(d->message(), u"文件目录未找到");
  EXPECT_FALSE(d->done());
  test::TempDir pictures;
  Ticks(1);
  EXPECT_TRUE(WriteWindowPicture(*d, PictureDir(pictures) / "data_folder.png"));

  // The portable folder is made, and the pointer file in the per-user folder names it.
  d->SetChoice(DataRootChoice::kPortable);
  d->Confirm();
  EXPECT_TRUE(d->done());
  ASSERT_TRUE(d->result());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "bin/LYRAVOX.DAT"));
  EXPECT_EQ(ReadPointerFile(PointerFilePath(dir_ / "appdata/Lyravox")), d->result());
  EXPECT_EQ(DataRoot(), *d->result());

  // From the settings: the folder in force is the choice selected; an own
  // folder shows its path in the field, without the hint behind it, and a
  // typed folder counts as the own choice.
  struct Case {
    std::filesystem::path root;
    DataRootChoice choice;
    bool path_in_field;
  } cases[] = {
      {dir_ / "bin/LYRAVOX.DAT", DataRootChoice::kPortable, false},
      {dir_ / "appdata/Lyravox/", DataRootChoice::kDefault, false},
      {dir_ / "mine", DataRootChoice::kCustom, true},
  };
  for (const Case& c : cases) {
    SetDataRoot(c.root);
    auto later = Make(false);
    EXPECT_EQ(later->choice(), c.choice) << c.root;
    EXPECT_EQ(later->field().text(), c.path_in_field ? U16FromPath(c.root) + u"/" : u"") << c.root;
    EXPECT_EQ(later->field().placeholder_shown(), !c.path_in_field) << c.root;
  }
  auto later = Make(false);
  later->SetChoice(DataRootChoice::kDefault);
  later->field().SetText(u"");
  later->field().OnChar(u'x');
  EXPECT_EQ(later->choice(), DataRootChoice::kCustom);
  EXPECT_FALSE(later->field().placeholder_shown());
  // The portable choice names the real folder beside the program.
  EXPECT_NE(later->ChoiceText(1).find(u"LYRAVOX.DAT/"), std::u16string::npos);
  EXPECT_EQ(later->ChoiceText(1).find(u'\\'), std::u16string::npos);
}

TEST_F(DataFolderTest, RunWaitsForTheConfirmationOrTheClose) {
  for (bool confirm : {true, false}) {
    auto d = Make(false);
    d->SetChoice(DataRootChoice::kDefault);
    DataFolderDialog* dialog = d.get();
    // The user's answer, handed to the window thread while the dialog runs.
    UiPoster user;
    user.Post([dialog, confirm] {
      if (confirm) dialog->Confirm();
      else dialog->OnClose();
    });
    const auto root = d->Run();
    EXPECT_FALSE(d->IsVisible());
    if (confirm) {
      ASSERT_TRUE(root);
      EXPECT_EQ(*root / "", (dir_ / "appdata/Lyravox") / "");
      EXPECT_TRUE(std::filesystem::is_directory(dir_ / "appdata/Lyravox"));
    } else {
      EXPECT_FALSE(root);
    }
  }
}

TEST(VideoSearch, TheSongNameIsPercentEncodedIntoTheAddress) {
  struct Case {
    std::u16string address, name;
    std::string url;
  };
  const Case cases[] = {
      {u"http://v.example/s?word=", u"稻香 周杰伦", "http://v.example/s?word=%E7%A8%BB%E9%A6%99%20%E5%91%A8%E6%9D%B0%E4%BC%A6"},
      {u"http://v.example/s?q=%s&type=mv", u"A&B=C/D?#%+", "http://v.example/s?q=A%26B%3DC%2FD%3F%23%25%2B&type=mv"},
      {u"http://v.example/", u"Az09-._~", "http://v.example/Az09-._~"},
      {u"http://v.example/?q=", u"", "http://v.example/?q="},
      {u"", u"x y", "x%20y"},
  };
  for (const Case& c : cases) EXPECT_EQ(MusicVideoSearchUrl(c.address, c.name), c.url);
  // Characters outside the basic plane stay one UTF-8 sequence.
  EXPECT_EQ(PercentEncode(u"\U0001F3B5"), "%F0%9F%8E%B5");
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetUiThread();
    SetGuiClock(&clock_);
    saved_ = TheOptions();
    TheOptions() = Options();
    window_ = std::make_unique<BrowserWindow>();
    window_->open_url = [this](std::string_view url) {
      opened_.emplace_back(url);
      return true;
    };
    window_->Create(nullptr);
  }
  void TearDown() override {
    window_.reset();
    TheOptions() = saved_;
    SetGuiClock(nullptr);
  }
  BrowserWindow& w() { return *window_; }
  void Ticks(int n) { test::RunGuiTicks(clock_, n); }
  // The check is over and its result shown.
  void Settle() {
    w().WaitForCheck();
    Ticks(2);
  }

  SimulatedClock clock_{1'000'000'000};
  Options saved_;
  std::vector<std::string> opened_;
  std::unique_ptr<BrowserWindow> window_;
};

TEST_F(BrowserTest, WithoutAnAddressItSaysSoAndWithoutAnAnswerTheInternetSeemsOutOfReach) {
  EXPECT_EQ(w().client_rect().w, 502);
  EXPECT_EQ(w().client_rect().h, 327);
  EXPECT_EQ(w().snapshot_name, "browser");
  EXPECT_TRUE(w().topmost());
  EXPECT_EQ(w().frame_buttons(), (std::vector<int>{GuiWindow::kIdClose}));

  const std::u16string closed = u"http://127.0.0.1:" + [] {
    const std::string port = std::to_string(test::ClosedPort());
    return std::u16string(port.begin(), port.end());
  }() + u"/s?q=";
  const struct {
    std::u16string address;
    int state;
    std::u16string text;
  } cases[] = {
      {u"", BrowserWindow::kNoAddress, u"没有设置MV搜索地址"},                       // none set
      {u" \t", BrowserWindow::kNoAddress, u"没有设置MV搜索地址"},                    // blank
      {u"ftp://127.0.0.1/s?q=", BrowserWindow::kNoAddress, u"没有设置MV搜索地址"},  // not a web address
      {closed, BrowserWindow::kOffline, u"貌似无法访问互联网"},                       // nothing listens
  };
  for (const auto& c : cases) {
    TheOptions().video_search = c.address;
    w().ShowFor(u"稻香");
    Settle();
    EXPECT_TRUE(w().IsVisible());
    EXPECT_EQ(w().state(), c.state);
    EXPECT_EQ(w().StatusText(), c.text);
    EXPECT_FALSE(w().search_button().visible);
  }
  EXPECT_TRUE(opened_.empty());
}

TEST(BrowserDefaults, ANewConfigurationSearchesAPublicVideoSiteForTheSong) {
  const Options fresh;
  const std::string check = MusicVideoSearchUrl(fresh.video_search, u"稻香 周杰伦");
  EXPECT_EQ(check, "https://search.bilibili.com/all?keyword=%E7%A8%BB%E9%A6%99%20%E5%91%A8%E6%9D%B0%E4%BC%A6");
  const std::string web = MusicVideoSearchUrl(fresh.video_search_web, u"稻香");
  EXPECT_TRUE(web.starts_with("https://")) << web;
  EXPECT_NE(web.find("%E7%A8%BB%E9%A6%99"), std::string::npos) << web;
}

TEST_F(BrowserTest, AnAnsweringAddressOpensTheSearchAndTheButtonTheSecondOne) {
  test::ContentServer server;
  server.Set("/s", "<html>mv</html>");
  const std::string base = server.Url("/s?q=");
  TheOptions().video_search = std::u16string(base.begin(), base.end());
  TheOptions().video_search_web = u"https://video.example/v?word=%s&ie=utf-8";

  // While the address is being asked, the window says so and the user-interface thread goes on.
  server.Hold("/s");
  w().ShowFor(u"稻香 周杰伦");
  Ticks(3);
  EXPECT_EQ(w().state(), BrowserWindow::kConnecting);
  EXPECT_EQ(w().StatusText(), u"正在连接互联网,请稍候");
  EXPECT_FALSE(w().search_button().visible);
  server.Release();
  Settle();
  EXPECT_EQ(w().state(), BrowserWindow::kConnected);
  EXPECT_EQ(w().StatusText(), u"\\(^o^)/   ... 连接互联网成功");
  EXPECT_EQ(server.LastTarget("/s"), "/s?q=%E7%A8%BB%E9%A6%99%20%E5%91%A8%E6%9D%B0%E4%BC%A6");
  EXPECT_EQ(opened_, (std::vector<std::string>{base + "%E7%A8%BB%E9%A6%99%20%E5%91%A8%E6%9D%B0%E4%BC%A6"}));

  // The button: the web search for the song, and the window closes.
  const TextButton& b = w().search_button();
  EXPECT_TRUE(b.visible);
  EXPECT_EQ(b.caption(), u"去百度视频搜索此歌曲的MV");
  EXPECT_EQ(b.x, 140);
  EXPECT_EQ(b.y, 195);
  EXPECT_EQ(b.width, 220);
  EXPECT_EQ(b.height, 20);
  test::TempDir temp;
  Ticks(20);  // opened
  EXPECT_TRUE(WriteWindowPicture(w(), PictureDir(temp) / "browser_connected.png"));
  w().search_button().on_click();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], "https://video.example/v?word=%E7%A8%BB%E9%A6%99%20%E5%91%A8%E6%9D%B0%E4%BC%A6&ie=utf-8");
  EXPECT_FALSE(w().IsVisible());

  // A page that is not there counts as no answer.
  server.Remove("/s");
  w().ShowFor(u"x");
  Settle();
  EXPECT_EQ(w().state(), BrowserWindow::kOffline);
  EXPECT_EQ(opened_.size(), 2u);
}

TEST_F(BrowserTest, AnotherSongOrClosingDropsTheCheckInFlight) {
  test::ContentServer server;
  server.Set("/s", "ok");
  const std::string base = server.Url("/s?q=");
  TheOptions().video_search = std::u16string(base.begin(), base.end());
  server.Hold("/s");
  w().ShowFor(u"first");
  Ticks(1);
  w().OnClose();
  server.Release();
  Settle();
  EXPECT_TRUE(opened_.empty());  // the closed window opens nothing
  EXPECT_EQ(w().state(), BrowserWindow::kConnecting);

  w().ShowFor(u"second");
  Settle();
  EXPECT_EQ(w().state(), BrowserWindow::kConnected);
  EXPECT_EQ(opened_, (std::vector<std::string>{base + "second"}));
  test::TempDir temp;
  w().ShowFor(u"");
  TheOptions().video_search.clear();
  w().ShowFor(u"无法访问");
  Settle();
  Ticks(20);
  EXPECT_EQ(w().state(), BrowserWindow::kNoAddress);
  EXPECT_TRUE(WriteWindowPicture(w(), PictureDir(temp) / "browser_no_address.png"));
}

}  // namespace
}  // namespace lyravox
