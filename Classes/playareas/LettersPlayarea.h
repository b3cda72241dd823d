#pragma once
// The frame of the two letter play areas (levels 3 and 4 of every case): the letters of a word, a
// person's name or the case number, are hidden in the scene as small pictures among all the case's
// objects, which are drawn as decoys. The word is spelt in large letters on the left; every letter
// found turns dark. There are no clients: a countdown of the whole level sets the reward of a find,
// and the level is complete when every letter is found.
//
// A mode states its table, pictures, colours, screen name and help card, spells its word and lays
// it out; everything else is shared here.

#include <string_view>
#include <vector>

#include "PlayareaFrame.h"
#include "base/Color.h"
#include "gameConfig.h"

namespace lumen {
class Label;
}  // namespace lumen

class LettersPlayarea : public PlayareaFrame {
 public:
  static constexpr int kHelpCardTag = 555666;
  // The reward countdown starts here and loses one every second.
  static constexpr int kRewardCountdownStart = 45;
  static constexpr int kLetterZ = 11;
  static constexpr int kLetterFontSize = 50;
  static constexpr const char* kLetterFont = "CF Rock Age";
  // A letter of the word once its picture has been found.
  static constexpr lumen::Color3B kFoundColour{90, 27, 6};

  // The reward tick: lowers the countdown and sets the reward of the next find from its band.
  void Timer();

  // Letters in play: the table's count, or fewer when the word is shorter (see init).
  int lettersInPlay() const { return static_cast<int>(letterObjects_.size()); }
  // Whether letter `letter` (1-based) has been found; its picture's rotation is the mark.
  bool isFound(int letter) const;
  // The word of this case, as far as it is in play.
  std::string_view word() const { return word_; }

  // Letter i's picture at entry i - 1; tag i in the object layer.
  const std::vector<lumen::Sprite*>& letterObjects() const { return letterObjects_; }
  // Letter i of the word at entry i - 1, on the play area.
  const std::vector<lumen::Label*>& nameLetters() const { return nameLetters_; }
  int rewardCountdown() const { return rewardCountdown_; }
  // Coins the next find pays; 0 until the first tick.
  int reward() const { return reward_; }
  // Entries of the case in the mode's position table, and the case's objects drawn as decoys.
  int letterCount() const { return letterCount_; }
  int decoyCount() const { return decoyCount_; }

 protected:
  struct Mode {
    int level;                   // the level of the case that plays this mode
    GameType table;              // the position table of the letters
    const char* picturePattern;  // letter pictures, formatted with the case and the letter number
    const char* screenName;      // analytics screen view
    const char* helpKey;         // user-default bool: show the help card on entry
    lumen::Color3B colour;       // the word's letters before they are found
    bool rushOverlay;            // the rush warning watches the taps
    bool stopsActionsOnFind;     // a tapped letter's running actions stop before it fades
    bool soundBeforeLookup;      // the automatic find's sparkle sounds before its letter is looked up
  };

  explicit LettersPlayarea(const Mode& mode) : mode_(mode) {}
  bool init(WeakNodeRef<HUDLayer>& hudGlobal);

  // The word of case `bunch`; empty when the case has none.
  virtual std::string_view wordOfCase(int bunch) const = 0;
  // Moves the letter labels from their random starting points to their places.
  virtual void layOutLetters() = 0;

  int helpCardTag() const override { return kHelpCardTag; }
  void findAt(lumen::Vec2 scenePoint) override;
  void usePower(int id) override;
  // Powers 2 and 3: up to `limit` letters pulse for the power's time, each with a highlight.
  void pulseLetters(int id, size_t limit);
  int highlightTag(lumen::Vec2 point) const override;

  std::vector<lumen::Node*> objectsAskedFor() override;
  std::vector<lumen::Node*> placedObjects() override;
  std::vector<lumen::Node*> enteredObjects() override;
  void serveSuperNovaObject(int letter) override;
  int objectsToComplete() const override { return lettersInPlay(); }

 private:
  // The part of `word` in play, logged when the word and the table disagree.
  std::string_view wordInPlay(std::string_view word) const;
  void placeDecoys();
  void placeLetters();
  void createLetterLabels();
  void openHelpCard();
  // The find effects shared by a tap and the automatic find, from the coin on: it starts at design
  // point `coinStart` and flies as long as a touch at `touchY` (play area space) says.
  void markFound(int letter, lumen::Vec2 coinStart, float touchY);
  void pauseTouches();

  Mode mode_;
  std::string_view word_;
  std::vector<lumen::Sprite*> letterObjects_;
  std::vector<lumen::Label*> nameLetters_;
  int rewardCountdown_ = kRewardCountdownStart;
  int reward_ = 0;
  int letterCount_ = 0;
  int decoyCount_ = 0;
};
