// gallery --out DIR: frame windows of the toolkit in their states, the hint,
// and every window and dialog of the program in its main states, drawn
// off-screen and written as PNGs of the presented canvases.
#include <fstream>
#include <iostream>
#include <memory>

#include <stdlib.h>

#include "cli/cli.h"
#include "cli/gallery_windows.h"
#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "gfx/skin_images.h"
#include "gui/edit_box.h"
#include "gui/hint_popup.h"
#include "gui/icon_button.h"
#include "gui/list_view.h"
#include "gui/menu_popup.h"
#include "views/base/base_window.h"
#include "gui/message_box.h"
#include "platform/messages.h"
#include "gui/search_box.h"
#include "gui/slider.h"
#include "gui/tab_strip.h"
#include "gui/text_button.h"
#include "gui/text_label.h"
#include "gui/time_label.h"
#include "gui/window_snapshots.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/ui/gui_application.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "views/main/main_window.h"
#include "views/program_windows.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "gallery --out DIR";

class GalleryWindow : public GuiWindow {
 public:
  void PaintContent(Surface& canvas) override {
    GuiWindow::PaintContent(canvas);
    const ScreenRect c = client_rect();
    DrawColouredText(canvas, UiFont(), u"LyraVox 播放器 — 窗口与控件", c.x + 12, c.y + 8, c.w - 24, 20, 0xFFFFFFFFu);
    DrawColouredText(canvas, UiFont(), u"半透明文字：歌词、标题与时间 0:42", c.x + 12, c.y + 32, c.w - 24, 20,
                     0x80FFFFFFu);
  }
};

class Gallery {
 public:
  explicit Gallery(fs::path dir) : dir_(std::move(dir)) { SetGuiClock(&clock_); }
  ~Gallery() { SetGuiClock(nullptr); }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      clock_.Advance(kGuiTickMs * 1000);
      GuiTick();
    }
  }

  // The canvas the object presents, as a PNG.
  bool Write(const std::string& name, GuiObject& object) {
    if (!WriteWindowPicture(object, dir_ / (name + ".png"))) return false;
    const ScreenRect size = object.native()->Geometry();
    files_.push_back(JsonObject().Add("name", name + ".png").Add("width", size.w).Add("height", size.h).Str());
    return true;
  }
  bool WriteFrame(const std::string& name, GuiWindow& w) { return Write(name, w); }
  const std::vector<std::string>& files() const { return files_; }

 private:
  fs::path dir_;
  SimulatedClock clock_{1'000'000'000};
  std::vector<std::string> files_;
};

// A window with every widget in its four states side by side: idle, hovered,
// pressed (dragged), disabled.
class WidgetsWindow : public GuiWindow {
 public:
  WidgetsWindow() {
    SetFrameButtons(kButtonMinimise | kButtonClose);
    Create(nullptr, 40, 300, 4 * kColumn + 20, 210);
    for (int i = 0; i < 4; ++i) {
      const int x = 10 + i * kColumn;
      icons_.push_back(std::make_unique<IconButton>(this, x, 10, &IconButtonImage(), SurfaceRect{(i + 2) * 15, 0, 15, 15}));
      icons_.push_back(std::make_unique<IconButton>(this, x + 20, 10, &MainControlImage(), SurfaceRect{64, 0, 32, 32}));
      buttons_.push_back(std::make_unique<TextButton>(this, x, 50, 80, 20, u"确定"));
      times_.push_back(std::make_unique<TimeLabel>(this, x, 80, false));
      times_.back()->SetValue(-65000 + i * 3600000);
      sliders_.push_back(std::make_unique<Slider>(this, x, 96, 100, 10, true, 10));
      sliders_.back()->SetRange(0, 100);
      sliders_.back()->SetValue(30 + 15 * i);
      edits_.push_back(std::make_unique<EditBox>(this, x + 2, 118, 110, 18, 64, false, i == 0 ? u"3" : u""));
      edits_.back()->SetText(i == 2 ? u"周杰伦 - 晴天 (Live)" : u"歌手 - 标题");
    }
    tabs_ = std::make_unique<TabStrip>(this, 0, 146, 260, 22, 60, std::vector<std::u16string>{u"常规", u"歌词", u"热键"});
    search_ = std::make_unique<SearchBox>(this, 282, 148, 240, 18);
    search_->SetText(u"jay");
    search_->SetMatchCount(5);
  }

