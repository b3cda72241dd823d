#pragma once
// Buttons for menus: a node with a call-back, enabled and selected states.

#include <functional>
#include <string>

#include "scene/Node.h"

namespace lumen {

class Sprite;

class MenuItem : public Node {
 public:
  using Callback = std::function<void(Ref* sender)>;

  static MenuItem* create(Callback callback = {});

  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  bool isSelected() const { return selected_; }
  // Runs the call-back when enabled; the item stays alive until the call-back has returned.
  virtual void activate();
  void setCallback(Callback callback) { callback_ = std::move(callback); }
  bool hasCallback() const { return static_cast<bool>(callback_); }
  // The item's content rectangle in its own space.
  Rect rect() const { return Rect(Vec2(), getContentSize()); }

  void describe(Json& out) const override;

 protected:
  MenuItem();

 private:
  Callback callback_;
  bool enabled_ = true;
  bool selected_ = false;
};

// An item shown by up to three nodes: normal, selected and disabled. The content size is the normal
// node's.
class MenuItemSprite : public MenuItem {
 public:
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                Callback callback = {});
  static MenuItemSprite* create(Node* normal, Node* selected, Callback callback);

  void setNormalImage(Node* image);
  void setSelectedImage(Node* image);
  void setDisabledImage(Node* image);
  // Null once the image has been removed from the item.
  Node* getNormalImage() const { return held(normal_); }
  Node* getSelectedImage() const { return held(selected_); }
  Node* getDisabledImage() const { return held(disabled_); }

  void setEnabled(bool enabled) override;
  void selected() override;
  void unselected() override;
  void setOpacity(uint8_t opacity) override;
  void setColor(const Color3B& color) override;

 protected:
  MenuItemSprite() = default;
  bool initWithImages(Node* normal, Node* selected, Node* disabled, Callback callback);
  void updateImagesVisibility();

 private:
  void replaceImage(RefPtr<Node>& slot, Node* image, int z);
  // The image if it is still this item's child.
  Node* held(const RefPtr<Node>& image) const;

  // Retained, so an image removed from the item by other means never dangles here.
  RefPtr<Node> normal_;
  RefPtr<Node> selected_;
  RefPtr<Node> disabled_;
};

// An item made of picture files. A missing normal picture makes create() return null; a missing
// selected or disabled picture falls back to the normal one.
class MenuItemImage : public MenuItemSprite {
 public:
  static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                               Callback callback = {});
  static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                               const std::string& disabledFile, Callback callback = {});

  const std::string& getNormalFile() const { return normalFile_; }
  void describe(Json& out) const override;

 protected:
  MenuItemImage() = default;
  bool initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                     const std::string& disabledFile, Callback callback);

 private:
  std::string normalFile_;
};

}  // namespace lumen
