#pragma once
// The mini info view: one glowing row beside the mini bar where the lyric
// lines run side by side, the one being sung moving leftwards through the
// middle. It shares the drops with the info view.
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/popup_bar.h"
#include "views/program_events.h"
#include "views/info/info_loader.h"
#include "views/info/lyric_ticker.h"

namespace lyravox {

class Playlist;

class MiniInfoView : public PopupBar {
 public:
  static constexpr int kHeight = 24, kMinWidth = 160, kMaxWidth = 1200;

  MiniInfoView();
  ~MiniInfoView() override;

  // Creates the strip hidden at its stored rectangle (or under the mini bar).
  void Create(GuiObject* owner);
  // The strip's client rectangle into the stored settings.
  void SaveSettings();
  void Destroy() override;
  // What it follows from Create until Destroy: the track's lyrics, pictures
  // and tags are looked up again.
  void OnLyricsLoaded(const LyricsLoaded&);
  void OnPicturesChanged(const PicturesChanged&);
  void OnTagsDownloaded(const TagsDownloaded&);

  void SettleLoads();
  const TickerPosition& position() const { return at_; }
  const InfoContent& content() const { return *content_; }
  // The lines drawn now and where (strip coordinates).
  std::vector<TickerItem> Placement();

  void OnDropFiles(std::vector<std::u16string> paths, int x, int y) override;
  void Tick(bool visible) override;
  int64_t NextChangeUs() const override;
  void PaintBar(Surface& canvas) override;

 private:
  Playlist* PlayingList() const;
  int LineWidth(int stamp) const;
  void TakeContent();

  InfoLoader loader_;
  std::vector<Subscription> subscriptions_;
  std::shared_ptr<const InfoContent> content_;
  Font font_;
  mutable std::vector<int> widths_;  // per stamp, -1 until measured (a cache)
  TickerPosition at_;
  int32_t last_position_ = -1;
  bool moving_ = false;  // playing with stamps: the ticker moves with the clock
  bool painted_empty_ = false;
  Surface glow_, text_;
};

}  // namespace lyravox
