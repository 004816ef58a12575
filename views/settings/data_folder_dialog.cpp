#include "views/settings/data_folder_dialog.h"

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/shading.h"
#include "platform/fs/paths.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

namespace {

constexpr int kChoiceX = 18, kChoiceY = 32, kChoiceH = 20, kChoiceW = 300;
constexpr int kCustomCaptionW = 68;  // "自定义" and its box, before the field
constexpr int kMessageY = 96;

constexpr char16_t kPlaceholder[] = u"指定信息文件保存目录";
constexpr char16_t kPortableCaption[] = u"便携式目录 ";

// A folder as it is shown: with a slash at the end.
std::u16string FolderText(const std::filesystem::path& folder) {
  std::u16string text = U16FromPath(folder);
  if (text.empty() || text.back() != u'/') text += u'/';
  return text;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return FolderText(a.lexically_normal()) == FolderText(b.lexically_normal());
}

// The caption, then as much of the end of the path as fits after an ellipsis
// (a folder is told by its last parts).
std::u16string CaptionWithPath(std::u16string_view caption, const std::u16string& path, int width) {
  std::u16string text = std::u16string(caption) + path;
  if (MeasureText(UiFont(), text).cx <= width) return text;
  for (size_t cut = 1; cut < path.size(); ++cut) {
    text = std::u16string(caption) + u"…" + path.substr(cut);
    if (MeasureText(UiFont(), text).cx <= width) return text;
  }
  return text;
}

int Index(DataRootChoice c) { return c == DataRootChoice::kDefault ? 0 : c == DataRootChoice::kPortable ? 1 : 2; }
DataRootChoice ChoiceOf(int i) {
  return i == 0 ? DataRootChoice::kDefault : i == 1 ? DataRootChoice::kPortable : DataRootChoice::kCustom;
}

}  // namespace

DataFolderDialog::DataFolderDialog(bool first_start)
    : default_root_(DefaultDataRoot()),
      portable_root_(PortableDataRoot()),
      // At first start the system's folder is offered: beside an installed
      // program the portable one cannot be written, and beside a build it
      // would go with the build.
      first_start_(first_start),
      choice_(DataRootChoice::kDefault),
      field_(this, kChoiceX + kCustomCaptionW, kChoiceY + 2 * kChoiceH + 3, kClientW - kChoiceX - kCustomCaptionW - 14, 15,
             true, false),
      confirm_(this, kClientW - 96, kClientH - 30, 80, 20, u"确定"),
      // The own folder's row ends before its field, which follows the caption.
      choice_rows_{{this, kChoiceX, kChoiceY, kChoiceW, kChoiceH, u"", CheckRow::Mark::kRadio},
                   {this, kChoiceX, kChoiceY + kChoiceH, kChoiceW, kChoiceH, u"", CheckRow::Mark::kRadio},
                   {this, kChoiceX, kChoiceY + 2 * kChoiceH, kCustomCaptionW - 4, kChoiceH, u"", CheckRow::Mark::kRadio}} {
  SetFrameButtons(kButtonClose);
  static const char* const kRowNames[] = {"choice.default", "choice.portable", "choice.custom"};
  for (int i = 0; i < 3; ++i) {
    CheckRow& row = choice_rows_[i];
    row.name = kRowNames[i];
    row.caption_width = kChoiceW - 17;
    row.bound = [this, i] { return Index(choice_) == i; };
    row.on_click = [this, i] {
      SetChoice(ChoiceOf(i));
      if (i == 2) SetFocusWidget(&field_);
    };
  }
  field_.name = "field", confirm_.name = "confirm";
  snapshot_name = "data_folder";
  field_.SetPlaceholder(kPlaceholder);
  SelectRootInForce();
  field_.chooser = [](bool, const std::u16string& start) -> std::optional<std::u16string> {
    std::optional<std::u16string> folder = ChooseFolder(u"选择歌曲信息文件保存目录", start);
    if (folder && (folder->empty() || folder->back() != u'/')) *folder += u'/';
    return folder;
  };
  // A folder chosen or typed is the user's own choice.
  field_.on_text_changed = [this] { SetChoice(DataRootChoice::kCustom); };
  field_.on_enter = [this] { Confirm(); };
  confirm_.on_click = [this] { Confirm(); };
}

DataFolderDialog::~DataFolderDialog() = default;

void DataFolderDialog::SetRoots(std::filesystem::path default_root, std::filesystem::path portable_root) {
  default_root_ = std::move(default_root);
  portable_root_ = std::move(portable_root);
  SelectRootInForce();
}

