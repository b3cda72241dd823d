#pragma once
// The window's drawing of one frame, recorded as batches and sent to GL at its end: batches of one
// state that others split are joined where that changes no pixel, and what an opaque picture hides
// is cut out. No GL here: the recorder works on vertex arrays and is tested without a context.

#include <cstddef>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "render/Renderer.h"
#include "render/Texture2D.h"

namespace lumen {

class ShaderProgram;

// What a batch samples: a page, or a texture with a GL texture of its own.
struct BatchSource {
  const void* key = nullptr;
  RefPtr<Texture2D> texture;  // on that page, or that texture (held until the batch is drawn)
  bool exact = true;          // every quad of the batch maps its texels 1:1 onto whole pixels
};

class FrameRecorder {
 public:
  struct Batch {
    BatchSource source;
    ShaderProgram* program = nullptr;
    BlendFunc blend;
    ColorMask mask;
    size_t first = 0, count = 0;  // vertices (whole quads) in vertices()
    bool untinted = true;         // every vertex is white and opaque
  };

  // Adds whole quads as a batch of that state. With `join`, quads of the same state as the last
  // batch (split from it by a hidden picture) go into it.
  void record(const BatchSource& source, ShaderProgram* program, BlendFunc blend, ColorMask mask,
              bool untinted, const Vertex* vertices, size_t count, bool join);
  // Joins batches of one state that other batches split, where nothing between overlaps: first
  // later batches into earlier ones, then earlier ones into later ones. Every pair of overlapping
  // quads keeps its order.
  void merge();
  // Leaves out what lies within `hidden` (design points): quads wholly inside go, upright ones
  // across its edge are cut around it, batches left empty go. Batches it does not reach are left
  // as they are.
  void hideUnder(const Rect& hidden);
  // Scales the texture coordinates of the batches sampling `key` (a page that grew).
  void scaleTexCoords(const void* key, float scaleU, float scaleV);

  bool empty() const { return batches_.empty(); }
  const std::vector<Batch>& batches() const { return batches_; }
  const Vertex* vertices(const Batch& batch) const { return vertices_.data() + batch.first; }
  void clear();

 private:
  void merge(bool towardLater);

  std::vector<Batch> batches_;
  // The batches' vertices; a batch's range may move (cut pieces that need more room go to the end),
  // leaving unused vertices behind until the frame ends.
  std::vector<Vertex> vertices_;
  std::vector<Vertex> scratch_;
};

}  // namespace lumen
