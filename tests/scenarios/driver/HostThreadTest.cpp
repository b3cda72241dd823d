// Host callbacks made directly on a host thread of their own while the driver runs frames: what they
// reach (globals, store, log, recorded events and their clock, message boxes) is race-free. Run it
// under the tsan preset to have the races reported.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ScenarioSupport.h"
#include "demoClass.h"

namespace {

class HostThreadTest : public ScenarioTest {
 protected:
  HostThreadTest() : ScenarioTest("hostthread") {}
};

TEST_F(HostThreadTest, CallbacksOnAHostThreadWhileFramesRun) {
  launchGame({}, 11);
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 0; i < 200; ++i) {
      invokeHostCallback("ScaleMyView", std::to_string(i % 100));
      invokeHostCallback(i % 2 ? "isAdColonyAdAvailable" : "AdColonyVideoShown", "");
      invokeHostCallback("saveShareCallback", "");
    }
    done = true;
  });
  int logs = 0;
  while (!done) {
    driver->frames(1);
    const lumen::Json events = driver->events();
    for (const auto& e : events.items()) logs += e["kind"].asString() == "log";
    (void)driver->store();
  }
  host.join();
  const lumen::Json rest = driver->events();
  for (const auto& e : rest.items()) {
    if (e["kind"].asString() != "log") continue;
    ++logs;
    EXPECT_GE(e["t"].asNumber(), 0.0);
  }
  EXPECT_GE(logs, 400);
  EXPECT_TRUE(store().getBoolForKey("isAdColonyAdAvailable"));
}

}  // namespace
