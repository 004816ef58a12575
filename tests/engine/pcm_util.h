#pragma once
// Cutting, joining and comparing the PCM the engine tests expect to hear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "wav_util.h"

namespace lyravox::test {

// Frames [from, to) of pcm; to is clamped to the end.
inline Pcm Slice(const Pcm& pcm, int64_t from, int64_t to) {
  Pcm out = pcm;
  to = std::min(to, pcm.frames());
  out.samples.assign(pcm.samples.begin() + from * pcm.channels, pcm.samples.begin() + to * pcm.channels);
  return out;
}

// The parts one after another, in the format of the first.
inline Pcm Concat(std::initializer_list<Pcm> parts) {
  Pcm out = *parts.begin();
  out.samples.clear();
  for (const Pcm& p : parts) out.samples.insert(out.samples.end(), p.samples.begin(), p.samples.end());
  return out;
}

// frames of silence in the format of like.
inline Pcm Silence(const Pcm& like, int64_t frames) {
  Pcm out = like;
  out.samples.assign(static_cast<size_t>(frames * like.channels), 0);
  return out;
}

// Compares frame by frame and names the first difference.
inline ::testing::AssertionResult SamePcm(const Pcm& got, const Pcm& want) {
  if (got.channels != want.channels || got.rate != want.rate)
    return ::testing::AssertionFailure() << "format " << got.rate << "/" << got.channels;
  for (size_t i = 0; i < std::min(got.samples.size(), want.samples.size()); ++i) {
    if (got.samples[i] != want.samples[i])
      return ::testing::AssertionFailure() << "frame " << i / got.channels << ": " << got.samples[i] << " != " << want.samples[i];
  }
  if (got.samples.size() != want.samples.size())
    return ::testing::AssertionFailure() << "frames " << got.frames() << " != " << want.frames();
  return ::testing::AssertionSuccess();
}

}  // namespace lyravox::test
