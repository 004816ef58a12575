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

void OnlineMainLoopTurn(WindowId base_window) {
  UsageLog::Instance().OnMainLoopTurn();
  PollUpdateNotice(base_window);
}

void StopOnlineServices() {
  StopAutomaticDownload();  // also makes every other download give up
  UsageLog::Instance().WaitForSender();
  UpdateCheck::Instance().Wait();
  PreviewFiles::Instance().Clear();
}

}  // namespace lyravox
