/*
 * Builds menu entries in three layers: a base item that runs a callback, one that shows child
 * nodes as its normal, selected and disabled looks, and one that makes those nodes from picture
 * files. A change of enabled or selected state goes to the base class first, then the visible
 * image is worked out again from that state. An image slot counts only while its node is still a
 * child of the item.
 */
#include "scene/MenuItem.h"

#include "base/Log.h"
#include "scene/Sprite.h"

namespace lumen {

MenuItem::MenuItem() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

MenuItem* MenuItem::create(Callback callback) {
  auto* item = new MenuItem();
  item->callback_ = std::move(callback);
  item->autorelease();
  return item;
}

void MenuItem::activate() {
  if (!enabled_ || !callback_) return;
  // The call-back may remove the item (and its menu) from the tree.
  RefPtr<MenuItem> hold(this);
  // Calls a copy, so a handler that sets a new callback on this item does not destroy the function
  // it is running in.
  Callback fn = callback_;
  fn(this);
}

void MenuItem::describe(Json& out) const {
  out.set("enabled", enabled_);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
  auto* item = new MenuItemSprite();
  if (!item->initWithImages(normal, selected, disabled, std::move(callback))) {
    // The item is not in the autorelease pool yet, so the reference from new is given back by
    // hand.
    item->release();
    return nullptr;
  }
  item->autorelease();
  return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Callback callback) {
  return create(normal, selected, nullptr, std::move(callback));
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled, Callback callback) {
  if (!normal) {
    LUMEN_ERROR("Menu item without a normal image");
    return false;
  }
  setCallback(std::move(callback));
  setNormalImage(normal);
  setSelectedImage(selected);
  setDisabledImage(disabled);
  return true;
}

// Gives the slot's node only while this item is its parent. A node that other code removed or
// moved elsewhere yields null, so it is no longer shown, hidden or tinted from here.
Node* MenuItemSprite::held(const RefPtr<Node>& image) const {
  return image && image->getParent() == this ? image.get() : nullptr;
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image, int z) {
  // An image already in place is left alone; without this test it would fail the parent check
  // below.
  if (slot == image && held(slot)) return;
  if (image && image->getParent()) {
    // One node cannot be two images, nor belong to another parent as well.
    LUMEN_ERROR("Menu item image already has a parent; the image is not used");
    return;
  }
  if (image) {
    addChild(image, z);
    image->setAnchorPoint(Vec2());
    image->setPosition(Vec2());
  }
  // The local reference keeps the old node alive until it has been removed. A null image just
  // empties the slot, and the normal image stands in.
  RefPtr<Node> old = std::move(slot);
  slot = image;
  if (held(old)) removeChild(old.get(), true);
  updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
  replaceImage(normal_, image, 0);
  // The item's size follows the normal image alone. If the new image was refused, the slot still
  // holds the earlier one and its size is set again.
  if (Node* normal = held(normal_)) setContentSize(normal->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) {
  replaceImage(selected_, image, 1);
}
void MenuItemSprite::setDisabledImage(Node* image) {
  replaceImage(disabled_, image, 2);
}

void MenuItemSprite::updateImagesVisibility() {
  // Exactly one image shows: disabled, selected or normal, falling back to normal when missing.
  Node* normal = held(normal_);
  Node* selected = held(selected_);
  Node* disabled = held(disabled_);
  Node* shown = normal;
  if (!isEnabled() && disabled)
    shown = disabled;
  else if (isEnabled() && isSelected() && selected)
    shown = selected;
  // With no normal image to fall back on, shown can be null, and then the images that remain are
  // all hidden.
  for (Node* image : {normal, selected, disabled})
    if (image) image->setVisible(image == shown);
}

void MenuItemSprite::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateImagesVisibility();
}

void MenuItemSprite::selected() {
  MenuItem::selected();
  updateImagesVisibility();
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  updateImagesVisibility();
}

void MenuItemSprite::setOpacity(uint8_t opacity) {
  // The images follow through the cascade; the item keeps the value.
  MenuItem::setOpacity(opacity);
}

void MenuItemSprite::setColor(const Color3B& color) {
  MenuItem::setColor(color);
  // replaceImage sets no colour itself, so this loop reaches just the images held now.
  for (Node* image : {held(normal_), held(selected_), held(disabled_)})
    if (image) image->setColor(color);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback) {
  return create(normalFile, selectedFile, std::string(), std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
  auto* item = new MenuItemImage();
  if (!item->initWithFiles(normalFile, selectedFile, disabledFile, std::move(callback))) {
    item->release();
    return nullptr;
  }
  item->autorelease();
  return item;
}

bool MenuItemImage::initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                                  const std::string& disabledFile, Callback callback) {
  Sprite* normal = Sprite::create(normalFile);
  if (!normal) return false;
  // Only the normal picture is required. A selected or disabled one that is not named, or cannot
  // be made, leaves its slot empty.
  Sprite* selected = selectedFile.empty() ? nullptr : Sprite::create(selectedFile);
  Sprite* disabled = disabledFile.empty() ? nullptr : Sprite::create(disabledFile);
  normalFile_ = normalFile;
  return initWithImages(normal, selected, disabled, std::move(callback));
}

void MenuItemImage::describe(Json& out) const {
  MenuItemSprite::describe(out);
  out.set("texture", normalFile_);
  // The normal picture's size in texels, as a sprite reports it.
  if (const auto* normal = dynamic_cast<const Sprite*>(getNormalImage())) {
    // The sprite describes itself into a scratch object, so its other keys cannot overwrite the
    // item's own in out.
    Json picture = Json::object();
    normal->describe(picture);
    if (picture.has("texels")) out.set("texels", picture["texels"]);
  }
}

}  // namespace lumen
