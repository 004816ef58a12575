// The playlist window: the command table, the menu's enable rules and title
// cut, the mouse and key rules, the messages, physical delete (with a fake
// trash), drops queued behind a busy worker, and pictures of both views.
// Headless (offscreen Qt), a real player on a simulated clock with no sound,
// a playlist manager in a temporary folder.
#include "views/playlist/playlist_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include "config/options.h"
#include "config/window_settings.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "gfx/surface.h"
#include "gui/edit_box.h"
#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/snapping.h"
#include "gui/window_snapshots.h"
#include "media/track.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/ui/ui_loop.h"
#include "playlist/duration_scan.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/test_util.h"
#include "views/info/info_view.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

constexpr uint32_t kVkTab = 9, kVkEnter = 13, kVkEscape = 27, kVkEnd = 35, kVkHome = 36, kVkLeft = 37,
                   kVkUp = 38, kVkDown = 40, kVkDelete = 46, kVkF2 = 113;

PlaylistEntry Entry(std::u16string title, std::u16string path, int32_t time = 200000, std::u16string package = {}) {
  PlaylistEntry e;
  e.title = std::move(title);
  e.artist = u"歌手";
  e.path = std::move(path);
  e.package = std::move(package);
  e.time = time;
  return e;
}

class PlaylistWindowTest : public ::testing::Test {
 protected:
  PlaylistWindowTest() : output_(clock_, CreateNullSink(clock_)), player_(clock_, output_), manager_(dir_.path()) {
    EXPECT_TRUE(kOffscreen);
    SetUiThread();
    ProcessUiEvents();
    SetGuiClock(&clock_);
    manager_.StartUp();
    player_.SetPlaylist(&manager_.PlayingList());
    // The window hears what the worker reports.
    SetAddNotify(true);
    ProgramWindows& w = TheWindows();
    w.playback = &playback_;
    w.manager = &manager_;
    TheWindowSettings() = WindowSettings{};
    TheOptions() = Options{};
    PlaylistEntry::SetGlobalDisplayMode(0);
    window_.Create(nullptr);
    window_.Open(false, false);
    w.playlist = &window_;
    window_.services.confirm = [this](GuiObject*, const std::u16string& text) {
      asked_.push_back(text);
      return answer_;
    };
    window_.services.ask_text = [this](GuiObject*, const std::u16string& prompt, std::u16string& text) {
      asked_.push_back(prompt + u"|" + text);
      text = typed_;
      return answer_;
    };
    window_.services.trash = [this](const std::u16string& path) {
      trashed_.push_back(path);
      return trash_works_;
    };
    window_.services.show_in_folder = [this](const std::u16string& path) {
      shown_.push_back(path);
      return true;
    };
    window_.services.open_url = [this](const std::string& url) {
      urls_.push_back(url);
      return true;
    };
  }
  ~PlaylistWindowTest() override {
    HideHint();  // a tip left up would show in the next test, whose clock never reaches its end
    window_.Destroy();
    TheWindows() = ProgramWindows{};
    SetAddNotify(false);
    StopDurationScan();
    SetGuiClock(nullptr);
    output_.Shutdown();
  }

  Playlist& Playing() { return manager_.PlayingList(); }
  // n entries "歌曲 i" at /m/i.mp3 in the playing list.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      const std::u16string digit(1, static_cast<char16_t>(u'0' + i % 10));
      Playing().Append(Entry(u"歌曲 " + digit, u"/m/" + digit + u".mp3"), false);
    }
    Playing().Renumber();
    Events<EntryChanged>().Publish({});
  }
  std::vector<std::u16string> Titles(Playlist& list) {
    std::vector<std::u16string> titles;
    for (const PlaylistEntry& e : list.Snapshot()) titles.push_back(e.title);
    return titles;
  }
  std::vector<int> Selected(Playlist& list) {
    std::vector<int> rows;
    for (int i = 0; i < list.Count(); ++i)
      if (list.IsSelected(i)) rows.push_back(i);
    return rows;
  }
  // The playing mark's index, -1 when no entry carries it.
  int Marked(Playlist& list) {
    const std::vector<PlaylistEntry> entries = list.Snapshot();
    for (size_t i = entries.size(); i-- > 0;)
      if (entries[i].playing) return static_cast<int>(i);
    return -1;
  }
  // The left button at a row of the now-playing view (window coordinates).
  void Mouse(MouseAction action, int row, uint32_t modifiers = 0, MouseButton button = MouseButton::kLeft) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : button;
    in.x = GuiWindow::kMarginX + 60;
    in.y = GuiWindow::kMarginY + window_.now_rows().y + row * PlaylistRows::kRowHeight + 9;
    in.screen_x = in.x, in.screen_y = in.y;
    in.left_down = action != MouseAction::kRelease && (action == MouseAction::kPress || window_.left_pressed());
    in.modifiers = modifiers;
    if (action == MouseAction::kPress) {
      // The pointer gets there first, and a press is never a double click here.
      clock_.Advance(1000 * 1000);
      MouseInput move = in;
      move.action = MouseAction::kMove, move.button = MouseButton::kNone, move.left_down = false;
      window_.OnNativeMouse(move);
    }
    window_.OnNativeMouse(in);
  }
  void Key(uint32_t key, uint32_t modifiers = 0) { window_.OnNativeKeyDown(key, modifiers, false); }
  // Every item of a menu and its sub-menus by command.
  static void Collect(const Menu& menu, std::map<int, const Menu::Item*>& items) {
    for (size_t i = 0; i < menu.ItemCount(); ++i) {
      const Menu::Item& item = menu.ItemAt(i);
      if (item.command > 0) items[item.command] = &item;
      if (item.submenu) Collect(*item.submenu, items);
    }
  }

  test::TempDir dir_;
  SimulatedClock clock_;
  AudioOutput output_;
  Player player_;
  PlaylistManager manager_;
  EnginePlayback playback_{player_, &manager_};
  PlaylistWindow window_;
  std::vector<std::u16string> asked_, trashed_, shown_;
  std::vector<std::string> urls_;
  std::u16string typed_;
  bool answer_ = true;
  bool trash_works_ = true;
};

