#include "LevelPlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Customer.h"
#include "Driver.h"
#include "Globals.h"
#include "GridPlayarea.h"
#include "LettersPlayarea.h"
#include "LevelCompleted.h"
#include "LevelFailed.h"
#include "ObjectHuntPlayarea.h"
#include "PlayareaFrame.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace balance {

namespace {

// The part of the screen the player sees the scene in (the find panel and HUD take the left).
constexpr float kSeenLow = 8, kSeenHigh = 760;
// Where the player's finger rests when a level opens.
const lumen::Vec2 kFingerAtStart(640, 384);
// How long the player waits for the game to take a tap before giving the object up.
constexpr double kPatienceSeconds = 10;
constexpr int kTapTries = 3;

template <class T>
bool hasPopup(const lumen::Node* area) {
  for (const lumen::Node* child : area->getChildren())
    if (dynamic_cast<const T*>(child)) return true;
  return false;
}

lumen::Vec2 centreOnScreen(const lumen::Node* node) {
  const lumen::Rect box = node->getBoundingBox();
  return node->getParent()->convertToWorldSpace(
      lumen::Vec2(box.getMinX() + box.size.width / 2, box.getMinY() + box.size.height / 2));
}

Item itemOf(const lumen::Node* node, double score, int id) {
  const lumen::Rect box = node->getBoundingBox();
  Item item;
  item.x = box.getMinX() + box.size.width / 2;
  item.y = box.getMinY() + box.size.height / 2;
  item.width = box.size.width;
  item.height = box.size.height;
  item.score = score;
  item.wantedId = id;
  return item;
}

// What the player sees of the running level: what is wanted, where it is, whether a tap may take it.
class Level {
 public:
  explicit Level(PlayareaFrame* area)
      : area_(area),
        hunt_(dynamic_cast<ObjectHuntPlayarea*>(area)),
        letters_(dynamic_cast<LettersPlayarea*>(area)),
        grid_(dynamic_cast<GridPlayarea*>(area)) {}

  bool valid() const { return area_ && (hunt_ || letters_); }
  bool completed() const { return hasPopup<LevelCompleted>(area_); }
  bool failed() const { return hasPopup<LevelFailed>(area_); }
  GridPlayarea* grid() const { return grid_; }
  int objects() const { return hunt_ ? hunt_->levelObjectCount() : letters_->lettersInPlay(); }

  // The things the scene holds for the player: clutter, the objects shown, the letters.
  std::vector<Item> items(const CaseScene& scene) const {
    std::vector<Item> out = scene.clutter;
    if (hunt_) {
      for (const lumen::Sprite* hidden : hunt_->hiddenObjects()) {
        const int n = hidden->getTag();
        const double score = n >= 1 && n <= static_cast<int>(scene.objects.size())
                                 ? scene.objects[n - 1].score
                                 : scene.targetMedian;
        out.push_back(itemOf(hidden, score, n));
      }
    } else {
      // Every object of the case is drawn as a decoy; the letters are what is wanted.
      for (Item decoy : scene.objects) {
        decoy.wantedId = 0;
        out.push_back(decoy);
      }
      const std::vector<lumen::Sprite*>& letters = letters_->letterObjects();
      for (size_t i = 0; i < letters.size(); ++i)
        out.push_back(itemOf(letters[i], scene.targetMedian, static_cast<int>(i) + 1));
    }
    return out;
  }

  // What is asked for now, in the panel's order: objects whose client has come into view (or is
  // sliding in), or the letters not found yet.
  std::vector<int> wanted() const {
    std::vector<int> out;
    if (hunt_) {
      for (int entry = 1; entry < hunt_->nextEntry(); ++entry) {
        const int n = hunt_->objectOrder()[entry - 1];
        const lumen::Node* client = hunt_->getChildByTag(n + 100);
        if (!hunt_->isFound(n) && client && client->getPositionX() < 1500) out.push_back(n);
      }
    } else {
      for (int i = 1; i <= letters_->lettersInPlay(); ++i)
        if (!letters_->isFound(i)) out.push_back(i);
    }
    return out;
  }

