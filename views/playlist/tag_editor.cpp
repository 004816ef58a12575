/*
 * A dialog that edits the tags of one playlist entry. Edit copies the entry into copy_, fills the
 * fields from it and starts a background load of the tag table, pictures and lyrics. Confirm takes
 * the fields back and either commits at once or first writes the file on a worker thread. Three
 * kinds of background work hand their results over under result_mutex_ and are collected on each
 * Tick: the content load (checked against a serial), the re-read and the write. While busy_ is set
 * the buttons are disabled and Cancel is refused, and Commit merges into the entry, as it is now,
 * only the fields that differ from shown_.
 */
#include "views/playlist/tag_editor.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "config/options.h"
#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/menu.h"
#include "gui/menu_popup.h"
#include "gui/shading.h"
#include "media/genre_table.h"
#include "media/tag_reader.h"
#include "platform/ui/file_dialogs.h"
#include "playlist/file_adder.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

constexpr int kRowH = 18;
// These are menu command bases: a chosen genre returns kGenreCommand plus its index and a read
// order returns kOrderCommand plus its index, so the two ranges stay apart while genres number
// under 1000.
constexpr int kGenreCommand = 1000, kOrderCommand = 2000;
// Each genre sub-menu holds at most this many names, and the last group holds the remainder.
constexpr int kGenresPerMenu = 25;

// One field's layout: where the label starts, the frame's left edge, top, width and text capacity.
// read_only fields cannot be typed in, and disabled ones are created not enabled and painted with
// the dim label colour.
struct FieldPlace {
  const char16_t* label;
  int label_x, x, y, w, capacity;
  bool read_only, disabled;
};
// Where the fields of the "属性" tab stand, in client coordinates.
constexpr FieldPlace kFields[TagEditor::kFieldCount] = {
    {u"名称", 10, 48, 34, 158, 255, false, false},        // title
    {u"歌手", 218, 258, 34, 150, 255, false, false},      // artist
    {u"专辑", 10, 48, 58, 158, 255, false, false},        // album
    {u"流派", 218, 258, 58, 134, 255, false, false},      // genre (drop-down)
    {u"年代", 10, 48, 82, 36, 4, false, false},           // year
    {u"音轨", 92, 128, 82, 26, 3, false, false},          // track
    {u"总轨", 162, 198, 82, 26, 3, false, false},         // total
    {u"均衡", 232, 268, 82, 36, 16, true, true},          // balance (drop-down)
    {u"增益", 326, 362, 82, 46, 8, false, true},          // gain
    {u"注释", 10, 48, 106, 360, 4096, false, false},      // comment
    {u"文件", 10, 48, 130, 360, 512, true, false},        // path
    {u"标签读入顺序", 10, 96, 154, 156, 64, true, false},  // read order (drop-down)
    {u"写入标签类型", 10, 96, 178, 156, 64, true, true},   // write type (drop-down)
};

constexpr int kLabelGap = 8;  // between a label's text and its field's frame

// A field's place with room for its label: a label wider than planned pushes
// the field's left edge right (its right end stays), so no label runs into it.
FieldPlace Placed(const FieldPlace& f) {
  FieldPlace p = f;
  const int least = f.label_x + MeasureText(UiFont(), f.label).cx + kLabelGap;
  // Example: a label at 10 that measures 40 wide gives least = 58. A field planned at x 48 with
  // width 158 becomes x 58 with width 148, so its right end stays at 206.
  if (p.x < least) p.w -= least - p.x, p.x = least;
  return p;
}

std::u16string Decimal(int value) {
  // std::to_string yields only ASCII digits and an optional minus, so widening each char to
  // char16_t is exact.
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

// The decimal value of a field's digits; 0 for none.
int DecimalValue(const std::u16string& text) {
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // Only leading digits count, and reading stops at the first non-digit. The value is capped at
    // 32767 so it fits the int16_t fields it is stored in; for example, "99999" gives 32767.
    value = std::min(value * 10 + (c - u'0'), 32767);
  }
  return value;
}

std::optional<std::u16string> ChooseLinked(const char16_t* title, const char16_t* filter, const std::u16string& start) {
  // Hands the start path before the filter, in the order ChooseFile takes them.
  return ChooseFile(title, start, filter);
}

}  // namespace

