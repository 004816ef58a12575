/*
 * A lyric search dialog for one track: it lists the matches found, previews the selected one and
 * downloads it. The search work belongs to LyricSearch, whose change callback posts Refresh onto
 * the window thread through poster_. Refresh pulls the current view into the buttons and the
 * MatchList and takes any finished preview. OpenFor must run first: on the first opening it
 * creates the window and builds the widgets that Refresh and the handlers use. OptionBox check
 * boxes write straight into the program's options and reapply the online settings.
 */
#include "views/info/lyric_search_dialog.h"

#include <algorithm>
#include <cstdio>

#include "config/options.h"
#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gui/edit_box.h"
#include "gui/list_view.h"
#include "gui/shading.h"
#include "gui/gui_tick.h"
#include "gui/text_button.h"
#include "gui/widget.h"
#include "lyrics/lrc_parser.h"
#include "lyrics/picture_decoding.h"
#include "online/apply_match.h"
#include "online/online_settings.h"
#include "platform/text/encoding.h"
#include "platform/ui/desktop.h"

namespace lyravox {

// --- the list of matches: rows of 54 pixels -------------------------------------------------

// The third line of a row: the lyric file's size for the service's matches;
// the length and whether the lyrics are time-tagged ("动态") or plain ("静态")
// for LRCLIB's.
std::u16string RowDetail(const SongMatch& m) {
  // Service matches show the lyric file's size, or nothing when they carry no LRC. Every other
  // match shows its length and its kind.
  if (m.source == MatchSource::kService) {
    if (m.lrc.empty()) return {};
    char size[32];
    std::snprintf(size, sizeof size, "%d bytes", m.lrc_length);
    return std::u16string(size, size + std::char_traits<char>::length(size));
  }
  char16_t length[24];
  // The string is built from the buffer up to the end pointer FormatDuration returns, so an empty
  // duration gives an empty text and no separating spaces.
  std::u16string text(length, FormatDuration(m.duration_ms, length));
  if (!text.empty()) text += u"  ";
  // Instrumental wins over synced, so an instrumental time-tagged match still reads as 纯音乐.
  return text + (m.instrumental ? u"纯音乐" : m.synced ? u"动态" : u"静态");
}

class MatchList : public Widget {
 public:
  MatchList(GuiObject* owner, int x0, int y0, int w, int h) {
    x = x0, y = y0, width = w, height = h;
    Register(owner);
  }
  void SetView(LyricSearch::View view) {
    // A list with a different count or status text scrolls back to the top. A selection past the
    // new end is dropped, so selected() never points beyond the matches.
    if (view.matches.size() != view_.matches.size() || view.text != view_.text) scroll_ = 0;
    if (selected_ >= static_cast<int>(view.matches.size())) selected_ = -1;
    view_ = std::move(view);
  }
  int selected() const { return selected_; }
  void Select(int row) { selected_ = row; }
  int RowAt(int ly) const {
    // ly + scroll_ is the offset into the whole list. With scroll_ one row down, ly = 0 gives row
    // 1. Points outside the widget or below the last match give -1.
    const int row = (ly + scroll_) / LyricSearchDialog::kRowHeight;
    return ly >= 0 && ly < height && row < static_cast<int>(view_.matches.size()) ? row : -1;
  }
  std::function<void(int row)> on_select;