  bool found(int id) const { return hunt_ ? hunt_->isFound(id) : letters_->isFound(id); }

  // Whether a tap on `id` may find it now.
  bool takesTap(int id) const {
    if (!area_->isTouchEnabled() || area_->hasModalPopup()) return false;
    if (!hunt_) return true;
    const lumen::Node* client = hunt_->getChildByTag(id + 100);
    return client && client->getPositionX() > 0 && client->numberOfRunningActions() == 0;
  }

  const lumen::Node* node(int id) const {
    if (hunt_) return area_->objectLayer()->getChildByTag(id);
    const std::vector<lumen::Sprite*>& letters = letters_->letterObjects();
    return id >= 1 && id <= static_cast<int>(letters.size()) ? letters[id - 1] : nullptr;
  }

  // The window of the grid, on the screen.
  lumen::Vec2 windowOnScreen() const {
    return area_->objectLayer()->convertToWorldSpace(grid_->findArea()->getPosition());
  }
  lumen::Vec2 windowInScene() const { return grid_->findArea()->getPosition(); }
  float windowSize() const { return grid_->findArea()->getBoundingBox().size.width; }

 private:
  PlayareaFrame* area_;
  ObjectHuntPlayarea* hunt_;
  LettersPlayarea* letters_;
  GridPlayarea* grid_;
};

}  // namespace

const char* modeName(int level) {
  switch (level) {
    case 1:
      return "classic";
    case 2:
      return "grid";
    case 3:
      return "name";
    case 4:
      return "number";
    case 5:
      return "single";
    default:
      return "unknown";
  }
}

void LevelPlay::advance(double seconds) {
  owed_ += std::max(0.0, seconds);
  const int frames = static_cast<int>(std::floor(owed_ / quillbrook::Driver::kFrame));
  owed_ -= frames * static_cast<double>(quillbrook::Driver::kFrame);
  driver_.frames(frames);
}

