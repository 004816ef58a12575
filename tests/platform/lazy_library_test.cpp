#include "platform/lazy_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

// A function no library has, for a table that lacks one.
extern "C" int lyravox_no_such_function();

namespace lyravox {
namespace {

#define ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)
LYRAVOX_LAZY_TABLE(ZlibApi, ZLIB_FUNCTIONS);
LYRAVOX_LAZY_LOADER(ZlibApi, ZLIB_FUNCTIONS, Zlib, "libz.so.1", "zlib")
LYRAVOX_LAZY_LOADER(ZlibApi, ZLIB_FUNCTIONS, Missing, "liblyravox-no-such-library.so.0", "nothing")

// A library that lacks one of the table's functions is not used at all.
#define PARTLY_MISSING(X) X(zlibVersion) X(lyravox_no_such_function)
LYRAVOX_LAZY_TABLE(PartlyApi, PARTLY_MISSING);
LYRAVOX_LAZY_LOADER(PartlyApi, PARTLY_MISSING, Partly, "libz.so.1", "zlib")

TEST(LazyLibrary, BindsOnFirstUseAndRefusesWhatIsMissing) {
  const ZlibApi* z = Zlib();
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z, Zlib());  // bound once
  EXPECT_STREQ(z->zlibVersion(), zlibVersion());
  const char text[] = "LyraVox";
  EXPECT_EQ(z->crc32(0, reinterpret_cast<const Bytef*>(text), std::strlen(text)),
            crc32(0, reinterpret_cast<const Bytef*>(text), std::strlen(text)));

  EXPECT_EQ(Missing(), nullptr);
  EXPECT_EQ(Partly(), nullptr);
}

}  // namespace
}  // namespace lyravox
