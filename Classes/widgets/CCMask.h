#pragma once
// A node that draws one node (the object) into a window-sized off-screen picture and cuts holes
// into it wherever a second sprite (the mask) is opaque. The picture is the node's only child.
// The grid play area covers its scene with one: the background with the spotlight cut out.
//
// Without a GL renderer (logic-only runs) the nodes are built and every drawing call does nothing.

#include <vector>

#include "base/Ref.h"
#include "scene/Node.h"

namespace lumen {
class RenderTexture;
class Sprite;
}  // namespace lumen

class CCMask : public lumen::Node {
 public:
  // A mask node for `object` and `mask`; null (logged) when either is missing.
  static CCMask* createMaskForObject(lumen::Node* object, lumen::Sprite* mask);

  // Keeps both, gives the mask its erasing blend and makes the window-sized picture at the window
  // centre. False (logged as an assertion) when the object or the mask is missing.
  bool initWithObject(lumen::Node* object, lumen::Sprite* mask);

  // Draws the object over what the picture holds, then applies the mask.
  void mask() { maskWithoutClear(); }
  void maskWithoutClear();
  // The same after clearing the picture to (r, g, b, a), components 0..1.
  void maskWithClear(float r, float g, float b, float a);
  // mask(), but only when the picture would change: the object or the mask moved, turned, faded or
  // changed picture since the last call, or the picture lost its contents (graphics restored).
  void maskWhenChanged();
  // Applies the mask again without drawing the object.
  void reDrawMask();

  void setObject(lumen::Node* object);
  lumen::Node* getObject() const { return object_.get(); }
  // Keeps the new mask and gives it the erasing blend.
  void setMask(lumen::Sprite* mask);
  lumen::Sprite* maskSprite() const { return mask_.get(); }
  lumen::RenderTexture* getMasked() const { return masked_.get(); }
  // Shows `masked` in place of the current picture; the same picture again changes nothing.
  void setMasked(lumen::RenderTexture* masked);

 protected:
  CCMask() = default;

 private:
  void drawMaskPass();
  // Tells the renderer that the picture is opaque outside the mask's box, when the object is an
  // opaque picture covering all of it: the window then leaves out what the cover hides. With
  // `keptBox`, a box still see-through from before widens the new one.
  void noteSeeThroughBox(const lumen::Rect* keptBox = nullptr);

  lumen::RefPtr<lumen::Sprite> mask_;
  lumen::RefPtr<lumen::Node> object_;
  lumen::RefPtr<lumen::RenderTexture> masked_;
  // What the picture was last drawn from (maskWhenChanged).
  std::vector<float> drawnFrom_;
  std::vector<const void*> drawnTextures_;
};
