/*
 * Assembles the title screen, runs its entrance and routes each tap to play, sound, music,
 * language or title. Sound and music are switched by tapping invisible hit areas that stay still
 * while the visible buttons move, so they react even during the entrance. The language popup runs
 * as a child: this screen gives up its touches when opening it and polls check_touch_main to learn
 * when to take them back. Effects are muted through the volume, so the code plays them without
 * testing the switch. The switch buttons must be built before runEntrance, which records their
 * resting places.
 */
#include "Main_screen.h"

#include "Globals.h"
#include "LanguageSelection.h"
#include "LevelScreen.h"
#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "action/Actions.h"
#include "audio/AudioEngine.h"
#include "base/Log.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::AudioEngine;
using lumen::Vec2;

namespace {

constexpr const char* kMenuMusic = "MAIN SCREEN.mp3";
constexpr const char* kButtonSound = "Other button.mp3";
constexpr const char* kTitleSound = "QUILLBROOK .mp3";
constexpr const char* kGenericTitle = "MainScreen_Title_title.png";

// A sprite at a design point with the standard scale; a missing picture gives an empty stand-in
// of the picture's usual size so that layout and hit tests keep working.
lumen::Sprite* placedOrEmpty(lumen::Node* parent, const std::string& file, float x, float y,
                             lumen::Size fallback, int z = 0) {
  lumen::Sprite* sprite = NodeFactory::spriteOrEmpty(file, fallback);
  NodeFactory::setStandardScale(sprite);
  sprite->setPosition(NodeFactory::point(x, y));
  parent->addChild(sprite, z);
  return sprite;
}

// A node that was not created counts as missed.
bool hits(const lumen::Node* node, Vec2 point) {
  return node && node->getBoundingBox().containsPoint(point);
}

}  // namespace

lumen::Scene* Main_screen::scene() {
  return NodeFactory::sceneWith(create());
}

Main_screen* Main_screen::create() {
  auto* layer = new Main_screen();
  return NodeFactory::adoptBuilt(layer, layer->init());
}

// An empty result means the language has no title picture: id 13 gives English.png, while 14 gives
// nothing and makes buildTitle write the name as text.
std::string Main_screen::TitlePictureFor(int languageID) {
  switch (languageID) {
    case 2:
      return "Arabic.png";
    case 10:
      return "German.png";
    case 13:
      return "English.png";
    case 15:
      return "Spanish.png";
    case 19:
      return "French.png";
    case 21:
      return "Hindi.png";
    case 26:
      return "Japanese.png";
    case 29:
      return "Korean.png";
    case 34:
      return "Dutch.png";
    case 41:
      return "Russian.png";
    case 54:
      return "chinese(simplified).png";
    default:
      return {};
  }
}

