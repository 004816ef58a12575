#include "platform/ui/ui_loop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "platform/messages.h"
#include "platform/ui/gui_application.h"

namespace lyravox {

namespace {

struct LoopState {
  QSocketNotifier* wake = nullptr;  // posts and wake-ups: dispatch at once
  QTimer* tick_timer = nullptr;
  std::function<void()> tick;
  QTimer* turn_timer = nullptr;
  std::function<int64_t()> turn;
  QEventLoop* main_loop = nullptr;
  std::vector<NestedUiLoop*> nested;  // running, innermost last
  bool quitting = false;              // QuitUiLoop came: nothing nests any more
};

LoopState& State() {
  static LoopState state;
  return state;
}

void RunTurn() {
  LoopState& s = State();
  if (!s.turn) return;
  const int64_t next_ms = s.turn();
  if (next_ms < 0) {
    s.turn_timer->stop();
  } else {
    s.turn_timer->start(static_cast<int>(std::min<int64_t>(next_ms, INT32_MAX)));
  }
}

// Hooks the message queue and the tick timer into Qt's loop, once.
void Install() {
  LoopState& s = State();
  if (s.wake) return;
  EnsureGuiApplication();
  SetUiThread();
  s.wake = new QSocketNotifier(MessageWakeFd(), QSocketNotifier::Read, QCoreApplication::instance());
  s.turn_timer = new QTimer(QCoreApplication::instance());
  s.turn_timer->setSingleShot(true);
  QObject::connect(s.turn_timer, &QTimer::timeout, &RunTurn);
  QObject::connect(s.wake, &QSocketNotifier::activated, [] {
    DrainMessageWake();
    DispatchMessages();
    RunTurn();
  });
  s.tick_timer = new QTimer(QCoreApplication::instance());
  s.tick_timer->setTimerType(Qt::PreciseTimer);
  s.tick_timer->setInterval(kUiTickMs);
  QObject::connect(s.tick_timer, &QTimer::timeout, [] {
    if (State().tick) State().tick();
  });
  // Messages queued before the loop existed.
  DispatchMessages();
}

}  // namespace

void RunUiLoop() {
  Install();
  QEventLoop loop;
  State().quitting = false;
  State().main_loop = &loop;
  loop.exec();
  State().main_loop = nullptr;
  State().quitting = false;
}

void QuitUiLoop() {
  LoopState& s = State();
  if (!s.main_loop) return;
  s.quitting = true;
  // The main loop returns only once the handlers it runs return: every loop
  // nested in them ends first.
  for (NestedUiLoop* nested : std::vector<NestedUiLoop*>(s.nested)) nested->Quit();
  // The platform's dialogs run their own modal loops: closing one cancels it.
  for (int i = 0; i < 16; ++i) {
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || !modal->close()) break;
  }
  s.main_loop->quit();
}

void ProcessUiEvents() {
  Install();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// The self-pipe of signals: the handler writes the signal's number, the loop reads it.
int g_signal_pipe[2] = {-1, -1};

void WriteSignal(int signo) {
  const unsigned char byte = static_cast<unsigned char>(signo);
  (void)!write(g_signal_pipe[1], &byte, 1);
}

std::map<int, std::function<void()>>& SignalHandlers() {
  static std::map<int, std::function<void()>> handlers;
  return handlers;
}

}  // namespace

void HandleSignalInUiLoop(int signo, std::function<void()> handler) {
  Install();
  if (g_signal_pipe[0] < 0) {
    if (pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
      unsigned char byte;
      while (read(g_signal_pipe[0], &byte, 1) == 1) {
        auto it = SignalHandlers().find(byte);
        if (it != SignalHandlers().end() && it->second) it->second();
      }
    });
  }
  SignalHandlers()[signo] = std::move(handler);
  struct sigaction action {};
  action.sa_handler = &WriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, nullptr);
}

void SetUiTick(std::function<void()> tick) { State().tick = std::move(tick); }

void SetUiTurn(std::function<int64_t()> turn) {
  Install();
  State().turn = std::move(turn);
  if (State().turn)
    RunTurn();
  else
    State().turn_timer->stop();
}

void SetUiTickRunning(bool running) {
  Install();
  QTimer* t = State().tick_timer;
  if (running && !t->isActive()) t->start();
  if (!running && t->isActive()) t->stop();
}

bool UiTickRunning() { return State().tick_timer && State().tick_timer->isActive(); }

struct NestedUiLoop::Impl {
  QEventLoop loop;
  bool quit = false;
  bool running = false;
};

NestedUiLoop::NestedUiLoop() : impl_(std::make_unique<Impl>()) { Install(); }
NestedUiLoop::~NestedUiLoop() = default;

void NestedUiLoop::Run() {
  if (impl_->quit || State().quitting) return;
  impl_->running = true;
  State().nested.push_back(this);
  impl_->loop.exec();
  std::erase(State().nested, this);
  impl_->running = false;
}

void NestedUiLoop::Quit() {
  impl_->quit = true;
  impl_->loop.quit();
}

bool NestedUiLoop::Running() const { return impl_->running; }

}  // namespace lyravox
