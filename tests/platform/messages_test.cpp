#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_hub.h"
#include "platform/messages.h"

namespace lyravox {
namespace {

// The main loop sleeps without a time limit and is woken by whatever gives it
// work: a post from another thread, a wake without a message, input on the
// descriptor it watches. A wake that went missing would leave it asleep for
// the whole minute.
TEST(Messages, MainLoopSleepEndsOnPostWakeOrInput) {
  SetUiThread();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::vector<std::pair<const char*, std::function<void()>>> wakers = {
      {"post", [] { PostToUiThread([] {}); }},
      {"wake", [] { WakeMessageLoop(); }},
      {"input", [&] { ASSERT_EQ(write(pipe_fds[1], "k", 1), 1); }},
  };
  for (const auto& [name, wake] : wakers) {
    SCOPED_TRACE(name);
    DispatchMessages();
    const auto start = std::chrono::steady_clock::now();
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      wake();
    });
    WaitForMessagesOrInput(60000, pipe_fds[0]);
    other.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    char c;
    if (std::string(name) == "input") ASSERT_EQ(read(pipe_fds[0], &c, 1), 1);
  }
  // A call already queued returns at once, before any sleep.
  PostToUiThread([] {});
  const auto start = std::chrono::steady_clock::now();
  WaitForMessagesOrInput(60000, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(DispatchMessages(), 1);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Calls posted to the window thread run there in the order they came, from
// whichever thread; a poster that went away drops what it had not run yet.
TEST(Messages, PostedCallsRunInOrderAndDieWithTheirPoster) {
  SetUiThread();
  std::vector<int> order;
  PostToUiThread([&] { order.push_back(1); });
  std::thread worker([&] {
    PostToUiThread([&] { order.push_back(2); });
    PostToUiThread([&] { order.push_back(3); });
  });
  worker.join();
  auto poster = std::make_unique<UiPoster>();
  poster->Post([&] { order.push_back(4); });
  std::thread([&] { poster->Post([&] { order.push_back(5); }); }).join();
  poster.reset();
  PostToUiThread([&] { order.push_back(6); });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(DispatchMessages(), 6);  // the dropped two are taken from the queue too
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 6}));

  // A worker waits for its call to have run on the window thread.
  std::atomic<bool> ran{false}, returned{false};
  bool returned_when_ran = true;
  std::thread waiting([&] {
    CallOnUiThread([&] {
      ran = IsUiThread();
      returned_when_ran = returned;
    });
    returned = true;
  });
  while (!returned) {
    DispatchMessages();
    std::this_thread::yield();
  }
  waiting.join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(returned_when_ran);
  int direct = 0;
  CallOnUiThread([&] { ++direct; });  // on the window thread: at once
  EXPECT_EQ(direct, 1);
}

struct Ping {
  int value = 0;
};

// Receivers hear events on the window thread for as long as they keep their
// subscription, also when one leaves while the event is being told.
TEST(EventHub, ReceiversHearOnTheWindowThreadWhileSubscribed) {
  SetUiThread();
  EventChannel<Ping> channel;
  std::vector<std::string> heard;
  Subscription first = channel.Subscribe([&](const Ping& p) { heard.push_back("first " + std::to_string(p.value)); });
  Subscription second;
  second = channel.Subscribe([&](const Ping& p) {
    heard.push_back("second " + std::to_string(p.value));
    first.Reset();  // the first leaves while the event is told
  });
  Subscription third = channel.Subscribe([&](const Ping& p) { heard.push_back("third " + std::to_string(p.value)); });
  channel.Publish({1});
  EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "third 1"}));
  heard.clear();
  channel.Publish({2});
  EXPECT_EQ(heard, (std::vector<std::string>{"second 2", "third 2"}));
  EXPECT_EQ(channel.receivers(), 2u);
  {
    Subscription moved = std::move(third);
  }
  EXPECT_EQ(channel.receivers(), 1u);

  // From another thread: heard only once the window thread dispatches.
  heard.clear();
  std::thread worker([&] { channel.Publish({3}); });
  worker.join();
  EXPECT_TRUE(heard.empty());
  DispatchMessages();
  EXPECT_EQ(heard, (std::vector<std::string>{"second 3"}));
}

