#pragma once
// Things drawn into a scene's own light: the hidden objects, letters and digits, and the clutter the
// scene paints around them, all by the same treatment so that nothing sets a target apart by style.

#include <string>
#include <vector>

#include "Art.h"
#include "SceneProps.h"

namespace qb::scene {

// What treating a thing at 1x decided, so that the same thing drawn at twice the size stands and
// throws its shadow where the 1x one does: the rows it was moved down to stand on its foot, and the
// box of its opaque pixels (1x pixels of its picture).
struct Treatment {
  int lift = 0;
  bool shows = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The light of a case scene over the whole scene picture (1024 x kSceneHeight, margins included),
// held at `scale` pixels per 1x pixel.
class SceneLook {
 public:
  SceneLook(const SceneLighting& lighting, int width, int height, double dy, int scale = 1);
  // Multiplier of the scene's light at a pixel of the scene picture at this look's scale (y down).
  Rgba lightAt(int x, int y) const;
  int scale() const { return scale_; }
  // Horizontal direction (-1 or 1) a shadow falls at a point: away from the strongest light there.
  double shadowSide(double x, double y) const;
  const Rgba& ambient() const { return lighting_.ambient; }

  // Draws a picture of a thing into a square of `side` pixels whose top-left corner lies at (left,
  // top) of the scene picture: turned by `rotation` degrees (clockwise), standing on the square's
  // bottom (or centred when it hangs), lit and tinted by the scene there, grained like the paint,
  // with a soft contact shadow on the side away from the light.
  art::Surface treat(const art::Surface& art, int side, double left, double top, double rotation, bool hangs,
                     uint64_t seed) const;
  // The same for a picture of w x h pixels (letters and digits) that stands at row `foot`.
  // `made` receives what the treatment decided.
  art::Surface treatRect(const art::Surface& art, int w, int h, double left, double top, double rotation,
                         int foot, uint64_t seed, Treatment* made = nullptr) const;
  // The same thing at this look's scale (2): `art` drawn at that scale, the sizes, places and foot
  // those of the 1x treatment that decided `made` and gave `at1x`.
  art::Surface retreatRect(const art::Surface& art, int w, int h, double left, double top, double rotation,
                           int foot, uint64_t seed, const Treatment& made, const art::Surface& at1x) const;

 private:
  art::Surface treatAt(const art::Surface& art, int w, int h, double left, double top, double rotation,
                       int foot, uint64_t seed, Treatment& made, bool decided,
                       const art::Surface* at1x) const;

  SceneLighting lighting_;
  double dy_;
  int scale_;
  art::Surface map_;
};

}  // namespace qb::scene

namespace qb::gen {

// A thing that suits a place, with its size in life.
struct PropKind {
  std::string icon;
  double cm = 20;
  double weight = 3;  // how often the clutter picks it: the place's own props above the household's
};

// Paints case c's room (walls, floor, furniture and the shelves and seats of its surfaces) unlit into
// a 1024 x kSceneHeight surface (times scale, for the room at twice the resolution); returns the props
// that suit the place.
std::vector<PropKind> paintRoom(Context& ctx, int c, art::Surface& s, int scale = 1);
// The light of case c's scene (window rows).
scene::SceneLighting lightingOf(int c);
// Everything of case c that lives in its light: the background with its clutter, the foreground
// overlay, the hidden-object pictures, the letters and digits; and, beside the contact sheets, the
// clutter layer and item list the hiddenness measure reads.
void paintCase(Context& ctx, int c);

}  // namespace qb::gen
