/*
 * Draws the program's windows for the gallery inside a scratch world: a fresh temporary folder
 * with a data folder and a music folder holding two lyric files and a generated cover, a simulated
 * clock, a null audio sink, and a playlist manager and player whose playing list gets seven
 * prepared entries. Each helper creates a window, drives it into its states with synthetic mouse
 * input and g.ticks, and saves each state through g.write. A failure only clears ok, so later
 * pictures are still made; Setting restores the globals afterwards.
 */
#include "cli/gallery_windows.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "config/keyboard.h"
#include "config/options.h"
#include "config/window_settings.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "gfx/image_file.h"
#include "gfx/surface.h"
#include "gui/hint_popup.h"
#include "media/tag_reader.h"
#include "online/lrclib_client.h"
#include "online/lyric_service.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "playlist/duration_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/browser/browser_window.h"
#include "views/info/info_view.h"
#include "views/info/lyric_search_dialog.h"
#include "views/info/mini_info_view.h"
#include "views/mini/mini_bar.h"
#include "views/playlist/playlist_window.h"
#include "views/playlist/tag_editor.h"
#include "views/program_windows.h"
#include "views/settings/data_folder_dialog.h"
#include "views/settings/settings_dialog.h"

namespace lyravox::cli {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A cover of our own: a warm gradient with a pale disc, as a PNG.
bool WriteCover(const fs::path& path) {
  // A 256 x 256 surface without alpha. Pixels closer than 60 to (150, 110) take the disc colour;
  // the rest get red 120 + y/3 and green 60 + x/5 over a blue of 90, so (0, 0) gives 0xFF783C5A.
  // The ternary binds last, so all the ORs build the gradient branch.
  Surface s;
  if (!s.Create(256, 256, false)) return false;
  for (int y = 0; y < 256; ++y) {
    uint32_t* row = s.Row(y);
    for (int x = 0; x < 256; ++x) {
      const int dx = x - 150, dy = y - 110;
      const bool disc = dx * dx + dy * dy < 60 * 60;
      row[x] = disc ? 0xFFF4E2C0u : 0xFF000000u | static_cast<uint32_t>(120 + y / 3) << 16 | static_cast<uint32_t>(60 + x / 5) << 8 | 90u;
    }
  }
  const auto png = SurfaceToPng(s);
  return png && WriteFileAtomically(path, *png);
}

// Turns window-local coordinates into one native mouse event: a move carries no button, any other
// action the left button, left_down is set only on a press, and screen coordinates add the
// window's screen origin.
void MouseAt(GuiObject& w, MouseAction action, int x, int y) {
  MouseInput in;
  in.action = action;
  in.button = action == MouseAction::kMove ? MouseButton::kNone : MouseButton::kLeft;
  in.x = x, in.y = y;
  in.screen_x = w.screen_rect().x + x, in.screen_y = w.screen_rect().y + y;
  in.left_down = action == MouseAction::kPress;
  w.OnNativeMouse(in);
}

// Builds an entry whose path is file inside dir; the gallery writes only the lyric files and the
// cover, not the named audio files.
PlaylistEntry Song(const fs::path& dir, std::u16string title, std::u16string artist, std::u16string album,
                   const char* file, int32_t ms) {
  PlaylistEntry e;
  e.title = std::move(title), e.artist = std::move(artist), e.album = std::move(album);
  e.path = U16FromPath(dir / fs::u8path(file));
  e.time = ms;
  return e;
}

// Time-tagged lyrics with a tag every four seconds from 00:10 to 00:38, one line overlong; written
// with the same stem as the first entry's file.
constexpr char kLrc[] =
    "[ti:晴天]\n[ar:周杰伦]\n"
    "[00:10.00]故事的小黄花\n[00:14.00]从出生那年就飘着\n[00:18.00]童年的荡秋千\n[00:22.00]随记忆一直晃到现在\n"
    "[00:26.00]Re So So Si Do Si La\n[00:30.00]为你翘课的那一天 花落的那一天 教室的那一间 我怎么看不见 消失的下雨天\n"
    "[00:34.00]Supercalifragilisticexpialidocious even though the sound of it is something quite atrocious\n"
    "[00:38.00]刮风这天 我试过握着你手\n";
// The same kind of text without time tags and with blank lines, written with the same stem as the
// second entry's file.
constexpr char kUntimedLrc[] =
    "[ti:七里香]\n窗外的麻雀 在电线杆上多嘴\n你说这一句 很有夏天的感觉\n\n手中的铅笔 在纸上来来回回\n"
    "我用几行字形容你是我的谁\n\n秋刀鱼的滋味 猫跟你都想了解\n初恋的香味就这样被我们寻回\n";

// Snapshots the global settings on construction and assigns them back on destruction, so whatever
// the gallery changes in them is undone when the guard's scope ends.
struct Setting {
  Options options = TheOptions();
  WindowSettings windows = TheWindowSettings();
  ProgramWindows program = TheWindows();
  fs::path root = DataRoot();
  int read_order = TagReadOrder();
  ~Setting() {
    TheOptions() = options;
    TheWindowSettings() = windows;
    TheWindows() = program;
    SetDataRoot(root);
    SetTagReadOrder(read_order);
  }
};

bool PlaylistPictures(const GalleryShots& g, PlaylistWindow& window, Playlist& list) {
  bool ok = true;
  window.Create(nullptr);
  window.Open(false, false);
  window.OnEntryChanged({});
  g.ticks(20);
  ok &= g.write("playlist_now", window);
  // Under the cursor, a row that cannot play says why.
  PlaylistRows& rows = window.now_rows();
  // Row 4 is the entry marked unplayable with a missing file; the pointer goes 60 pixels into that
  // row and 9 below its top, offset by the window margins.
  const int dead = 4;
  MouseAt(window, MouseAction::kMove, GuiWindow::kMarginX + rows.x + 60,
          GuiWindow::kMarginY + rows.y + dead * PlaylistRows::kRowHeight + 9);
  g.ticks(8);
  ok &= g.write("playlist_hover", window);
  if (GuiObject* hint = HintObject(); hint && hint->IsVisible()) ok &= g.write("playlist_hint", *hint);
  MouseAt(window, MouseAction::kLeave, 0, 0);
  // The quick search by pinyin initials.
  window.search().SetText(u"qlx");
  // The handler is called explicitly, when one is set, after each SetText, so filtering runs for
  // the programmatic text change and is undone by the clearing below.
  if (window.search().on_text_changed) window.search().on_text_changed();
  g.ticks(4);
  ok &= g.write("playlist_search", window);
  window.search().SetText(u"");
  if (window.search().on_text_changed) window.search().on_text_changed();
  window.SetView(PlaylistWindow::kManagement);
  g.ticks(20);
  ok &= g.write("playlist_manage", window);
  // Loading is switched on for one picture and off again before the view returns to now playing.
  window.OnAdderState({true});
  g.ticks(4);
  ok &= g.write("playlist_loading", window);
  window.OnAdderState({false});
  window.SetView(PlaylistWindow::kNowPlaying);
  (void)list;
  return ok;
}

bool InfoPictures(const GalleryShots& g, Playlist& list) {
  bool ok = true;
  InfoView info;
  info.Create(nullptr);
  info.Open(false, false);
  list.SetCurrent(0);
  info.SettleLoads();
  // Lines are tagged at 10, 14, 18, 22 and 26 s; 26500 ms is past 00:26.00 and short of 00:30.00.
  info.ChangeCorrection(26500);  // the player stands at 0: the fifth line is sung
  g.ticks(60);
  ok &= g.write("info_lyrics", info);
  // Held over the time strip, the control strip shows.
  const int strip = (info.screen_rect().w - 72) / 2 + 30;
  MouseAt(info, MouseAction::kMove, strip, 8);
  MouseAt(info, MouseAction::kPress, strip, 8);
  g.ticks(20);
  ok &= g.write("info_strip", info);
  MouseAt(info, MouseAction::kRelease, strip, 8);
  MouseAt(info, MouseAction::kLeave, 0, 0);
  list.SetCurrent(1);  // lyrics written without times
  info.SettleLoads();
  g.ticks(40);
  ok &= g.write("info_untimed", info);
  list.SetCurrent(5);  // nothing for this one yet
  info.SettleLoads();
  g.ticks(40);
  ok &= g.write("info_empty", info);
  info.Destroy();

  MiniInfoView mini;
  mini.Create(nullptr);
  mini.Open(false, false);
  list.SetCurrent(0);
  mini.SettleLoads();
  g.ticks(30);
  ok &= g.write("info_mini", mini);
  mini.Destroy();
  return ok;
}

bool DialogPictures(const GalleryShots& g, Playlist& list, const fs::path& temp) {
  bool ok = true;
  // The settings, page by page.
  {
    Keyboard keyboard;
    SettingsDialog settings;
    settings.SetKeyboard(&keyboard);
    settings.SetAssociations(nullptr);
    settings.Create(nullptr);
    settings.Open(false);
    const char* names[] = {"settings_general", "settings_keyboard", "settings_associations", "settings_theme"};
    // Pages are drawn in index order, each saved under the name at its index.
    for (int page = 0; page < SettingsDialog::kPageCount; ++page) {
      settings.SelectPage(page);
      g.ticks(30);
      ok &= g.write(names[page], settings);
    }
  }
  // The tag editor's four tabs, for a song with a long title.
  {
    TagEditor editor;
    editor.Create(nullptr);
    // Entry 5 carries the long title; no tabs are drawn if the edit cannot start.
    if (editor.Edit(list, 5)) {
      // What the tabs show comes from a worker.
      for (int i = 0; i < 2500 && (editor.busy() || !editor.content().loaded); ++i) {
        editor.Tick(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      editor.Open(false, false);
      const char* names[] = {"tag_editor_properties", "tag_editor_tags", "tag_editor_pictures", "tag_editor_lyrics"};
      for (int tab = 0; tab < 4; ++tab) {
        editor.SelectTab(tab);
        g.ticks(30);
        ok &= g.write(names[tab], editor);
      }
      editor.Cancel();
    }
    editor.Destroy();
  }
  // The lyric search, opened for a song; with no service it says so.
  {
    LyricSearchDialog search;
    std::optional<PlaylistEntry> song = list.CopyAt(0);
    if (song) {
      search.OpenFor(nullptr, *song);
      g.ticks(60);
      ok &= g.write("lyric_search", search);
      // Both service bases are empty for the run, so the search has no service; waiting for the
      // workers and dispatching messages delivers that outcome before the refresh.
      search.Search();
      search.search().WaitForWorkers();
      DispatchMessages();
      search.Refresh();
      g.ticks(4);
      ok &= g.write("lyric_search_no_service", search);
      search.Cancel();
    }
  }
  // The data-folder dialog at first start, and reopened on a folder of the user's own.
  {
    DataFolderDialog first(true);
    first.SetRoots(temp / "appdata/Lyravox", temp / "opt/lyravox/bin/LYRAVOX.DAT");
    first.Create(nullptr);
    first.Open(false, false);
    g.ticks(30);
    ok &= g.write("data_folder_first_start", first);
    // The data root points at a folder that is never created, giving Confirm a missing folder to
    // report; afterwards it goes back to the scratch data folder.
    SetDataRoot(temp / "音乐资料/歌词与图片");
    DataFolderDialog again(false);
    again.SetRoots(temp / "appdata/Lyravox", temp / "opt/lyravox/bin/LYRAVOX.DAT");
    again.Create(nullptr);
    again.Open(false, false);
    again.Confirm();  // the folder is not there: the dialog says so
    g.ticks(30);
    ok &= g.write("data_folder_reopened", again);
    SetDataRoot(temp / "data");
  }
  // The music-video window: connecting (to a loopback port that listens and
  // never answers), "offline" once that port goes away, then no address at
  // all. It opens no browser here.
  {
    BrowserWindow browser;
    // A stub that reports success, so no browser is launched.
    browser.open_url = [](std::string_view) { return true; };
    browser.Create(nullptr);
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address has port 0, so bind takes a free loopback port chosen by the system, read
    // back through getsockname.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    int port = 1;  // closed: "offline" at once when no port can listen
    if (silent >= 0 && ::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(silent, 4) == 0 &&
        ::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      port = ntohs(at.sin_port);
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/search?q=";
    TheOptions().video_search = std::u16string(address.begin(), address.end());
    browser.ShowFor(u"晴天 周杰伦");
    g.ticks(20);
    ok &= g.write("browser_connecting", browser);
    // The connecting picture is taken while the listener is still open; only then is it closed and
    // the check awaited.
    if (silent >= 0) ::close(silent);
    browser.WaitForCheck();
    g.ticks(4);
    ok &= g.write("browser_offline", browser);
    // With no search address configured, the window shows its no-address state, here for a long
    // title.
    TheOptions().video_search.clear();
    browser.ShowFor(u"一首很长很长很长很长很长很长很长很长的歌名");
    browser.WaitForCheck();
    g.ticks(4);
    ok &= g.write("browser_no_address", browser);
    browser.OnClose();
  }
  return ok;
}

bool MiniBarPictures(const GalleryShots& g) {
  bool ok = true;
  // The mini bar's rectangle is set before the bar is constructed and shown.
  TheWindowSettings().main_mini.rect = {300, 200, 320, 20};
  MiniBar bar;
  bar.Show();
  bar.OnEntryChanged({});
  g.ticks(40);
  ok &= g.write("mini_idle", bar);
  // Hovers 40 pixels right of and 8 below the client area's origin.
  MouseAt(bar, MouseAction::kMove, bar.client_rect().x + 40, bar.client_rect().y + 8);
  g.ticks(30);
  ok &= g.write("mini_hovered", bar);
  MouseAt(bar, MouseAction::kLeave, 0, 0);
  bar.Destroy();
  return ok;
}

}  // namespace

bool ProgramWindowPictures(const GalleryShots& g) {
  char pattern[] = "/tmp/lyravox-gallery-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern then names the created folder; on
  // failure no pictures are made.
  if (!mkdtemp(pattern)) return false;
  const fs::path temp(pattern);
  bool ok = true;
  {
    // Declared before any global change, so its destructor restores the globals when this block
    // closes, before the temporary folder is removed.
    const Setting restore;
    // Nothing of the gallery reaches the network or the user's data folder.
    SetServiceBase("");
    SetLrclibBase("");
    fs::create_directories(temp / "data");
    fs::create_directories(temp / "music");
    SetDataRoot(temp / "data");
    TheWindowSettings() = WindowSettings{};
    const fs::path music = temp / "music";
    WriteText(music / "晴天.lrc", kLrc);
    WriteText(music / "七里香.lrc", kUntimedLrc);
    ok &= WriteCover(music / "cover.png");

    SimulatedClock clock;
    // The null sink paired with the simulated clock lets the player run without producing sound.
    AudioOutput output(clock, CreateNullSink(clock));
    {
      PlaylistManager manager(temp / "data");
      manager.StartUp();
      Player player(clock, output);
      Playlist& list = manager.PlayingList();
      player.SetPlaylist(&list);
      ProgramWindows& w = TheWindows();
      // The registry gets this run's playback and manager and is reset before they are destroyed,
      // so it does not point at dead objects.
      w = ProgramWindows{};
      EnginePlayback playback(player, &manager);
      w.playback = &playback;
      w.manager = &manager;

      // Seven entries; the sixth has a very long title and 3725000 ms, that is 62:05.
      const PlaylistEntry songs[] = {
          Song(music, u"晴天", u"周杰伦", u"叶惠美", "晴天.mp3", 269000),
          Song(music, u"七里香", u"周杰伦", u"七里香", "七里香.mp3", 299000),
          Song(music, u"夜曲 (Live)", u"周杰伦", u"2004 无与伦比演唱会", "夜曲.mp3", 226000),
          Song(music, u"稻香", u"周杰伦", u"魔杰座", "03.mp3", 223000),
          Song(music, u"青花瓷", u"周杰伦", u"我很忙", "青花瓷.mp3", 239000),
          Song(music, u"一首很长很长很长很长很长很长很长很长很长很长很长的歌名 (Remix Version 2024)", u"一位名字也很长的歌手",
               u"一张名字同样很长的专辑", "long.mp3", 3725000),
          Song(music, u"Yesterday", u"The Beatles", u"Help!", "yesterday.mp3", 125000),
      };
      for (const PlaylistEntry& s : songs) list.Append(s, false);
      {
        // Entry 3 becomes a member of an archive in the music folder, with its path relative to
        // the archive; entries 0 and 3 get ratings 5 and 4. Renumber follows this direct edit of
        // the entries.
        list.WithEntriesMutable([&](std::vector<ListedEntry*>& entries) {
          entries[3]->package = U16FromPath(music / "专辑.zip");
          entries[3]->path = u"03.mp3";
          entries[3]->rating = 4;
          entries[0]->rating = 5;
          return true;
        });
      }
      list.Renumber();
      // Entry 4 is marked unplayable with a missing file and entry 0 gets the generated cover;
      // entry 0 is current and entry 2 alone is selected.
      list.SetUnplayable(*list.CopyAt(4), true, UnplayableReason::kFileMissing);
      list.SetPicture(*list.CopyAt(0), U16FromPath(music / "cover.png"));
      list.SetCurrent(0);
      list.SelectOnly(2);
      // Two more lists, one with a long name, for the management view.
      manager.NewList(u"我的最爱");
      manager.NewList(u"二〇二四年夏天午后在咖啡馆里反复听的那些歌");
      manager.SetEditing(0);

      {
        PlaylistWindow window;
        ok &= PlaylistPictures(g, window, list);
        window.Destroy();
      }
      ok &= InfoPictures(g, list);
      ok &= DialogPictures(g, list, temp);
      ok &= MiniBarPictures(g);
      // The duration scan is stopped while the manager and its list still exist.
      StopDurationScan();
      w = ProgramWindows{};
    }
    // Output is shut down only after the block holding the player and manager has closed.
    output.Shutdown();
  }
  std::error_code ec;
  // The error code keeps a failed removal from throwing; it does not change the result.
  fs::remove_all(temp, ec);
  return ok;
}

}  // namespace lyravox::cli
