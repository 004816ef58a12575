/*
 * Checks picture decoding and the order in which LoadPictures looks for a track's pictures.
 * ColourOf names the colour at a picture's centre, so each fixture can be recognised after
 * decoding has resized it. The fixture points the data root at a temporary folder and gives the
 * track its tags. Put copies fixture files into place, and Found runs LoadPictures and lists each
 * result's source, relative to that folder, next to its colour. The tests trace which step of the
 * album picture, local folder, artist picture and archive search supplies each picture.
 */
#include <gtest/gtest.h>

#include "lyrics/picture_decoding.h"
#include "lyrics/picture_search.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

// "red", "green", "blue", "yellow" or "?" from the centre pixel.
std::string ColourOf(const Surface& s) {
  // The pixel is read as packed 0xRRGGBB in the low 24 bits, sampled at the centre.
  const uint32_t p = s.Pixel(s.Width() / 2, s.Height() / 2);
  // A channel counts as lit above 0xA0, so colours that lossy decoding has shifted a little from
  // full strength are still recognised.
  const bool r = ((p >> 16) & 0xFF) > 0xA0, g = ((p >> 8) & 0xFF) > 0xA0, b = (p & 0xFF) > 0xA0;
  if (r && g && !b) return "yellow";
  if (r && !g && !b) return "red";
  if (!r && g && !b) return "green";
  if (!r && !g && b) return "blue";
  return "?";
}

TEST(PictureDecoding, NormalisesTheLongerSideTo256) {
  struct Case {
    const char* file;
    int width, height;
    const char* colour;
  };
  // The longer side becomes 256 and the other side keeps the ratio: 64x32 gives 256x128, 32x64
  // gives 128x256, a square 40x40 is scaled up to 256x256, and 600x300 is scaled down to 256x128.
  for (const Case& c : {Case{"red-64x32.jpg", 256, 128, "red"}, Case{"green-32x64.jpg", 128, 256, "green"},
                        Case{"blue-40x40.jpg", 256, 256, "blue"}, Case{"yellow-600x300.jpg", 256, 128, "yellow"}}) {
    auto picture = DecodePictureFile(U16FromPath(test::DataFile(std::string("lyrics/") + c.file)));
    ASSERT_TRUE(picture) << c.file;
    EXPECT_EQ(picture->Width(), c.width) << c.file;
    EXPECT_EQ(picture->Height(), c.height) << c.file;
    EXPECT_EQ(ColourOf(*picture), c.colour) << c.file;
  }
}

TEST(PictureDecoding, TypeComesFromTheDataNotTheName) {
  test::TempDir dir;
  // The same JPEG data sits under a .jpeg name and a .bmp name, and both must decode.
  fs::copy_file(test::DataFile("lyrics/red-64x32.jpg"), dir / "cover.jpeg");
  fs::copy_file(test::DataFile("lyrics/red-64x32.jpg"), dir / "named.bmp");
  // This file starts like a JPEG stream but holds no picture, so decoding must fail on the content
  // and not on the name. A missing file must fail the same way.
  test::WriteFile(dir / "broken.jpg", "\xFF\xD8 this is no picture");
  EXPECT_TRUE(DecodePictureFile(U16FromPath(dir / "cover.jpeg")));
  EXPECT_TRUE(DecodePictureFile(U16FromPath(dir / "named.bmp")));
  EXPECT_FALSE(DecodePictureFile(U16FromPath(dir / "broken.jpg")));
  EXPECT_FALSE(DecodePictureFile(U16FromPath(dir / "missing.jpg")));
  const std::string bytes = test::ReadFile(test::DataFile("lyrics/blue-40x40.jpg"));
  auto from_memory = DecodePictureBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(from_memory);
  EXPECT_EQ(ColourOf(*from_memory), "blue");
}

// A pointer to member lets each test switch off exactly one option while the others keep their
// defaults.
PictureOptions Without(bool PictureOptions::*option) {
  PictureOptions options;
  options.*option = false;
  return options;
}

class PictureSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    // The Album and Artist folders of the data root then lie under root_/data. TearDown clears the
    // root again so that later tests do not see this temporary folder.
    SetDataRoot(root_ / "data");
    track_.path = U16FromPath(root_ / "music/a.mp3");
    track_.artist = u"Singer";
    track_.album = u"Album";
    track_.title = u"Song";
    test::WriteFile(root_ / "music/a.mp3", "audio");
  }
  void TearDown() override { SetDataRoot({}); }

  void Put(const char* fixture, const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    // Without overwrite_existing, copy_file fails when the target already exists.
    fs::copy_file(test::DataFile(std::string("lyrics/") + fixture), root_ / rel, fs::copy_options::overwrite_existing);
  }
  // The sources of the pictures found, relative to the test folder, with their colours.
  std::vector<std::string> Found(const PictureOptions& options = {}) {
    PictureSet set;
    const bool any = LoadPictures(track_, set, options, stores_);
    // The return value of LoadPictures must agree with whether the set ended up holding any
    // picture.
    EXPECT_EQ(any, set.Count() > 0);
    std::vector<std::string> out;
    for (int i = 0; i < set.Count(); ++i) {
      std::string source = U8(set.Source(i));
      const std::string prefix = root_.path().string() + "/";
      // Sources outside the temporary folder stay as they are. Archive sources keep the form
      // "package|member".
      if (source.rfind(prefix, 0) == 0) source = source.substr(prefix.size());
      out.push_back(source + " " + ColourOf(set.Picture(i)));
    }
    return out;
  }

  using V = std::vector<std::string>;
  test::TempDir root_;
  TrackItem track_;
  ReferenceStores stores_;
};

