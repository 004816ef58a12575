/*
 * Keeps one instance per user with a flock-held lock file and a UNIX stream socket beside it.
 * Acquire takes the lock, removes a stale socket, then binds and listens. Listen starts a thread
 * that polls the socket together with a wake pipe and serves one connection at a time;
 * StopListening writes to the pipe and joins. Forward, in a later process, connects with retries,
 * sends one frame and waits for the four-byte answer.
 */
#include "platform/ipc/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace lyravox {

namespace fs = std::filesystem;

namespace {

// Frame: magic, data, byte count (UTF-16LE text with its terminating zero),
// then the bytes; the answer is one int32. All little-endian.
constexpr uint32_t kMagic = 0x3158564Cu;  // "LVX1"
// Magic, data and byte count, four bytes each.
constexpr size_t kHeaderBytes = 12;
// The longest text plus its terminating zero, at two bytes a unit: (32767 + 1) * 2 = 65536.
constexpr size_t kMaxPayloadBytes = (SingleInstance::kMaxTextUnits + 1) * 2;
// A connected peer that says nothing cannot hold the listener longer than this.
constexpr int kPeerSilenceMs = 2000;

void PutU32(uint8_t* p, uint32_t v) {
  // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads exactly n bytes before the deadline; false on end, error or timeout.
bool ReadAll(int fd, uint8_t* data, size_t n, int64_t deadline_ms) {
  size_t done = 0;
  while (done < n) {
    // The deadline covers the whole read, so a peer that sends a few bytes at a time is still cut
    // off once it passes.
    const int64_t left = deadline_ms - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    // Zero from poll means the time ran out.
    if (r <= 0) return false;
    const ssize_t got = recv(fd, data + done, n - done, 0);
    // A read of zero bytes means the peer closed before n bytes arrived.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    const ssize_t put = send(fd, data + done, n - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // A failed or short credential read counts as another user.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == getuid();
}

bool FillAddress(const fs::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // sun_path must hold the text and its terminating zero, so a path that long or longer is refused
  // rather than cut short.
  if (text.empty() || text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// A folder of our own that nobody else may enter: a real folder (not a link),
// owned by us, without group or other access.
bool IsPrivateFolder(const fs::path& folder) {
  struct stat st{};
  // lstat, so a symbolic link to a folder is not accepted.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::optional<fs::path> InstanceFolder() {
  // An unset or relative runtime folder is skipped, and one that is not private falls through to
  // /tmp.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    if (IsPrivateFolder(runtime)) return fs::path(runtime);
  }
  const fs::path folder = fs::path("/tmp") / ("lyravox-" + std::to_string(getuid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st{};
  // Whether the folder is new or already existed, a link, a file or another user's folder at that
  // name is refused.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return std::nullopt;
  // Ours, but opened up by someone (a umask at creation, a chmod): close it.
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

SingleInstance::SingleInstance(fs::path folder, std::string name)
    : lock_path_(folder / (name + ".lock")), socket_path_(folder / (name + ".sock")) {}

SingleInstance::~SingleInstance() {
  StopListening();
  if (listen_fd_ >= 0) {
    // Only the socket we bound: we hold the lock, so nobody else bound one.
    struct stat st{};
    // When the file at the socket's place is no longer the one bound (its inode differs), it is
    // left alone.
    if (lstat(socket_path_.c_str(), &st) == 0 && uint64_t(st.st_ino) == socket_inode_) unlink(socket_path_.c_str());
    close(listen_fd_);
  }
  for (int fd : wake_fds_)
    if (fd >= 0) close(fd);
  // The lock is closed last, so the socket is gone before another instance can take the lock.
  if (lock_fd_ >= 0) close(lock_fd_);  // releases the lock
}

SingleInstance::Role SingleInstance::Acquire() {
  // Once the lock is held, later calls return the same role; after kSecond or kError lock_fd_ is
  // -1, so a new call tries again.
  if (lock_fd_ >= 0) return role_;
  sockaddr_un address;
  if (!FillAddress(socket_path_, address)) return role_ = Role::kError;
  // O_NOFOLLOW refuses a symbolic link at the lock's place.
  lock_fd_ = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return role_ = Role::kError;
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another process holds the lock; any other failure is an error.
    const bool taken = errno == EWOULDBLOCK;
    close(lock_fd_);
    lock_fd_ = -1;
    return role_ = taken ? Role::kSecond : Role::kError;
  }
  // The lock is ours, so whatever sits at the socket's place was left by an
  // instance that has gone (the lock dies with its process).
  struct stat st{};
  if (lstat(socket_path_.c_str(), &st) == 0) {
    // A folder there cannot be unlinked and would make bind fail.
    if (S_ISDIR(st.st_mode) || unlink(socket_path_.c_str()) != 0) return role_ = Role::kError;
  }
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return role_ = Role::kError;
  if (bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(socket_path_.c_str(), 0700) != 0 || lstat(socket_path_.c_str(), &st) != 0 || listen(listen_fd_, 16) != 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    return role_ = Role::kError;
  }
  socket_inode_ = uint64_t(st.st_ino);
  return role_ = Role::kFirst;
}

bool SingleInstance::Listen(Handler handler) {
  if (role_ != Role::kFirst || listener_.joinable()) return false;
  // The pipe is made once and reused by later Listen calls; non-blocking, so the wake write never
  // blocks.
  if (wake_fds_[0] < 0 && pipe2(wake_fds_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  handler_ = std::move(handler);
  // Reset before the thread starts, so a pump loop in StopListening waits for this run.
  listener_done_ = false;
  listener_ = std::thread([this] { ListenLoop(); });
  return true;
}

void SingleInstance::StopListening(const std::function<void()>& pump) {
  if (!listener_.joinable()) return;
  const char wake = 1;
  (void)!write(wake_fds_[1], &wake, 1);
  if (pump) {
    while (!listener_done_) pump();
  }
  listener_.join();
}

void SingleInstance::ListenLoop() {
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = true; }
  } done{listener_done_};
  while (true) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
    const int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    // The wake pipe is checked first, so stopping wins even while a connection is waiting.
    if (r < 0 || (p[1].revents & POLLIN)) return;
    if (!(p[0].revents & POLLIN)) continue;
    const int connection = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Connections are served in turn on this thread; a silent peer holds up the rest for at most
    // kPeerSilenceMs.
    Serve(connection);
    close(connection);
  }
}

void SingleInstance::Serve(int connection) {
  // Left unanswered, the sender's read fails and its Forward returns nothing.
  if (!PeerIsSameUser(connection)) return;  // another user's process is not heard
  const int64_t deadline = NowMs() + kPeerSilenceMs;
  uint8_t header[kHeaderBytes];
  if (!ReadAll(connection, header, sizeof header, deadline) || GetU32(header) != kMagic) return;
  const uint32_t data = GetU32(header + 4);
  const uint32_t bytes = GetU32(header + 8);
  // At least the terminating zero, at most kMaxPayloadBytes, and whole UTF-16 units only.
  if (bytes < 2 || bytes > kMaxPayloadBytes || bytes % 2 != 0) return;
  std::vector<uint8_t> payload(bytes);
  if (!ReadAll(connection, payload.data(), payload.size(), deadline)) return;
  std::u16string text;
  bool terminated = false;
  // Decoding stops at the first zero unit and ignores the rest. Example: bytes 41 00 00 00 give a
  // one-unit text. A payload without a zero gets no answer.
  for (size_t i = 0; i + 1 < payload.size(); i += 2) {
    const char16_t unit = char16_t(payload[i] | payload[i + 1] << 8);
    if (unit == 0) {
      terminated = true;
      break;
    }
    text.push_back(unit);
  }
  if (!terminated) return;
  // Without a handler the answer is 0.
  const int32_t result = handler_ ? handler_(data, text) : 0;
  uint8_t answer[4];
  PutU32(answer, uint32_t(result));
  WriteAll(connection, answer, sizeof answer);
}

std::optional<int32_t> SingleInstance::Forward(uint32_t data, std::u16string_view text, int timeout_ms) const {
  if (text.size() > kMaxTextUnits) return std::nullopt;
  sockaddr_un address;
  if (!FillAddress(socket_path_, address)) return std::nullopt;
  const int64_t deadline = NowMs() + timeout_ms;
  // Connecting is retried for at most a second, or until the overall deadline if that is sooner;
  // the answer may take the full timeout. Example: with 10000 ms, retries stop after 1000 ms and
  // the answer is awaited until 10000 ms.
  const int64_t connect_deadline = std::min<int64_t>(deadline, NowMs() + 1000);
  int fd = -1;
  // The first instance takes the lock a moment before its socket exists.
  while (true) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    const int error = errno;
    close(fd);
    // ENOENT (no socket yet) and ECONNREFUSED (not listening yet) are retried, unless another 50
    // ms pause would pass connect_deadline; other errors give up.
    if ((error != ENOENT && error != ECONNREFUSED) || NowMs() + 50 > connect_deadline) return std::nullopt;
    usleep(50 * 1000);
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (!PeerIsSameUser(fd)) return std::nullopt;  // never tell another user's process anything

  // Counts the terminating zero; the frame is zero-filled, so its last two bytes already hold it.
  // Example: a two-unit text gives 6 bytes.
  const size_t bytes = (text.size() + 1) * 2;
  std::vector<uint8_t> frame(kHeaderBytes + bytes, 0);
  PutU32(frame.data(), kMagic);
  PutU32(frame.data() + 4, data);
  PutU32(frame.data() + 8, uint32_t(bytes));
  for (size_t i = 0; i < text.size(); ++i) {
    frame[kHeaderBytes + 2 * i] = uint8_t(text[i]);
    frame[kHeaderBytes + 2 * i + 1] = uint8_t(text[i] >> 8);
  }
  if (!WriteAll(fd, frame.data(), frame.size())) return std::nullopt;
  uint8_t answer[4];
  if (!ReadAll(fd, answer, sizeof answer, deadline)) return std::nullopt;
  // The four bytes are read back as a signed value, matching the int32 the handler returned.
  return int32_t(GetU32(answer));
}

}  // namespace lyravox