TEST(PlaylistWindowTexts, MenuTitleStatusAndVideoSearch) {
  const std::u16string forty(40, u'歌');
  EXPECT_EQ(EntryMenuTitle(forty), u"『 " + std::u16string(32, u'歌') + u"... 』");
  EXPECT_EQ(EntryMenuTitle(std::u16string(32, u'x')), u"『 " + std::u16string(32, u'x') + u" 』");
  EXPECT_EQ(EntryMenuTitle(u"晴天"), u"『 晴天 』");
  EXPECT_EQ(StatusText(0, 0), u"0   -   0:00");
  EXPECT_EQ(StatusText(12, 754), u"12   -   12:34");
  EXPECT_EQ(StatusText(3, 3725), u"3   -   1:02:05");
  // Outside text never reaches the address unencoded.
  const std::string url = VideoSearchUrl(u"晴天 &x=1", u"周杰伦");
  EXPECT_EQ(url.rfind("https://", 0), 0u);
  EXPECT_EQ(url.find(' '), std::string::npos);
  EXPECT_EQ(url.find("&x"), std::string::npos);
}

// With nothing stored, the playlist window stands under the main window and
// the info view to the right of both, frames touching: the first drag of the
// main window takes both along.
TEST_F(PlaylistWindowTest, AtFirstStartTheWindowsStandEdgeToEdgeAndFollowTheMainWindow) {
  // A main window far enough up and left that all three fit on the off-screen monitor (800 x 600).
  window_.Destroy();
  TheWindowSettings().main.rect = {20, 30, 320, MainWindowSettings::kHeight};
  window_.Create(nullptr);
  window_.Open(false, false);
  const WindowRect& m = TheWindowSettings().main.rect;
  GuiWindow main;
  main.Create(nullptr, m.x - GuiWindow::kMarginX, m.y - GuiWindow::kMarginY, m.w, m.h);
  main.Open(false, false);
  InfoView info;
  info.Create(nullptr);
  info.Open(false, false);
  GuiWindow::SetLeader(&main);
  EXPECT_TRUE(Touching(main.VisibleEdges(), window_.VisibleEdges()));
  EXPECT_TRUE(Touching(window_.VisibleEdges(), info.VisibleEdges()));
  const ScreenRect list0 = window_.screen_rect(), info0 = info.screen_rect();
  MouseInput in;
  in.x = 100, in.y = 10;  // the frame's top strip: nothing takes it, the window moves
  in.screen_x = main.screen_rect().x + in.x, in.screen_y = main.screen_rect().y + in.y;
  in.action = MouseAction::kMove;
  main.OnNativeMouse(in);
  in.action = MouseAction::kPress, in.button = MouseButton::kLeft, in.left_down = true;
  main.OnNativeMouse(in);
  EXPECT_TRUE(window_.docked());
  EXPECT_TRUE(info.docked());
  in.action = MouseAction::kMove, in.button = MouseButton::kNone;
  in.screen_x += 40, in.screen_y += 25;
  main.OnNativeMouse(in);
  const int dx = main.screen_rect().x - (m.x - GuiWindow::kMarginX), dy = main.screen_rect().y - (m.y - GuiWindow::kMarginY);
  EXPECT_EQ(window_.screen_rect(), (ScreenRect{list0.x + dx, list0.y + dy, list0.w, list0.h}));
  EXPECT_EQ(info.screen_rect(), (ScreenRect{info0.x + dx, info0.y + dy, info0.w, info0.h}));
  in.action = MouseAction::kRelease, in.button = MouseButton::kLeft, in.left_down = false;
  main.OnNativeMouse(in);
  GuiWindow::SetLeader(nullptr);
  info.Destroy();
}

TEST_F(PlaylistWindowTest, SettingsComeFromAndGoBackToTheConfiguration) {
  // Nothing stored: below the main window, left edges aligned, at least 400 wide.
  const WindowRect& main = TheWindowSettings().main.rect;
  EXPECT_EQ(window_.screen_rect().x + GuiWindow::kMarginX, main.x);
  EXPECT_EQ(window_.VisibleEdges().top,
            VisibleRect({main.x - GuiWindow::kMarginX, main.y - GuiWindow::kMarginY, main.w + 2 * GuiWindow::kMarginX,
                         main.h + 2 * GuiWindow::kMarginY},
                        true)
                .bottom);
  EXPECT_EQ(window_.client_rect().w, PlaylistWindow::kDefaultWidth);
  window_.SetView(PlaylistWindow::kManagement);
  window_.SaveSettings();
  const PlaylistWindowSettings saved = TheWindowSettings().playlist;
  EXPECT_EQ(saved.bar, PlaylistWindow::kManagement);
  EXPECT_EQ(saved.rect.w, window_.client_rect().w);
  EXPECT_EQ(saved.grid, PlaylistWindowSettings().grid);  // the defaults round-trip unchanged

  // A stored rectangle, view and hidden column come back.
  TheWindowSettings().playlist.rect = {40, 50, 500, 300};
  TheWindowSettings().playlist.grid[4] = -80;  // "专辑" hidden
  PlaylistWindow again;
  again.Create(nullptr);
  EXPECT_EQ(again.client_rect().w, 500);
  EXPECT_EQ(again.screen_rect().x + GuiWindow::kMarginX, 40);
  EXPECT_EQ(again.view(), PlaylistWindow::kManagement);
  const std::vector<ListColumn>& columns = again.table().columns();
  ASSERT_EQ(columns.size(), 15u);
  EXPECT_FALSE(columns[4].visible);
  EXPECT_EQ(columns[4].width, 80);
  EXPECT_TRUE(columns[2].visible);
  EXPECT_FALSE(columns[6].visible);  // "最后播放" is not shown by default
  EXPECT_EQ(columns[0].width, 22);
  EXPECT_EQ(columns[10].title, u"评分");
  again.SaveSettings();
  EXPECT_EQ(TheWindowSettings().playlist.grid[4], -80);
  again.Destroy();
  TheWindows().playlist = &window_;
}

