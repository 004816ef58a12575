#pragma once
// Putting downloaded files into the data folders under names that come from a
// server: a name is one plain component of its folder or it is refused, and a
// stored file replaces the old one in a single rename.
#include <filesystem>
#include <string>
#include <string_view>

namespace lyravox {

// The last component of the URL's path (query and fragment left out), cleaned
// as a file name; empty when nothing usable remains (".." cleans to nothing).
std::u16string UrlFileName(std::u16string_view url);

// The text after the last dot of the URL's path when that dot follows its last
// "/"; empty otherwise.
std::u16string UrlExtension(std::u16string_view url);

// A name that stays inside a folder: not empty, not "." or "..", no separator
// and no NUL.
bool IsPlainFileName(std::u16string_view name);

// Copies source into folder under name, replacing a file of that name
// atomically (a link under that name is replaced, never followed). False for
// a name that is not plain or when the copy failed.
bool StoreFileAs(const std::filesystem::path& source, const std::filesystem::path& folder, std::u16string_view name);

// StoreFileAs under preferred, else under the URL's file name. The name used,
// or empty when both failed.
std::u16string StoreDownloadedFile(const std::filesystem::path& source, const std::filesystem::path& folder,
                                   std::u16string_view preferred, std::u16string_view url);

}  // namespace lyravox
