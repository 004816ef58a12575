/*
 * Wraps pugixml behind XmlDocument and XmlElement, an element holding a raw node pointer whose
 * storage the document owns. Elements build the tree and read attributes, turning UTF-16 values
 * into UTF-8 and parsing numbers and booleans strictly; attribute lookup resumes where the
 * previous one ended. Paths are slash-separated element names walked one level at a time, and a
 * document path begins with the root's own name. LoadFromBytes accepts only one root element
 * without stray text, and SaveToString writes its own declaration before the unformatted tree.
 */
#include "io/xml_document.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

// Rebuilds a pugixml handle around the raw node an XmlElement holds.
pugi::xml_node Node(pugi::xml_node_struct* raw) { return pugi::xml_node(raw); }

// pugixml takes NUL-terminated names, so a view is copied into a string first.
std::string Key(std::string_view name) { return std::string(name); }

// Only space, tab, CR and LF are trimmed.
std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Plain decimal with an optional sign; anything else, or a value outside the
// type's range, is not a number.
template <typename T>
bool ParseDecimal(std::string_view text, T& out) {
  // Example: " -40 " as int16_t is trimmed, takes the sign, parses 40 and, being within 32768,
  // gives -40; "40000" fails the range check and "4x" the digit check.
  text = TrimAscii(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Only digits may follow the sign, which also rejects a second sign.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // Parse the magnitude wide, then range-check with the sign.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (negative) {
    // For signed T the limit is the size of min(), one more than max(); for unsigned T min() is 0,
    // so only "-0" passes.
    const uint64_t limit = static_cast<uint64_t>(-(static_cast<int64_t>(std::numeric_limits<T>::min())));
    if (std::numeric_limits<T>::is_signed ? magnitude > limit : magnitude != 0) return false;
    out = static_cast<T>(-static_cast<int64_t>(magnitude));
  } else {
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(magnitude);
  }
  return true;
}

// Example: " TRUE " gives true, "0.0" false and "2" true; "yes" and an empty value fail.
bool ParseBool(std::string_view text, bool& out) {
  text = TrimAscii(text);
  if (EqualsIgnoringAsciiCase(text, "true")) { out = true; return true; }
  if (EqualsIgnoringAsciiCase(text, "false")) { out = false; return true; }
  if (text.empty()) return false;
  // Any number: non-zero is true.
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(copy.c_str(), &end);
  // The whole text must be consumed by strtod.
  if (end != copy.c_str() + copy.size()) return false;
  // "nan"/"inf" spelled out are not numbers for this purpose.
  for (char c : copy)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
  out = v != 0;
  return true;
}

// Empty pieces are dropped: "/a//b/" gives a and b.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Children of the start nodes named by each path step in turn; level by level so
// the result keeps document order.
std::vector<pugi::xml_node> Walk(std::vector<pugi::xml_node> current, const std::vector<std::string_view>& steps,
                                 size_t first_step, bool single) {
  // Stops as soon as a level finds nothing.
  for (size_t s = first_step; s < steps.size() && !current.empty(); ++s) {
    const std::string name(steps[s]);
    const bool last = s + 1 == steps.size();
    std::vector<pugi::xml_node> next;
    for (const auto& node : current) {
      for (pugi::xml_node child = node.child(name.c_str()); child; child = child.next_sibling(name.c_str())) {
        next.push_back(child);
        // With single, the first node the last step matches is returned at once.
        if (last && single) return next;
      }
    }
    current = std::move(next);
  }
  return current;
}

std::vector<XmlElement> ToElements(const std::vector<pugi::xml_node>& nodes) {
  std::vector<XmlElement> out;
  out.reserve(nodes.size());
  // Each element keeps only the raw node, so it is usable only while its document lives.
  for (const auto& n : nodes) out.emplace_back(n.internal_object());
  return out;
}

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  // pugixml calls this for each piece of output; it only appends.
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

}  // namespace

// Like the members below, gives an empty result or does nothing on a null element.
std::string XmlElement::Name() const { return node_ ? std::string(Node(node_).name()) : std::string(); }

