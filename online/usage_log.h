#pragma once
// The usage log: a few user actions reported to the service, one request per
// event, queued by any thread and sent one at a time by a short-lived thread
// that the main loop starts.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "lyrics/worker_threads.h"
#include "platform/spin_flag.h"

namespace lyravox {

// The request of one event: base "/api/log.php?action=" action "&from=lyravox
// &mac=" machine code "&log=[ver:" percent-encoded stamp "]" and the
// percent-encoded text (nothing when there is none).
std::string EventUrl(std::string_view base, std::string_view action, const std::u16string* text,
                     std::string_view build_stamp, std::string_view machine_code);

// The text of the "clickcoloring" event: title and artist cleaned for the
// video search, joined by "/", then cleaned as titles are for the service.
std::u16string ClickColoringText(std::u16string_view title, std::u16string_view artist);

class UsageLog {
 public:
  // A queue this long takes no more events until it has been sent down.
  static constexpr size_t kMaxQueued = 256;
  // The main loop's turns before the first send and between sends.
  static constexpr int64_t kFirstSendMs = 31000;
  static constexpr int64_t kSendEveryMs = 1001;

  UsageLog() = default;
  ~UsageLog();  // waits for the sender
  UsageLog(const UsageLog&) = delete;
  UsageLog& operator=(const UsageLog&) = delete;

  static UsageLog& Instance();

  // Queues the event's request; nothing while the service base is empty.
  void LogEvent(std::string_view action, const std::u16string* text = nullptr);
  // Starts the sender unless one is running or the queue is empty; true when
  // started. The sender takes the oldest request off the queue and sends it
  // once: a failed send is not repeated.
  bool SendQueued();
  // The main loop's turn at now_ms (a monotonic clock): a send is due about
  // 31 s after the first turn and then about every second; true when a sender
  // was started.
  bool OnMainLoopTurn(int64_t now_ms);
  // How long the main loop may sleep before a turn has work: -1 while nothing
  // is queued (LogEvent wakes the loop).
  int64_t MsUntilDue(int64_t now_ms);

  std::deque<std::string> Queued();
  bool SenderRunning() const { return sending_.IsTaken(); }
  void WaitForSender() { sender_.WaitAll(); }

 private:
  SpinFlag lock_;  // the queue
  std::deque<std::string> queue_;
  SpinFlag sending_;  // taken while a sender runs
  int64_t next_send_ms_ = -1;  // -1 until the first turn
  WorkerThreads sender_;
};

// The program's log.
void LogEvent(std::string_view action);
void LogEvent(std::string_view action, const std::u16string& text);
void SendQueuedLog();

}  // namespace lyravox
