#pragma once
// TagEditor: the small dialog in which the user edits what a playlist knows
// about one track (its text fields and its linked lyric file and pictures).
// It works on its own copy of the entry's record; "确认" hands the copy to the
// list, "取消" drops it. "重读标签" reads the file's tags again on a worker
// thread while the dialog shows it is busy; "写回标签" is shown but never
// enabled: the program does not write tags into files.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "gui/icon_button.h"
#include "gui/path_box.h"
#include "gui/tab_strip.h"
#include "gui/text_button.h"
#include "media/track.h"

namespace lyravox {

class Menu;
class Playlist;

// The six tag read orders the "标签读入顺序" drop-down offers.
const std::vector<std::u16string>& TagReadOrderNames();

class TagEditor : public GuiWindow {
 public:
  static constexpr int kWidth = 420, kHeight = 245;
  enum Tab : int { kProperties = 0, kTags = 1, kPictures = 2, kLyrics = 3 };
  // The fields of the "属性" tab.
  enum Field : int {
    kTitle, kArtist, kAlbum, kGenre, kYear, kTrack, kTotal, kBalance, kGain, kComment, kPath, kReadOrder, kWriteType,
    kFieldCount
  };

  TagEditor();
  ~TagEditor() override;

  // Makes the dialog, hidden, centred over owner (or at the screen's corner).
  void Create(GuiObject* owner);
  // Copies entry `index` of list and shows it; false when there is no such entry.
  bool Edit(Playlist& list, int index);
  // "确认": the copy takes the fields and goes to the list; the dialog closes.
  void Confirm();
  // "取消" (and the close button): nothing changes.
  void Cancel();
  // "重读标签": the file's tags again, read by a worker after 500 ms.
  void Reread();
  bool busy() const { return busy_; }
  // Runs when a confirmed copy reached the list (the playlist window redraws).
  std::function<void()> on_confirmed;

  // --- state for tests and pictures ----------------------------------------------------
  const TrackItem& copy() const { return copy_; }
  EditBox& field(Field f) { return *fields_[static_cast<size_t>(f)]; }
  PathBox& picture_box() { return *picture_; }
  PathBox& artist_picture_box() { return *artist_picture_; }
  PathBox& lyrics_box() { return *lyrics_; }
  TextButton& reread_button() { return reread_; }
  TextButton& write_button() { return write_; }
  TextButton& ok_button() { return ok_; }
  TextButton& cancel_button() { return cancel_; }
  int tab() const { return tabs_.selected(); }
  void SelectTab(int tab);

  void OnClose() override { Cancel(); }
  void Tick(bool visible) override;
  void PaintContent(Surface& canvas) override;

 private:
  struct DropDown {
    EditBox* box;
    std::unique_ptr<IconButton> button;
  };
  void FillFields();
  void ShowTab(int tab);
  void OpenGenres();
  void OpenReadOrders();
  // Runs menu under the drop-down's box; the chosen command or -1.
  int ShowDropDown(Menu& menu, const EditBox& box);
  void FinishReread();
  void JoinWorker();

  TabStrip tabs_;
  std::vector<std::unique_ptr<EditBox>> fields_;
  std::unique_ptr<PathBox> picture_, artist_picture_, lyrics_;
  std::unique_ptr<IconButton> genre_button_, read_order_button_, balance_button_, write_type_button_;
  TextButton reread_, write_, ok_, cancel_;

  Playlist* list_ = nullptr;
  TrackItem copy_;
  bool busy_ = false;
  int busy_frame_ = 0;
  // The re-read: its worker, and the record it found (when it found one).
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
  std::mutex result_mutex_;
  std::optional<TrackItem> result_;
};

}  // namespace lyravox
