#pragma once
// HTTP servers on 127.0.0.1 for the online tests: a cpp-httplib server with
// scripted behaviour, and a raw listener that accepts and never answers.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lyravox::test {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Call after the handlers are registered.
  void Start();
  // Ends the server and waits for the requests in flight. The destructors of
  // derived servers call it first: their handlers use the derived members,
  // which are gone by the time the base destructor runs.
  void Stop();

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Serves one body at a path with a scripted misbehaviour per request.
class FileServer : public LoopbackServer {
 public:
  explicit FileServer(std::string body);
  ~FileServer() { Stop(); }
  // The next responses send only this many body bytes and then drop the
  // connection (0: whole body), one entry per request.
  void CutNext(std::vector<size_t> cuts);
  std::atomic<bool> ignore_range{false};
  std::string last_modified = "Wed, 01 Jan 2020 00:00:00 GMT";  // empty: none sent
  std::vector<std::string> Ranges();  // the Range header of every request so far
  int Requests();
  const std::string& body() const { return body_; }
  void SetLastModified(std::string v);

 private:
  std::string body_;
  std::mutex mutex_;
  std::vector<size_t> cuts_;
  std::vector<std::string> ranges_;
};

// Serves set bodies at paths, counting the requests per path. Paths without a
// body answer 404. A path can also be made to announce a huge length and send
// little, or to send without end.
class ContentServer : public LoopbackServer {
 public:
  ContentServer();
  ~ContentServer() { Stop(); }
  void Set(const std::string& path, std::string body);
  void Remove(const std::string& path);  // answers 404 from now on
  void SetHugeLength(const std::string& path);
  void SetEndless(const std::string& path);
  int Count(const std::string& path);
  int Total();
  // The request target (path and query, as sent) of the last request to a path.
  std::string LastTarget(const std::string& path);
  // Requests to this path wait until Release() (for requests in flight).
  void Hold(const std::string& path);
  void Release();

 private:
  enum class Kind { kBody, kHuge, kEndless };
  struct Entry {
    Kind kind = Kind::kBody;
    std::string body;
  };
  std::mutex mutex_;
  std::condition_variable released_;
  std::string held_;
  std::map<std::string, Entry> entries_;
  std::map<std::string, int> counts_;
  std::map<std::string, std::string> targets_;
};

// Accepts connections and never sends a byte.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<int> clients_;
};

// A port on which nothing listens.
int ClosedPort();

}  // namespace lyravox::test
