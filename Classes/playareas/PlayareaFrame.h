#pragma once
// The frame every play area is built on. It builds the HUD and the rush warning, the object layer,
// the background, the decorations, the case figure and the view squeeze, and owns the parts that do
// the shared work: the six powers (PlayareaPowers), the coins and grading (CoinFlights), the popups
// over the play area (PopupHost), the scene drag (SceneDrag), the clock's failure (LevelClock) and
// the player's lens. Its operations keep the names the rest of the game calls and do the work with
// the parts: a part holds no way back to the frame, and gets what it needs with each call (the
// current touch among it).
//
// Two shared play areas write the object hooks below for their modes: ObjectHuntPlayarea (classic,
// grid, single object) and LettersPlayarea (find by name, find by number); a mode of either states
// what differs in a table, builds its scene, and may write a hook with a default here (a power or
// popup of its own, the drag, the touch order).

#include <string>
#include <vector>

#include "CoinFlights.h"
#include "Globals.h"
#include "LevelClock.h"
#include "PlayareaPowers.h"
#include "PlayerLens.h"
#include "PopupHost.h"
#include "PopupLayer.h"
#include "SceneDrag.h"
#include "core/DeviceInputDispatcher.h"
#include "scene/Layer.h"

namespace lumen {
class ParticleSystem;
class ProgressTimer;
class Scene;
class Sprite;
}  // namespace lumen

class HUDLayer;
class TouchHandlingLayer;

class PlayareaFrame : public lumen::Layer, public PopupOpener, public lumen::DeviceInputDelegate {
 public:
  // Tags and z-orders inside a play area.
  static constexpr int kSceneTag = 151617;
  static constexpr int kPausePopupTag = 121314;
  static constexpr int kShopTag = 526585;
  static constexpr int kHudZ = 10;
  static constexpr int kPowerBarZ = 11;
  static constexpr int kRushZ = 18;
  static constexpr int kPopupZ = 50;
  static constexpr int kCoinZ = 15;
  // Seconds a timed power (2 to 5) runs.
  static constexpr float kPowerSeconds = 10;
  // A finger held this long without moving a tap's distance, on the scene, shows the lens this far
  // above it.
  static constexpr float kLongPressSeconds = 0.35f;
  static constexpr float kFingerLensLift = 150;
  // One wheel-like step of the + and - keys.
  static constexpr float kKeyZoomStep = 1.25f;

  // A new scene with the play area of `level` (1 classic ... 5 single object); null for any other
  // level.
  static lumen::Scene* sceneForLevel(int level);
  // The pictures every build of `level` of case `bunch` shows from its first frame (not those it
  // picks at random), so they can be made ready while the level choice waits to open it.
  static std::vector<std::string> picturesForLevel(int level, int bunch);
  // Those of them that every level of case `bunch` shows (made ready while its story is read).
  static std::vector<std::string> picturesOfCase(int bunch);
  // A new case screen scene.
  static lumen::Scene* caseScreen();

  // Freezes the play area: the HUD (and its clock), the play area, the power bar, every child of the
  // play area (popups already added included) and every child of the object layer.
  void PauseAllActionsAndScheduler();
  // Thaws what PauseAllActionsAndScheduler froze. Popups call it when they close.
  void ResumeAllActionsAndScheduler() override;

  void setKeypad_enable() { setKeypadEnabled(true); }
  // Touches back on (after the pause that follows a find); not while an automatic find that keeps
  // touches off runs.
  void Touch_On();
  void ScaleMyView_Init();
  void ScaleMyView();

  // Starts the power whose button the current touch (touchPoint, at touchLocation) ended on.
  void StartPowerEffect();
  // End of a timed power.
  void StopPowerEffect(lumen::Node* node, int power);
  // One step of the automatic find (power 5).
  void SuperNova();
  // Hint (type 1) or highlight (type 2) sparkle at a point of the object layer.
  virtual void PowerParticleOfObject(lumen::Vec2 point, int type);
  // Stops every effect when exactly one placed object carries a highlight.
  void SoundOffPower();
  // A coin landed on the coin panel: credit `amount`; the landing that sees every object found
  // schedules the completion.
  void Add_Coin(lumen::Node* node, int amount);
  // Grades the level, stores its stars and shows the completed popup.
  virtual void level_completed_called();

  // Whether a popup that keeps touches from the play area is open.
  bool hasModalPopup() const;
  bool isPowerRunning() const;
  // The stars that `coins` earn against the reward of `count` full-paying clients.
  static int StarsForCoins(int coins, int count);