// The read orders by index. read_order_ and the program setting are indices into this list, and
// ChooseReadOrder rejects any index outside it.
const std::vector<std::u16string>& TagReadOrderNames() {
  static const std::vector<std::u16string> kNames = {
      u"APEv2 > ID3v2 > ID3v1", u"APEv2 > ID3v1 > ID3v2", u"ID3v2 > APEv2 > ID3v1",
      u"ID3v2 > ID3v1 > APEv2", u"ID3v1 > APEv2 > ID3v2", u"ID3v1 > ID3v2 > APEv2"};
  return kNames;
}

TagEditor::TagEditor()
    : tabs_(this, 8, 4, kWidth - 16, 22, 60, {u"属性", u"标签", u"图片", u"歌词"}),
      reread_(this, 10, 214, 72, 22, u"重读标签"),
      write_(this, 88, 214, 72, 22, u"写回标签"),
      ok_(this, 262, 214, 72, 22, u"确认"),
      cancel_(this, 340, 214, 72, 22, u"取消") {
  // The edit boxes are created in kFields order, so fields_[f] lines up with the Field value f,
  // which the numeric filter below indexes by; their names run field.0, field.1 and so on.
  for (const FieldPlace& planned : kFields) {
    const FieldPlace f = Placed(planned);
    fields_.push_back(std::make_unique<EditBox>(this, f.x, f.y, f.w, kRowH, f.capacity, f.read_only));
    fields_.back()->enabled = !f.disabled;
    fields_.back()->name = "field." + std::to_string(fields_.size() - 1);
  }
  tabs_.name = "tabs";
  reread_.name = "reread", write_.name = "write", ok_.name = "ok", cancel_.name = "cancel";
  // Numbers only in the numeric fields.
  for (Field f : {kYear, kTrack, kTotal, kGain}) {
    EditBox* box = fields_[static_cast<size_t>(f)].get();
    // Strips every non-digit that was typed or pasted. The text is reset only when something was
    // removed, so a pass over clean text does nothing.
    box->on_text_changed = [box] {
      std::u16string digits;
      for (char16_t c : box->text())
        if (c >= u'0' && c <= u'9') digits += c;
      if (digits != box->text()) box->SetText(digits);
    };
  }
  // Each drop-down button sits 3 pixels right of its field's placed frame, centred on the row ((18
  // - 13) / 2 = 2 pixels down), and is enabled only if its field is not disabled.
  auto drop_button = [this](Field f) {
    const FieldPlace s = Placed(kFields[f]);
    auto button = std::make_unique<IconButton>(this, s.x + s.w + 3, s.y + (kRowH - 13) / 2, &WindowButtonImage(),
                                               SurfaceRect{13, 13, 13, 13});
    button->enabled = !s.disabled;
    return button;
  };
  genre_button_ = drop_button(kGenre);
  genre_button_->on_click = [this] { OpenGenres(); };
  read_order_button_ = drop_button(kReadOrder);
  read_order_button_->on_click = [this] { OpenReadOrders(); };
  balance_button_ = drop_button(kBalance);
  write_type_button_ = drop_button(kWriteType);
  field(kWriteType).SetText(u"APEv2 + ID3v2");

  // The two picture boxes belong to the pictures tab, and the lyrics box takes the first picture
  // box's place on the lyrics tab. ShowTab shows only the boxes of the selected tab.
  picture_ = std::make_unique<PathBox>(this, 80, 40, 330, kRowH, false, false);
  picture_->chooser = [](bool, const std::u16string& start) {
    return ChooseLinked(u"设置专辑封面", u"专辑封面 (*.jpg)", start);
  };
  artist_picture_ = std::make_unique<PathBox>(this, 80, 70, 330, kRowH, false, false);
  artist_picture_->chooser = [](bool, const std::u16string& start) {
    return ChooseLinked(u"设置歌手图片", u"歌手图片 (*.jpg)", start);
  };
  lyrics_ = std::make_unique<PathBox>(this, 80, 40, 330, kRowH, false, false);
  lyrics_->chooser = [](bool, const std::u16string& start) {
    return ChooseLinked(u"设置歌词文件", u"歌词文件 (*.lrc)", start);
  };

  std::vector<ListColumn> columns(3);
  columns[0].width = 70, columns[0].title = u"标签";
  columns[1].width = 120, columns[1].title = u"字段";
  // The third column takes what is left of the 400-pixel list after the other two columns and the
  // scroll bar.
  columns[2].width = 400 - 70 - 120 - ListView::kBarThickness, columns[2].title = u"内容";
  fields_list_ = std::make_unique<ListView>(this, 10, 34, 400, 158, std::move(columns), true);
  // The list shows field_rows_, which stays empty until TakeContent points it at the loaded
  // fields.
  fields_list_->SetRows(&field_rows_);

  tabs_.on_select = [this](int tab) { ShowTab(tab); };
  reread_.on_click = [this] { Reread(); };
  write_.on_click = [this] { SetWriting(!writing_); };
  ok_.on_click = [this] { Confirm(); };
  cancel_.on_click = [this] { Cancel(); };
  // Writing stays off until Edit has an entry to judge.
  write_.enabled = false;
  ShowTab(kProperties);
}

