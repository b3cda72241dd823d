/*
 * Drives the bridge between game and host in both directions, with recorded events and log lines
 * in place of a real host. Outgoing demoClass calls leave "host" events, which the tests take and
 * compare. Incoming callbacks enter by name in two ways: invokeHostCallback takes effect before it
 * returns, while deliverHostCallback puts the work in the engine task queue, where it waits for
 * runPendingEngineTasks. The effects are then read from globals, the store, message box events and
 * the log.
 */
#include <thread>

#include "ShellTestSupport.h"

namespace {

using HostBridgeTest = ShellTest;

TEST_F(HostBridgeTest, OutgoingCallsRecordTheJavaMethodTheyWouldCall) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* method;
    const char* classPath;
    const char* arg;  // null: no argument
  };
  const Case cases[] = {
      {"show more", demoClass::ORLPromotion_ShowMoreButton, "showMore", HostClass::kActivity, nullptr},
      {"hide more", demoClass::ORLPromotion_HideMoreButton, "hideMore", HostClass::kActivity, nullptr},
      {"home popup", [] { demoClass::ORLPromotion_ShowHomeScreenPopup(true); }, "mainScreenTrue",
       HostClass::kActivity, nullptr},
      {"no home popup", [] { demoClass::ORLPromotion_ShowHomeScreenPopup(false); }, "mainScreenFalse",
       HostClass::kActivity, nullptr},
      {"language", [] { demoClass::My_LanguageCodeIs(38); }, "call_multilang", HostClass::kActivity, "38"},
      {"full-screen ad", demoClass::ShowFullScreenAd, "showInterstitialAd", HostClass::kEngineActivity,
       nullptr},
      {"leave", demoClass::AskHostToLeave, "getInstance", HostClass::kActivity, nullptr},
      {"multitouch", [] { demoClass::setMultiTouchOn(false); }, "multitouchoff", HostClass::kEngineView,
       nullptr},
      {"share", demoClass::Open_Share_Sheet, "SaveImageAndroidJNI", HostClass::kBridge, "Image_Save.png"},
      {"video ad", demoClass::ShowAdColonyAd, "showAdColonyVideoAd", HostClass::kVideoAdActivity, nullptr},
  };
  // takeEvents empties the recorder, so each round sees just the events of its own call, and a
  // size of 1 also rules out extra host calls.
  for (const Case& c : cases) {
    c.call();
    std::vector<lumen::Json> host = takeEvents("host");
    ASSERT_EQ(host.size(), 1u) << c.what;
    EXPECT_EQ(host[0]["method"].asString(), c.method) << c.what;
    EXPECT_EQ(host[0]["class"].asString(), c.classPath) << c.what;
    EXPECT_EQ(host[0].has("arg"), c.arg != nullptr) << c.what;
    if (c.arg) {
      EXPECT_EQ(host[0]["arg"].asString(), c.arg) << c.what;
    }
  }

  // The banner asks the activity for itself, then calls the instance method on it.
  demoClass::Show_Banner();
  std::vector<lumen::Json> banner = takeEvents("host");
  ASSERT_EQ(banner.size(), 2u);
  EXPECT_EQ(banner[0]["method"].asString(), "getAd");
  EXPECT_EQ(banner[1]["method"].asString(), "adshow");

  // The set-up hooks call nothing.
  demoClass::LoadORLPromotion();
  demoClass::Initialize_AdmobBanner();
  EXPECT_TRUE(takeEvents("host").empty());
}

TEST_F(HostBridgeTest, ScaleMyViewSetsTheSqueezeFromTheHostText) {
  struct Case {
    const char* text;
    float pixels;
  };
  // The squeeze is the leading integer of the text plus 1: "-91" gives -90 and " 42px" gives 43.
  // Text without a number counts as 0, hence 1.
  const Case cases[] = {{"89", 90}, {"-91", -90}, {"99", 100}, {"abc", 1}, {" 42px", 43}, {"", 1}};
  for (const Case& c : cases) {
    // Cleared in each round, because the previous case left it true and would hide a callback that
    // fails to set it.
    IsScaleWithAnimation = false;
    ASSERT_TRUE(invokeHostCallback("ScaleMyView", c.text));
    EXPECT_TRUE(IsScaleWithAnimation) << c.text;
    EXPECT_FLOAT_EQ(ScalePixels, c.pixels) << c.text;
  }
  EXPECT_TRUE(logged("89 View Scale"));
  EXPECT_TRUE(logged("-91 View Scale"));
}

