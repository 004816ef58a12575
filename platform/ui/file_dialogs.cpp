#include "platform/ui/file_dialogs.h"

#include <QFileDialog>
#include <QString>

#include "platform/ui/gui_application.h"

namespace lyravox {

namespace {

QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::optional<std::u16string> FromQ(const QString& s) {
  if (s.isEmpty()) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

}  // namespace

std::optional<std::u16string> ChooseFolder(std::u16string_view title, std::u16string_view start) {
  if (!EnsureGuiApplication()) return std::nullopt;
  return FromQ(QFileDialog::getExistingDirectory(nullptr, ToQ(title), ToQ(start)));
}

std::optional<std::u16string> ChooseFile(std::u16string_view title, std::u16string_view start, std::u16string_view filter) {
  if (!EnsureGuiApplication()) return std::nullopt;
  return FromQ(QFileDialog::getOpenFileName(nullptr, ToQ(title), ToQ(start), ToQ(filter)));
}

}  // namespace lyravox
