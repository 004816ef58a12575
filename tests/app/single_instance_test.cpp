// The lock file and socket that keep one program per user, and the hand-over
// of a file from a later start.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/ipc/single_instance.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

// Collects what the listener's handler receives; the handler runs apart from the test body, so
// every access goes through the mutex.
struct Received {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, std::u16string>> messages;
  // Makes a handler that records each (data, text) pair and replies with answer, which the
  // forwarding side gets back from Forward; the lambda captures this, so the Received must outlive
  // the listening.
  SingleInstance::Handler Handler(int32_t answer) {
    return [this, answer](uint32_t data, const std::u16string& text) {
      std::lock_guard lock(mutex);
      messages.emplace_back(data, text);
      return answer;
    };
  }
  // Locked count, usable while the listener is still running.
  size_t Count() {
    std::lock_guard lock(mutex);
    return messages.size();
  }
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Makes the temporary folder owner-only, the rule the last test shows InstanceFolder applying to
  // runtime folders.
  SingleInstanceTest() { chmod(dir_.path().c_str(), 0700); }
  test::TempDir dir_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsTextToTheFirst) {
  // The first Acquire takes the lock and creates the socket, which must be a socket file with mode
  // 0700.
  SingleInstance first(dir_.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::kFirst);
  struct stat st{};
  ASSERT_EQ(lstat(first.SocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  Received received;
  ASSERT_TRUE(first.Listen(received.Handler(7)));

  SingleInstance second(dir_.path());
  // A second object on the same folder finds the lock held and becomes the forwarder.
  EXPECT_EQ(second.Acquire(), SingleInstance::Role::kSecond);
  // Text with a character outside the basic plane (two UTF-16 units), the empty string, and
  // exactly kMaxTextUnits units; each reply is the handler's 7.
  const std::u16string texts[] = {u"/music/歌曲 𝄞.mp3", u"", std::u16string(SingleInstance::kMaxTextUnits, u'x')};
  for (const auto& text : texts) EXPECT_EQ(second.Forward(241, text), 7);
  // One unit past the limit gets no answer and reaches no handler, so only three messages arrive.
  EXPECT_FALSE(second.Forward(241, std::u16string(SingleInstance::kMaxTextUnits + 1, u'x')));
  // After StopListening no handler runs, so the vector is read below without the lock.
  first.StopListening();
  ASSERT_EQ(received.Count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(received.messages[i].first, 241u);
    EXPECT_EQ(received.messages[i].second, texts[i]);
  }
}

TEST_F(SingleInstanceTest, TheLockGoesWithItsOwnerAndAStaleSocketIsTakenOver) {
  {
    // Acquired in an inner scope: destroying the object must give up the lock, although the lock
    // file stays, as checked further down.
    SingleInstance gone(dir_.path());
    ASSERT_EQ(gone.Acquire(), SingleInstance::Role::kFirst);
  }
  // What a crashed instance leaves: the lock file and a socket nobody serves.
  const fs::path socket_path = dir_ / "lyravox.sock";
  {
    // Binding and then closing a socket leaves its file on disk with nothing accepting on it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  ASSERT_TRUE(fs::exists(dir_ / "lyravox.lock"));
  SingleInstance forwarder(dir_.path());
  // Forwarding to the dead socket fails instead of hanging, with 200 as its wait limit.
  EXPECT_FALSE(forwarder.Forward(241, u"nobody listens", 200));

  SingleInstance next(dir_.path());
  // Acquire succeeds although the lock file is still there, so the lock follows a living owner
  // rather than the file's presence.
  ASSERT_EQ(next.Acquire(), SingleInstance::Role::kFirst);
  Received received;
  // Listen must take over the stale socket path.
  ASSERT_TRUE(next.Listen(received.Handler(1)));
  // The forwarder that failed before now reaches the new listener and gets its reply 1.
  EXPECT_EQ(forwarder.Forward(241, u"a.mp3"), 1);
  next.StopListening();
  EXPECT_EQ(received.Count(), 1u);
}

// Raw frames: magic, data, byte count, bytes (all little-endian).
std::string Frame(uint32_t magic, uint32_t data, uint32_t count, const std::string& bytes) {
  // Each field becomes four bytes, lowest first: a count of 4 gives 04 00 00 00.
  std::string f;
  for (uint32_t v : {magic, data, count})
    for (int i = 0; i < 4; ++i) f.push_back(char(v >> (8 * i)));
  return f + bytes;
}

// Sends bytes on a fresh connection; true when an answer came back.
bool SendRaw(const fs::path& socket_path, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  // Half-closing tells the listener no more bytes come, so a short frame ends rather than waits.
  shutdown(fd, SHUT_WR);
  char answer[4];
  // MSG_WAITALL waits for all four answer bytes; a dropped connection yields fewer, so the result
  // is false.
  const ssize_t n = recv(fd, answer, sizeof answer, MSG_WAITALL);
  close(fd);
  return n == 4;
}

TEST_F(SingleInstanceTest, MalformedFramesAreDroppedAndTheListenerCarriesOn) {
  SingleInstance first(dir_.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::kFirst);
  Received received;
  ASSERT_TRUE(first.Listen(received.Handler(5)));
  constexpr uint32_t kMagic = 0x3158564Cu;
  // One UTF-16LE unit 'a' and a zero unit: count 4 is the smallest well-formed body and is read
  // back as u"a".
  const std::string a_zero("a\0\0\0", 4);
  const std::string bad[] = {
      "",
      "LVX",
      Frame(0x12345678u, 241, 4, a_zero),                 // wrong magic
      Frame(kMagic, 241, 3, std::string("a\0\0", 3)),     // odd byte count
      Frame(kMagic, 241, 0, ""),                          // no terminating zero
      Frame(kMagic, 241, 4, std::string("a\0b\0", 4)),    // no terminating zero
      Frame(kMagic, 241, 0xFFFFFFF0u, a_zero),            // huge count, short body
      Frame(kMagic, 241, 8, a_zero),                      // body cut short
  };
  // Each bad frame gets no answer and reaches no handler.
  for (const std::string& frame : bad) EXPECT_FALSE(SendRaw(first.SocketPath(), frame));
  // A valid frame after all the bad ones shows the listener still serving; data 240 tells it
  // apart.
  EXPECT_TRUE(SendRaw(first.SocketPath(), Frame(kMagic, 240, 4, a_zero)));
  first.StopListening();
  ASSERT_EQ(received.Count(), 1u);
  EXPECT_EQ(received.messages[0].first, 240u);
  EXPECT_EQ(received.messages[0].second, u"a");
}

TEST_F(SingleInstanceTest, AnotherUsersProcessIsNeitherHeardNorTold) {
  // Acting as another user needs root, so the test is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  SingleInstance first(dir_.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::kFirst);
  // Open the folder and the socket to everyone, so only the user check stands.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(first.SocketPath().c_str(), 0777), 0);
  // The child takes another user's identity while the parent listens as the owner.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group changes before the user, since after setuid the process can no longer change its
    // group; exit code 10 marks that failure.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    int code = 0;
    // The client refuses to tell a process of another user anything ...
    if (SingleInstance(first.SocketPath().parent_path()).Forward(241, u"secret", 2000)) code |= 1;
    // ... and the listener does not hear a frame from one.
    if (SendRaw(first.SocketPath(), Frame(0x3158564Cu, 241, 4, std::string("a\0\0\0", 4)))) code |= 2;
    // Bit 1 means the client forwarded and bit 2 that the listener answered; 0 means both refused.
    _exit(code);
  }
  Received received;
  ASSERT_TRUE(first.Listen(received.Handler(1)));
  int status = 0;
  // The child is reaped before StopListening so its attempts all happen while the listener runs.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  first.StopListening();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(received.Count(), 0u);
}

TEST_F(SingleInstanceTest, TheRuntimeFolderMustBeTheUsersOwn) {
  // Saved and put back at the end so later tests see the environment unchanged.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  // A private folder named by XDG_RUNTIME_DIR is used as it is.
  EXPECT_EQ(InstanceFolder(), dir_.path());
  // Open to others: not a place for the socket.
  chmod(dir_.path().c_str(), 0755);
  const auto folder = InstanceFolder();
  EXPECT_NE(folder, dir_.path());
  // Another folder may be offered, or none; when one is, it belongs to the user and grants nothing
  // to group or others.
  if (folder) {
    struct stat st{};
    ASSERT_EQ(lstat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
  if (saved) setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace lyravox
