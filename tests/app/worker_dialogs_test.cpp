// The worker's dialog filters as the platform's dialogs read them.
#include "app/worker_dialogs.h"

#include <gtest/gtest.h>

namespace lyravox {
namespace {

TEST(DialogFilter, PatternsApartBySpacesInTheLastParentheses) {
  const std::vector<FileFilter> filters = {
      {u"全部支持格式", u"*.mp3;*.wav"},
      {u"MP3 音频文件 (*.mp1; *.mp2; *.mp3)", u"*.mp1;*.mp2;*.mp3"},
      {u"所有文件 (*.*)", u"*.*"},
  };
  EXPECT_EQ(DialogFilter(filters),
            u"全部支持格式 (*.mp3 *.wav);;MP3 音频文件 (*.mp1  *.mp2  *.mp3);;所有文件 (*.*)");
  EXPECT_EQ(DialogFilter({}), u"");
}

TEST(DialogFilter, TheWorkersAudioFiltersAllNameTheirPatterns) {
  const std::u16string all = DialogFilter(AudioFileFilters());
  EXPECT_NE(all.find(u"*.flac"), std::u16string::npos);
  EXPECT_EQ(all.find(u';' + std::u16string(u"*")), std::u16string::npos);  // no ";*" left inside a group
}

}  // namespace
}  // namespace lyravox
