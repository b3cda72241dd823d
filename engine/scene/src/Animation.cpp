/*
 * An Animation is a list of frames with a delay and a loop count; Animate plays it on a sprite.
 * Animate takes its duration from the animation once, at creation, and then turns each fraction
 * into a frame index. The progress is kept in Animate, so several of them, clones included, can
 * share one Animation.
 */
#include "action/Animation.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "scene/Sprite.h"

namespace lumen {

Animation* Animation::create() {
  auto* a = new Animation();
  a->autorelease();
  return a;
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops) {
  Animation* a = create();
  for (SpriteFrame* f : frames) a->addSpriteFrame(f);
  a->setDelayPerUnit(delayPerUnit);
  a->setLoops(loops);
  return a;
}

Animation* Animation::createWithFiles(const std::vector<std::string>& files, float delayPerUnit,
                                      unsigned loops) {
  Animation* a = create();
  // A file that yields no frame is skipped, which shortens the animation by one delay per loop.
  for (const std::string& f : files) a->addSpriteFrameWithFileName(f);
  a->setDelayPerUnit(delayPerUnit);
  a->setLoops(loops);
  return a;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
  if (frame) frames_.emplace_back(frame);
}

bool Animation::addSpriteFrameWithFileName(const std::string& file) {
  SpriteFrame* frame = SpriteFrame::create(file);
  if (!frame) return false;
  frames_.emplace_back(frame);
  return true;
}

float Animation::getDuration() const {
  // Four frames of 0.1 s with 2 loops last 0.8 s; a loop count of 0 is treated as 1.
  return static_cast<float>(frames_.size()) * delay_ * static_cast<float>(std::max(1u, loops_));
}

Animate* Animate::create(Animation* animation) {
  if (!animation) {
    LUMEN_ASSERT(false, "Animate without an animation");
    return nullptr;
  }
  auto* a = new Animate();
  a->animation_ = animation;
  a->initWithDuration(animation->getDuration());
  a->autorelease();
  return a;
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // No valid index equals -1, so the first update always sets a frame.
  lastIndex_ = -1;
  original_.reset();
  auto* sprite = dynamic_cast<Sprite*>(target);
  LUMEN_ASSERT(sprite != nullptr, "Animate needs a sprite");
  if (sprite && animation_->getRestoreOriginalFrame()) original_ = sprite->displayFrame();
}

void Animate::stop() {
  // Needs target_, so it runs before the base stop() clears it.
  if (auto* sprite = dynamic_cast<Sprite*>(target_); sprite && original_)
    sprite->setDisplayFrame(original_.get());
  ActionInterval::stop();
}

void Animate::update(float t) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  const auto& frames = animation_->getFrames();
  if (!sprite || frames.empty()) return;
  const size_t n = frames.size();
  const unsigned loops = std::max(1u, animation_->getLoops());
  size_t index;
  if (t >= 1) {
    // The formula below would wrap to frame 0 here, so the last frame is chosen directly.
    index = n - 1;
  } else {
    // Frame i shows from i * delay on; the small tolerance keeps float steps from lagging a frame.
    double units = std::max(0.0, static_cast<double>(t) * n * loops);
    // With 4 frames and 2 loops, t 0.6 gives 4.8 units: index 4, which wraps to frame 0 of the
    // second loop.
    index = static_cast<size_t>(std::floor(units + 1e-4)) % n;
  }
  if (static_cast<int>(index) == lastIndex_) return;
  lastIndex_ = static_cast<int>(index);
  sprite->setDisplayFrame(frames[index].get());
}

Animate* Animate::clone() const {
  return create(animation_.get());
}

}  // namespace lumen