TagEditor::~TagEditor() {
  // Both worker threads are joined so neither outlives the object their results are stored in.
  JoinWorker();
  if (write_worker_.joinable()) write_worker_.join();
}

void TagEditor::Create(GuiObject* owner) {
  SetFrameButtons(kButtonClose);
  snapshot_name = "tag_editor";
  int x = 100, y = 100;
  if (owner) {
    const ScreenRect& r = owner->screen_rect();
    // The dialog is centred on the owner's screen rectangle; with no owner it opens at 100,100.
    x = r.x + (r.w - kWidth) / 2, y = r.y + (r.h - kHeight) / 2;
  }
  GuiWindow::Create(owner, x, y, kWidth, kHeight);
  // The name the desktop shows for it (task switchers, window lists).
  if (native()) native()->SetTitle(u"LyraVox 编辑歌曲信息");
}

// Returns false when index holds no entry. The re-read worker is joined first, so its thread has
// ended before copy_ is replaced.
bool TagEditor::Edit(Playlist& list, int index, int list_id) {
  const std::optional<PlaylistEntry> entry = list.CopyAt(index);
  if (!entry) return false;
  JoinWorker();
  list_ = &list;
  list_id_ = list_id;
  copy_ = *entry;  // the record only: marks and rating stay with the entry
  // shown_ keeps the values the fields started with, so Commit can tell which fields the user
  // changed.
  shown_ = copy_;
  tags_reread_ = false;
  busy_ = false;
  // read_order_ starts from the program setting, and Confirm saves it back only when it differs.
  read_order_ = TagReadOrder();
  FillFields();
  // Both tag buttons need a file of its own; writing also a type written safely.
  reread_.enabled = copy_.package.empty();
  write_.enabled = TagWritingOffered(copy_);
  write_.checked = writing();
  field(kWriteType).SetText(WrittenTagKind(copy_));
  // opened_ is the baseline the write worker measures changes against; a re-read resets it to the
  // file's tags.
  opened_ = copy_;
  message_.clear();
  // Why an entry of a writable type cannot be written, said at once.
  if (!copy_.package.empty()) message_ = TagWriteMessage({TagWriteStatus::kInArchive, {}, {}});
  else if (copy_.time_begin >= 0) message_ = TagWriteMessage({TagWriteStatus::kCueTrack, {}, {}});
  // Starts this entry's content load, which takes a new serial, so TakeContent discards anything
  // delivered for an earlier one.
  LoadContent();
  tabs_.Select(kProperties);
  ShowTab(kProperties);
  SetFocusWidget(&field(kTitle));
  dirty_ = true;
  return true;
}

void TagEditor::FillFields() {
  field(kTitle).SetText(copy_.title);
  field(kArtist).SetText(copy_.artist);
  field(kAlbum).SetText(copy_.album);
  field(kGenre).SetText(copy_.genre);
  // Zero or negative numbers show as an empty field.
  field(kYear).SetText(copy_.year > 0 ? Decimal(copy_.year) : u"");
  field(kTrack).SetText(copy_.track_index > 0 ? Decimal(copy_.track_index) : u"");
  field(kTotal).SetText(copy_.track_total > 0 ? Decimal(copy_.track_total) : u"");
  field(kComment).SetText(copy_.comment);
  field(kPath).SetText(copy_.path);
  ShowReadOrder();
  picture_->SetText(copy_.picture);
  artist_picture_->SetText(copy_.artist_picture);
  lyrics_->SetText(copy_.lyrics);
  dirty_ = true;
}

void TagEditor::SelectTab(int tab) {
  tabs_.Select(tab);
  ShowTab(tab);
}

