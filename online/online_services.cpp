/*
 * Ties the online workers to the program's life: start-up hooks the lyric download and begins the
 * update check, each main-loop turn drives the usage log and update notice, and shutdown stops
 * downloads before waiting for the workers.
 */
#include "online/online_services.h"

#include "online/auto_download.h"
#include "online/lyric_search.h"
#include "online/update_check.h"
#include "online/usage_log.h"

namespace lyravox {

void StartOnlineServices() {
  InstallAutomaticDownload();
  StartUpdateCheck();
}

int64_t OnlineMainLoopTurn(int64_t now_ms) {
  UsageLog::Instance().OnMainLoopTurn(now_ms);
  PollUpdateNotice();
  return UsageLog::Instance().MsUntilDue(now_ms);
}

void StopOnlineServices() {
  StopAutomaticDownload();  // also makes every other download give up
  UsageLog::Instance().WaitForSender();
  UpdateCheck::Instance().Wait();
  PreviewFiles::Instance().Clear();
}

}  // namespace lyravox
