#pragma once
// The platform's own file and folder dialogs, run modally on the
// user-interface thread; the windows keep painting meanwhile (the dialog's
// loop is the same event loop). No Qt types here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

// The folder chosen, or nothing when the user cancelled.
std::optional<std::u16string> ChooseFolder(std::u16string_view title, std::u16string_view start);
// One existing file; filter in the dialogs' "名称 (*.ext *.ext)" form.
std::optional<std::u16string> ChooseFile(std::u16string_view title, std::u16string_view start, std::u16string_view filter);
// Several existing files, in the dialog's order; empty when cancelled.
std::vector<std::u16string> ChooseFiles(std::u16string_view title, std::u16string_view filter);

}  // namespace lyravox