  HUDLayer* hud() const { return hudLayer_; }
  // The player's magnifying lens over the scene layer; null while the play area is not running.
  PlayerLens* playerLens() const { return lens_.get(); }
  int getFoundCount() const { return coins_.finds(); }
  int getLevelCoins() const { return coins_.coins(); }
  // The layer of the scene (background, objects, decorations); the scene drag moves it.
  lumen::Layer* objectLayer() const { return objectLayer_; }
  // The zoom: the node between the play area and the scene layer, the zoom it shows (1 to
  // SceneDrag::kMaxZoom), and the part of the play area's space at 1x that the view shows.
  lumen::Node* zoomNode() const { return drag_.zoomNode(); }
  float viewZoom() const { return drag_.zoom(); }
  lumen::Rect visibleView() const { return drag_.visibleRect(); }
  // Zooms the view by `factor` about design location `location`, eased (the wheel, the keys).
  void zoomBy(float factor, lumen::Vec2 location);
  // Whether a finger's long press shows the lens now.
  bool isFingerLensShown() const { return fingerLens_; }
  lumen::Sprite* background() const { return background_; }
  // The looping decorations of the scene (null where the case has none).
  lumen::Sprite* ambientSprite1() const { return ambientSprite1_; }
  lumen::Sprite* ambientSprite2() const { return ambientSprite2_; }
  // The figure of the case, in the levels that show one (see createCaseFigure).
  lumen::Sprite* caseFigure() const { return caseFigure_; }
  // The power bar's frame and bar (hidden while no timed power runs).
  lumen::Sprite* powerBarFrame() const { return powers_.barFrame(); }
  lumen::ProgressTimer* powerBar() const { return powers_.bar(); }