bool Main_screen::init() {
  reportScreenView("Quillbrook_Main_screen");
  demoClass::ORLPromotion_ShowHomeScreenPopup(true);
  demoClass::ORLPromotion_ShowMoreButton();

  isMainScreen = true;
  // Title taps are refused until the timer set below calls title_touchable.
  titleTouchable = false;
  // Back stays off while the screen is built; scheduleKeypadEnable near the end arranges its
  // return.
  setKeypadEnabled(false);
  setTouchEnabled(true);

  background = NodeFactory::spriteOrEmpty("MainScreen_Bg.png", NodeFactory::windowSize());
  NodeFactory::setStandardScale(background);
  background->setPosition(NodeFactory::windowCentre());
  addChild(background);

  buildTitle();

  hand = NodeFactory::placed(this, "play-hand.png", 680, 184);
  playButton = placedOrEmpty(this, "MainScreen_Play.png", 787, 231, lumen::Size(220, 110));
  languageButton = placedOrEmpty(this, "MainScreen_Multilanguage.png", 237, 131, lumen::Size(150, 190));

  buildSwitches();

  // The help cards of these modes show again after every visit to the title screen.
  lumen::UserDefault& store = lumen::UserDefault::instance();
  for (const char* key :
       {StoreKey::kPlayAreaHelpName, StoreKey::kPlayAreaHelpNumber, StoreKey::kPlayAreaHelpGrid}) {
    store.setBoolForKey(key, true);
    store.flush();
  }

  tapes[0] = NodeFactory::placed(this, "crime-scene-do-not-cross.png", 129, 721);
  tapes[1] = NodeFactory::placed(this, "crime-scene-do-not-cross.png", 918, 33);

  buildHitAreas();
  runEntrance();

  NodeFactory::playEffect(kTitleSound);
  // Keeps a title tap from starting the title sound again while the opening one has just begun.
  scheduleOnce([this](float) { title_touchable(); }, kTitleLockSeconds, "title_touchable");

  // The narrow-screen layout of the reference device.
  if (isIphone) {
    setScaleX(getScaleX() - 0.1f);
    background->setScaleX(background->getScaleX() + 0.12f);
  }
  if (isIphone5) {
    // From scales of 1, the layer shrinks to 0.82 and the background grows to 1.22, whose product
    // is about 1, so the background keeps its width.
    setScaleX(getScaleX() - 0.18f);
    background->setScaleX(background->getScaleX() + 0.22f);
  }

  startViewSqueeze();
  scheduleKeypadEnable();
  // Keeps polling for as long as the screen runs, since the popup leaves its request in a global
  // and does not call this layer.
  schedule([this](float) { check_main_touch(); }, "check_main_touch");
  return true;
}

void Main_screen::buildTitle() {
  // Chosen from the language id as it stands now, before this screen looks up any text.
  const std::string picture = TitlePictureFor(LanguageID);
  title = placedOrEmpty(this, picture.empty() ? kGenericTitle : picture, 680, 589, lumen::Size(600, 240));
  if (picture.empty()) {
    // The generic picture is made transparent but kept: it still supplies the label's size and the
    // area that title taps are tested against.
    title->setOpacity(0);
    const lumen::Size size = title->getContentSize();
    titleLabel = lumen::Label::create(OrlMultiLanguageString("QUILLBROOK"), kGameFont, 45,
                                      lumen::Size(size.width / 2, size.height), lumen::TextHAlignment::Left,
                                      lumen::TextVAlignment::Center);
    NodeFactory::setStandardScale(titleLabel);
    titleLabel->setPosition(NodeFactory::point(680, 589));
    titleLabel->setOpacity(255);
    addChild(titleLabel, kTitleLabelZ);
  }
  // Slides in from the left; the label stays where it is.
  const Vec2 place = title->getPosition();
  // Starts 1000 design units to the left of its place. The slide is a running action, so
  // touchEnded refuses title taps until it has ended.
  title->setPosition(place - NodeFactory::point(1000, 0));
  title->runAction(lumen::EaseBackOut::create(lumen::MoveTo::create(0.6f, place)));
}

void Main_screen::buildSwitches() {
  AudioEngine& audio = AudioEngine::instance();
  const bool musicOn = Sound_Music == 1;
  musicButton =
      placedOrEmpty(this, musicOn ? "vocal-on.png" : "vocal-off.png", 330, 13, lumen::Size(140, 216));
  musicButton->setRotation(-10);
  if (musicOn) {
    // Stopping first makes the menu track start from its beginning, whatever was playing before.
    audio.stopBackgroundMusic();
    audio.playBackgroundMusic(kMenuMusic, true);
  } else {
    // Loaded and held, so switching music on starts it from the beginning.
    audio.playBackgroundMusic(kMenuMusic, true);
    audio.pauseBackgroundMusic();
  }

  const bool effectsOn = Sound_Effect == 1;
  soundButton = placedOrEmpty(this, effectsOn ? "MainScreen_SoundOn.png" : "MainScreen_SoundOff.png", 147, 54,
                              lumen::Size(140, 150));
  // Brings the engine's volume in line with the switch; 0 silences effects that are played later.
  audio.setEffectsVolume(effectsOn ? 1.0f : 0.0f);
}