  // Puts column i of every widget into state i.
  void SetStates() {
    tabs_->OnMouseMove(90, 10);  // the second tab hovered
    for (int i = 0; i < 4; ++i) {
      const bool disabled = i == 3;
      const int state = disabled ? 0 : i;
      for (int k = 0; k < 2; ++k) {
        icons_[2 * i + k]->state = state;
        icons_[2 * i + k]->enabled = !disabled;
      }
      buttons_[i]->state = state;
      buttons_[i]->enabled = !disabled;
      times_[i]->state = state;
      Slider& s = *sliders_[i];
      const int thumb = s.thumb_position() + 5;
      if (i >= 1) s.OnMouseMove(thumb, 5);
      if (i == 2) s.OnLeftDown();
      if (disabled) s.SetInactive(true);
      EditBox& e = *edits_[i];
      e.enabled = !disabled;
      if (i == 1) e.OnMouseMove(10, 5);
      if (i == 2) {
        SetFocusWidget(&e);
        e.OnKeyDown(36, 0);
        for (int k = 0; k < 2; ++k) e.OnKeyDown(39, 0);
        for (int k = 0; k < 3; ++k) e.OnKeyDown(39, 1);  // Shift+Right
      }
    }
    SetDirty();
  }

  void PaintContent(Surface& canvas) override {
    GuiWindow::PaintContent(canvas);
    const ScreenRect c = client_rect();
    title_.Draw(canvas, c.x + 10, c.y + 172);
    glow_.Draw(canvas, c.x + 10, c.y + 190, true);
  }

 private:
  static constexpr int kColumn = 130;
  std::vector<std::unique_ptr<IconButton>> icons_;
  std::vector<std::unique_ptr<TextButton>> buttons_;
  std::vector<std::unique_ptr<TimeLabel>> times_;
  std::vector<std::unique_ptr<Slider>> sliders_;
  std::vector<std::unique_ptr<EditBox>> edits_;
  std::unique_ptr<TabStrip> tabs_;
  std::unique_ptr<SearchBox> search_;
  TextLabel title_{400, 18, 0xC0FFFFFFu, u"空闲 · 悬停 · 按下 · 禁用"};
  TextLabel glow_{400, 18, 0x60FFA040u, u"发光的标签文字 Glow"};
};

// A playlist-like list: numbers, titles, durations; rows 3-5 and 7 selected.
class GalleryRows : public ListRows {
 public:
  int RowCount() const override { return 200; }
  bool RowSelected(int row) const override { return (row >= 3 && row <= 5) || row == 7; }
  void RowCell(int row, int column, ListCell& cell) const override {
    static const char16_t* const kTitles[] = {u"晴天 - 周杰伦", u"后来 - 刘若英", u"Yesterday - The Beatles",
                                              u"十年 - 陈奕迅", u"小幸运 - 田馥甄", u"海阔天空 - Beyond"};
    if (column == 1) cell.text = kTitles[row % 6];
    if (column == 2) cell.number = row == 2 ? -1 : 180000 + row * 7919 % 120000;
  }
};

std::vector<ListColumn> GalleryColumns() {
  auto column = [](int kind, int width, const char16_t* title, uint32_t format) {
    ListColumn c;
    c.kind = kind, c.width = width, c.title = title, c.format = format;
    return c;
  };
  const uint32_t line = kTextSingleLine | kTextVCentre | kTextEndEllipsis;
  return {column(kColumnRowNumber, 40, u"#", line | kTextRight), column(kColumnText, 230, u"标题", line),
          column(kColumnDuration, 60, u"时长", line | kTextRight)};
}

void MouseAt(GuiWindow& w, MouseAction action, int x, int y, MouseButton button = MouseButton::kLeft) {
  MouseInput in;
  in.action = action;
  in.button = action == MouseAction::kMove ? MouseButton::kNone : button;
  in.x = x, in.y = y;
  in.screen_x = w.screen_rect().x + x, in.screen_y = w.screen_rect().y + y;
  w.OnNativeMouse(in);
}


