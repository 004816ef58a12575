#include "tests/online/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace lyravox::test {

LoopbackServer::LoopbackServer() = default;

void LoopbackServer::Start() {
  // The library picks a free port, so the port is known before the listening thread starts and Url
  // works as soon as Start returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  // listen_after_bind blocks inside the thread. Start then waits in 1 ms steps until is_running,
  // so a request sent right after Start finds the server accepting.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::Stop() {
  // stop makes listen_after_bind return, which ends the thread. Stop runs twice, first from a
  // derived destructor and then from the base one, and joinable keeps the second join from
  // happening.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

LoopbackServer::~LoopbackServer() { Stop(); }

FileServer::FileServer(std::string body) : body_(std::move(body)) {
  server().Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
    // A cut of 0 sends the whole body. A nonzero cut is the number of body bytes sent before the
    // connection drops.
    size_t cut = 0;
    std::string modified;
    {
      std::lock_guard lock(mutex_);
      // Every request is recorded, with an empty string when no Range header came, so Requests
      // counts all of them.
      ranges_.push_back(req.get_header_value("Range"));
      if (!cuts_.empty()) {
        // Cuts are used first in, first out, one per request. Once the list is empty, requests get
        // the whole body.
        cut = cuts_.front();
        cuts_.erase(cuts_.begin());
      }
      // Copied under the lock because SetLastModified can change it from the test thread while a
      // request is handled.
      modified = last_modified;
    }
    // The library answers Range requests by itself; a server that ignores them
    // is made by hiding the header from it.
    if (ignore_range) const_cast<httplib::Request&>(req).ranges.clear();
    if (!modified.empty()) res.set_header("Last-Modified", modified);
    // The full body length is announced. The provider below is then asked for pieces by offset and
    // length.
    res.set_content_provider(body_.size(), "application/octet-stream",
                             [this, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                               // Returning false aborts the response, so the client sees the
                               // connection close short of the announced length. For example, with
                               // cut 100 the call at offset 100 ends it.
                               if (cut && offset >= cut) return false;  // drop the connection
                               // Keeps a write from crossing the cut. With offset 60, length 64
                               // and cut 100, only 40 bytes go out.
                               const size_t n = cut ? std::min(length, cut - offset) : length;
                               sink.write(body_.data() + offset, n);
                               return true;
                             });
  });
  // Started only after the route exists, so no request can arrive before its handler is
  // registered.
  Start();
}

void FileServer::CutNext(std::vector<size_t> cuts) {
  std::lock_guard lock(mutex_);
  cuts_ = std::move(cuts);
}

void FileServer::SetLastModified(std::string v) {
  std::lock_guard lock(mutex_);
  last_modified = std::move(v);
}

std::vector<std::string> FileServer::Ranges() {
  std::lock_guard lock(mutex_);
  return ranges_;
}

int FileServer::Requests() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(ranges_.size());
}

ContentServer::ContentServer() {
  server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Entry entry;
    bool found = false;
    {
      std::unique_lock lock(mutex_);
      // The count and target are recorded before the hold wait, so a test can use Count to see
      // that a held request has arrived while it still waits.
      ++counts_[req.path];
      targets_[req.path] = req.target;
      // Blocks this handler thread while its path is the held one. The wait gives up the mutex, so
      // other paths and the test thread can go on until Release clears held_ and notifies.
      released_.wait(lock, [&] { return held_ != req.path; });
      // The lookup comes after the wait, so a Set or Remove made during a hold decides what the
      // held request gets.
      if (auto it = entries_.find(req.path); it != entries_.end()) {
        // A copy, so the body can be served after the lock is dropped.
        entry = it->second;
        found = true;
      }
    }
    if (!found) {
      res.status = 404;
      return;
    }
    switch (entry.kind) {
      case Kind::kBody:
        res.set_content(entry.body, "application/octet-stream");
        break;
      case Kind::kHuge:
        // Announces 2^40 bytes but writes one 12-byte time-tagged line, then aborts on the next
        // call, so the response ends far short of its announced length.
        res.set_content_provider(size_t(1) << 40, "application/octet-stream",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) return false;
                                   sink.write("[00:01.00]x\n", 12);
                                   return true;
                                 });
        break;
      case Kind::kEndless:
        // Chunked, with no length. Each call writes another 64 KiB block and carries on while the
        // write succeeds, so the stream ends only when the write fails.
        res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
          static const std::string block(65536, 'z');
          return sink.write(block.data(), block.size());
        });
        break;
    }
  });
  Start();
}

void ContentServer::Set(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  // Setting a body also turns a huge or endless path back into a plain one.
  entries_[path] = {Kind::kBody, std::move(body)};
}

void ContentServer::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  entries_.erase(path);
}

void ContentServer::SetHugeLength(const std::string& path) {
  std::lock_guard lock(mutex_);
  entries_[path] = {Kind::kHuge, {}};
}

void ContentServer::SetEndless(const std::string& path) {
  std::lock_guard lock(mutex_);
  entries_[path] = {Kind::kEndless, {}};
}

int ContentServer::Count(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

int ContentServer::Total() {
  std::lock_guard lock(mutex_);
  int total = 0;
  // Sums the counts of all paths, including paths that answered 404.
  for (const auto& [path, n] : counts_) total += n;
  return total;
}

std::string ContentServer::LastTarget(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = targets_.find(path);
  return it == targets_.end() ? std::string() : it->second;
}

void ContentServer::Hold(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Only one path is held at a time, and a new Hold replaces the previous one.
  held_ = path;
}

void ContentServer::Release() {
  {
    std::lock_guard lock(mutex_);
    held_.clear();
  }
  // Notified after the lock is dropped. Each waiting handler then rechecks held_ against its own
  // path.
  released_.notify_all();
}

namespace {
int ListenOnLoopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, and getsockname reads it back.
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  // The socket is bound but not listening. The caller either listens on it or closes it.
  return fd;
}
}  // namespace

SilentServer::SilentServer() {
  fd_ = ListenOnLoopback(&port_);
  ::listen(fd_, 8);
  // poll waits at most 20 ms instead of blocking in accept, so the loop sees stop_ soon after it
  // is set and the destructor's join returns.
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) clients_.push_back(c);  // held open, never answered
      }
    }
  });
}

SilentServer::~SilentServer() {
  // stop_ is set before the join. Client sockets are closed only after the thread has ended,
  // because the thread appends to clients_ without a lock.
  stop_ = true;
  thread_.join();
  for (int c : clients_) ::close(c);
  ::close(fd_);
}

int ClosedPort() {
  int port = 0;
  const int fd = ListenOnLoopback(&port);
  ::close(fd);  // bound but never listening, and now released
  // The port was free a moment ago and now nothing listens on it, so a connection attempt is
  // expected to be refused.
  return port;
}

}  // namespace lyravox::test
