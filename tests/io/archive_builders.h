#pragma once
// Archives built by the tests themselves, so any member can be packed: ZIP
// through minizip's writer, RAR4 "stored" archives by a small writer of our own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lyravox::test {

struct ArchiveItem {
  ArchiveItem(std::string n, std::string d) : name(std::move(n)), data(std::move(d)) {}
  std::string name;  // bytes as stored in the archive
  std::string data;
  bool encrypted = false;                // RAR: the password flag; ZIP: traditional encryption
  bool utf8_name = false;                // ZIP: general purpose bit 11
  bool deflate = true;                   // ZIP: deflated or stored
  std::optional<uint32_t> declared_size; // RAR: a lying unpacked size
};

// A RAR 2.9 ("RAR4") archive with every member stored (method 0x30), header
// CRCs and file CRCs filled in; solid sets the main header's solid flag.
std::string MakeStoredRar4(const std::vector<ArchiveItem>& items, bool solid = false);

// Writes a ZIP archive with minizip; false when it could not be written.
bool MakeZip(const std::filesystem::path& path, const std::vector<ArchiveItem>& items);

}  // namespace lyravox::test