void TagEditor::ShowTab(int tab) {
  const bool properties = tab == kProperties;
  for (auto& f : fields_) f->visible = properties;
  for (IconButton* b : {genre_button_.get(), read_order_button_.get(), balance_button_.get(), write_type_button_.get()})
    b->visible = properties;
  for (PathBox* p : {picture_.get(), artist_picture_.get()}) {
    p->visible = tab == kPictures;
    p->browse_button().visible = tab == kPictures;
  }
  lyrics_->visible = lyrics_->browse_button().visible = tab == kLyrics;
  fields_list_->SetShown(tab == kTags);
  // Focus leaves a widget that the switch hid, so keys do not go to a box that is not shown.
  if (focused_widget_ && !focused_widget_->IsVisible()) SetFocusWidget(nullptr);
  dirty_ = true;
}

void TagEditor::TakeFields() {
  copy_.title = field(kTitle).text();
  copy_.artist = field(kArtist).text();
  copy_.album = field(kAlbum).text();
  copy_.genre = field(kGenre).text();
  copy_.comment = field(kComment).text();
  copy_.lyrics = lyrics_->text();
  copy_.picture = picture_->text();
  copy_.artist_picture = artist_picture_->text();
  // Numbers only when above 0: a cleared field keeps the old value.
  if (const int v = DecimalValue(field(kYear).text()); v > 0) copy_.year = static_cast<int16_t>(v);
  if (const int v = DecimalValue(field(kTrack).text()); v > 0) copy_.track_index = static_cast<int16_t>(v);
  if (const int v = DecimalValue(field(kTotal).text()); v > 0) copy_.track_total = static_cast<int16_t>(v);
}

void TagEditor::Confirm() {
  // Ignored while a worker runs, or before any Edit has set a list.
  if (busy_ || !list_) return;
  // The read order is the program's setting: chosen here, it applies from 确认 on.
  if (read_order_ != TagReadOrder()) {
    SetTagReadOrder(read_order_);
    TheOptions().load_prop = read_order_;
  }
  TakeFields();
  // With writing on, Commit runs only after the worker finishes (in FinishWrite), and the dialog
  // stays open if the write fails.
  if (writing()) {
    StartWrite();
    return;
  }
  Commit();
}

void TagEditor::Commit() {
  // The list by its id: the one the entry was opened from, wherever it is now.
  PlaylistManager::Hold hold;
  Playlist* target = list_;
  if (list_id_ != 0 && TheWindows().manager) {
    hold = TheWindows().manager->HoldList(list_id_);
    // A list that no longer exists gives no target. The dialog still closes and the callback still
    // runs, but nothing is updated.
    target = hold ? &*hold : nullptr;
  }
  std::optional<PlaylistEntry> now;
  // The entry is found again with FindTrack, not by the index Edit was given; no match leaves now
  // empty and nothing is updated.
  if (target) now = target->CopyAt(target->FindTrack(copy_));
  if (now) {
    // The entry as it is now takes what this dialog changed; the rest (links
    // set meanwhile, the offset, the download mark) stays as it is.
    TrackItem result = *now;
    // Writes a field only when the dialog's value differs from what it first showed. For example,
    // if the title was left alone but the entry was renamed meanwhile, the newer title stays.
    auto take = [](auto& into, const auto& value, const auto& before) {
      if (!(value == before)) into = value;
    };
    take(result.title, copy_.title, shown_.title);
    take(result.artist, copy_.artist, shown_.artist);
    take(result.album, copy_.album, shown_.album);
    take(result.genre, copy_.genre, shown_.genre);
    take(result.comment, copy_.comment, shown_.comment);
    take(result.year, copy_.year, shown_.year);
    take(result.track_index, copy_.track_index, shown_.track_index);
    take(result.track_total, copy_.track_total, shown_.track_total);
    take(result.lyrics, copy_.lyrics, shown_.lyrics);
    take(result.picture, copy_.picture, shown_.picture);
    take(result.artist_picture, copy_.artist_picture, shown_.artist_picture);
    // Length and the embedded-content bits are taken only after a re-read, when they come from the
    // file. A re-read time below 0 leaves the length as it is.
    if (tags_reread_) {
      // What the file says of its length and embedded content.
      if (copy_.time >= 0) result.time = copy_.time;
      const uint32_t embedded = kFlagEmbeddedLyrics | kFlagEmbeddedPicture;
      // Clears the two embedded bits, sets them as the re-read found them and keeps every other
      // flag bit.
      result.flag = (result.flag & ~embedded) | (copy_.flag & embedded);
    }
    // Its display text is built again from the new tags.
    target->UpdateTags(result, true);
  }
  // Hide and on_confirmed run whether or not an entry was updated.
  Hide();
  if (on_confirmed) on_confirmed();
}

