#include "PlayerLens.h"

#include <algorithm>
#include <cstring>

#include "CMagnifier.h"
#include "NodeFactory.h"
#include "base/Log.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "render/Texture2D.h"
#include "scene/Sprite.h"

namespace {

constexpr const char* kRimPicture = "Lens_Rim.png";
// After every node's own per-frame work (the grid redraws its cover in its update), so a picture
// taken in a frame shows that frame's scene.
constexpr int kTickPriority = 1 << 20;

void mixBytes(uint64_t& hash, const void* data, size_t size) {
  // FNV-1a: a cheap fingerprint; a collision only delays a picture until the next change.
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
}

template <class T>
void mix(uint64_t& hash, const T& value) {
  mixBytes(hash, &value, sizeof value);
}

}  // namespace

PlayerLens* PlayerLens::create(lumen::Node* scene) {
  if (!scene) {
    LUMEN_WARN("player lens: no scene to magnify");
    return nullptr;
  }
  auto* lens = new PlayerLens(scene);
  lens->autorelease();
  return lens;
}

PlayerLens::PlayerLens(lumen::Node* scene) : scene_(scene) {}

PlayerLens::~PlayerLens() {
  if (ticking_) lumen::Director::getInstance().getScheduler()->unscheduleUpdate(this);
  if (magnifier_ && magnifier_->getParent()) magnifier_->removeFromParentAndCleanup(true);
}

void PlayerLens::attach() {
  if (attached_) return;
  attached_ = true;
  lumen::Director::getInstance().getDeviceInputDispatcher()->addDelegate(this);
}

void PlayerLens::detach() {
  hide();
  buttonHeld_ = keyHeld_ = false;
  if (!attached_) return;
  attached_ = false;
  lumen::Director::getInstance().getDeviceInputDispatcher()->removeDelegate(this);
}

bool PlayerLens::isOpen() const {
  return magnifier_ && magnifier_->getParent() == scene_.get();
}

// Input ---------------------------------------------------------------------------------------------

void PlayerLens::pointerMoved(lumen::Vec2 location) {
  pointer_ = location;
  // Held through a popup, the lens comes back with the next move once play goes on.
  if (buttonHeld_ || keyHeld_) showAt(location);
}

void PlayerLens::secondaryButton(bool pressed, lumen::Vec2 location) {
  pointer_ = location;
  buttonHeld_ = pressed;
  followHeldInput();
}

void PlayerLens::keyChanged(lumen::KeyCode key, bool pressed) {
  if (key != kLensKey) return;
  keyHeld_ = pressed;
  followHeldInput();
}

void PlayerLens::followHeldInput() {
  if (buttonHeld_ || keyHeld_)
    showAt(pointer_);
  else
    hide();
}

// Showing -------------------------------------------------------------------------------------------

void PlayerLens::showAt(lumen::Vec2 location, lumen::Vec2 lookAt) {
  centre_ = location;
  look_ = lookAt;
  if (isOpen()) {
    place();
    return;
  }
  if (allowed_ && !allowed_()) return;
  buildMagnifier();
  scene_->addChild(magnifier_.get(), kLensZ);
  // The owner asks for the pictures the lens needs before the first picture of them is taken.
  if (shownChanged_) shownChanged_();
  takePicture();
  place();
  if (!ticking_) {
    lumen::Director::getInstance().getScheduler()->scheduleUpdate(
        this, kTickPriority, [this](float) { tick(); }, false);
    ticking_ = true;
  }
}

void PlayerLens::hide() {
  if (ticking_) {
    lumen::Director::getInstance().getScheduler()->unscheduleUpdate(this);
    ticking_ = false;
  }
  // Kept for the next opening, which reuses its picture's texture; a picture of two texels per
  // point (four times the memory) is let go with it, as the set it was drawn from will be.
  if (!isOpen()) return;
  magnifier_->removeFromParentAndCleanup(true);
  if (magnifier_->getSnapshotDensity() > 1) {
    magnifier_.reset();
    rim_ = nullptr;
  }
  if (shownChanged_) shownChanged_();
}

