#pragma once
// Short-lived worker threads owned by an object that must outlive them: each
// start forgets the workers that have finished, and WaitAll (also run by the
// destructor) joins the rest.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace lyravox {

class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads() { WaitAll(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  void Start(std::function<void()> work);
  void WaitAll();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::list<Worker> workers_;
};

}  // namespace lyravox
