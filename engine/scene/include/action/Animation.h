#pragma once
// Frame animation: a list of frames shown one after another on a sprite.

#include <string>
#include <vector>

#include "action/Action.h"
#include "render/SpriteFrame.h"

namespace lumen {

class Animation : public Ref {
 public:
  static Animation* create();
  static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops = 1);
  // Frames from picture files; missing pictures are left out (and logged once).
  static Animation* createWithFiles(const std::vector<std::string>& files, float delayPerUnit,
                                    unsigned loops = 1);

  void addSpriteFrame(SpriteFrame* frame);
  // False (the frame is left out) for a missing picture.
  bool addSpriteFrameWithFileName(const std::string& file);
  const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return frames_; }

  void setDelayPerUnit(float d) { delay_ = d > 0 ? d : 0; }
  float getDelayPerUnit() const { return delay_; }
  void setLoops(unsigned loops) { loops_ = loops; }
  unsigned getLoops() const { return loops_; }
  // Whether the sprite shows its original frame again when the animation ends.
  void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
  bool getRestoreOriginalFrame() const { return restore_; }
  float getDuration() const;

 private:
  Animation() = default;
  std::vector<RefPtr<SpriteFrame>> frames_;
  float delay_ = 0;
  unsigned loops_ = 1;
  bool restore_ = false;
};

// Plays an animation on a Sprite target (other targets are left alone, with a logged assertion).
class Animate : public ActionInterval {
 public:
  static Animate* create(Animation* animation);

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Animate* clone() const override;
  Animation* getAnimation() const { return animation_.get(); }
  // Index of the frame shown last, -1 before the first.
  int currentFrameIndex() const { return lastIndex_; }

 private:
  RefPtr<Animation> animation_;
  RefPtr<SpriteFrame> original_;
  int lastIndex_ = -1;
};

}  // namespace lumen