void TagEditor::OnKeyDown(uint32_t key, uint32_t flags) {
  (void)flags;
  constexpr uint32_t kVkEscape = 27;
  if (key == kVkEscape) Cancel();
}

void TagEditor::SetWriting(bool on) {
  // The toggle is refused while the button is disabled or a worker runs. It also clears any
  // message left from before.
  if (!write_.enabled || busy_) return;
  writing_ = on;
  write_.checked = on;
  message_.clear();
  dirty_ = true;
}

void TagEditor::StartWrite() {
  // A finished earlier write thread must be joined before the std::thread is assigned again;
  // assigning to a joinable thread terminates the program.
  if (write_worker_.joinable()) write_worker_.join();
  busy_ = true;
  write_pending_ = true;
  write_done_ = false;
  // All four buttons stay off until FinishWrite turns them back on.
  reread_.enabled = write_.enabled = ok_.enabled = cancel_.enabled = false;
  message_ = u"正在写入标签…";
  dirty_ = true;
  // The worker captures copies of the wanted and opened tags, so it never reads copy_ or opened_
  // while the UI thread may change them.
  const TrackItem wanted = copy_;
  const TrackTags opened = opened_;
  write_worker_ = std::thread([this, wanted, opened] {
    // The file's tags now: only what the user changed, and what the file
    // lacks, is written.
    TrackItem file;
    file.path = wanted.path;
    file.package = wanted.package;
    file.time_begin = wanted.time_begin;
    // The file's current tags are read into a blank record that carries only the path, package and
    // start time.
    ReadTags(false, file, nullptr);
    const TagEdit edit = TagEditFor(opened, wanted, file);
    TagWriteResult result;
    if (edit.Empty()) result.status = TagWriteStatus::kNothingToWrite;
    else result = WriteTagsToFile(wanted, edit);
    // The result is stored under the lock, and write_done_ is set after it, so FinishWrite finds a
    // result to take.
    std::lock_guard lock(result_mutex_);
    write_result_.emplace(std::move(result), edit);
    write_done_ = true;
  });
}

void TagEditor::FinishWrite() {
  // Tick calls this only once write_done_ is set, so the join waits just for the thread to return.
  if (write_worker_.joinable()) write_worker_.join();
  std::optional<std::pair<TagWriteResult, TagEdit>> done;
  {
    std::lock_guard lock(result_mutex_);
    done = std::move(write_result_);
    write_result_.reset();
  }
  busy_ = write_pending_ = false;
  reread_.enabled = copy_.package.empty();
  write_.enabled = TagWritingOffered(copy_);
  ok_.enabled = cancel_.enabled = true;
  dirty_ = true;
  // With no result there is nothing to finish beyond re-enabling the buttons.
  if (!done) return;
  const auto& [result, edit] = *done;
  // Any failure other than nothing-to-write keeps the dialog open with its message and leaves the
  // entry as it was. Nothing-to-write commits as if no write had been asked for.
  if (!result.ok() && result.status != TagWriteStatus::kNothingToWrite) {
    message_ = TagWriteMessage(result);  // the dialog stays open; nothing changed
    return;
  }
  message_.clear();
  if (result.ok()) {
    // The entry shows what the file now says for the fields written.
    const TrackTags& back = result.read_back;
    // Only fields the edit wrote, and only non-empty or positive read-back values, replace the
    // values typed.
    if (edit.title && !back.title.empty()) copy_.title = back.title;
    if (edit.artist && !back.artist.empty()) copy_.artist = back.artist;
    if (edit.album && !back.album.empty()) copy_.album = back.album;
    if (edit.genre && !back.genre.empty()) copy_.genre = back.genre;
    if (edit.comment && !back.comment.empty()) copy_.comment = back.comment;
    if (edit.year && back.year > 0) copy_.year = back.year;
    if (edit.track && back.track_index > 0) copy_.track_index = back.track_index;
  }
  Commit();
}

void TagEditor::LoadContent() {
  // Clears the shown content and the table rows, then bumps the serial and hands a copy of the
  // entry to a content worker. Each result is tagged with the serial it started with.
  content_ = TagEditorContent();
  field_rows_.Set(nullptr);
  fields_list_->RowsChanged();
  const uint64_t serial = ++content_serial_;
  const TrackItem track = copy_;
  content_workers_.Start([this, serial, track] {
    TagEditorContent loaded = LoadTagEditorContent(track);
    std::lock_guard lock(result_mutex_);
    // Only one delivery is held at a time: a newer one replaces an older one not yet taken.
    delivered_.emplace(serial, std::move(loaded));
  });
}