void DataFolderDialog::SelectRootInForce() {
  // At first start the system's folder is offered: beside an installed
  // program the portable one cannot be written, and beside a build it would
  // go with the build. Later the folder in force is the one selected.
  const std::filesystem::path root = DataRoot();
  DataRootChoice choice = DataRootChoice::kDefault;
  if (!first_start_ && !root.empty() && !SameFolder(root, default_root_))
    choice = SameFolder(root, portable_root_) ? DataRootChoice::kPortable : DataRootChoice::kCustom;
  choice_ = choice;
  field_.SetText(choice == DataRootChoice::kCustom ? FolderText(root) : u"");
  for (int i = 0; i < 3; ++i) choice_rows_[i].SetCaption(ChoiceText(i));
  dirty_ = true;
}

std::u16string DataFolderDialog::ChoiceText(int choice) const {
  if (choice == 0) return u"操作系统默认文件目录";
  if (choice == 1) return CaptionWithPath(kPortableCaption, FolderText(portable_root_), kChoiceW - 17);
  return u"自定义";
}

void DataFolderDialog::Create(GuiObject* owner) {
  owner_ = owner;
  CreateCentred(owner, kClientW, kClientH);
}

void DataFolderDialog::OnKeyDown(uint32_t key, uint32_t flags) {
  (void)flags;
  if (key == 13) Confirm();        // Enter
  else if (key == 27) OnClose();   // Escape: the default folder
}

void DataFolderDialog::SetChoice(DataRootChoice choice) {
  if (choice == choice_) return;
  choice_ = choice;
  dirty_ = true;
}

void DataFolderDialog::Confirm() {
  const DataRootResult r = ConfirmDataRoot(choice_, choice_ == DataRootChoice::kCustom ? field_.text() : u"",
                                           default_root_, portable_root_);
  if (!r.ok) {
    message_ = r.message;
    dirty_ = true;
    return;
  }
  message_.clear();
  result_ = r.root;
  Finish();
}

void DataFolderDialog::Finish() {
  done_ = true;
  if (loop_) loop_->Quit();
}

void DataFolderDialog::OnClose() { Finish(); }

std::optional<std::filesystem::path> DataFolderDialog::Run() {
  auto* asker = dynamic_cast<GuiWindow*>(owner_);
  if (asker) asker->SetDimmed(true);
  Open(false, true);
  NestedUiLoop loop;
  loop_ = &loop;
  if (!done_) loop.Run();
  loop_ = nullptr;
  Hide();
  if (asker) asker->SetDimmed(false);
  return result_;
}

int DataFolderDialog::ChoiceAt(int x, int y) const {
  for (int i = 0; i < 3; ++i) {
    const CheckRow& row = choice_rows_[i];
    if (row.Hit(x - client_rect_.x - row.x, y - client_rect_.y - row.y)) return i;
  }
  return -1;
}

ScreenPoint DataFolderDialog::ChoiceCentre(int choice) const {
  return {client_rect_.x + kChoiceX + 6, client_rect_.y + kChoiceY + choice * kChoiceH + kChoiceH / 2};
}

void DataFolderDialog::PaintContent(Surface& canvas) {
  GuiWindow::PaintContent(canvas);
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  const int cx = client_rect_.x, cy = client_rect_.y;
  // The title in the frame's glass, the caption over the choices.
  canvas.SetPen(0xFF000000u | AddRgb(body, 0xA0));
  // Inside the glass's band (its top rows are shadow), not cut at its edge.
  canvas.DrawText(UiFont(), u"设置", kMarginX + 6, 4, 120, kMarginY - 4, kTextVCentre | kTextSingleLine | kTextNoClip);
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x90));
  canvas.DrawText(UiFont(), u"设置歌曲信息文件保存目录", cx + 12, cy + 8, kClientW - 24, 20, kTextVCentre | kTextSingleLine);
  if (!message_.empty()) {
    canvas.SetPen(0xFF000000u | (o.color_click & 0xFFFFFFu));
    canvas.DrawText(UiFont(), message_, cx + 12, cy + kMessageY, kClientW - 24, 20, kTextVCentre | kTextSingleLine);
  }
}

std::optional<std::filesystem::path> RunDataFolderDialog(GuiObject* owner, bool first_start) {
  DataFolderDialog dialog(first_start);
  dialog.Create(owner);
  return dialog.Run();
}

}  // namespace lyravox
