#pragma once
// BrowserWindow: the music-video window. Opened for a song from the playlist
// window, it checks on a worker thread whether the video-search address
// answers, opens that search for the song in the user's browser when it does,
// and meanwhile shows where things stand: "正在连接互联网,请稍候" while the
// check runs, success with a button to a second search, that the internet
// seems out of reach, or that no search address is set.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gui/gui_window.h"
#include "gui/text_button.h"
#include "lyrics/worker_threads.h"

namespace lyravox {

// The song's name as UTF-8, every byte but the unreserved ones (letters,
// digits, "-", ".", "_", "~") as %XX.
std::string PercentEncode(std::u16string_view text);
// A search address for a song: the encoded name put where "%s" stands in the
// address, or appended when there is none.
std::string MusicVideoSearchUrl(std::u16string_view address, std::u16string_view song_name);

class BrowserWindow : public GuiWindow {
 public:
  static constexpr int kClientW = 502, kClientH = 327;
  // kNoAddress: the configuration sets no video-search address.
  enum State : int { kConnecting = 0, kConnected = 1, kOffline = 2, kNoAddress = 3 };
  // How long the check may take to connect, and to wait for bytes.
  static constexpr int32_t kCheckTimeoutMs = 6000;

  BrowserWindow();
  ~BrowserWindow() override;

  // Makes the window (hidden, topmost), centred on the monitor under the cursor.
  void Create(GuiObject* owner);
  // Opens the window for a song (the playlist window's "查询歌曲MV") and starts
  // the check of TheOptions().video_search.
  void ShowFor(const std::u16string& song_name);

  int state() const { return state_; }
  const std::u16string& song_name() const { return song_name_; }
  // The status line of the state.
  std::u16string StatusText() const;
  TextButton& search_button() { return search_; }
  // Waits for the running check (tests); its result arrives on the next tick.
  void WaitForCheck() { workers_.WaitAll(); }

  // Opens a web address; the desktop's browser unless a test puts its own.
  std::function<bool(std::string_view url)> open_url;

  void OnClose() override;
  void Tick(bool visible) override;
  int64_t NextChangeUs() const override;
  bool Animating() const override { return check_ != nullptr; }
  void PaintContent(Surface& canvas) override;

 private:
  // What a check reports back: -1 while it runs, else the state it found.
  struct Check {
    std::atomic<int> result{-1};
    std::atomic<bool> abort{false};
  };
  void SetState(int state);
  void StartCheck();
  void AbandonCheck();
  void TakeCheckResult();

  int state_ = kConnecting;
  std::u16string song_name_;
  std::string page_url_;  // the checked address for the song, opened when it answers
  TextButton search_;
  std::shared_ptr<Check> check_;
  WorkerThreads workers_;  // last: joined before the rest goes
};

}  // namespace lyravox
