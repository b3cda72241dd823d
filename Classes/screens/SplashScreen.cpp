/*
 * Shows one picture with the music muted, then hands over to the main screen. init schedules
 * RunMyScene, which starts the menu music, restores the volumes, empties the caches and replaces
 * the scene. Touches are received but only logged, so they cannot shorten the wait.
 */
#include "SplashScreen.h"

#include <string>

#include "Main_screen.h"
#include "NodeFactory.h"
#include "audio/AudioEngine.h"
#include "base/Log.h"
#include "core/Director.h"
#include "demoClass.h"
#include "render/SpriteFrame.h"
#include "render/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::AudioEngine;

lumen::Scene* SplashScreen::scene() {
  return NodeFactory::sceneWith(create());
}

SplashScreen* SplashScreen::create() {
  auto* layer = new SplashScreen();
  return NodeFactory::adoptBuilt(layer, layer->init());
}

bool SplashScreen::init() {
  // The launch music keeps playing, silent, until the main screen's music starts.
  AudioEngine::instance().setBackgroundMusicVolume(0);
  setTouchEnabled(true);

  splash = NodeFactory::sprite("splash_morvane.png");
  if (splash) {
    NodeFactory::setStandardScale(splash);
    const lumen::Size win = NodeFactory::windowSize();
    if (win.width > win.height)
      splash->setPosition(NodeFactory::point(512, 384));
    else
      splash->setPosition(win.width == win.height ? lumen::Vec2(512, 512) : lumen::Vec2(384, 512));
    addChild(splash);
  }

  scheduleOnce([this](float) { RunMyScene(); }, kShowSeconds, "RunMyScene");
  demoClass::ORLPromotion_HideMoreButton();
  return true;
}

void SplashScreen::RunMyScene() {
  AudioEngine& audio = AudioEngine::instance();
  // Whatever the music switch says: the main screen applies it when it is built.
  audio.playBackgroundMusic("MAIN SCREEN.mp3", true);
  audio.setEffectsVolume(1.0f);
  // Undoes the zero volume set in init; without it the menu music would play unheard.
  audio.setBackgroundMusicVolume(1.0f);
  demoClass::ORLPromotion_HideMoreButton();
  // The frames go first because a cached frame holds on to its texture, which would then still
  // count as used in the next call.
  lumen::SpriteFrameCache::getInstance().purge();
  lumen::TextureCache::getInstance().removeUnusedTextures();
  LUMEN_LOG("RunMyScene");
  lumen::Director::getInstance().replaceScene(Main_screen::scene());
}

void SplashScreen::touchEnded(const std::vector<lumen::Touch*>& touches) {
  const std::string rule(44, '=');
  LUMEN_LOG("%s", rule.c_str());
  logTouchPoint();
  LUMEN_LOG("%s", rule.c_str());
}
