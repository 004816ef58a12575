/*
 * Adapts the program's TagByteSource to TagLib's read-only IOStream. Reads never ask for more than
 * the bytes left, and seeks stay inside the file. The writing calls do nothing.
 */
#include "media/taglib/source_stream.h"

#include <algorithm>
#include <cstdio>

namespace lyravox::taglib {

TagLib::ByteVector SourceStream::readBlock(unsigned long length) {
  // The bytes left from the position, or zero rather than a negative count when the position is
  // somehow past the end.
  const int64_t left = std::max<int64_t>(0, source_.Size() - source_.Tell());
  const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(length)));
  TagLib::ByteVector block(static_cast<unsigned int>(n), 0);
  const size_t got = n ? source_.Read(reinterpret_cast<uint8_t*>(block.data()), n) : 0;
  // After a short read the block shrinks, so TagLib sees only the bytes that came.
  if (got < n) block.resize(static_cast<unsigned int>(got));
  return block;
}

void SourceStream::seek(long offset, Position p) {
  const int64_t size = source_.Size();
  const int64_t base = p == Current ? source_.Tell() : p == End ? size : 0;
  int64_t target = 0;
  // Before the start the position stays, as with a file; past the end reads
  // find nothing.
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0) return;
  // A target past the end is clamped to the size: 50 from End on a 100-byte file seeks to 100.
  source_.Seek(std::min(target, size), SEEK_SET);
}

long SourceStream::tell() const { return static_cast<long>(source_.Tell()); }

long SourceStream::length() { return static_cast<long>(source_.Size()); }

}  // namespace lyravox::taglib
