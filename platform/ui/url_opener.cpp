/*
 * Accepts only absolute http or https URLs with a host, parsed strictly from their encoded bytes.
 * ParseWebUrl returns an empty QUrl for anything else, and both IsWebUrl and OpenUrlInBrowser test
 * for that before the desktop's handler sees the URL.
 */
#include "platform/ui/url_opener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

#include "platform/ui/gui_application.h"

namespace lyravox {

namespace {
QUrl ParseWebUrl(std::string_view url) {
  const QUrl parsed = QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return {};
  const QString scheme = parsed.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  return parsed;
}
}  // namespace

bool IsWebUrl(std::string_view url) { return !ParseWebUrl(url).isEmpty(); }

bool OpenUrlInBrowser(std::string_view url) {
  const QUrl parsed = ParseWebUrl(url);
  if (parsed.isEmpty() || !EnsureGuiApplication()) return false;
  return QDesktopServices::openUrl(parsed);
}

}  // namespace lyravox
