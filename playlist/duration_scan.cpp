/*
 * Measures queued tracks on one idle-priority worker thread that starts on demand. The worker ends
 * itself when the queue runs dry, the scan stops or no measurer is set. Both Enqueue and measurer
 * registration try to start it. Each pass copies the hooks, measures the front item, writes the
 * time into the target lists and only then pops the item, so the pending count includes the one in
 * hand. Stop clears the queue, wakes the worker's pause and joins it.
 */
#include "playlist/duration_scan.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/spin_flag.h"
#include "playlist/playlist.h"

namespace lyravox {

namespace {

std::u16string QueueKey(const TrackItem& item) {
  // The key is the bytes of time_begin read as two UTF-16 units, then package, a NUL separator and
  // path. So two cuts of one file differ, and a package and path cannot run together into another
  // pair.
  std::u16string key = std::u16string(reinterpret_cast<const char16_t*>(&item.time_begin), 2);
  key += item.package;
  key += u'\0';
  key += item.path;
  return key;
}

struct Scan {
  // The queue and its keys, under the queue's own light lock.
  SpinFlag queue_lock;
  std::deque<TrackItem> queue;
  std::unordered_multiset<std::u16string> keys;
  bool running = false;
  bool stopping = false;
  std::thread worker;

  // Hooks, under their own mutex (never held while a list's lock is taken).
  std::mutex hooks_mutex;
  DurationMeasurer measurer;
  DurationTargets targets;
  bool notify = false;

  // Wakes the worker's pause between items at shutdown.
  std::mutex wake_mutex;
  std::condition_variable wake;
};

Scan& TheScan() {
  static Scan* scan = new Scan;  // the worker may run while statics are torn down
  return *scan;
}

void LowerToIdlePriority() {
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

void WorkerMain() {
  Scan& s = TheScan();
  LowerToIdlePriority();
  for (;;) {
    // Hooks are copied under hooks_mutex and called with it released, so a measurer or targets
    // callback may take a list's lock.
    DurationMeasurer measurer;
    DurationTargets targets;
    bool notify;
    {
      std::lock_guard lock(s.hooks_mutex);
      measurer = s.measurer;
      targets = s.targets;
      notify = s.notify;
    }
    TrackItem item;
    {
      std::lock_guard lock(s.queue_lock);
      if (s.queue.empty() || s.stopping || !measurer) {
        s.running = false;
        return;
      }
      item = s.queue.front();
    }
    int32_t time = item.time;
    // An item queued with a known time (0 or more) is not measured and only leaves the queue.
    if (time < 0) {
      time = measurer(item);
      if (time < 0) time = 0;
      std::vector<Playlist*> lists = targets ? targets() : std::vector<Playlist*>();
      // Duplicate target lists are removed, so each list gets SetTime, and posts at most one
      // event, once per item.
      std::sort(lists.begin(), lists.end());
      lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
      for (Playlist* list : lists) {
        if (list && list->SetTime(item, time) && notify) Events<DurationMeasured>().Post({});
      }
    }
    {
      std::lock_guard lock(s.queue_lock);
      if (!s.queue.empty()) {
        auto it = s.keys.find(QueueKey(s.queue.front()));
        if (it != s.keys.end()) s.keys.erase(it);
        s.queue.pop_front();
      }
    }
    std::unique_lock lock(s.wake_mutex);
    // A 100 ms pause between items keeps the scan light; StopDurationScan's notify ends it at
    // once.
    s.wake.wait_for(lock, std::chrono::milliseconds(100), [&s] {
      std::lock_guard q(s.queue_lock);
      return s.stopping;
    });
  }
}

// Starts the worker when work is waiting and a measurer exists. Caller holds
// no lock.
void StartWorkerIfNeeded() {
  Scan& s = TheScan();
  bool have_measurer;
  {
    std::lock_guard lock(s.hooks_mutex);
    have_measurer = static_cast<bool>(s.measurer);
  }
  if (!have_measurer) return;
  static std::once_flag at_exit;
  // StopDurationScan is registered to run at exit the first time a worker could start, so the
  // thread is joined before the process ends.
  std::call_once(at_exit, [] { std::atexit(StopDurationScan); });
  std::lock_guard lock(s.queue_lock);
  if (s.running || s.stopping || s.queue.empty()) return;
  // A worker that ended by itself has cleared running and returns at once.
  if (s.worker.joinable()) s.worker.join();
  s.running = true;
  s.worker = std::thread(WorkerMain);
}

}  // namespace

void SetDurationMeasurer(DurationMeasurer measurer) {
  Scan& s = TheScan();
  {
    std::lock_guard lock(s.hooks_mutex);
    s.measurer = std::move(measurer);
  }
  {
    std::lock_guard lock(s.queue_lock);
    s.stopping = false;
  }
  StartWorkerIfNeeded();
}

int32_t MeasureDurationNow(const TrackItem& item) {
  DurationMeasurer measurer;
  {
    Scan& s = TheScan();
    std::lock_guard lock(s.hooks_mutex);
    measurer = s.measurer;
  }
  if (!measurer) return -1;
  const int32_t time = measurer(item);
  return time < 0 ? -1 : time;
}

void SetDurationTargets(DurationTargets targets) {
  Scan& s = TheScan();
  std::lock_guard lock(s.hooks_mutex);
  s.targets = std::move(targets);
}

void SetDurationNotify(bool on) {
  Scan& s = TheScan();
  std::lock_guard lock(s.hooks_mutex);
  s.notify = on;
}

void EnqueueDuration(const TrackItem& item) {
  Scan& s = TheScan();
  {
    std::lock_guard lock(s.queue_lock);
    std::u16string key = QueueKey(item);
    if (s.keys.count(key)) return;
    s.keys.insert(std::move(key));
    s.queue.push_back(item);
  }
  StartWorkerIfNeeded();
}

int PendingDurations() {
  Scan& s = TheScan();
  std::lock_guard lock(s.queue_lock);
  return static_cast<int>(s.queue.size());
}

void StopDurationScan() {
  Scan& s = TheScan();
  std::thread worker;
  {
    std::lock_guard lock(s.queue_lock);
    s.stopping = true;
    s.queue.clear();
    s.keys.clear();
    worker.swap(s.worker);
  }
  s.wake.notify_all();
  // The join happens outside queue_lock, which the worker needs in order to finish. The flags are
  // reset afterwards so a later enqueue can start a new worker.
  if (worker.joinable()) worker.join();
  std::lock_guard lock(s.queue_lock);
  s.running = false;
  s.stopping = false;
}

}  // namespace lyravox
