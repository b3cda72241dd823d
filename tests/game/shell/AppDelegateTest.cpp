/*
 * Drives the application through its life: first launch, language choice, a repeated surface
 * creation, and the trips to the background and back. Everything starts from nativeSurfaceCreated,
 * which launches the game when no application is running and otherwise restores graphics. Tests
 * that launch several times must therefore shut the application down and reset the director
 * between rounds. Results are read from the director, the audio engine, the game's globals, the
 * stored preferences and the recorded host events.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "ShellTestSupport.h"
#include "scene/Scene.h"

namespace {

using lumen::Director;

class AppDelegateTest : public ShellTest {
 protected:
  void launch() { nativeSurfaceCreated(1024, 768); }
  // Gives null when no application exists or when it is of another type, so the first test asserts
  // on it before going on.
  static AppDelegate* app() { return dynamic_cast<AppDelegate*>(lumen::Application::getInstance()); }
};

TEST_F(AppDelegateTest, LaunchPreparesTheGameAndTellsTheHostInOrder) {
  lumen::Platform::setLanguageOverride("fr");
  launch();
  ASSERT_NE(app(), nullptr);

  Director& director = Director::getInstance();
  EXPECT_EQ(director.getWinSize(), lumen::Size(1024, 768));
  EXPECT_EQ(director.getResolutionPolicy(), lumen::ResolutionPolicy::ExactFit);
  EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 60);
  EXPECT_FALSE(director.isDisplayStats());
  EXPECT_NE(director.getRunningScene(), nullptr);
  EXPECT_TRUE(isIphone5);
  // 19 is the number the game uses for "fr"; the same number must reach the host as text below.
  EXPECT_EQ(LanguageID, 19);

  EXPECT_EQ(audio().backgroundMusicFile(), "BackgroundMusic.mp3");
  EXPECT_TRUE(audio().isBackgroundMusicPlaying());
  EXPECT_TRUE(gameConfig::hasConfiguration());
  EXPECT_EQ(gameConfig::getPowerValue(1), 3);

  // The launch's own host call comes first; the first scene may make more.
  std::vector<lumen::Json> host = takeEvents("host");
  // Fatal, because host[0] is read next.
  ASSERT_GE(host.size(), 1u);
  EXPECT_EQ(host[0]["method"].asString(), "call_multilang");
  EXPECT_EQ(host[0]["arg"].asString(), "19");
}

TEST_F(AppDelegateTest, StoredLanguageChoiceWinsOverTheDevice) {
  struct Case {
    bool chosen;
    int stored;
    const char* device;
    int expected;
  };
  // The stored number counts only when the flag is set: with "fr", 41 gives 41 if chosen and 19 if
  // not. An unknown device language gives 13. A chosen 0 stays 0, so zero is a real choice and not
  // a sign that nothing was stored.
  const Case cases[] = {
      {true, 41, "fr", 41}, {false, 41, "fr", 19}, {false, 0, "xx", 13}, {true, 0, "fr", 0}};
  for (const Case& c : cases) {
    // The choice and the device language must be in place before launch(), which settles
    // LanguageID.
    lumen::UserDefault::instance().setBoolForKey(StoreKey::kIsLocalAppLanguage, c.chosen);
    lumen::UserDefault::instance().setIntegerForKey(StoreKey::kMyMultiLanguageID, c.stored);
    lumen::Platform::setLanguageOverride(c.device);
    launch();
    EXPECT_EQ(LanguageID, c.expected) << c.device << " chosen " << c.chosen;
    std::vector<lumen::Json> host = takeEvents("host");
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host[0]["arg"].asString(), std::to_string(c.expected));
    // Without this the next launch() would count as a later surface creation and LanguageID would
    // keep the value of the previous case.
    shutdownApplication();
    Director::getInstance().reset();
  }
}

TEST_F(AppDelegateTest, LaterSurfaceCreationRestoresGraphicsOnly) {
  launch();
  // Coins, bunch and scene are changed or noted after the first launch, so a second launch that
  // reset them would show up.
  gameConfig::AddCoinValue(120);
  currentBunch = 3;
  lumen::Scene* scene = Director::getInstance().getRunningScene();
  // Discards the first launch's music and host events, which would otherwise fail the loop at the
  // end.
  lumen::EventRecorder::instance().take();

  nativeSurfaceCreated(800, 600);
  EXPECT_EQ(Director::getInstance().getRunningScene(), scene);
  EXPECT_EQ(gameConfig::CurrentCoinValue(), 120);
  EXPECT_EQ(currentBunch, 3);
  // The launch did not run again: no music started, nothing told to the host.
  for (const lumen::Json& event : lumen::EventRecorder::instance().take()) {
    EXPECT_NE(event["kind"].asString(), "audio") << event.dump();
    EXPECT_NE(event["kind"].asString(), "host") << event.dump();
  }
}

TEST_F(AppDelegateTest, BackgroundAndForegroundRespectTheSoundSwitches) {
  struct Case {
    int music, effect;
  };
  for (const Case c : {Case{1, 1}, Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
    launch();
    Sound_Music = c.music;
    Sound_Effect = c.effect;
    // 0.3 and 0.6 differ from both 0 and 1, so an untouched volume can be told from a muted or a
    // restored one.
    audio().setEffectsVolume(0.3f);
    audio().setBackgroundMusicVolume(0.6f);
    const std::string where = "music " + std::to_string(c.music) + " effect " + std::to_string(c.effect);

    app()->applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance().isAnimating()) << where;
    EXPECT_TRUE(Director::getInstance().isPaused()) << where;
    // A switch that is on has its volume muted; one that is off leaves the volume alone. With
    // music 1 and effect 0 the music goes to 0 and the effects stay at 0.3.
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), c.effect ? 0.0f : 0.3f) << where;
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), c.music ? 0.0f : 0.6f) << where;
    EXPECT_EQ(audio().isBackgroundMusicPaused(), c.music == 1) << where;

    app()->applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance().isAnimating()) << where;
    EXPECT_FALSE(Director::getInstance().isPaused()) << where;
    // Coming back sets the volume to full, not to the level before: effects at 0.3 return as 1.0
    // when their switch is on.
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), c.effect ? 1.0f : 0.3f) << where;
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), c.music ? 1.0f : 0.6f) << where;
    // Holds in all four rounds, because with the music switch off the track was not paused in the
    // first place.
    EXPECT_TRUE(audio().isBackgroundMusicPlaying()) << where;

    shutdownApplication();
    Director::getInstance().reset();
    // The audio engine and the switches are shared state, so both are cleared before the next
    // combination launches.
    lumen::AudioEngine::setInstance(nullptr);
    resetGlobals();
  }
}

// The process may be ended at any time once the game is in the background: a write asked for
// before then is on disk when the hook returns.
TEST_F(AppDelegateTest, GoingToTheBackgroundCompletesPendingWrites) {
  launch();
  // Atomic, since the writer may run on a different thread from the test.
  std::atomic<bool> written{false};
  lumen::UserDefault& store = lumen::UserDefault::instance();
  store.setWriter([&](const std::string& path, const std::string& text, std::string* error) {
    // The delay exposes a hook that returns without waiting: written would still be false at the
    // check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a slow disk
    const bool ok = lumen::FileUtils::writeFileAtomically(path, text, error);
    written = true;
    return ok;
  });
  gameConfig::AddCoinValue(25);
  app()->applicationDidEnterBackground();
  EXPECT_TRUE(written.load());
  // The writer refers to a local variable and must be detached before the test ends.
  store.setWriter(nullptr);
  // Compares with the file itself, since the value in memory would match even if nothing had been
  // written.
  EXPECT_EQ(storeOnDisk()->intForKey("CoinValue"), gameConfig::CurrentCoinValue());
  app()->applicationWillEnterForeground();
}

}  // namespace