TEST_F(PictureSearchTest, FolderJpgOverCoverJpeg) {
  EXPECT_EQ(Found(), V{});
  Put("green-32x64.jpg", "music/cover.jpeg");
  // Folder.JPG wins over cover.jpeg, and the upper-case name still matches.
  EXPECT_EQ(Found(), V{"music/cover.jpeg green"});
  Put("red-64x32.jpg", "music/Folder.JPG");
  EXPECT_EQ(Found(), V{"music/Folder.JPG red"});
}

TEST_F(PictureSearchTest, FirstDecodableJpgOfThePlainFolder) {
  // aaa.jpg does not decode and the folder named like a .jpg is not a file, so the search passes
  // over both and takes scan.JPG.
  test::WriteFile(root_ / "music/aaa.jpg", "not a picture");
  fs::create_directories(root_ / "music/folder.jpg.d.jpg");
  Put("yellow-600x300.jpg", "music/scan.JPG");
  EXPECT_EQ(Found(), V{"music/scan.JPG yellow"});
  EXPECT_EQ(Found(Without(&PictureOptions::display_local_picture)), V{});
}

TEST_F(PictureSearchTest, AlbumPictureSteps) {
  Put("green-32x64.jpg", "music/folder.jpg");
  Put("red-64x32.jpg", "data/Album/Singer - Album.jpeg");
  // Only one picture comes back, because the album step's result takes the local picture's place.
  // The steps checked here rank as follows: the track's own picture link first, then a stored
  // reference, then "artist - album.jpg", then ".jpeg".
  EXPECT_EQ(Found(), V{"data/Album/Singer - Album.jpeg red"});  // the album picture replaces the local one
  Put("blue-40x40.jpg", "data/Album/Singer - Album.jpg");
  EXPECT_EQ(Found(), V{"data/Album/Singer - Album.jpg blue"});
  Put("yellow-600x300.jpg", "data/Album/stored.jpg");
  stores_.AddAlbumPicture(track_, u"stored.jpg");
  EXPECT_EQ(Found(), V{"data/Album/stored.jpg yellow"});
  Put("red-64x32.jpg", "linked/any name.bmp");
  track_.picture = U16FromPath(root_ / "linked/any name.bmp");
  EXPECT_EQ(Found(), V{"linked/any name.bmp red"});
  // With album pictures switched off, the search falls back to the local folder picture.
  EXPECT_EQ(Found(Without(&PictureOptions::display_album_picture)), V{"music/folder.jpg green"});
}

TEST_F(PictureSearchTest, StoredPictureThatDoesNotDecodeEndsTheAlbumStep) {
  Put("blue-40x40.jpg", "data/Album/Singer - Album.jpg");
  test::WriteFile(root_ / "data/Album/broken.jpg", "not a picture");
  stores_.AddAlbumPicture(track_, u"broken.jpg");
  Put("green-32x64.jpg", "music/cover.jpg");
  // The stored reference points at a file that does not decode. "Singer - Album.jpg" is not tried
  // after that, and the local cover.jpg is used instead.
  EXPECT_EQ(Found(), V{"music/cover.jpg green"});
}

TEST_F(PictureSearchTest, ArtistPictureComesSecond) {
  Put("yellow-600x300.jpg", "data/Artist/Singer.jpeg");
  EXPECT_EQ(Found(), V{"data/Artist/Singer.jpeg yellow"});
  Put("green-32x64.jpg", "music/folder.jpg");
  // The artist picture comes after the local picture as a second entry. Within the artist step,
  // the track's link wins over a stored reference, and a stored reference wins over "artist.jpeg".
  EXPECT_EQ(Found(), (V{"music/folder.jpg green", "data/Artist/Singer.jpeg yellow"}));
  Put("blue-40x40.jpg", "data/Artist/face.jpg");
  stores_.AddArtistPicture(track_, u"face.jpg");
  EXPECT_EQ(Found(), (V{"music/folder.jpg green", "data/Artist/face.jpg blue"}));
  Put("red-64x32.jpg", "linked/artist.jpg");
  track_.artist_picture = U16FromPath(root_ / "linked/artist.jpg");
  EXPECT_EQ(Found(), (V{"music/folder.jpg green", "linked/artist.jpg red"}));
  EXPECT_EQ(Found(Without(&PictureOptions::display_artist_picture)), V{"music/folder.jpg green"});
}

TEST_F(PictureSearchTest, NamesFromTagsAreCleaned) {
  track_.artist = u"A/B";
  track_.album = u"C?";
  Put("red-64x32.jpg", "data/Album/AB - C.jpg");
  Put("blue-40x40.jpg", "data/Artist/AB.jpg");
  // "/" and "?" are dropped from the tag texts before they are used as file names.
  EXPECT_EQ(Found(), (V{"data/Album/AB - C.jpg red", "data/Artist/AB.jpg blue"}));
}

TEST_F(PictureSearchTest, ArchiveTracksNeverScanForJpg) {
  Put("album.zip", "music/album.zip");
  Put("green-32x64.jpg", "music/CD1/folder.jpg");  // on disk beside the archive: not a candidate
  track_.package = U16FromPath(root_ / "music/album.zip");
  track_.path = u"CD1/Track01.mp3";
  // For a track inside an archive, the member path is looked up inside the package. The loose
  // folder.jpg on disk next to the zip is not used.
  EXPECT_EQ(Found(), V{"music/album.zip|CD1/Folder.JPG red"});
  track_.path = u"CD2/Track01.mp3";  // CD2 holds scan.jpg only
  // CD2 holds only scan.jpg, and for an archive track a .jpg with another name is not taken.
  EXPECT_EQ(Found(), V{});
}

}  // namespace
}  // namespace lyravox
