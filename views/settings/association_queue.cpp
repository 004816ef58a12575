#include "views/settings/association_queue.h"

#include <utility>

#include "config/file_associations.h"
#include "platform/messages.h"

namespace lyravox {

void AssociationQueue::Post(FileAssociations* associations, std::u16string key, bool on) {
  Push({associations, false, std::move(key), on});
}

void AssociationQueue::PostRead(FileAssociations* associations) { Push({associations, true, {}, false}); }

bool AssociationQueue::Busy() {
  std::lock_guard lock(mutex_);
  return draining_ || !jobs_.empty() || read_.has_value();
}

std::optional<std::vector<bool>> AssociationQueue::TakeRead() {
  std::lock_guard lock(mutex_);
  return std::exchange(read_, std::nullopt);
}

void AssociationQueue::Push(Job job) {
  if (!job.associations) return;
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  if (draining_) return;  // the running worker takes it after the others
  draining_ = true;
  workers_.Start([this] { Drain(); });
}

void AssociationQueue::Drain() {
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) {
        draining_ = false;
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (job.read) {
      std::vector<bool> checked;
      for (const AssociationRow& row : AssociationRows())
        checked.push_back(row.key != nullptr && job.associations->IsKeyAssociated(row.key));
      {
        std::lock_guard lock(mutex_);
        read_ = std::move(checked);
      }
      WakeMessageLoop();  // the window's tick picks it up
    } else {
      // A failed write leaves that type as it was; the page shows what is
      // read back when it opens next.
      job.associations->SetKey(job.key, job.on);
    }
  }
}

}  // namespace lyravox
