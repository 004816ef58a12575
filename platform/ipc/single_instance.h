#pragma once
// One running program per user: the first instance holds a lock file and
// listens on a UNIX socket beside it; a later start connects there, hands over
// one message (a number and a UTF-16 text, as a window's copy-data message
// carries them) and waits until the first instance has handled it.
//
// Both files live in a folder only the user can enter: $XDG_RUNTIME_DIR, or a
// private folder in /tmp. Each side checks the other's user id (SO_PEERCRED),
// so a process of another user is never heard and never told anything.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace lyravox {

// $XDG_RUNTIME_DIR when it is a real folder owned by the user with no access
// for others; else /tmp/lyravox-<uid>, created with mode 0700 (and refused when
// it exists as anything but the user's own folder). Nothing when neither works.
std::optional<std::filesystem::path> InstanceFolder();

class SingleInstance {
 public:
  enum class Role {
    kFirst,   // this process holds the lock and listens
    kSecond,  // another process holds it: forward and leave
    kError,   // the folder or the socket could not be set up
  };

  // Receives one forwarded message on the listener thread; its answer goes
  // back to the sender.
  using Handler = std::function<int32_t(uint32_t data, const std::u16string& text)>;

  // Files "<name>.lock" and "<name>.sock" in folder.
  explicit SingleInstance(std::filesystem::path folder, std::string name = "lyravox");
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock. The first instance replaces a socket left by one that
  // died and listens at once, so a later start that connects before Listen
  // waits in the queue instead of finding nobody.
  Role Acquire();
  Role role() const { return role_; }

  // First instance: handles forwarded messages one at a time on a thread of
  // its own until StopListening.
  bool Listen(Handler handler);
  // Ends the listener. A handler may be waiting for the calling thread (it
  // hands the text to it): pump, when given, runs meanwhile.
  void StopListening(const std::function<void()>& pump = {});

  // Second instance: sends the message and waits up to timeout_ms for the
  // answer; nothing when no instance answered.
  std::optional<int32_t> Forward(uint32_t data, std::u16string_view text, int timeout_ms = 10000) const;

  const std::filesystem::path& LockPath() const { return lock_path_; }
  const std::filesystem::path& SocketPath() const { return socket_path_; }

  // Longest text that crosses (a path of the longest length Windows allows).
  static constexpr size_t kMaxTextUnits = 32767;

 private:
  void ListenLoop();
  void Serve(int connection);

  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  Role role_ = Role::kError;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  uint64_t socket_inode_ = 0;
  Handler handler_;
  std::thread listener_;
  std::atomic<bool> listener_done_{true};
};

}  // namespace lyravox
