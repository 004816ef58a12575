/*
 * Finds, records and sets the data root. At start-up, SettleDataRoot tries the pointer file in the
 * default root, then the portable folder beside the executable, then the dialog callback, and
 * finally falls back to the default root; it creates the chosen folder and calls SetDataRoot.
 * ConfirmDataRoot serves the dialog: it resolves the choice to a folder, writes the pointer file
 * naming it into the default root, and sets it as the data root. Every returned path goes through
 * AsFolder, so a folder compares equal with or without a trailing separator.
 */
#include "config/data_folder.h"

#include "io/text_file_reader.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

// A pointer file larger than 64 KiB is treated as absent.
constexpr size_t kMaxPointerFile = 64 * 1024;

// The folder without a trailing separator, so that paths compare equal however
// they were typed.
fs::path AsFolder(const fs::path& p) {
  fs::path n = p.lexically_normal();
  // "/data/music/" normalises to a path with an empty filename, so its parent "/data/music" is
  // used; a bare root such as "/" is kept as it is.
  if (!n.has_filename() && n.has_parent_path() && n != n.root_path()) n = n.parent_path();
  return n;
}

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  return !p.empty() && fs::is_directory(p, ec);
}

bool MakeFolder(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  // Success is judged by IsFolder afterwards, so a folder that already existed counts as made.
  return IsFolder(p);
}

}  // namespace

fs::path PortableDataRoot() { return ExecutableFolder() / "LYRAVOX.DAT"; }

fs::path PointerFilePath(const fs::path& default_root) { return default_root / "UserData.url"; }

std::optional<fs::path> ReadPointerFile(const fs::path& pointer_file) {
  // Read like any other text file: byte order mark, else UTF-8 or the ANSI code page.
  TextFileReader reader;
  if (!reader.Open(U16FromPath(pointer_file)) || reader.Size() > static_cast<int64_t>(kMaxPointerFile))
    return std::nullopt;
  std::u16string line;
  // Lines are tried in order: blank lines, relative paths and folders that do not exist are
  // skipped, and the first usable line wins.
  while (reader.ReadLine(line)) {
    line = Trim(line);
    if (line.empty()) continue;
    const fs::path folder = PathFromU16(line);
    if (folder.is_absolute() && IsFolder(folder)) return AsFolder(folder);
  }
  return std::nullopt;
}

bool WritePointerFile(const fs::path& pointer_file, const fs::path& root) {
  std::u16string line = U16FromPath(AsFolder(root));
  // A trailing '/' is always written; for example, "/home/u/Music" is stored as "/home/u/Music/",
  // and AsFolder strips it again on read.
  if (line.empty() || line.back() != u'/') line += u'/';
  // The UTF-16LE byte order mark comes first, then the encoded line, and the whole file is
  // replaced atomically.
  return WriteFileAtomically(pointer_file, "\xFF\xFE" + EncodeText(line, "UTF-16LE"));
}

std::optional<fs::path> FindDataRoot(const fs::path& default_root, const fs::path& portable_root) {
  // The pointer file takes precedence even when a portable folder also exists.
  if (auto root = ReadPointerFile(PointerFilePath(default_root))) return root;
  if (IsFolder(portable_root)) return AsFolder(portable_root);
  return std::nullopt;
}

fs::path CustomRootFromText(std::u16string_view text) {
  // After trimming, backslashes become '/'; an entry that is only whitespace yields an empty path,
  // which the caller reports as no custom folder.
  const std::u16string t = ForwardSlashes(Trim(text));
  if (t.empty()) return {};
  fs::path p = PathFromU16(t);
  if (!p.is_absolute()) {
    std::error_code ec;
    p = fs::current_path(ec) / p;
  }
  // Appending an empty name adds the trailing separator: "/a/b" becomes "/a/b/".
  return AsFolder(p) / "";
}

DataRootResult ConfirmDataRoot(DataRootChoice choice, std::u16string_view custom_text, const fs::path& default_root,
                               const fs::path& portable_root) {
  DataRootResult result;
  fs::path candidate;
  switch (choice) {
    case DataRootChoice::kDefault:
      candidate = default_root;
      // The default and portable folders are created on confirm; a custom folder is only checked,
      // never created.
      MakeFolder(candidate);
      break;
    case DataRootChoice::kPortable:
      candidate = portable_root;
      MakeFolder(candidate);
      break;
    case DataRootChoice::kCustom:
      candidate = CustomRootFromText(custom_text);
      if (candidate.empty()) {
        result.message = kNoCustomFolder;
        return result;
      }
      break;
  }
  // Covers all three choices, so a default or portable folder that could not be created is also
  // reported as not found.
  if (!IsFolder(candidate)) {
    result.message = kFolderNotFound;
    return result;
  }
  // The pointer file always lives in the default root, so that folder is created even when the
  // choice is portable or custom.
  MakeFolder(default_root);
  WritePointerFile(PointerFilePath(default_root), candidate);
  result.ok = true;
  result.root = AsFolder(candidate);
  SetDataRoot(result.root);
  return result;
}

DataRootResult ConfirmDataRoot(DataRootChoice choice, std::u16string_view custom_text) {
  return ConfirmDataRoot(choice, custom_text, DefaultDataRoot(), PortableDataRoot());
}

fs::path SettleDataRoot(const fs::path& default_root, const fs::path& portable_root, const DataRootDialog& dialog) {
  std::optional<fs::path> root = FindDataRoot(default_root, portable_root);
  // The dialog runs only when neither the pointer file nor the portable folder gave a root and a
  // callback was supplied.
  if (!root && dialog) root = dialog();
  fs::path chosen = root ? AsFolder(*root) : AsFolder(default_root);
  MakeFolder(chosen);
  SetDataRoot(chosen);
  return chosen;
}

fs::path SettleDataRoot(const DataRootDialog& dialog) {
  return SettleDataRoot(DefaultDataRoot(), PortableDataRoot(), dialog);
}

}  // namespace lyravox
