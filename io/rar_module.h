#pragma once
// libarchive and unarr, which only RAR archives need, reached through our module
// liblyravox_rar.so the first time a RAR archive is read. The program includes
// their headers for types and constants only.
#include <archive.h>
#include <archive_entry.h>
#include <unarr.h>

#include "platform/module_loader.h"

namespace lyravox {

// The libraries' functions as their headers declare them.
struct RarModule {
  static constexpr char kName[] = "rar";
  static constexpr uint32_t kVersion = 1;
  ModuleHeader header;
  // libarchive
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_support_format_rar) read_support_format_rar;
  decltype(&archive_read_support_format_rar5) read_support_format_rar5;
  decltype(&archive_read_set_format_option) read_set_format_option;
  decltype(&archive_read_open_filename) read_open_filename;
  decltype(&archive_read_next_header) read_next_header;
  decltype(&archive_read_data) read_data;
  decltype(&archive_read_free) read_free;
  decltype(&archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&archive_entry_pathname_w) entry_pathname_w;
  decltype(&archive_entry_filetype) entry_filetype;
  decltype(&archive_entry_hardlink) entry_hardlink;
  decltype(&archive_entry_symlink) entry_symlink;
  decltype(&archive_entry_is_encrypted) entry_is_encrypted;
  decltype(&archive_entry_size_is_set) entry_size_is_set;
  decltype(&archive_entry_size) entry_size;
  // unarr (solid RAR 2.9 archives)
  decltype(&ar_open_file) open_file;
  decltype(&ar_close) close;
  decltype(&ar_open_rar_archive) open_rar_archive;
  decltype(&ar_close_archive) close_archive;
  decltype(&ar_parse_entry) parse_entry;
  decltype(&ar_entry_get_offset) entry_get_offset;
  decltype(&ar_entry_get_name) entry_get_name;
  decltype(&ar_entry_get_size) entry_get_size;
  decltype(&ar_entry_uncompress) entry_uncompress;
};

// The loaded module, or null when RAR support is not available (said once on
// stderr).
const RarModule* Rar();

}  // namespace lyravox
