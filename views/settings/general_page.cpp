// The general page ("常规设定"): check rows bound to the options, described
// by one table, and the button to the data-folder choice below them.
#include <memory>

#include "config/options.h"
#include "gfx/surface.h"
#include "gui/check_row.h"
#include "views/settings/settings_dialog.h"

namespace lyravox {

namespace {

constexpr int kRowH = 18, kTop = 12, kRowW = 340;

// One row of the page: the item id it keeps (tests and the hint line know the
// rows by it), the caption, the option it stands for, whether the mark shows
// the option's opposite, and whether it is greyed (shown, but fixed).
struct GeneralRow {
  int id;
  const char16_t* caption;
  bool Options::*option;
  bool inverted;
  bool greyed;
};

// Gapless playback is always on: shown greyed, it takes no clicks. Rows 2 (it
// stands for nothing) and 3 ("淡入淡出", the fade on pause, stop and seek, which
// the player does not do yet) are not shown; the rows close up.
constexpr GeneralRow kGeneralRows[] = {
    {0, u"启动时自动播放", &Options::launch_play, false, false},
    {1, u"启用无缝播放功能 (需预读)", &Options::gapless, false, true},
    {4, u"打开文件时清除播放列表当前已有内容", &Options::clear_playinglist_when_open, false, false},
    // Marked while archives are not scanned.
    {5, u"添加文件夹时忽略压缩文件 (提高添加速度)", &Options::scan_package_when_add_folder, true, false},
    {6, u"自动下载歌曲信息", &Options::auto_download_info, false, false},
    {7, u"修改 MSN Messager 正在播放签名", &Options::notify_msn, false, false},
    {8, u"显示浮动帮助", &Options::hint, false, false},
};

const GeneralRow* FindRow(int id) {
  for (const GeneralRow& row : kGeneralRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace

void SettingsDialog::MakeGeneralRows() {
  int shown = 0;
  for (const GeneralRow& r : kGeneralRows) {
    auto row = std::make_unique<CheckRow>(this, PageLeft(), kTop + shown++ * kRowH, kRowW, kRowH, r.caption);
    row->greyed = r.greyed;
    row->bound = [&r] { return TheOptions().*r.option != r.inverted; };
    row->on_click = [this, id = r.id] { ClickGeneral(id); };
    AddPageWidget(kGeneral, r.id, std::move(row));
  }
}

void SettingsDialog::GeneralItems(std::vector<Item>& items) const { WidgetItems(kGeneral, items); }

void SettingsDialog::ClickGeneral(int id) {
  const GeneralRow* row = FindRow(id);
  if (!row || row->greyed) return;
  bool& option = TheOptions().*row->option;
  option = !option;
  Changed();
}

}  // namespace lyravox