TEST_F(PlaylistWindowTest, ContextMenuEnableRules) {
  struct Case {
    const char* what;
    int view;
    int entries;
    bool select;
    int lists;
    std::map<int, bool> enabled;  // command -> enabled; absent from the map: not in the menu
  };
  const Case cases[] = {
      {"empty list, now playing", PlaylistWindow::kNowPlaying, 0, false, 1,
       {{1, true}, {3, true}, {2, true}, {5, false}, {6, false}, {8, false}, {7, false}, {30, true}}},
      {"entries, none selected", PlaylistWindow::kNowPlaying, 3, false, 1,
       {{5, true}, {6, false}, {8, true}, {7, true}}},
      {"entries, one selected", PlaylistWindow::kNowPlaying, 3, true, 1, {{5, true}, {6, true}}},
      {"management with one list", PlaylistWindow::kManagement, 3, true, 1,
       {{5, false}, {6, true}, {11, true}, {12, false}, {13, true}}},
      {"management with two lists", PlaylistWindow::kManagement, 0, false, 2, {{12, true}, {6, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playing().Clear();
    while (manager_.Count() < c.lists) manager_.NewList(u"第二个");
    window_.SetView(c.view);
    manager_.SetEditing(manager_.PlayingIndex());
    window_.FocusPane(PlaylistWindow::kTablePane);
    Fill(c.entries);
    if (c.select) Playing().SelectOnly(1);
    PlaylistWindow::ContextMenu menu;
    window_.BuildContextMenu(menu, -1);
    std::map<int, const Menu::Item*> items;
    Collect(menu.main, items);
    for (auto [command, enabled] : c.enabled) {
      ASSERT_TRUE(items.count(command)) << "command " << command;
      EXPECT_EQ(items[command]->enabled, enabled) << "command " << command;
    }
    // The display modes belong to view 0, list management to view 1.
    EXPECT_EQ(items.count(30) == 1, c.view == PlaylistWindow::kNowPlaying);
    EXPECT_EQ(items.count(11) == 1, c.view == PlaylistWindow::kManagement);
    EXPECT_EQ(items.count(24), 0u);  // no entry sub-menu off the entries
  }
}

TEST_F(PlaylistWindowTest, EntrySubMenuIsTitledWithTheCutTitle) {
  Playing().Append(Entry(std::u16string(40, u'长'), u"/m/long.mp3"), false);
  Events<EntryChanged>().Publish({});
  PlaylistWindow::ContextMenu menu;
  window_.BuildContextMenu(menu, 0);
  EXPECT_EQ(menu.entry.title(), u"『 " + std::u16string(32, u'长') + u"... 』");
  std::map<int, const Menu::Item*> items;
  Collect(menu.main, items);
  for (int command : {21, 22, 23, 24}) EXPECT_TRUE(items.count(command)) << command;
  // The tag editor's item; without an editor it is there but cannot be chosen.
  EXPECT_TRUE(items[21]->enabled);
  window_.services.edit_tags = nullptr;
  PlaylistWindow::ContextMenu without;
  window_.BuildContextMenu(without, 0);
  items.clear();
  Collect(without.main, items);
  EXPECT_FALSE(items[21]->enabled);
  // The display modes, the current one checked.
  TheOptions().playlist_display_style = 2;
  PlaylistEntry::SetGlobalDisplayMode(2);
  PlaylistWindow::ContextMenu again;
  window_.BuildContextMenu(again, 0);
  ASSERT_EQ(again.display.ItemCount(), 8u);
  EXPECT_EQ(again.display.ItemAt(2).text, u"歌手 - 名称");
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(again.display.ItemAt(i).icon_sheet != nullptr, i == 2) << i;
}

TEST_F(PlaylistWindowTest, RemovalCommandsKeepACurrentEntryAndRenumber) {
  struct Case {
    const char* what;
    int command;
    std::vector<int> selected;
    int current;
    std::vector<int> unplayable;
    std::vector<std::u16string> left;
    int now_current;  // the playing mark afterwards, -1 none
    std::vector<int> now_selected;
  };
  const std::u16string a = u"歌曲 0", b = u"歌曲 1", c = u"歌曲 2", d = u"歌曲 3";
  const Case cases[] = {
      {"5 on the last entry", kListRemoveCurrent, {}, 3, {}, {a, b, c}, 2, {2}},
      {"5 in the middle", kListRemoveCurrent, {}, 1, {}, {a, c, d}, 1, {1}},
      {"6 with the current among them", kListRemoveSelected, {1, 2}, 2, {}, {a, d}, 1, {1}},
      {"6 at the end", kListRemoveSelected, {2, 3}, 3, {}, {a, b}, 1, {1}},
      {"6 without the current", kListRemoveSelected, {0}, 3, {}, {b, c, d}, 2, {0}},
      {"7 empties", kListRemoveAll, {}, 1, {}, {}, -1, {}},
      {"8 the unplayable ones", kListRemoveUnplayable, {0}, 0, {1, 3}, {a, c}, 0, {1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Playing().Clear();
    Fill(4);
    Playing().SetCurrent(k.current);
    Playing().ClearSelection();
    for (int i : k.selected) Playing().Select(i);
    for (int i : k.unplayable) Playing().SetUnplayable(*Playing().CopyAt(i), true);
    window_.RunCommand(k.command);
    EXPECT_EQ(Titles(Playing()), k.left);
    EXPECT_EQ(Marked(Playing()), k.now_current);
    EXPECT_EQ(Selected(Playing()), k.now_selected);
    // Orders are the ranks again after every removal.
    const std::vector<PlaylistEntry> entries = Playing().Snapshot();
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].order, static_cast<int>(i));
  }
}

TEST_F(PlaylistWindowTest, ListCommandsAskFirst) {
  // 11: a name, then the new list is the edited one.
  typed_ = u"夜曲";
  window_.SetView(PlaylistWindow::kManagement);
  window_.RunCommand(kListNew);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], u"输入新建播放列表名称|新建播放列表");
  ASSERT_EQ(manager_.Count(), 2);
  EXPECT_EQ(manager_.Descriptors()[1].title, u"夜曲");
  EXPECT_EQ(manager_.EditingIndex(), 1);
  // A cancelled box makes nothing.
  answer_ = false;
  window_.RunCommand(kListNew);
  EXPECT_EQ(manager_.Count(), 2);

  // 12: the question names the list; no means no.
  asked_.clear();
  window_.RunCommand(kListDelete);
  EXPECT_EQ(asked_, std::vector<std::u16string>{u"播放列表「夜曲」将被删除，请确认"});
  EXPECT_EQ(manager_.Count(), 2);
  answer_ = true;
  window_.RunCommand(kListDelete);
  EXPECT_EQ(manager_.Count(), 1);
  // The last list stays.
  window_.RunCommand(kListDelete);
  EXPECT_EQ(manager_.Count(), 1);

  // 7: emptying a list asks the same way; no keeps every entry.
  Fill(3);
  asked_.clear();
  answer_ = false;
  window_.RunCommand(kListRemoveAll);
  EXPECT_EQ(asked_, std::vector<std::u16string>{u"播放列表「[默认]」中的全部歌曲将被删除，请确认"});
  EXPECT_EQ(Playing().Count(), 3);
  answer_ = true;
  window_.RunCommand(kListRemoveAll);
  EXPECT_EQ(Playing().Count(), 0);

  // 13 (F2): the title is edited in place; Enter takes it, an empty one is ignored.
  Key(kVkF2);
  auto* box = dynamic_cast<EditBox*>(window_.focused_widget());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), kDefaultListTitle);
  box->SetText(u"我的最爱");
  Playing().Append(Entry(u"歌", u"/m/x.mp3"), false);
  Playing().SelectOnly(0);
  Key(kVkEnter);  // ends the edit, and only that: nothing starts playing
  EXPECT_EQ(manager_.Descriptors()[0].title, u"我的最爱");
  EXPECT_FALSE(player_.IsPlaying());
  window_.RunCommand(kListRename);
  box = dynamic_cast<EditBox*>(window_.focused_widget());
  ASSERT_NE(box, nullptr);
  box->SetText(u"");
  box->OnKeyDown(kVkEnter, 0);
  EXPECT_EQ(manager_.Descriptors()[0].title, u"我的最爱");
}

