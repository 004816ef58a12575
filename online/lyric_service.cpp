/*
 * Builds the lyric service's song information request, downloads the reply to a temporary file,
 * and turns the reply's XML into ranked candidates. The query is normalised before both the URL
 * and its MD5 key are built, so the key covers exactly the texts sent. ParseSongInfo makes one
 * candidate per lrc element of each music element, all sharing that element's names and pictures.
 * It scores them against the query as passed and stable-sorts them by distance. The service base
 * is a mutex-guarded global, read afresh for each request.
 */
#include "online/lyric_service.h"


#include <algorithm>
#include <mutex>

#include "io/xml_document.h"
#include "online/downloader.h"
#include "online/machine_code.h"
#include "online/net_module.h"
#include "online/online_settings.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/quick_search.h"

namespace lyravox {

namespace {

// Replies are read into memory whole; no real one comes near this.
constexpr uint64_t kMaxReplyBytes = 4u << 20;
// What one reply may hand us: real replies list a handful of candidates with
// short texts, so anything beyond these is cut rather than copied per match.
constexpr size_t kMaxMatches = 200;
constexpr size_t kMaxValueUnits = 1024;
// Distances look at this much of each text, which keeps their n x m table small.
constexpr size_t kMaxCompareUnits = 256;

std::mutex g_base_mutex;
std::string g_base;

// A base ending in one or more '/' gives the same request as the base without them.
std::string TrimBase(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

// At most limit UTF-16 units, never ending in half a surrogate pair.
std::u16string_view Cut(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  text = text.substr(0, limit);
  // A high surrogate at the cut point would be half of a pair split by substr. Removing it keeps
  // the view valid UTF-16, so the result can be one unit shorter than limit.
  if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.remove_suffix(1);
  return text;
}

std::u16string Attr(const XmlElement& e, const char* name) {
  std::u16string v;
  e.GetAttribute(name, v);
  // For example, a 5000-unit title keeps its first 1024 units, or 1023 when unit 1024 is a high
  // surrogate.
  if (v.size() > kMaxValueUnits) v = std::u16string(Cut(v, kMaxValueUnits));
  return v;
}

int32_t Length(const XmlElement& e) {
  int32_t v = 0;
  e.GetAttribute("length", v);
  return v;
}

}  // namespace

void SetServiceBase(std::string base) {
  std::lock_guard lock(g_base_mutex);
  g_base = std::move(base);
}

std::string ServiceBase() {
  std::lock_guard lock(g_base_mutex);
  return g_base;
}

std::u16string NormaliseQueryAlbum(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (!IsSearchPunctuation(c)) out.push_back(c);
  out = TrimControlAndSpace(out);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

std::u16string NormaliseQueryText(std::u16string_view text) { return NormaliseQueryAlbum(CleanTitle(text)); }

SongQuery NormaliseQuery(const SongQuery& q) {
  return {NormaliseQueryText(q.title), NormaliseQueryText(q.artist), NormaliseQueryAlbum(q.album)};
}

std::string PercentEncodeAll(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size() * 3);
  // Every byte is escaped, letters and digits included, so the output is always three times the
  // UTF-8 length; "A" becomes "%41".
  for (unsigned char c : utf8) {
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string PercentEncodeAll(std::u16string_view value) { return PercentEncodeAll(std::string_view(Utf16ToUtf8(value))); }

std::string RequestKey(const SongQuery& normalised, std::string_view machine_code) {
  const std::string bytes =
      Utf16ToUtf8(normalised.title) + Utf16ToUtf8(normalised.artist) + Utf16ToUtf8(normalised.album) + std::string(machine_code);
  uint8_t digest[16];
  const NetModule* net = Net();
  // Without the network module, or when MD5 fails, the key is empty and the request carries an
  // empty key parameter.
  if (!net || !net->md5(bytes.data(), bytes.size(), digest)) return {};
  return LowerHex(std::span<const uint8_t>(digest));
}

std::string SongInfoUrl(std::string_view base, const SongQuery& query, std::string_view machine_code) {
  const SongQuery n = NormaliseQuery(query);
  // The hex key and the machine code are also percent-encoded byte by byte, so a 32-digit key
  // takes 96 characters.
  return TrimBase(base) + "/api/?ti=" + PercentEncodeAll(n.title) + "&ar=" + PercentEncodeAll(n.artist) +
         "&al=" + PercentEncodeAll(n.album) + "&mac=" + PercentEncodeAll(machine_code) +
         "&key=" + PercentEncodeAll(RequestKey(n, machine_code)) + "&ver=2&lan=zh-cn&log=";
}

std::string UploadPageUrl(std::string_view base, std::u16string_view title, std::u16string_view artist,
                          std::u16string_view album) {
  return TrimBase(base) + "/userupload/?ti=" + PercentEncodeAll(title) + "&ar=" + PercentEncodeAll(artist) +
         "&al=" + PercentEncodeAll(album);
}

std::optional<fs::path> FetchSongInfo(const SongQuery& query) { return FetchSongInfo(query, ServiceBase()); }

std::optional<fs::path> FetchSongInfo(const SongQuery& query, std::string_view base) {
  if (base.empty()) return std::nullopt;
  auto file = ReserveTempFile("~LVINF", TickCount(), 1, ".TMP");
  if (!file) return std::nullopt;
  Downloader downloader(CancelOnStop());
  downloader.SetAbortFlag(OnlineStopFlag());
  downloader.SetAttempts(1);
  downloader.SetMaxBytes(kMaxReplyBytes);
  // On failure the partial file is removed here; on success the caller owns the file and must
  // delete it.
  if (!downloader.Download(SongInfoUrl(base, query, MachineCode()), U16FromPath(*file))) {
    RemoveDownload(*file);
    return std::nullopt;
  }
  return file;
}

int32_t EditDistance(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size(), m = b.size();
  // An empty side costs the whole other side, so "" against "abc" gives 3.
  if (n == 0) return static_cast<int32_t>(m);
  if (m == 0) return static_cast<int32_t>(n);
  // Three rolling rows of the (n+1) x (m+1) table: i-2, i-1, i.
  std::vector<int32_t> r2(m + 1), r1(m + 1), r0(m + 1);
  for (size_t j = 0; j <= m; ++j) r1[j] = static_cast<int32_t>(j);
  for (size_t i = 1; i <= n; ++i) {
    r0[0] = static_cast<int32_t>(i);
    for (size_t j = 1; j <= m; ++j) {
      int32_t best = std::min(r1[j] + 1, r0[j - 1] + 1);
      best = std::min(best, r1[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0));
      // A swap of the last two units costs 1: for "xab" against "xba" at i=j=3, r2[1] is 0 and
      // both cross comparisons match, giving 1 instead of 2. Because of the i>=3, j>=3 guard, "ab"
      // against "ba" still costs 2.
      if (i >= 3 && j >= 3)
        best = std::min(best, r2[j - 2] + 1 + (b[j - 1] != a[i - 2] ? 1 : 0) + (a[i - 1] != b[j - 2] ? 1 : 0));
      r0[j] = best;
    }
    // After both swaps r1 holds row i and r0 holds the old i-2 row, which the next pass
    // overwrites, so r1[m] ends as row n.
    std::swap(r2, r1);
    std::swap(r1, r0);
  }
  return r1[m];
}

int32_t MatchDistance(std::u16string_view a, std::u16string_view b) {
  a = Cut(a, kMaxCompareUnits);
  b = Cut(b, kMaxCompareUnits);
  // Taking the smaller value lets texts that differ raw but match once cleaned score 0.
  return std::min(EditDistance(a, b), EditDistance(CleanTitle(a), CleanTitle(b)));
}

void RankMatches(std::vector<SongMatch>& matches) {
  std::stable_sort(matches.begin(), matches.end(), [](const SongMatch& x, const SongMatch& y) {
    // The sums are in int64, so two large distances cannot overflow. stable_sort keeps the reply's
    // order among ties.
    const int64_t sx = int64_t(x.title_distance) + x.artist_distance, sy = int64_t(y.title_distance) + y.artist_distance;
    if (sx != sy) return sx < sy;
    return x.album_distance < y.album_distance;
  });
}

std::vector<SongMatch> ParseSongInfo(const fs::path& file, const SongQuery& query) {
  std::vector<SongMatch> matches;
  XmlDocument doc;
  if (!doc.Load(file)) return matches;
  for (const XmlElement& music : doc.SelectNodes("lyravox/music")) {
    // The cap is checked in both loops, so one music element with many lrc elements still stops at
    // kMaxMatches; music elements without lrc give no candidate.
    if (matches.size() >= kMaxMatches) break;
    const auto lrcs = music.SelectNodes("lrc");
    if (lrcs.empty()) continue;
    SongMatch base;
    base.title = Attr(music, "title");
    base.album = Attr(music, "album");
    base.artist = Attr(music, "artist");
    if (XmlElement pic = music.SelectSingle("album_pic")) {
      base.album_pic = Attr(pic, "url");
      base.album_pic_length = Length(pic);
    }
    if (XmlElement pic = music.SelectSingle("artist_pic")) {
      base.artist_pic = Attr(pic, "url");
      base.artist_pic_length = Length(pic);
    }
    // Distances are computed once per music element and copied into each of its lrc candidates.
    base.title_distance = MatchDistance(base.title, query.title);
    base.artist_distance = MatchDistance(base.artist, query.artist);
    base.album_distance = MatchDistance(base.album, query.album);
    for (const XmlElement& lrc : lrcs) {
      if (matches.size() >= kMaxMatches) break;
      SongMatch m = base;
      m.lrc = Attr(lrc, "url");
      m.lrc_length = Length(lrc);
      matches.push_back(std::move(m));
    }
  }
  RankMatches(matches);
  return matches;
}

}  // namespace lyravox
