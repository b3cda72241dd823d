/*
 * Turns a table of decorations into looping sprites and lists the pictures they need. addTo and
 * pictures both walk the same table and pick the rows of one case, so a new row is animated and
 * listed without further code. Each row is either a numbered frame sequence or, with a frame count
 * of 0, a single picture that swings.
 */
#include "AmbientAnimations.h"

#include <cstdio>
#include <string>

#include "NodeFactory.h"
#include "action/Actions.h"
#include "scene/Sprite.h"

namespace {

struct Decoration {
  int bunch;
  const char* pattern;  // frame pattern, or the one picture of the pendulum
  int frames;           // 0: the pendulum
  float delay;          // seconds per frame
  float x, y;
};

constexpr Decoration kDecorations[] = {
    {1, "View1_BIRD_ANIM_%d.png", 60, 0.1f, 866, 514},  {2, "View2_PENGUINE_ANIM_%d.png", 15, 0.1f, 560, 85},
    {2, "View2_CANDLE_ANIM_%d.png", 4, 0.2f, 638, 427}, {3, "View3_BIRD_ANIM_%d.png", 18, 0.1f, 268, 607},
    {3, "View3_RAIN_ANIM_%d.png", 2, 0.2f, 512, 384},   {4, "View4_ANIM_%d.png", 9, 0.3f, 874, 486},
    {4, "View4_PENDLE_ANIM_1.png", 0, 0, 387, 324},     {5, "View5_CAT_ANIM_%d.png", 3, 0.3f, 272, 117},
    {5, "View5_RAIN_ANIM_%d.png", 2, 0.2f, 512, 384},   {6, "View6_FRUIT_ANIM_%d.png", 13, 0.3f, 546, 453},
};

std::string frameName(const char* pattern, int frame) {
  char name[96];
  std::snprintf(name, sizeof name, pattern, frame);
  return name;
}

lumen::Sprite* start(lumen::Node* objectLayer, const Decoration& d) {
  const bool pendulum = d.frames == 0;
  // An animated sprite starts out as its frame 1; the pendulum's pattern is already a full file
  // name and skips the formatting.
  lumen::Sprite* sprite = NodeFactory::sprite(pendulum ? std::string(d.pattern) : frameName(d.pattern, 1));
  if (!sprite) return nullptr;
  NodeFactory::setStandardScale(sprite);
  // The pendulum hangs from its top centre.
  if (pendulum) sprite->setAnchorPoint(lumen::Vec2(0.5f, 1));
  sprite->setPosition(NodeFactory::point(d.x, d.y));
  objectLayer->addChild(sprite, AmbientAnimations::kZOrder);

  if (pendulum) {
    // One full swing takes 1.8 s. The angles are absolute, so after the first move from upright
    // each stroke covers 30 degrees.
    sprite->runAction(lumen::RepeatForever::create(
        lumen::Sequence::create({lumen::RotateTo::create(0.9f, -15), lumen::RotateTo::create(0.9f, 15)})));
    return sprite;
  }
  lumen::Animation* animation = lumen::Animation::create();
  animation->setDelayPerUnit(d.delay);
  // Frame files are numbered from 1, so the count itself is the last number.
  for (int frame = 1; frame <= d.frames; ++frame)
    animation->addSpriteFrameWithFileName(frameName(d.pattern, frame));
  sprite->runAction(
      lumen::RepeatForever::create(lumen::Sequence::create({lumen::Animate::create(animation)})));
  return sprite;
}

}  // namespace

void AmbientAnimations::addTo(lumen::Node* objectLayer, int bunch, lumen::Sprite*& first,
                              lumen::Sprite*& second) {
  first = nullptr;
  second = nullptr;
  // Tracks the row, not the pointer: if the first picture is missing, first stays null and the
  // next decoration still lands in second. The table holds at most two rows per case.
  bool haveFirst = false;
  for (const Decoration& d : kDecorations) {
    if (d.bunch != bunch) continue;
    lumen::Sprite* sprite = start(objectLayer, d);
    if (!haveFirst) {
      first = sprite;
      haveFirst = true;
    } else {
      second = sprite;
    }
  }
}

// Names come in table order; case 4 gives its 9 frames and then the one pendulum picture, 10 in
// all.
std::vector<std::string> AmbientAnimations::pictures(int bunch) {
  std::vector<std::string> files;
  for (const Decoration& d : kDecorations) {
    if (d.bunch != bunch) continue;
    if (d.frames == 0) files.emplace_back(d.pattern);
    for (int frame = 1; frame <= d.frames; ++frame) files.push_back(frameName(d.pattern, frame));
  }
  return files;
}