TEST_F(PlaylistWindowTest, TheSettingsKeepWhetherTheWindowIsOpen) {
  window_.SaveSettings();
  EXPECT_TRUE(TheWindowSettings().playlist.show);  // it opens again at the next start
  window_.OnClose();
  window_.SaveSettings();
  EXPECT_FALSE(TheWindowSettings().playlist.show);
}

TEST_F(PlaylistWindowTest, PreviousAndNextListSwitchWhatPlaysAndTheMarkerFollows) {
  Fill(2);
  ASSERT_EQ(manager_.NewList(u"B"), 1);
  ASSERT_EQ(manager_.NewList(u"C"), 2);
  manager_.SetEditing(1);
  manager_.EditingList().Append(Entry(u"乙", u"/m/b.mp3"), false);
  window_.SetView(PlaylistWindow::kManagement);
  EXPECT_TRUE(window_.next_list_button().enabled);
  EXPECT_EQ(window_.next_list_button().tool_tip, u"后一列表: B");
  window_.next_list_button().on_click();
  EXPECT_TRUE(manager_.IsPlayingList(1));
  EXPECT_EQ(player_.playlist(), &manager_.PlayingList());
  EXPECT_EQ(manager_.EditingIndex(), 1);  // what is edited stays
  EXPECT_EQ(window_.previous_list_button().tool_tip, u"前一列表: [默认]");
  window_.previous_list_button().on_click();
  window_.previous_list_button().on_click();  // wraps to the last list
  EXPECT_TRUE(manager_.IsPlayingList(2));
  EXPECT_EQ(player_.playlist(), &manager_.PlayingList());
}

TEST_F(PlaylistWindowTest, DisplayModeCommandsSetTheModeTheRowsShow) {
  Playing().Append(Entry(u"晴天", u"/m/a.mp3"), false);
  Playing().At(0)->artist = u"周杰伦";
  Events<EntryChanged>().Publish({});
  Mouse(MouseAction::kMove, 0);  // the hovered row's text is what the row shows
  EXPECT_EQ(window_.now_rows().hover_label().text(), u"晴天");
  // A search running in the old names ends its marks; the field keeps its text.
  window_.search().SetText(u"qt");
  window_.search().on_text_changed();
  EXPECT_TRUE(window_.search_marks().active());
  window_.RunCommand(kListDisplayMode + 2);
  EXPECT_EQ(TheOptions().playlist_display_style, 2);
  EXPECT_EQ(PlaylistEntry::GlobalDisplayMode(), 2);
  EXPECT_FALSE(window_.search_marks().active());
  EXPECT_EQ(window_.search().text(), u"qt");
  Mouse(MouseAction::kMove, 1);
  Mouse(MouseAction::kMove, 0);
  EXPECT_EQ(window_.now_rows().hover_label().text(), u"周杰伦 - 晴天");
}

TEST_F(PlaylistWindowTest, EntryCommandsReachTheDesktop) {
  Playing().Append(Entry(u"晴天", u"/m/a.mp3"), false);
  Playing().Append(Entry(u"七里香", u"track2.mp3", 1000, u"/m/album.zip"), false);
  Playing().SelectOnly(1);
  window_.RunCommand(kListOpenFolder);
  window_.RunCommand(kListVideoSearch);
  // The archive, not its member, is what the file manager shows.
  EXPECT_EQ(shown_, std::vector<std::u16string>{u"/m/album.zip"});
  ASSERT_EQ(urls_.size(), 1u);
  EXPECT_EQ(urls_[0], VideoSearchUrl(u"七里香", u"歌手"));
  // The tag editor, once the program has one, gets the entry.
  int edited = -1;
  window_.services.edit_tags = [&](Playlist& list, int entry) {
    EXPECT_EQ(&list, &Playing());
    edited = entry;
  };
  window_.RunCommand(kListEditTags);
  EXPECT_EQ(edited, 1);
}

