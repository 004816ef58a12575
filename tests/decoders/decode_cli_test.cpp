// lyravox-cli decode on the own route: the StreamInfo as JSON, the frame count,
// and the PCM written as a WAV file that reads back as what the source gave.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/decoders/decode_util.h"
#include "tests/io/archive_builders.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::DataFile;
using test::Generated;
using test::TempDir;

TEST(DecodeCli, WritesTheWavAndPrintsTheStreamInfo) {
  TempDir dir;
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);  // where the TAK library goes
  struct Case {
    std::string file, json;
  } cases[] = {
      {Generated("tone440_stereo_44k.mp3").string(),
       R"({"name":"MP3","code":0,"bitrate":128,"sample_rate":44100,"channel_mode":2,"bitrate_mode":1,)"
       R"("seekable":true,"length_unknown":false,"route":"own","frames":66150})"},
      {Generated("tone880_mono_48k.flac").string(),  // rate and mode filled from the PCM format
       R"({"name":"FLAC","code":0,"bitrate":0,"sample_rate":48000,"channel_mode":4,"bitrate_mode":0,)"
       R"("seekable":true,"length_unknown":false,"route":"own","frames":48000})"},
      {Generated("tone440_raw.aac").string(),
       R"({"name":"AAC RAW","code":0,"bitrate":0,"sample_rate":44100,"channel_mode":1,"bitrate_mode":0,)"
       R"("seekable":false,"length_unknown":true,"route":"own","frames":67584})"},
      {DataFile("audio/picard-test.tak").string(),
       R"({"name":"TAK","code":0,"bitrate":)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string out;
    auto wav = dir / "out.wav";
    ASSERT_EQ(test::RunCli("decode '" + c.file + "' --out '" + wav.string() + "'", &out), 0);
    EXPECT_EQ(out.substr(0, c.json.size()), c.json);
    // The WAV holds exactly the PCM of the source.
    test::Decoded d = test::DecodeAll(c.file);
    EXPECT_TRUE(test::FfmpegPcm(wav, d.format.bits_per_sample == 8 ? "u8" : "s16le") == d.pcm);
  }
  std::string out;
  EXPECT_EQ(test::RunCli("decode '" + Generated("sweep.flac").string() + "' --seek 1000", &out), 0);
  EXPECT_NE(out.find(R"("frames":88200})"), std::string::npos) << out;
  EXPECT_EQ(test::RunCli("decode", &out), 2);
  EXPECT_EQ(test::RunCli("decode a b", &out), 2);
  unsetenv("XDG_DATA_HOME");
}

// Without the RAR module a RAR member fails to open, with one line on stderr; a
// ZIP member plays as it always does.
TEST(DecodeCli, RarMembersNeedTheRarModule) {
  TempDir dir;
  const std::string mp3 = test::ReadFile(Generated("tone440_stereo_44k.mp3"));
  test::WriteFile(dir / "a.rar", test::MakeStoredRar4({{"song.mp3", mp3}}));
  ASSERT_TRUE(test::MakeZip(dir / "a.zip", {{"song.mp3", mp3}}));
  const std::string rar = "decode song.mp3 --package '" + (dir / "a.rar").string() + "'";
  const std::string zip = "decode song.mp3 --package '" + (dir / "a.zip").string() + "'";
  std::string as_usual, out, err;
  ASSERT_EQ(test::RunCli(rar, &as_usual), 0);
  EXPECT_EQ(test::RunCliWithModulesIn(dir / "modules", rar, &out, &err), 1);
  EXPECT_EQ(err.find("LyraVox: RAR support (libarchive) is not available (liblyravox_rar.so not found)\n"), 0u) << err;
  EXPECT_EQ(test::RunCliWithModulesIn(dir / "modules", zip, &out, &err), 0);
  EXPECT_EQ(out, as_usual);
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace lyravox
