/*
 * Converts a Configuration to and from an XML document whose sections all sit under one root
 * element. Reading and writing both walk the section list in VisitConfigurationSections. For
 * reading, a SectionReader finds each named section and overlays whatever attributes it can
 * convert; for writing, a SectionWriter appends one element per section. File-association pairs
 * and the keyboard element with its hotkeys are handled by hand after that walk. Once everything
 * is loaded, ApplyClamps runs last, so fixed limits apply both to values from the file and to
 * values config already held.
 */
#include "config/configuration.h"

#include <string>

#include "io/xml_document.h"
#include "config/configuration_sections.h"
#include "config/file_associations.h"
#include "platform/fs/paths.h"

namespace lyravox {

namespace {

// Root element name: every section path is built under it, and WriteConfiguration creates it as
// the document root.
constexpr char kRoot[] = "lyravox_configuration";

// For example, SectionPath("audio") yields "lyravox_configuration/audio", the path given to
// SelectSingle and SelectNodes.
std::string SectionPath(std::string_view name) { return std::string(kRoot) + "/" + std::string(name); }

// Reading visitor: BeginSection looks up one element for the section, and each field call reads
// the attribute of the same name into the member. A missing section leaves section_ empty, so
// every read inside it is skipped and config keeps what it had.
class SectionReader {
 public:
  explicit SectionReader(const XmlDocument& doc) : doc_(doc) {}
  void BeginSection(const char* name) { section_ = doc_.SelectSingle(SectionPath(name)); }
  // Clearing section_ keeps a read outside a Begin/End pair from landing in the previous section's
  // element.
  void EndSection() { section_ = XmlElement(); }
  void Bool(const char* name, bool& v) { Read(name, v); }
  void Int(const char* name, int32_t& v) { Read(name, v); }
  void Unsigned(const char* name, uint32_t& v) { Read(name, v); }
  void Text(const char* name, std::u16string& v) { Read(name, v); }

 private:
  // One template serves all four kinds; the overload of GetAttribute chosen for T does the
  // conversion.
  template <typename T>
  void Read(const char* name, T& v) {
    if (section_) section_.GetAttribute(name, v);  // absent or unconvertible: v stays
  }
  // Held by reference, so the reader must not outlive the document passed to it.
  const XmlDocument& doc_;
  XmlElement section_;
};

// Writing visitor: each BeginSection appends an element under root_ after "\n\t", so the saved
// file has one indented section per line. Attributes then go on that element in visit order.
class SectionWriter {
 public:
  explicit SectionWriter(XmlElement root) : root_(root) {}
  void BeginSection(const char* name) {
    root_.AppendText("\n\t");
    section_ = root_.AppendElement(name);
  }
  void EndSection() { section_ = XmlElement(); }
  void Bool(const char* name, const bool& v) { section_.SetAttribute(name, v); }
  void Int(const char* name, const int32_t& v) { section_.SetAttribute(name, v); }
  void Unsigned(const char* name, const uint32_t& v) { section_.SetAttribute(name, v); }
  // Passes a view so the UTF-16 form of SetAttribute receives the text.
  void Text(const char* name, const std::u16string& v) { section_.SetAttribute(name, std::u16string_view(v)); }