TEST_F(PlaylistWindowTest, PhysicalDeleteOfAnArchiveTrackTrashesTheArchive) {
  Playing().Append(Entry(u"一", u"1.mp3", 1000, u"/m/album.zip"), false);
  Playing().Append(Entry(u"独立", u"/m/single.mp3"), false);
  Playing().Append(Entry(u"二", u"2.mp3", 1000, u"/m/album.zip"), false);
  Playing().Append(Entry(u"别的", u"1.mp3", 1000, u"/m/other.zip"), false);
  Playing().Renumber();
  Playing().SetCurrent(2);

  // The trash refuses: everything stays, and the status line says so.
  trash_works_ = false;
  Playing().SelectOnly(2);
  window_.RunCommand(kListTrashFile);
  EXPECT_EQ(asked_, std::vector<std::u16string>{u"确定要把 『 album.zip 』 放入回收站吗？"});
  EXPECT_EQ(trashed_, std::vector<std::u16string>{u"/m/album.zip"});
  EXPECT_EQ(Playing().Count(), 4);
  EXPECT_NE(window_.message().find(u"album.zip"), std::u16string::npos);

  // It works: the whole archive goes, with every entry from it.
  trash_works_ = true;
  asked_.clear(), trashed_.clear();
  window_.RunCommand(kListTrashFile);
  EXPECT_EQ(trashed_, std::vector<std::u16string>{u"/m/album.zip"});
  EXPECT_EQ(Titles(Playing()), (std::vector<std::u16string>{u"独立", u"别的"}));
  EXPECT_EQ(Marked(Playing()), 0);  // the current entry was among them: the one now at the first removed place
  EXPECT_EQ(Playing().CopyAt(1)->order, 1);

  // A plain file: only its own entries; a "no" sends nothing anywhere.
  answer_ = false;
  Playing().SelectOnly(0);
  window_.RunCommand(kListTrashFile);
  EXPECT_EQ(trashed_.size(), 1u);
  answer_ = true;
  window_.RunCommand(kListTrashFile);
  EXPECT_EQ(trashed_.back(), u"/m/single.mp3");
  EXPECT_EQ(Titles(Playing()), std::vector<std::u16string>{u"别的"});
}

TEST_F(PlaylistWindowTest, KeysOfTheNowPlayingView) {
  Fill(5);
  Key(kVkDown);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{0});
  Key(kVkDown);
  Key(kVkDown);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{2});
  Key(kVkUp);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{1});
  Key(kVkEnd);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{4});
  Key(kVkHome);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{0});
  window_.OnNativeChar(1);  // Ctrl+A
  EXPECT_EQ(Selected(Playing()).size(), 5u);
  Key(kVkEscape);
  EXPECT_TRUE(Selected(Playing()).empty());
  // Enter makes the last selected entry current and plays it.
  Playing().SelectOnly(3);
  Key(kVkEnter);
  EXPECT_EQ(Marked(Playing()), 3);
  EXPECT_TRUE(player_.IsPlaying());  // the play command waits in the mailbox
  // Delete is command 6.
  Key(kVkDelete);
  EXPECT_EQ(Playing().Count(), 4);
  // Type-ahead: the initial of a title (pinyin "G" for 歌).
  Playing().SelectOnly(0);
  window_.OnNativeChar(u'g');
  EXPECT_EQ(Selected(Playing()), std::vector<int>{1});
  // Keys within a second spell a name's start; a lone repeated key walks on.
  Playing().Append(Entry(u"欢乐颂", u"/m/hl.mp3"), false);
  Playing().SelectOnly(1);
  clock_.Advance(1500 * 1000);
  for (char16_t c : std::u16string_view(u"hl")) window_.OnNativeChar(c);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{4});
  clock_.Advance(1500 * 1000);  // a pause: "g" starts anew
  window_.OnNativeChar(u'g');
  EXPECT_EQ(Selected(Playing()), std::vector<int>{0});
  window_.OnNativeChar(u'g');  // "gg" fits nothing: the next 歌 entry
  EXPECT_EQ(Selected(Playing()), std::vector<int>{1});
  // Tab goes to the other view, not with Ctrl held.
  Key(kVkTab, kModCtrl);
  EXPECT_EQ(window_.view(), PlaylistWindow::kNowPlaying);
  Key(kVkTab);
  EXPECT_EQ(window_.view(), PlaylistWindow::kManagement);
  Key(kVkTab, kModShift);
  EXPECT_EQ(window_.view(), PlaylistWindow::kNowPlaying);
}

TEST_F(PlaylistWindowTest, KeysOfTheManagementPanes) {
  manager_.NewList(u"第二个");
  Fill(3);
  window_.SetView(PlaylistWindow::kManagement);
  EXPECT_EQ(window_.focused_pane(), PlaylistWindow::kTablePane);
  Key(kVkLeft);
  EXPECT_EQ(window_.focused_pane(), PlaylistWindow::kListsPane);
  Key(kVkDown);
  EXPECT_EQ(manager_.EditingIndex(), 1);
  EXPECT_EQ(manager_.EditingList().Count(), 0);
  // Enter in the lists pane makes the selected list the playing one.
  Key(kVkEnter);
  EXPECT_TRUE(manager_.IsPlayingList(1));
  EXPECT_EQ(player_.playlist(), &manager_.PlayingList());
  // Delete there asks to delete the list.
  answer_ = false;
  Key(kVkDelete);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(manager_.Count(), 2);
}

TEST_F(PlaylistWindowTest, MouseSelectsRangesMovesTheSelectionAndClicksWithModifiers) {
  Fill(6);
  // A press on an unselected row and a drag: exactly the rows in between.
  Mouse(MouseAction::kPress, 1);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{1});
  Mouse(MouseAction::kMove, 3);
  EXPECT_EQ(Selected(Playing()), (std::vector<int>{1, 2, 3}));
  Mouse(MouseAction::kMove, 2);
  EXPECT_EQ(Selected(Playing()), (std::vector<int>{1, 2}));
  Mouse(MouseAction::kRelease, 2);
  EXPECT_EQ(Selected(Playing()), (std::vector<int>{1, 2}));

  // A press on a selected row moves them: the insertion line, then the move.
  Mouse(MouseAction::kPress, 1);
  Mouse(MouseAction::kMove, 4);
  Mouse(MouseAction::kMove, 5);
  EXPECT_EQ(window_.now_rows().insertion_line(), 5);
  Mouse(MouseAction::kRelease, 5);
  EXPECT_EQ(window_.now_rows().insertion_line(), -1);
  EXPECT_EQ(Titles(Playing()),
            (std::vector<std::u16string>{u"歌曲 0", u"歌曲 3", u"歌曲 4", u"歌曲 1", u"歌曲 2", u"歌曲 5"}));

  // Ctrl adds a row, Shift extends from the anchor.
  Mouse(MouseAction::kPress, 0);
  Mouse(MouseAction::kRelease, 0);
  Mouse(MouseAction::kPress, 2, kModCtrl);
  Mouse(MouseAction::kRelease, 2, kModCtrl);
  EXPECT_EQ(Selected(Playing()), (std::vector<int>{0, 2}));
  Mouse(MouseAction::kPress, 4, kModShift);
  Mouse(MouseAction::kRelease, 4, kModShift);
  EXPECT_EQ(Selected(Playing()), (std::vector<int>{2, 3, 4}));

  // A press without a move on a selected row keeps only it.
  Mouse(MouseAction::kPress, 3);
  Mouse(MouseAction::kRelease, 3);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{3});

  // The hovered row's text is the one that scrolls.
  Mouse(MouseAction::kMove, 4);
  EXPECT_EQ(window_.now_rows().hovered_row(), 4);
  EXPECT_EQ(window_.now_rows().hover_label().text(), BuildDisplayText(*Playing().CopyAt(4), 0));
}

