#pragma once
// Test surroundings for the online workers: a private data folder and
// temporary folder (restored afterwards), a recorder of what the workers
// told the window thread, and a listing of every file written.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "online/apply_match.h"
#include "online/update_check.h"
#include "platform/event_hub.h"
#include "platform/fs/paths.h"
#include "tests/test_util.h"

namespace lyravox::test {

class OnlineSandbox {
 public:
  OnlineSandbox() : old_root_(DataRoot()) {
    const char* tmp = std::getenv("TMPDIR");
    had_tmp_ = tmp != nullptr;
    if (tmp) old_tmp_ = tmp;
    fs::create_directories(data());
    fs::create_directories(tmp_folder());
    SetDataRoot(data());
    setenv("TMPDIR", tmp_folder().c_str(), 1);
  }
  ~OnlineSandbox() {
    SetDataRoot(old_root_);
    if (had_tmp_) setenv("TMPDIR", old_tmp_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  // Deep enough that names climbing out of the data folders stay inside.
  fs::path root() const { return dir_ / "a" / "b" / "c"; }
  fs::path data() const { return root() / "data"; }
  fs::path tmp_folder() const { return root() / "tmp"; }
  fs::path top() const { return dir_.path(); }

  // Every regular file or link below the whole sandbox, relative to its top.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      if (e.is_regular_file() || e.is_symlink()) files.push_back(fs::relative(e.path(), dir_.path()).string());
    }
    return files;
  }

 private:
  TempDir dir_;
  fs::path old_root_;
  bool had_tmp_ = false;
  std::string old_tmp_;
};

// Keeps, by name, what the online workers told the window thread: "tags",
// "lyrics", "picture" (a stored picture) and "new version".
class HeardEvents {
 public:
  HeardEvents() {
    SetUiThread();
    heard_.push_back(Events<TagsDownloaded>().Subscribe([this](const TagsDownloaded&) { names_.push_back("tags"); }));
    heard_.push_back(Events<LyricsDownloaded>().Subscribe([this](const LyricsDownloaded&) { names_.push_back("lyrics"); }));
    heard_.push_back(Events<PicturesChanged>().Subscribe([this](const PicturesChanged& e) {
      if (e.downloaded) names_.push_back("picture");
    }));
    heard_.push_back(Events<NewVersionFound>().Subscribe([this](const NewVersionFound&) { names_.push_back("new version"); }));
  }
  // Dispatches what was posted, then hands over and forgets the names.
  std::vector<std::string> Take() {
    DispatchMessages();
    return std::exchange(names_, {});
  }

 private:
  std::vector<Subscription> heard_;
  std::vector<std::string> names_;
};

}  // namespace lyravox::test
