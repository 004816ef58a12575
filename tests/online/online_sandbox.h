#pragma once
// Test surroundings for the online workers: a private data folder and
// temporary folder (restored afterwards), a window that records the messages
// posted to it, and a listing of every file written.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs/paths.h"
#include "platform/messages.h"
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

// A registered window that keeps the numbers of the messages it was given.
class RecordingWindow {
 public:
  RecordingWindow() {
    SetUiThread();
    id_ = RegisterWindow([this](uint32_t msg, uintptr_t, intptr_t) {
      messages_.push_back(msg);
      return intptr_t{0};
    });
  }
  ~RecordingWindow() { UnregisterWindow(id_); }
  WindowId id() const { return id_; }
  // Dispatches what was posted, then hands over and forgets the numbers.
  std::vector<uint32_t> Take() {
    DispatchMessages();
    std::vector<uint32_t> out;
    out.swap(messages_);
    return out;
  }

 private:
  WindowId id_ = kNoWindow;
  std::vector<uint32_t> messages_;
};

}  // namespace lyravox::test
