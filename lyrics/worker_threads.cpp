/*
 * Each worker runs its job and then sets a shared done flag; Start takes finished workers out of
 * the list under the mutex and joins them after releasing it, so joining never holds the lock.
 */
#include "lyrics/worker_threads.h"

namespace lyravox {

void WorkerThreads::Start(std::function<void()> work) {
  std::list<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->done->load()) finished.splice(finished.end(), workers_, it++);
      else ++it;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([work = std::move(work), done] {
                          work();
                          done->store(true);
                        }),
                        done});
  }
  for (auto& w : finished) w.thread.join();
}

void WorkerThreads::WaitAll() {
  std::list<Worker> all;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock and joined outside it, so Start is not blocked while the threads
    // finish.
    all.swap(workers_);
  }
  for (auto& w : all) w.thread.join();
}

}  // namespace lyravox