void Main_screen::buildHitAreas() {
  struct Area {
    // Points at one of the class's own pointers, so the loop can fill three different fields.
    lumen::Sprite** sprite;
    float x, y, scaleY, rotation;
  };
  const Area areas[] = {{&languageHitArea, 260, 209, 2.0f, 20},
                        {&soundHitArea, 135, 75, 5.0f, -10},
                        {&musicHitArea, 330, 50, 4.5f, 15}};
  for (const Area& a : areas) {
    lumen::Sprite* s = NodeFactory::spriteOrEmpty("MAIN_DUMMY_Panel.png", lumen::Size(100, 32));
    // Hidden sprites still have a bounding box, which is all that touchEnded asks of them.
    s->setVisible(false);
    s->setScale(0.9f * NodeFactory::scaleX(), a.scaleY * NodeFactory::scaleY());
    s->setRotation(a.rotation);
    s->setPosition(NodeFactory::point(a.x, a.y));
    addChild(s);
    *a.sprite = s;
  }
}

void Main_screen::runEntrance() {
  // Starts at nothing and grows to the standard scale after 0.6 seconds, when the title has
  // finished its slide.
  languageButton->setScale(0);
  languageButton->runAction(lumen::Sequence::create(
      {lumen::DelayTime::create(0.6f), lumen::EaseBackOut::create(lumen::ScaleTo::create(
                                           0.5f, NodeFactory::scaleX(), NodeFactory::scaleY()))}));
  const Vec2 rise = NodeFactory::point(0, 384);
  // Must be read before the buttons are lowered; the toggles put a button back here when a press
  // interrupts its entrance.
  soundHome = soundButton->getPosition();
  musicHome = musicButton->getPosition();
  for (lumen::Sprite* button : {soundButton, musicButton}) {
    // Lowered by exactly the distance that the MoveBy raises it again, so an undisturbed entrance
    // ends at the recorded place.
    button->setPosition(button->getPosition() - rise);
    button->runAction(lumen::Sequence::create(
        {lumen::DelayTime::create(0.7f), lumen::EaseBackOut::create(lumen::MoveBy::create(0.6f, rise))}));
  }
}

void Main_screen::Open_LevelScreen() {
  setKeypadEnabled(false);
  lumen::Director::getInstance().replaceScene(LevelScreen::scene());
}

// A value of 1 is a request from the popup. Writing 2 marks it as done, so touches are switched on
// once per request and not on every poll.
void Main_screen::check_main_touch() {
  if (check_touch_main != 1) return;
  setTouchEnabled(true);
  check_touch_main = 2;
}

// The tests run in order and the first hit wins, so overlapping areas give one reaction. The title
// comes last and also needs its timer to have run and no action in progress.
void Main_screen::touchEnded(const std::vector<lumen::Touch*>& touches) {
  if (isMultiLanguagePopupOpen) return;
  if (hits(playButton, touchPoint))
    pressPlay();
  else if (hits(soundHitArea, touchPoint))
    toggleSound();
  else if (hits(musicHitArea, touchPoint))
    toggleMusic();
  else if (hits(languageHitArea, touchPoint))
    openLanguagePopup();
  else if (hits(title, touchPoint) && title->numberOfRunningActions() == 0 && titleTouchable)
    pressTitle();
  logTouchPoint();
}

void Main_screen::pressPlay() {
  NodeFactory::playEffect("play button.mp3");
  demoClass::ORLPromotion_HideMoreButton();
  // The level screen opens only after the 0.3 second press animation; with keys and touches off,
  // nothing can start a second change meanwhile.
  setKeypadEnabled(false);
  setTouchEnabled(false);
  playButton->stopAllActions();
  // Stopping an action can leave the button at an odd scale, so the press starts from the standard
  // one.
  NodeFactory::setStandardScale(playButton);
  const float sx = NodeFactory::scaleX(), sy = NodeFactory::scaleY();
  playButton->runAction(lumen::Sequence::create({lumen::ScaleTo::create(0.15f, 0.9f * sx, 0.9f * sy),
                                                 lumen::ScaleTo::create(0.15f, sx, sy),
                                                 lumen::CallFunc::create([this] { Open_LevelScreen(); })}));
  NodeFactory::burst(this, "OnLevelComplete.plist", playButton->getPosition(), kPlayParticleZ);
}

