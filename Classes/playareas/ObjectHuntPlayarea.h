#pragma once
// The object hunt the classic, grid and single-object play areas share: up to fifteen objects of the
// case hidden in the painted scene, asked for in a shuffled order by the clients of a find panel; a
// find pays the client's coins, the client walks out and the next one comes in.
//
// A mode states what differs in a Hunt table (its timings, shuffle, panel, how a served client
// leaves, its highlight tags), builds its scene in its own order from the blocks below, and may write
// a hook of its own (markServedObject, findAt, the frame's touch and power hooks).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "PlayareaFrame.h"

class Customer;

class ObjectHuntPlayarea : public PlayareaFrame {
 public:
  // Objects a level asks for.
  static constexpr int kObjectsPerLevel = 15;
  static constexpr int kPanelSlots = 4;

  // Fills the order with every object of the case in a random order.
  void ShuffleObject();
  // Creates the next client, carrying `object`, for panel slot `slot` (sliding in when `animate`);
  // a panel of one client has one slot, whatever `slot` says.
  void AddObjectToPanel(int object, int slot, bool animate);
  // The panel slot (1 to 4, 1 in a panel of one client) standing exactly at `point`; 0 when none does.
  int PositionIndex(lumen::Vec2 point) const;
  // The z-order of a client in `slot` of the four-client panel.
  static int getZorder(int slot);

  // Objects this level asks for: 15, or fewer when the case's table is short.
  int levelObjectCount() const { return askCount_; }
  bool isFound(int object) const { return found_.count(object) > 0; }
  // Every object of the case, in the order they are asked for.
  const std::vector<int>& objectOrder() const { return objectOrder_; }
  // The entry (1-based) of the next object to enter the panel.
  int nextEntry() const { return nextEntry_; }
  // The client of the k-th object that entered the panel (1-based); null before it entered.
  Customer* customer(int entry) const;
  // The placed objects, in the order they are asked for.
  const std::vector<lumen::Sprite*>& hiddenObjects() const { return hiddenObjects_; }
  // The foreground overlay over the scene; null in the modes that show none.
  lumen::Sprite* upperObject() const { return upperObject_; }

 protected:
  // The panel: four clients in slots down the left edge, or one client at a time.
  enum class Panel { FourClients, OneClient };
  // The timings of a find (by a tap) and of an automatic find.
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
  // What a mode of the hunt states.
  struct Hunt {
    const char* levelName;  // in the log line of a short table
    Panel panel;
    FindTimings timings;
    // Shuffle passes run while the pass counter (from 1) is below r % shuffleSpread + shuffleExtra,
    // a fresh number r drawn for every check.
    int shuffleSpread;
    int shuffleExtra;
    // Seconds the client served by the automatic find takes to walk out; none: it is thrown far off
    // to the left.
    std::optional<float> servedClientWalk;
    // Highlight tags from the whole part of x (else from x scaled first, as the frame does).
    bool wholeXHighlightTags;
  };

  explicit ObjectHuntPlayarea(const Hunt& hunt) : hunt_(hunt) {}

  // The opening every hunt shares: counters reset, the objects asked for (15, or fewer for a short
  // table, logged), Back key off, touches on, the HUD (pointed to by `hudGlobal`), rush overlay and
  // object layer, the shuffled order and the panel's points.
  void beginLevel(WeakNodeRef<HUDLayer>& hudGlobal);
  // The objects asked for, placed in the scene in the shuffled order.
  void placeHiddenObjects();
  // The foreground overlay of the case over the scene.
  void createUpperObject();
  // The first clients, standing in the panel.
  void fillPanel();

  // Whether another shuffle pass runs: pass counter `pass` (from 1) against a fresh number `r`.
  bool continueShuffle(int pass, uint32_t r) const;

  // The idle client's object under `scenePoint`, found.
  void findAt(lumen::Vec2 scenePoint) override;
  // Marks an object the automatic find serves; the default is a success burst on it.
  virtual void markServedObject(lumen::Node* hidden);
  // The served client walks out to the left over `seconds`.
  void sendClientAway(Customer* client, float seconds);
  const FindTimings& findTimings() const { return hunt_.timings; }

  std::vector<lumen::Node*> objectsAskedFor() override;
  std::vector<lumen::Node*> placedObjects() override;
  std::vector<lumen::Node*> enteredObjects() override;
  void serveSuperNovaObject(int object) override;
  int objectsToComplete() const override { return askCount_; }
  int gradingCount() const override { return askCount_; }
  int highlightTag(lumen::Vec2 point) const override;

  lumen::Node* hiddenObject(int object) const;
  Customer* clientOf(int object) const;

 private:
  // The find of `object` by a tap: effects, coin, the next client, the served client walking out.
  void findObject(int object, lumen::Node* hidden, Customer* client);
  // After a find of `servedObject`: the next client takes the served client's slot, touches off,
  // while objects are left to ask for; true when one did.
  bool askForNext(int servedObject, Customer* client);
  void sendServedClientAway(Customer* client);

  Hunt hunt_;
  std::vector<lumen::Sprite*> hiddenObjects_;
  lumen::Sprite* upperObject_ = nullptr;
  // Entry k is the client of the k-th object that entered the panel (1-based).
  std::array<Customer*, kObjectsPerLevel + 1> customers_{};
  std::vector<int> objectOrder_;
  // Entries 1 to 4 are the panel's points (entry 0 is unused); a panel of one client uses entry 1.
  std::array<lumen::Vec2, kPanelSlots + 1> panelSlots_{};
  int nextEntry_ = 1;
  int objectCount_ = 0;
  int askCount_ = kObjectsPerLevel;
  // Objects found (or being found) in this level.
  std::set<int> found_;
  // The slot each client was created for.
  std::map<int, int> slotOfObject_;
};
