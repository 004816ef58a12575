// The tag editor: what "确认" takes from the fields (numbers only above 0),
// the display text rebuilt, the tag buttons of archive tracks, "取消", and
// "重读标签" on its worker without telling any window. Headless (offscreen).
#include "views/playlist/tag_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "config/options.h"
#include "gui/gui_tick.h"
#include "gui/window_snapshots.h"
#include "media/tag_reader.h"
#include "media/track.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "platform/ui/ui_loop.h"
#include "playlist/duration_scan.h"
#include "playlist/file_adder.h"
#include "views/program_events.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/program_windows.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class TagEditorTest : public ::testing::Test {
 protected:
  TagEditorTest() {
    EXPECT_TRUE(kOffscreen);
    ProcessUiEvents();
    SetUiThread();
    SetGuiClock(&clock_);
    PlaylistEntry e;
    e.title = u"晴天", e.artist = u"周杰伦", e.album = u"叶惠美", e.genre = u"Pop";
    e.year = 2003, e.track_index = 3, e.track_total = 11, e.time = 269000;
    e.path = u"/m/a.mp3";
    list_.Append(e, false);
    PlaylistEntry member = e;
    member.title = u"七里香", member.path = u"07.mp3", member.package = u"/m/album.zip";
    list_.Append(member, false);
    editor_.Create(nullptr);
  }
  ~TagEditorTest() override {
    editor_.Destroy();
    StopDurationScan();
    SetGuiClock(nullptr);
  }

  SimulatedClock clock_;
  Playlist list_;
  TagEditor editor_;
};

TEST_F(TagEditorTest, ConfirmTakesTheFieldsAndNumbersOnlyAboveZero) {
  struct Case {
    const char16_t* year;
    int16_t expected;
  };
  for (const Case& c : {Case{u"", 2003}, Case{u"0", 2003}, Case{u"1999", 1999}, Case{u"20x4", 204}}) {
    // Every case starts from the year 2003.
    TrackItem start = *list_.CopyAt(0);
    start.year = 2003;
    list_.UpdateTags(start, true);
    ASSERT_TRUE(editor_.Edit(list_, 0));
    EXPECT_EQ(editor_.field(TagEditor::kYear).text(), u"2003");
    editor_.field(TagEditor::kYear).SetText(c.year);
    editor_.field(TagEditor::kYear).on_text_changed();  // as typing does: digits only
    editor_.Confirm();
    EXPECT_EQ(list_.CopyAt(0)->year, c.expected) << "case " << c.expected;
  }
  // Text fields, the track numbers and the linked files; the display text follows.
  EXPECT_EQ(BuildDisplayText(*list_.CopyAt(0), 0), u"晴天");
  ASSERT_TRUE(editor_.Edit(list_, 0));
  editor_.field(TagEditor::kTitle).SetText(u"晴天 (Live)");
  editor_.field(TagEditor::kGenre).SetText(u"Rock");
  editor_.field(TagEditor::kTrack).SetText(u"0");  // kept
  editor_.field(TagEditor::kTotal).SetText(u"12");
  editor_.field(TagEditor::kComment).SetText(u"现场");
  editor_.lyrics_box().SetText(u"/l/晴天.lrc");
  editor_.picture_box().SetText(u"/p/cover.jpg");
  int confirmed = 0;
  editor_.on_confirmed = [&] { ++confirmed; };
  list_.SetModified(false);
  editor_.Confirm();
  const PlaylistEntry e = *list_.CopyAt(0);
  EXPECT_EQ(e.title, u"晴天 (Live)");
  EXPECT_EQ(e.genre, u"Rock");
  EXPECT_EQ(e.track_index, 3);
  EXPECT_EQ(e.track_total, 12);
  EXPECT_EQ(e.comment, u"现场");
  EXPECT_EQ(e.lyrics, u"/l/晴天.lrc");
  EXPECT_EQ(e.picture, u"/p/cover.jpg");
  EXPECT_EQ(BuildDisplayText(*list_.CopyAt(0), 0), u"晴天 (Live)");
  EXPECT_TRUE(list_.IsModified());
  EXPECT_EQ(confirmed, 1);
  EXPECT_FALSE(editor_.IsVisible());
}

