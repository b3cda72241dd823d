// Host callbacks arriving on several host threads while the game runs frames, taps and flushes
// its store: the tsan preset checks that nothing a host thread reaches is raced.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ScenarioSupport.h"

namespace {

class HostThreadsTest : public ScenarioTest {
 protected:
  HostThreadsTest() : ScenarioTest("host_threads") {}

  // Four host threads send every callback, with plain and odd arguments, while the engine thread
  // plays: the main screen, a tap on play, the case screen, Back.
  void playWhileHostsCall(bool (*call)(const std::string&, const std::string&)) {
    launchGame({}, 11);
    driver->wait(1.2);
    std::atomic<int> calls{0}, running{4};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t)
      hosts.emplace_back([&, t] {
        const char* names[] = {"ScaleMyView", "isAdColonyAdAvailable", "AdColonyVideoShown",
                               "saveShareCallback"};
        const char* args[] = {"-81", "0", "2147483647", "junk"};
        for (int i = 0; i < 150; ++i) {
          EXPECT_TRUE(call(names[(i + t) % 4], args[i % 4]));
          ++calls;
          std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        --running;
      });
    for (int round = 0; round < 3 || running.load() > 0; ++round) {
      driver->frames(20);
      driver->tap(730, 230);
      driver->wait(1.0);
      driver->back();
      driver->frames(20);
      lumen::UserDefault::instance().flush();
    }
    for (std::thread& h : hosts) h.join();
    driver->frames(2);  // runs what the threads posted last
    EXPECT_EQ(calls.load(), 600);
  }
};

TEST_F(HostThreadsTest, CallbacksPostedFromHostThreadsWhileFramesRun) {
  playWhileHostsCall(deliverHostCallback);
}

TEST_F(HostThreadsTest, CallbacksMadeDirectlyOnHostThreadsWhileFramesRun) {
  playWhileHostsCall(invokeHostCallback);
}

}  // namespace
