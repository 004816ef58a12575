#include "platform/ui/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/ui/gui_application.h"

namespace lyravox {

namespace {

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

bool OpenFolderOf(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

bool MoveToTrash(std::u16string_view path) {
  if (path.empty()) return false;
  const QString file = ToQString(path);
  if (!QFileInfo::exists(file)) return false;
  // The freedesktop trash: the file and its .trashinfo go to the trash folder
  // of its file system; Qt refuses rather than deleting when that fails.
  return QFile::moveToTrash(file);
}

bool OpenFolder(std::u16string_view folder) {
  if (folder.empty() || !EnsureGuiApplication()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(folder)));
}

bool ShowInFileManager(std::u16string_view path, std::function<void()> failed) {
  if (path.empty() || !EnsureGuiApplication()) return false;
  const QString file = ToQString(path);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return OpenFolderOf(file);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  // Asynchronous: the user-interface thread never waits for another process;
  // an error answer (no file manager implements the interface) opens the folder.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [file, failed](QDBusPendingCallWatcher* w) {
    if (QDBusPendingReply<> reply = *w; reply.isError() && !OpenFolderOf(file) && failed) failed();
    w->deleteLater();
  });
  return true;
}

}  // namespace lyravox