void PlayerLens::buildMagnifier() {
  if (magnifier_) return;
  magnifier_ = CMagnifier::create();
  magnifier_->setSize(lumen::Size(kLensSize, kLensSize));
  magnifier_->setScaleFactor(kScaleFactor);
  magnifier_->setRound(true);
  // Gives the magnifier its content size (the lens size over the factor).
  magnifier_->showAround(lumen::Vec2());
  rim_ = NodeFactory::sprite(kRimPicture);
  if (rim_) magnifier_->addChild(rim_);
}

void PlayerLens::takePicture() {
  // Two texels per point where the scene's pictures hold them (its 2x set is loaded), else one.
  bool twice = false;
  signature_ = sceneSignature(&twice);
  magnifier_->setSnapshotDensity(twice ? 2 : 1);
  magnifier_->initWithCurrentScreen();
  ++pictures_;
}

void PlayerLens::place() {
  // The picture is of the scene as its parent sees it; the lens itself sits in the scene. A parent
  // that zooms the scene enlarges the lens with it: the lens shows a region that much smaller, and
  // its own scale is set so that it keeps its size on the screen.
  const lumen::Node* space = scene_->getParent();
  const float zoom = space && space->getScaleX() > 0 ? space->getScaleX() : 1;
  const float factor = kScaleFactor * zoom;
  if (magnifier_->getScaleFactor() != factor) magnifier_->setScaleFactor(factor);
  const lumen::Vec2 picturePoint = space ? space->convertToNodeSpace(look_) : look_;
  magnifier_->setPosition(scene_->convertToNodeSpace(centre_));
  magnifier_->showAround(picturePoint);
  magnifier_->setScale(kScaleFactor);
  if (rim_) {
    // The rim's picture is as wide as the lens; the magnifier's own scale and the zoom are undone.
    const lumen::Size inner = magnifier_->getContentSize();
    const float width = rim_->getContentSize().width;
    rim_->setPosition(inner.width / 2, inner.height / 2);
    if (width > 0) rim_->setScale(kLensSize / width / factor);
  }
}

void PlayerLens::tick() {
  if (!isOpen()) return;
  if (allowed_ && !allowed_()) {
    hide();
    return;
  }
  if (sceneSignature() == signature_) return;
  takePicture();
  // The scene may have moved under a lens that stayed where it was.
  place();
}

// Changes -------------------------------------------------------------------------------------------

uint64_t PlayerLens::sceneSignature(bool* twice) const {
  uint64_t hash = 0xcbf29ce484222325ull;
  bool found = false;
  // Pictures reloaded at another resolution keep their nodes as they were, but not their look.
  mix(hash, lumen::Director::getInstance().getContentScale());
  addToSignature(scene_.get(), hash, found);
  if (twice) *twice = found;
  return hash;
}

void PlayerLens::addToSignature(const lumen::Node* node, uint64_t& hash, bool& twice) const {
  if (node == magnifier_.get() || std::find(quiet_.begin(), quiet_.end(), node) != quiet_.end()) return;
  mix(hash, node);
  mix(hash, node->getPosition());
  mix(hash, node->getScaleX());
  mix(hash, node->getScaleY());
  mix(hash, node->getRotation());
  mix(hash, node->getAnchorPoint());
  mix(hash, node->getContentSize());
  mix(hash, node->isVisible());
  mix(hash, node->getOpacity());
  mix(hash, node->getColor());
  mix(hash, node->getZOrder());
  mix(hash, node->getChildrenCount());
  if (const auto* sprite = dynamic_cast<const lumen::Sprite*>(node)) {
    mix(hash, sprite->getTexture());
    twice = twice || (sprite->getTexture() && sprite->getTexture()->getTexelsPerPoint() > 1);
    mix(hash, sprite->getTextureRect());
    mix(hash, sprite->isFlipX());
    mix(hash, sprite->isFlipY());
  }
  // Invisible subtrees are not drawn: what changes below them cannot change the picture.
  if (!node->isVisible()) return;
  for (const lumen::Node* child : node->getChildren()) addToSignature(child, hash, twice);
}
