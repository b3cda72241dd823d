#pragma once
// The title screen: the game's title sliding in, the play button (to the case screen), the
// language button (the language popup) and the music and sound switches. Its buttons are plain
// sprites; the screen tests touches against their boxes itself, the language, sound and music
// buttons through larger hidden, rotated hit areas.

#include <string>
#include <vector>

#include "NavigationLayer.h"

namespace lumen {
class Label;
class Scene;
class Sprite;
}  // namespace lumen

class Main_screen : public NavigationLayer {
 public:
  static constexpr int kLanguagePopupTag = 525153;
  static constexpr int kLanguagePopupZ = 50;
  static constexpr int kTitleLabelZ = 10;
  static constexpr int kPlayParticleZ = 15;
  // Seconds after building before the title reacts to taps.
  static constexpr float kTitleLockSeconds = 2.35f;

  static lumen::Scene* scene();
  static Main_screen* create();

  // The title picture for a language id: a ready-made picture, or empty when the generic picture
  // and the localized title label are used.
  static std::string TitlePictureFor(int languageID);

  // Back key and touches off; replaces the scene with the case screen.
  void Open_LevelScreen();
  void title_touchable() { titleTouchable = true; }
  // Every frame: the language popup closing hands the touches back.
  void check_main_touch();

  void keyBackClicked() override;

  bool titleTouchable = false;
  lumen::Sprite* background = nullptr;
  lumen::Sprite* title = nullptr;
  lumen::Label* titleLabel = nullptr;
  lumen::Sprite* playButton = nullptr;
  lumen::Sprite* hand = nullptr;
  lumen::Sprite* languageButton = nullptr;
  lumen::Sprite* soundButton = nullptr;
  lumen::Sprite* musicButton = nullptr;
  lumen::Sprite* tapes[2] = {nullptr, nullptr};
  lumen::Sprite* languageHitArea = nullptr;
  lumen::Sprite* soundHitArea = nullptr;
  lumen::Sprite* musicHitArea = nullptr;
  // Where the sound and music buttons rest once their entrance is over.
  lumen::Vec2 soundHome, musicHome;

 protected:
  void touchEnded(const std::vector<lumen::Touch*>& touches) override;
  Main_screen() = default;
  bool init();

 private:
  void buildTitle();
  void buildSwitches();
  void buildHitAreas();
  void runEntrance();
  void pressPlay();
  void toggleSound();
  void toggleMusic();
  void openLanguagePopup();
  void pressTitle();
};
