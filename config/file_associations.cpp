/*
 * Manages this program's file associations on freedesktop desktops. A table of page rows, expanded
 * against MediaFormats, gives one record per extension with its MIME types. Associating makes this
 * program's desktop id the default for those types in the user's mimeapps.list, clears the user's
 * defaults in desktop-specific lists, and remembers the previous default so that dissociating can
 * restore it. Before associating, InstallDesktopFiles makes sure a desktop entry and icons exist,
 * or reuses an installed entry. Each change rewrites a shared-mime-info package, so associated
 * types carry this program's icons. FileAssociations guards the executable path and the
 * previous-default list with mutex_, and TheAssociations returns the single process-wide instance.
 */
#include "config/file_associations.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>

#include "io/media_formats.h"
#include "io/xml_document.h"
#include "config/association_icons.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

// Passed to posix_spawnp so that each spawned tool inherits this process's environment.
extern char** environ;

namespace lyravox {

namespace {

// Rows with 0 and null pointers are placeholders; every loop here that walks kRows skips them by
// testing key.
constexpr AssociationRow kRows[] = {
    {1, u"AAC", u"*.aa; *.aac", u"AAC 音频文件"},
    {1, u"AC3", u"*.ac3", u"AC3 音频文件"},
    {1, u"AIFF", u"*.aif; *.aifc; *.aiff", u"AIFF 音频文件"},
    {1, u"ASF", u"*.asf", u"Microsoft Advanced Streaming Format (ASF) 音频文件"},
    {1, u"AU", u"*.au; *.snd", u"AU 音频文件"},
    {1, u"DTS", u"*.dts", u"DTS 音频文件"},
    {1, u"MIDI", u"*.rmi; *.mid; *.midi", u"MIDI 音乐文件"},
    {1, u"MP3", u"*.mp1; *.mp2; *.mp3; *.mpa; *.mp3pro", u"MP3 音频文件"},
    {1, u"MP4", u"*.mp4; *.m4a", u"MP4 音频文件"},
    {1, u"MPC", u"*.mpc; *.mp+", u"Musepack (MPC) 音频文件"},
    {1, u"OGG", u"*.ogg", u"Vorbis Ogg (OGG) 音频文件"},
    {1, u"WAV", u"*.wav", u"WAV 音频文件"},
    {1, u"WMA", u"*.wma", u"Windows Media (WMA) 音频文件"},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    {2, u"APE", u"*.ape; *.mac", u"Monkey's Audio (APE) 音频文件"},
    {2, u"FLAC", u"*.flac", u"FLAC 音频文件"},
    {2, u"TAK", u"*.tak", u"Tom's Audio Kompressor (TAK) 音频文件"},
    {2, u"TTA", u"*.tta", u"True Audio (TTA) 音频文件"},
    {2, u"WV", u"*.wv", u"Wavpack (WV) 音频文件"},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    {3, u"LVX", u"*.lvx", u"LyraVox 播放列表文件"},
    {3, u"ASX", u"*.asx", u"ASX 播放列表文件"},
    {3, u"FPL", u"*.fpl", u"Foobar2000 播放列表文件"},
    {3, u"M3U", u"*.m3u; *.m3u8", u"M3U 播放列表文件"},
    {3, u"PLS", u"*.pls", u"PLS 播放列表文件"},
    {3, u"WPL", u"*.wpl", u"Windows Media Player 播放列表文件"},
    {3, u"TTBL", u"*.ttbl", u"千千静听播放列表文件 (二进制版本)"},
    {3, u"TTPL", u"*.ttpl", u"千千静听播放列表文件"},
    {4, u"CUE", u"*.cue", u"CUE 音频索引文件"},
};

// Every extension of the page's rows, row by row; MIME types as
// shared-mime-info names them, the ones it lacks come from our own package
// (kOwnTypes, kOwnGlobs below).
const std::vector<AssociationExtension>& ExtensionTable() {
  // Built once on first call, as a function-local static, in kRows order and, within a row, in
  // MediaFormats order.
  static const std::vector<AssociationExtension> table = [] {
    std::vector<AssociationExtension> rows;
    for (const AssociationRow& row : kRows) {
      if (!row.key) continue;
      for (const MediaFormat& f : MediaFormats()) {
        if (f.association != row.key) continue;
        AssociationExtension ext{row.key, f.ext.data(), f.Icon(), {}};
        for (const char* mime : f.mime_types)
          if (mime) ext.mime_types.push_back(mime);
        rows.push_back(std::move(ext));
      }
    }
    return rows;
  }();
  return table;
}

// Types shared-mime-info does not know: (type, row key, parent type or null).
struct OwnType {
  const char* mime;
  const char16_t* key;
  const char* parent;
};
// Each own type gets a comment from its row's description, an optional parent type, a generic icon
// and one glob for each extension whose primary type is this one.
constexpr OwnType kOwnTypes[] = {
    {"audio/x-tak", u"TAK", nullptr},
    {"application/x-lyravox-playlist", u"LVX", "application/xml"},
    {"application/x-foobar2000-playlist", u"FPL", nullptr},
    {"application/x-ttbl-playlist", u"TTBL", nullptr},
    {"application/x-ttpl-playlist", u"TTPL", "application/xml"},
};
// Extensions that shared-mime-info does not list for a type it knows.
constexpr std::pair<const char*, const char*> kOwnGlobs[] = {
    {"audio/midi", "*.rmi"}, {"audio/mpeg", "*.mp1"},    {"audio/mpeg", "*.mpa"},
    {"audio/mpeg", "*.mp3pro"}, {"audio/x-ape", "*.mac"},
};

// exact compares code units; otherwise ASCII letters compare case-insensitively. The first match
// in table order is returned.
const AssociationExtension* FindExtension(std::u16string_view ext, bool exact) {
  for (const auto& row : ExtensionTable())
    if (exact ? ext == row.ext : EqualsIgnoringAsciiCase(ext, row.ext)) return &row;
  return nullptr;
}

// Unknown keys give an empty description rather than null.
const char16_t* DescriptionOf(std::u16string_view key) {
  for (const auto& row : kRows)
    if (row.key && key == row.key) return row.description;
  return u"";
}

// The only test of "ours": a desktop id that begins with "lyravox.". substr on a shorter string
// returns the whole string, so short ids simply fail the comparison.
bool StartsWithClassPrefix(std::string_view s) { return s.substr(0, 8) == "lyravox."; }

// Runs a desktop cache tool on a folder, without a shell; a missing tool is fine.
void RunTool(const char* tool, const fs::path& folder) {
  // The tool's stdout and stderr go to /dev/null, so its output never reaches this process's
  // streams.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string arg0 = tool, arg1 = folder.string();
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH, and a failed spawn is silently skipped. Otherwise the call waits
  // for the child to exit, retrying when EINTR interrupts the wait, and ignores its exit status.
  if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Writes the file when its content differs; true when it now holds text.
bool UpdateFile(const fs::path& path, const std::string& text, bool* written) {
  *written = false;
  auto old = ReadWholeFile(path, text.size() + 1);
  // Unchanged content returns true without writing and leaves written false, so the cache tools
  // rerun only after a real change.
  if (old && *old == text) return true;
  std::error_code ec;
  // Parent folders are created first; any failure shows up as a failed WriteFileAtomically.
  fs::create_directories(path.parent_path(), ec);
  if (!WriteFileAtomically(path, text)) return false;
  *written = true;
  return true;
}

// The program part of the Exec value: the program quoted the way freedesktop
// desktop entries ask, then escaped as a string value; nothing for a path that
// cannot be written.
std::optional<std::string> ExecLine(const fs::path& exe) {
  // The path is quoted and then escaped a second time. For example, a$b becomes "a\$b" after
  // quoting and "a\\$b" after escaping; '%' is doubled to "%%", and any control character makes
  // the path unusable.
  std::string quoted = "\"";
  for (char c : exe.string()) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\"";
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The per-user entry at path when it is exactly what we write for the program
// it names; an entry the user edited is left alone.
bool IsOurUserEntry(const fs::path& path) {
  auto text = ReadWholeFile(path, 1 << 16);
  if (!text) return false;
  const size_t at = text->find("\nExec=");
  if (at == std::string::npos) return false;
  // 6 is the length of "\nExec="; when the Exec line is the last one with no newline, end is npos
  // and substr takes the rest of the text.
  const size_t begin = at + 6, end = text->find('\n', begin);
  const std::string value = text->substr(begin, end - begin);
  const std::string suffix = std::string(" ") + kDesktopExecArgument;
  if (!value.ends_with(suffix)) return false;
  // The expected entry is rebuilt from the program part and compared as a whole, so an edit
  // anywhere in the file makes it not ours.
  return *text == DesktopEntryText(value.substr(0, value.size() - suffix.size()));
}

// The theme icon of a MIME type while its default application is ours (as a
// class's DefaultIcon shows only while the extension points at the class);
// empty otherwise.
std::string IconWhileAssociated(const XdgDirs& dirs, std::string_view mime) {
  // The first table row listing this type decides. The icon is returned only while the type's
  // current default application is one of ours.
  for (const auto& row : ExtensionTable()) {
    for (const char* type : row.mime_types) {
      if (mime != type) continue;
      auto app = DefaultApplication(dirs, type);
      return app && StartsWithClassPrefix(*app) ? IconThemeName(row.icon) : std::string();
    }
  }
  return {};
}

// Our MIME package; with dirs, the types whose default application is ours
// carry our icons.
std::string MimePackageText(const XdgDirs* dirs) {
  // With null dirs, no icon elements are written and the third loop is skipped;
  // InstalledMimePackageText uses this form.
  XmlDocument doc;
  XmlElement root = doc.CreateRoot("mime-info");
  root.SetAttributeUtf8("xmlns", "http://www.freedesktop.org/standards/shared-mime-info");
  std::vector<std::string> done;
  auto add_type = [&](const char* mime) {
    done.emplace_back(mime);
    root.AppendText("\n  ");
    XmlElement type = root.AppendElement("mime-type");
    type.SetAttributeUtf8("type", mime);
    return type;
  };
  auto add_child = [](XmlElement& type, const char* element, const char* attribute, const std::string& value) {
    type.AppendText("\n    ");
    type.AppendElement(element).SetAttributeUtf8(attribute, value);
  };
  auto add_icon = [&](XmlElement& type, const char* mime) {
    const std::string icon = dirs ? IconWhileAssociated(*dirs, mime) : std::string();
    if (!icon.empty()) add_child(type, "icon", "name", icon);
  };
  for (const OwnType& own : kOwnTypes) {
    XmlElement type = add_type(own.mime);
    type.AppendText("\n    ");
    type.AppendElement("comment").AppendText(U8(DescriptionOf(own.key)));
    if (own.parent) add_child(type, "sub-class-of", "type", own.parent);
    add_child(type, "generic-icon", "name", "audio-x-generic");
    add_icon(type, own.mime);
    for (const auto& row : ExtensionTable()) {
      if (row.mime_types[0] != std::string_view(own.mime)) continue;
      add_child(type, "glob", "pattern", "*." + U8(row.ext));
    }
    type.AppendText("\n  ");
  }
  for (const auto& [mime, pattern] : kOwnGlobs) {
    // kOwnGlobs is grouped by type: the first occurrence of a type emits one element holding all
    // its patterns, so audio/mpeg gets *.mp1, *.mpa and *.mp3pro together, and done stops later
    // occurrences.
    if (std::find(done.begin(), done.end(), mime) != done.end()) continue;
    XmlElement type = add_type(mime);
    add_icon(type, mime);
    for (const auto& [other, other_pattern] : kOwnGlobs)
      if (std::string_view(other) == mime) add_child(type, "glob", "pattern", other_pattern);
    type.AppendText("\n  ");
  }
  // The other associated types get our icon on top of the system's definition.
  for (const auto& row : dirs ? ExtensionTable() : std::vector<AssociationExtension>()) {
    for (const char* mime : row.mime_types) {
      // Types already emitted above are skipped, and so are types whose default is not ours, which
      // leaves the system's definition untouched.
      if (std::find(done.begin(), done.end(), mime) != done.end()) continue;
      const std::string icon = IconWhileAssociated(*dirs, mime);
      if (icon.empty()) continue;
      XmlElement type = add_type(mime);
      add_child(type, "icon", "name", icon);
      type.AppendText("\n  ");
    }
  }
  root.AppendText("\n");
  return doc.SaveToString();
}

// Our MIME package as the current associations call for it; the MIME database
// is rebuilt when it changed.
bool WriteMimePackage(const XdgDirs& dirs) {
  bool written = false;
  const fs::path mime = dirs.data_home / "mime";
  if (!UpdateFile(mime / "packages" / "lyravox.xml", MimePackageText(&dirs), &written)) return false;
  // The database is rebuilt only when the package text actually changed.
  if (written) RunTool("update-mime-database", mime);
  return true;
}

}  // namespace

// Each MIME type is listed once in MimeType, in table order; the ';' after every name serves both
// as the list separator and as part of the duplicate check.
std::string DesktopEntryText(std::string_view exec) {
  std::string types;
  for (const auto& row : ExtensionTable())
    for (const char* mime : row.mime_types)
      if (types.find(std::string(mime) + ";") == std::string::npos) types += std::string(mime) + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=LyraVox\n"
         "Name[zh_CN]=LyraVox\n"
         "GenericName=Music Player\n"
         "GenericName[zh_CN]=音乐播放器\n"
         "Comment=Plays music with synchronised lyrics\n"
         "Comment[zh_CN]=播放音乐并同步显示歌词\n"
         "Keywords=music;audio;player;lyrics;playlist;\n"
         "Keywords[zh_CN]=音乐;播放器;歌词;播放列表;\n"
         "Exec=" + std::string(exec) + " " + kDesktopExecArgument + "\n"
         "Icon=lyravox\n"
         "Terminal=false\n"
         "Categories=AudioVideo;Audio;Player;\n"
         "MimeType=" + types + "\n"
         "StartupWMClass=" + kWindowClass + "\n";
}

std::string InstalledMimePackageText() { return MimePackageText(nullptr); }

// The first data directory, in dirs.data_dirs order, that holds the entry as a regular file.
std::optional<fs::path> InstalledDesktopEntry(const XdgDirs& dirs) {
  std::error_code ec;
  for (const fs::path& folder : dirs.data_dirs)
    if (fs::is_regular_file(folder / "applications" / kDesktopId, ec)) return folder / "applications" / kDesktopId;
  return std::nullopt;
}

std::span<const AssociationRow> AssociationRows() { return kRows; }
std::span<const AssociationExtension> AssociationExtensions() { return ExtensionTable(); }

void FileAssociations::SetExecutable(const fs::path& exe) {
  std::lock_guard lock(mutex_);
  executable_ = exe;
}

fs::path FileAssociations::Executable() const {
  std::lock_guard lock(mutex_);
  // When no executable was set, the file named "lyravox" in the executable's folder is used.
  return executable_.empty() ? ExecutableFolder() / "lyravox" : executable_;
}

// An extension counts as associated only when every one of its MIME types defaults to one of our
// entries; an unknown extension gives false. The environment is read again on each call.
bool FileAssociations::IsAssociated(std::u16string_view ext) const {
  const AssociationExtension* row = FindExtension(ext, false);
  if (!row) return false;
  const XdgDirs dirs = XdgDirs::FromEnvironment();
  for (const char* mime : row->mime_types) {
    auto app = DefaultApplication(dirs, mime);
    if (!app || !StartsWithClassPrefix(*app)) return false;
  }
  return true;
}

// True only when the key names at least one extension and all of its extensions are associated.
bool FileAssociations::IsKeyAssociated(std::u16string_view key) const {
  bool any = false;
  for (const auto& row : ExtensionTable()) {
    if (!EqualsIgnoringAsciiCase(key, row.key)) continue;
    any = true;
    if (!IsAssociated(row.ext)) return false;
  }
  return any;
}

bool FileAssociations::InstallDesktopFiles() {
  const XdgDirs dirs = XdgDirs::FromEnvironment();
  const fs::path apps = dirs.data_home / "applications";
  if (InstalledDesktopEntry(dirs)) {
    // The installed entry and icons serve; an entry of ours in the user's
    // folder would hide that entry under the same id.
    std::error_code ec;
    // The user copy is removed only when it matches byte for byte what we would write, and the
    // desktop cache is rebuilt only after a removal.
    if (IsOurUserEntry(apps / kDesktopId) && fs::remove(apps / kDesktopId, ec))
      RunTool("update-desktop-database", apps);
    return WriteMimePackage(dirs);
  }
  // Steps run in order and stop at the first failure: usable Exec line, icons, desktop entry, then
  // the MIME package.
  auto exec = ExecLine(Executable());
  if (!exec) return false;
  bool written = false;
  if (!InstallIcons(dirs.data_home)) return false;
  if (!UpdateFile(apps / kDesktopId, DesktopEntryText(*exec), &written)) return false;
  if (written) RunTool("update-desktop-database", apps);
  return WriteMimePackage(dirs);
}

// Callers hold mutex_. The previous default of the primary type is recorded at most once per
// extension, and only when it is not ours, so associating twice keeps the original owner.
bool FileAssociations::AssociateLocked(const XdgDirs& dirs, const AssociationExtension& row) {
  // Remember who had the extension before us, once.
  if (auto previous = DefaultApplication(dirs, row.mime_types[0]); previous && !StartsWithClassPrefix(*previous)) {
    bool listed = false;
    for (const auto& pair : previous_) listed |= (pair.key == row.ext);
    if (!listed) previous_.push_back({row.ext, Utf8ToUtf16(*previous)});
  }
  MimeAppsList user(dirs.UserMimeApps());
  for (const char* mime : row.mime_types) {
    // Our id becomes the only default, and it is taken off the removed list, where it would
    // otherwise stay excluded.
    user.Set(MimeAppsList::kDefaults, mime, {kDesktopId});
    user.RemoveId(MimeAppsList::kRemoved, mime, kDesktopId);
  }
  bool ok = user.Save();
  // A desktop's own list outranks mimeapps.list: drop the user's earlier choice
  // there, so that ours is the one in force.
  for (const auto& desktop : dirs.desktops) {
    MimeAppsList own(dirs.config_home / (desktop + "-mimeapps.list"));
    for (const char* mime : row.mime_types) own.Set(MimeAppsList::kDefaults, mime, {});
    // Save runs before the && so that every desktop list is saved even after an earlier failure.
    ok = own.Save() && ok;
  }
  return ok;
}

bool FileAssociations::DissociateLocked(const XdgDirs& dirs, const AssociationExtension& row) {
  std::string previous;
  // The loop does not stop at the first match, so among several installed entries recorded for the
  // extension, the last one is restored. With none, only our id is removed from the defaults.
  for (const auto& pair : previous_)
    if (pair.key == row.ext && IsDesktopEntryInstalled(dirs, U8(pair.value))) previous = U8(pair.value);
  MimeAppsList user(dirs.UserMimeApps());
  for (const char* mime : row.mime_types) {
    if (!previous.empty())
      user.Set(MimeAppsList::kDefaults, mime, {previous});
    else
      user.RemoveId(MimeAppsList::kDefaults, mime, kDesktopId);
  }
  bool ok = user.Save();
  for (const auto& desktop : dirs.desktops) {
    MimeAppsList own(dirs.config_home / (desktop + "-mimeapps.list"));
    for (const char* mime : row.mime_types) own.RemoveId(MimeAppsList::kDefaults, mime, kDesktopId);
    ok = own.Save() && ok;
  }
  return ok;
}

bool FileAssociations::Associate(std::u16string_view ext) {
  const AssociationExtension* row = FindExtension(ext, false);
  // InstallDesktopFiles runs before the lock, since it calls Executable, which takes mutex_
  // itself.
  if (!row || !InstallDesktopFiles()) return false;
  std::lock_guard lock(mutex_);
  const XdgDirs dirs = XdgDirs::FromEnvironment();
  const bool ok = AssociateLocked(dirs, *row);
  // The package is rewritten even when the association failed; the result is true only when both
  // steps succeeded.
  return WriteMimePackage(dirs) && ok;
}

bool FileAssociations::Dissociate(std::u16string_view ext) {
  const AssociationExtension* row = FindExtension(ext, false);
  if (!row) return false;
  std::lock_guard lock(mutex_);
  const XdgDirs dirs = XdgDirs::FromEnvironment();
  const bool ok = DissociateLocked(dirs, *row);
  return WriteMimePackage(dirs) && ok;
}

bool FileAssociations::SetKey(std::u16string_view key, bool on) {
  if (on && !InstallDesktopFiles()) return false;
  const XdgDirs dirs = XdgDirs::FromEnvironment();
  std::lock_guard lock(mutex_);
  bool ok = true;
  for (const auto& row : ExtensionTable()) {
    if (!EqualsIgnoringAsciiCase(key, row.key)) continue;
    // Every extension of the key is processed even after a failure. A key that matches nothing
    // changes no lists and returns only the package result.
    ok = (on ? AssociateLocked(dirs, row) : DissociateLocked(dirs, row)) && ok;
  }
  return WriteMimePackage(dirs) && ok;
}

std::vector<PreviousClass> FileAssociations::PreviousClasses() const {
  std::lock_guard lock(mutex_);
  return previous_;
}

// Existing keys take the new value. A new key is added only when it is an exact table extension
// that is currently ours, so records for extensions that are no longer ours are dropped. Pairs
// with an empty key or value are ignored.
void FileAssociations::LoadPreviousClasses(const std::vector<PreviousClass>& pairs) {
  std::lock_guard lock(mutex_);
  for (const auto& pair : pairs) {
    if (pair.key.empty() || pair.value.empty()) continue;
    bool found = false;
    for (auto& entry : previous_) {
      if (entry.key == pair.key) {
        entry.value = pair.value;
        found = true;
      }
    }
    if (!found && FindExtension(pair.key, true) && IsAssociated(pair.key)) previous_.push_back(pair);
  }
}

void FileAssociations::ClearPreviousClasses() {
  std::lock_guard lock(mutex_);
  previous_.clear();
}

// A function-local static, created on first use, so every caller shares one instance and one
// mutex_.
FileAssociations& TheAssociations() {
  static FileAssociations associations;
  return associations;
}

}  // namespace lyravox
