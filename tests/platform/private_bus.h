#pragma once
// A private D-Bus session bus for tests, and the outside programs that talk
// to the service under test (playerctl, dbus-send, dbus-monitor), run as
// child processes while the test keeps the user-interface loop turning, since
// the service answers only from that loop.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lyravox::test {

// The program's path on PATH; empty when it is not installed.
std::string FindProgram(const std::string& name);

// Runs pump() until done() or limit_ms passed (a guard against hanging, not a
// measurement); false when the limit ended it.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, int limit_ms = 20000);

// A child with its standard output and error collected through pipes.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // kills it when still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Reads what it wrote so far and checks whether it ended.
  bool Running();
  void Kill();
  // The exit status once it ended (-1 while running or when killed by a signal).
  int ExitCode() const { return exit_code_; }
  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  void Drain();

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int exit_code_ = -1;
  std::string out_;
  std::string err_;
};

// Runs argv to its end while pump() turns the loop; its exit code (-1 when it
// had to be killed), standard output into out and error into err when given.
int RunPumping(const std::vector<std::string>& argv, const std::function<void()>& pump, std::string* out,
               std::string* err = nullptr);

// dbus-daemon on a socket in a temporary folder; DBUS_SESSION_BUS_ADDRESS is
// set to it for this process and its children.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the daemon is missing or did not start (why says which).
  const std::string& Address() const { return address_; }
  const std::string& Why() const { return why_; }

 private:
  std::string dir_;
  std::string address_;
  std::string why_;
  std::unique_ptr<ChildProcess> daemon_;
};

// One message as dbus-monitor printed it: the header line and the body lines.
struct MonitoredMessage {
  std::string header;
  std::vector<std::string> body;
  bool Is(const std::string& member) const { return header.find("member=" + member) != std::string::npos; }
  // The names of the properties a PropertiesChanged message carries.
  std::vector<std::string> ChangedNames() const;
  std::string Text() const;  // the body joined by newlines
};

// dbus-monitor on the bus for the given match rules.
class BusMonitor {
 public:
  BusMonitor(const std::string& address, const std::vector<std::string>& rules);
  // Pumps until the monitor is listening; false when it never came up.
  bool WaitReady(const std::function<void()>& pump);
  // Everything seen since start, the monitor's own start-up left out.
  std::vector<MonitoredMessage> Messages();

 private:
  ChildProcess child_;
};

}  // namespace lyravox::test
