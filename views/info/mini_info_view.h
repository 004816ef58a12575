#pragma once
// The mini info view: one glowing row beside the mini bar where the lyric
// lines run side by side, the one being sung moving leftwards through the
// middle. It shares the drops with the info view.
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "platform/messages.h"
#include "views/info/info_loader.h"
#include "views/info/lyric_ticker.h"

namespace lyravox {

class Playlist;

class MiniInfoView : public GuiObject {
 public:
  MiniInfoView();
  ~MiniInfoView() override;

  // Creates the strip hidden at its stored rectangle (or under the mini bar).
  void Create(GuiObject* owner);
  void Destroy() override;
  void SaveSettings();
  intptr_t OnMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);

  void SettleLoads();
  const TickerPosition& position() const { return at_; }
  const InfoContent& content() const { return *content_; }
  // The lines drawn now and where (strip coordinates).
  std::vector<TickerItem> Placement();

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  void OnDropFiles(std::vector<std::u16string> paths, int x, int y) override;
  void Tick(bool visible) override;
  void Present() override;
  void Paint(Surface& canvas);

 private:
  Playlist* PlayingList() const;
  int LineWidth(int stamp);
  void TakeContent();

  InfoLoader loader_;
  std::shared_ptr<const InfoContent> content_;
  Font font_;
  std::vector<int> widths_;  // per stamp, -1 until measured
  TickerPosition at_;
  int32_t last_position_ = -1;
  bool painted_empty_ = false;
  ScreenPoint press_cursor_{};
  ScreenRect press_rect_{};
  bool moving_ = false;
  Surface glow_, text_;
};

}  // namespace lyravox
