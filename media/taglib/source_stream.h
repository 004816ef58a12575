#pragma once
// TagLib's stream interface over the program's byte source, read-only.
#include <taglib/tiostream.h>

#include "media/taglib_module.h"

namespace lyravox::taglib {

class SourceStream : public TagLib::IOStream {
 public:
  explicit SourceStream(TagByteSource& source) : source_(source) {}

  TagLib::FileName name() const override { return ""; }
  // Never more than the file holds from here: a lying size in a tag must not
  // make TagLib allocate for data that is not there.
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position p) override;
  long tell() const override;
  long length() override;
  void truncate(long) override {}

 private:
  TagByteSource& source_;
};

}  // namespace lyravox::taglib
