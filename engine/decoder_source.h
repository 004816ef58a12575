#pragma once
// The program's own source filter: opens a file (or an archive member, decoded
// from memory) with the decoder its extension names and pushes the decoder's
// PCM into the graph.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/text_file_reader.h"
#include "engine/decoder.h"
#include "engine/source_filter.h"

namespace lyravox {

class DecoderSource : public SourceFilter {
 public:
  // result: kSOk; kEFail when no decoder could open the file, or when it is
  // really ASF (then info gets name "WMA" and code 10 so that the graph takes
  // the ASF route); kEOutOfMemory. On failure info keeps what it held before,
  // apart from the ASF marks.
  DecoderSource(HRESULT* result, StreamInfo* info, std::u16string_view path, std::u16string_view package = {});
  ~DecoderSource() override;

  DecoderType decoder_type() const { return type_; }
  const Decoder* decoder() const { return decoder_.get(); }
  const WaveFormat& format() const { return format_; }

  HRESULT GetMediaType(int position, MediaType* type) override;
  HRESULT CheckMediaType(const MediaType& type) override;
  void OnThreadStartPlay() override;
  // Up to the sample's size, clipped at the decoder's length; kEAbort when
  // nothing more comes.
  HRESULT FillBuffer(MediaSample* sample) override;

  int64_t Duration() override;
  // kSOk when the decoder moved; kEFail when it refused (it stays where it
  // was). An MP3 decoder that refuses is replaced by a fresh one that starts
  // again from the beginning: kSFalse.
  HRESULT ChangeStart(int64_t start) override;
  int64_t start() const { return start_; }

 private:
  HRESULT Open(std::u16string_view path, std::u16string_view package);
  void Reopen();

  StreamInfo* info_;
  TextFileReader reader_;
  std::unique_ptr<Decoder> decoder_;
  DecoderType type_ = kDecoderNone;
  WaveFormat format_;
  int64_t duration_ = 0;  // 100 ns
  int64_t start_ = 0;
  int64_t stop_ = 0;
  bool discontinuity_ = true;
};

}  // namespace lyravox
