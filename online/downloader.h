#pragma once
// One download of one URL into one local file (HTTP, HTTPS or FTP), with
// retries, resuming of interrupted downloads through a ".DFI" side file beside
// the target, and a progress/cancel callback. Runs synchronously on the calling
// thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lyravox {

class Downloader {
 public:
  // Result codes of the last download.
  enum Error : int32_t {
    kNoError = 0,           // success, or cancelled by the callback
    kBadArguments = 2,      // no URL or target, URL too long or not a URL even with "http://" in front
    kAttemptsUsedUp = 3,
    kOpenFailed = 4,        // the network library could not be set up
    kConnectFailed = 5,
    kRequestFailed = 6,
    kSendFailed = 7,
    kNoStatus = 8,          // no response status could be read
    kBadStatus = 9,         // status outside 200-299
    kSideFileFailed = 10,
    kOpenUrlFailed = 11,    // non-HTTP schemes
    kTargetFailed = 12,     // the target could not be opened for writing
    kTooLarge = 13,         // the body is larger than the caller's limit
    kRedirectRefused = 14,  // a redirect leaves the host while only same-host ones are allowed
  };

  // user value, bytes received, bytes expected (0: unknown) → false cancels.
  // Asked at the fixed points of a download, and at least every 100 ms while a
  // transfer or the pause before a retry waits, so that a cancel is prompt.
  using Callback = std::function<bool(uint32_t user, uint64_t received, uint64_t expected)>;

  static constexpr size_t kMaxUrlBytes = 4096;
  static constexpr size_t kBlockSize = 4096;

  explicit Downloader(Callback callback = {}, uint32_t user = 0);
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // On true the target holds the whole body; on false Error() tells why.
  bool Download(std::string_view url, std::u16string_view target);
  bool Download(std::u16string_view url, std::u16string_view target);
  // Releases the connection; also done by the destructor.
  void Close();

  void SetAttempts(int32_t attempts) { attempts_ = attempts; }
  void SetRetryDelayMs(int32_t ms) { retry_delay_ms_ = ms; }
  // Connecting gives up after this long; a transfer in which no byte arrives
  // for stall_ms ends as a failed read. 15 s and 30 s unless set.
  void SetTimeouts(int32_t connect_ms, int32_t stall_ms) {
    connect_timeout_ms_ = connect_ms;
    stall_timeout_ms_ = stall_ms;
  }
  // A body larger than this fails with kTooLarge (0: no limit), for replies
  // that are read into memory afterwards.
  void SetMaxBytes(uint64_t max_bytes) { max_bytes_ = max_bytes; }
  // The User-Agent header ("INTERNET-DOWNLOAD" unless set).
  void SetUserAgent(std::string agent) { user_agent_ = std::move(agent); }
  // Redirects are followed only to the same host and port (and from http to
  // https, never back); any other ends the download with kRedirectRefused.
  void SetSameHostRedirectsOnly(bool only) { same_host_redirects_ = only; }

  // A flag that, once set by another thread, ends the download as a cancel
  // even while no data flows (checked as often as the callback is asked, and
  // before every attempt).
  void SetAbortFlag(const std::atomic<bool>* flag) { abort_flag_ = flag; }

  int32_t Error() const { return error_; }
  uint64_t Received() const { return received_; }
  uint64_t Expected() const { return expected_; }
  bool Resumed() const { return resumed_; }
  int32_t AttemptCount() const { return attempt_count_; }
  // The status code of the last HTTP response (0: none arrived).
  int32_t HttpStatus() const { return http_status_; }

  // The side file's name: the target's full name with ".DFI" appended.
  static std::u16string SideFileName(std::u16string_view target);

 private:
  struct Attempt;
  enum class Outcome { kDone, kRetry, kStop, kRedirect };
  Outcome RunAttempt(const std::string& url, bool http, std::u16string_view target);
  bool PauseBeforeRetry();  // false: cancelled
  bool Aborted() const { return abort_flag_ && abort_flag_->load(); }
  bool Finish(bool ok);
  bool Report();

  Callback callback_;
  uint32_t user_;
  int32_t retry_delay_ms_ = 1000;
  int32_t attempts_ = 5;
  int32_t attempt_count_ = 0;
  uint64_t expected_ = 0;
  uint64_t received_ = 0;
  bool resumed_ = false;
  int32_t error_ = kNoError;
  int32_t connect_timeout_ms_ = 15000;
  int32_t stall_timeout_ms_ = 30000;
  uint64_t max_bytes_ = 0;
  std::string user_agent_ = "INTERNET-DOWNLOAD";
  bool same_host_redirects_ = false;
  std::string redirect_to_;  // where a same-host redirect leads (set by an attempt)
  int32_t http_status_ = 0;
  void* curl_ = nullptr;  // the easy handle of the running attempt
  const std::atomic<bool>* abort_flag_ = nullptr;
};

// Percent-encodes the bytes of a URL that may not stand in one as they are
// (controls, space, non-ASCII), leaving everything else, "%" included, alone.
std::string EscapeUrlBytes(std::string_view url);

}  // namespace lyravox