  void update(float dt) override;
  void onEnter() override;
  void onExit() override;
  void keyBackClicked() override;
  void touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesCancelled(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;

  // The wheel, a trackpad's pinch and the + and - keys zoom the view.
  void zoomGesture(float factor, lumen::Vec2 location) override;
  void keyChanged(lumen::KeyCode key, bool pressed) override;

 protected:
  PlayareaFrame() = default;

  // A new scene holding `playarea` at kSceneTag; an empty scene when it is null.
  static lumen::Scene* sceneWith(PlayareaFrame* playarea);

  // Building blocks, in the order a play area usually calls them.
  // Adds an analytics child and reports the screen view `name`.
  void reportScreenView(const char* name);
  // Creates the HUD at z-order 10 and points `global` at it.
  HUDLayer* createHud(WeakNodeRef<HUDLayer>& global);
  void createRushOverlay();
  void createObjectLayer();
  void createBackground();
  // The hidden power bar with its frame, and the hidden power particle.
  void createPowerBar();
  void createAmbientAnimations();
  // The case figure on the object layer.
  void createCaseFigure();
  // ScaleMyView_Init and ScaleMyView every frame.
  void startViewSqueeze();
  void scheduleKeypadEnable();

  // A single touch began (not a finger of a pinch): `touchPoint`, `touchStart`, `previousTouch`
  // and the design location are set. The default does nothing.
  virtual void touchStarted() {}
  // Whether a finger's long press at design location `location` may show the lens: it lies on the
  // scene, not on the HUD's panels and buttons.
  virtual bool isOnScene(lumen::Vec2 location) const;
  // Touch ended: `touchPoint` and the touch's design location are set. The default is the classic
  // order: powers, the find (findAt), the pause button.
  virtual void handleTouchEnded();
  // Looks for a find at a point of the object layer; the default finds nothing.
  virtual void findAt(lumen::Vec2 scenePoint) {}
  // The vertical drag of the scene, or the pan of the view while it is zoomed.
  virtual void dragScene();
  bool isViewZoomed() const { return drag_.isZoomed(); }
  // Pans the zoomed view by the current touch's move since `previousTouch`.
  void panView();
  // Pans the zoomed view so that a design location stays well inside the window.
  void keepInView(lumen::Vec2 location);
  // Whether the current touch moved less than a tap may since it began.
  bool isTap() const { return SceneDrag::isTap(touchStart, touchPoint); }
  // The design location of the current touch (touchPoint is the same point in the play area's
  // space).
  const lumen::Vec2& touchLocation() const { return touchLocation_; }
  bool touchOnPauseButton() const;

  // Adds a popup at z-order 50 with the clock's time and the narrow-screen squeeze.
  void openPopup(PopupLayer* popup, int tag = lumen::kNodeTagInvalid);
  // Adds a popup at z-order 50 as it is (a tutorial or help card), tagged `tag` unless that is
  // kNodeTagInvalid.
  void addPopup(PopupLayer* popup, int tag = lumen::kNodeTagInvalid);
  virtual void openPausePopup();
  void openShop(int power);
  // The clock ran out.
  virtual void levelFailed();
  virtual int pausePopupTag() const { return kPausePopupTag; }
  // The tag of the mode help card, or kNodeTagInvalid when the mode has none.
  virtual int helpCardTag() const { return lumen::kNodeTagInvalid; }
  // Leaves for the case screen.
  virtual void leavePlayarea();

  // A coin particle from a design point to the coin panel, paying `amount` when it lands. The flight
  // lasts 1 - touchY / H seconds.
  void flyCoin(lumen::Vec2 worldStart, float touchY, int amount);

  // Objects still asked for, in the order in which they entered play.
  virtual std::vector<lumen::Node*> objectsAskedFor() = 0;
  // Objects placed in the scene (a highlight may sit on any of them).
  virtual std::vector<lumen::Node*> placedObjects() = 0;
  // Objects that have entered play so far.
  virtual std::vector<lumen::Node*> enteredObjects() = 0;
  // Serves object `object` in a step of the automatic find; must ignore objects already found.
  virtual void serveSuperNovaObject(int object) = 0;
  // Finds needed to complete the level.
  virtual int objectsToComplete() const = 0;
  // Clients whose full reward the star thresholds count.
  virtual int gradingCount() const { return 15; }

  // Powers. usePower runs power `id` after its button was touched (no power running).
  virtual bool isPowerOffered(int id) const { return id >= 1 && id <= 6; }
  virtual void usePower(int id);
  // Spends nothing and opens the shop when the stock of `id` is empty.
  bool openShopIfEmpty(int id);
  void powerHint();
  void startPowerBar(int id);
  // The automatic find of `objects`, a step now and `repeats` more every 2 s (scheduled under
  // `key`); one unit used, touches off.
  void runSuperNova(const std::vector<int>& objects, const char* key, unsigned repeats);
  // A power particle (type 1 hint, 2 highlight) at a point of the object layer at z-order `z`;
  // highlights carry the highlight tag of the point.
  void addPowerParticle(lumen::Vec2 point, int type, int z);
  // The tag of the highlight on an object at `point`.
  virtual int highlightTag(lumen::Vec2 point) const;

  TouchHandlingLayer* rushOverlay() const { return rushOverlay_; }
  // Finds: one more (returns the count), or none at the start of a level.
  int countFind() { return coins_.countFind(); }
  void resetFinds() { coins_.resetFinds(); }
  // The six powers; a mode reaches the automatic find's state here.
  PlayareaPowers& powers() { return powers_; }

  // The current touch in the play area's space: where it is, where it began, and where the last
  // drag step was applied.
  lumen::Vec2 touchPoint;
  lumen::Vec2 touchStart;
  lumen::Vec2 previousTouch;

 private:
  // Takes a touch phase's design location: touchLocation and touchPoint.
  void takeTouch(lumen::Vec2 location);
  // The finger's long press: waits, shows the lens above the finger, ends it.
  void startLongPress();
  void showFingerLens();
  void endLongPress();
  // Tells the engine how much the view enlarges the scene now (the zoom, twice while the lens
  // shows), so the pictures at twice the resolution are loaded where that needs them.
  void showContentZoom();
  // Up to `limit` objects asked for pulse, each with a highlight (powers 2 and 3).
  void highlightAskedFor(int id, size_t limit);

  lumen::Vec2 touchLocation_;
  bool longPressPending_ = false;
  bool fingerLens_ = false;
  lumen::Layer* objectLayer_ = nullptr;
  lumen::Sprite* background_ = nullptr;
  lumen::Sprite* ambientSprite1_ = nullptr;
  lumen::Sprite* ambientSprite2_ = nullptr;
  lumen::Sprite* caseFigure_ = nullptr;
  HUDLayer* hudLayer_ = nullptr;
  TouchHandlingLayer* rushOverlay_ = nullptr;
  PlayareaPowers powers_;
  CoinFlights coins_;
  LevelClock clock_;
  SceneDrag drag_;
  lumen::RefPtr<PlayerLens> lens_;
};