XmlElement XmlElement::AppendElement(std::string_view name) {
  if (!node_) return XmlElement();
  // The new element goes after any existing children.
  return XmlElement(Node(node_).append_child(Key(name).c_str()).internal_object());
}

void XmlElement::AppendText(std::string_view text) {
  if (!node_) return;
  // Text is added as a pcdata child; with raw output these children are the only layout saved.
  Node(node_).append_child(pugi::node_pcdata).set_value(Key(text).c_str());
}

void XmlElement::SetAttribute(std::string_view name, std::u16string_view value) {
  SetAttributeUtf8(name, Utf16ToUtf8(value));
}

void XmlElement::SetAttributeUtf8(std::string_view name, std::string_view value) {
  if (!node_) return;
  pugi::xml_node n = Node(node_);
  const std::string key = Key(name);
  pugi::xml_attribute a = n.attribute(key.c_str());
  // An existing attribute is overwritten in place; a new one is appended last.
  if (!a) a = n.append_attribute(key.c_str());
  a.set_value(std::string(value).c_str());
}

void XmlElement::SetAttribute(std::string_view name, int16_t value) { SetAttributeUtf8(name, std::to_string(value)); }
void XmlElement::SetAttribute(std::string_view name, int32_t value) { SetAttributeUtf8(name, std::to_string(value)); }
void XmlElement::SetAttribute(std::string_view name, uint32_t value) { SetAttributeUtf8(name, std::to_string(value)); }
// Written as true/false, which ParseBool reads back.
void XmlElement::SetAttribute(std::string_view name, bool value) { SetAttributeUtf8(name, value ? "true" : "false"); }

pugi::xml_attribute XmlElement::Find(std::string_view name) const {
  if (!node_) return {};
  // Readers ask for a record's attributes in the order they were written:
  // each search starts after the last one found, so a long list of records
  // is read without comparing every name with every other.
  char key[64];
  // A name of 64 bytes or more is looked up from the first attribute, without the hint.
  if (name.size() >= sizeof key) return Node(node_).attribute(Key(name).c_str());
  std::memcpy(key, name.data(), name.size());
  key[name.size()] = 0;
  pugi::xml_attribute hint(hint_);
  // pugixml starts the search at the hint and sets it to the attribute after the match.
  pugi::xml_attribute a = Node(node_).attribute(key, hint);
  // Stored from a const method, so one element object carries the hint across all its lookups.
  hint_ = hint.internal_object();
  return a;
}

std::optional<std::u16string> XmlElement::Attribute(std::string_view name) const {
  pugi::xml_attribute a = Find(name);
  if (!a) return std::nullopt;
  // Values are held as UTF-8 and returned as UTF-16.
  return Utf8ToUtf16(a.value());
}

bool XmlElement::GetAttribute(std::string_view name, std::u16string& out) const {
  auto v = Attribute(name);
  if (!v) return false;
  out = std::move(*v);
  return true;
}

bool XmlElement::GetAttribute(std::string_view name, CompactText& out) const {
  auto v = Attribute(name);
  if (!v) return false;
  out = *v;
  return true;
}

namespace {
template <typename T>
bool GetNumber(std::string_view text, T& out) {
  // out is written only on success, so the caller's value survives a missing or malformed
  // attribute.
  T v{};
  if (!ParseDecimal(text, v)) return false;
  out = v;
  return true;
}
template <typename T>
bool GetNumber(pugi::xml_attribute a, T& out) {
  // A missing attribute fails without parsing.
  return a && GetNumber(std::string_view(a.value()), out);
}
}  // namespace

bool ParseXmlNumber(std::string_view text, int16_t& out) { return GetNumber(text, out); }
bool ParseXmlNumber(std::string_view text, int32_t& out) { return GetNumber(text, out); }
bool ParseXmlNumber(std::string_view text, uint32_t& out) { return GetNumber(text, out); }