TEST_F(PlaylistWindowTest, DraggingAListInTheListsPaneMovesIt) {
  manager_.NewList(u"乙");
  manager_.NewList(u"丙");
  window_.SetView(PlaylistWindow::kManagement);
  auto mouse = [&](MouseAction action, int row) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : MouseButton::kLeft;
    in.x = GuiWindow::kMarginX + 30;
    in.y = GuiWindow::kMarginY + row * PlaylistRows::kRowHeight + 9;
    in.left_down = action != MouseAction::kRelease;
    if (action == MouseAction::kPress) {
      clock_.Advance(1000 * 1000);
      MouseInput move = in;
      move.action = MouseAction::kMove, move.button = MouseButton::kNone, move.left_down = false;
      window_.OnNativeMouse(move);
    }
    window_.OnNativeMouse(in);
  };
  // A press selects the list for editing; the drag shows where it goes.
  mouse(MouseAction::kPress, 0);
  EXPECT_EQ(manager_.EditingIndex(), 0);
  EXPECT_EQ(window_.focused_pane(), PlaylistWindow::kListsPane);
  mouse(MouseAction::kMove, 1);
  mouse(MouseAction::kMove, 2);
  EXPECT_EQ(window_.lists_rows().insertion_line(), 2);
  mouse(MouseAction::kRelease, 2);
  std::vector<std::u16string> order;
  for (const PlaylistDescriptor& d : manager_.Descriptors()) order.push_back(d.title);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"乙", std::u16string(kDefaultListTitle), u"丙"}));
  EXPECT_EQ(manager_.EditingIndex(), 1);
  EXPECT_TRUE(manager_.IsPlayingList(1));  // the playing list moved along
}

TEST_F(PlaylistWindowTest, QuickSearchByPinyinInitials) {
  for (const char16_t* title : {u"晴天", u"七里香", u"青花瓷", u"稻香"}) Playing().Append(Entry(title, u"/m/" + std::u16string(title) + u".mp3"), false);
  Events<EntryChanged>().Publish({});
  window_.SetFocusWidget(&window_.search());
  window_.OnNativeChar(u'q');  // 晴, 七 and 青 are read with a Q
  EXPECT_EQ(window_.search().placeholder(), u"3");
  EXPECT_EQ(Selected(Playing()), std::vector<int>{0});
  EXPECT_TRUE(window_.search().next_button().enabled);
  window_.search().on_find_next();
  EXPECT_EQ(Selected(Playing()), std::vector<int>{1});
  window_.search().on_find_previous();
  EXPECT_EQ(Selected(Playing()), std::vector<int>{0});
  window_.OnNativeChar(u'h');  // QH: 青花
  EXPECT_EQ(window_.search().placeholder(), u"1");
  EXPECT_EQ(Selected(Playing()), std::vector<int>{2});
  EXPECT_FALSE(window_.search().next_button().enabled);  // one match: nowhere to step
  // Keys typed into the field are the field's: Delete does not remove entries.
  Key(kVkDelete);
  EXPECT_EQ(Playing().Count(), 4);
  // Ending the search clears the marks; type-ahead works again without the field.
  window_.search().on_close_search();
  EXPECT_TRUE(window_.search().text().empty());
  EXPECT_FALSE(window_.search_marks().active());
  EXPECT_FALSE(window_.search_marks().Matches(*Playing().CopyAt(2)));
  window_.OnNativeChar(u'd');
  EXPECT_EQ(Selected(Playing()), std::vector<int>{3});
}

TEST_F(PlaylistWindowTest, MessagesFollowAdditionsAndLoading) {
  Fill(3);
  Playing().Append(Entry(u"新的", u"/m/new.mp3"), false);
  Events<EntriesAdded>().Publish({});
  EXPECT_EQ(Selected(Playing()), std::vector<int>{3});

  // While the worker runs, the window shows "Loading" and keys do nothing.
  Events<AdderState>().Publish({true});
  EXPECT_TRUE(window_.loading());
  Key(kVkHome);
  window_.RunCommand(kListRemoveAll);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{3});
  EXPECT_EQ(Playing().Count(), 4);
  Events<AdderState>().Publish({false});
  EXPECT_FALSE(window_.loading());
  Key(kVkHome);
  EXPECT_EQ(Selected(Playing()), std::vector<int>{0});

  // The status line: count and total time; a message fades in over it and away.
  EXPECT_EQ(window_.Status(), u"4   -   13:20");
  window_.ShowMessage(u"提示", 200);
  for (int i = 0; i < 5; ++i) window_.Tick(true);
  EXPECT_EQ(window_.message_level(), 255);
  clock_.Advance(300 * 1000);
  for (int i = 0; i < 6; ++i) window_.Tick(true);
  EXPECT_EQ(window_.message_level(), 0);
  EXPECT_TRUE(window_.message().empty());
}

TEST_F(PlaylistWindowTest, RatingAreaShowsItsHintAndTakesTheWheel) {
  const ScreenRect c = window_.client_rect();
  const int x = c.x + c.w - 40, y = c.y + 60;  // inside 76..10 from the right, 53..71 down
  EXPECT_TRUE(window_.InRatingArea(x, y));
  EXPECT_FALSE(window_.InRatingArea(c.x + c.w - 80, y));
  EXPECT_FALSE(window_.InRatingArea(x, c.y + 72));
  auto wheel = [&](int delta) {
    MouseInput in;
    in.action = MouseAction::kMove, in.x = x, in.y = y;
    window_.OnNativeMouse(in);
    in.action = MouseAction::kWheel, in.wheel = delta;
    window_.OnNativeMouse(in);
  };
  // An empty list: no hint, no change.
  wheel(120);
  EXPECT_FALSE(HintVisible());
  Fill(3);
  Playing().SetCurrent(1);
  Playing().SetModified(false);
  wheel(240);
  EXPECT_TRUE(HintVisible());
  EXPECT_EQ(Playing().CopyAt(1)->rating, 2);
  EXPECT_TRUE(Playing().IsModified());
  wheel(120 * 9);
  EXPECT_EQ(Playing().CopyAt(1)->rating, 5);
  wheel(-120 * 9);
  EXPECT_EQ(Playing().CopyAt(1)->rating, 0);
  EXPECT_EQ(Playing().CopyAt(0)->rating, 0);  // only the current entry
  // In the management view there is no such area.
  window_.SetView(PlaylistWindow::kManagement);
  EXPECT_FALSE(window_.InRatingArea(x, y));
}