TEST_F(TagEditorTest, CancelChangesNothing) {
  ASSERT_TRUE(editor_.Edit(list_, 0));
  editor_.field(TagEditor::kTitle).SetText(u"别的");
  editor_.Cancel();
  EXPECT_EQ(list_.CopyAt(0)->title, u"晴天");
  EXPECT_FALSE(editor_.Edit(list_, 5));  // no such entry
}

// The program's tag read order, chosen in the dialog, is shown at once and
// applied only by "确认"; "取消" leaves it. A file whose own tags come first
// names them and offers no order.
TEST_F(TagEditorTest, TheReadOrderShowsAndAppliesOnlyOnConfirm) {
  const int before = TagReadOrder();
  const int other = (before + 2) % 6;
  ASSERT_TRUE(editor_.Edit(list_, 0));
  EXPECT_EQ(editor_.field(TagEditor::kReadOrder).text(), TagReadOrderNames()[static_cast<size_t>(before)]);
  editor_.ChooseReadOrder(other);
  EXPECT_EQ(editor_.field(TagEditor::kReadOrder).text(), TagReadOrderNames()[static_cast<size_t>(other)]);
  EXPECT_EQ(TagReadOrder(), before);
  editor_.Cancel();
  EXPECT_EQ(TagReadOrder(), before);
  ASSERT_TRUE(editor_.Edit(list_, 0));
  EXPECT_EQ(editor_.read_order(), before);  // a new edit starts from the program's order
  editor_.ChooseReadOrder(other);
  editor_.Confirm();
  EXPECT_EQ(TagReadOrder(), other);
  EXPECT_EQ(TheOptions().load_prop, other);
  SetTagReadOrder(before);
  TheOptions().load_prop = before;

  const struct {
    const char16_t* path;
    const char16_t* shown;  // nullptr: the order's name
  } files[] = {{u"/m/b.flac", u"Vorbis 注释"}, {u"/m/c.ogg", u"Vorbis 注释"}, {u"/m/d.m4a", u"MP4"},
               {u"/m/e.wma", u"ASF"},          {u"/m/f.ape", nullptr},        {u"/m/g.mp3", nullptr}};
  for (const auto& f : files) {
    PlaylistEntry e;
    e.path = f.path;
    const int i = list_.Append(e, false);
    ASSERT_TRUE(editor_.Edit(list_, i));
    const std::u16string shown = f.shown ? f.shown : TagReadOrderNames()[static_cast<size_t>(before)];
    EXPECT_EQ(editor_.field(TagEditor::kReadOrder).text(), shown);
    editor_.ChooseReadOrder(other);  // not offered where it decides nothing
    EXPECT_EQ(editor_.read_order() == other, f.shown == nullptr);
    editor_.Cancel();
  }
}

// Every label of the first tab ends clear of its field's frame.
TEST_F(TagEditorTest, LabelsStandClearOfTheirFields) {
  for (int f = 0; f < TagEditor::kFieldCount; ++f) {
    const auto field = static_cast<TagEditor::Field>(f);
    EXPECT_GE(editor_.field(field).x - 2, TagEditor::LabelRight(field) + 4) << f;
    EXPECT_GE(editor_.field(field).width, 20) << f;
  }
}

TEST_F(TagEditorTest, TagButtonsFollowTheEntry) {
  ASSERT_TRUE(editor_.Edit(list_, 0));
  EXPECT_TRUE(editor_.reread_button().enabled);
  EXPECT_TRUE(editor_.write_button().enabled);  // an MP3 of its own
  EXPECT_EQ(editor_.field(TagEditor::kWriteType).text(), u"ID3v2.4");
  ASSERT_TRUE(editor_.Edit(list_, 1));  // inside an archive
  EXPECT_FALSE(editor_.reread_button().enabled);
  EXPECT_FALSE(editor_.write_button().enabled);
  EXPECT_FALSE(editor_.writing());
  EXPECT_EQ(editor_.field(TagEditor::kWriteType).text(), u"不写入");
  EXPECT_EQ(editor_.message(), u"压缩包中的文件不能写回标签");
  editor_.Reread();
  EXPECT_FALSE(editor_.busy());
  // The disabled controls of the first tab, and the tabs showing their own fields.
  EXPECT_FALSE(editor_.field(TagEditor::kBalance).enabled);
  EXPECT_FALSE(editor_.field(TagEditor::kGain).enabled);
  EXPECT_FALSE(editor_.field(TagEditor::kWriteType).enabled);
  EXPECT_EQ(editor_.field(TagEditor::kTitle).capacity(), 255);
  EXPECT_EQ(editor_.field(TagEditor::kYear).capacity(), 4);
  EXPECT_EQ(editor_.field(TagEditor::kTrack).capacity(), 3);
  EXPECT_EQ(editor_.field(TagEditor::kComment).capacity(), 4096);
  EXPECT_EQ(editor_.field(TagEditor::kPath).capacity(), 512);
  editor_.SelectTab(TagEditor::kPictures);
  EXPECT_FALSE(editor_.field(TagEditor::kTitle).visible);
  EXPECT_TRUE(editor_.picture_box().visible);
  EXPECT_FALSE(editor_.lyrics_box().visible);
}