// A 44.1 kHz stereo WAV of silence whose samples are a hole in the file.
bool WriteSilentWav(const fs::path& path, int seconds) {
  const uint32_t data = static_cast<uint32_t>(seconds) * 44100 * 4;
  std::string h = "RIFF";
  auto u32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&h](uint16_t v) { h.push_back(static_cast<char>(v)), h.push_back(static_cast<char>(v >> 8)); };
  u32(36 + data);
  h += "WAVEfmt ";
  u32(16);
  u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
  h += "data";
  u32(data);
  std::ofstream(path, std::ios::binary).write(h.data(), static_cast<std::streamsize>(h.size()));
  std::error_code ec;
  fs::resize_file(path, h.size() + data, ec);
  return !ec;
}

// The main window idle, then playing a song with a Chinese title, under the
// cursor and not. The player runs on a clock of its own, which moves only
// while this waits on it.
bool MainWindowPictures(Gallery& g) {
  char pattern[] = "/tmp/lyravox-gallery-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  const fs::path temp(pattern);
  bool ok = WriteSilentWav(temp / "qingtian.wav", 269);
  SimulatedClock clock;
  AudioOutput output(clock, CreateNullSink(clock));
  Playlist list;
  {
    Player player(clock, output);
    player.SetPlaylist(&list);
    player.SetVolume(72);
    ProgramWindows& windows = TheWindows();
    const ProgramWindows saved = windows;
    EnginePlayback playback(player, nullptr);
    windows.playback = &playback;
    MainWindow main;
    main.Create(nullptr);
    main.Open(false, false);
    g.Ticks(10);
    ok &= g.WriteFrame("main_idle", main);

    PlaylistEntry entry;
    entry.path = Utf8ToUtf16((temp / "qingtian.wav").string());
    entry.title = u"晴天", entry.artist = u"周杰伦", entry.album = u"叶惠美";
    list.Append(entry, false);
    list.SetCurrent(0);
    player.StartThread();
    // Taking part in the player's clock, this stops its time whenever it does not wait on it.
    SimulatedClock::Participation taking_part(&clock);
    player.PlayCurrent();
    for (int i = 0; i < 200 && !player.IsOpen(); ++i) clock.SleepMs(10);
    player.Seek(83'000);
    for (int i = 0; i < 200 && player.HasPendingSeek(); ++i) clock.SleepMs(10);
    clock.SleepMs(500);
    main.OnPlayerState({});
    g.Ticks(20);
    ok &= g.WriteFrame("main_playing", main);
    // Halfway through the scroll from the title to the artist.
    g.Ticks(main.title_counter() - 8);
    ok &= g.WriteFrame("main_title_swap", main);

    // Under the cursor: the controls, the format panel and the frame buttons.
    main.OnNativeActivate(true);
    const ScreenPoint next = main.ControlPosition(MainWindow::kNext);
    MouseAt(main, MouseAction::kMove, next.x + 16, 30);
    MouseAt(main, MouseAction::kMove, next.x + 16, next.y + 16);
    g.Ticks(40);
    ok &= g.WriteFrame("main_hovered", main);
    // The volume meter pressed, an archive being unpacked.
    const ScreenRect c = main.client_rect();
    MouseAt(main, MouseAction::kMove, c.x + c.w - 12, c.y + 40);
    MouseAt(main, MouseAction::kPress, c.x + c.w - 12, c.y + 40);
    main.OnArchiveProgress({42, 100});
    g.Ticks(10);
    ok &= g.WriteFrame("main_volume", main);
    MouseAt(main, MouseAction::kRelease, c.x + c.w - 12, c.y + 40);

    // The context menu over the dimmed window, pictured from inside its loop.
    // A call left for the window thread runs inside the menu's loop; one
    // that never ran is dropped with its poster.
    auto driver = std::make_unique<UiPoster>();
    driver->Post([&] {
      if (MenuPopup* menu = ActiveMenu()) {
        g.Ticks(12);
        ok &= g.Write("main_menu", *menu);
        ok &= g.WriteFrame("main_dimmed", main);
        MouseInput out;
        out.action = MouseAction::kPress;
        out.button = MouseButton::kLeft;
        out.screen_x = menu->ContentRect().x - 200, out.screen_y = menu->ContentRect().y - 200;
        menu->OnNativeMouse(out);  // a press outside closes it
      }
    });
    MouseAt(main, MouseAction::kMove, c.x + 200, c.y + 30);
    MouseAt(main, MouseAction::kPress, c.x + 200, c.y + 30, MouseButton::kRight);
    MouseAt(main, MouseAction::kRelease, c.x + 200, c.y + 30, MouseButton::kRight);
    driver.reset();

    player.StopThread();
    windows = saved;
  }
  output.Shutdown();
  std::error_code ec;
  fs::remove_all(temp, ec);
  return ok;
}

int RunGallery(const std::vector<std::string>& args) {
  Options opts = ParseOptions(args, {"--out"});
  if (!opts.Has("--out") || !opts.positional.empty()) return BadUsage(kUsage);
  const fs::path dir = fs::u8path(opts.Get("--out"));
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) return Fail("cannot create " + opts.Get("--out"));
  // Pictures, not windows on somebody's screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!EnsureGuiApplication()) return Fail("the window system could not be started");

  Gallery g(dir);
  GalleryWindow w;
  w.SetFrameButtons(0x7F);
  w.AddCustomButton(5, u"列表");
  w.AddCustomButton(6, u"编辑");
  w.Create(nullptr, 40, 40, 400, 120);
  bool ok = true;

  // Opening: the zoom a few ticks in.
  w.Open(true, false);
  g.Ticks(3);
  ok &= g.WriteFrame("frame_opening", w);
  g.Ticks(40);
  ok &= g.WriteFrame("frame_inactive", w);

  // Active, the cursor inside: the frame buttons fade in.
  w.OnNativeActivate(true);
  MouseAt(w, MouseAction::kMove, 200, 70);
  g.Ticks(10);
  ok &= g.WriteFrame("frame_active", w);

  const ScreenPoint close = w.ButtonPosition(GuiWindow::kIdClose);
  MouseAt(w, MouseAction::kMove, close.x + 6, close.y + 6);
  g.Ticks(8);  // the button's tool-tip has faded in by now
  ok &= g.WriteFrame("frame_button_hovered", w);
  if (GuiObject* hint = HintObject()) ok &= g.Write("hint", *hint);
  MouseAt(w, MouseAction::kPress, close.x + 6, close.y + 6);
  ok &= g.WriteFrame("frame_button_pressed", w);
  MouseAt(w, MouseAction::kMove, 200, 70);
  MouseAt(w, MouseAction::kRelease, 200, 70);

  // The reflection band at its full 64 rows.
  w.SetReflection(true);
  g.Ticks(14);
  ok &= g.WriteFrame("frame_reflection", w);
  w.SetReflection(false);
  g.Ticks(30);

  // Dimmed under a box: disabled, glowing and tinted.
  w.SetEnabled(false);
  w.SetGlowTarget(64);
  w.SetTintTarget(160);
  w.OnNativeActivate(false);
  g.Ticks(40);
  ok &= g.WriteFrame("frame_disabled", w);

  // Every widget in its states, in an active window under the cursor.
  WidgetsWindow widgets;
  widgets.Open(false, false);
  widgets.OnNativeActivate(true);
  MouseAt(widgets, MouseAction::kMove, widgets.screen_rect().w - 20, 40);
  g.Ticks(10);
  widgets.SetStates();
  ok &= g.WriteFrame("widgets", widgets);

  // A menu with icons, separators, a disabled item and an open submenu.
  Menu sub;
  sub.AddItem(u"顺序播放", 40);
  sub.AddItem(u"单曲循环", 41);
  sub.AddItem(u"随机播放", 42);
  Menu menu;
  const std::pair<const char16_t*, int> items[] = {{u"播放", 2}, {u"暂停", 3}, {u"停止", 4}, {u"", -1},
                                                   {u"播放模式", 11}, {u"打开文件…", 7}, {u"", -1}, {u"退出", 14}};
  for (auto [text, icon] : items) {
    Menu::Item& item = menu.AddItem(text, icon + 100, icon != 4);
    if (icon >= 0) {
      item.icon_sheet = &MenuIconImage();
      item.icon_cell = {icon * 14, 0, 14, 14};
    }
  }
  menu.ItemAt(4).submenu = &sub;
  menu.Layout();
  MenuPopup popup(menu, nullptr, &widgets);
  popup.Open(100, 100);
  auto at_item = [&](MenuPopup& m, Menu& content, int i) {
    MouseInput in;
    in.action = MouseAction::kMove;
    const ScreenRect c = m.ContentRect();
    in.screen_x = c.x + c.w / 2;
    in.screen_y = c.y + content.ItemTop(static_cast<size_t>(i)) + 9;
    popup.OnNativeMouse(in);
  };
  at_item(popup, menu, 4);
  g.Ticks(20);  // faded in, the submenu open after its rest
  if (MenuPopup* child = popup.submenu()) {
    at_item(*child, sub, 1);
    g.Ticks(10);
    ok &= g.Write("submenu", *child);
  }
  ok &= g.Write("menu", popup);
  popup.Close();

  // The tray icon's menu, as the base window builds it (nothing playing).
  {
    BaseWindow base;
    Menu tray;
    base.BuildTrayMenu(tray);
    MenuPopup tray_popup(tray, nullptr, nullptr);
    tray_popup.Open(100, 100);
    MouseInput in;
    in.action = MouseAction::kMove;
    in.screen_x = tray_popup.ContentRect().x + 30;
    in.screen_y = tray_popup.ContentRect().y + tray.ItemTop(3) + 9;
    tray_popup.OnNativeMouse(in);
    g.Ticks(12);
    ok &= g.Write("tray_menu", tray_popup);
    tray_popup.Close();
  }

  // A list view with a header, a hovered row and two selected blocks.
  GalleryRows rows;
  GuiWindow list_window;
  list_window.SetFrameButtons(GuiWindow::kButtonClose);
  list_window.Create(nullptr, 500, 40, 360, 19 + 12 * 18);
  ListView list(&list_window, 0, 0, 360, 19 + 12 * 18, GalleryColumns(), true);
  list.SetRows(&rows);
  list_window.Open(false, false);
  MouseAt(list_window, MouseAction::kMove, GuiWindow::kMarginX + 100, GuiWindow::kMarginY + 19 + 9 * 18 + 5);
  list.BeginEdit(10, 1, u"小幸运 - 田馥甄");
  g.Ticks(10);
  ok &= g.WriteFrame("list_view", list_window);

  // The two boxes, pictured from inside their modal loops, over the dimmed window.
  auto picture_box = [&](const std::string& name) {
    // The call runs later, inside the box's loop: it keeps its own copy of the name.
    auto poster = std::make_unique<UiPoster>();
    poster->Post([&, name] {
      if (GuiWindow* box = ActiveBox()) {
        g.Ticks(12);
        ok &= g.WriteFrame(name, *box);
        box->OnClose();
      }
    });
    return poster;
  };
  SetUiThread();
  // A menu bar: titled menus side by side over the dimmed window.
  Menu bar_list(u"播放列表"), bar_entry(u"『 晴天 』");
  bar_list.AddItem(u"添加文件", 1);
  bar_list.AddItem(u"添加文件夹", 3);
  bar_list.AddItem(u"");
  bar_list.AddItem(u"删除全部歌曲", 7);
  bar_entry.AddItem(u"编辑歌曲信息", 21);
  bar_entry.AddItem(u"打开歌曲文件夹", 23);
  auto bar_driver = std::make_unique<UiPoster>();
  bar_driver->Post([&] {
    if (MenuPopup* first = ActiveMenu()) {
      g.Ticks(12);
      const ScreenRect c = first->ContentRect();
      ok &= g.Write("menu_bar_1", *first);
      MouseInput out;
      out.action = MouseAction::kPress;
      out.button = MouseButton::kLeft;
      out.screen_x = c.x - 200, out.screen_y = c.y - 200;
      first->OnNativeMouse(out);  // a press outside ends the bar
    }
  });
  ShowMenuBar(&widgets, {&bar_list, &bar_entry}, 120, 340);
  bar_driver.reset();
  auto ask = picture_box("ask_box");
  AskBox(&widgets, u"确定要删除列表“我的最爱”吗？", false);
  ask.reset();
  ok &= g.WriteFrame("widgets_dimmed", widgets);
  auto input = picture_box("input_box");
  std::u16string name = u"新建列表";
  InputBox(&widgets, u"请输入列表名称：", name);
  input.reset();

  ok &= MainWindowPictures(g);
  ok &= ProgramWindowPictures({[&g](int n) { g.Ticks(n); },
                               [&g](const std::string& name, GuiObject& o) { return g.Write(name, o); }});

  if (!ok) return Fail("cannot write the pictures into " + opts.Get("--out"));
  std::cout << JsonObject().Raw("files", JsonArray(g.files())).Str() << "\n";
  return 0;
}

const Registration kGallery("gallery", kUsage, RunGallery);

}  // namespace
}  // namespace lyravox::cli