TEST_F(PlaylistWindowTest, ListsPaneReordersAndTakesDroppedRows) {
  manager_.NewList(u"乙");
  manager_.NewList(u"丙");
  manager_.SetEditing(0);
  Fill(3);
  window_.SetView(PlaylistWindow::kManagement);
  // The first list (being played and edited) goes before the third.
  EXPECT_EQ(manager_.MoveEditingBefore(2), 1);
  std::vector<std::u16string> order;
  for (const PlaylistDescriptor& d : manager_.Descriptors()) order.push_back(d.title);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"乙", std::u16string(kDefaultListTitle), u"丙"}));
  EXPECT_EQ(manager_.MoveEditingBefore(5), 2);  // beyond the end: last

  // Rows dragged from the table onto "乙": copied, selected there, marks cleared.
  Playing().SetCurrent(0);
  Playing().SelectOnly(0);
  Playing().Select(2);
  // The table's press, a drag over the lists pane's first row, the release.
  MouseInput in;
  in.x = GuiWindow::kMarginX + window_.table().x + 80;
  in.y = GuiWindow::kMarginY + ListView::kHeaderHeight + 9;
  window_.OnNativeMouse(in);
  in.action = MouseAction::kPress, in.button = MouseButton::kLeft, in.left_down = true;
  window_.OnNativeMouse(in);
  in.action = MouseAction::kMove, in.button = MouseButton::kNone;
  in.x = GuiWindow::kMarginX + 30, in.y = GuiWindow::kMarginY + 9;
  window_.OnNativeMouse(in);
  in.action = MouseAction::kRelease, in.button = MouseButton::kLeft, in.left_down = false;
  window_.OnNativeMouse(in);
  EXPECT_EQ(manager_.EditingIndex(), 0);
  Playlist& target = manager_.EditingList();
  EXPECT_EQ(Titles(target), (std::vector<std::u16string>{u"歌曲 0", u"歌曲 2"}));
  EXPECT_EQ(Selected(target), (std::vector<int>{0, 1}));
  EXPECT_EQ(Marked(target), -1);
  EXPECT_EQ(target.CopyAt(1)->order, 1);
  EXPECT_EQ(Playing().Count(), 3);  // the source keeps its entries
}

TEST_F(PlaylistWindowTest, DropZonesAndADropQueuedBehindABusyWorker) {
  const fs::path music = dir_ / "music";
  fs::create_directories(music / "专辑");
  fs::copy_file(test::Generated("tone440_stereo_44k.mp3"), music / "a.mp3");
  fs::copy_file(test::Generated("tone880_mono_48k.ogg"), music / "专辑/b.ogg");
  std::atomic<bool> in_dialog{false}, go{false};
  AddHooks hooks;
  hooks.open_files = [&](const std::u16string&, const std::vector<FileFilter>&) {
    in_dialog = true;
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::vector<std::u16string>{U16FromPath(music / "a.mp3")};
  };
  hooks.is_playing = [] { return true; };
  FileAddWorker worker(manager_, hooks);
  worker.Start();
  TheWindows().worker = &worker;

  // Zones: the rows add, their bottom strip makes a new list, the bar adds.
  const int x = GuiWindow::kMarginX + 50, top = GuiWindow::kMarginY;
  const int list_h = window_.client_rect().h - PlaylistWindow::kBarHeight - PlaylistWindow::kStatusHeight;
  EXPECT_EQ(window_.DropZoneAt(x, top + 10), PlaylistWindow::kAddZoneRows);
  EXPECT_EQ(window_.DropZoneAt(x, top + list_h - 10), PlaylistWindow::kCreateZone);
  EXPECT_EQ(window_.DropZoneAt(x, top + list_h + 10), PlaylistWindow::kAddZoneBar);
  EXPECT_EQ(window_.DropZoneAt(1, 1), PlaylistWindow::kNoZone);
  // In the management view the lists pane makes a new list, the table adds.
  window_.SetView(PlaylistWindow::kManagement);
  EXPECT_EQ(window_.DropZoneAt(GuiWindow::kMarginX + window_.lists_rows().width - 2, top + 10), PlaylistWindow::kCreateZone);
  EXPECT_EQ(window_.DropZoneAt(GuiWindow::kMarginX + window_.table().x + 2, top + list_h - 10), PlaylistWindow::kAddZoneRows);
  EXPECT_EQ(window_.DropZoneAt(GuiWindow::kMarginX + window_.table().x + 2, top + list_h + 2), PlaylistWindow::kAddZoneBar);
  window_.SetView(PlaylistWindow::kNowPlaying);
  EXPECT_TRUE(window_.OnDragOver(x, top + 10));
  EXPECT_EQ(window_.drop_zone(), PlaylistWindow::kAddZoneRows);
  // The zones follow the pointer; a plain move (no files with it) ends them.
  EXPECT_TRUE(window_.OnDragOver(x, top + list_h - 10));
  EXPECT_EQ(window_.drop_zone(), PlaylistWindow::kCreateZone);
  MouseInput plain;
  plain.action = MouseAction::kMove, plain.x = x, plain.y = top + 10;
  window_.OnNativeMouse(plain);
  EXPECT_EQ(window_.drop_zone(), PlaylistWindow::kNoZone);
  EXPECT_TRUE(window_.OnDragOver(x, top + 10));

  // "添加文件" runs the dialog on the worker; meanwhile a folder is dropped.
  window_.RunCommand(kListAddFiles);
  while (!in_dialog) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(window_.loading());
  window_.OnDropFiles({U16FromPath(music / "专辑")}, x, top + 10);
  EXPECT_EQ(window_.drop_zone(), PlaylistWindow::kNoZone);
  EXPECT_EQ(worker.Queued(), 1u);  // waiting, not lost
  go = true;
  for (int i = 0; i < 4000 && (worker.Busy() || worker.Queued() > 0 || window_.loading()); ++i) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  DispatchMessages();
  EXPECT_FALSE(window_.loading());
  EXPECT_EQ(Playing().Count(), 2);
  // The create zone: a new list, named after the dropped folder.
  window_.OnDropFiles({U16FromPath(music / "专辑")}, x, top + list_h - 10);
  for (int i = 0; i < 4000 && (worker.Busy() || worker.Queued() > 0 || window_.loading()); ++i) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  DispatchMessages();
  ASSERT_EQ(manager_.Count(), 2);
  EXPECT_EQ(manager_.Descriptors()[1].title, u"专辑");
  EXPECT_EQ(manager_.EditingList().Count(), 1);
  EXPECT_EQ(window_.view(), PlaylistWindow::kManagement);
  worker.Stop();
  TheWindows().worker = nullptr;
}