void TagEditor::TakeContent() {
  std::optional<std::pair<uint64_t, TagEditorContent>> taken;
  {
    std::lock_guard lock(result_mutex_);
    if (!delivered_) return;
    taken = std::move(delivered_);
    delivered_.reset();
  }
  if (taken->first != content_serial_) return;  // for an entry shown earlier
  content_ = std::move(taken->second);
  field_rows_.Set(&content_.fields);
  fields_list_->RowsChanged();
  dirty_ = true;
}

void TagEditor::Cancel() {
  if (busy_) return;  // the re-read finishes first
  Hide();
}

void TagEditor::Reread() {
  // Only a plain file is re-read; entries inside a package, or without a path, are left alone.
  if (busy_ || !copy_.package.empty() || copy_.path.empty()) return;
  JoinWorker();
  busy_ = true;
  worker_done_ = false;
  reread_.enabled = ok_.enabled = cancel_.enabled = false;
  dirty_ = true;
  const TrackItem wanted = copy_;
  worker_ = std::thread([this, wanted] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::optional<TrackItem> found;
    {
      // A list of its own that no window shows: adding to it tells nobody.
      QuietAdditions quiet;
      Playlist temporary;
      // The file is added to the temporary list so its tags are read the usual way, and the track
      // is looked up there with FindTrack. No match leaves found empty.
      AddPath(temporary, wanted.path, false);
      const int at = temporary.FindTrack(wanted);
      if (std::optional<PlaylistEntry> e = temporary.CopyAt(at)) found = static_cast<const TrackItem&>(*e);
    }
    std::lock_guard lock(result_mutex_);
    result_ = std::move(found);
    worker_done_ = true;
  });
}

void TagEditor::FinishReread() {
  JoinWorker();
  std::optional<TrackItem> found;
  {
    std::lock_guard lock(result_mutex_);
    found = std::move(result_);
    result_.reset();
  }
  // When the file yielded no track, the copy and fields keep their values and only the busy state
  // ends.
  if (found) {
    // The file's tags replace the tags only: the entry's links, offset and
    // marks are the list's, not the file's.
    static_cast<TrackTags&>(copy_) = static_cast<const TrackTags&>(*found);
    tags_reread_ = true;
    opened_ = copy_;  // what the user changes from here is measured against the file's tags
    FillFields();
  }
  busy_ = false;
  reread_.enabled = copy_.package.empty();
  ok_.enabled = cancel_.enabled = true;
  dirty_ = true;
}

void TagEditor::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

int64_t TagEditor::NextChangeUs() const {
  // A worker's result is looked for on every tick until it is in (the spinner turns meanwhile).
  if (IsVisible() && (busy_ || write_pending_ || !content_.loaded)) return GuiTickAfter(1);
  return GuiWindow::NextChangeUs();
}

void TagEditor::Tick(bool visible) {
  // Results are taken in a fixed order: the content first, then the write if one is pending,
  // otherwise a finished re-read. Both share busy_, and write_pending_ tells which one it belongs
  // to.
  TakeContent();
  if (write_pending_) {
    if (write_done_) FinishWrite();
  } else if (busy_ && worker_done_) {
    FinishReread();
  }
  if (busy_) {
    // busy_frame_ cycles through 0 to 15. The painter divides it by 4, so each of the four spinner
    // cells shows for four ticks.
    busy_frame_ = (busy_frame_ + 1) % 16;
    dirty_ = true;
  }
  GuiWindow::Tick(visible);
}

