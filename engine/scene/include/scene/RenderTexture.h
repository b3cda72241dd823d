#pragma once
// An off-screen picture nodes can be drawn into, shown through its sprite (a child of this node,
// at (0, 0): the picture is centred on the node's position). The node has no size of its own.
//
//   rt->beginWithClear(0, 0, 0, 0);
//   rt->drawNode(object);                       // the node's own traversal, in design points
//   rt->setColorMask(ColorMask{false, false, false, true});
//   rt->drawNode(mask);                         // e.g. with blend (GL_ZERO, GL_ONE_MINUS_SRC_ALPHA)
//   rt->setColorMask(ColorMask{});
//   rt->end();
//
// Drawing goes through the Director's renderer. Without one (logic-only runs) begin/end and the
// drawing calls do nothing, while sizes, the sprite and the node tree stay as they are.

#include <cstdint>
#include <vector>

#include "base/Ref.h"
#include "render/Renderer.h"
#include "scene/Node.h"

namespace lumen {

class Sprite;
class Texture2D;

class RenderTexture : public Node {
 public:
  // A picture of width x height design points at `texelsPerPoint` texels per point each way (1 or
  // 2: what is drawn into it lands at that density, labels and 2x pictures included); null for a
  // size below 1.
  static RenderTexture* create(int width, int height, int texelsPerPoint = 1);
  ~RenderTexture() override;

  // What is drawn until end() goes into the picture, over what it already holds.
  void begin();
  // The same, after clearing the picture to (r, g, b, a), components 0..1.
  void beginWithClear(float r, float g, float b, float a);
  void end();
  // Clears the picture to a colour (begin with clear, then end).
  void clear(float r, float g, float b, float a);
  bool isDrawing() const { return drawing_; }

  // Draws a node's traversal (node, then children) into the picture; call between begin and end.
  // The node is placed by its own transform, as if its parent were the window.
  void drawNode(Node* node);
  // Colour write mask for what is drawn next (alpha-only writes for masks).
  void setColorMask(ColorMask mask);

  Sprite* getSprite() const { return sprite_.get(); }
  Texture2D* getTexture() const { return texture_.get(); }
  // Its size in texels (points times texels per point).
  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  int getTexelsPerPoint() const { return texelsPerPoint_; }

  // The picture's pixels, RGBA rows bottom first; false (and empty) without a GL renderer.
  bool readPixels(std::vector<uint8_t>& rgba) const;

  void describe(Json& out) const override;

 protected:
  RenderTexture();
  bool init(int width, int height, int texelsPerPoint);

 private:
  Renderer* renderer() const;

  RefPtr<Texture2D> texture_;
  RefPtr<Sprite> sprite_;
  int width_ = 0;
  int height_ = 0;
  int texelsPerPoint_ = 1;
  bool drawing_ = false;
  Renderer* drawingRenderer_ = nullptr;
};

}  // namespace lumen