TEST_F(TagEditorTest, RereadReadsTheFileAgainOnAWorkerAndTellsNobody) {
  test::TempDir dir;
  const fs::path file = dir / "a.mp3";
  fs::copy_file(test::Generated("tone440_stereo_44k.mp3"), file);
  int heard = 0;
  Subscription added = Events<EntriesAdded>().Subscribe([&](const EntriesAdded&) { ++heard; });
  Subscription progress = Events<ArchiveProgress>().Subscribe([&](const ArchiveProgress&) { ++heard; });
  SetAddNotify(true);
  PlaylistEntry e;
  e.path = U16FromPath(file);
  e.title = u"改过的标题";
  e.time = -5;
  list_.Append(e, false);
  ASSERT_TRUE(editor_.Edit(list_, 2));
  editor_.Reread();
  EXPECT_TRUE(editor_.busy());
  EXPECT_FALSE(editor_.ok_button().enabled);
  for (int i = 0; i < 3000 && editor_.busy(); ++i) {
    editor_.Tick(true);
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(editor_.busy());
  EXPECT_NE(editor_.field(TagEditor::kTitle).text(), u"改过的标题");  // the file's own title again
  EXPECT_EQ(editor_.copy().title, editor_.field(TagEditor::kTitle).text());
  EXPECT_TRUE(editor_.ok_button().enabled);
  DispatchMessages();
  EXPECT_EQ(heard, 0);  // the temporary list's additions went to nobody
  // The list itself changes only with "确认".
  EXPECT_EQ(list_.CopyAt(2)->title, u"改过的标题");
  SetAddNotify(false);
}

// Ticks the editor until it is neither busy nor loading its tabs.
void Settle(TagEditor& editor) {
  for (int i = 0; i < 5000 && (editor.busy() || !editor.content().loaded); ++i) {
    editor.Tick(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(editor.busy());
  ASSERT_TRUE(editor.content().loaded);
}

TEST_F(TagEditorTest, WritingPutsTheFieldsIntoTheFileAndTheListAgrees) {
  test::TempDir dir;
  const fs::path file = dir / "song.mp3";
  fs::copy_file(test::Generated("tags_v2.mp3"), file);
  PlaylistEntry e;
  e.path = U16FromPath(file);
  ReadTags(false, e, nullptr);
  list_.Append(e, false);
  ASSERT_TRUE(editor_.Edit(list_, 2));
  Settle(editor_);
  editor_.SetWriting(true);
  EXPECT_TRUE(editor_.write_button().checked);
  editor_.field(TagEditor::kTitle).SetText(u"写回的标题");
  editor_.field(TagEditor::kYear).SetText(u"1988");
  editor_.Confirm();
  EXPECT_TRUE(editor_.busy());
  EXPECT_FALSE(editor_.ok_button().enabled);
  Settle(editor_);
  EXPECT_FALSE(editor_.IsVisible());
  TrackItem back;
  back.path = e.path;
  ReadTags(false, back, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2);
  EXPECT_EQ(back.title, u"写回的标题");
  EXPECT_EQ(back.year, 1988);
  EXPECT_EQ(back.artist, u"Second Artist");  // not changed, not written
  EXPECT_EQ(list_.CopyAt(2)->title, u"写回的标题");
  EXPECT_EQ(list_.CopyAt(2)->year, 1988);

  // The choice stays for the next entry; a read-only file is refused in the
  // dialog, which stays open with the list unchanged.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  ASSERT_TRUE(editor_.Edit(list_, 2));
  Settle(editor_);
  EXPECT_TRUE(editor_.writing());
  editor_.Open(false, false);
  editor_.field(TagEditor::kTitle).SetText(u"不会写入");
  editor_.Confirm();
  Settle(editor_);
  EXPECT_EQ(editor_.message(), u"文件为只读，无法写回标签");
  EXPECT_TRUE(editor_.IsVisible());
  EXPECT_EQ(list_.CopyAt(2)->title, u"写回的标题");
  // Without writing, "确认" changes the list only, as always.
  editor_.SetWriting(false);
  editor_.Confirm();
  EXPECT_EQ(list_.CopyAt(2)->title, u"不会写入");
}

TEST_F(TagEditorTest, TabsShowTheRawTagsAndWhatTheInfoViewWouldShow) {
  test::TempDir dir;
  const fs::path file = dir / "song.m4a";
  fs::copy_file(test::Generated("tags.m4a"), file);
  test::WriteFile(dir / "song.lrc", "[00:01.00]第一行\n[00:00.50]序\n[00:02.00]第二行\n");
  PlaylistEntry e;
  e.path = U16FromPath(file);
  ReadTags(false, e, nullptr);
  list_.Append(e, false);
  ASSERT_TRUE(editor_.Edit(list_, 2));
  Settle(editor_);
  const TagEditorContent& c = editor_.content();
  EXPECT_TRUE(c.fields_read);
  auto has = [&](const char16_t* key, const char16_t* value) {
    return std::any_of(c.fields.begin(), c.fields.end(),
                       [&](const RawTagField& f) { return f.tag == u"MP4" && f.key == key && f.value == value; });
  };
  EXPECT_TRUE(has(u"\u00A9nam", u"标题 T"));
  EXPECT_TRUE(has(u"\u00A9ART", u"Artist A"));
  EXPECT_TRUE(std::any_of(c.fields.begin(), c.fields.end(),
                          [](const RawTagField& f) { return f.key == u"covr" && f.mime == u"image/png" && f.binary_size > 0; }));
  // No picture beside it: the cover in the tags, as the info view falls back to.
  ASSERT_EQ(c.pictures.size(), 1u);
  EXPECT_EQ(c.picture_sources[0], u"文件内嵌");
  EXPECT_EQ(c.pictures[0].Width(), TagEditorContent::kThumbnail);
  // The lyric file beside it, its lines in the order they are sung.
  EXPECT_EQ(c.lyric_source, U16FromPath(dir / "song.lrc"));
  EXPECT_EQ(c.lyric_lines, (std::vector<std::u16string>{u"序", u"第一行", u"第二行"}));
  editor_.SelectTab(TagEditor::kTags);
  EXPECT_TRUE(editor_.fields_list().visible);
  editor_.SelectTab(TagEditor::kProperties);
  EXPECT_FALSE(editor_.fields_list().visible);
}

TEST_F(TagEditorTest, ConfirmAfterRereadTakesTheTagsAndKeepsTheEntrysOwnLinks) {
  test::TempDir dir;
  const fs::path file = dir / "a.mp3";
  fs::copy_file(test::Generated("tone440_stereo_44k.mp3"), file);
  PlaylistEntry e;
  e.path = U16FromPath(file);
  e.title = u"改过的标题";
  e.lyrics = u"/l/a.lrc", e.picture = u"/p/a.jpg", e.artist_picture = u"/p/singer.jpg";
  e.lyrics_offset = 300;
  e.flag = kFlagLyricDownloadTried;
  list_.Append(e, false);
  ASSERT_TRUE(editor_.Edit(list_, 2));
  editor_.Reread();
  for (int i = 0; i < 3000 && editor_.busy(); ++i) {
    editor_.Tick(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(editor_.busy());
  const std::u16string file_title = editor_.field(TagEditor::kTitle).text();
  EXPECT_EQ(editor_.lyrics_box().text(), u"/l/a.lrc");  // the fields show the links still
  editor_.Confirm();
  const PlaylistEntry now = *list_.CopyAt(2);
  EXPECT_EQ(now.title, file_title);
  EXPECT_EQ(now.lyrics, u"/l/a.lrc");
  EXPECT_EQ(now.picture, u"/p/a.jpg");
  EXPECT_EQ(now.artist_picture, u"/p/singer.jpg");
  EXPECT_EQ(now.lyrics_offset, 300);
  EXPECT_TRUE(now.flag & kFlagLyricDownloadTried);
}

TEST_F(TagEditorTest, ConfirmKeepsWhatChangedTheEntryWhileTheDialogWasOpen) {
  ASSERT_TRUE(editor_.Edit(list_, 0));
  // Meanwhile a download links a lyric file and the user corrects the timing.
  const PlaylistEntry before = *list_.CopyAt(0);
  list_.SetLyrics(before, u"/l/downloaded.lrc");
  list_.WithEntriesMutable([](std::vector<ListedEntry*>& entries) { entries[0]->lyrics_offset = -200; });
  editor_.field(TagEditor::kTitle).SetText(u"晴天 (Live)");
  editor_.Confirm();
  const PlaylistEntry now = *list_.CopyAt(0);
  EXPECT_EQ(now.title, u"晴天 (Live)");
  EXPECT_EQ(now.lyrics, u"/l/downloaded.lrc");
  EXPECT_EQ(now.lyrics_offset, -200);
  EXPECT_EQ(now.artist, u"周杰伦");
}

TEST_F(TagEditorTest, EscapeClosesLikeCancel) {
  ASSERT_TRUE(editor_.Edit(list_, 0));
  editor_.Open(false, false);
  editor_.field(TagEditor::kTitle).SetText(u"别的");
  editor_.OnNativeKeyDown(27, 0, false);
  EXPECT_FALSE(editor_.IsVisible());
  EXPECT_EQ(list_.CopyAt(0)->title, u"晴天");
}

TEST_F(TagEditorTest, TheEditGoesToTheListItWasOpenedOnWhicheverListTakesItsPlace) {
  test::TempDir dir;
  PlaylistManager manager(dir.path());
  manager.StartUp();
  TheWindows().manager = &manager;
  PlaylistEntry e = *list_.CopyAt(0);
  manager.NewList(u"A");
  manager.NewList(u"B");
  manager.SetEditing(2);
  manager.EditingList().Append(e, false);  // B holds the same track
  manager.SetEditing(1);
  manager.EditingList().Append(e, false);
  ASSERT_TRUE(manager.SaveChanged());
  Playlist& shown = manager.EditingList();
  ASSERT_TRUE(editor_.Edit(shown, 0, manager.EditingId()));
  manager.SetEditing(2);  // B now sits where A sat
  ASSERT_EQ(&manager.EditingList(), &shown);
  editor_.field(TagEditor::kTitle).SetText(u"只给 A");
  editor_.Confirm();
  EXPECT_EQ(manager.EditingList().CopyAt(0)->title, u"晴天");
  ASSERT_TRUE(manager.SaveChanged());
  manager.SetEditing(1);
  EXPECT_EQ(manager.EditingList().CopyAt(0)->title, u"只给 A");
  TheWindows().manager = nullptr;
}

TEST_F(TagEditorTest, PicturesOfTheTabs) {
  // A file with tags, a cover in them and lyrics beside it, so every tab has
  // something to show.
  test::TempDir files;
  const fs::path file = files / "song.m4a";
  fs::copy_file(test::Generated("tags.m4a"), file);
  test::WriteFile(files / "song.lrc", "[00:00.50]第一行歌词\n[00:01.00]第二行歌词\n");
  PlaylistEntry e;
  e.path = U16FromPath(file);
  ReadTags(false, e, nullptr);
  list_.Append(e, false);
  ASSERT_TRUE(editor_.Edit(list_, 2));
  Settle(editor_);
  editor_.Open(false, false);
  const char* out = std::getenv("LYRAVOX_PICTURES");
  test::TempDir dir;
  const fs::path folder = out ? fs::path(out) : dir.path();
  for (int tab = 0; tab < 4; ++tab) {
    editor_.SelectTab(tab);
    EXPECT_EQ(editor_.tab(), tab);
    ASSERT_TRUE(WriteWindowPicture(editor_, folder / ("tag_editor_" + std::to_string(tab) + ".png")));
  }
}

}  // namespace
}  // namespace lyravox
