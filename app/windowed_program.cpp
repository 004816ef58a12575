#include "app/windowed_program.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/application.h"
#include "app/command_line.h"
#include "app/program_views.h"
#include "app/worker_dialogs.h"
#include "config/data_folder.h"
#include "config/global_keys.h"
#include "config/keyboard.h"
#include "gfx/icon_png.h"
#include "gui/gui_object.h"
#include "gui/gui_tick.h"
#include "gui/window_snapshots.h"
#include "online/online_services.h"
#include "platform/clock.h"
#include "playback/engine_playback.h"
#include "views/program_events.h"
#include "platform/fs/paths.h"
#include "platform/ui/gui_application.h"
#include "platform/ui/native_window.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/x11_desktop.h"
#include "playlist/playlist_manager.h"
#include "views/base/base_window.h"
#include "views/settings/data_folder_dialog.h"
#include "views/now_playing/media_controls.h"
#include "views/program_windows.h"

namespace lyravox {

bool DisplayAvailable() {
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

namespace {

// Qt ends the process with exit() when the display goes away (the X server
// died, the session crashed): the lists and settings are saved on the way out
// as shutdown would have saved them.
Application* g_running_app = nullptr;

void SaveOnUnexpectedExit() {
  if (Application* app = std::exchange(g_running_app, nullptr)) app->SaveAll();
}

}  // namespace

bool LoadWindowedSettings(Application& app) {
  if (!EnsureGuiApplication()) {
    std::fprintf(stderr, "lyravox: the windows cannot be shown here; try lyravox --terminal\n");
    return false;
  }
  // Someone who used the program before this choice existed keeps the default
  // folder without being asked.
  const bool first_start = !std::filesystem::exists(DefaultDataRoot() / "lyravox.cfg");
  if (first_start)
    app.LoadSettings([] { return RunDataFolderDialog(nullptr, true); });
  else
    app.LoadSettings();
  return true;
}

int RunWindowed(Application& app, const std::vector<std::u16string>& arguments, SingleInstance* instance) {
  app.SetDialogs(MakeWorkerDialogs());
  app.SetExitHook(&QuitUiLoop);
  // The windows come up at once; a long saved list arrives a moment later.
  app.SetListsInBackground(true);
  app.Start(arguments, instance);

  ProgramWindows& windows = TheWindows();
  EnginePlayback playback(app.player(), &app.Manager());
  windows.playback = &playback;
  windows.exit_program = [&app] { app.RequestExit(); };
  windows.manager = &app.Manager();
  windows.worker = app.Worker();

  // Made before the windows: it hears every report before they do.
  BaseWindow base;
  app.SetCopyDataHook([&base](uint32_t data) {
    NowPlayingChanged();
    // A second start, with a file or without, brings the program forward.
    if (data == kCopyDataOpenFile) base.BringForward();
  });
  windows.hide_all = [&base] { base.Minimise(); };
  windows.show_all = [&base] { base.BringForward(); };
  if (const std::optional<std::string> icon = IconPng("APPICON", 48)) SetApplicationIcon(*icon);
  if (!base.AddTrayIcon() || !base.TrayIconVisible())
    std::fprintf(stderr, "lyravox: no notification area on this desktop now; the main window keeps a task-bar entry\n");

  if (!CompositorActive())
    std::fprintf(stderr, "lyravox: no compositing manager; windows are drawn without see-through glass\n");

  // Global keys arrive on the grabber's thread: the base window runs them.
  TheKeyboard().SetActionHandler([](int action) { Events<GlobalKeyAction>().Post({action}); });
  if (!StartGlobalKeys(TheKeyboard()))
    std::fprintf(stderr, "lyravox: no X display for global keys; media keys work through MPRIS only\n");

  // The desktop's media controls (MPRIS2) and the now-playing texts.
  CommandLineOpener& opener = app.Opener();
  auto media = std::make_unique<MediaControls>([&opener](const std::u16string& path) { return opener.OnCopyData(path); });
  windows.player_settings_changed = [&media] { media->Refresh(); };
  media->Refresh();

  // A long saved list is read once the first picture is on screen.
  // Benchmarks time the way to that picture, and to the list being usable.
  const bool report = std::getenv("LYRAVOX_REPORT_FIRST_FRAME") != nullptr;
  SetOnScreenObserver([&app, report] {
    app.ReleaseListLoading();
    if (report) {
      std::printf("first frame\n");
      std::fflush(stdout);
    }
    SetOnScreenObserver({});
  });
  if (report) {
    const bool loading = app.Manager().Loading();
    app.SetListsLoadedHook([] {
      std::printf("lists loaded\n");
      std::fflush(stdout);
    });
    if (!loading) {
      std::printf("lists loaded\n");
      std::fflush(stdout);
    }
  }
  ProgramViews views(base);
  views.Create();

  if (EnableWindowSnapshots()) {
    // And SIGUSR2 the lists as they are in memory (tests that kill the program).
    const std::filesystem::path lists = std::filesystem::path(std::getenv("LYRAVOX_SNAPSHOT_DIR")) / "lists.xml";
    HandleSignalInUiLoop(SIGUSR2, [&app, lists] { app.WriteListsSnapshot(lists); });
  }
  // Asked to end, the program ends within 5 s whatever the window thread is doing.
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) HandleSignalInUiLoop(signo, [&app] { app.RequestExit(); }, 5000);
  std::signal(SIGPIPE, SIG_IGN);
  // The online services' sends and the update notice, when they are due; the
  // settings written within a second or two of a change (the windows' ticks
  // say that the user is doing something).
  app.SetSettingsCollector([&views] { views.SaveSettings(); });
  SetAfterGuiTick([&app] { app.NoteSettingsActivity(); });
  SetUiTurn([&app] {
    const int64_t now = RealClock().NowMs();
    const int64_t online = OnlineMainLoopTurn(now), settings = app.SettingsTurn(now);
    return online < 0 ? settings : settings < 0 ? online : std::min(online, settings);
  });

  static const bool at_exit_registered = std::atexit(&SaveOnUnexpectedExit) == 0;
  (void)at_exit_registered;
  g_running_app = &app;
  if (app.Running()) RunUiLoop();
  g_running_app = nullptr;
  // The loop is over: a second signal during a slow shutdown ends the program.
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) std::signal(signo, SIG_DFL);

  SetUiTurn({});
  SetAfterGuiTick({});
  app.SetSettingsCollector({});
  base.RemoveTrayIcon();
  views.SaveSettings();
  views.CloseDialogs();
  // The worker is stopped in Shutdown while this thread handles its messages:
  // a dialog it still asks for is cancelled rather than shown at exit.
  StopWorkerDialogs();
  app.Shutdown();
  views.Destroy();
  media->ClearNowPlaying();
  media.reset();
  StopGlobalKeys();
  TheKeyboard().SetActionHandler({});
  app.SetCopyDataHook({});
  app.SetExitHook({});
  app.SetListsLoadedHook({});
  windows = ProgramWindows{};
  SetOnScreenObserver({});
  return 0;
}

}  // namespace lyravox