  bool OnMouseMove(int lx, int ly) override {
    const int before = hovered_;
    Widget::OnMouseMove(lx, ly);
    // Only a change of the hovered row asks for a repaint.
    hovered_ = Inside(lx, ly) ? RowAt(ly) : -1;
    return hovered_ != before;
  }
  bool OnLeftDown() override {
    if (!Inside(mouse_x, mouse_y)) return false;
    const int row = RowAt(mouse_y);
    // Pressing the already selected row consumes the click without calling on_select again.
    if (row >= 0 && row != selected_) {
      selected_ = row;
      if (on_select) on_select(row);
    }
    return true;
  }
  bool OnLeftUp() override { return true; }
  bool OnWheel(int delta) override {
    const int content = static_cast<int>(view_.matches.size()) * LyricSearchDialog::kRowHeight;
    // Each whole 120-unit notch scrolls one row, and a smaller delta such as 60 scrolls nothing.
    // With 6 matches in a 4-row list the scroll stops at 2 rows; a list that fits never scrolls.
    scroll_ = std::clamp(scroll_ - delta / 120 * LyricSearchDialog::kRowHeight, 0, std::max(0, content - height));
    return true;
  }
  void Paint(Surface& canvas, int px, int py) override {
    const Options& o = TheOptions();
    canvas.SetPen(0x50000000u);
    canvas.FillRect(px, py, width, height);
    canvas.SetPen(0x40FFFFFFu);
    canvas.FrameRect(px - 1, py - 1, width + 2, height + 2);
    canvas.SelectRegion(px, py, width, height);
    // With no matches the view's text is shown centred in the list, as a status line.
    if (view_.matches.empty()) {
      canvas.SetPen(0xFFC0C0C0u);
      canvas.DrawText(UiFont(), view_.text, px + 4, py + 4, width - 8, height - 8, kTextCentre | kTextWordBreak | kTextNoPrefix);
    }
    const int h = LyricSearchDialog::kRowHeight;
    // Drawing starts at the first row that is at least partly visible and stops at the first row
    // whose top lies below the list.
    for (int row = scroll_ / h; row < static_cast<int>(view_.matches.size()); ++row) {
      const int top = py + row * h - scroll_;
      if (top >= py + height) break;
      const SongMatch& m = view_.matches[static_cast<size_t>(row)];
      if (row == selected_ || row == hovered_) {
        // The selection wins over the hover and is tinted with the focus colour at alpha 0x70.
        canvas.SetPen(row == selected_ ? ((o.color_click & 0xFFFFFFu) | 0x70000000u) : 0x20FFFFFFu);
        canvas.FillRect(px + 1, top + 1, width - 2, h - 2);
      }
      DrawColouredTextCut(canvas, UiFont(), m.title, px + 6, top + 2, width - 12, 18, 0xFFFFFFFFu);
      DrawColouredTextCut(canvas, UiFont(), m.artist + (m.album.empty() ? u"" : u" - " + m.album), px + 6, top + 19,
                          width - 12, 17, 0xFFC8C8C8u);
      const std::u16string detail = RowDetail(m);
      if (!detail.empty()) DrawColouredText(canvas, UiFont(), detail, px + 6, top + 35, width - 12, 17, 0xFF909090u);
      canvas.SetPen(0x20FFFFFFu);
      canvas.HLine(px + 4, px + width - 5, top + h - 1);
    }
    // This lifts the clip set above, so later widgets draw unclipped.
    canvas.SelectAll();
  }

 private:
  LyricSearch::View view_;
  int selected_ = -1, hovered_ = -1, scroll_ = 0;
};

// --- a check box bound to an option -------------------------------------------------------------

class OptionBox : public Widget {
 public:
  OptionBox(GuiObject* owner, int x0, int y0, int w, std::u16string caption, bool* option)
      : caption_(std::move(caption)), option_(option) {
    x = x0, y = y0, width = w, height = 18;
    Register(owner);
  }
  bool OnMouseMove(int lx, int ly) override {
    // The inside test is taken before the base updates the stored position, so a repaint is asked
    // only when the pointer crosses the box's edge.
    const bool before = Inside(mouse_x, mouse_y);
    Widget::OnMouseMove(lx, ly);
    return before != Inside(lx, ly);
  }
  bool OnLeftDown() override { return Inside(mouse_x, mouse_y); }
  bool OnLeftUp() override {
    // A release outside the box leaves the option alone but still consumes the event.
    if (!Inside(mouse_x, mouse_y)) return true;
    *option_ = !*option_;
    // The flag lives in the program's options, so the change takes effect at once for every user
    // of the online settings, not only this dialog.
    ApplyOnlineSettings(TheOptions());
    return true;
  }
  void Paint(Surface& canvas, int px, int py) override {
    const bool hot = Inside(mouse_x, mouse_y);
    // The same box with a tick as the settings' check boxes.
    PaintCheckBox(canvas, px, py + (height - 11) / 2, *option_, true, hot, false);
    DrawColouredText(canvas, UiFont(), caption_, px + 17, py, width - 17, height, hot ? 0xFFFFFFFFu : 0xFFD8D8D8u);
  }

