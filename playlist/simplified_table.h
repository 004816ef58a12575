#pragma once
// Traditional to simplified Chinese, code unit for code unit (generated from
// OpenCC's character dictionary by tools/pinyin/make_tables.py), sorted by the
// traditional character.
#include <cstddef>

namespace lyravox {

extern const char16_t kTraditionalToSimplified[][2];
extern const size_t kTraditionalToSimplifiedCount;

}  // namespace lyravox
