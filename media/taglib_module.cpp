/*
 * Loads the TagLib module on its first use and gives the module a byte source over the program's
 * TextFileReader.
 */
#include "media/taglib_module.h"

#include <cstdio>

#include "io/text_file_reader.h"
#include "platform/text/encoding.h"

namespace lyravox {

const TagLibModule* TagLibrary() {
  // The static initialiser runs once, so a failed load stays null for the process. The ANSI code
  // page is passed right after loading, before any read can use the string handlers.
  static const TagLibModule* const module = [] {
    const TagLibModule* m = LoadModuleTable<TagLibModule>("TagLib (tags of MP4, Opus, WAV, AIFF; writing tags)");
    if (m) m->use_ansi_encoding(AnsiCodePage().c_str());
    return m;
  }();
  return module;
}

size_t ReaderByteSource::Read(uint8_t* buffer, size_t size) { return file_.Read(buffer, size); }

bool ReaderByteSource::Seek(int64_t offset, int origin) {
  // Any origin other than SEEK_CUR or SEEK_END counts as SEEK_SET.
  const SeekOrigin o = origin == SEEK_CUR ? SeekOrigin::kCurrent : origin == SEEK_END ? SeekOrigin::kEnd : SeekOrigin::kBegin;
  return file_.Seek(offset, o);
}

int64_t ReaderByteSource::Tell() { return file_.Tell(); }

int64_t ReaderByteSource::Size() { return file_.Size(); }

}  // namespace lyravox
