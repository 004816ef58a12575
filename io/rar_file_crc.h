#pragma once
// The CRC-32 that RAR file headers record for each member. libarchive does not
// check it for stored members, so the member reader checks it itself.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lyravox {

// One element per file header, in archive order (RAR 2.9 and RAR 5); nothing
// for a member without a usable CRC (split members, RAR 5 BLAKE2 hashes). The
// walk stops quietly at the first header it cannot read.
std::vector<std::optional<uint32_t>> RarFileCrcs(std::u16string_view archive);

}  // namespace lyravox
