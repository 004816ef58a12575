#pragma once
// The lyric search dialog: the user types a title and an artist, sees the
// service's matches, previews one and downloads it for the track shown in the
// info view, or reports a song the service does not know. The searching,
// previewing and downloading run on the online code's workers; the dialog
// only shows their state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "gui/gui_window.h"
#include "media/track.h"
#include "online/lyric_search.h"
#include "platform/messages.h"

namespace lyravox {

class EditBox;
class TextButton;
class MatchList;
class OptionBox;

class LyricSearchDialog : public GuiWindow {
 public:
  // The window is 320 x 478 with its frame; the client is what is left.
  static constexpr int kWidth = 320, kHeight = 478;
  static constexpr int kRowHeight = 54;

  LyricSearchDialog();
  ~LyricSearchDialog() override;

  // Shows the dialog for a track (its title and artist in the fields) beside
  // owner; a dialog already open takes the new track.
  void OpenFor(GuiObject* owner, const TrackItem& track);

  // --- the parts, for tests -------------------------------------------------------------
  EditBox& title_box() { return *title_; }
  EditBox& artist_box() { return *artist_; }
  TextButton& search_button() { return *search_button_; }
  TextButton& download_button() { return *download_; }
  TextButton& not_found_button() { return *not_found_; }
  LyricSearch& search() { return *search_; }
  int selected_row() const;
  // Takes the workers' state into the widgets (also done on every tick).
  void Refresh();
  void Search();
  void SelectRow(int row);
  void Download();
  void Cancel();

  void OnKeyDown(uint32_t key, uint32_t flags) override;
  void OnClose() override { Cancel(); }
  void Tick(bool visible) override;
  void PaintContent(Surface& canvas) override;

 private:
  void Build();
  void TakePreview();

  UiPoster poster_;  // the workers' changes reach the window thread through it
  std::unique_ptr<LyricSearch> search_;
  TrackItem track_;
  std::unique_ptr<EditBox> title_, artist_;
  std::unique_ptr<TextButton> search_button_, not_found_, download_, cancel_;
  std::unique_ptr<MatchList> list_;
  std::vector<std::unique_ptr<OptionBox>> options_;
  // The preview pane: the first lines of the chosen match's lyrics, its pictures.
  int preview_row_ = -1;
  bool preview_done_ = false;
  std::vector<std::u16string> preview_lines_;
  Surface album_picture_, artist_picture_;
};

}  // namespace lyravox
