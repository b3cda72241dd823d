#pragma once
// Building blocks of the painted scenes: walls, floors, windows, furniture, emoji props and light.
// All coordinates are cairo pixels of the 1024 x 768 scene, y down.

#include <string>
#include <vector>

#include "Art.h"
#include "Generator.h"

namespace qb::scene {

using art::Rgba;

struct Light {
  double x, y, radius;
  Rgba colour;
  double strength = 1.0;
};

// Walls and floors.
void wallStripes(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba base, Rgba stripe,
                 double period);
void wallDamask(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba base, Rgba motif,
                art::Rng& rng);
void wallBricks(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba brick, Rgba mortar,
                art::Rng& rng, double bw = 56, double bh = 22);
void wallPlanks(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba wood, art::Rng& rng,
                double pw = 46);
void wallTiles(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba tile, Rgba grout, double size);
void wainscot(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba wood);
void floorPlanks(cairo_t* cr, double yTop, double yBottom, Rgba wood, art::Rng& rng, double vanishX = 600);
void floorChecker(cairo_t* cr, double yTop, double yBottom, Rgba a, Rgba b, double vanishX = 600);
void floorStone(cairo_t* cr, double yTop, double yBottom, Rgba stone, art::Rng& rng);
void skirting(cairo_t* cr, double x0, double x1, double y, Rgba wood);

// Openings and wall pieces.
void nightWindow(cairo_t* cr, double x, double y, double w, double h, Rgba frame, Rgba skyTop, Rgba skyBottom,
                 bool moon, art::Rng& rng, int cols = 2, int rows = 3);
void curtain(cairo_t* cr, double x, double y, double w, double h, Rgba cloth, bool left);
// What a framed painting shows: each room hangs its own.
enum class Motif { Landscape, Portrait, StillLife };
void painting(cairo_t* cr, double x, double y, double w, double h, Rgba frame, art::Rng& rng,
              Motif motif = Motif::Landscape);
void shelfBooks(cairo_t* cr, double x, double y, double w, double h, int rows, Rgba wood, art::Rng& rng);
void beam(cairo_t* cr, double x0, double y0, double x1, double y1, double thick, Rgba wood);

// Furniture.
void desk(cairo_t* cr, double x, double top, double w, double h, Rgba wood);
void table(cairo_t* cr, double x, double top, double w, double legs, Rgba wood, Rgba cloth = {0, 0, 0, 0});
void rug(cairo_t* cr, double cx, double cy, double rx, double ry, Rgba base, Rgba border);
void crate(cairo_t* cr, double x, double y, double w, double h, Rgba wood);
void armchair(cairo_t* cr, double x, double y, double w, double h, Rgba fabric);
void lampShade(cairo_t* cr, double cx, double top, double w, double h, Rgba shade);

// An emoji prop with a soft contact shadow; rotation in degrees clockwise.
void prop(gen::Context& ctx, cairo_t* cr, const std::string& icon, double cx, double cy, double size,
          double rotation = 0, double dim = 0.0, bool shadow = true);

// The light of a scene: its lamps and windows, the ambient colour, the vignette and the grain seed.
struct SceneLighting {
  std::vector<Light> lights;
  Rgba ambient;
  double vignette = 0.5;
  uint64_t seed = 0;
};

// The colour the scene's light multiplies the paint by, for a w x h picture whose rows are shifted by
// dy from the lights' coordinates (the scene pictures carry the drag margin above the window). At a
// scale of 2 the map has twice the pixels of a w x h picture and the same light.
art::Surface lightMap(const SceneLighting& l, int w, int h, double dy, int scale = 1);
// Darkens the scene outside the lights and warms it inside them; then bloom, vignette and grain.
void lightScene(art::Surface& s, const SceneLighting& l, double dy);
// The same for the scene painted at `scale` times the size, with the grain lit1x (the scene lit at
// 1x) got, cell for cell.
void lightScene(art::Surface& s, const SceneLighting& l, double dy, int scale, const art::Surface& lit1x);
// The same for a window-sized screen picture, with the vignette painted over the lit picture.
void lightScene(art::Surface& s, const std::vector<Light>& lights, Rgba ambient, double vignetteStrength,
                uint64_t seed);
// Falling streaks of rain inside a rectangle (for windows); phase shifts the drops.
void rainStreaks(cairo_t* cr, double x, double y, double w, double h, art::Rng& rng, int count, double alpha);

}  // namespace qb::scene
