/*
 * Reads the plain record form straight from bytes without building a tree. Read streams a file in
 * pieces into Scan::Feed, while ReadBytes hands over everything at once. Feed walks a state
 * machine through the declaration, the root start tag, self-closed records, the root end tag and
 * trailing space. Each step either completes an element, asks for more bytes by returning where
 * that element began, or fails. Each completed element's attributes go into one reused XmlRecord
 * as pointers into the input and are passed to the handler at once, so they stay valid only during
 * that callback; XmlRecord::Text undoes escapes only when asked.
 */
#include "io/xml_record_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

#include "io/xml_document.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Each read asks for at least this many bytes (256 KiB), and for more when an unfinished element
// is carried over.
constexpr size_t kChunk = size_t(1) << 18;
constexpr uint64_t kMaxFileSize = uint64_t(1) << 31;  // as XmlDocument::Load takes

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Names are ASCII only: a name holding any other byte ends early and then fails at the missing
// "=", so such a file is declined.
bool IsNameStart(char c) { return IsLetter(c) || c == '_' || c == ':'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
// Value bytes taken as they are: line ends and tabs are turned into spaces
// by a document, "<" is not XML at all, and "&" starts an escape.
bool IsPlainValueByte(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '&' && c != '<'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escape at p ("&..."): its length, with the character it stands for in
// code; 0 when it is not one read here, npos when the text ends inside it.
size_t Escape(const char* p, const char* end, char32_t& code) {
  constexpr size_t kLongest = 10;  // "&#x10FFFF;"
  const size_t have = static_cast<size_t>(end - p);
  const void* semicolon = std::memchr(p, ';', std::min(have, kLongest));
  // With no ";" in the first ten bytes and fewer than ten left, the reference may continue in the
  // next piece, so npos asks for more input. With ten or more left it is longer than any accepted
  // one, such as "&#000000065;", and is refused.
  if (!semicolon) return have < kLongest ? std::string_view::npos : 0;
  // The text runs from the "&" through the ";".
  const std::string_view text(p, static_cast<const char*>(semicolon) - p + 1);
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, c] : kNamed) {
    if (text == name) {
      code = static_cast<unsigned char>(c);
      return text.size();
    }
  }
  // Character references; a document takes an uppercase X as no reference.
  if (text.size() < 4 || text[1] != '#') return 0;
  // Only a lowercase x marks hex; "&#X41;" falls to the decimal branch and fails on the X.
  const bool hex = text[2] == 'x';
  // The digits sit between the "&#" or "&#x" prefix and the ";". For "&#x41;" (size 6) that is
  // substr(3, 2) = "41", and for "&#65;" (size 5) it is substr(2, 2) = "65".
  const std::string_view digits = text.substr(hex ? 3 : 2, text.size() - (hex ? 4 : 3));
  if (digits.empty()) return 0;
  // At most seven decimal or six hex digits fit in ten bytes, so value stays below 10^7 and cannot
  // overflow.
  char32_t value = 0;
  for (char c : digits) {
    const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  // NUL would end the text in a document; surrogates and values beyond
  // Unicode come out of one as malformed UTF-8.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code = value;
  return text.size();
}

// Escape yields only values up to 0x10FFFF outside the surrogates, so these branches cover every
// input. Example: 0xE9 takes the two-byte branch and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// --- XmlRecord ----------------------------------------------------------------

bool XmlRecord::Text(size_t field, std::string_view& out) const {
  // Attributes resets every field to a null text for each element; an index past the list also
  // counts as absent.
  if (field >= values_.size() || !values_[field].text) return false;
  const Value& v = values_[field];
  // Without escapes the view points straight into the scanned input.
  if (!v.escaped) {
    out = std::string_view(v.text, v.size);
    return true;
  }
  // Escaped text is rebuilt in unescaped_, which every field of the record shares, so the next
  // escaped field read overwrites the view returned here.
  unescaped_.clear();
  const char* p = v.text;
  const char* end = v.text + v.size;
  while (p < end) {
    if (*p != '&') {
      unescaped_ += *p++;
      continue;
    }
    char32_t code = 0;
    p += Escape(p, end, code);  // checked while scanning
    AppendUtf8(unescaped_, code);
  }
  out = unescaped_;
  return true;
}

bool XmlRecord::Get(size_t field, std::u16string& out) const {
  std::string_view text;
  if (!Text(field, text)) return false;
  out = Utf8ToUtf16(text);
  return true;
}

bool XmlRecord::Get(size_t field, CompactText& out) const {
  std::string_view text;
  if (!Text(field, text)) return false;
  out = Utf8ToUtf16(text);
  return true;
}

// The numbers use the same conversion as XmlElement, so both readers accept the same spellings,
// and out is untouched on failure.
bool XmlRecord::Get(size_t field, int16_t& out) const {
  std::string_view text;
  return Text(field, text) && ParseXmlNumber(text, out);
}

bool XmlRecord::Get(size_t field, int32_t& out) const {
  std::string_view text;
  return Text(field, text) && ParseXmlNumber(text, out);
}

bool XmlRecord::Get(size_t field, uint32_t& out) const {
  std::string_view text;
  return Text(field, text) && ParseXmlNumber(text, out);
}

// --- the scan -------------------------------------------------------------------

class XmlRecordReader::Scan {
 public:
  // Holds references to the reader and both handlers, so it must not outlive the call that creates
  // it.
  Scan(const XmlRecordReader& reader, const Handler& on_root, const Handler& on_record)
      : reader_(reader), on_root_(on_root), on_record_(on_record) {}

  // Takes the complete parts of [p, end) and returns where the rest starts
  // (more text is needed there). at_end: nothing follows.
  const char* Feed(const char* p, const char* end, bool at_end);
  bool Failed() const { return failed_; }
  bool Finished() const { return state_ == State::kAfterRoot; }

 private:
  // kStart lasts until the declaration is checked, kBeforeRoot until the root start tag, and
  // kInRoot across the records. kAfterRoot follows the root's end, after which only whitespace may
  // follow.
  enum class State { kStart, kBeforeRoot, kInRoot, kAfterRoot };
  // kMore means the element ran past the bytes given: nothing it consumed counts, and it is
  // scanned again from its start.
  enum class Step { kDone, kMore, kFail };

  // The attributes after an element's name up to its ">" or "/>".
  Step Attributes(const char*& p, const char* end, const std::vector<std::string>& fields, XmlRecord& into,
                  bool& closed);
  // The element named name, its attributes and its end, at p ("<name ...").
  Step Element(const char*& p, const char* end, const std::string& name, const std::vector<std::string>& fields,
               XmlRecord& into, bool& closed);

  const XmlRecordReader& reader_;
  const Handler& on_root_;
  const Handler& on_record_;
  State state_ = State::kStart;
  bool failed_ = false;
  // Reused for the root and for each record; its values point into whatever buffer Feed was given.
  XmlRecord record_;
};

XmlRecordReader::Scan::Step XmlRecordReader::Scan::Attributes(const char*& p, const char* end,
                                                               const std::vector<std::string>& fields,
                                                               XmlRecord& into, bool& closed) {
  // Every requested field starts absent for each element, so nothing carries over from the
  // previous record.
  into.values_.assign(fields.size(), XmlRecord::Value{});
  size_t next = 0;  // written in order: the next name is likely the one after
  for (;;) {
    // gap marks where the whitespace run starts, so a name right after a closing quote, as in
    // a="1"b="2", leaves p == gap and fails.
    const char* gap = p;
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) return Step::kMore;
    if (*p == '>' || *p == '/') {
      if (*p == '>') {
        closed = false;
        ++p;
        return Step::kDone;
      }
      // A "/" as the last byte may be the start of a "/>" split across pieces.
      if (p + 1 == end) return Step::kMore;
      if (p[1] != '>') return Step::kFail;
      closed = true;
      p += 2;
      return Step::kDone;
    }
    if (p == gap || !IsNameStart(*p)) return Step::kFail;
    const char* name = p;
    while (p < end && IsNameChar(*p)) ++p;
    const std::string_view key(name, p - name);
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) return Step::kMore;
    if (*p++ != '=') return Step::kFail;
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) return Step::kMore;
    const char quote = *p++;
    if (quote != '"' && quote != '\'') return Step::kFail;
    const char* value = p;
    bool escaped = false;
    for (;;) {
      while (p < end && *p != quote && IsPlainValueByte(*p)) ++p;
      if (p == end) return Step::kMore;
      if (*p == quote) break;
      if (*p != '&') return Step::kFail;
      char32_t code = 0;
      const size_t length = Escape(p, end, code);
      // The reference may finish in the next piece; the whole element is rescanned then.
      if (length == std::string_view::npos) return Step::kMore;
      if (length == 0) return Step::kFail;
      escaped = true;
      p += length;
    }
    // size counts the raw bytes, escapes included, and Text decodes them only on request.
    const size_t size = static_cast<size_t>(p - value);
    ++p;  // the closing quote
    // The search starts at next, so attributes written in the list's order match on the first
    // comparison: with fields {a, b, c} and a just matched, b is tried first. An unlisted name
    // ends as fields.size() and is skipped, though its value was still fully checked.
    size_t field = fields.size();
    for (size_t k = 0; k < fields.size(); ++k) {
      const size_t i = (next + k) % fields.size();
      if (fields[i] == key) {
        field = i;
        break;
      }
    }
    if (field == fields.size()) continue;  // not asked for
    XmlRecord::Value& slot = into.values_[field];
    // Given twice, a document's answer depends on how it is asked.
    if (slot.text) return Step::kFail;
    slot = {value, size, escaped};
    next = field + 1;
  }
}

