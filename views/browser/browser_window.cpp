/*
 * Checks whether a music-video search address answers before opening it, and builds that address
 * from a song name. ShowFor starts the check on a worker thread, which writes its verdict into a
 * shared Check; Tick collects it through TakeCheckResult. NextChangeUs and Animating keep ticks
 * coming while a check is outstanding, and AbandonCheck sets the abort flag so a stale worker
 * reports to nobody.
 */
#include "views/browser/browser_window.h"

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/shading.h"
#include "online/downloader.h"
#include "online/online_settings.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "platform/text/encoding.h"
#include "platform/ui/url_opener.h"

namespace lyravox {

namespace {

constexpr int kStatusY = 130, kStatusH = 24;

// Whether the address answers with a page: one attempt, a short wait, and no
// more of the body than shows that it came.
bool AddressAnswers(const std::string& url, const std::atomic<bool>& abort) {
  auto file = ReserveTempFile("~MV", TickCount(), 8, ".HTM");
  if (!file) return false;
  // The progress callback returns false to stop the transfer once the check is abandoned or online
  // work is cancelled.
  Downloader downloader([&abort](uint32_t, uint64_t, uint64_t) { return !abort.load() && !OnlineWorkCancelled(); });
  downloader.SetAbortFlag(&abort);
  downloader.SetAttempts(1);
  downloader.SetTimeouts(BrowserWindow::kCheckTimeoutMs, BrowserWindow::kCheckTimeoutMs);
  // 16u << 10 is 16384 bytes; a bigger page stops with kTooLarge, which still counts as an answer.
  downloader.SetMaxBytes(16u << 10);
  const bool ok = downloader.Download(url, U16FromPath(*file));
  // A page larger than the check reads answered all the same.
  const bool answered = ok || downloader.Error() == Downloader::kTooLarge;
  RemoveDownload(*file);
  return answered;
}

}  // namespace

std::string PercentEncode(std::u16string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Escapes each UTF-8 byte, so a non-ASCII character gives several escapes; a space (0x20)
  // becomes %20 from kHex[2] and kHex[0].
  for (const unsigned char c : Utf16ToUtf8(text)) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string MusicVideoSearchUrl(std::u16string_view address, std::u16string_view song_name) {
  std::string url = Utf16ToUtf8(address);
  const std::string word = PercentEncode(song_name);
  // Only the first %s is replaced: address "x?q=%s" with song "a b" gives "x?q=a%20b".
  if (const size_t at = url.find("%s"); at != std::string::npos) return url.replace(at, 2, word);
  return url + word;
}

BrowserWindow::BrowserWindow()
    : open_url([](std::string_view url) { return OpenUrlInBrowser(url); }),
      search_(this, 140, 195, 220, 20, u"去百度视频搜索此歌曲的MV") {
  search_.visible = false;
  search_.on_click = [this] {
    // The web search for the song, else the checked one; then the window is done.
    const Options& o = TheOptions();
    // An empty web search falls back to the checked address; IsWebUrl still guards what is opened.
    const std::u16string& address = o.video_search_web.empty() ? o.video_search : o.video_search_web;
    const std::string url = MusicVideoSearchUrl(address, song_name_);
    if (IsWebUrl(url)) open_url(url);
    OnClose();
  };
}

// Setting abort lets a running worker stop early; workers_, declared last, is destroyed first and
// joins it.
BrowserWindow::~BrowserWindow() { AbandonCheck(); }

void BrowserWindow::Create(GuiObject* owner) {
  SetFrameButtons(kButtonClose);
  snapshot_name = "browser";
  CreateCentred(owner, kClientW, kClientH);
  SetTopmost(true);
}

void BrowserWindow::ShowFor(const std::u16string& song_name) {
  song_name_ = song_name;
  // A new request drops any running check, so only the latest song's answer counts.
  StartCheck();
  if (IsVisible()) {
    if (native_) native_->Raise();
  } else {
    Open(true);
  }
  dirty_ = true;
  WakeGuiTick();
}

std::u16string BrowserWindow::StatusText() const {
  switch (state_) {
    case kConnecting: return u"正在连接互联网,请稍候";
    case kConnected: return u"\\(^o^)/   ... 连接互联网成功";
    case kNoAddress: return u"没有设置MV搜索地址";
    default: return u"貌似无法访问互联网";
  }
}

void BrowserWindow::SetState(int state) {
  state_ = state;
  search_.visible = state == kConnected;
  dirty_ = true;
}

void BrowserWindow::StartCheck() {
  AbandonCheck();
  // The address built from video_search is the one checked and, when it answers, opened.
  page_url_ = MusicVideoSearchUrl(TheOptions().video_search, song_name_);
  // Nothing to reach: no address, or one that is no web address.
  if (TrimControlAndSpace(TheOptions().video_search).empty() || !IsWebUrl(page_url_)) {
    SetState(kNoAddress);
    return;
  }
  SetState(kConnecting);
  // A fresh Check per run; the worker holds its own shared pointer, so it can still write after
  // check_ is reset or replaced.
  auto check = std::make_shared<Check>();
  check_ = check;
  // Never on this thread: the check may wait seconds for a silent server.
  workers_.Start([check, url = page_url_] {
    const bool answered = AddressAnswers(url, check->abort);
    if (check->abort.load()) return;
    check->result.store(answered ? kConnected : kOffline);
    // Wakes the message loop so a tick runs TakeCheckResult without waiting for other input.
    WakeMessageLoop();
  });
}

void BrowserWindow::AbandonCheck() {
  if (check_) check_->abort.store(true);  // its worker ends soon and reports to nobody
  check_.reset();
}

void BrowserWindow::TakeCheckResult() {
  if (!check_) return;
  const int result = check_->result.load();
  // -1 means no answer yet; check_ stays set so the next tick looks again.
  if (result < 0) return;
  check_.reset();
  SetState(result);
  // Only a connected answer opens the page; kOffline only changes the status line.
  if (result == kConnected) open_url(page_url_);
}

void BrowserWindow::OnClose() {
  AbandonCheck();
  Hide();
}

int64_t BrowserWindow::NextChangeUs() const {
  // The connection check's answer is looked for on every tick until it comes.
  if (IsVisible() && check_) return GuiTickAfter(1);
  return GuiWindow::NextChangeUs();
}

void BrowserWindow::Tick(bool visible) {
  TakeCheckResult();
  GuiWindow::Tick(visible);
}

void BrowserWindow::PaintContent(Surface& canvas) {
  GuiWindow::PaintContent(canvas);
  const ScreenRect c = client_rect_;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  if (!song_name_.empty()) {
    canvas.SetPen(0xFF000000u | AddRgb(body, 0x50));
    // The name sits 30 pixels above the status line, inset 20 pixels on each side, cut with an
    // ellipsis when too long.
    canvas.DrawText(UiFont(), song_name_, c.x + 20, c.y + kStatusY - 30, c.w - 40, kStatusH,
                    kTextCentre | kTextVCentre | kTextSingleLine | kTextEndEllipsis | kTextNoPrefix);
  }
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x80));
  canvas.DrawText(UiFont(), StatusText(), c.x, c.y + kStatusY, c.w, kStatusH,
                  kTextCentre | kTextVCentre | kTextSingleLine | kTextNoPrefix);
}

}  // namespace lyravox
