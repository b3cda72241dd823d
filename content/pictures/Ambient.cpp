// Frame sequences of the living details of cases 1 to 6: birds, a toy penguin, a candle, rain,
// a sconce with a moth, a pendulum, a cat and a fruit bowl with a fly.

#include <cmath>

#include "Generator.h"
#include "SceneProps.h"

namespace qb::gen {

using namespace art;

namespace {

// The number is not padded, so frame 1 of "View1_BIRD_ANIM_" becomes "View1_BIRD_ANIM_1.png". The
// loops below count from 1, so there is no frame 0.
std::string frameName(const std::string& pattern, int i) {
  return pattern + std::to_string(i) + ".png";
}

// A small songbird in profile; wing 0 folded .. 1 fully raised; head turns with look (-1..1).
void bird(cairo_t* cr, double cx, double cy, double scale, double wing, double look, Rgba body, Rgba belly) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // From here on lengths are in bird units around the body's centre, line widths included. At
  // scale 1.2 the tail tip at -40 lands 48 pixels left of cx.
  cairo_scale(cr, scale, scale);
  // Tail.
  cairo_move_to(cr, -18, 4);
  cairo_line_to(cr, -40, 14);
  cairo_line_to(cr, -36, 2);
  cairo_close_path(cr);
  setColor(cr, body.darker(0.2));
  cairo_fill(cr);
  ellipse(cr, 0, 0, 22, 15);
  fillVertical(cr, -15, 15, body, belly);
  // Head with beak and eye.
  double hx = 18 + look * 2, hy = -12;
  ellipse(cr, hx, hy, 11, 10);
  setColor(cr, body);
  cairo_fill(cr);
  // The sign of look flips the beak and eye, while look itself just shifts the head a little. With
  // look 1 the head sits at x 20 and the beak ends at 38; with look -1 they are at 16 and -2, so
  // the beak lies over the back.
  double bd = look >= 0 ? 1 : -1;
  cairo_move_to(cr, hx + 9 * bd, hy - 2);
  cairo_line_to(cr, hx + 18 * bd, hy + 1);
  cairo_line_to(cr, hx + 9 * bd, hy + 4);
  cairo_close_path(cr);
  setColor(cr, hex(0xe8a020));
  cairo_fill(cr);
  ellipse(cr, hx + 3 * bd, hy - 2, 2.2, 2.2);
  setColor(cr, hex(0x101010));
  cairo_fill(cr);
  // Wing pivots at the shoulder.
  cairo_save(cr);
  cairo_translate(cr, 2, -6);
  cairo_rotate(cr, -wing * 1.5);
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, -10, -4 - 10 * wing, -26, -2 - 14 * wing, -30, 8 - 6 * wing);
  cairo_curve_to(cr, -18, 10, -6, 8, 0, 0);
  setColor(cr, body.darker(0.35));
  cairo_fill(cr);
  cairo_restore(cr);
  // Legs.
  cairo_move_to(cr, -3, 13);
  cairo_line_to(cr, -4, 22);
  cairo_move_to(cr, 5, 13);
  cairo_line_to(cr, 6, 22);
  setColor(cr, hex(0x6a4a20));
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Draws a flame standing on (cx, base) and reaching h upwards. The halo goes in first with an
// additive operator, so it brightens what is already painted and the flame body covers its middle.
void flame(cairo_t* cr, double cx, double base, double h, double lean, double glowAlpha) {
  glow(cr, cx, base - h * 0.5, h * 1.6, h * 1.8, {1, 0.7, 0.3, glowAlpha}, CAIRO_OPERATOR_ADD);
  cairo_move_to(cr, cx, base);
  // Lean moves the tip and the upper control points but not the base, so the flame bends while its
  // foot stays on the wick.
  cairo_curve_to(cr, cx - h * 0.35, base - h * 0.3, cx - h * 0.2 + lean, base - h * 0.8, cx + lean, base - h);
  cairo_curve_to(cr, cx + h * 0.2 + lean, base - h * 0.8, cx + h * 0.35, base - h * 0.3, cx, base);
  fillVertical(cr, base - h, base, hex(0xfff6c0), hex(0xff8a10));
  ellipse(cr, cx, base - h * 0.25, h * 0.09, h * 0.16);
  cairo_set_source_rgba(cr, 0.3, 0.5, 1, 0.7);
  cairo_fill(cr);
}

void rainFrame(Context& ctx, const std::string& name, int frame, bool street) {
  // As tall as the background, because it hangs in the dragged object layer too.
  Surface s(1024, kSceneHeight);
  cairo_t* cr = s.cr();
  // Moves the origin down by the margin, so the coordinates below are scene coordinates and y =
  // -kSceneMargin is the top edge of the surface.
  cairo_translate(cr, 0, kSceneMargin);
  // Seeded from the file name and frame, so a rerun gives the same rain while the two frames of a
  // loop differ.
  Rng rng(hashName(name) + static_cast<uint64_t>(frame) * 7919);
  if (street) {
    scene::rainStreaks(cr, 0, -kSceneMargin, 1024, kSceneHeight, rng, 580, 0.45);
    // Splashes on the wet road.
    for (int i = 0; i < 60; ++i) {
      double x = rng.range(0, 1024), y = rng.range(540, 768);
      ellipse(cr, x, y, rng.range(3, 7), 1.5);
      cairo_set_source_rgba(cr, 0.8, 0.85, 1, 0.5);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  } else {
    // Warehouse: rain outside the loading door and drips through the leaking roof.
    scene::rainStreaks(cr, 560, 170, 300, 330, rng, 150, 0.5);
    for (double lx : {420.0, 600.0, 760.0}) {
      // Half a step per frame: drops are 90 apart, so each one falls 45 between frame 1 and frame
      // 2.
      double phase = frame * 0.5;
      for (int k = 0; k < 6; ++k) {
        // The modulo wraps drops that run past the bottom back to the top, keeping y within 120 to
        // 640. In frame 1 drop 0 gives 175 + 120 = 295, and drop 5 gives 625, wrapped to 105, +
        // 120 = 225.
        double y = std::fmod(130 + (k + phase) * 90, 520) + 120;
        ellipse(cr, lx + rng.range(-2, 2), y, 2, 4.5);
        cairo_set_source_rgba(cr, 0.75, 0.85, 1, 0.7);
        cairo_fill(cr);
      }
      // Each drip column has its own height for the ripple where it lands. The exact comparison of
      // doubles works because lx comes straight from the same literals in the loop's list.
      double py = lx == 420 ? 640 : (lx == 600 ? 560 : 700);
      // The ring widens as it fades: frame 1 has radii 22 by 4.5 at alpha 0.35, frame 2 has 34 by
      // 7 at alpha 0.15. A third frame would bring the alpha below zero.
      ellipse(cr, lx, py, 10 + frame * 12, 2 + frame * 2.5);
      cairo_set_source_rgba(cr, 0.8, 0.9, 1, 0.55 - frame * 0.2);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
  }
  ctx.save(s, name);
}

}  // namespace

// Appends one job per animation, and one per frame for the rain; the drawing happens when a job is
// run with its Context. The jobs create their own surfaces and share no drawing state with each
// other. In the looping sequences t runs from 0 to just under 1, and the sines make whole turns
// over it, so the last frame leads back into the first.
void addAmbientJobs(std::vector<Job>& jobs) {
  // Case 1: a robin on the sill outside the study window; preens, looks round, flaps.
  jobs.push_back([](Context& ctx) {
    for (int f = 1; f <= 60; ++f) {
      Surface s(120, 100);
      double t = (f - 1) / 60.0;
      double wing = 0, look = 1, bob = 0;
      // Four wing beats squeezed into frames 20 to 33; outside them the wing stays folded at 0.
      // The look back (frames 41 to 51) begins after the flapping has ended, so the two never
      // overlap.
      if (t > 0.3 && t < 0.55) wing = 0.5 + 0.5 * std::sin((t - 0.3) / 0.25 * 8 * M_PI);
      if (t > 0.65 && t < 0.85) look = -1;
      bob = 1.5 * std::sin(t * 12 * M_PI);
      // A raised wing lifts the body by up to 4 pixels on top of the bob. When changing scale or
      // position keep the bird inside 120 by 100: its tail now ends at x = 10 and its beak at
      // about 104.
      bird(s.cr(), 58, 60 + bob - wing * 4, 1.2, wing, look, hex(0x5a4a3a), hex(0xd86a3a));
      ctx.save(s, frameName("View1_BIRD_ANIM_", f));
    }
  });
  // Case 3: a pigeon on the lamp arm in the rain, beating its wings.
  jobs.push_back([](Context& ctx) {
    for (int f = 1; f <= 18; ++f) {
      Surface s(100, 90);
      double t = (f - 1) / 18.0;
      // Two beats over frames 1 to 9, then a nearly folded wing for the rest of the loop. The head
      // turns back from frame 15 on.
      double wing = t < 0.5 ? 0.5 + 0.5 * std::sin(t * 2 * 4 * M_PI) : 0.05;
      bird(s.cr(), 48, 56 - wing * 5, 1.0, wing, t < 0.75 ? 1 : -1, hex(0x6a7080), hex(0xa0a8b8));
      ctx.save(s, frameName("View3_BIRD_ANIM_", f));
    }
  });
  // Case 2: a wind-up toy penguin waddling on the attic floor, its key turning; a toy a hand high, so
  // smaller than the things around it.
  jobs.push_back([](Context& ctx) {
    // The icon is fetched once and painted into all 15 frames; the offset of -26 below is half its
    // size of 52.
    Surface peng = ctx.icon("penguin", 52);
    for (int f = 1; f <= 15; ++f) {
      Surface s(90, 100);
      cairo_t* cr = s.cr();
      double t = (f - 1) / 15.0;
      double sway = std::sin(t * 2 * M_PI) * 0.16;
      ellipse(cr, 45, 92, 18, 4);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
      cairo_fill(cr);
      cairo_save(cr);
      // The origin moves to the middle of the shadow before the rotation, so the toy rocks about
      // its feet and the shadow, already painted, lies still.
      cairo_translate(cr, 45, 92);
      cairo_rotate(cr, sway);
      // The absolute value gives two small hops per sway, each highest where the toy leans
      // farthest.
      cairo_translate(cr, 0, -std::fabs(std::sin(t * 2 * M_PI)) * 3);
      // Wind-up key on the back.
      cairo_save(cr);
      cairo_translate(cr, -21, -34);
      // Squeezing the key by a cosine makes it look as if it turns, twice per loop. Cairo cannot
      // work with a scale of zero; with 15 frames the narrowest is about 0.1 (frame 3, cosine of
      // 96 degrees), so check this when the frame count changes.
      cairo_scale(cr, std::cos(t * 4 * M_PI), 1);
      ellipse(cr, -4, 0, 4, 6);
      ellipse(cr, 4, 0, 4, 6);
      setColor(cr, hex(0xd8b050));
      cairo_fill(cr);
      cairo_restore(cr);
      // Painted after the key, so the body hides the part of it that overlaps.
      cairo_set_source_surface(cr, peng.get(), -26, -55);
      cairo_paint(cr);
      cairo_restore(cr);
      ctx.save(s, frameName("View2_PENGUINE_ANIM_", f));
    }
  });
  // Case 2: the candle on the attic table.
  jobs.push_back([](Context& ctx) {
    // One height and one lean per frame, read at f - 1: both arrays need as many entries as the
    // loop has frames.
    const double heights[] = {30, 36, 27, 33}, leans[] = {0, 3, -3, 1.5};
    for (int f = 1; f <= 4; ++f) {
      Surface s(60, 120);
      cairo_t* cr = s.cr();
      ellipse(cr, 30, 112, 24, 6);
      fillVertical(cr, 106, 118, hex(0xd8b050), hex(0x7a5a20));
      cairo_rectangle(cr, 20, 62, 20, 48);
      fillVertical(cr, 62, 110, hex(0xf8f0d8), hex(0xc8b890));
      cairo_move_to(cr, 36, 62);
      cairo_curve_to(cr, 38, 70, 36, 78, 38, 86);
      cairo_set_source_rgba(cr, 1, 1, 0.95, 0.8);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
      cairo_move_to(cr, 30, 62);
      cairo_line_to(cr, 30, 56);
      setColor(cr, hex(0x2a1a0a));
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      // The flame's foot at y = 58 lies between the wick's top (56) and the wax (62), so the
      // wick's end is inside it. It comes last so that its glow also lights the wax and the dish.
      flame(cr, 30, 58, heights[f - 1], leans[f - 1], 0.35);
      ctx.save(s, frameName("View2_CANDLE_ANIM_", f));
    }
  });
  for (int f = 1; f <= 2; ++f) {
    // f is captured by value because the loop variable is gone when the job runs. The same f goes
    // into the name and the frame number, which keeps file and picture in step.
    jobs.push_back([f](Context& ctx) { rainFrame(ctx, frameName("View3_RAIN_ANIM_", f), f, true); });
    jobs.push_back([f](Context& ctx) { rainFrame(ctx, frameName("View5_RAIN_ANIM_", f), f, false); });
  }
  // Case 4: the library sconce, its flame flickering and a moth circling it.
  jobs.push_back([](Context& ctx) {
    for (int f = 1; f <= 9; ++f) {
      Surface s(80, 120);
      cairo_t* cr = s.cr();
      double t = (f - 1) / 9.0;
      cairo_rectangle(cr, 34, 84, 12, 30);
      fillVertical(cr, 84, 114, hex(0xe8c060), hex(0x8a6a20));
      ellipse(cr, 40, 84, 16, 5);
      setColor(cr, hex(0xd8b050));
      cairo_fill(cr);
      cairo_rectangle(cr, 35, 62, 10, 22);
      setColor(cr, hex(0xf8f0d8));
      cairo_fill(cr);
      // Height and lean swing at different rates, three and two turns per loop, so the flicker
      // looks irregular. The height stays between 18 and 30.
      flame(cr, 40, 60, 24 + 6 * std::sin(t * 6 * M_PI), 3 * std::sin(t * 4 * M_PI), 0.3);
      // One circuit per loop round (40, 40), drawn after the flame, so the moth passes in front of
      // it throughout.
      double mx = 40 + 28 * std::cos(t * 2 * M_PI), my = 40 + 14 * std::sin(t * 2 * M_PI);
      for (int k = 0; k < 2; ++k) {
        // Odd frames show the wings open (3), even frames nearly closed (1.5).
        ellipse(cr, mx + (k ? 4 : -4), my - 1, 4.5, (f % 2) ? 3 : 1.5);
        cairo_set_source_rgba(cr, 0.85, 0.8, 0.7, 0.9);
        cairo_fill(cr);
      }
      ellipse(cr, mx, my, 2, 3.5);
      setColor(cr, hex(0x5a4a3a));
      cairo_fill(cr);
      ctx.save(s, frameName("View4_ANIM_", f));
    }
  });
  // Case 4: the grandfather clock's pendulum, hung from its top centre.
  jobs.push_back([](Context& ctx) {
    // A single picture with the swing left out: the rod starts at y = 0 and is centred on x = 20,
    // so the pivot is exactly the middle of the top edge. Keep it there if the size changes.
    Surface s(40, 170);
    cairo_t* cr = s.cr();
    cairo_rectangle(cr, 18, 0, 4, 132);
    fillVertical(cr, 0, 132, hex(0xe8c870), hex(0x8a6224));
    ellipse(cr, 20, 146, 18, 18);
    fillRadial(cr, 15, 140, 22, hex(0xfff0b0), hex(0x9a6a1a));
    ellipse(cr, 20, 146, 18, 18);
    setColor(cr, hex(0x5a3a0a));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    ctx.save(s, "View4_PENDLE_ANIM_1.png");
  });
  // Case 5: the watchman's black cat sitting on the warehouse floor: tail sweeps, a slow blink.
  jobs.push_back([](Context& ctx) {
    // Sweep of the tail per frame. The root stays at (72, 78); the tip goes from (92, 40) at 0 to
    // (97, 35) at 0.5.
    const double tails[] = {0.0, 0.5, 0.25};
    for (int f = 1; f <= 3; ++f) {
      Surface s(110, 90);
      cairo_t* cr = s.cr();
      Rgba fur = hex(0x1a1614);
      ellipse(cr, 55, 84, 34, 5);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
      cairo_fill(cr);
      // Tail curling from the haunch.
      cairo_move_to(cr, 72, 78);
      double a = tails[f - 1];
      cairo_curve_to(cr, 96, 78, 104, 60 - a * 20, 92 + a * 10, 40 - a * 10);
      // The round cap stays set for the rest of the frame, so the closed eyes below get rounded
      // ends too.
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      setColor(cr, fur);
      cairo_set_line_width(cr, 8);
      cairo_stroke(cr);
      ellipse(cr, 55, 60, 22, 24);
      fillVertical(cr, 36, 84, fur.lighter(0.1), fur);
      ellipse(cr, 55, 30, 16, 14);
      setColor(cr, fur);
      cairo_fill(cr);
      // Each ear is filled with whatever colour is current, so both branches end by setting the
      // fur again. Without that the second ear would take the colour of the first eye.
      for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, 55 + side * 14, 24);
        cairo_line_to(cr, 55 + side * 12, 8);
        cairo_line_to(cr, 55 + side * 4, 20);
        cairo_close_path(cr);
        cairo_fill(cr);
        // Frame 3 is the blink: a short line replaces the eye and its upright pupil.
        if (f == 3) {
          cairo_move_to(cr, 55 + side * 9, 30);
          cairo_line_to(cr, 55 + side * 3, 30);
          cairo_set_source_rgba(cr, 0.8, 0.7, 0.2, 0.8);
          cairo_set_line_width(cr, 1.5);
          cairo_stroke(cr);
          setColor(cr, fur);
        } else {
          ellipse(cr, 55 + side * 6, 29, 3.5, 3.2);
          cairo_set_source_rgba(cr, 0.95, 0.85, 0.2, 1);
          cairo_fill(cr);
          ellipse(cr, 55 + side * 6, 29, 1, 2.6);
          setColor(cr, hex(0x000000));
          cairo_fill(cr);
          setColor(cr, fur);
        }
      }
      ctx.save(s, frameName("View5_CAT_ANIM_", f));
    }
  });
  // Case 6: the untouched bowl of fruit, a fly buzzing round it.
  jobs.push_back([](Context& ctx) {
    // The bowl is drawn once and copied under the fly in every frame. The fruit goes in before the
    // bowl, whose front then covers its lower parts.
    Surface bowl(150, 120);
    cairo_t* cr = bowl.cr();
    scene::prop(ctx, cr, "grapes", 50, 58, 46, -15, 0, false);
    scene::prop(ctx, cr, "banana", 100, 56, 50, 20, 0, false);
    scene::prop(ctx, cr, "red-apple", 62, 72, 40, 0, 0, false);
    scene::prop(ctx, cr, "pear", 92, 74, 38, 10, 0, false);
    scene::prop(ctx, cr, "tangerine", 77, 64, 34, 0, 0, false);
    cairo_move_to(cr, 22, 78);
    cairo_curve_to(cr, 30, 118, 120, 118, 128, 78);
    cairo_close_path(cr);
    fillVertical(cr, 78, 112, hex(0xf0f0f0), hex(0x8a9ab0));
    ellipse(cr, 75, 78, 53, 6);
    setColor(cr, hex(0xd8dce8));
    cairo_fill(cr);
    // Ends the drawing on the bowl and flushes it before it serves as a source for the frames.
    bowl.finishDrawing();
    for (int f = 1; f <= 13; ++f) {
      Surface s(150, 120);
      cairo_t* c = s.cr();
      cairo_set_source_surface(c, bowl.get(), 0, 0);
      cairo_paint(c);
      double t = (f - 1) / 13.0;
      // Across once and up and down twice per loop, which traces a figure eight from x 20 to 130
      // and y 14 to 46.
      double fx = 75 + 55 * std::sin(t * 2 * M_PI), fy = 30 + 16 * std::sin(t * 4 * M_PI);
      // Both wings go into one path and one fill, so the strip where they overlap is no more
      // opaque than the rest.
      ellipse(c, fx - 3, fy - 3, 4, 2.5);
      ellipse(c, fx + 3, fy - 3, 4, 2.5);
      cairo_set_source_rgba(c, 0.9, 0.95, 1, 0.6);
      cairo_fill(c);
      ellipse(c, fx, fy, 2.5, 2);
      setColor(c, hex(0x1a1a1a));
      cairo_fill(c);
      ctx.save(s, frameName("View6_FRUIT_ANIM_", f));
    }
  });
}

}  // namespace qb::gen