void Main_screen::toggleSound() {
  // The click is heard before the volume changes, both ways.
  NodeFactory::playEffect(kButtonSound);
  // A press during the entrance ends it at once; otherwise the button would stay where it was.
  soundButton->stopAllActions();
  soundButton->setPosition(soundHome);
  pressAnimation(soundButton);
  AudioEngine& audio = AudioEngine::instance();
  // The picture, the volume and Sound_Effect change together; buildSwitches reads the flag when
  // the screen is built again.
  if (Sound_Effect == 1) {
    audio.setEffectsVolume(0);
    swapPicture(soundButton, "MainScreen_SoundOff.png");
    Sound_Effect = 0;
  } else {
    audio.setEffectsVolume(1.0f);
    swapPicture(soundButton, "MainScreen_SoundOn.png");
    Sound_Effect = 1;
  }
}

void Main_screen::toggleMusic() {
  NodeFactory::playEffect(kButtonSound);
  musicButton->stopAllActions();
  // As with the sound button, a press during the entrance ends it at the resting place.
  musicButton->setPosition(musicHome);
  pressAnimation(musicButton);
  AudioEngine& audio = AudioEngine::instance();
  if (Sound_Music != 1) {
    // Resuming is enough because buildSwitches has already started the track, held or playing.
    audio.resumeBackgroundMusic();
    swapPicture(musicButton, "vocal-on.png");
    Sound_Music = 1;
  } else {
    // Paused and not stopped, so that switching on again finds a track to resume.
    audio.pauseBackgroundMusic();
    swapPicture(musicButton, "vocal-off.png");
    Sound_Music = 0;
  }
}

void Main_screen::openLanguagePopup() {
  // Taps now belong to the popup. Closing it brings them back through check_touch_main, or
  // directly when Back is pressed.
  setTouchEnabled(false);
  NodeFactory::playEffect(kButtonSound);
  pressAnimation(languageButton);
  LanguageSelection* popup = LanguageSelection::create();
  if (!popup) {
    LUMEN_ERROR("the language popup could not be built");
    // The popup's init sets the flag early, so a failed build could leave it set and make this
    // screen ignore every tap.
    isMultiLanguagePopupOpen = false;
    setTouchEnabled(true);
    return;
  }
  addChild(popup, kLanguagePopupZ, kLanguagePopupTag);
}

void Main_screen::pressTitle() {
  NodeFactory::playEffect(kTitleSound);
  const float sx = NodeFactory::scaleX(), sy = NodeFactory::scaleY();
  // The long last step at full size keeps the next tap from restarting the press at once.
  auto press = [sx, sy] {
    // Each call builds a new sequence, because the picture and the label each run their own.
    // Together the steps last 0.15 + 0.15 + 1.6 = 1.9 seconds, during which touchEnded refuses the
    // title.
    return lumen::Sequence::create({lumen::ScaleTo::create(0.15f, 0.9f * sx, 0.9f * sy),
                                    lumen::ScaleTo::create(0.15f, sx, sy),
                                    lumen::ScaleTo::create(1.6f, sx, sy)});
  };
  title->stopAllActions();
  title->runAction(press());
  // The label exists only for languages without a title picture.
  if (titleLabel) {
    titleLabel->stopAllActions();
    titleLabel->runAction(press());
  }
}

void Main_screen::keyBackClicked() {
  // Without the popup, Back asks the host to leave and changes nothing here.
  if (!isMultiLanguagePopupOpen) {
    LUMEN_LOG("Open Web View......");
    demoClass::AskHostToLeave();
    return;
  }
  // Does the popup's own closing work from outside: clears the flag, removes it by tag, takes
  // touches back at once and shows the host's items that the popup hid.
  isMultiLanguagePopupOpen = false;
  removeChildByTag(kLanguagePopupTag);
  setTouchEnabled(true);
  demoClass::ORLPromotion_ShowHomeScreenPopup(true);
  demoClass::ORLPromotion_ShowMoreButton();
}
