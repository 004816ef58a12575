#pragma once
// The daily update check: at most once per calendar day a small file with the
// newest release's build stamp is fetched from the service; a stamp other than
// our own raises the update flag, which the main loop turns into an update
// notice.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lyrics/worker_threads.h"
#include "platform/event_hub.h"

namespace lyravox {

// "MM/DD/YYYY hh:mm:ss" by its separators: "/" at 2 and 5, a blank at 10,
// ":" at 13 and 16.
bool IsBuildStampText(std::u16string_view line);

// Today's local date as "%02d/%02d/%04d" (month, day, year).
std::u16string TodayText();

// base "/update.dat".
std::string UpdateFileUrl(std::string_view base);

class UpdateCheck {
 public:
  struct Request {
    std::string base;            // the service base; empty: no check
    std::u16string stored_date;  // the date stored in the configuration
    std::u16string today;        // TodayText()
    std::string own_stamp;       // BuildStamp()
    int32_t delay_ms = 1000;     // before the download
    int32_t retry_delay_ms = 1000;
  };

  UpdateCheck() = default;
  ~UpdateCheck();  // waits for the worker
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  static UpdateCheck& Instance();

  // Starts the worker unless there is no service base or today was handled
  // (the stored date is today); true when started.
  bool Start(const Request& request);
  void Wait() { worker_.WaitAll(); }

  bool UpdateFlag() const { return flag_.load(); }
  // Clears the flag; the date to store in the configuration when it was set.
  std::optional<std::u16string> TakeNotice();

 private:
  void Run(const Request& request);

  std::atomic<bool> flag_{false};
  std::mutex date_mutex_;
  std::u16string date_;
  WorkerThreads worker_;
};

// The program's check, with the configuration's date, the service base and
// our own build stamp (called once at start-up, after the configuration).
void StartUpdateCheck();
// A newer version of the program is out.
struct NewVersionFound {};

// The main loop's turn: when the flag is up, stores the date in the
// configuration, clears the flag and posts NewVersionFound. True when it
// posted.
bool PollUpdateNotice();

}  // namespace lyravox
