// liblyravox_rar.so: libarchive and unarr for the RAR archive members
// (io/archive_member.cpp).
#include "io/rar_module.h"

namespace lyravox {
namespace {

// The exported table opens with the module header naming and versioning it, then holds one
// function pointer for each RarModule field; aggregate initialization matches them by position, so
// this list must keep the struct's declaration order.
const RarModule kTable = {
    {RarModule::kName, RarModule::kVersion},
    &archive_read_new, &archive_read_support_format_rar, &archive_read_support_format_rar5,
    &archive_read_set_format_option, &archive_read_open_filename, &archive_read_next_header, &archive_read_data,
    &archive_read_free,
    &archive_entry_pathname_utf8, &archive_entry_pathname_w, &archive_entry_filetype, &archive_entry_hardlink,
    &archive_entry_symlink, &archive_entry_is_encrypted, &archive_entry_size_is_set, &archive_entry_size,
    &ar_open_file, &ar_close, &ar_open_rar_archive, &ar_close_archive, &ar_parse_entry, &ar_entry_get_offset,
    &ar_entry_get_name, &ar_entry_get_size, &ar_entry_uncompress,
};

}  // namespace
}  // namespace lyravox

// The only exported entry point, with C linkage so its name is not mangled; it returns the header
// at the start of the table, from which the rest of the table follows.
extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  return &lyravox::kTable.header;
}
