/*
 * Queues usage events as request URLs and sends them one at a time. LogEvent builds the URL and
 * appends it under a spin lock; OnMainLoopTurn schedules sends, the first 31 s after the first
 * turn and then about every second. SendQueued starts a worker that pops the oldest URL, fetches
 * it once into a throwaway temporary file and releases the sending flag. MsUntilDue tells the loop
 * how long it may sleep.
 */
#include "online/usage_log.h"

#include <mutex>

#include "io/version.h"
#include "online/downloader.h"
#include "online/lyric_service.h"
#include "online/machine_code.h"
#include "online/online_settings.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "playlist/quick_search.h"

namespace lyravox {
namespace {

std::string TrimBase(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

// Below U+0020, "/" and "\" go; a blank before a visible character becomes
// "%20", other blanks go.
std::u16string VideoSearchText(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20 || c == u'/' || c == u'\\') continue;
    if (c == u' ') {
      // Example: "a  b " gives "a%20b": the blank before "b" becomes "%20", the blank before a
      // blank and the trailing one go.
      if (i + 1 < text.size() && text[i + 1] > 0x20) out += u"%20";
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string EventUrl(std::string_view base, std::string_view action, const std::u16string* text,
                     std::string_view build_stamp, std::string_view machine_code) {
  std::string url = TrimBase(base) + "/api/log.php?action=" + std::string(action) + "&from=lyravox&mac=" +
                    std::string(machine_code) + "&log=[ver:" + PercentEncodeAll(build_stamp) + "]";
  if (text) url += PercentEncodeAll(std::u16string_view(*text));
  return url;
}

std::u16string ClickColoringText(std::u16string_view title, std::u16string_view artist) {
  return CleanTitle(VideoSearchText(title) + u"/" + VideoSearchText(artist));
}

UsageLog::~UsageLog() { sender_.WaitAll(); }

UsageLog& UsageLog::Instance() {
  static UsageLog log;
  return log;
}

void UsageLog::LogEvent(std::string_view action, const std::u16string* text) {
  const std::string base = ServiceBase();
  if (base.empty()) return;
  std::string url = EventUrl(base, action, text, BuildStamp(), MachineCode());
  {
    std::lock_guard lock(lock_);
    // A full queue drops the new event, not older ones.
    if (queue_.size() < kMaxQueued) queue_.push_back(std::move(url));
  }
  WakeMessageLoop();  // the main loop may be asleep with nothing due
}

bool UsageLog::SendQueued() {
  {
    std::lock_guard lock(lock_);
    if (queue_.empty()) return false;
  }
  // try_lock keeps a second sender from starting; the worker unlocks it when done, so the flag is
  // held across threads.
  if (!sending_.try_lock()) return false;
  sender_.Start([this] {
    std::string url;
    {
      std::lock_guard lock(lock_);
      if (!queue_.empty()) {
        url = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (!url.empty()) {
      if (auto temp = ReserveFixedTempFile("~LVLOG", ".TMP")) {
        Downloader downloader(CancelOnStop());
        downloader.SetAbortFlag(OnlineStopFlag());
        downloader.SetAttempts(1);
        downloader.SetMaxBytes(1u << 20);  // the answer is not read
        downloader.Download(url, U16FromPath(*temp));
        RemoveDownload(*temp);
      }
    }
    sending_.unlock();
  });
  return true;
}

bool UsageLog::OnMainLoopTurn(int64_t now_ms) {
  if (next_send_ms_ < 0) next_send_ms_ = now_ms + kFirstSendMs;
  if (now_ms < next_send_ms_) return false;
  // The next time moves on even when no sender starts (empty queue or one still running), so at
  // most one start per kSendEveryMs.
  next_send_ms_ = now_ms + kSendEveryMs;
  return SendQueued();
}

int64_t UsageLog::MsUntilDue(int64_t now_ms) {
  {
    std::lock_guard lock(lock_);
    if (queue_.empty()) return -1;
  }
  // Before the first turn the loop should turn at once so that turn can set the schedule.
  if (next_send_ms_ < 0) return 0;
  return next_send_ms_ > now_ms ? next_send_ms_ - now_ms : 0;
}

std::deque<std::string> UsageLog::Queued() {
  std::lock_guard lock(lock_);
  return queue_;
}

void LogEvent(std::string_view action) { UsageLog::Instance().LogEvent(action); }
void LogEvent(std::string_view action, const std::u16string& text) { UsageLog::Instance().LogEvent(action, &text); }
void SendQueuedLog() { UsageLog::Instance().SendQueued(); }

}  // namespace lyravox