void TagEditor::PaintPictures(Surface& canvas, const ScreenRect& c) {
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  // label and dim come from the body colour through AddRgb with 0x90 and 0x48, made fully opaque.
  const uint32_t label = 0xFF000000u | AddRgb(body, 0x90), dim = 0xFF000000u | AddRgb(body, 0x48);
  auto text = [&](std::u16string_view s, int x, int y, int w, uint32_t colour) {
    DrawColouredText(canvas, UiFont(), s, c.x + x, c.y + y, w, kRowH, colour);
  };
  constexpr int kTop = 96, kSide = TagEditorContent::kThumbnail;
  if (!content_.loaded) {
    text(u"正在查找信息窗口显示的图片…", 10, kTop, 400, dim);
    return;
  }
  if (content_.pictures.empty()) {
    text(u"信息窗口没有可显示的图片", 10, kTop, 400, dim);
    return;
  }
  for (size_t i = 0; i < content_.pictures.size(); ++i) {
    // Pictures stand 200 pixels apart, each centred in a kSide square frame with its caption and
    // source to the right.
    const int x = 10 + static_cast<int>(i) * 200;
    const Surface& picture = content_.pictures[i];
    canvas.SetPen(0x30FFFFFFu);
    canvas.FrameRect(c.x + x - 1, c.y + kTop - 1, kSide + 2, kSide + 2);
    canvas.BlitAlpha(picture, c.x + x + (kSide - picture.Width()) / 2, c.y + kTop + (kSide - picture.Height()) / 2, 255);
    // Where it came from: the file name, or that the tags hold it.
    const std::u16string& source = content_.picture_sources[i];
    // The source shows from after its last / or |, so a path shows as its file name; a source with
    // neither character shows whole.
    const size_t cut = source.find_last_of(u"/|");
    text(i == 0 ? u"显示图片" : u"第二张图片", x + kSide + 6, kTop, 100, label);
    text(cut == std::u16string::npos ? source : source.substr(cut + 1), x + kSide + 6, kTop + kRowH, 100, dim);
  }
}

void TagEditor::PaintLyrics(Surface& canvas, const ScreenRect& c) {
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  const uint32_t label = 0xFF000000u | AddRgb(body, 0x90), dim = 0xFF000000u | AddRgb(body, 0x48);
  auto text = [&](std::u16string_view s, int x, int y, int w, uint32_t colour) {
    DrawColouredText(canvas, UiFont(), s, c.x + x, c.y + y, w, kRowH, colour);
  };
  text(u"显示歌词", 10, 66, 66, label);
  // Until loading finishes this shows a searching note. After that it shows the lyric source, or a
  // not-found note when there is none, and the loaded lines follow one row apart.
  const std::u16string_view shown = !content_.loaded             ? u"正在查找…"
                                    : content_.lyric_source.empty() ? u"没有找到歌词"
                                                                    : std::u16string_view(content_.lyric_source);
  text(shown, 80, 66, 330, dim);
  int y = 90;
  for (const std::u16string& line : content_.lyric_lines) {
    text(line, 80, y, 330, dim);
    y += kRowH;
  }
}

int TagEditor::ShowDropDown(Menu& menu, const EditBox& box) {
  // Opens the menu just under the box, in screen coordinates: window origin plus margin, plus the
  // box's position, height and 2 pixels. It returns the chosen command.
  return ShowMenu(this, menu, screen_rect_.x + kMarginX + box.x, screen_rect_.y + kMarginY + box.y + box.height + 2);
}

void TagEditor::OpenGenres() {
  // 148 names do not fit one menu on a screen: groups of 25 as sub-menus.
  Menu menu;
  std::vector<std::unique_ptr<Menu>> groups;
  // Example with a kGenreCount of 60: the groups hold 0–24, 25–49 and 50–59. Each parent item
  // names its first and last genre and carries command 0.
  for (int first = 0; first < kGenreCount; first += kGenresPerMenu) {
    const int last = std::min(kGenreCount, first + kGenresPerMenu) - 1;
    groups.push_back(std::make_unique<Menu>());
    for (int i = first; i <= last; ++i) groups.back()->AddItem(GenreName(i), kGenreCommand + i);
    groups.back()->Layout();
    menu.AddItem(GenreName(first) + u" … " + GenreName(last), 0).submenu = groups.back().get();
  }
  menu.Layout();
  const int chosen = ShowDropDown(menu, field(kGenre));
  // Anything outside the genre range, such as a parent item's command 0, changes nothing.
  if (chosen >= kGenreCommand && chosen < kGenreCommand + kGenreCount) {
    field(kGenre).SetText(GenreName(chosen - kGenreCommand));
    dirty_ = true;
  }
}

void TagEditor::OpenReadOrders() {
  Menu menu;
  const std::vector<std::u16string>& names = TagReadOrderNames();
  for (size_t i = 0; i < names.size(); ++i) {
    Menu::Item& item = menu.AddItem(names[i], kOrderCommand + static_cast<int>(i));
    // The current order is marked with the first menu icon cell.
    if (static_cast<int>(i) == read_order_) {
      item.icon_sheet = &MenuIconImage();
      item.icon_cell = SurfaceRect{0, 0, 14, 14};
    }
  }
  menu.Layout();
  // Any command outside the order range gives an index that ChooseReadOrder rejects.
  ChooseReadOrder(ShowDropDown(menu, field(kReadOrder)) - kOrderCommand);
}