 private:
  std::u16string caption_;
  // Points at a field of TheOptions(), as Build passes, so it must outlive the box.
  bool* option_;
};

// --- the dialog -----------------------------------------------------------------------------------

LyricSearchDialog::LyricSearchDialog() {
  snapshot_name = "lyric_search";
  // The workers say that something changed; the window thread looks.
  search_ = std::make_unique<LyricSearch>([this] { poster_.Post([this] { Refresh(); }); });
}

LyricSearchDialog::~LyricSearchDialog() {
  // Because the workers are finished first, no posted Refresh reaches the widgets while Destroy
  // tears the window down.
  search_.reset();  // waits for its workers (they post through poster_)
  Destroy();
}

// Before the first Build there is no list, and no row counts as selected.
int LyricSearchDialog::selected_row() const { return list_ ? list_->selected() : -1; }

void LyricSearchDialog::Build() {
  // The client size is the dialog size less the frame margins; the right-aligned buttons and the
  // options rows are placed from it.
  const int cw = kWidth - 2 * kMarginX, ch = kHeight - 2 * kMarginY;
  title_ = std::make_unique<EditBox>(this, 44, 8, 160, 18, 255);
  artist_ = std::make_unique<EditBox>(this, 44, 34, 160, 18, 255);
  for (EditBox* box : {title_.get(), artist_.get()}) {
    box->background = true;
    // Each edit passes both texts on, so the search button's state follows the typing.
    box->on_text_changed = [this] { search_->SetTypedTexts(title_->text(), artist_->text()); };
    box->on_enter = [this] { Search(); };
    box->on_escape = [this] { Cancel(); };
  }
  search_button_ = std::make_unique<TextButton>(this, 216, 7, cw - 224, 46, u"搜索歌词");
  search_button_->on_click = [this] { Search(); };
  list_ = std::make_unique<MatchList>(this, 8, 64, cw - 16, 4 * kRowHeight);
  list_->on_select = [this](int row) { SelectRow(row); };
  Options& o = TheOptions();
  // Two rows of two check boxes sit 70 pixels above the client's bottom, above the button row at
  // 26.
  const int options_y = ch - 70;
  options_.push_back(std::make_unique<OptionBox>(this, 8, options_y, 140, u"下载歌词", &o.download_lyrics));
  options_.push_back(std::make_unique<OptionBox>(this, 150, options_y, 150, u"下载专辑图片", &o.download_album_picture));
  options_.push_back(std::make_unique<OptionBox>(this, 8, options_y + 20, 140, u"下载歌手图片", &o.download_artist_picture));
  options_.push_back(std::make_unique<OptionBox>(this, 150, options_y + 20, 150, u"下载后修改歌曲信息",
                                                 &o.modify_info_after_download));
  not_found_ = std::make_unique<TextButton>(this, 8, ch - 26, 90, 20, u"歌词没找到");
  // The album of the track the dialog was opened for goes with the report.
  not_found_->on_click = [this] { search_->NotFound(track_.album); };
  download_ = std::make_unique<TextButton>(this, cw - 164, ch - 26, 76, 20, u"下载");
  download_->on_click = [this] { Download(); };
  cancel_ = std::make_unique<TextButton>(this, cw - 84, ch - 26, 76, 20, u"取消");
  cancel_->on_click = [this] { Cancel(); };
}

void LyricSearchDialog::OpenFor(GuiObject* owner, const TrackItem& track) {
  track_ = track;
  // The window and widgets are made only on the first opening; later openings reuse them and only
  // reload the texts.
  if (!native()) {
    SetFrameButtons(kButtonClose);
    // Beside the owner when there is one, else in the middle of the screen's left part.
    int x = 200, y = 100;
    // The dialog opens 4 pixels right of its owner, level with its top edge.
    if (owner) x = owner->screen_rect().x + owner->screen_rect().w + 4, y = owner->screen_rect().y;
    Create(owner, x, y, kWidth - 2 * kMarginX, kHeight - 2 * kMarginY);
    Build();
  }
  title_->SetText(track.title);
  artist_->SetText(track.artist);
  search_->SetTypedTexts(track.title, track.artist);
  // Every opening starts afresh, whatever an earlier search left.
  search_->Reset();
  // Clearing the selection keeps Download disabled until a new row is picked.
  list_->Select(-1);
  Refresh();
  Open(!IsVisible(), true);
  SetFocusWidget(title_.get());
}

void LyricSearchDialog::Refresh() {
  // Posts from the workers may come before the first Build; they are ignored then.
  if (!list_) return;
  LyricSearch::View view = search_->CurrentView();
  search_button_->enabled = view.search_enabled;
  // Download needs both the view's permission and a selected row.
  download_->enabled = view.download_enabled && list_->selected() >= 0;
  not_found_->enabled = view.not_found_enabled;
  list_->SetView(std::move(view));
  // TakePreview returns early while the row and its done flag stay the same, so pictures are
  // decoded once per finished preview.
  TakePreview();
  dirty_ = true;
  WakeGuiTick();
}

void LyricSearchDialog::TakePreview() {
  const LyricSearch::Preview preview = search_->CurrentPreview();
  if (preview.row == preview_row_ && preview.done == preview_done_) return;
  preview_row_ = preview.row, preview_done_ = preview.done;
  preview_lines_.clear();
  album_picture_.Release(), artist_picture_.Release();
  // An unfinished preview leaves the pane empty rather than showing the last one.
  if (!preview.done) return;
  // The files are bounded (1 MiB of lyrics, pictures by their size probe).
  LyricsContent lrc;
  if (!preview.lyrics.empty() && ReadLrcSource(preview.lyrics, {}, lrc)) {
    for (const LyricStamp& s : lrc.stamps) {
      // At most 6 non-empty lines are shown, each cut to 64 characters.
      if (preview_lines_.size() >= 6) break;
      const std::u16string& line = lrc.lines[static_cast<size_t>(s.line)];
      if (!line.empty()) preview_lines_.push_back(line.substr(0, 64));
    }
  }
  // A text that came with the candidate: its first lines, without time tags.
  for (size_t at = 0; at < preview.lyrics_text.size() && preview_lines_.size() < 6;) {
    // find gives npos on the last line; min turns that into the text's end.
    const size_t end = std::min(preview.lyrics_text.find(u'\n', at), preview.lyrics_text.size());
    LyricsContent one;
    std::u16string_view line = std::u16string_view(preview.lyrics_text).substr(at, end - at);
    ParseLrcLine(line, one);
    std::u16string text = TrimControlAndSpace(one.lines.empty() ? line : one.lines.front());
    // A line is kept when parsing gave it a text line, or when it does not start with '['. A
    // "[00:12.00]Hello" line shows "Hello", a bracketed line that parses to nothing is dropped,
    // and plain text is shown trimmed.
    if (!text.empty() && (one.lines.size() || line.find(u'[') != 0)) preview_lines_.push_back(text.substr(0, 64));
    // Stepping past the newline; after the last line this reaches size + 1 and ends the loop.
    at = end + 1;
  }
  // A picture that fails to decode stays released and its frame is drawn empty.
  if (!preview.album_picture.empty())
    if (auto p = DecodePictureFile(preview.album_picture)) album_picture_ = std::move(*p);
  if (!preview.artist_picture.empty())
    if (auto p = DecodePictureFile(preview.artist_picture)) artist_picture_ = std::move(*p);
}

void LyricSearchDialog::Search() {
  search_->SetTypedTexts(title_->text(), artist_->text());
  list_->Select(-1);
  // The track's album and time go with the typed texts, which are stored again first in case no
  // edit event carried them.
  search_->Search(track_.album, track_.time);
  Refresh();
}

void LyricSearchDialog::SelectRow(int row) {
  list_->Select(row);
  search_->SelectRow(row);
  Refresh();
}

void LyricSearchDialog::Download() {
  DownloadOptions options{TheOptions().download_lyrics, TheOptions().download_album_picture,
                          TheOptions().download_artist_picture, TheOptions().modify_info_after_download};
  // The dialog hides only when Download reports success; otherwise it stays open on the same
  // selection.
  if (search_->Download(list_->selected(), track_, options, ProgramMatchTargets())) Cancel();
}

void LyricSearchDialog::Cancel() { Hide(); }

void LyricSearchDialog::OnKeyDown(uint32_t key, uint32_t) {
  if (key == 27) Cancel();  // Escape
}

void LyricSearchDialog::Tick(bool visible) {
  if (visible && list_) {
    // Checked on every visible tick as well, so the button follows the view between posted
    // refreshes; a repaint is asked only on a change.
    const bool download = search_->CurrentView().download_enabled && list_->selected() >= 0;
    if (download != download_->enabled) download_->enabled = download, dirty_ = true;
  }
  GuiWindow::Tick(visible);
}

void LyricSearchDialog::PaintContent(Surface& canvas) {
  GuiWindow::PaintContent(canvas);
  const int cx = client_rect_.x, cy = client_rect_.y, cw = client_rect_.w;
  DrawColouredText(canvas, UiFont(), u"歌名", cx + 8, cy + 8, 34, 18, 0xFFE0E0E0u);
  DrawColouredText(canvas, UiFont(), u"歌手", cx + 8, cy + 34, 34, 18, 0xFFE0E0E0u);
  // The preview pane between the list and the options.
  const int top = cy + 64 + 4 * kRowHeight + 6, bottom = cy + client_rect_.h - 76;
  const int pane_h = bottom - top;
  if (pane_h < 20) return;
  canvas.SetPen(0x40FFFFFFu);
  canvas.FrameRect(cx + 7, top, cw - 14, pane_h);
  DrawColouredText(canvas, UiFont(), u"歌词预览", cx + 12, top + 1, 80, 18, 0xFFFFFFFFu);
  // Pictures are 48 pixels square, or smaller in a short pane, leaving 22 pixels for the heading
  // and label.
  const int pic = std::min(pane_h - 22, 48);
  int tx = cx + cw - 12;
  // tx walks leftwards, so the artist picture is drawn rightmost and the album picture to its
  // left; the lyric lines get what remains.
  for (auto [picture, label] : {std::pair{&artist_picture_, u"歌手"}, std::pair{&album_picture_, u"专辑"}}) {
    tx -= pic + 6;
    canvas.SetPen(0x30FFFFFFu);
    canvas.FrameRect(tx - 1, top + 3, pic + 2, pic + 2);
    if (!picture->Empty()) canvas.StretchBlit(*picture, tx, top + 4, pic, pic);
    DrawColouredText(canvas, UiFont(), label, tx + (pic - 26) / 2, top + 5 + pic, 30, 16, 0xFFB0B0B0u);
  }
  const int text_w = tx - (cx + 12) - 6;
  for (size_t i = 0; i < preview_lines_.size(); ++i) {
    const int y = top + 20 + static_cast<int>(i) * 16;
    // Lines stop at the pane's bottom edge even if fewer than six fit.
    if (y + 16 > bottom) break;
    DrawColouredTextCut(canvas, UiFont(), preview_lines_[i], cx + 12, y, text_w, 16, 0xFFC8C8C8u);
  }
}

}  // namespace lyravox
