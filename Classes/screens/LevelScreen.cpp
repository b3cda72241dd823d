/*
 * Builds the case pages from the configuration and the stored stars, then turns touches into page
 * changes or an opened story. Building runs in a fixed order: the pages create the pictures,
 * captions and locks are hung on those pictures, and the star totals then reveal stars and hide
 * locks. A finished touch is offered to the page dots first, then dropped if it was a swipe, and
 * only then tested against the cases. An opened case passes through currentBunch to a delayed
 * OpenSubLevel, with touches off in between. Which_Page links the scroll layer, the dots and
 * update.
 */
#include "LevelScreen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "CCScrollLayer.h"
#include "Globals.h"
#include "Main_screen.h"
#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "PlayareaFrame.h"
#include "StoryScene.h"
#include "action/Actions.h"
#include "audio/AudioEngine.h"
#include "base/Log.h"
#include "core/Director.h"
#include "core/Touch.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "render/TextureCache.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Vec2;

namespace {

constexpr const char* kButtonSound = "Other button.mp3";
// Size of the empty sprite that takes the place of a missing case picture, so the case keeps its
// room in the row and its tap area.
const lumen::Size kCasePictureSize(196, 240);
// White on the dark title band at the top of every case picture.
const lumen::Color3B kCaptionInk(255, 255, 255);

// The format must take exactly one int. A name longer than 95 characters would be cut, not
// overflow the buffer.
std::string numbered(const char* format, int n) {
  char name[96];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// The number of cases the screen shows, with a log line for a configuration it cannot show as is.
int usableCaseCount(int configured) {
  if (configured <= 0) {
    LUMEN_ERROR("the configuration has no cases; the case screen shows none");
    return 0;
  }
  if (configured > LevelScreen::kMaxCases) {
    LUMEN_ERROR("the configuration has %d cases; the case screen shows the first %d", configured,
                LevelScreen::kMaxCases);
    return LevelScreen::kMaxCases;
  }
  // An uneven count is only logged and is used as it is: 23 cases give 23 % 10 = 3 on the last
  // page.
  if (configured % LevelScreen::kCasesPerPage != 0)
    LUMEN_WARN("%d cases do not fill pages of %d; the last page holds %d", configured,
               LevelScreen::kCasesPerPage, configured % LevelScreen::kCasesPerPage);
  return configured;
}

}  // namespace

lumen::Scene* LevelScreen::scene() {
  return NodeFactory::sceneWith(create());
}

LevelScreen* LevelScreen::create() {
  auto* layer = new LevelScreen();
  return NodeFactory::adoptBuilt(layer, layer->init());
}

// The steps of five fit a case of five levels with one to three stars each. One star everywhere
// totals 5 and shows one star; a single level with two makes it 6 and shows two. A negative total
// shows none.
int LevelScreen::StarsShownForTotal(int64_t total) {
  if (total >= 1 && total <= 5) return 1;
  if (total >= 6 && total <= 10) return 2;
  if (total >= 11 && total <= 15) return 3;
  // None yet, or more than five levels' worth: no stars.
  return 0;
}

// This is the same range in which StarsShownForTotal gives at least one star, so the two must
// change together.
bool LevelScreen::UnlocksNext(int64_t total) {
  return total >= 1 && total <= 15;
}

// Cases and levels both count from 1. Stars of 3, 2, 1, 3 and 3 give 12, while a 0 among them ends
// the sum at once with 0. A case without levels also gives 0.
int64_t LevelScreen::CaseStarTotal(int bunch) {
  const int levels = gameConfig::noOfLevelInBunch(bunch);
  int64_t total = 0;
  for (int level = 1; level <= levels; ++level) {
    const int stars = gameConfig::StarsOfLevel(bunch, level);
    // A level not yet won keeps the whole case at zero.
    if (stars == 0) return 0;
    // Every stored value counts as it is; the sum stops at the ends of its range rather than wrap.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    // The room left is tested before adding, since signed overflow is undefined. Subtracting a
    // positive value from kMax, or a negative one from kMin, cannot itself overflow.
    if (stars > 0 && total > kMax - stars)
      total = kMax;
    else if (stars < 0 && total < kMin - stars)
      total = kMin;
    else
      total += stars;
  }
  return total;
}

bool LevelScreen::init() {
  reportScreenView("Quillbrook_LevelScreen");
  scheduleOnce([this](float) { show_fullAd(); }, 1.0f, "show_fullAd");
  demoClass::ORLPromotion_ShowHomeScreenPopup(false);

  // Set first, because every builder below loops up to it or derives the page count from it.
  caseCount = usableCaseCount(gameConfig::noOfBunch());
  // The Back key stays off during building; scheduleKeypadEnable at the end brings it back later.
  setKeypadEnabled(false);
  setTouchEnabled(true);
  isMainScreen = false;
  LUMEN_LOG("Level 1");

  if (Sound_Music == 1) {
    lumen::AudioEngine& audio = lumen::AudioEngine::instance();
    audio.stopBackgroundMusic();
    audio.playBackgroundMusic("LEVEL SCREEN.mp3", true);
  }

  buildChrome();
  buildPages();
  NodeFactory::playEffect("level screen entry.mp3");
  LUMEN_LOG("Level 3");

  captionCases();

  // A vector of Layer pointers does not convert to a vector of Node pointers, so the pointers are
  // copied one by one.
  std::vector<lumen::Node*> pages(pageLayers.begin(), pageLayers.end());
  const lumen::Size win = NodeFactory::windowSize();
  scrollLayer = CCScrollLayer::create(pages, 0, lumen::Rect(0, 0, win.width, win.height));
  addChild(scrollLayer, kScrollZ);
  LUMEN_LOG("Level 5");

  buildCaseRows();

  applyStars();
  LUMEN_LOG("Level 7");

  buildPageDots();
  LUMEN_LOG("Level 8");

  // Each picture starts tilted by 60 degrees, waits 0.1 s and swings upright in 0.5 s, going
  // slightly past before it settles. It turns about its top-left corner, the anchor set in
  // buildPages.
  for (lumen::Sprite* picture : casePictures) {
    picture->setRotation(-60);
    picture->runAction(lumen::Sequence::create(
        {lumen::DelayTime::create(0.1f), lumen::EaseBackOut::create(lumen::RotateTo::create(0.5f, 0))}));
  }

  narrowScreenLayout();

  scheduleUpdate();
  LUMEN_LOG("Level 10");
  startViewSqueeze();
  scheduleKeypadEnable();
  return true;
}

// The background, the back button and the drifting stars.
void LevelScreen::buildChrome() {
  background = NodeFactory::spriteOrEmpty("LevelScreenBackground.png", NodeFactory::windowSize());
  NodeFactory::setStandardScale(background);
  background->setPosition(NodeFactory::windowCentre());
  addChild(background);

  backButton = NodeFactory::imageItem(
      "LevelScreen_BackButton.png", [this](lumen::Ref*) { BackButtonMethod(); }, lumen::Size(90, 90));
  NodeFactory::setStandardScale(backButton);
  backMenu = NodeFactory::menuWith(backButton, NodeFactory::point(80, 700));
  addChild(backMenu);

  lumen::ParticleSystem* stars = NodeFactory::particle("LevelScreenBackgroundStar.plist");
  NodeFactory::setStandardScale(stars);
  stars->setPosition(NodeFactory::windowCentre());
  addChild(stars);
  LUMEN_LOG("Level 2");
}

// "Case N" on every case picture.
void LevelScreen::captionCases() {
  for (int i = 0; i < caseCount; ++i) {
    lumen::Sprite* picture = casePictures[i];
    const lumen::Size size = picture->getContentSize();
    char text[256];
    std::snprintf(text, sizeof text, "%s %d", OrlMultiLanguageString("Case"), i + 1);
    lumen::Label* label = NodeFactory::label(text, 20, kCaptionInk);
    // Measured from the picture's lower left: at 196 by 240 the caption's point is about (65,
    // 214), near the top edge.
    label->setPosition(size.width / 3, size.height / 1.12f);
    picture->addChild(label);
    caseLabels.push_back(label);
  }
  LUMEN_LOG("Level 4");
}

// The stars and the lock of every case; the first case is always open.
void LevelScreen::buildCaseRows() {
  for (int i = 0; i < caseCount; ++i) {
    std::vector<lumen::Sprite*> row;
    // The call fills row and returns the lock, so row must be complete before it is copied into
    // caseStars. Both vectors keep the index order of casePictures.
    caseLocks.push_back(addStarsAndLock(casePictures[i], 7.5f, row));
    caseStars.push_back(row);
  }
  // With no cases there is no lock 0 to hide.
  if (caseCount > 0) caseLocks[0]->setVisible(false);
  LUMEN_LOG("Level 6");
}

// The narrow-screen layout of the reference device.
void LevelScreen::narrowScreenLayout() {
  // The steps add to the current scales, so this runs once, after buildChrome has made the
  // background and the back menu. The background is a child of this layer and is widened to make
  // up for the layer being narrowed.
  if (isIphone) {
    setScaleX(getScaleX() - 0.1f);
    background->setScaleX(background->getScaleX() + 0.12f);
    backMenu->setPosition(NodeFactory::point(10, 700));
  }
  if (isIphone5) {
    setScaleX(getScaleX() - 0.18f);
    background->setScaleX(background->getScaleX() + 0.22f);
    backMenu->setPosition(NodeFactory::point(10, 700));
  }
  LUMEN_LOG("Level 9");
}

void LevelScreen::buildPages() {
  // Rounds up: 23 cases give (23 + 9) / 10 = 3 pages, and 0 cases give none.
  const int pages = (caseCount + kCasesPerPage - 1) / kCasesPerPage;
  for (int p = 0; p < pages; ++p) pageLayers.push_back(lumen::Layer::create());

  const float scale = uniformScale();
  const float gap = 2 * NodeFactory::scaleX();
  for (int p = 0; p < pages; ++p) {
    lumen::Layer* page = pageLayers[p];
    float x = 0;
    for (int slot = 0; slot < kCasesPerPage; ++slot) {
      // Pictures are stored in case order across the pages. Page index 1, slot 3 is index 13,
      // which is case 14; tapCase relies on this to find the page again by dividing by ten.
      const int index = p * kCasesPerPage + slot;
      if (index >= caseCount) break;
      lumen::Sprite* picture =
          NodeFactory::spriteOrEmpty(numbered("LevelScreen_Level_%d.png", index + 1), kCasePictureSize);
      picture->setScale(scale);
      picture->setAnchorPoint(Vec2(0, 1));
      // Two rows of five, each picture's top-left corner beside the previous one.
      if (slot == 0 || slot == 5) {
        const Vec2 start = NodeFactory::point(15, slot == 0 ? 600 : 350);
        picture->setPosition(start);
        x = start.x;
      } else {
        // The first slot of each row takes the other branch, so the last stored picture is the
        // left neighbour in the same row.
        const lumen::Sprite* previous = casePictures.back();
        x += previous->getContentSize().width + gap;
        picture->setPosition(x, previous->getPositionY());
      }
      page->addChild(picture);
      casePictures.push_back(picture);
    }
  }
}

void LevelScreen::applyStars() {
  for (int i = 0; i < caseCount; ++i) {
    const int64_t total = CaseStarTotal(i + 1);
    const int shown = StarsShownForTotal(total);
    for (int k = 0; k < shown; ++k) caseStars[i][k]->setVisible(true);
    // A case opens on the total of the case just before it, so a total of 12 shows three stars
    // here and hides the next lock. The last case has no next lock.
    if (UnlocksNext(total) && i + 1 < caseCount) caseLocks[i + 1]->setVisible(false);
  }
}

void LevelScreen::buildPageDots() {
  const int pages = static_cast<int>(pageLayers.size());
  // One page needs no indicator.
  if (pages < 2) return;
  const float scale = uniformScale();
  const lumen::Size win = NodeFactory::windowSize();
  // Below the pictures, so no picture hides a dot and no dot covers a picture.
  const float y = NodeFactory::point(0, kPageDotsY).y;
  float x = win.width / 2 - static_cast<float>(pages) * 20 * NodeFactory::scaleX();
  for (int p = 0; p < pages; ++p) {
    lumen::Sprite* dot = NodeFactory::spriteOrEmpty(p == 0 ? "LevelScreen_dot2.png" : "LevelScreen_dot1.png",
                                                    lumen::Size(24, 24));
    dot->setScale(scale);
    dot->setPosition(x, y);
    addChild(dot, kPageDotsZ);
    pageDots.push_back(dot);
    x += 40 * NodeFactory::scaleY();
  }
  // The first dot was created with the lit picture, so this matches what is on screen. With fewer
  // than two pages it stays 0 and there are no dots.
  shownDotPage = 1;
}

void LevelScreen::showPage(int page) {
  // Called every frame, so an unchanged page returns before any picture is swapped. Pages count
  // from 1.
  if (page == shownDotPage || page < 1 || page > static_cast<int>(pageDots.size())) return;
  for (size_t p = 0; p < pageDots.size(); ++p)
    swapPicture(pageDots[p],
                static_cast<int>(p) + 1 == page ? "LevelScreen_dot2.png" : "LevelScreen_dot1.png");
  shownDotPage = page;
}

void LevelScreen::update(float) {
  if (pageDots.empty() || !scrollLayer) return;
  // The indicator follows the page at rest in view, so it stays right after swipes and dot taps.
  scrollLayer->Page_CHeck();
  // A 0, as tapDots leaves it, keeps the last lit dot until a page is known again.
  if (Which_Page != 0) showPage(Which_Page);
}

bool LevelScreen::isOpen(int index) const {
  // The lock's visibility is the only record of whether a case is open, so hiding a lock for any
  // reason makes its case tappable.
  return !caseLocks[index]->isVisible();
}

void LevelScreen::touchBegan() {
  touchStart = touchPoint;
}

void LevelScreen::touchEnded(const std::vector<lumen::Touch*>& touches) {
  logTouchPoint();
  // A tap used by a dot must not reach a case as well.
  if (tapDots(touchPoint)) return;
  // A swipe never opens a case.
  if (touchPoint.distance(touchStart) >= 10 * NodeFactory::scaleX()) return;
  tapCase(touches.front()->getLocation());
}

bool LevelScreen::tapDots(Vec2 point) {
  // Without a known page at rest the dots do not react, and the touch goes on to the case test.
  if (Which_Page == 0) return false;
  for (size_t p = 0; p < pageDots.size(); ++p) {
    if (!pageDots[p]->getBoundingBox().containsPoint(point)) continue;
    NodeFactory::playEffect(kButtonSound);
    scrollLayer->GoToPage(static_cast<int>(p) + 1);
    // Blocks further dot taps until Which_Page is set again.
    Which_Page = 0;
    return true;
  }
  return false;
}

void LevelScreen::tapCase(Vec2 worldPoint) {
  for (int i = 0; i < caseCount; ++i) {
    // Pictures are tested where they are shown now, mid-swipe included.
    const lumen::Layer* page = pageLayers[i / kCasesPerPage];
    // The picture's box is in its page's coordinates, so the world point is converted for each
    // page. A locked case is passed over like a miss, without sound or effect.
    if (!casePictures[i]->getBoundingBox().containsPoint(page->convertToNodeSpace(worldPoint)) || !isOpen(i))
      continue;
    // Set before the delay, since OpenSubLevel reads it when the timer fires.
    currentBunch = i + 1;
    NodeFactory::burst(this, "OnLevelComplete.plist", touchPoint, kTapParticleZ);
    NodeFactory::playEffect("level screen window tap.mp3");
    // No second choice until the popup has settled; the pages still follow a swipe.
    setTouchEnabled(false);
    // With a story that opens, touches stay off for 0.8 + 1.5 = 2.3 s in all.
    scheduleOnce([this](float) { OpenSubLevel(); }, kOpenDelay, "OpenSubLevel");
    return;
  }
}

void LevelScreen::OpenSubLevel() {
  StoryScene* story = StoryScene::create();
  if (!story) {
    LUMEN_ERROR("the story of case %d could not be built", currentBunch);
    // tapCase switched touches off, so without this call a failed story would leave the screen
    // deaf to taps.
    Touch_On();
    return;
  }
  // The tag is how keyBackClicked finds the open popup.
  addChild(story, kPopupZ, kPopupTag);
  // Whichever level is chosen next, its play area shows these: they are made ready meanwhile.
  lumen::TextureCache::getInstance().preload(PlayareaFrame::picturesOfCase(currentBunch));
  story->setScale(0);
  story->runAction(lumen::EaseBackOut::create(lumen::ScaleTo::create(0.5f, 1)));
  // Runs on this layer and not on the story, so touches come back even if the Back key removes the
  // popup before the 1.5 s are over.
  runAction(lumen::Sequence::create(
      {lumen::DelayTime::create(kTouchLockAfterOpen), lumen::CallFunc::create([this] { Touch_On(); })}));
}

void LevelScreen::Touch_On() {
  setTouchEnabled(true);
}

void LevelScreen::show_fullAd() {
  demoClass::ORLPromotion_ShowMoreButton();
  demoClass::ShowFullScreenAd();
}

void LevelScreen::BackButtonMethod() {
  // Unlike the Back key path, this does not stop the effects, which would cut off the click just
  // started.
  NodeFactory::playEffect(kButtonSound);
  lumen::Director::getInstance().replaceScene(Main_screen::scene());
}

void LevelScreen::keyBackClicked() {
  if (lumen::Node* popup = getChildByTag(kPopupTag)) {
    if (Sound_Music == 1) {
      lumen::AudioEngine& audio = lumen::AudioEngine::instance();
      audio.stopBackgroundMusic();
      audio.playBackgroundMusic("MAIN SCREEN.mp3", true);
    }
    demoClass::ORLPromotion_ShowMoreButton();
    NodeFactory::stopAllEffects();
    removeChild(popup);
    // Returning here keeps one press from closing the popup and leaving the screen together; a
    // second press leaves.
    return;
  }
  NodeFactory::stopAllEffects();
  lumen::Director::getInstance().replaceScene(Main_screen::scene());
}