// An entry the player could not play shows a ✕; under the cursor it says why.
TEST_F(PlaylistWindowTest, AnUnplayableRowSaysWhyUnderTheCursor) {
  Fill(3);
  Playing().SetUnplayable(*Playing().CopyAt(0), true, UnplayableReason::kFileMissing);
  Playing().SetUnplayable(*Playing().CopyAt(1), true, UnplayableReason::kUndecodable);
  Events<EntryChanged>().Publish({});
  PlaylistRows& rows = window_.now_rows();
  const struct {
    int row;
    bool shown;
    const char16_t* text;
  } cases[] = {{0, true, u"无法播放：文件不存在"}, {1, true, u"无法播放：无法解码"}, {2, false, u""}};
  for (const auto& c : cases) {
    rows.OnMouseMove(rows.width / 2, c.row * PlaylistRows::kRowHeight + 9);
    EXPECT_EQ(HintVisible(), c.shown) << c.row;
    if (c.shown) EXPECT_EQ(HintText(), c.text);
  }
  // Marked playable again, the reason goes with the mark.
  Playing().SetUnplayable(*Playing().CopyAt(0), false, UnplayableReason::kFileMissing);
  EXPECT_EQ(Playing().CopyAt(0)->unplayable_reason, UnplayableReason::kUnknown);
  EXPECT_EQ(UnplayableHint(UnplayableReason::kUnknown), u"无法播放");
}

// The selected row must be seen at a glance: it stands out from the stripes at
// least as much as the row under the mouse does.
TEST_F(PlaylistWindowTest, TheSelectedRowStandsOutAtLeastAsMuchAsTheHoveredOne) {
  Fill(6);
  Playing().SelectOnly(1);
  PlaylistRows& rows = window_.now_rows();
  const int hovered = 3, plain = 5;  // rows 1, 3 and 5 share the odd rows' shade
  rows.OnMouseMove(rows.width / 2, hovered * PlaylistRows::kRowHeight + 9);
  ASSERT_EQ(rows.hovered_row(), hovered);
  Surface canvas;
  ASSERT_TRUE(canvas.Create(rows.width, rows.height, true));
  rows.Paint(canvas, 0, 0);
  auto luma = [](uint32_t c) {
    return 0.2126 * ((c >> 16) & 0xFF) + 0.7152 * ((c >> 8) & 0xFF) + 0.0722 * (c & 0xFF);
  };
  // Along the row's second pixel line, above any text: how far it is from the plain row.
  auto distance = [&](int row) {
    double sum = 0;
    const int y = row * PlaylistRows::kRowHeight + 1, y0 = plain * PlaylistRows::kRowHeight + 1;
    const int w = rows.width - PlaylistRows::kBarThickness;
    for (int x = 0; x < w; ++x) sum += std::abs(luma(canvas.Pixel(x, y)) - luma(canvas.Pixel(x, y0)));
    return sum / w;
  };
  EXPECT_GE(distance(1), distance(hovered));
  EXPECT_GE(distance(1), 20.0);
}

TEST_F(PlaylistWindowTest, PicturesOfBothViews) {
  const char16_t* titles[] = {u"晴天", u"七里香", u"夜曲 (Live)", u"稻香", u"青花瓷",
                              u"一首很长很长很长很长很长很长很长很长很长的歌名"};
  for (int i = 0; i < 6; ++i) {
    PlaylistEntry e = Entry(titles[i], u"/m/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".mp3",
                            180000 + i * 7000, i == 3 ? u"/m/album.zip" : u"");
    e.artist = u"周杰伦";
    e.rating = static_cast<int16_t>(i % 6);
    Playing().Append(e, false);
  }
  Playing().Renumber();
  Playing().SetCurrent(1);
  Playing().SetUnplayable(*Playing().CopyAt(4), true);
  Playing().SelectOnly(2);
  manager_.NewList(u"我的最爱");
  manager_.SetEditing(0);
  window_.Open(false);
  Events<EntryChanged>().Publish({});
  const char* out = std::getenv("LYRAVOX_PICTURES");  // a folder to look at them in
  const fs::path folder = out ? fs::path(out) : dir_.path();
  ASSERT_TRUE(WriteWindowPicture(window_, folder / "playlist_now.png"));
  window_.SetView(PlaylistWindow::kManagement);
  ASSERT_TRUE(WriteWindowPicture(window_, folder / "playlist_manage.png"));
  // Wide enough for every shown column, the rating stars included.
  const ScreenRect r = window_.screen_rect();
  window_.SetWindowRect({r.x, r.y, 760, r.h});
  ASSERT_TRUE(WriteWindowPicture(window_, folder / "playlist_manage_wide.png"));
  EXPECT_EQ(window_.table().x + window_.table().width, window_.client_rect().w);
  Events<AdderState>().Publish({true});
  ASSERT_TRUE(WriteWindowPicture(window_, folder / "playlist_loading.png"));
  Events<AdderState>().Publish({false});
  window_.SetView(PlaylistWindow::kNowPlaying);
  window_.OnDragOver(GuiWindow::kMarginX + 40, GuiWindow::kMarginY + 20);
  ASSERT_TRUE(WriteWindowPicture(window_, folder / "playlist_drop.png"));
  EXPECT_NE(test::ReadFile(folder / "playlist_now.png"), test::ReadFile(folder / "playlist_manage.png"));
}

}  // namespace
}  // namespace lyravox
