// The general page ("常规设定"): nine check rows bound to the options, and the
// button to the data-folder choice below them.
#include "config/options.h"
#include "gfx/surface.h"
#include "views/settings/settings_dialog.h"

namespace lyravox {

namespace {

constexpr int kRows = 9, kRowH = 18, kTop = 12, kRowW = 340;

const char16_t* const kRowText[kRows] = {
    u"启动时自动播放",
    u"启用无缝播放功能 (需预读)",
    u"",
    u"淡入淡出",
    u"打开文件时清除播放列表当前已有内容",
    u"添加文件夹时忽略压缩文件 (提高添加速度)",
    u"自动下载歌曲信息",
    u"修改 MSN Messager 正在播放签名",
    u"显示浮动帮助",
};

// Gapless playback is always on: shown greyed, it takes no clicks. Row 2
// stands for nothing, and row 3 ("淡入淡出", the fade on pause, stop and seek)
// for what the player does not do yet: neither is shown.
bool RowEnabled(int row) { return row != 1; }
bool RowShown(int row) { return row != 2 && row != 3; }

// Whether the row is marked. Row 5 is marked while archives are not scanned.
bool RowChecked(int row) {
  const Options& o = TheOptions();
  switch (row) {
    case 0: return o.launch_play;
    case 1: return o.gapless;
    case 4: return o.clear_playinglist_when_open;
    case 5: return !o.scan_package_when_add_folder;
    case 6: return o.auto_download_info;
    case 7: return o.notify_msn;
    case 8: return o.hint;
    default: return false;
  }
}

}  // namespace

void SettingsDialog::GeneralItems(std::vector<Item>& items) const {
  int shown = 0;
  for (int row = 0; row < kRows; ++row) {
    if (!RowShown(row)) continue;
    items.push_back({row, PageLeft(), kTop + shown++ * kRowH, kRowW, kRowH, RowEnabled(row)});
  }
}

void SettingsDialog::ClickGeneral(int row) {
  Options& o = TheOptions();
  switch (row) {
    case 0: o.launch_play = !o.launch_play; break;
    case 4: o.clear_playinglist_when_open = !o.clear_playinglist_when_open; break;
    case 5: o.scan_package_when_add_folder = !o.scan_package_when_add_folder; break;
    case 6: o.auto_download_info = !o.auto_download_info; break;
    case 7: o.notify_msn = !o.notify_msn; break;
    case 8: o.hint = !o.hint; break;
    default: return;
  }
  Changed();
}

void SettingsDialog::PaintGeneral(Surface& canvas) {
  std::vector<Item> items;
  GeneralItems(items);
  for (const Item& item : items) PaintCheck(canvas, item, RowChecked(item.id), kRowText[item.id]);
}

}  // namespace lyravox
