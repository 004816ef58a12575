// liblyravox_dialogs.so: the Qt Widgets side of the platform layer.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QIcon>
#include <QWindow>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include "platform/ui/dialogs_module.h"

namespace lyravox {
namespace {

// Qt's own texts (the file dialogs' "Look in", "Open", "Cancel") in the user's
// language, else in Chinese like the rest of the program.
void LoadQtTranslations() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(qApp);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

bool CreateApplication(int* argc, char** argv) {
  new QApplication(*argc, argv);  // lives until the process ends
  LoadQtTranslations();
  return true;
}

QString ToQ(const char16_t* s, size_t n) { return QString::fromUtf16(s, static_cast<qsizetype>(n)); }

void Assign(const QString& chosen, std::u16string* out) {
  out->assign(reinterpret_cast<const char16_t*>(chosen.utf16()), static_cast<size_t>(chosen.size()));
}

QString& LastFolder();

// Icons and type names from the file name alone. Qt's own provider reads the
// start of every listed file whose name says nothing, and one file that blocks
// on read (/proc/kmsg, a hung network mount) would freeze the dialog and with
// it every window of the player.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return icon(Folder);
    const QIcon themed = QIcon::fromTheme(MimeOf(info).iconName());
    return themed.isNull() ? icon(File) : themed;
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::type(info);
    return MimeOf(info).comment();
  }

 private:
  QMimeType MimeOf(const QFileInfo& info) const { return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension); }
  QMimeDatabase mimes_;
};

// A file dialog that never reads the files it lists; it runs modally and
// answers with the chosen paths, empty when cancelled.
QStringList RunFileDialog(QFileDialog::FileMode mode, const QString& title, const QString& start, const QString& filter) {
  static NameOnlyIconProvider provider;
  QFileDialog dialog(nullptr, title, start, filter);
  dialog.setIconProvider(&provider);
  dialog.setFileMode(mode);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
  // Owned by the window the user works in, so that window managers keep it
  // above that window even when it stays on top of the others.
  dialog.winId();
  if (QWindow* owner = QGuiApplication::focusWindow(); owner && dialog.windowHandle())
    dialog.windowHandle()->setTransientParent(owner);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString First(const QStringList& list) { return list.isEmpty() ? QString() : list.front(); }

// Without a start of its own the folder dialog opens where the last choice was
// made (not in the program's working folder, which means nothing to the user).
void ChooseFolder(const char16_t* title, size_t title_n, const char16_t* start, size_t start_n, std::u16string* out) {
  const QString from = start_n ? ToQ(start, start_n) : LastFolder();
  const QString chosen = First(RunFileDialog(QFileDialog::Directory, ToQ(title, title_n), from, {}));
  if (!chosen.isEmpty() && !start_n) {
    const QDir parent = QFileInfo(chosen).dir();
    LastFolder() = parent.exists() ? parent.absolutePath() : chosen;
  }
  Assign(chosen, out);
}

void ChooseFile(const char16_t* title, size_t title_n, const char16_t* start, size_t start_n, const char16_t* filter,
                size_t filter_n, std::u16string* out) {
  Assign(First(RunFileDialog(QFileDialog::ExistingFile, ToQ(title, title_n), ToQ(start, start_n), ToQ(filter, filter_n))), out);
}

// Where the file and folder dialogs open: the folder of the last choice, at
// first the user's music folder (or home).
QString& LastFolder() {
  static QString folder = [] {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QDir(music).exists() ? music : QDir::homePath();
  }();
  return folder;
}

void ChooseFiles(const char16_t* title, size_t title_n, const char16_t* filter, size_t filter_n, std::u16string* out) {
  const QStringList chosen = RunFileDialog(QFileDialog::ExistingFiles, ToQ(title, title_n), LastFolder(), ToQ(filter, filter_n));
  if (!chosen.isEmpty()) LastFolder() = QFileInfo(chosen.front()).absolutePath();
  out->clear();
  for (const QString& path : chosen) {
    out->append(reinterpret_cast<const char16_t*>(path.utf16()), static_cast<size_t>(path.size()));
    out->push_back(u'\0');
  }
}

bool TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void* TrayCreate(const unsigned char* png, size_t png_n, const char16_t* tip, size_t tip_n,
                 void (*activated)(void*, int), void* context) {
  QPixmap pixmap;
  pixmap.loadFromData(png, static_cast<uint>(png_n), "PNG");
  auto* tray = new QSystemTrayIcon(QIcon(pixmap));
  tray->setToolTip(ToQ(tip, tip_n));
  QObject::connect(tray, &QSystemTrayIcon::activated, [activated, context](QSystemTrayIcon::ActivationReason why) {
    int reason = 0;
    switch (why) {
      case QSystemTrayIcon::Trigger: reason = 1; break;
      case QSystemTrayIcon::DoubleClick: reason = 2; break;
      case QSystemTrayIcon::Context: reason = 3; break;
      case QSystemTrayIcon::MiddleClick: reason = 4; break;
      default: return;
    }
    activated(context, reason);
  });
  tray->show();
  return tray;
}

void TraySetTip(void* tray, const char16_t* tip, size_t tip_n) {
  static_cast<QSystemTrayIcon*>(tray)->setToolTip(ToQ(tip, tip_n));
}

void TrayDestroy(void* tray) { delete static_cast<QSystemTrayIcon*>(tray); }

const DialogsModule kTable = {{DialogsModule::kName, DialogsModule::kVersion},
                              CreateApplication,
                              ChooseFolder,
                              ChooseFile,
                              ChooseFiles,
                              TrayAvailable,
                              TrayCreate,
                              TraySetTip,
                              TrayDestroy};

}  // namespace
}  // namespace lyravox

extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  return &lyravox::kTable.header;
}