bool XmlElement::GetAttribute(std::string_view name, int16_t& out) const { return GetNumber(Find(name), out); }
bool XmlElement::GetAttribute(std::string_view name, int32_t& out) const { return GetNumber(Find(name), out); }
bool XmlElement::GetAttribute(std::string_view name, uint32_t& out) const { return GetNumber(Find(name), out); }

bool XmlElement::GetAttribute(std::string_view name, bool& out) const {
  pugi::xml_attribute a = Find(name);
  if (!a) return false;
  bool v = false;
  if (!ParseBool(a.value(), v)) return false;
  out = v;
  return true;
}

XmlElement XmlElement::SelectSingle(std::string_view path) const {
  if (!node_) return XmlElement();
  auto steps = SplitPath(path);
  // A path of only slashes selects nothing.
  if (steps.empty()) return XmlElement();
  // Element paths start at the element's children: "a/b" from X finds X's a children, then their b
  // children.
  auto found = Walk({Node(node_)}, steps, 0, true);
  return found.empty() ? XmlElement() : XmlElement(found.front().internal_object());
}

std::vector<XmlElement> XmlElement::SelectNodes(std::string_view path) const {
  if (!node_) return {};
  auto steps = SplitPath(path);
  if (steps.empty()) return {};
  return ToElements(Walk({Node(node_)}, steps, 0, false));
}

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlElement XmlDocument::CreateRoot(std::string_view name) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  doc_->reset();
  pugi::xml_node decl = doc_->append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  return XmlElement(doc_->append_child(Key(name).c_str()).internal_object());
}

XmlElement XmlDocument::Root() const {
  if (!doc_) return XmlElement();
  pugi::xml_node root = doc_->document_element();
  return root ? XmlElement(root.internal_object()) : XmlElement();
}

bool XmlDocument::LoadFromBytes(std::string_view bytes) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  // parse_fragment lets text or several elements sit at the top level so the loop below can see
  // them; r still fails on malformed markup.
  pugi::xml_parse_result r = doc_->load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment);
  // Parsed as a fragment so that stray text beside the root shows; a document
  // has exactly one root element and nothing but markup beside it.
  int elements = 0;
  bool stray_text = false;
  for (pugi::xml_node n = doc_->first_child(); n; n = n.next_sibling()) {
    elements += n.type() == pugi::node_element;
    stray_text = stray_text || n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
  }
  // A failed load empties the document, so Root then gives a null element.
  if (!r || elements != 1 || stray_text) {
    doc_->reset();
    return false;
  }
  return true;
}

bool XmlDocument::Load(const std::filesystem::path& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    // A file that cannot be read empties the document as a failed parse does.
    if (doc_) doc_->reset();
    return false;
  }
  return LoadFromBytes(*bytes);
}

std::string XmlDocument::SaveToString() const {
  // The declaration is written even when there is no document.
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (!doc_) return out;
  StringWriter writer(out);
  // Our own declaration goes first; the rest is written as built, so the text
  // nodes that callers append are the only layout.
  for (pugi::xml_node n = doc_->first_child(); n; n = n.next_sibling()) {
    // A declaration already in the tree is skipped so the output has only the one written above.
    if (n.type() == pugi::node_declaration) continue;
    // format_raw adds no indentation or line breaks.
    n.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  }
  return out;
}

bool XmlDocument::Save(const std::filesystem::path& path) const { return WriteFileAtomically(path, SaveToString()); }

XmlElement XmlDocument::SelectSingle(std::string_view path) const {
  // Collects every match and keeps the first, where XmlElement::SelectSingle stops at the first.
  auto all = SelectNodes(path);
  return all.empty() ? XmlElement() : all.front();
}

std::vector<XmlElement> XmlDocument::SelectNodes(std::string_view path) const {
  XmlElement root = Root();
  if (!root) return {};
  auto steps = SplitPath(path);
  // Example: "settings/player/volume" on a document whose root is settings walks player, then
  // volume, from the root; a root with any other name selects nothing.
  if (steps.empty() || steps[0] != root.Name()) return {};
  return ToElements(Walk({Node(root.raw())}, steps, 1, false));
}

}  // namespace lyravox