XmlRecordReader::Scan::Step XmlRecordReader::Scan::Element(const char*& p, const char* end, const std::string& name,
                                                            const std::vector<std::string>& fields, XmlRecord& into,
                                                            bool& closed) {
  // '<', the name and one more byte are needed before deciding. That byte must end the name, so
  // "<tracks" is refused when "track" is asked for.
  if (static_cast<size_t>(end - p) < name.size() + 2) return Step::kMore;
  if (*p != '<' || std::string_view(p + 1, name.size()) != name) return Step::kFail;
  p += 1 + name.size();
  if (!IsSpace(*p) && *p != '/' && *p != '>') return Step::kFail;
  return Attributes(p, end, fields, into, closed);
}

const char* XmlRecordReader::Scan::Feed(const char* p, const char* end, bool at_end) {
  // Once at_end says no bytes follow, wanting more is a failure, so input cut off inside markup is
  // declined.
  auto more = [&](const char* from) {
    if (at_end) failed_ = true;
    return from;
  };
  while (!failed_) {
    // item is where the current step began; a step that runs out of bytes returns it, so the
    // caller keeps everything from there and feeds it again.
    const char* item = p;
    switch (state_) {
      case State::kStart: {
        const size_t have = static_cast<size_t>(end - p);
        // The declaration's absence cannot be told until its full length is available.
        if (have < kDeclaration.size() && !at_end) return p;
        // The declaration is optional but must be exactly this text at the very first byte. Any
        // other "<?" fails here; anything else is left to the root check, where a byte order mark
        // fails for not being "<".
        if (std::string_view(p, std::min(have, kDeclaration.size())) == kDeclaration) p += kDeclaration.size();
        else if (have >= 2 && p[0] == '<' && p[1] == '?') failed_ = true;
        state_ = State::kBeforeRoot;
        break;
      }
      case State::kBeforeRoot: {
        while (p < end && IsSpace(*p)) ++p;
        if (p == end) return more(p);
        bool closed = false;
        const Step step = Element(p, end, reader_.root_, reader_.root_fields_, record_, closed);
        if (step == Step::kMore) return more(item);
        if (step == Step::kFail) {
          failed_ = true;
          break;
        }
        // on_root_ runs before any record, with the root's attributes.
        if (on_root_) on_root_(record_);
        // A self-closed root such as "<list/>" holds no records and ends the scan.
        state_ = closed ? State::kAfterRoot : State::kInRoot;
        break;
      }
      case State::kInRoot: {
        while (p < end && IsSpace(*p)) ++p;
        // Two bytes are enough to tell a closing tag ("</") from a record.
        if (static_cast<size_t>(end - p) < 2) return more(p);
        if (p[1] == '/') {
          // The close must be exactly "</" + root + ">", with no space before ">".
          const std::string close = "</" + reader_.root_ + ">";
          if (static_cast<size_t>(end - p) < close.size()) return more(p);
          if (std::string_view(p, close.size()) != close) {
            failed_ = true;
            break;
          }
          p += close.size();
          state_ = State::kAfterRoot;
          break;
        }
        bool closed = false;
        const Step step = Element(p, end, reader_.record_, reader_.record_fields_, record_, closed);
        if (step == Step::kMore) return more(item);
        // A record with content, opened by ">" instead of "/>", is not the plain form.
        if (step == Step::kFail || !closed) {
          failed_ = true;
          break;
        }
        if (on_record_) on_record_(record_);
        break;
      }
      // The state persists across calls, so trailing bytes in later pieces are checked too.
      case State::kAfterRoot:
        while (p < end && IsSpace(*p)) ++p;
        if (p != end) failed_ = true;
        return p;
    }
  }
  return p;
}

