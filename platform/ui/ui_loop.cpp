#include "platform/ui/ui_loop.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <vector>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include "platform/messages.h"
#include "platform/ui/gui_application.h"

namespace lyravox {

namespace {

struct LoopState {
  QSocketNotifier* wake = nullptr;  // posts and wake-ups: dispatch at once
  QTimer* tick_timer = nullptr;
  std::function<void()> tick;
  std::function<void()> after_messages;
  QTimer* turn_timer = nullptr;
  std::function<int64_t()> turn;
  QEventLoop* main_loop = nullptr;
  std::vector<QEventLoop*> nested;  // the modal loops running now, innermost last
  bool quitting = false;            // the main loop was told to end
};

// How often the main loop has returned: the deadline of a signal that ends
// the program is met once it returned after the signal.
std::atomic<int> g_loop_returns{0};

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
    if (DispatchMessages() > 0 && State().after_messages) State().after_messages();
    RunTurn();
  });
  s.tick_timer = new QTimer(QCoreApplication::instance());
  s.tick_timer->setTimerType(Qt::PreciseTimer);
  s.tick_timer->setSingleShot(true);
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
  State().main_loop = &loop;
  loop.exec();
  ++g_loop_returns;
  State().main_loop = nullptr;
  State().quitting = false;
}

void QuitUiLoop() {
  LoopState& s = State();
  if (!s.main_loop) return;
  // The main loop returns only once the loops nested in it have: a box, a
  // menu or a file dialog left open would keep the program (and a SIGTERM)
  // waiting for the user. They all end now, and those begun while the main
  // loop unwinds return at once.
  s.quitting = true;
  for (QEventLoop* nested : s.nested) nested->quit();
  // The platform's dialogs run loops of their own: closing one cancels it.
  for (int i = 0; i < 8; ++i) {
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || !modal->close()) break;
  }
  s.main_loop->quit();
}

bool UiLoopQuitting() { return State().quitting; }

void ProcessUiEvents() {
  Install();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// The self-pipe of signals: the handler writes the signal's number, the loop reads it.
int g_signal_pipe[2] = {-1, -1};

// The deadlines of signals that end the program: the watchdog wakes on the
// first such signal and ends the process if the main loop has not returned
// when the deadline has passed (the window thread may be stuck where no event
// reaches it, a read that never returns).
int g_deadline_ms[NSIG] = {};
std::atomic<int> g_deadline_signal{0};
sem_t g_deadline_wake;

void WriteSignal(int signo) {
  const unsigned char byte = static_cast<unsigned char>(signo);
  (void)!write(g_signal_pipe[1], &byte, 1);
  int none = 0;
  if (g_deadline_ms[signo] > 0 && g_deadline_signal.compare_exchange_strong(none, signo)) sem_post(&g_deadline_wake);
}

void StartDeadlineWatch() {
  static const bool started = [] {
    sem_init(&g_deadline_wake, 0, 0);
    std::thread([] {
      while (sem_wait(&g_deadline_wake) != 0) {
      }
      const int signo = g_deadline_signal.load();
      const int returns = g_loop_returns.load();
      timespec until{};
      clock_gettime(CLOCK_MONOTONIC, &until);
      until.tv_sec += g_deadline_ms[signo] / 1000;
      until.tv_nsec += static_cast<long>(g_deadline_ms[signo] % 1000) * 1'000'000L;
      if (until.tv_nsec >= 1'000'000'000L) until.tv_sec += 1, until.tv_nsec -= 1'000'000'000L;
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
      }
      if (g_loop_returns.load() != returns) return;  // the program is ending its own way
      static const char kMessage[] = "LyraVox: the windows did not answer the request to end; ending now.\n";
      (void)!write(2, kMessage, sizeof kMessage - 1);
      _exit(128 + signo);
    }).detach();
    return true;
  }();
  (void)started;
}

std::map<int, std::function<void()>>& SignalHandlers() {
  static std::map<int, std::function<void()>> handlers;
  return handlers;
}

}  // namespace

void HandleSignalInUiLoop(int signo, std::function<void()> handler, int deadline_ms) {
  Install();
  if (signo <= 0 || signo >= NSIG) return;
  if (deadline_ms > 0) {
    g_deadline_ms[signo] = deadline_ms;
    StartDeadlineWatch();
  }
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

void SetUiTickDue(int64_t delay_us) {
  Install();
  QTimer* t = State().tick_timer;
  if (delay_us < 0) {
    t->stop();
    return;
  }
  // Whole milliseconds, to the nearest: the tick runs a callback a little
  // early as if it were on time.
  t->start(static_cast<int>(std::min<int64_t>((delay_us + 500) / 1000, INT32_MAX)));
}

void SetUiMessageObserver(std::function<void()> observer) { State().after_messages = std::move(observer); }

bool UiTickArmed() { return State().tick_timer && State().tick_timer->isActive(); }

struct NestedUiLoop::Impl {
  QEventLoop loop;
  bool quit = false;
  bool running = false;
};

NestedUiLoop::NestedUiLoop() : impl_(std::make_unique<Impl>()) { Install(); }
NestedUiLoop::~NestedUiLoop() = default;

void NestedUiLoop::Run() {
  if (impl_->quit || State().quitting) return;
  std::vector<QEventLoop*>& nested = State().nested;
  nested.push_back(&impl_->loop);
  impl_->running = true;
  impl_->loop.exec();
  impl_->running = false;
  nested.erase(std::find(nested.begin(), nested.end(), &impl_->loop));
}

void NestedUiLoop::Quit() {
  impl_->quit = true;
  impl_->loop.quit();
}

bool NestedUiLoop::Running() const { return impl_->running; }

}  // namespace lyravox
