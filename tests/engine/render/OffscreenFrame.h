#pragma once
// One frame of the offscreen window for pixel tests: the nodes drawn on it, read back.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/GLRenderer.h"
#include "scene/Node.h"

namespace lumen {

// The window's pixels after drawing `nodes` (each by its own transform), bottom row first.
inline std::vector<uint8_t> drawFrame(GLRenderer& renderer, const std::vector<Node*>& nodes) {
  renderer.beginFrame();
  for (Node* n : nodes) n->visit(renderer, AffineTransform::identity(), 255);
  renderer.flush();
  int w = 0, h = 0;
  std::vector<uint8_t> topDown = renderer.readScreenPixels(&w, &h);
  std::vector<uint8_t> bottomUp(topDown.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) std::copy_n(&topDown[(h - 1 - y) * row], row, &bottomUp[y * row]);
  return bottomUp;
}

}  // namespace lumen
