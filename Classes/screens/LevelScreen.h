#pragma once
// The case screen: every case as a picture on swiped pages of ten, each with a lock or up to three
// stars. A tap on an open case opens its story popup, which hands over to the level choice. The
// back button and the Back key lead to the main screen; Back closes an open popup first.
//
// Locks and stars come from the stored stars each time the screen is built.

#include <cstdint>
#include <vector>

#include "NavigationLayer.h"

namespace lumen {
class Label;
class Menu;
class MenuItem;
class Scene;
class Sprite;
}  // namespace lumen

class CCScrollLayer;

class LevelScreen : public NavigationLayer {
 public:
  // The story popup and, after it, the level choice hang on this layer under this tag.
  static constexpr int kPopupTag = 15685;
  static constexpr int kPopupZ = 35;
  static constexpr int kScrollZ = 20;
  static constexpr int kTapParticleZ = 50;
  // The page dots lie over the pages, in the free band under the second row of pictures.
  static constexpr int kPageDotsZ = kScrollZ + 1;
  static constexpr float kPageDotsY = 60;
  static constexpr int kCasesPerPage = 10;
  static constexpr int kMaxCases = 499;
  // From a case tap to the story popup, and from the popup opening to touches coming back.
  static constexpr float kOpenDelay = 0.8f;
  static constexpr float kTouchLockAfterOpen = 1.5f;

  static lumen::Scene* scene();
  static LevelScreen* create();

  // Stars shown on a case for its star total (the sum over its levels, 0 when any level has none).
  static int StarsShownForTotal(int64_t total);
  // Whether a case with this total opens the next one.
  static bool UnlocksNext(int64_t total);
  // The star total of a case from the stored stars.
  static int64_t CaseStarTotal(int bunch);

  void BackButtonMethod();
  // Opens the story popup of currentBunch.
  void OpenSubLevel();
  void Touch_On();
  void show_fullAd();

  void update(float dt) override;
  void keyBackClicked() override;

  // Index 0 is case 1 (and page 1).
  int caseCount = 0;
  lumen::Sprite* background = nullptr;
  lumen::MenuItem* backButton = nullptr;
  lumen::Menu* backMenu = nullptr;
  std::vector<lumen::Layer*> pageLayers;
  CCScrollLayer* scrollLayer = nullptr;
  std::vector<lumen::Sprite*> casePictures;
  std::vector<lumen::Label*> caseLabels;
  std::vector<std::vector<lumen::Sprite*>> caseStars;
  std::vector<lumen::Sprite*> caseLocks;
  std::vector<lumen::Sprite*> pageDots;
  lumen::Vec2 touchStart;

 protected:
  void touchBegan() override;
  void touchEnded(const std::vector<lumen::Touch*>& touches) override;
  LevelScreen() = default;
  bool init();

 private:
  void buildChrome();
  void buildPages();
  void captionCases();
  void buildCaseRows();
  void narrowScreenLayout();
  void buildPageDots();
  void applyStars();
  bool isOpen(int caseIndex) const;
  bool tapDots(lumen::Vec2 point);
  void tapCase(lumen::Vec2 worldPoint);
  void showPage(int page);

  int shownDotPage = 0;
};
