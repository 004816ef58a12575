#pragma once
// The data root: where settings, playlists, lyrics and pictures live. Found at
// start-up from the pointer file in the per-user folder, else the portable
// folder beside the executable, else chosen by the user.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lyravox {

namespace fs = std::filesystem;

// The executable's folder + "LYRAVOX.DAT".
fs::path PortableDataRoot();
// DefaultDataRoot() + "UserData.url" (UTF-16LE with a byte order mark; its
// first line names the chosen root).
fs::path PointerFilePath(const fs::path& default_root);

// The first non-empty line of the pointer file that names an existing folder.
std::optional<fs::path> ReadPointerFile(const fs::path& pointer_file);
bool WritePointerFile(const fs::path& pointer_file, const fs::path& root);

// Steps 1 and 2 of the start-up search; nothing when the user has to choose.
std::optional<fs::path> FindDataRoot(const fs::path& default_root, const fs::path& portable_root);

// The choices of the data-folder dialog.
enum class DataRootChoice { kDefault, kPortable, kCustom };

struct DataRootResult {
  bool ok = false;
  std::u16string message;  // shown in the dialog when !ok
  fs::path root;           // the new data root when ok
};

inline constexpr char16_t kNoCustomFolder[] = u"还未选好自定义目录";
inline constexpr char16_t kFolderNotFound[] = u"文件目录未找到";

// A custom entry as the dialog takes it: "\" read as "/", a relative entry made
// absolute against the current folder, a trailing "/" added. Empty for an empty
// entry.
fs::path CustomRootFromText(std::u16string_view text);

// Confirms the dialog: checks or creates the candidate, writes the pointer file
// and makes the candidate the data root (SetDataRoot).
DataRootResult ConfirmDataRoot(DataRootChoice choice, std::u16string_view custom_text, const fs::path& default_root,
                               const fs::path& portable_root);
DataRootResult ConfirmDataRoot(DataRootChoice choice, std::u16string_view custom_text = {});

// Runs the data-folder dialog at first start and returns the root it settled
// (the dialog calls ConfirmDataRoot until that succeeds), or nothing when the
// user closed it or no display is available.
using DataRootDialog = std::function<std::optional<fs::path>()>;

// Start-up: the root from the pointer file or the portable folder; otherwise the
// dialog's answer; otherwise (no dialog, no display, dialog closed) the default
// root. Sets and returns the data root; the root folder itself is created.
fs::path SettleDataRoot(const DataRootDialog& dialog = {});
fs::path SettleDataRoot(const fs::path& default_root, const fs::path& portable_root, const DataRootDialog& dialog);

}  // namespace lyravox