PlayResult LevelPlay::play(const CaseScene& scene, int level, uint64_t seed, bool instant, double hold) {
  // No first-play tour and no help cards: the player knows the modes.
  lumen::UserDefault& store = lumen::UserDefault::instance();
  store.setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
  store.setBoolForKey(StoreKey::kPlayAreaHelpGrid, false);
  store.setBoolForKey(StoreKey::kPlayAreaHelpName, false);
  store.setBoolForKey(StoreKey::kPlayAreaHelpNumber, false);

  // What the driver recorded of the last play is of no use here.
  driver_.events();
  driver_.seed(static_cast<uint32_t>(seed ^ (seed >> 32)));
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 1);
  currentBunch = scene.bunch;
  currentLevel = level;
  owed_ = 0;
  PlayResult result;
  lumen::Scene* levelScene = PlayareaFrame::sceneForLevel(level);
  if (!levelScene) return result;
  lumen::Director::getInstance().replaceScene(levelScene);
  driver_.frames(1);
  const double start = driver_.time();
  const double clock = gameConfig::timerValueInSeconds(scene.bunch, level);
  auto* area = dynamic_cast<PlayareaFrame*>(
      lumen::Director::getInstance().getRunningScene()->getChildByTag(PlayareaFrame::kSceneTag));
  Level game(area);
  if (!game.valid()) return result;
  objects_ = game.objects();

  const std::vector<Item> items = game.items(scene);
  const std::vector<double> pull = pulls(items, scene.clutterMedian, scene.clutterIqr, model_);
  std::normal_distribution<double> spread(0, model_.playerSpread);
  const double fixation = model_.fixationSeconds * std::exp(spread(rng));
  Window window;
  if (game.grid()) window.size = game.windowSize();
  lumen::Vec2 finger = kFingerAtStart;
  if (instant) advance(hold);

  auto over = [&] { return game.completed() || game.failed() || driver_.time() - start > clock + 5; };
  // Lets the clock run out on a level the player cannot finish.
  auto giveUp = [&] {
    while (!over()) driver_.frames(60);
  };
  // Waits until a tap may take `id`; false when the level ended or the wait ran out.
  auto waitForTap = [&](int id) {
    for (double waited = 0; !over() && waited < kPatienceSeconds; waited += quillbrook::Driver::kFrame) {
      if (game.takesTap(id)) return true;
      driver_.frames(1);
    }
    return false;
  };

  while (!over()) {
    const std::vector<int> wanted = game.wanted();
    if (wanted.empty()) {
      driver_.frames(1);
      continue;
    }
    int target = 0;
    if (instant) {
      for (int id : wanted)
        if (game.takesTap(id)) {
          target = id;
          break;
        }
      if (!target) {
        driver_.frames(1);
        continue;
      }
    } else if (game.grid()) {
      const lumen::Vec2 at = game.windowInScene();
      const SearchResult found = sweepWindow(items, pull, wanted, window, at.x, at.y, fixation, model_, rng);
      if (!found.wantedId) {
        giveUp();
        break;
      }
      advance(found.seconds);
      target = found.wantedId;
    } else {
      const SearchResult found = searchScene(items, pull, wanted, fixation, model_, rng);
      if (!found.wantedId) {
        giveUp();
        break;
      }
      advance(found.seconds);
      target = found.wantedId;
    }
    if (over()) break;

    bool taken = false;
    for (int attempt = 0; attempt < kTapTries && !taken && !over(); ++attempt) {
      const lumen::Node* node = game.node(target);
      if (!node) break;
      lumen::Vec2 p = centreOnScreen(node);
      const lumen::Rect box = node->getBoundingBox();
      const double width = std::max(1.0f, std::min(box.size.width, box.size.height));
      if (game.grid()) {
        // The window is brought over the object, then the object is tapped.
        const lumen::Vec2 from = game.windowOnScreen();
        const double drag =
            instant ? quillbrook::Driver::kFrame : pointingSeconds(from.distance(p), window.size, model_);
        driver_.drag(from.x, from.y, p.x, p.y, drag);
        finger = p;
      } else if (p.y < kSeenLow || p.y > kSeenHigh) {
        // Off the screen: the scene is dragged to bring it in.
        const float dy = std::clamp(384 - p.y, -200.0f, 200.0f);
        driver_.drag(finger.x, 384, finger.x, 384 + dy, instant ? quillbrook::Driver::kFrame : 0.3);
        p = centreOnScreen(node);
      }
      if (!instant) advance(pointingSeconds(finger.distance(p), width, model_));
      if (!waitForTap(target)) break;
      driver_.tap(p.x, p.y);
      finger = p;
      taken = game.found(target);
    }
    if (!taken && !over()) {
      if (std::getenv("QB_BALANCE_TRACE")) {
        const lumen::Node* node = game.node(target);
        const lumen::Vec2 p = node ? centreOnScreen(node) : lumen::Vec2();
        std::fprintf(stderr, "case %d level %d: %d at (%.0f, %.0f) not taken\n", scene.bunch, level, target,
                     p.x, p.y);
      }
      // The object cannot be had: the level runs out.
      giveUp();
      break;
    }
  }
  // The last coin and the completion come after the last find.
  while (!game.completed() && !game.failed() && driver_.time() - start <= clock + 5) driver_.frames(1);
  if (game.completed()) {
    result.finished = true;
    result.seconds = driver_.time() - start;
    result.stars = gameConfig::StarsOfLevel(scene.bunch, level);
  }
  if (std::getenv("QB_BALANCE_TRACE"))
    std::fprintf(stderr, "case %d level %d %s: %s %.1f s, %d coins, %d stars\n", scene.bunch, level,
                 instant ? "instant" : "modelled", result.finished ? "finished" : "unfinished",
                 result.seconds, area->getLevelCoins(), result.stars);
  return result;
}

}  // namespace balance
