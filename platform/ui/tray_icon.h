#pragma once
// The program's icon in the desktop's notification area (StatusNotifierItem
// where a host exists, XEmbed otherwise). Without any host there is no icon and
// Show says so. No Qt types here.
#include <functional>
#include <string>
#include <string_view>

namespace lyravox {

class TrayIcon {
 public:
  enum class Click { kLeft, kDouble, kContext, kMiddle };
  using Handler = std::function<void(Click click)>;

  TrayIcon() = default;
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Whether the desktop has a notification area now.
  static bool HostAvailable();
  // Makes the icon (a PNG file's bytes) with its tip; false when it could not
  // be made. Without a notification area now it appears once one does.
  // Clicks arrive on the user-interface thread.
  bool Show(std::string_view png, const std::u16string& tip, Handler handler);
  // The icon is made and a notification area shows it now.
  bool visible() const { return tray_ != nullptr && HostAvailable(); }
  // Called on the user-interface thread when a notification area appears or goes.
  static void WatchHost(std::function<void()> changed);
  void SetTip(const std::u16string& tip);
  void Remove();
  bool shown() const { return tray_ != nullptr; }

 private:
  static void Activated(void* context, int reason);
  void* tray_ = nullptr;
  Handler handler_;
};

}  // namespace lyravox
