/*
 * Builds sprites, labels, buttons, bars and effects for the screens, scaling design coordinates to
 * the current window. The scale factors are worked out from the window size on each call, so
 * nothing is cached, but nodes already placed do not follow a later size change. Several builders
 * put an empty node in place of a missing picture, and most setters ignore a null node, so callers
 * can pass on a failed lookup.
 */
#include "NodeFactory.h"

#include "audio/AudioEngine.h"
#include "base/Log.h"
#include "core/Director.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/SkeletonAnimation.h"
#include "scene/Sprite.h"

using lumen::Director;

namespace {

// The design extents of the mapping: 1024 along the long side, 768 along the short one.
lumen::Size designExtents() {
  // A 1280x720 window gives 1024x768, a 720x1280 one 768x1024. A square window meets neither
  // comparison and gets 1024 both ways.
  const lumen::Size win = Director::getInstance().getWinSize();
  const float dx = win.width < win.height ? 768.0f : 1024.0f;
  const float dy = win.width > win.height ? 768.0f : 1024.0f;
  return lumen::Size(dx, dy);
}

lumen::TextHAlignment toEngine(TextAlign align) {
  switch (align) {
    case TextAlign::Left:
      return lumen::TextHAlignment::Left;
    case TextAlign::Right:
      return lumen::TextHAlignment::Right;
    case TextAlign::Center:
      break;
  }
  return lumen::TextHAlignment::Center;
}

}  // namespace

// The two axes scale independently: 1280x720 gives 1.25 across and 0.9375 down, so pictures
// stretch with the window instead of keeping their proportions.
float NodeFactory::scaleX() {
  return Director::getInstance().getWinSize().width / designExtents().width;
}
float NodeFactory::scaleY() {
  return Director::getInstance().getWinSize().height / designExtents().height;
}
// At 1280x720 the design point (512, 384) becomes (640, 360), the window's centre.
lumen::Vec2 NodeFactory::point(float a, float b) {
  return lumen::Vec2(a * scaleX(), b * scaleY());
}
lumen::Size NodeFactory::windowSize() {
  return Director::getInstance().getWinSize();
}
lumen::Scene* NodeFactory::sceneWith(lumen::Node* node) {
  lumen::Scene* scene = lumen::Scene::create();
  if (node) scene->addChild(node);
  return scene;
}

lumen::Vec2 NodeFactory::windowCentre() {
  const lumen::Size win = windowSize();
  return lumen::Vec2(win.width / 2, win.height / 2);
}

// Replaces the node's scale rather than multiplying it, so k counts from the standard scale
// however often this is called.
void NodeFactory::setStandardScale(lumen::Node* node, float k) {
  if (node) node->setScale(k * scaleX(), k * scaleY());
}

lumen::Sprite* NodeFactory::sprite(const std::string& file) {
  return lumen::Sprite::create(file);
}

// The position is mapped against the whole window, not the parent's size, so design points fit a
// parent whose origin is the window's corner. Without a parent, z is unused and the caller has to
// add the sprite.
lumen::Sprite* NodeFactory::placed(lumen::Node* parent, const std::string& file, float x, float y, int z) {
  lumen::Sprite* s = sprite(file);
  if (!s) return nullptr;
  setStandardScale(s);
  s->setPosition(point(x, y));
  if (parent) parent->addChild(s, z);
  return s;
}

lumen::Sprite* NodeFactory::spriteOrEmpty(const std::string& file, lumen::Size fallback) {
  if (lumen::Sprite* s = sprite(file)) return s;
  LUMEN_WARN("\"%s\" is missing; an empty %gx%g stand-in takes its place", file.c_str(), fallback.width,
             fallback.height);
  lumen::Sprite* s = lumen::Sprite::create();
  s->setContentSize(fallback);
  return s;
}

lumen::Label* NodeFactory::label(const std::string& text, float fontSize, lumen::Color3B color,
                                 TextAlign align, float width, const char* font) {
  // A width of zero or less becomes 0, meaning no wrapping; the height of 0 lets the text grow
  // downwards as needed.
  lumen::Label* l = lumen::Label::create(text, font, fontSize, lumen::Size(width > 0 ? width : 0, 0),
                                         toEngine(align), lumen::TextVAlignment::Center);
  l->setColor(color);
  return l;
}

void NodeFactory::setText(lumen::Label* label, const std::string& text) {
  // An unchanged text never reaches setString(), so callers may set the same text repeatedly
  // without touching the label.
  if (label && label->getString() != text) label->setString(text);
}

