// The association page ("文件关联"): the switch for every type, a header per
// group and the types of the group five to a line; the hint line names the
// type under the mouse with its patterns. A click changes the marks at once
// and leaves the desktop files to the association worker.
#include "config/file_associations.h"
#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/shading.h"
#include "views/settings/association_queue.h"
#include "views/settings/settings_dialog.h"

namespace lyravox {

namespace {

constexpr int kTop = 8, kFirstGroupY = 30, kHeaderH = 17, kRowH = 16, kGroupGap = 6;
constexpr int kPerLine = 5, kTypeStep = 68, kTypeW = 64;
constexpr int kHintY = 240;
constexpr int kGroups = 4;

const char16_t* const kGroupNames[kGroups] = {u"常用音频文件", u"无损音频文件", u"播放列表文件", u"音频索引文件"};

}  // namespace

void SettingsDialog::AssociationItems(std::vector<Item>& items) const {
  const int x0 = PageLeft();
  const auto rows = AssociationRows();
  items.push_back({kItemAllTypes, x0, kTop, 240, kRowH, true});
  int y = kFirstGroupY;
  for (int group = 1; group <= kGroups; ++group) {
    items.push_back({kItemGroup + group - 1, x0, y, 200, kRowH, true});
    y += kHeaderH;
    int n = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].group != group || !rows[i].key) continue;
      items.push_back({kItemTypeRow + static_cast<int>(i), x0 + 16 + n % kPerLine * kTypeStep, y + n / kPerLine * kRowH,
                       kTypeW, kRowH, true});
      ++n;
    }
    y += (n + kPerLine - 1) / kPerLine * kRowH + kGroupGap;
  }
}

void SettingsDialog::ClickAssociation(int item) {
  const auto rows = AssociationRows();
  auto set = [&](size_t i, bool on) {
    type_checked_[i] = on;
    association_jobs_->Post(associations_, rows[i].key, on);
  };
  auto any = [&](int group) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].key && (group == 0 || rows[i].group == group) && type_checked_[i]) return true;
    }
    return false;
  };
  if (item >= kItemTypeRow && item - kItemTypeRow < static_cast<int>(rows.size())) {
    const size_t i = static_cast<size_t>(item - kItemTypeRow);
    set(i, !type_checked_[i]);
  } else if (item == kItemAllTypes || (item >= kItemGroup && item < kItemGroup + kGroups)) {
    // A header stands for its group (the switch for all): it is marked when
    // any of them is, and a click gives all of them the header's new state.
    const int group = item == kItemAllTypes ? 0 : item - kItemGroup + 1;
    const bool on = !any(group);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].key && (group == 0 || rows[i].group == group)) set(i, on);
    }
  } else {
    return;
  }
  dirty_ = true;
}

void SettingsDialog::PaintAssociations(Surface& canvas) {
  const auto rows = AssociationRows();
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  auto any = [&](int group) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].key && (group == 0 || rows[i].group == group) && type_checked_[i]) return true;
    }
    return false;
  };
  std::vector<Item> items;
  AssociationItems(items);
  std::u16string hint;
  for (const Item& item : items) {
    if (item.id == kItemAllTypes) {
      PaintCheck(canvas, item, any(0), u"关联全部支持的文件类型");
    } else if (item.id < kItemTypeRow) {
      PaintCheck(canvas, item, any(item.id - kItemGroup + 1), kGroupNames[item.id - kItemGroup]);
    } else {
      const AssociationRow& row = rows[static_cast<size_t>(item.id - kItemTypeRow)];
      PaintCheck(canvas, item, type_checked_[static_cast<size_t>(item.id - kItemTypeRow)], row.key);
      if (item.id == hover_) hint = std::u16string(row.description) + u"  (" + row.patterns + u")";
    }
  }
  if (hover_ == kItemAllTypes) hint = u"设置 LyraVox 为以上全部文件类型的默认程序";
  const int cx = client_rect_.x, cy = client_rect_.y, x0 = cx + PageLeft();
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x20));
  canvas.HLine(x0, cx + client_rect_.w - 14, cy + kHintY - 4);
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x70));
  canvas.DrawText(UiFont(), hint, x0, cy + kHintY, client_rect_.w - PageLeft() - 14, 26,
                  kTextVCentre | kTextSingleLine | kTextEndEllipsis | kTextNoPrefix);
}

}  // namespace lyravox