 private:
  XmlElement root_;
  XmlElement section_;
};

// For example, Clamp(5, 0, 3) is 3 and Clamp(-1, 0, 3) is 0.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// What the owners' setters do with loaded values.
void ApplyClamps(Configuration& c) {
  // Each setter is fed the member's own loaded value, so whatever range rule the setter applies
  // also covers data read from the file.
  c.player.SetVolume(c.player.volume);
  c.player.SetRepeat(c.player.repeat);
  c.options.SetLoadProp(c.options.load_prop);
  c.options.SetPlaylistDisplayStyle(c.options.playlist_display_style);
  c.options.color_body = Options::CapBodyColor(c.options.color_body);
  // The window_main section stores x, y and w but no h, so the height is reset to the constant on
  // every read.
  c.windows.main.rect.h = MainWindowSettings::kHeight;
  // bright is kept in 0..3 and picsize in 64..128; for example, a stored picsize of 200 becomes
  // 128.
  c.windows.infoshow.bright = Clamp(c.windows.infoshow.bright, 0, 3);
  c.windows.infoshow.picsize = Clamp(c.windows.infoshow.picsize, 64, 128);
}

// Updates the value of every entry whose key matches and appends only when none does. With two
// file entries for one key, the later value wins and the list keeps a single entry.
void MergePreviousClass(std::vector<PreviousClass>& list, const PreviousClass& pair) {
  bool found = false;
  for (auto& entry : list) {
    if (entry.key == pair.key) {
      entry.value = pair.value;
      found = true;
    }
  }
  if (!found) list.push_back(pair);
}

}  // namespace

// Order matters: first the section walk, then the associations, the keyboard flags and the
// hotkeys, then the clamps.
void ReadConfiguration(const XmlDocument& doc, Configuration& config) {
  SectionReader reader(doc);
  VisitConfigurationSections(reader, config);

  // Pairs are merged into the associations config already holds rather than replacing them; a pair
  // missing either attribute, or with an empty key or value, is skipped.
  for (const XmlElement& e : doc.SelectNodes(SectionPath("association"))) {
    PreviousClass pair;
    if (e.GetAttribute("key", pair.key) && e.GetAttribute("value", pair.value) && !pair.key.empty() &&
        !pair.value.empty())
      MergePreviousClass(config.associations, pair);
  }

  if (XmlElement keyboard = doc.SelectSingle(SectionPath("keyboard"))) {
    keyboard.GetAttribute("multimedia", config.keys.multimedia);
    keyboard.GetAttribute("hotkey", config.keys.hotkey);
  }
  // id starts at -1, so an element without an id fails the range test; only ids in
  // 0..kHotkeyCount-1 are stored.
  for (const XmlElement& e : doc.SelectNodes(SectionPath("keyboard/hotkey"))) {
    int32_t id = -1;
    uint32_t value = 0;
    if (e.GetAttribute("id", id) && e.GetAttribute("value", value) && id >= 0 && id < kHotkeyCount)
      config.keys.hotkeys[id] = value;
  }
  ApplyClamps(config);
}

bool ReadConfigurationFile(const std::filesystem::path& file, Configuration& config) {
  XmlDocument doc;
  // When Load fails, ReadConfiguration is never reached, so config is left exactly as passed in.
  if (!doc.Load(file)) return false;
  ReadConfiguration(doc, config);
  return true;
}

XmlDocument WriteConfiguration(const Configuration& config) {
  XmlDocument doc;
  XmlElement root = doc.CreateRoot(kRoot);
  // The version is written as fixed text; ReadConfiguration never reads it back.
  root.SetAttributeUtf8("version", "1.0");
  SectionWriter writer(root);
  VisitConfigurationSections(writer, config);

  for (const PreviousClass& pair : config.associations) {
    // rfind with position 0 is a prefix test: a value such as "lyravox.x" is skipped, and so is
    // any pair with an empty key.
    if (pair.key.empty() || pair.value.rfind(u"lyravox.", 0) == 0) continue;
    root.AppendText("\n\t");
    XmlElement e = root.AppendElement("association");
    e.SetAttribute("key", std::u16string_view(pair.key));
    e.SetAttribute("value", std::u16string_view(pair.value));
  }

  root.AppendText("\n\t");
  // The keyboard element is always written, with one hotkey child for each id from 0 to
  // kHotkeyCount-1, whatever the values are.
  XmlElement keyboard = root.AppendElement("keyboard");
  keyboard.SetAttribute("multimedia", config.keys.multimedia);
  keyboard.SetAttribute("hotkey", config.keys.hotkey);
  for (int id = 0; id < kHotkeyCount; ++id) {
    keyboard.AppendText("\n\t\t");
    XmlElement hotkey = keyboard.AppendElement("hotkey");
    hotkey.SetAttribute("id", int32_t{id});
    hotkey.SetAttribute("value", config.keys.hotkeys[id]);
  }
  // Puts the keyboard's closing tag on its own indented line, and the root's closing tag after a
  // final newline.
  keyboard.AppendText("\n\t");
  root.AppendText("\n");
  return doc;
}

bool WriteConfigurationFile(const std::filesystem::path& file, const Configuration& config) {
  return WriteConfiguration(config).Save(file);
}

}  // namespace lyravox