void TagEditor::ChooseReadOrder(int order) {
  // Also refused while the button is disabled, which ShowReadOrder does for files with a tag kind
  // of their own.
  if (order < 0 || order >= static_cast<int>(TagReadOrderNames().size()) || !read_order_button_->enabled) return;
  read_order_ = order;
  ShowReadOrder();
}

void TagEditor::ShowReadOrder() {
  // A file whose own tags come first (FLAC, Ogg, MP4, WMA) is read so whatever
  // the order: the field names those tags, and the order is not offered there.
  const std::u16string own = OwnTagKind(copy_.path);
  const std::vector<std::u16string>& orders = TagReadOrderNames();
  read_order_button_->enabled = own.empty();
  field(kReadOrder).enabled = own.empty();
  if (!own.empty()) field(kReadOrder).SetText(own);
  else if (read_order_ >= 0 && read_order_ < static_cast<int>(orders.size()))
    field(kReadOrder).SetText(orders[static_cast<size_t>(read_order_)]);
  dirty_ = true;
}

int TagEditor::LabelRight(Field f) {
  // The label's right end as planned in kFields, not as moved by Placed.
  return kFields[f].label_x + MeasureText(UiFont(), kFields[f].label).cx;
}

void TagEditor::PaintContent(Surface& canvas) {
  GuiWindow::PaintContent(canvas);
  const ScreenRect c = client_rect_;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  const uint32_t label = 0xFF000000u | AddRgb(body, 0x90), dim = 0xFF000000u | AddRgb(body, 0x48);
  // Painting is clipped to the client area; at the end the clip is widened again to the whole
  // window plus kBand.
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
  auto text = [&](std::u16string_view s, int x, int y, int w, uint32_t colour) {
    DrawColouredText(canvas, UiFont(), s, c.x + x, c.y + y, w, kRowH, colour);
  };
  switch (tabs_.selected()) {
    case kProperties: {
      for (const FieldPlace& planned : kFields) {
        const FieldPlace f = Placed(planned);
        // Each label gets the width up to its field's frame less the gap, dimmed for disabled
        // fields.
        text(f.label, f.label_x, f.y, f.x - f.label_x - kLabelGap, f.disabled ? dim : label);
      }
      // The two embedded-content boxes: the file's marks, not to be ticked.
      int y = 154;
      for (const auto& [caption, bit] : {std::pair{u"内嵌歌词", kFlagEmbeddedLyrics}, std::pair{u"内嵌图片", kFlagEmbeddedPicture}}) {
        canvas.SetPen(0x30FFFFFFu);
        canvas.FrameRect(c.x + 290, c.y + y + 3, 12, 12);
        if (copy_.flag & bit) {
          canvas.SetPen(0xFF000000u | AddRgb(body, 0x60));
          canvas.FillRect(c.x + 293, c.y + y + 6, 6, 6);
        }
        text(caption, 307, y, 80, dim);
        y += 24;
      }
      break;
    }
    case kTags: {
      // Text shows only when the table has nothing to show: still loading, unreadable, or no tags.
      const char16_t* state = !content_.loaded        ? u"正在读取标签…"
                              : !content_.fields_read ? u"无法读取此文件的标签"
                              : content_.fields.empty() ? u"文件中没有标签"
                                                        : nullptr;
      if (state) text(state, 20, 34 + ListView::kHeaderHeight + 4, 380, dim);
      break;
    }
    case kPictures:
      text(u"专辑封面", 10, 40, 66, label);
      text(u"歌手图片", 10, 70, 66, label);
      PaintPictures(canvas, c);
      break;
    case kLyrics:
      text(u"歌词文件", 10, 40, 66, label);
      PaintLyrics(canvas, c);
      break;
    default:
      break;
  }
  // Any status message shows on one line above the buttons, in the hover colour.
  if (!message_.empty()) text(message_, 10, 194, 400, 0xFF000000u | (TheOptions().color_hover & 0xFFFFFFu));
  if (busy_) {
    // Reading the tags again: a spinner beside the buttons.
    Surface& spinner = SmallPackHintImage();
    // Selects one 10-pixel cell of the spinner strip; SelectAll afterwards restores the image's
    // full region for later users.
    spinner.SelectRegion(busy_frame_ / 4 % 4 * 10, 0, 10, 10);
    canvas.BlitAlpha(spinner, c.x + 170, c.y + 220, 255);
    spinner.SelectAll();
  }
  canvas.SelectRegion(0, 0, screen_rect_.w, screen_rect_.h + kBand);
}

}  // namespace lyravox
