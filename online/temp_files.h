#pragma once
// Files of the online workers in the temporary folder. The folder is shared
// with other users, so every name is reserved with an exclusive create before
// a download writes to it: nobody can plant a link under a name we are about
// to write.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lyravox {

// The millisecond tick count that temporary names are made from.
uint64_t TickCount();

// A new, empty file (mode 0600) named prefix, number in lower-case hex with at
// least min_digits digits, extension; when that name is taken the next numbers
// are tried. Nothing when no name could be reserved.
std::optional<std::filesystem::path> ReserveTempFile(std::string_view prefix, uint64_t number, int min_digits,
                                                     std::string_view extension);
// prefix + extension itself when it is free, else as ReserveTempFile with the
// tick count.
std::optional<std::filesystem::path> ReserveFixedTempFile(std::string_view prefix, std::string_view extension);

// Deletes a download's target and its resume side file.
void RemoveDownload(const std::filesystem::path& target);

}  // namespace lyravox