std::string NodeFactory::textOf(const lumen::Label* label) {
  return label ? label->getString() : std::string();
}

void NodeFactory::setWrapWidth(lumen::Label* label, float width) {
  // Unlike in label(), the width is passed on as it is, so 0 turns wrapping off.
  if (label) label->setDimensions(lumen::Size(width, 0));
}

lumen::ParticleSystem* NodeFactory::particle(const std::string& file) {
  return lumen::ParticleSystem::create(file);
}

// The position is used unchanged, in the parent's coordinates; a caller with a design point maps
// it through point() first.
void NodeFactory::burst(lumen::Node* parent, const std::string& file, lumen::Vec2 position, int z) {
  if (!parent) return;
  lumen::ParticleSystem* p = particle(file);
  p->setAutoRemoveOnFinish(true);
  setStandardScale(p);
  p->setPosition(position);
  parent->addChild(p, z);
}

void NodeFactory::restartParticle(lumen::ParticleSystem* particle) {
  if (particle) particle->resetSystem();
}

lumen::ProgressTimer* NodeFactory::progressBar(const std::string& file) {
  // The bar gets a sprite in either case: a missing picture leaves an empty 160x20 one, and the
  // percentage can still be set and read.
  lumen::ProgressTimer* bar = lumen::ProgressTimer::create(spriteOrEmpty(file, lumen::Size(160, 20)));
  bar->setType(lumen::ProgressTimerType::Bar);
  // Anchors the fill at the left edge, and the change rate below lets only the width vary, so at
  // 25 percent the left quarter shows at full height.
  bar->setMidpoint(lumen::Vec2(0, 0.5f));
  bar->setBarChangeRate(lumen::Vec2(1, 0));
  bar->setPercentage(0);
  return bar;
}

void NodeFactory::setPercentage(lumen::ProgressTimer* bar, float percentage) {
  if (bar) bar->setPercentage(percentage);
}

float NodeFactory::percentageOf(const lumen::ProgressTimer* bar) {
  return bar ? bar->getPercentage() : 0;
}

lumen::SkeletonAnimation* NodeFactory::skeleton(const std::string& json, const std::string& atlas,
                                                float scale) {
  return lumen::SkeletonAnimation::createWithFile(json, atlas, scale);
}

void NodeFactory::setAnimation(lumen::SkeletonAnimation* skeleton, int track, const std::string& name,
                               bool loop) {
  // A skeleton can exist without loaded data, so both the pointer and isLoaded() are checked
  // before an animation is named.
  if (skeleton && skeleton->isLoaded()) skeleton->setAnimation(track, name, loop);
}

void NodeFactory::addAnimation(lumen::SkeletonAnimation* skeleton, int track, const std::string& name,
                               bool loop, float delay) {
  if (skeleton && skeleton->isLoaded()) skeleton->addAnimation(track, name, loop, delay);
}

lumen::MenuItem* NodeFactory::imageItem(const std::string& file, lumen::MenuItem::Callback callback,
                                        lumen::Size fallback) {
  // The callback is passed without std::move here because the fallback below still needs it; only
  // that last use may move it.
  if (lumen::MenuItem* item = lumen::MenuItemImage::create(file, file, callback)) return item;
  LUMEN_WARN("button picture \"%s\" is missing; an invisible %gx%g button takes its place", file.c_str(),
             fallback.width, fallback.height);
  lumen::MenuItem* item = lumen::MenuItem::create(std::move(callback));
  item->setContentSize(fallback);
  item->setAnchorPoint(lumen::Vec2(0.5f, 0.5f));
  return item;
}

lumen::Menu* NodeFactory::menuWith(lumen::MenuItem* item, lumen::Vec2 position) {
  lumen::Menu* menu = lumen::Menu::createWithItem(item);
  // The item sits at the menu's origin, so the menu's position alone decides where the button
  // appears; move the menu, not the item. The position is taken as given, without design mapping.
  item->setPosition(lumen::Vec2());
  menu->setPosition(position);
  return menu;
}

void NodeFactory::playEffect(const std::string& file) {
  lumen::AudioEngine::instance().playEffect(file);
}
// This and the two calls below act on every playing effect, not just those started through
// playEffect() here.
void NodeFactory::stopAllEffects() {
  lumen::AudioEngine::instance().stopAllEffects();
}
void NodeFactory::pauseAllEffects() {
  lumen::AudioEngine::instance().pauseAllEffects();
}
void NodeFactory::resumeAllEffects() {
  lumen::AudioEngine::instance().resumeAllEffects();
}
