/*
 * Runs the daily update check on a worker and hands its result to the main loop. Start skips a
 * missing base or an already stored date; Run waits, downloads update.dat into a reserved
 * temporary file and compares its first line with our build stamp. On a difference it records
 * today's date under a mutex and raises an atomic flag, which PollUpdateNotice turns into the
 * stored date and a NewVersionFound event.
 */
#include "online/update_check.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "io/text_file_reader.h"
#include "io/version.h"
#include "config/options.h"
#include "online/downloader.h"
#include "online/lyric_service.h"
#include "online/online_settings.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

bool IsBuildStampText(std::u16string_view line) {
  // Only separators at fixed places are checked; size above 16 guarantees that index 16 exists.
  return line.size() > 16 && line[2] == u'/' && line[5] == u'/' && line[10] == u' ' && line[13] == u':' &&
         line[16] == u':';
}

std::u16string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return Utf8ToUtf16(text);
}

std::string UpdateFileUrl(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + "/update.dat";
}

UpdateCheck::~UpdateCheck() { worker_.WaitAll(); }

UpdateCheck& UpdateCheck::Instance() {
  static UpdateCheck check;
  return check;
}

bool UpdateCheck::Start(const Request& request) {
  if (request.base.empty() || request.stored_date == request.today) return false;
  worker_.Start([this, request] { Run(request); });
  return true;
}

void UpdateCheck::Run(const Request& request) {
  // The wait ends early at shutdown.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(request.delay_ms);
  // Short sleeps rather than one long one, so a shutdown during the delay is noticed within about
  // 10 ms.
  while (std::chrono::steady_clock::now() < until) {
    if (OnlineWorkCancelled()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (OnlineWorkCancelled()) return;
  auto file = ReserveFixedTempFile("~UPDATE", ".DAT");
  if (!file) return;
  Downloader downloader(CancelOnStop());
  downloader.SetAbortFlag(OnlineStopFlag());
  downloader.SetRetryDelayMs(request.retry_delay_ms);
  downloader.SetMaxBytes(64u << 10);  // one line is all it holds
  if (downloader.Download(UpdateFileUrl(request.base), U16FromPath(*file))) {
    TextFileReader reader;
    std::u16string line;
    if (reader.Open(U16FromPath(*file)) && reader.ReadLine(line) && IsBuildStampText(line) &&
        line != Utf8ToUtf16(request.own_stamp)) {
      {
        std::lock_guard lock(date_mutex_);
        // Today is recorded only when another stamp was found, so a day whose check found nothing
        // is checked again at the next start.
        date_ = request.today;
      }
      flag_.store(true);
      WakeMessageLoop();  // the main loop's turn hands it to the window
    }
  }
  // Reached on every path after the reservation, whether the download worked or not.
  RemoveDownload(*file);
}

std::optional<std::u16string> UpdateCheck::TakeNotice() {
  // exchange tests and clears in one step, so each notice is taken only once.
  if (!flag_.exchange(false)) return std::nullopt;
  std::lock_guard lock(date_mutex_);
  return date_;
}

void StartUpdateCheck() {
  UpdateCheck::Request request;
  request.base = ServiceBase();
  request.stored_date = TheOptions().update_date;
  request.today = TodayText();
  request.own_stamp = BuildStamp();
  UpdateCheck::Instance().Start(request);
}

bool PollUpdateNotice() {
  auto date = UpdateCheck::Instance().TakeNotice();
  if (!date) return false;
  TheOptions().update_date = *date;
  Events<NewVersionFound>().Post({});
  return true;
}

}  // namespace lyravox