// From a worker: each event is queued and heard on the window thread in
// order with the calls posted meanwhile. On the window thread Publish is
// heard at once and Post after the current handler.
TEST(EventHub, EventsFromAWorkerArriveInOrderWithPostedCalls) {
  SetUiThread();
  EventChannel<Ping> channel;
  std::vector<std::string> heard;
  Subscription s = channel.Subscribe([&](const Ping& p) {
    EXPECT_TRUE(IsUiThread());
    heard.push_back("ping " + std::to_string(p.value));
  });
  std::thread worker([&] {
    channel.Publish({1});
    PostToUiThread([&] { heard.push_back("call"); });
    channel.Publish({2});
    channel.Post({3});
  });
  worker.join();
  EXPECT_TRUE(heard.empty());
  DispatchMessages();
  EXPECT_EQ(heard, (std::vector<std::string>{"ping 1", "call", "ping 2", "ping 3"}));

  heard.clear();
  channel.Post({4});
  channel.Publish({5});
  EXPECT_EQ(heard, (std::vector<std::string>{"ping 5"}));
  DispatchMessages();
  EXPECT_EQ(heard, (std::vector<std::string>{"ping 5", "ping 4"}));
  // An event queued for a receiver that has left meanwhile is heard by nobody.
  channel.Post({6});
  s.Reset();
  DispatchMessages();
  EXPECT_EQ(heard.size(), 2u);
}

// Send returns only once the window thread heard the event.
TEST(EventHub, SendWaitsUntilTheWindowThreadHeardIt) {
  SetUiThread();
  EventChannel<Ping> channel;
  std::atomic<bool> returned{false};
  std::vector<int> heard;
  bool returned_when_heard = true;
  Subscription s = channel.Subscribe([&](const Ping& p) {
    heard.push_back(p.value);
    returned_when_heard = returned;
  });
  std::thread worker([&] {
    channel.Send({7});
    returned = true;
  });
  while (!returned) {
    DispatchMessages();
    WaitForMessages(1);
  }
  worker.join();
  EXPECT_EQ(heard, std::vector<int>{7});
  EXPECT_FALSE(returned_when_heard);
  channel.Send({8});  // on the window thread: heard at once
  EXPECT_EQ(heard, (std::vector<int>{7, 8}));
}

// A worker waiting for a call on the window thread (a dialog): it runs there
// and the worker returns true; once cancelled, a call that has not begun
// never runs and its caller returns false at once, also a later one; a call
// running when it is cancelled is still waited for.
TEST(CancellableUiCalls, RunOnTheWindowThreadUntilCancelled) {
  SetUiThread();
  {
    CancellableUiCalls calls;
    bool ran_on_ui = false;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = calls.Call([&] { ran_on_ui = IsUiThread(); }); });
    while (result < 0) {
      DispatchMessages();
      WaitForMessages(1);
    }
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ran_on_ui);
  }
  {
    CancellableUiCalls calls;
    int ran = 0;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = calls.Call([&] { ++ran; }); });
    // The call waits in the queue (nothing dispatches) until it is cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    calls.Cancel();
    worker.join();
    EXPECT_EQ(result, 0);
    DispatchMessages();
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(calls.Call([&] { ++ran; }));  // on this thread too
    std::thread later([&] { EXPECT_FALSE(calls.Call([&] { ++ran; })); });
    later.join();
    DispatchMessages();
    EXPECT_EQ(ran, 0);
  }
  {
    CancellableUiCalls calls;
    std::atomic<int> result{-1};
    bool finished = false;
    std::thread worker([&] {
      result = calls.Call([&] {
        calls.Cancel();  // the program ends while the dialog is open
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(result, -1);  // the worker still waits
        finished = true;
      });
    });
    while (result < 0) {
      DispatchMessages();
      WaitForMessages(1);
    }
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(finished);
  }
}

}  // namespace
}  // namespace lyravox
