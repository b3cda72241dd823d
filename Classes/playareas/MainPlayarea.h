#pragma once
// The classic play area (level 1 of every case): fifteen objects hidden in the painted scene, asked
// for in a random order through a find panel of four waiting clients.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "PlayareaFrame.h"

namespace lumen {
class Scene;
}

class Customer;

class MainPlayarea : public PlayareaFrame {
 public:
  // Objects a classic level asks for.
  static constexpr int kObjectsPerLevel = 15;
  static constexpr int kPanelSlots = 4;

  static lumen::Scene* scene();
  static MainPlayarea* create();

  // Fills objectOrder with every object of the case in a random order.
  void ShuffleObject();
  // Creates the next client, carrying `object`, for panel slot `slot` (sliding in when `animate`).
  void AddObjectToPanel(int object, int slot, bool animate);
  // The panel slot (1 to 4) standing exactly at `point`; 0 when none does.
  int PositionIndex(lumen::Vec2 point) const;
  // The z-order of a client in `slot`.
  static int getZorder(int slot);

  // The first-play tutorial, and the drag demonstration that closes it.
  void OpenHelpLayer();
  void HelpObjectLayerMovement();

  void ResumeAllActionsAndScheduler() override;

  // Objects this level asks for: 15, or fewer when the case's table is short.
  int levelObjectCount() const { return askCount; }
  bool isFound(int object) const { return found.count(object) > 0; }

  std::vector<lumen::Sprite*> hiddenObjects;
  lumen::Sprite* upperObject = nullptr;
  // Entry k is the client of the k-th object that entered the panel (1-based).
  std::array<Customer*, kObjectsPerLevel + 1> customers{};
  std::vector<int> objectOrder;
  // Entries 1 to 4 are the panel slots (entry 0 is unused).
  std::array<lumen::Vec2, kPanelSlots + 1> panelSlots{};
  int nextEntry = 1;
  int objectCount = 0;

 protected:
  MainPlayarea() = default;
  bool init();

  // The opening every level built on the classic one shares: counters reset, the objects asked for
  // (15, or fewer for a short table, logged naming `levelName`), Back key off, touches on, the HUD
  // (pointed to by `hudGlobal`), rush overlay and object layer, and the shuffled order.
  void beginLevel(WeakNodeRef<HUDLayer>& hudGlobal, const char* levelName);
  // The four panel slot points, top to bottom, from the classic layout.
  void placePanelSlots();

  // Whether another shuffle pass runs: pass counter `pass` (from 1) against a fresh number `r`.
  virtual bool continueShuffle(int pass, uint32_t r) const { return pass <= static_cast<int>(r % 35) + 1; }
  void placeHiddenObjects();
  void fillPanel();

  void findAt(lumen::Vec2 scenePoint) override;
  // The find of `object` by a tap: effects, coin, the next client, the served client walking out.
  void findObject(int object, lumen::Node* hidden, Customer* client);
  // The next object takes the slot of the served client.
  void refillPanelAfter(int servedObject, Customer* client);

  // The timings of a find (by a tap) and of an automatic find; a variant changes only its values.
  struct FindTimings {
    // The object's own actions (a highlight pulse) stop when it is tapped or served.
    bool stopObjectOnFind = true;
    bool stopObjectOnServe = true;
    // Touches stay off this long after a tap that brought in the next client.
    float touchPauseAfterFind = 0.6f;
    // Seconds the tapped client takes to walk out.
    float clientExitAfterFind = 1.0f;
    // Seconds an object served by the automatic find takes to fade out.
    float objectFadeOnServe = 0.8f;
  };
  virtual FindTimings findTimings() const { return {}; }
  // After a find of `servedObject`: the next client enters, touches off, while objects are left to
  // ask for; true when one did.
  virtual bool askForNext(int servedObject, Customer* client);
  // The served client walks out to the left over `seconds`.
  virtual void sendClientAway(Customer* client, float seconds);
  // The client whose object the automatic find served leaves: thrown far off to the left.
  virtual void sendServedClientAway(Customer* client);
  // Marks an object the automatic find serves: a success burst on it.
  virtual void markServedObject(lumen::Node* hidden);

  std::vector<lumen::Node*> objectsAskedFor() override;
  std::vector<lumen::Node*> placedObjects() override;
  std::vector<lumen::Node*> enteredObjects() override;
  void serveSuperNovaObject(int object) override;
  int objectsToComplete() const override { return askCount; }
  int gradingCount() const override { return askCount; }

  lumen::Node* hiddenObject(int object) const;
  Customer* clientOf(int object) const;

  int askCount = kObjectsPerLevel;
  // Objects found (or being found) in this level.
  std::set<int> found;
  // The slot each client was created for.
  std::map<int, int> slotOfObject;
};
