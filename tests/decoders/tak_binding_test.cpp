// The TAK library: provided from the resource into the data folder's System/
// folder, loaded at run time, and a clean failure when that cannot be done.
#include "engine/tak_binding.h"

#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "resources/resource.h"
#include "tests/decoders/decode_util.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::DataFile;
using test::TempDir;

// Points the data folder at a temporary folder for one test.
class DataRootScope {
 public:
  explicit DataRootScope(const std::filesystem::path& root) : old_(DataRoot()) { SetDataRoot(root); }
  ~DataRootScope() { SetDataRoot(old_); }

 private:
  std::filesystem::path old_;
};

std::string ResourceBytes() {
  auto r = FindResource("TAKDECLIB");
  return r ? std::string(reinterpret_cast<const char*>(r->data()), r->size()) : std::string();
}

TEST(TakBinding, WritesTheLibraryIntoSystemAndLoadsIt) {
  TempDir dir;
  DataRootScope scope(dir.path());
  std::string lib = ResourceBytes();
  ASSERT_GT(lib.size(), 1000u);
  EXPECT_EQ(TakLibraryPath(), dir.path() / "System" / "TAKLIB.DLL");
  test::Decoded d = test::DecodeAll(DataFile("audio/picard-test.tak"));
  ASSERT_EQ(d.open, kSOk);
  EXPECT_EQ(test::ReadFile(dir.path() / "System" / "TAKLIB.DLL"), lib);
  EXPECT_EQ(d.info.Name(), u"TAK");
  EXPECT_EQ(d.info.sample_rate, 44100);
  EXPECT_EQ(d.info.channel_mode, kStereo);
  EXPECT_GT(d.info.bitrate, 0);
  EXPECT_EQ(d.Frames(), 3652u);
}

TEST(TakBinding, ReplacesAForeignLibrary) {
  TempDir dir;
  DataRootScope scope(dir.path());
  std::string lib = ResourceBytes();
  auto path = dir.path() / "System" / "TAKLIB.DLL";
  // Of another size, and of the same size with other contents: both replaced.
  for (std::string old : {std::string("MZ not ours"), std::string(lib.size(), 'x')}) {
    test::WriteFile(path, old);
    test::Decoded d = test::DecodeAll(DataFile("audio/has-tags.tak"));
    EXPECT_EQ(d.open, kSOk);
    EXPECT_EQ(test::ReadFile(path), lib);
  }
  // Our own copy is used as it is.
  auto written = std::filesystem::last_write_time(path);
  EXPECT_TRUE(ProvideTakLibrary(path, std::span(reinterpret_cast<const uint8_t*>(lib.data()), lib.size())));
  EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

TEST(TakBinding, UnwritableDataFolderLeavesTakUnplayable) {
  TempDir dir;
  test::WriteFile(dir / "file", "a file where the data folder should be");
  DataRootScope scope(dir / "file");
  EXPECT_EQ(TakLibrary::Load(), nullptr);
  StreamInfo info;
  info.SetName(u"TAK");
  HRESULT hr = kSOk;
  DecoderSource source(&hr, &info, U16FromPath(DataFile("audio/picard-test.tak")));
  EXPECT_EQ(hr, kEFail);
  EXPECT_EQ(info.Name(), u"TAK");
}

TEST(TakBinding, TwoDecodersHoldTheirOwnReference) {
  TempDir dir;
  DataRootScope scope(dir.path());
  HRESULT hr1 = kEFail, hr2 = kEFail;
  StreamInfo i1, i2;
  auto a = std::make_unique<DecoderSource>(&hr1, &i1, U16FromPath(DataFile("audio/has-tags.tak")));
  auto b = std::make_unique<DecoderSource>(&hr2, &i2, U16FromPath(DataFile("audio/picard-test.tak")));
  ASSERT_EQ(hr1, kSOk);
  ASSERT_EQ(hr2, kSOk);
  a.reset();  // the first one closes while the second plays on
  MediaSample sample(kSourceBufferSize);
  ASSERT_EQ(b->FillBuffer(&sample), kSOk);
  EXPECT_EQ(sample.ActualDataLength(), 3652 * 4);
}

}  // namespace
}  // namespace lyravox
