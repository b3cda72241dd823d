#pragma once
// Builders shared by the play areas, the HUD, the customers and the popups: the design mapping
// (standard scale, design points) and nodes made from content files that cope with missing files.
//
// The layouts are written for a 1024 x 768 design screen. A design point (a, b) is placed at
// (a * W / Dx, b * H / Dy) and "standard scale" is (W / Dx, H / Dy), where W x H is the window size
// and Dx, Dy are 1024 and 768 for a landscape window (swapped for a portrait one).

#include <string>

#include "base/Color.h"
#include "base/Geometry.h"
#include "scene/MenuItem.h"

namespace lumen {
class Label;
class Menu;
class Node;
class ParticleSystem;
class ProgressTimer;
class Scene;
class SkeletonAnimation;
class Sprite;
}  // namespace lumen

// The text colour of most HUD and popup labels.
inline constexpr lumen::Color3B kCream{255, 244, 216};
// The font of every HUD and popup label.
inline constexpr const char* kGameFont = "AardvarkBold.ttf";

enum class TextAlign { Left, Center, Right };

class NodeFactory {
 public:
  NodeFactory() = delete;

  // Standard scale factors of the design mapping.
  static float scaleX();
  static float scaleY();
  static lumen::Vec2 point(float a, float b);
  static lumen::Vec2 windowCentre();
  static lumen::Size windowSize();
  // Gives the node k times the standard scale.
  static void setStandardScale(lumen::Node* node, float k = 1.0f);

  // A new scene holding `node` (with its own z-order and tag); an empty scene when it is null.
  static lumen::Scene* sceneWith(lumen::Node* node);
  // The end of a create(): `node` autoreleased when `built`, otherwise released and null.
  template <class T>
  static T* adoptBuilt(T* node, bool built) {
    if (!built) {
      node->release();
      return nullptr;
    }
    node->autorelease();
    return node;
  }

  // A sprite from a picture; null when the picture is missing (the texture cache logs it).
  static lumen::Sprite* sprite(const std::string& file);
  // A sprite at a design point with the standard scale, added to `parent` when there is one; null when
  // the picture is missing.
  static lumen::Sprite* placed(lumen::Node* parent, const std::string& file, float x, float y, int z = 0);
  // Like sprite(), but a missing picture gives an empty sprite of `fallback` size so that hit areas and
  // layouts that depend on it keep working.
  static lumen::Sprite* spriteOrEmpty(const std::string& file, lumen::Size fallback);

  // A label in the game font. `width` > 0 wraps the text to that width (free height).
  static lumen::Label* label(const std::string& text, float fontSize, lumen::Color3B color = kCream,
                             TextAlign align = TextAlign::Center, float width = 0,
                             const char* font = kGameFont);
  static void setText(lumen::Label* label, const std::string& text);
  static std::string textOf(const lumen::Label* label);
  static void setWrapWidth(lumen::Label* label, float width);

  // A particle system from its plist; null when the file is missing or broken.
  static lumen::ParticleSystem* particle(const std::string& file);
  // A one-shot burst that removes itself when done; added to `parent` at `position`, standard scale.
  static void burst(lumen::Node* parent, const std::string& file, lumen::Vec2 position, int z = 0);
  static void restartParticle(lumen::ParticleSystem* particle);

  // A bar-type progress timer filling from left to right; null when the picture is missing.
  static lumen::ProgressTimer* progressBar(const std::string& file);
  static void setPercentage(lumen::ProgressTimer* bar, float percentage);
  static float percentageOf(const lumen::ProgressTimer* bar);

  // A skeleton animation node; null when the files are missing.
  static lumen::SkeletonAnimation* skeleton(const std::string& json, const std::string& atlas, float scale);
  static void setAnimation(lumen::SkeletonAnimation* skeleton, int track, const std::string& name, bool loop);
  static void addAnimation(lumen::SkeletonAnimation* skeleton, int track, const std::string& name, bool loop,
                           float delay);

  // An image button (the same picture normal and pressed). A missing picture gives an invisible item
  // of `fallback` size, so the button still works where it should be.
  static lumen::MenuItem* imageItem(const std::string& file, lumen::MenuItem::Callback callback,
                                    lumen::Size fallback = lumen::Size(120, 80));
  // A menu holding only `item`, at `position` in its parent.
  static lumen::Menu* menuWith(lumen::MenuItem* item, lumen::Vec2 position);

  static void playEffect(const std::string& file);
  static void stopAllEffects();
  static void pauseAllEffects();
  static void resumeAllEffects();
};