TEST_F(HostBridgeTest, VideoAdCallbacksShowABoxAndStoreTheFlag) {
  ASSERT_TRUE(invokeHostCallback("isAdColonyAdAvailable", ""));
  EXPECT_TRUE(demoClass::isAdcolonyAdAvailable());
  // The flag is checked in memory and in the file, which storeOnDisk reads after the pending
  // writes are done.
  std::optional<lumen::PlistValue> disk = storeOnDisk();
  ASSERT_TRUE(disk);
  EXPECT_TRUE(disk->boolForKey("isAdColonyAdAvailable"));

  ASSERT_TRUE(invokeHostCallback("AdColonyVideoShown", ""));
  EXPECT_FALSE(demoClass::isAdcolonyAdAvailable());
  EXPECT_FALSE(storeOnDisk()->boolForKey("isAdColonyAdAvailable"));

  std::vector<lumen::Json> boxes = takeEvents("messagebox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]["text"].asString(), "AdColony ad Available");
  EXPECT_EQ(boxes[0]["title"].asString(), "AdColony ad Available");
  EXPECT_EQ(boxes[1]["text"].asString(), "AdColony Video Compelte");

  ASSERT_TRUE(invokeHostCallback("saveShareCallback", ""));
  EXPECT_TRUE(logged("Sharing Done"));
  // An unknown name is refused at once by both entries, even by the one that queues.
  EXPECT_FALSE(invokeHostCallback("NoSuchCallback", "1"));
  EXPECT_FALSE(deliverHostCallback("NoSuchCallback", "1"));
}

TEST_F(HostBridgeTest, CallbacksFromTheHostThreadTakeEffectOnTheEngineThread) {
  std::thread host([] { EXPECT_TRUE(deliverHostCallback("ScaleMyView", "-81")); });
  host.join();
  // The host thread has already ended, so the old values prove that delivery queued the change
  // instead of making it.
  EXPECT_FALSE(IsScaleWithAnimation);
  EXPECT_FLOAT_EQ(ScalePixels, 100);
  lumen::runPendingEngineTasks();
  EXPECT_TRUE(IsScaleWithAnimation);
  EXPECT_FLOAT_EQ(ScalePixels, -80);
}

// A host that calls back without pause: the view squeeze waits as one call with the last value,
// other callbacks are refused (and say so) once the limit waits, and the engine's own tasks are
// never refused; what was accepted runs in order.
TEST_F(HostBridgeTest, CallbacksInAFloodAreBoundedAndKeepTheirOrder) {
  std::vector<int> ran;
  lumen::postToEngineThread([&] { ran.push_back(-1); });
  std::thread host([] {
    for (int i = 0; i < 100000; ++i) EXPECT_TRUE(deliverHostCallback("ScaleMyView", std::to_string(i)));
  });
  host.join();
  // One engine task plus one squeeze: the 100000 deliveries share a single waiting call.
  EXPECT_EQ(lumen::pendingEngineTaskCount(), 2u);
  size_t accepted = 0;
  for (size_t i = 0; i < 2 * lumen::kHostTaskLimit; ++i)
    accepted += deliverHostCallback("saveShareCallback", "");
  // The waiting squeeze holds one of the kHostTaskLimit places, which leaves one fewer for these.
  EXPECT_EQ(accepted, lumen::kHostTaskLimit - 1);
  EXPECT_EQ(logCount("further ones are refused"), 1);
  EXPECT_TRUE(deliverHostCallback("ScaleMyView", "41"));  // still coalesced into its waiting call
  lumen::postToEngineThread([&] { ran.push_back(-2); });
  lumen::postToEngineThread([&] { ran.push_back(-3); });
  // kHostTaskLimit host calls plus the three engine tasks -1, -2 and -3, which the limit does not
  // count.
  EXPECT_EQ(lumen::pendingEngineTaskCount(), lumen::kHostTaskLimit + 3);
  lumen::runPendingEngineTasks();
  EXPECT_EQ(ran, (std::vector<int>{-1, -2, -3}));
  // The waiting call carries the last value, 41, and not 99999 from the loop; 41 + 1 = 42.
  EXPECT_FLOAT_EQ(ScalePixels, 42);
  EXPECT_EQ(logCount("Sharing Done"), static_cast<int>(lumen::kHostTaskLimit - 1));
  // Of 2 * kHostTaskLimit share callbacks, kHostTaskLimit - 1 were accepted, so kHostTaskLimit + 1
  // were refused.
  EXPECT_TRUE(logged(std::to_string(lumen::kHostTaskLimit + 1) + " host callbacks were refused"));
  // Room again once the engine thread caught up.
  EXPECT_TRUE(deliverHostCallback("saveShareCallback", ""));
  lumen::runPendingEngineTasks();
}

}  // namespace
