#include "online/downloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "online/net_module.h"
#include "platform/byte_order.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

constexpr size_t kSideFileReadLimit = 4 + 4095;
// While a transfer waits, the caller's callback is still asked this often, so a
// cancel never waits for the server.
constexpr int64_t kReportIntervalMs = 100;
// Same-host redirects followed in one download.
constexpr int kMaxRedirects = 5;

// libcurl, from the network module; Download checks that it loaded before
// anything else runs.
const NetModule& Curl() { return *Net(); }

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct ParsedUrl {
  std::string url;     // as the library will use it
  std::string scheme;  // lower case
};

std::optional<ParsedUrl> ParseOnce(const std::string& text) {
  CURLU* h = Curl().url();
  if (!h) return std::nullopt;
  std::optional<ParsedUrl> out;
  char* scheme = nullptr;
  char* full = nullptr;
  if (Curl().url_set(h, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
      Curl().url_get(h, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && Curl().url_get(h, CURLUPART_URL, &full, 0) == CURLUE_OK) {
    char* host = nullptr;
    if (Curl().url_get(h, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host) {
      out = ParsedUrl{full, std::string(scheme)};
      for (auto& c : out->scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    Curl().free(host);
  }
  Curl().free(scheme);
  Curl().free(full);
  Curl().url_cleanup(h);
  return out;
}

// The scheme when the URL names one ("scheme://"), lower case.
std::string ExplicitScheme(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return scheme;
}

// The URL split as given, else with "http://" in front of it. A URL that names
// its scheme is never reinterpreted as a host name.
std::optional<ParsedUrl> ParseUrl(std::string_view url) {
  const std::string escaped = EscapeUrlBytes(url);
  const std::string scheme = ExplicitScheme(escaped);
  if (!scheme.empty()) {
    if (scheme != "http" && scheme != "https" && scheme != "ftp") return ParsedUrl{escaped, scheme};
    return ParseOnce(escaped);
  }
  if (auto p = ParseOnce(escaped)) return p;
  return ParseOnce("http://" + escaped);
}

std::u16string U16Side(std::u16string_view target) { return std::u16string(target) + u".DFI"; }

void RemoveFile(std::u16string_view path) { ::unlink(PathFromU16(path).c_str()); }

struct SideFile {
  uint32_t total = 0;
  std::string last_modified;
};

// The side file's total and Last-Modified text; nothing when it is missing or
// shorter than 5 bytes.
std::optional<SideFile> ReadSideFile(std::u16string_view side) {
  const int fd = ::open(PathFromU16(side).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(kSideFileReadLimit, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  if (got < 5) return std::nullopt;
  SideFile s;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  s.total = Le32(p);
  const size_t end = bytes.find('\0', 4);
  s.last_modified = bytes.substr(4, (end == std::string::npos || end > got ? got : end) - 4);
  return s;
}

enum class SideWrite { kWritten, kNotCreated, kIncomplete };

// Replaced atomically, so a crash never leaves a torn side file.
SideWrite WriteSideFile(std::u16string_view side, uint64_t total, const std::string& last_modified) {
  std::string bytes(4, '\0');
  const uint32_t t = static_cast<uint32_t>(total);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(t >> (8 * i));
  bytes += last_modified;
  bytes.push_back('\0');
  const fs::path path = PathFromU16(side);
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return SideWrite::kNotCreated;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  bool ok = ::close(fd) == 0 && done == bytes.size();
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return SideWrite::kIncomplete;
  }
  return SideWrite::kWritten;
}

// Scheme, host and port of a URL as the library reads it; empty when it cannot.
struct Origin {
  std::string scheme, host, port;
};
Origin OriginOf(const char* url) {
  Origin o;
  CURLU* u = Curl().url();
  if (!u) return o;
  if (Curl().url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK) {
    for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &o.scheme}, std::pair{CURLUPART_HOST, &o.host},
                             std::pair{CURLUPART_PORT, &o.port}}) {
      char* v = nullptr;
      if (Curl().url_get(u, part, &v, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK && v) {
        *out = v;
        for (char& c : *out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      if (v) Curl().free(v);
    }
  }
  Curl().url_cleanup(u);
  return o;
}

// A redirect that stays with the host: same host, and the same port and
// scheme, or the move from http to https.
bool SameHostRedirect(const char* from, const char* to) {
  const Origin a = OriginOf(from), b = OriginOf(to);
  if (a.host.empty() || a.host != b.host) return false;
  if (a.scheme == b.scheme) return a.port == b.port;
  return a.scheme == "http" && b.scheme == "https";
}

std::string TrimHeaderValue(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return std::string(v);
}

}  // namespace

std::string EscapeUrlBytes(std::string_view url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The state of one attempt, shared with the library's callbacks.
struct Downloader::Attempt {
  Downloader* self = nullptr;
  CURL* curl = nullptr;
  bool http = false;  // http or https: there are status codes to check
  std::u16string target;
  std::u16string side;
  uint64_t resume_from = 0;  // S: bytes of the target kept from earlier
  SideFile side_file;
  std::string last_modified;
  bool have_last_modified = false;
  bool headers_done = false;
  bool response_headers_seen = false;  // a whole header block of a response arrived
  int fd = -1;
  // How the attempt ended early.
  int32_t stop_error = 0;
  bool cancelled = false;
  bool restart = false;
  bool redirect = false;  // a same-host redirect to follow (its target in redirect_to_)
  // Stall detection.
  int64_t last_activity_ms = 0;
  curl_off_t last_dlnow = 0;
  int64_t last_report_ms = 0;

  bool Ask() {
    last_report_ms = NowMs();
    return self->Report();
  }

  // Called while the transfer runs, whether or not bytes arrive: asks the caller
  // now and then and watches for a stalled server. False ends the transfer.
  bool Tick() {
    if (cancelled || self->Aborted()) {
      cancelled = true;
      return false;
    }
    if (NowMs() - last_report_ms >= kReportIntervalMs && !Ask()) {
      cancelled = true;
      return false;
    }
    return !Stalled();
  }

  // Steps after the response headers: status and resume checks, side file,
  // the callback, opening the target. False stops the transfer.
  bool OnHeaders() {
    headers_done = true;
    long code = 0;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t length = -1;
    Curl().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const uint64_t body = length > 0 ? static_cast<uint64_t>(length) : 0;
    const bool resuming = resume_from > 0;
    if (http) {
      self->http_status_ = static_cast<int32_t>(code);
      if (code == 0) {
        stop_error = kNoStatus;
        return false;
      }
      if (self->same_host_redirects_ && code >= 300 && code <= 399) {
        char* from = nullptr;
        char* to = nullptr;
        Curl().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &from);
        Curl().easy_getinfo(curl, CURLINFO_REDIRECT_URL, &to);
        if (!to) {
          stop_error = kBadStatus;
        } else if (from && SameHostRedirect(from, to)) {
          self->redirect_to_ = to;
          redirect = true;
        } else {
          stop_error = kRedirectRefused;
        }
        return false;
      }
      // A range the server cannot satisfy means the kept part is no use either.
      if (resuming && code == 416) {
        restart = true;
        return false;
      }
      if (code < 200 || code > 299) {
        stop_error = kBadStatus;
        return false;
      }
    } else {
      // FTP has no Last-Modified header; the file time the server reports
      // (when it does) plays its part.
      curl_off_t file_time = -1;
      if (Curl().easy_getinfo(curl, CURLINFO_FILETIME_T, &file_time) == CURLE_OK && file_time >= 0) {
        have_last_modified = true;
        last_modified = std::to_string(file_time);
      }
    }
    // A resumed body must continue the very file the kept part came from. FTP
    // reports the size of what is left, as a ranged HTTP body does.
    if (resuming && ((http && code != 206) || (have_last_modified && last_modified != side_file.last_modified) ||
                     body + resume_from != side_file.total)) {
      restart = true;
      return false;
    }
    self->expected_ = body + resume_from;
    // A size the 4-byte side file cannot hold is not resumable.
    if (self->expected_ <= UINT32_MAX) {
      if (WriteSideFile(side, self->expected_, last_modified) == SideWrite::kIncomplete) {
        stop_error = kSideFileFailed;
        return false;
      }
    }
    if (resuming) {
      self->resumed_ = true;
      self->received_ = resume_from;
    }
    if (self->max_bytes_ && self->expected_ > self->max_bytes_) {
      stop_error = kTooLarge;
      return false;
    }
    if (!Ask()) {
      cancelled = true;
      return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (resuming ? O_APPEND : O_TRUNC);
    fd = ::open(PathFromU16(target).c_str(), flags, 0644);
    if (fd < 0) {
      stop_error = kTargetFailed;
      return false;
    }
    return true;
  }

  size_t OnBody(const char* data, size_t n) {
    last_activity_ms = NowMs();
    if (!headers_done && !OnHeaders()) return 0;
    if (stop_error || restart || cancelled || redirect) return 0;
    if (!Ask()) {
      cancelled = true;
      return 0;
    }
    if (self->max_bytes_ && self->received_ + n > self->max_bytes_) {
      stop_error = kTooLarge;
      return 0;
    }
    size_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        stop_error = kTargetFailed;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
    self->received_ += n;
    return n;
  }

  void OnHeaderLine(std::string_view line) {
    last_activity_ms = NowMs();
    if (line.starts_with("HTTP/")) {  // a new response (after a redirect or 100)
      have_last_modified = false;
      last_modified.clear();
      response_headers_seen = false;
      return;
    }
    if (http && (line == "\r\n" || line == "\n")) {
      response_headers_seen = true;
      return;
    }
    constexpr std::string_view kName = "last-modified:";
    if (StartsWithIgnoringAsciiCase(line, kName)) {
      have_last_modified = true;
      last_modified = TrimHeaderValue(line.substr(kName.size()));
    }
  }

  bool Stalled() {
    const int64_t now = NowMs();
    curl_off_t connect_us = 0;
    Curl().easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_us);
    if (connect_us == 0) last_activity_ms = now;  // still connecting: the connect time-out rules
    return now - last_activity_ms > self->stall_timeout_ms_;
  }

  static size_t WriteCb(char* data, size_t size, size_t n, void* p) {
    return static_cast<Attempt*>(p)->OnBody(data, size * n);
  }
  static size_t HeaderCb(char* data, size_t size, size_t n, void* p) {
    static_cast<Attempt*>(p)->OnHeaderLine(std::string_view(data, size * n));
    return size * n;
  }
  static int ProgressCb(void* p, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* a = static_cast<Attempt*>(p);
    if (dlnow != a->last_dlnow) {
      a->last_dlnow = dlnow;
      a->last_activity_ms = NowMs();
    }
    return a->Tick() ? 0 : 1;
  }

  // The transfer, driven here rather than by curl_easy_perform so that the
  // caller is asked at least every kReportIntervalMs, also while the library
  // waits for a host, a connection or the next byte.
  CURLcode Perform() {
    CURLM* multi = Curl().multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    CURLcode rc = CURLE_OK;
    if (Curl().multi_add_handle(multi, curl) != CURLM_OK) {
      Curl().multi_cleanup(multi);
      return CURLE_OUT_OF_MEMORY;
    }
    for (;;) {
      int running = 0;
      if (Curl().multi_perform(multi, &running) != CURLM_OK) {
        rc = CURLE_RECV_ERROR;
        break;
      }
      if (running == 0) {
        int left = 0;
        while (CURLMsg* m = Curl().multi_info_read(multi, &left))
          if (m->msg == CURLMSG_DONE && m->easy_handle == curl) rc = m->data.result;
        break;
      }
      if (!Tick()) {
        rc = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      if (Curl().multi_poll(multi, nullptr, 0, static_cast<int>(kReportIntervalMs), nullptr) != CURLM_OK) {
        rc = CURLE_RECV_ERROR;
        break;
      }
    }
    Curl().multi_remove_handle(multi, curl);
    Curl().multi_cleanup(multi);
    return rc;
  }
};

Downloader::Downloader(Callback callback, uint32_t user) : callback_(std::move(callback)), user_(user) {}

Downloader::~Downloader() { Close(); }

void Downloader::Close() {
  if (curl_) Curl().easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = nullptr;
}

const NetModule* Net() {
  static const NetModule* const module = LoadModuleTable<NetModule>("the network (libcurl)");
  return module;
}

std::u16string Downloader::SideFileName(std::u16string_view target) { return U16Side(target); }

bool Downloader::Report() { return !callback_ || callback_(user_, received_, expected_); }

bool Downloader::Finish(bool ok) {
  if (!ok && !Report()) error_ = kNoError;
  Close();
  return ok;
}

bool Downloader::Download(std::u16string_view url, std::u16string_view target) {
  return Download(std::string_view(Utf16ToUtf8(url)), target);
}

bool Downloader::Download(std::string_view url, std::u16string_view target) {
  attempt_count_ = 0;
  expected_ = received_ = 0;
  resumed_ = false;
  error_ = kNoError;
  http_status_ = 0;
  if (url.empty() || target.empty() || url.size() >= kMaxUrlBytes) {
    error_ = kBadArguments;
    return Finish(false);
  }
  if (!Net()) {
    error_ = kOpenFailed;
    return Finish(false);
  }
  auto parsed = ParseUrl(url);
  if (!parsed) {
    error_ = kBadArguments;
    return Finish(false);
  }
  const bool http = parsed->scheme == "http" || parsed->scheme == "https";
  // Only network schemes: a URL from a server reply must never read local files.
  if (!http && parsed->scheme != "ftp") {
    error_ = kOpenUrlFailed;
    return Finish(false);
  }
  std::string url_now = parsed->url;
  int redirects = 0;
  bool followed = false;  // the last turn followed a redirect: no pause, no attempt used
  for (;;) {
    Close();
    // The counts are cleared for an attempt that runs, so that a download that
    // used up its attempts still reports how far the last one got.
    if (attempt_count_ >= attempts_) {
      error_ = kAttemptsUsedUp;
      return Finish(false);
    }
    if (attempt_count_ > 0 && !followed && !PauseBeforeRetry()) {
      error_ = kNoError;
      return Finish(false);
    }
    if (Aborted()) {
      error_ = kNoError;
      return Finish(false);
    }
    ++attempt_count_;
    expected_ = received_ = 0;
    followed = false;
    switch (RunAttempt(url_now, http, target)) {
      case Outcome::kDone: return Finish(true);
      case Outcome::kStop: return Finish(false);
      case Outcome::kRetry: break;
      case Outcome::kRedirect:
        if (++redirects > kMaxRedirects) {
          error_ = kRedirectRefused;
          return Finish(false);
        }
        url_now = redirect_to_;
        --attempt_count_;
        followed = true;
        break;
    }
  }
}

bool Downloader::PauseBeforeRetry() {
  // In slices, asking the caller between them, so that a cancel is prompt here too.
  const int64_t end = NowMs() + retry_delay_ms_;
  for (int64_t now = NowMs(); now < end; now = NowMs()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(end - now, kReportIntervalMs)));
    if (Aborted() || !Report()) return false;
  }
  return true;
}

Downloader::Outcome Downloader::RunAttempt(const std::string& url, bool http, std::u16string_view target) {
  Attempt a;
  a.self = this;
  a.http = http;
  a.target = std::u16string(target);
  a.side = U16Side(target);

  // Resume check: a non-empty target with a readable side file.
  struct stat st;
  if (::stat(PathFromU16(target).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (auto side = ReadSideFile(a.side)) {
      a.resume_from = static_cast<uint64_t>(st.st_size);
      a.side_file = std::move(*side);
    }
  }

  CURL* curl = Curl().easy_init();
  if (!curl) {
    error_ = kOpenFailed;
    return Outcome::kStop;
  }
  curl_ = curl;
  a.curl = curl;
  if (!a.Ask()) {
    error_ = kNoError;
    return Outcome::kStop;
  }

  curl_slist* headers = nullptr;
  headers = Curl().slist_append(headers, "Accept: */*");
  headers = Curl().slist_append(headers, "Cache-Control: no-cache");
  headers = Curl().slist_append(headers, "Pragma: no-cache");
  bool setup = Curl().easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
  Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Same-host redirects are followed here, one response at a time, so that
  // each target can be looked at before anything is asked of it.
  Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, same_host_redirects_ ? 0L : 1L);
  Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  Curl().easy_setopt(curl, CURLOPT_USERAGENT, user_agent_.c_str());
  Curl().easy_setopt(curl, CURLOPT_PROXY, "");  // direct, whatever the environment says
  Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockSize));
  Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_ms_));
  Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Attempt::WriteCb);
  Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &a);
  Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Attempt::HeaderCb);
  Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &a);
  Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Attempt::ProgressCb);
  Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, &a);
  Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (!http) Curl().easy_setopt(curl, CURLOPT_FILETIME, 1L);
  // Every scheme resumes the same way: HTTP(S) with a Range header, FTP with REST.
  std::string range;
  if (a.resume_from > 0) {
    range = std::to_string(a.resume_from) + "-";
    Curl().easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  }
  if (!setup) {
    Curl().slist_free_all(headers);
    error_ = http ? kRequestFailed : kOpenUrlFailed;
    return Outcome::kStop;
  }

  a.last_activity_ms = NowMs();
  const CURLcode rc = a.Perform();
  // An empty body never reaches the write callback; neither does a response
  // whose headers came and whose body did not. The latter is a body cut short.
  if (!a.headers_done && !a.cancelled && (rc == CURLE_OK || a.response_headers_seen)) a.OnHeaders();
  // An FTP server that cannot continue at the kept size: start over.
  const bool resume_refused =
      rc == CURLE_BAD_DOWNLOAD_RESUME || rc == CURLE_FTP_COULDNT_USE_REST || rc == CURLE_RANGE_ERROR;
  if (!a.headers_done && a.resume_from > 0 && resume_refused) a.restart = true;
  if (a.fd >= 0) ::close(a.fd);
  a.fd = -1;
  Curl().slist_free_all(headers);

  if (a.cancelled) {
    error_ = kNoError;
    return Outcome::kStop;
  }
  if (a.redirect) return Outcome::kRedirect;
  if (a.restart) {
    RemoveFile(a.target);
    RemoveFile(a.side);
    return Outcome::kRetry;
  }
  if (a.stop_error) {
    error_ = a.stop_error;
    return Outcome::kStop;
  }
  if (!a.headers_done) {
    // Failed before any response: where it failed decides the code.
    curl_off_t connect_us = 0;
    Curl().easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_us);
    if (!http) error_ = kOpenUrlFailed;
    else if (connect_us == 0) error_ = kConnectFailed;
    else if (rc == CURLE_SEND_ERROR) error_ = kSendFailed;
    else error_ = kNoStatus;
    return Outcome::kStop;
  }
  if (rc == CURLE_OK) {
    // The final read that returns no bytes is reported too.
    if (!Report()) {
      error_ = kNoError;
      return Outcome::kStop;
    }
  }
  // A body shorter than announced, or a read that failed without a known
  // length, goes to the next attempt (which resumes where it can).
  if ((expected_ != 0 && received_ != expected_) || rc != CURLE_OK) return Outcome::kRetry;
  RemoveFile(a.side);
  return Outcome::kDone;
}

}  // namespace lyravox