// --- the reader -----------------------------------------------------------------

XmlRecordReader::XmlRecordReader(std::string root, std::vector<std::string> root_fields, std::string record,
                                 std::vector<std::string> record_fields)
    : root_(std::move(root)),
      record_(std::move(record)),
      root_fields_(std::move(root_fields)),
      record_fields_(std::move(record_fields)) {}

// The whole input is one final piece, so any need for more bytes fails the scan; this path never
// answers kUnreadable.
XmlRecordReader::Result XmlRecordReader::ReadBytes(std::string_view bytes, const Handler& on_root,
                                                   const Handler& on_record) {
  Scan scan(*this, on_root, on_record);
  scan.Feed(bytes.data(), bytes.data() + bytes.size(), true);
  return !scan.Failed() && scan.Finished() ? Result::kRead : Result::kOtherForm;
}

XmlRecordReader::Result XmlRecordReader::Read(const std::filesystem::path& path, const Handler& on_root,
                                              const Handler& on_record) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::kUnreadable;
  Scan scan(*this, on_root, on_record);
  // A piece at a time: what a record left unfinished moves to the front and
  // the next piece follows it.
  std::string buffer;
  // kept counts the bytes of an unfinished element carried from the last piece, at the buffer's
  // front.
  size_t kept = 0;
  uint64_t total = 0;
  for (;;) {
    // A record longer than a piece is scanned again from its start with the
    // next one: the pieces grow with it, so a huge one costs a few scans.
    const size_t want = std::max(kChunk, kept);
    // Example: a 600 KiB record at the start of a piece leaves kept = 256 KiB, so the buffer
    // becomes 512 KiB. Still unfinished, kept is 512 KiB and want is 512 KiB, so the buffer
    // becomes 1 MiB, where the record completes.
    if (buffer.size() < kept + want) buffer.resize(kept + want);
    in.read(buffer.data() + kept, static_cast<std::streamsize>(want));
    // bad() marks a real read error; reaching the end sets only eof and fail, which the short
    // count below covers.
    if (in.bad()) return Result::kUnreadable;
    const size_t got = static_cast<size_t>(in.gcount());
    total += got;
    // The count grows as bytes arrive, so a file is refused as soon as it passes 2 GiB.
    if (total > kMaxFileSize) return Result::kUnreadable;
    // A file whose size is a multiple of want ends on the following read, which returns 0 bytes.
    const bool at_end = got < want;
    const char* begin = buffer.data();
    const char* end = begin + kept + got;
    // The handlers run inside Feed while the record's pointers into buffer are still valid; the
    // move and any resize that follow would leave them dangling.
    const char* rest = scan.Feed(begin, end, at_end);
    if (scan.Failed()) return Result::kOtherForm;
    // After the last piece, only a fully closed root counts as read.
    if (at_end) return scan.Finished() ? Result::kRead : Result::kOtherForm;
    kept = static_cast<size_t>(end - rest);
    // Source and destination can overlap, hence memmove.
    std::memmove(buffer.data(), rest, kept);
  }
}

}  // namespace lyravox
