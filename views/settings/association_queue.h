#pragma once
// Changes of the file associations, carried out in order on a worker thread:
// each one rewrites desktop files and may run the desktop's cache tools, which
// the user-interface thread must not wait for.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lyrics/worker_threads.h"

namespace lyravox {

class FileAssociations;

class AssociationQueue {
 public:
  AssociationQueue() = default;
  ~AssociationQueue() { Wait(); }

  // SetKey(key, on) on associations, after every change posted before.
  void Post(FileAssociations* associations, std::u16string key, bool on);
  // Reads IsKeyAssociated for every row of AssociationRows() (false for
  // spacers), after the changes posted before; TakeRead hands it over.
  void PostRead(FileAssociations* associations);
  std::optional<std::vector<bool>> TakeRead();
  // Jobs queued or running, or a read not taken yet.
  bool Busy();
  // Returns when every posted job is done.
  void Wait() { workers_.WaitAll(); }

 private:
  struct Job {
    FileAssociations* associations;
    bool read;  // a read, else SetKey(key, on)
    std::u16string key;
    bool on;
  };
  void Push(Job job);
  void Drain();

  std::mutex mutex_;
  std::deque<Job> jobs_;
  bool draining_ = false;
  std::optional<std::vector<bool>> read_;
  WorkerThreads workers_;  // last: joined before the queue goes
};

}  // namespace lyravox
