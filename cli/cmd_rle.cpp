// rle decode IN.rle OUT.png | rle encode IN.png OUT.rle: the skin artwork workflow.
#include <iostream>

#include "cli/cli.h"
#include "gfx/image_file.h"
#include "gfx/rle_image.h"
#include "gfx/surface.h"
#include "platform/fs/paths.h"

namespace lyravox::cli {
namespace {

// The same text serves as the usage message and as the registered help for the command.
constexpr const char* kUsage = "rle decode IN.rle OUT.png | rle encode IN.png OUT.rle";

// Views the string's bytes as unsigned without copying, so the span is valid only while the string
// lives unchanged.
std::span<const uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int RunRle(const std::vector<std::string>& args) {
  // Needs exactly a mode and two paths; any other count, or a mode other than decode or encode, is
  // a usage error.
  if (args.size() != 3 || (args[0] != "decode" && args[0] != "encode")) return BadUsage(kUsage);
  const fs::path in = fs::u8path(args[1]), out = fs::u8path(args[2]);
  // Input is capped at 256 << 20 = 268435456 bytes; a larger or unreadable file fails here.
  auto bytes = ReadWholeFile(in, size_t{256} << 20);
  if (!bytes) return Fail("cannot read " + args[1]);
  Surface image;
  std::string result;
  if (args[0] == "decode") {
    size_t consumed = 0;
    if (!DecodeRle(Span(*bytes), image, &consumed)) return Fail("not a valid RLE image: " + args[1]);
    auto png = SurfaceToPng(image);
    if (!png) return Fail("cannot encode PNG");
    result = std::move(*png);
  } else {
    if (!SurfaceFromImageFile(Span(*bytes), image)) return Fail("cannot decode image: " + args[1]);
    result = EncodeRle(image);
  }
  // The output file is written only after the whole conversion has succeeded.
  if (!WriteFileAtomically(out, result)) return Fail("cannot write " + args[2]);
  // Reports the image's width, height and alpha flag and the number of bytes written, as one JSON
  // line.
  std::cout << JsonObject()
                   .Add("width", image.Width())
                   .Add("height", image.Height())
                   .Add("alpha", image.HasAlpha())
                   .Add("bytes", static_cast<int64_t>(result.size()))
                   .Str()
            << "\n";
  return 0;
}

const Registration kRle("rle", kUsage, RunRle);

}  // namespace
}  // namespace lyravox::cli
