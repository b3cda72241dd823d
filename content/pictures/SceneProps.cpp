/*
 * Paints room scenery with cairo onto the caller's context, then lights the finished picture. Each
 * painter lays its back layers down first, so the order of fills inside it decides what covers
 * what, and those that clip do so between a save and a restore. Variation in walls, floors and
 * furnishings comes from the caller's rng, so adding or dropping one draw shifts the values that
 * every later user of it gets. Lighting runs after painting: a light map is multiplied in, bloom
 * is added around the lamps, and film grain goes on last, with the surface finished before the
 * grain touches its pixels.
 */
#include "SceneProps.h"

#include <algorithm>
#include <cmath>

namespace qb::scene {

using namespace art;

void wallStripes(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba base, Rgba stripe,
                 double period) {
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  // Clipping consumed the path, so the same rectangle is laid again for the background fill.
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  fillVertical(cr, y0, y1, base.lighter(0.06), base.darker(0.12));
  for (double x = x0; x < x1; x += period) {
    cairo_rectangle(cr, x, y0, period * 0.32, y1 - y0);
    setColor(cr, stripe);
    cairo_fill(cr);
    cairo_rectangle(cr, x + period * 0.45, y0, 1.5, y1 - y0);
    setColor(cr, stripe.withAlpha(stripe.a * 0.7));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void wallDamask(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba base, Rgba motif, Rng& rng) {
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  fillVertical(cr, y0, y1, base.lighter(0.05), base.darker(0.15));
  const double sx = 58, sy = 70;
  int row = 0;
  // Rows and columns start one cell outside the wall and end one past it, so motifs cut by an edge
  // still show their visible part. Odd rows shift right by half a cell, 29 px, which staggers the
  // pattern.
  for (double y = y0 - sy; y < y1 + sy; y += sy, ++row) {
    for (double x = x0 - sx + (row % 2) * sx / 2; x < x1 + sx; x += sx) {
      // A four-petal fleur with a diamond heart.
      setColor(cr, motif);
      for (int k = 0; k < 4; ++k) {
        // Quarter turns put the petals 9 px left and right and 12 px above and below the centre;
        // the ellipses themselves are not turned.
        double a = k * M_PI / 2;
        ellipse(cr, x + std::cos(a) * 9, y + std::sin(a) * 12, 6, 9);
        cairo_fill(cr);
      }
      cairo_move_to(cr, x, y - 22);
      cairo_line_to(cr, x + 6, y);
      cairo_line_to(cr, x, y + 22);
      cairo_line_to(cr, x - 6, y);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  // Uneven fading of old paper.
  for (int i = 0; i < 14; ++i)
    glow(cr, rng.range(x0, x1), rng.range(y0, y1), rng.range(60, 180), rng.range(60, 180),
         {0.1, 0.05, 0.0, rng.range(0.04, 0.1)});
  cairo_restore(cr);
}

// The clip is flooded with mortar first and the bricks go on top, each inset 2 px, so a 4 px joint
// shows between neighbours. Both bw and bh must be well above 4 for a brick to remain.
void wallBricks(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba brick, Rgba mortar, Rng& rng,
                double bw, double bh) {
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  setColor(cr, mortar);
  cairo_paint(cr);
  int row = 0;
  for (double y = y0; y < y1; y += bh, ++row) {
    // Odd courses start half a brick further left, 28 px at the default width, giving a running
    // bond; the clip trims the brick that sticks out.
    for (double x = x0 - (row % 2) * bw / 2; x < x1; x += bw) {
      Rgba c = brick.mix(rng.chance(0.5) ? brick.lighter(0.3) : brick.darker(0.35), rng.range(0, 0.6));
      roundRect(cr, x + 2, y + 2, bw - 4, bh - 4, 2);
      fillVertical(cr, y, y + bh, c.lighter(0.08), c.darker(0.15));
    }
  }
  cairo_restore(cr);
}

void wallPlanks(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba wood, Rng& rng, double pw) {
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  for (double x = x0; x < x1; x += pw) {
    Rgba c = wood.mix(wood.darker(0.4), rng.range(0, 0.5));
    cairo_rectangle(cr, x, y0, pw, y1 - y0);
    setColor(cr, c);
    cairo_fill(cr);
    // Grain lines.
    for (int g = 0; g < 5; ++g) {
      // Grain starts at least 4 px from either edge of the plank, between 4 and 42 at the default
      // width of 46, so pw has to be more than 8 for the range to make sense.
      double gx = x + rng.range(4, pw - 4);
      cairo_move_to(cr, gx, y0);
      cairo_curve_to(cr, gx + rng.range(-4, 4), y0 + (y1 - y0) / 3, gx + rng.range(-4, 4),
                     y0 + 2 * (y1 - y0) / 3, gx + rng.range(-3, 3), y1);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    // The dark seam lies on the plank's left edge and is painted after the grain, so lines that
    // wander across it are covered there. The next plank in turn covers grain that drifted over
    // its side.
    cairo_rectangle(cr, x, y0, 2, y1 - y0);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    // Knots.
    if (rng.chance(0.4)) {
      ellipse(cr, x + pw / 2, rng.range(y0, y1), 4, 7);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

void wallTiles(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba tile, Rgba grout, double size) {
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  setColor(cr, grout);
  cairo_paint(cr);
  // Tiles are inset 1.5 px on each side, leaving 3 px of grout between them. The short white
  // stroke near the top left of each one reads as glaze and stops at half the tile's width.
  for (double y = y0; y < y1; y += size)
    for (double x = x0; x < x1; x += size) {
      roundRect(cr, x + 1.5, y + 1.5, size - 3, size - 3, 3);
      fillVertical(cr, y, y + size, tile.lighter(0.15), tile.darker(0.05));
      cairo_move_to(cr, x + 5, y + 6);
      cairo_line_to(cr, x + size * 0.5, y + 6);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
  cairo_restore(cr);
}

// Nothing is clipped here, so panels may run past x1. They are 86 px wide with 24 px between them;
// from 0 to 1024 the tenth starts at 1002 and ends at 1088, beyond the scene's edge.
void wainscot(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba wood) {
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  fillVertical(cr, y0, y1, wood, wood.darker(0.3));
  double pw = 110;
  for (double x = x0 + 12; x + pw - 12 < x1 + pw; x += pw) {
    roundRect(cr, x, y0 + 18, pw - 24, y1 - y0 - 36, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_set_line_width(cr, 3);
    // Keeping the path lets the faint warm fill reuse the panel outline just stroked.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 1, 0.9, 0.7, 0.06);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, x0, y0, x1 - x0, 10);
  fillVertical(cr, y0, y0 + 10, wood.lighter(0.25), wood.darker(0.1));
}

// Here y is the bottom edge, where wall meets floor; the board rises 16 px above it.
void skirting(cairo_t* cr, double x0, double x1, double y, Rgba wood) {
  cairo_rectangle(cr, x0, y - 16, x1 - x0, 16);
  fillVertical(cr, y - 16, y, wood.lighter(0.1), wood.darker(0.3));
}

// Boards are 70 px wide at yBottom and shrink towards the back by similar triangles around a point
// 900 px above yTop. The floor always spans the full 1024 px, and vanishX only moves the centre of
// convergence.
void floorPlanks(cairo_t* cr, double yTop, double yBottom, Rgba wood, Rng& rng, double vanishX) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, yTop, 1024, yBottom - yTop);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, yTop, 1024, yBottom - yTop);
  fillVertical(cr, yTop, yBottom, wood.darker(0.35), wood);
  // Boards converge to a vanishing point far above the horizon.
  double vy = yTop - 900;
  for (int i = -30; i <= 30; ++i) {
    double xb = vanishX + i * 70;
    // Scales the distance from vanishX by the ratio of heights above the vanishing point. With
    // yTop 560 and yBottom 768 that is 900 / 1108, about 0.81, so a 70 px board is about 57 px
    // wide at the back.
    double xt = vanishX + (xb - vanishX) * (yTop - vy) / (yBottom - vy);
    Rgba c = wood.mix(wood.darker(0.45), rng.range(0, 0.4));
    double xb2 = xb + 70, xt2 = vanishX + (xb2 - vanishX) * (yTop - vy) / (yBottom - vy);
    cairo_move_to(cr, xt, yTop);
    cairo_line_to(cr, xt2, yTop);
    cairo_line_to(cr, xb2, yBottom);
    cairo_line_to(cr, xb, yBottom);
    cairo_close_path(cr);
    // The boards are laid at 0.55 alpha, so the floor's own gradient underneath still shows
    // through and ties them together.
    fillVertical(cr, yTop, yBottom, c.darker(0.3).withAlpha(0.55), c.withAlpha(0.55));
    cairo_move_to(cr, xt, yTop);
    cairo_line_to(cr, xb, yBottom);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
  // Cross joints, closer together near the back.
  for (double t = 0.06; t < 1; t += 0.09 + t * 0.08) {
    // Squaring t packs the rows towards yTop: the first, at 0.06, lies 0.4% of the way down and
    // the second, at about 0.155, only 2.4%. The joints also grow longer and thicker with t.
    double y = yTop + (yBottom - yTop) * t * t;
    for (int k = 0; k < 8; ++k) {
      double x = rng.range(0, 1024);
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + 40 + 30 * t, y);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
      cairo_set_line_width(cr, 1 + t);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

// The whole floor is painted in colour a and only the b squares are drawn over it. Columns are 90
// px wide at yBottom and converge on a point 700 px above yTop.
void floorChecker(cairo_t* cr, double yTop, double yBottom, Rgba a, Rgba b, double vanishX) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, yTop, 1024, yBottom - yTop);
  cairo_clip(cr);
  setColor(cr, a);
  cairo_paint(cr);
  double vy = yTop - 700;
  // Maps an x given at the bottom edge to its place at height y along the line to the vanishing
  // point; at yBottom the factor is 1 and xb comes back unchanged.
  auto xAt = [&](double xb, double y) { return vanishX + (xb - vanishX) * (y - vy) / (yBottom - vy); };
  int rows = 9;
  for (int r = 0; r < rows; ++r) {
    double t0 = static_cast<double>(r) / rows, t1 = static_cast<double>(r + 1) / rows;
    // Squared fractions make rows deeper towards the viewer: the first takes 1/81 of the floor and
    // the last 17/81. A row's t1 equals the next row's t0, so no gap opens between them.
    double y0 = yTop + (yBottom - yTop) * t0 * t0, y1 = yTop + (yBottom - yTop) * t1 * t1;
    for (int i = -20; i <= 20; ++i) {
      // Testing against zero matters because i goes negative: an odd negative sum leaves a
      // remainder of -1, not 1, so comparing with 1 would drop squares left of vanishX.
      if ((i + r) % 2 == 0) continue;
      double xa = vanishX + i * 90, xb = xa + 90;
      cairo_move_to(cr, xAt(xa, y0), y0);
      cairo_line_to(cr, xAt(xb, y0), y0);
      cairo_line_to(cr, xAt(xb, y1), y1);
      cairo_line_to(cr, xAt(xa, y1), y1);
      cairo_close_path(cr);
      setColor(cr, b);
      cairo_fill(cr);
    }
  }
  // A shadow that fades out towards the viewer is laid over both colours, so the back of the floor
  // sinks into the dark.
  cairo_rectangle(cr, 0, yTop, 1024, yBottom - yTop);
  fillVertical(cr, yTop, yBottom, {0, 0, 0, 0.35}, {0, 0, 0, 0});
  cairo_restore(cr);
}

void floorStone(cairo_t* cr, double yTop, double yBottom, Rgba stone, Rng& rng) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, yTop, 1024, yBottom - yTop);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, yTop, 1024, yBottom - yTop);
  fillVertical(cr, yTop, yBottom, stone.darker(0.4), stone);
  // The row height depends on y itself, so the step is taken at the end of the body. Stones grow
  // from 10 x 24 px at the back to 25 x 54 halfway and nearly 40 x 84 at the front; h is never
  // below 10, so the loop ends.
  for (double y = yTop; y < yBottom;) {
    double t = (y - yTop) / (yBottom - yTop);
    double h = 10 + 30 * t;
    double w = 24 + 60 * t;
    // A random start up to one stone left of the edge keeps joints from lining up between rows
    // while still covering x = 0.
    for (double x = rng.range(-w, 0); x < 1024; x += w) {
      Rgba c = stone.mix(stone.darker(0.5), rng.range(0, 0.5)).mix(stone.darker(0.5), 1 - t);
      roundRect(cr, x + 2, y + 1.5, w - 4, h - 3, std::min(w, h) * 0.35);
      fillVertical(cr, y, y + h, c.lighter(0.1), c.darker(0.2));
    }
    y += h;
  }
  cairo_restore(cr);
}

// The rectangle x, y, w, h is the glass alone: the frame reaches 14 px beyond it on each side and
// the sill 24 px to the left and right. Sky, stars, moon and roofs are painted back to front
// inside a clip, then the bars go over them.
void nightWindow(cairo_t* cr, double x, double y, double w, double h, Rgba frame, Rgba skyTop, Rgba skyBottom,
                 bool moon, Rng& rng, int cols, int rows) {
  cairo_save(cr);
  roundRect(cr, x - 14, y - 14, w + 28, h + 28, 6);
  fillVertical(cr, y - 14, y + h + 14, frame.lighter(0.2), frame.darker(0.3));
  cairo_rectangle(cr, x, y, w, h);
  fillVertical(cr, y, y + h, skyTop, skyBottom, true);
  // The clip takes the glass rectangle as its path, so that path has to outlive the sky fill
  // above.
  cairo_clip(cr);
  for (int i = 0; i < 40; ++i) {
    ellipse(cr, rng.range(x, x + w), rng.range(y, y + h * 0.6), 1.1, 1.1);
    cairo_set_source_rgba(cr, 1, 1, 0.9, rng.range(0.3, 0.9));
    cairo_fill(cr);
  }
  if (moon) {
    glow(cr, x + w * 0.7, y + h * 0.25, w * 0.45, w * 0.45, {1, 0.95, 0.8, 0.35});
    ellipse(cr, x + w * 0.7, y + h * 0.25, w * 0.11, w * 0.11);
    cairo_set_source_rgba(cr, 1, 0.97, 0.85, 1);
    cairo_fill(cr);
  }
  // Rooftops far away.
  cairo_move_to(cr, x, y + h);
  double rx = x;
  // Each house adds two corners to one silhouette, so walls between roofs of different height come
  // out vertical. The last house may pass the right edge of the glass, where the clip cuts it.
  while (rx < x + w) {
    double bw = rng.range(20, 50), bh = rng.range(h * 0.08, h * 0.3);
    cairo_line_to(cr, rx, y + h - bh);
    cairo_line_to(cr, rx + bw, y + h - bh);
    rx += bw;
  }
  cairo_line_to(cr, x + w, y + h);
  cairo_close_path(cr);
  setColor(cr, skyTop.darker(0.55));
  cairo_fill(cr);
  // The sill lies below the glass, so the clip must go before it is drawn.
  cairo_reset_clip(cr);
  // Mullions and glass sheen.
  setColor(cr, frame.darker(0.1));
  // Bars sit only on inner divisions, centred on them: two columns give one bar in the middle, one
  // column gives none.
  for (int c = 1; c < cols; ++c) {
    cairo_rectangle(cr, x + w * c / cols - 4, y, 8, h);
    cairo_fill(cr);
  }
  for (int r = 1; r < rows; ++r) {
    cairo_rectangle(cr, x, y + h * r / rows - 3, w, 6);
    cairo_fill(cr);
  }
  cairo_move_to(cr, x + w * 0.1, y + h);
  cairo_line_to(cr, x + w * 0.45, y);
  cairo_line_to(cr, x + w * 0.6, y);
  cairo_line_to(cr, x + w * 0.25, y + h);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
  cairo_fill(cr);
  // Sill.
  cairo_rectangle(cr, x - 24, y + h + 10, w + 48, 14);
  fillVertical(cr, y + h + 10, y + h + 24, frame.lighter(0.3), frame.darker(0.35));
  cairo_restore(cr);
}

// Five overlapping folds hang from the top and bend towards one shared control point, at 0.9 of
// the width when left is set and 0.1 otherwise, which gathers the cloth to that side.
void curtain(cairo_t* cr, double x, double y, double w, double h, Rgba cloth, bool left) {
  cairo_save(cr);
  int folds = 5;
  for (int i = 0; i < folds; ++i) {
    double fx = x + w * i / folds;
    double fw = w / folds;
    cairo_move_to(cr, fx, y);
    cairo_line_to(cr, fx + fw, y);
    double tie = left ? x + w * 0.9 : x + w * 0.1;
    cairo_curve_to(cr, fx + fw, y + h * 0.4, tie, y + h * 0.55, fx + fw * (left ? 0.7 : 1.2), y + h);
    cairo_line_to(cr, fx - fw * 0.2, y + h);
    cairo_curve_to(cr, tie, y + h * 0.6, fx, y + h * 0.4, fx, y);
    cairo_close_path(cr);
    // The gradient runs along x only, dark at both edges and light in the middle, so each strip
    // looks rounded.
    cairo_pattern_t* p = cairo_pattern_create_linear(fx, 0, fx + fw, 0);
    Rgba a = cloth.darker(0.35), b = cloth.lighter(0.12);
    cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, a.a);
    cairo_pattern_add_color_stop_rgba(p, 0.5, b.r, b.g, b.b, b.a);
    cairo_pattern_add_color_stop_rgba(p, 1, a.r, a.g, a.b, a.a);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this one can be released once the
    // fill is done.
    cairo_pattern_destroy(p);
  }
  // Pelmet.
  roundRect(cr, x - 6, y - 10, w + 12, 26, 5);
  fillVertical(cr, y - 10, y + 16, cloth.lighter(0.2), cloth.darker(0.4));
  cairo_restore(cr);
}

// Layers a drop shadow, the frame and then the canvas clipped inside it. Only the landscape draws
// from rng, so switching a painting's motif also changes what is painted later with the same
// generator.
void painting(cairo_t* cr, double x, double y, double w, double h, Rgba frame, Rng& rng, Motif motif) {
  cairo_save(cr);
  cairo_rectangle(cr, x + 6, y + 8, w, h);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  cairo_rectangle(cr, x, y, w, h);
  fillVertical(cr, y, y + h, frame.lighter(0.35), frame.darker(0.35));
  // The frame is 9% of the width but at least 8 px: a width of 200 gives 18, while 60 would give
  // 5.4 and gets 8.
  double m = std::max(8.0, w * 0.09);
  cairo_rectangle(cr, x + m, y + m, w - 2 * m, h - 2 * m);
  // The path is kept because each motif begins by filling it with its background. Shapes that
  // reach under the frame, such as the sitter's shoulders, are trimmed by the clip.
  cairo_clip_preserve(cr);
  if (motif == Motif::Portrait) {
    // A sitter in dark clothes against a warm brown ground.
    fillVertical(cr, y + m, y + h - m, hex(0x5a3a22), hex(0x24140a));
    ellipse(cr, x + w * 0.5, y + h * 0.95, w * 0.34, h * 0.34);
    setColor(cr, hex(0x1a1c24));
    cairo_fill(cr);
    cairo_rectangle(cr, x + w * 0.45, y + h * 0.5, w * 0.1, h * 0.16);
    setColor(cr, hex(0xc89a78));
    cairo_fill(cr);
    ellipse(cr, x + w * 0.5, y + h * 0.4, w * 0.13, h * 0.17);
    fillRadial(cr, x + w * 0.47, y + h * 0.36, w * 0.16, hex(0xe8c0a0), hex(0xa8785a));
    ellipse(cr, x + w * 0.5, y + h * 0.29, w * 0.14, h * 0.08);
    setColor(cr, hex(0x3a2414));
    cairo_fill(cr);
  } else if (motif == Motif::StillLife) {
    // A vase and fruit on a ledge, in dark green.
    fillVertical(cr, y + m, y + h - m, hex(0x2a3a2e), hex(0x101a14));
    cairo_rectangle(cr, x, y + h * 0.72, w, h * 0.28);
    setColor(cr, hex(0x5a3a1e));
    cairo_fill(cr);
    ellipse(cr, x + w * 0.38, y + h * 0.56, w * 0.11, h * 0.17);
    fillRadial(cr, x + w * 0.35, y + h * 0.5, w * 0.14, hex(0x6a8ab0), hex(0x2a3a5a));
    cairo_rectangle(cr, x + w * 0.35, y + h * 0.32, w * 0.06, h * 0.1);
    setColor(cr, hex(0x3a4a6a));
    cairo_fill(cr);
    for (auto [fx, col] : {std::pair{0.6, 0xc8402a}, {0.7, 0xd8a030}, {0.65, 0x8a2a40}}) {
      // The third fruit sits higher than the other two and, being drawn last, overlaps them. The
      // comparison is exact because fx holds the same literal.
      ellipse(cr, x + w * fx, y + h * (fx == 0.65 ? 0.62 : 0.68), w * 0.06, w * 0.06);
      setColor(cr, hex(static_cast<uint32_t>(col)));
      cairo_fill(cr);
    }
  } else {
    Rgba sky = hex(rng.chance(0.5) ? 0xd9a86c : 0x8aa2b8);
    fillVertical(cr, y + m, y + h - m, sky, sky.darker(0.3));
    // Hills and a tree: a small landscape in oils.
    for (int k = 0; k < 3; ++k) {
      // Later hills start lower, at 0.55, 0.65 and 0.75 of the height, and cover the earlier ones
      // while getting darker.
      double hy = y + h * (0.55 + 0.1 * k);
      cairo_move_to(cr, x, y + h);
      cairo_line_to(cr, x, hy);
      cairo_curve_to(cr, x + w * 0.3, hy - h * rng.range(0.05, 0.2), x + w * 0.6, hy + h * 0.1, x + w,
                     hy - h * 0.05);
      cairo_line_to(cr, x + w, y + h);
      cairo_close_path(cr);
      setColor(cr, hex(0x4a5a30).mix(hex(0x2a2a18), k * 0.3));
      cairo_fill(cr);
    }
    ellipse(cr, x + w * 0.68, y + h * 0.45, w * 0.1, h * 0.12);
    setColor(cr, hex(0x2d3a1c));
    cairo_fill(cr);
  }
  // The outline is centred on the clip's edge, so with the clip still set its outer half would be
  // lost.
  cairo_reset_clip(cr);
  cairo_rectangle(cr, x + m, y + m, w - 2 * m, h - 2 * m);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Fills each shelf from left to right with books of random size until under 8 px remain, then
// draws the board over their feet. The rows argument must be positive, since it divides the
// height.
void shelfBooks(cairo_t* cr, double x, double y, double w, double h, int rows, Rgba wood, Rng& rng) {
  static const uint32_t spines[] = {0x7a1f1f, 0x1f3f6a, 0x2f5a2a, 0x6a4a1a, 0x4a2a5a,
                                    0x8a6a2a, 0x3a3a3a, 0x9a3a2a, 0x1a4a4a, 0x5a1a2a};
  cairo_save(cr);
  // Case with a dark inside.
  cairo_rectangle(cr, x - 10, y - 14, w + 20, h + 24);
  fillVertical(cr, y, y + h, wood.lighter(0.1), wood.darker(0.3));
  cairo_rectangle(cr, x, y, w, h);
  setColor(cr, wood.darker(0.7));
  cairo_fill(cr);
  double rh = h / rows;
  for (int r = 0; r < rows; ++r) {
    double by = y + r * rh + rh;  // shelf board
    double bx = x + 3;
    while (bx < x + w - 8) {
      // About one step in seventeen leaves a gap of 14 to 40 px instead of a book.
      if (rng.chance(0.06)) {
        bx += rng.range(14, 40);
        continue;
      }
      double bw = rng.range(7, 15), bh = rng.range(rh * 0.55, rh * 0.88);
      // The index range must follow the ten entries of spines.
      Rgba c = hex(spines[rng.irange(0, 9)]).mix(hex(0x000000), rng.range(0, 0.3));
      bool leaning = rng.chance(0.05);
      cairo_save(cr);
      // The origin moves to the book's bottom left corner on top of the board, so a leaning book
      // turns about that corner and its gilt bands turn with it.
      cairo_translate(cr, bx, by - 6);
      if (leaning) cairo_rotate(cr, 0.18);
      cairo_rectangle(cr, 0, -bh, bw, bh);
      cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, bw, 0);
      cairo_pattern_add_color_stop_rgba(p, 0, c.r * 0.6, c.g * 0.6, c.b * 0.6, 1);
      cairo_pattern_add_color_stop_rgba(p, 0.4, std::min(1.0, c.r * 1.3), std::min(1.0, c.g * 1.3),
                                        std::min(1.0, c.b * 1.3), 1);
      cairo_pattern_add_color_stop_rgba(p, 1, c.r * 0.5, c.g * 0.5, c.b * 0.5, 1);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      // Gilt bands on the spine.
      cairo_rectangle(cr, 1, -bh + 6, bw - 2, 2);
      cairo_rectangle(cr, 1, -12, bw - 2, 2);
      cairo_set_source_rgba(cr, 0.9, 0.75, 0.35, 0.7);
      cairo_fill(cr);
      cairo_restore(cr);
      // A leaning book tips to the right, so it is given 10 px of room instead of the usual 0.8.
      bx += bw + (leaning ? 10 : 0.8);
    }
    cairo_rectangle(cr, x - 4, by - 6, w + 8, 8);
    fillVertical(cr, by - 6, by + 2, wood.lighter(0.25), wood.darker(0.2));
  }
  cairo_restore(cr);
}

// The two ends must differ, because the length divides. Their order picks the lit side: from (0,
// 0) to (100, 0) with thickness 20 the offset is (0, 10), so the lower edge is light; swapping the
// ends lights the upper one.
void beam(cairo_t* cr, double x0, double y0, double x1, double y1, double thick, Rgba wood) {
  double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  double nx = -dy / len * thick / 2, ny = dx / len * thick / 2;
  cairo_move_to(cr, x0 + nx, y0 + ny);
  cairo_line_to(cr, x1 + nx, y1 + ny);
  cairo_line_to(cr, x1 - nx, y1 - ny);
  cairo_line_to(cr, x0 - nx, y0 - ny);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(x0 + nx, y0 + ny, x0 - nx, y0 - ny);
  Rgba a = wood.lighter(0.15), b = wood.darker(0.45);
  cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, 1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void desk(cairo_t* cr, double x, double top, double w, double h, Rgba wood) {
  cairo_save(cr);
  // Body with two drawer pedestals.
  cairo_rectangle(cr, x + 8, top + 16, w - 16, h - 16);
  fillVertical(cr, top, top + h, wood.darker(0.1), wood.darker(0.5));
  for (int side = 0; side < 2; ++side) {
    double px = side == 0 ? x + 14 : x + w - 14 - w * 0.28;
    for (int d = 0; d < 3; ++d) {
      // Drawers are spaced (h - 36) / 3 apart but are (h - 48) / 3 tall, which leaves 4 px between
      // them: for h = 156, 40 and 36. The height must exceed 48.
      double dy = top + 24 + d * (h - 36) / 3;
      roundRect(cr, px, dy, w * 0.28, (h - 48) / 3, 3);
      fillVertical(cr, dy, dy + (h - 48) / 3, wood.lighter(0.05), wood.darker(0.3));
      ellipse(cr, px + w * 0.14, dy + (h - 48) / 6, 4, 3);
      setColor(cr, hex(0xd8b060));
      cairo_fill(cr);
    }
  }
  // Knee hole in shadow.
  cairo_rectangle(cr, x + 20 + w * 0.28, top + 40, w - 40 - w * 0.56, h - 40);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_fill(cr);
  // Top with a leather inlay.
  roundRect(cr, x - 6, top, w + 12, 20, 4);
  fillVertical(cr, top, top + 20, wood.lighter(0.3), wood.darker(0.2));
  cairo_rectangle(cr, x + w * 0.2, top + 2, w * 0.6, 7);
  setColor(cr, hex(0x2e4a2a));
  cairo_fill(cr);
  cairo_restore(cr);
}

// The top is drawn after the legs and hides their upper ends. The default cloth has zero alpha,
// which means a bare table.
void table(cairo_t* cr, double x, double top, double w, double legs, Rgba wood, Rgba cloth) {
  cairo_save(cr);
  for (double lx : {x + 14, x + w - 30}) {
    cairo_rectangle(cr, lx, top + 14, 16, legs);
    fillVertical(cr, top, top + legs, wood.darker(0.2), wood.darker(0.6));
  }
  roundRect(cr, x, top, w, 18, 4);
  fillVertical(cr, top, top + 18, wood.lighter(0.3), wood.darker(0.3));
  if (cloth.a > 0) {
    cairo_move_to(cr, x - 8, top + 2);
    cairo_line_to(cr, x + w + 8, top + 2);
    cairo_line_to(cr, x + w + 14, top + 60);
    // Walks the hem from right to left in 24 px scallops. It stops at or just past x - 14, so a
    // width that doesn't fit a whole number of scallops makes the left side hang out by less than
    // 24 px.
    for (double cx = x + w + 14; cx > x - 14; cx -= 24)
      cairo_curve_to(cr, cx - 6, top + 66, cx - 18, top + 66, cx - 24, top + 60);
    cairo_close_path(cr);
    fillVertical(cr, top, top + 66, cloth.lighter(0.15), cloth.darker(0.2));
  }
  cairo_restore(cr);
}

// Four ellipses share a centre, each smaller one painted over the last. The border is thinner
// front to back, as on a rug seen at an angle: radii 200 and 50 leave 20 px at the sides and 7 at
// the front.
void rug(cairo_t* cr, double cx, double cy, double rx, double ry, Rgba base, Rgba border) {
  ellipse(cr, cx, cy, rx, ry);
  setColor(cr, border);
  cairo_fill(cr);
  ellipse(cr, cx, cy, rx * 0.9, ry * 0.86);
  fillRadial(cr, cx, cy, rx, base.lighter(0.15), base.darker(0.3));
  ellipse(cr, cx, cy, rx * 0.55, ry * 0.5);
  cairo_set_source_rgba(cr, border.r, border.g, border.b, 0.7);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  ellipse(cr, cx, cy, rx * 0.2, ry * 0.2);
  setColor(cr, border.withAlpha(0.8));
  cairo_fill(cr);
}

void crate(cairo_t* cr, double x, double y, double w, double h, Rgba wood) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  fillVertical(cr, y, y + h, wood.lighter(0.1), wood.darker(0.3));
  // One plank per 22 px of height, but at least two so that a seam always shows: 90 px gives four
  // planks and three seams, 30 px gives two and one.
  int planks = std::max(2, static_cast<int>(h / 22));
  for (int i = 1; i < planks; ++i) {
    cairo_move_to(cr, x, y + h * i / planks);
    cairo_line_to(cr, x + w, y + h * i / planks);
  }
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // Frame and the diagonal brace.
  setColor(cr, wood.darker(0.35));
  cairo_set_line_width(cr, 7);
  // Insetting by half the 7 px line keeps the frame's outer edge flush with the crate.
  cairo_rectangle(cr, x + 3.5, y + 3.5, w - 7, h - 7);
  cairo_stroke(cr);
  cairo_move_to(cr, x + 6, y + h - 6);
  cairo_line_to(cr, x + w - 6, y + 6);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Back, seat, arms and base are painted in that order, so the arms overlap the ends of the seat.
// The right arm starts at 0.78 of the width and is 0.22 wide, which ends it flush with the chair.
void armchair(cairo_t* cr, double x, double y, double w, double h, Rgba fabric) {
  cairo_save(cr);
  roundRect(cr, x + w * 0.1, y, w * 0.8, h * 0.7, w * 0.2);
  fillVertical(cr, y, y + h * 0.7, fabric.lighter(0.1), fabric.darker(0.35));
  roundRect(cr, x + w * 0.12, y + h * 0.5, w * 0.76, h * 0.3, 10);
  fillVertical(cr, y + h * 0.5, y + h * 0.8, fabric.lighter(0.2), fabric.darker(0.2));
  for (int side = 0; side < 2; ++side) {
    double ax = side == 0 ? x : x + w * 0.78;
    roundRect(cr, ax, y + h * 0.35, w * 0.22, h * 0.5, w * 0.1);
    fillVertical(cr, y + h * 0.35, y + h * 0.85, fabric, fabric.darker(0.45));
  }
  cairo_rectangle(cr, x + w * 0.15, y + h * 0.85, w * 0.7, h * 0.15);
  setColor(cr, fabric.darker(0.55));
  cairo_fill(cr);
  // Buttons of the tufting.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      ellipse(cr, x + w * (0.3 + 0.2 * i), y + h * (0.15 + 0.15 * j), 3, 3);
      setColor(cr, fabric.darker(0.5));
      cairo_fill(cr);
    }
  cairo_restore(cr);
}

void lampShade(cairo_t* cr, double cx, double top, double w, double h, Rgba shade) {
  cairo_move_to(cr, cx - w * 0.3, top);
  cairo_line_to(cr, cx + w * 0.3, top);
  cairo_line_to(cr, cx + w * 0.5, top + h);
  cairo_line_to(cr, cx - w * 0.5, top + h);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - w / 2, 0, cx + w / 2, 0);
  Rgba a = shade.darker(0.2), b = shade.lighter(0.35);
  cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.55, b.r, b.g, b.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, a.r, a.g, a.b, 1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // This flat ellipse over the lower rim is the bright opening seen from slightly below; it must
  // come after the shade.
  ellipse(cr, cx, top + h, w * 0.5, 5);
  cairo_set_source_rgba(cr, 1, 0.9, 0.6, 0.9);
  cairo_fill(cr);
}

// The icon is requested at a whole number of pixels, at least 8, and painted without scaling,
// while the shadow follows the exact size. Dimming alters the icon before it reaches the scene.
void prop(gen::Context& ctx, cairo_t* cr, const std::string& icon, double cx, double cy, double size,
          double rotation, double dim, bool shadow) {
  int px = std::max(8, static_cast<int>(std::lround(size)));
  Surface s = ctx.icon(icon, px);
  if (dim > 0) {
    desaturate(s, dim * 0.6);
    cairo_t* c = s.cr();
    // ATOP tints only where the icon already has paint, so its transparent surroundings stay clear
    // and no brown square appears.
    cairo_set_operator(c, CAIRO_OPERATOR_ATOP);
    cairo_set_source_rgba(c, 0.12, 0.07, 0.03, dim * 0.5);
    cairo_paint(c);
    s.finishDrawing();
  }
  cairo_save(cr);
  if (shadow) {
    // Drawn before the rotation, so the shadow stays level under a tilted prop. At size 100 it
    // lies 44 px below the centre and 6 px to the right.
    ellipse(cr, cx + size * 0.06, cy + size * 0.44, size * 0.42, size * 0.08);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
  }
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, rotation * M_PI / 180);
  cairo_set_source_surface(cr, s.get(), -px / 2.0, -px / 2.0);
  cairo_paint(cr);
  cairo_restore(cr);
}

Surface lightMap(const SceneLighting& l, int w, int h, double dy, int scale) {
  Surface map(w * scale, h * scale);
  cairo_t* lc = map.cr();
  // With the context scaled, everything below uses 1x coordinates, which is why the vignette gets
  // w and h without the factor.
  if (scale != 1) cairo_scale(lc, scale, scale);
  // Keep the room readable: hidden objects must be findable, not lost in the dark.
  setColor(lc, l.ambient.mix(hex(0xffffff), 0.58).withAlpha(1));
  cairo_paint(lc);
  for (const Light& g : l.lights)
    glow(lc, g.x, g.y + dy, g.radius, g.radius * 0.85, g.colour.withAlpha(g.strength), CAIRO_OPERATOR_ADD);
  // The vignette darkens the corners of everything in the scene alike.
  vignette(lc, w, h, l.vignette * 0.7);
  map.finishDrawing();
  return map;
}

namespace {
// The light map multiplied in and a gentle bloom around each light source.
void lightPaint(Surface& s, const SceneLighting& l, double dy, int scale) {
  // The map is built from the 1x size and scaled up again, so the surface's sides should be
  // multiples of scale: 2048 x 1536 at 2 becomes 1024 x 768 and then a map of 2048 x 1536.
  Surface map = lightMap(l, s.width() / scale, s.height() / scale, dy, scale);
  cairo_t* cr = s.cr();
  cairo_save(cr);
  // The map matches the surface pixel for pixel, so any transform left on the context must be
  // dropped before it is laid on; the scale returns afterwards for the bloom. Multiplying can only
  // darken, so the bloom has to follow it to glow over the result.
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
  cairo_set_source_surface(cr, map.get(), 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (scale != 1) cairo_scale(cr, scale, scale);
  for (const Light& g : l.lights)
    glow(cr, g.x, g.y + dy, g.radius * 0.35, g.radius * 0.3, g.colour.withAlpha(0.22 * g.strength),
         CAIRO_OPERATOR_ADD);
  cairo_restore(cr);
  s.finishDrawing();
}
}  // namespace

void lightScene(Surface& s, const SceneLighting& l, double dy) {
  lightPaint(s, l, dy, 1);
  grain(s, 0.035, l.seed);
}

// Here lit1x must already have been through the 1x version with the same lighting, since its grain
// is the pattern being followed.
void lightScene(Surface& s, const SceneLighting& l, double dy, int scale, const Surface& lit1x) {
  lightPaint(s, l, dy, scale);
  grainLike(s, 0.035, l.seed, lit1x);
}

void lightScene(Surface& s, const std::vector<Light>& lights, Rgba ambient, double vignetteStrength,
                uint64_t seed) {
  // Positional, so it depends on the field order of SceneLighting. The map's vignette is set to
  // zero because this version darkens the corners after the bloom, which dims the bloom there too.
  SceneLighting l{lights, ambient, 0, seed};
  Surface map = lightMap(l, s.width(), s.height(), 0);
  cairo_t* cr = s.cr();
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
  cairo_set_source_surface(cr, map.get(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  for (const Light& g : lights)
    glow(cr, g.x, g.y, g.radius * 0.35, g.radius * 0.3, g.colour.withAlpha(0.22 * g.strength),
         CAIRO_OPERATOR_ADD);
  vignette(cr, s.width(), s.height(), vignetteStrength * 0.7);
  s.finishDrawing();
  grain(s, 0.035, seed);
}

void rainStreaks(cairo_t* cr, double x, double y, double w, double h, Rng& rng, int count, double alpha) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < count; ++i) {
    // Streaks may begin up to 20 px left of the rectangle and 40 px above it, so some enter
    // already falling; the clip trims them. Each leans right by 0.18 of its drop, about 5 px for a
    // length of 30.
    double rx = rng.range(x - 20, x + w), ry = rng.range(y - 40, y + h);
    double len = rng.range(14, 34);
    cairo_move_to(cr, rx, ry);
    cairo_line_to(cr, rx + len * 0.18, ry + len);
    cairo_set_source_rgba(cr, 0.75, 0.82, 0.95, alpha * rng.range(0.5, 1.0));
    cairo_set_line_width(cr, rng.range(1.0, 2.0));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace qb::scene
