#include "render/FrameRecorder.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "render/QuadCutting.h"

namespace lumen {

namespace {

Quad quadAt(const Vertex* v) {
  return Quad{v[0], v[1], v[2], v[3]};
}

void appendQuad(std::vector<Vertex>& out, const Quad& q) {
  out.push_back(q.bl);
  out.push_back(q.br);
  out.push_back(q.tl);
  out.push_back(q.tr);
}

}  // namespace

void FrameRecorder::record(const BatchSource& source, ShaderProgram* program, BlendFunc blend, ColorMask mask,
                           bool untinted, const Vertex* vertices, size_t count, bool join) {
  if (count == 0) return;
  if (join && !batches_.empty()) {
    Batch& last = batches_.back();
    if (last.source.key == source.key && last.program == program && last.blend == blend &&
        last.mask == mask) {
      // The same state as the batch before (it was split by a hidden picture): one batch. Its
      // vertices go to the end first if a cut moved something after them.
      if (last.first + last.count != vertices_.size()) {
        const size_t from = last.first;
        last.first = vertices_.size();
        vertices_.reserve(vertices_.size() + last.count + count);
        for (size_t i = 0; i < last.count; ++i) vertices_.push_back(vertices_[from + i]);
      }
      last.untinted = last.untinted && untinted;
      last.source.exact = last.source.exact && source.exact;
      vertices_.insert(vertices_.end(), vertices, vertices + count);
      last.count += count;
      return;
    }
  }
  batches_.push_back(Batch{source, program, blend, mask, vertices_.size(), count, untinted});
  vertices_.insert(vertices_.end(), vertices, vertices + count);
}

void FrameRecorder::clear() {
  batches_.clear();
  vertices_.clear();
}

void FrameRecorder::scaleTexCoords(const void* key, float scaleU, float scaleV) {
  for (const Batch& batch : batches_) {
    if (batch.source.key != key) continue;
    for (size_t i = batch.first; i < batch.first + batch.count; ++i) {
      vertices_[i].u *= scaleU;
      vertices_[i].v *= scaleV;
    }
  }
}

void FrameRecorder::hideUnder(const Rect& hidden) {
  const float x0 = hidden.getMinX(), x1 = hidden.getMaxX(), y0 = hidden.getMinY(), y1 = hidden.getMaxY();
  auto bounds = [](const Quad& q, float& qx0, float& qy0, float& qx1, float& qy1) {
    qx0 = std::min({q.bl.x, q.br.x, q.tl.x, q.tr.x});
    qx1 = std::max({q.bl.x, q.br.x, q.tl.x, q.tr.x});
    qy0 = std::min({q.bl.y, q.br.y, q.tl.y, q.tr.y});
    qy1 = std::max({q.bl.y, q.br.y, q.tl.y, q.tr.y});
  };
  auto beside = [&](const Vertex* v) {
    float qx0, qy0, qx1, qy1;
    bounds(quadAt(v), qx0, qy0, qx1, qy1);
    return qx1 <= x0 || qx0 >= x1 || qy1 <= y0 || qy0 >= y1;
  };
  size_t kept = 0;
  for (size_t b = 0; b < batches_.size(); ++b) {
    Batch& batch = batches_[b];
    bool reached = false;
    for (size_t i = 0; i + 4 <= batch.count && !reached; i += 4)
      reached = !beside(&vertices_[batch.first + i]);
    if (reached) {
      // Only a batch the hidden area reaches is rebuilt.
      scratch_.clear();
      for (size_t i = 0; i + 4 <= batch.count; i += 4) {
        const Quad q = quadAt(&vertices_[batch.first + i]);
        float qx0, qy0, qx1, qy1;
        bounds(q, qx0, qy0, qx1, qy1);
        if (qx1 <= x0 || qx0 >= x1 || qy1 <= y0 || qy0 >= y1) {
          appendQuad(scratch_, q);  // beside the hidden area
          continue;
        }
        if (qx0 >= x0 && qx1 <= x1 && qy0 >= y0 && qy1 <= y1) continue;  // wholly hidden
        float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
        if (!isUpright(q) || !cuttable(q) || q.bl.x == q.br.x || q.bl.y == q.tl.y ||
            !parameterRange(q.bl.x, q.br.x, x0, x1, s0, s1) ||
            !parameterRange(q.bl.y, q.tl.y, y0, y1, t0, t1)) {
          appendQuad(scratch_, q);
          continue;
        }
        // The cells of a three by three grid around the hidden part, sharing whole edges.
        const float s[4] = {0, s0, s1, 1};
        const float t[4] = {0, t0, t1, 1};
        for (int row = 0; row < 3; ++row)
          for (int column = 0; column < 3; ++column)
            if (!(row == 1 && column == 1) && s[column] < s[column + 1] && t[row] < t[row + 1])
              appendQuad(scratch_, subQuad(q, s[column], t[row], s[column + 1], t[row + 1]));
      }
      if (scratch_.empty()) continue;  // nothing of the batch shows
      if (scratch_.size() <= batch.count) {
        std::copy(scratch_.begin(), scratch_.end(),
                  vertices_.begin() + static_cast<std::ptrdiff_t>(batch.first));
      } else {
        batch.first = vertices_.size();
        vertices_.insert(vertices_.end(), scratch_.begin(), scratch_.end());
      }
      batch.count = scratch_.size();
    }
    if (kept != b) batches_[kept] = std::move(batch);
    ++kept;
  }
  batches_.erase(batches_.begin() + static_cast<std::ptrdiff_t>(kept), batches_.end());
}

void FrameRecorder::merge() {
  merge(false);
  merge(true);
}

void FrameRecorder::merge(bool towardLater) {
  // The walk compares a batch with the groups before it and the batches between: a frame of very
  // many batches (nothing batched them before) is sent as recorded, and only the latest groups are
  // looked at, so the work stays small.
  constexpr size_t kMostBatches = 256, kGroupsLookedAt = 24;
  if (batches_.size() < 3 || batches_.size() > kMostBatches) return;
  struct Box {
    float x0, y0, x1, y1;
    bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  const size_t n = batches_.size();
  // Each batch's bounds, and the bounds of each of its quads.
  std::vector<Box> boxes(n);
  std::vector<std::vector<Box>> quadBoxes(n);
  auto grow = [](Box& box, const Vertex& v) {
    box.x0 = std::min(box.x0, v.x);
    box.y0 = std::min(box.y0, v.y);
    box.x1 = std::max(box.x1, v.x);
    box.y1 = std::max(box.y1, v.y);
  };
  for (size_t i = 0; i < n; ++i) {
    Box box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    const Vertex* v = vertices_.data() + batches_[i].first;
    for (size_t k = 0; k + 4 <= batches_[i].count; k += 4) {
      Box quad{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (size_t c = 0; c < 4; ++c) grow(quad, v[k + c]);
      quadBoxes[i].push_back(quad);
      box = Box{std::min(box.x0, quad.x0), std::min(box.y0, quad.y0), std::max(box.x1, quad.x1),
                std::max(box.y1, quad.y1)};
    }
    boxes[i] = box;
  }
  auto overlap = [&](size_t i, size_t j) {
    if (!boxes[i].meets(boxes[j])) return false;
    for (const Box& a : quadBoxes[i])
      if (a.meets(boxes[j]))
        for (const Box& b : quadBoxes[j])
          if (a.meets(b)) return true;
    return false;
  };
  // A batch joins the latest earlier group of its state when nothing it would now be drawn before
  // overlaps it, so every pair of overlapping quads keeps its order. Exact
  // (nearest-sampled) and filtered quads share a batch only on a page, as consecutive ones do.
  auto sameState = [](const Batch& a, const Batch& b) {
    if (a.source.key != b.source.key || a.program != b.program || !(a.blend == b.blend) ||
        !(a.mask == b.mask))
      return false;
    return a.source.exact == b.source.exact || (a.source.texture && a.source.texture->atlasPage >= 0);
  };
  // Toward earlier, a group is drawn where its first batch was and later batches join it; toward
  // later, where its last batch was and earlier ones join it: the same walk over the batches in
  // reverse (steps t, batch at(t)).
  auto at = [&](size_t t) { return towardLater ? n - 1 - t : t; };
  std::vector<size_t> groupOf(n);           // by step
  std::vector<std::vector<size_t>> groups;  // steps of the members; a group is drawn at its first
  for (size_t j = 0; j < n; ++j) {
    size_t joined = SIZE_MAX;
    const size_t oldest = groups.size() > kGroupsLookedAt ? groups.size() - kGroupsLookedAt : 0;
    for (size_t g = groups.size(); g-- > oldest && joined == SIZE_MAX;) {
      const size_t lead = groups[g].front();
      if (!sameState(batches_[at(lead)], batches_[at(j)])) continue;
      bool clear = true;
      // Only batches drawn after the group's place matter: those of groups placed earlier stay
      // before it.
      for (size_t i = lead + 1; i < j && clear; ++i)
        clear = groups[groupOf[i]].front() < lead || groupOf[i] == g || !overlap(at(i), at(j));
      if (clear) joined = g;
    }
    if (joined == SIZE_MAX) {
      joined = groups.size();
      groups.emplace_back();
    }
    groups[joined].push_back(j);
    groupOf[j] = joined;
  }
  if (groups.size() == n) return;
  // Back to drawing order: groups by their place, members as they were drawn.
  for (auto& members : groups)
    for (size_t& t : members) t = at(t);
  if (towardLater) {
    std::reverse(groups.begin(), groups.end());
    for (auto& members : groups) std::reverse(members.begin(), members.end());
  }
  std::vector<Batch> batches;
  std::vector<Vertex> vertices;
  vertices.reserve(vertices_.size());
  for (const auto& members : groups) {
    Batch batch = batches_[members.front()];
    batch.first = vertices.size();
    batch.count = 0;
    for (size_t m : members) {
      const Batch& part = batches_[m];
      batch.untinted = batch.untinted && part.untinted;
      batch.source.exact = batch.source.exact && part.source.exact;
      vertices.insert(vertices.end(), vertices_.begin() + static_cast<std::ptrdiff_t>(part.first),
                      vertices_.begin() + static_cast<std::ptrdiff_t>(part.first + part.count));
      batch.count += part.count;
    }
    batches.push_back(std::move(batch));
  }
  batches_ = std::move(batches);
  vertices_ = std::move(vertices);
}

}  // namespace lumen
