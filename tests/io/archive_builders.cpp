/*
 * Builds test archives byte by byte, so the tests control every member's name, data and flags.
 * MakeStoredRar4 assembles a RAR4 string from little-endian field writers and Block, which puts a
 * 16-bit CRC in front of each header. MakeZip drives minizip's writer one member at a time and
 * reports whether every step succeeded.
 */
#include "tests/io/archive_builders.h"

#include <zip.h>
#include <zlib.h>

namespace lyravox::test {

namespace {

// Writes the low 16 bits low byte first; Put32 is two of these calls, so every field comes out
// little-endian.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint32_t Crc32(const std::string& bytes) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A block: the low 16 bits of the CRC-32 of everything after the CRC field.
std::string Block(const std::string& after_crc) {
  std::string out;
  Put16(out, Crc32(after_crc) & 0xFFFF);
  return out + after_crc;
}

}  // namespace

std::string MakeStoredRar4(const std::vector<ArchiveItem>& items, bool solid) {
  // The layout is the seven signature bytes, the main block, one header block followed by raw data
  // per item, then the end block.
  std::string out("Rar!\x1A\x07\x00", 7);
  std::string main;
  main.push_back('\x73');
  Put16(main, solid ? 0x0008 : 0);  // flags
  // 13 counts the 2-byte CRC plus the 11 bytes written here: type 1, flags 2, size 2, reserved 2
  // and 4.
  Put16(main, 13);  // header size
  Put16(main, 0);   // reserved
  Put32(main, 0);
  out += Block(main);
  for (const auto& item : items) {
    std::string h;
    h.push_back('\x74');
    Put16(h, 0x8000 | (item.encrypted ? 0x0004 : 0));  // long block, password
    // The header size includes the CRC field: 2 for the CRC plus the 30 fixed bytes written below
    // plus the name, so a 5-byte name gives 37.
    Put16(h, static_cast<uint32_t>(32 + item.name.size()));
    Put32(h, static_cast<uint32_t>(item.data.size()));                          // packed size
    Put32(h, item.declared_size.value_or(static_cast<uint32_t>(item.data.size())));  // unpacked size
    h.push_back('\x02');                                                        // host OS: Win32
    Put32(h, Crc32(item.data));
    Put32(h, 0x5A210000);  // DOS time
    h.push_back(29);       // version needed
    h.push_back('\x30');   // method: store
    Put16(h, static_cast<uint32_t>(item.name.size()));
    Put32(h, 0x20);        // attributes: archive
    h += item.name;
    // Stored data follows its header unchanged, so the packed and unpacked sizes agree unless
    // declared_size overrides the latter.
    out += Block(h) + item.data;
  }
  std::string end;
  // The end block is 7 bytes: the CRC, the type, the flags and a size field of 7.
  end.push_back('\x7B');
  Put16(end, 0x4000);
  Put16(end, 7);
  out += Block(end);
  return out;
}

bool MakeZip(const std::filesystem::path& path, const std::vector<ArchiveItem>& items) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const auto& item : items) {
    zip_fileinfo info{};
    // The CRC is computed before writing because minizip takes it as the crcForCrypting argument,
    // which the traditional encryption header needs when a password is set.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size()));
    int r = zipOpenNewFileInZip4_64(zf, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    item.deflate ? Z_DEFLATED : 0, item.deflate ? 9 : 0, 0, -MAX_WBITS, 8,
                                    Z_DEFAULT_STRATEGY, item.encrypted ? "secret" : nullptr, crc, 0,
                                    item.utf8_name ? 0x800 : 0, 0);
    ok = ok && r == ZIP_OK;
    if (r == ZIP_OK) {
      // An empty member, such as a folder entry, skips the write and only has its entry opened and
      // closed.
      if (!item.data.empty()) ok = ok && zipWriteInFileInZip(zf, item.data.data(), static_cast<unsigned>(item.data.size())) == ZIP_OK;
      ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
  }
  // The archive is always closed so the handle is released; the result is false if any earlier
  // open, write or close failed.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

}  // namespace lyravox::test
