// The worker's dialog filters as the platform's dialogs read them, and its
// dialogs called off at shutdown.
#include "app/worker_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/messages.h"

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

// A worker waiting for its dialog when the program ends gets "cancelled"
// (nothing chosen) without the dialog being shown, and so does one asking later.
TEST(WorkerDialogs, AWorkerWaitingAtShutdownGetsNothingChosen) {
  SetUiThread();
  const AddHooks hooks = MakeWorkerDialogs();
  std::optional<std::vector<std::u16string>> files;
  std::thread worker([&] { files = hooks.open_files(u"添加歌曲文件", AudioFileFilters()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // waiting in the queue
  StopWorkerDialogs();
  worker.join();
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->empty());
  std::optional<std::optional<std::u16string>> folder;
  std::thread later([&] { folder = hooks.choose_folder(u"选择歌曲文件夹"); });
  later.join();
  ASSERT_TRUE(folder);
  EXPECT_FALSE(*folder);
  DispatchMessages();  // the dropped requests show nothing
}

}  // namespace
}  // namespace lyravox
