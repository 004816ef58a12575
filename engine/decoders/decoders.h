#pragma once
// Openers of the per-format decoders. Each reads the file through the reader
// (positioned at its start), fills the StreamInfo fields its format sets, and
// returns null when its library refuses the file.
#include <memory>

#include "engine/decoder.h"

namespace lyravox {

std::unique_ptr<Decoder> OpenAacDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenApeDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenFlacDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenMpegDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenMusepackDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenVorbisDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenTakDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenTtaDecoder(TextFileReader& reader, StreamInfo* info);
std::unique_ptr<Decoder> OpenWavPackDecoder(TextFileReader& reader, StreamInfo* info);

}  // namespace lyravox
