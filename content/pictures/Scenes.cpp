// The ten case scenes, their foreground overlays and the case figures.

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "InScene.h"
#include "TextArt.h"
#include "base/Log.h"

namespace qb::gen {

using namespace art;
using namespace scene;

namespace {

// The rooms are painted in window rows (0..768); walls and floors reach on over the drag margins.
constexpr double kTop = -kSceneMargin, kBottom = 768 + kSceneMargin;

// Records the props that suit a place (its own hidden objects excepted, so no decoy is a copy of a
// target); the clutter layer later stands them on the scene's surfaces.
struct Clutter {
  // Borrowed for the lifetime of the Clutter. paintRoom builds one on its stack, so the reference
  // does not outlive the call that passed the context in.
  Context& ctx;
  // Filled once in the constructor from the case's own hidden objects. A case number without a
  // definition leaves it empty, and then put bans nothing.
  std::set<std::string> banned;
  // Holds one entry per icon, in the order of the first accepted put. paintRoom hands this list to
  // its caller.
  std::vector<PropKind> kinds;
  Clutter(Context& c, int caseNo) : ctx(c) {
    if (const auto* def = c.tables.caseDef(caseNo))
      for (const auto& o : def->objects) banned.insert(o.icon);
  }
  // Keeps the icon and its size; the position, turn and dimming are accepted but unused, so moving
  // a prop in a scene function changes nothing in the result. The first size given for an icon
  // wins: in case 3 the scene function asks for a wastebasket of 70 and moreClutter for one of 50,
  // so if it is kept at all it stays at 70.
  void put(const std::string& icon, double /*x*/, double /*y*/, double size, double /*rot*/ = 0,
           double /*dim*/ = 0.25) {
    // A size of 0 leaves without a trace, so the same icon can still be recorded by a later call
    // with a real size.
    if (size <= 0 || banned.count(icon) || !ctx.emoji.has(icon)) return;
    for (const PropKind& k : kinds)
      if (k.icon == icon) return;
    kinds.push_back({icon, size});
  }
};

// One row of the table below. Only the icon and the size have an effect, since put ignores the
// coordinates and the turn.
struct Decoy {
  const char* icon;
  double x, y, size, rot;
};

// More of what such a place holds, on its floors, tables and shelves (cairo pixels, y down).
void moreClutter(Clutter& cl, int c) {
  // Indexed by case number minus one, so the order of the ten blocks has to follow the order of
  // the cases. Being static, the table is built on the first call and shared by the later ones.
  static const std::vector<Decoy> decoys[10] = {
      // Study: papers and the collector's habits.
      {{"wastebasket", 400, 585, 56, 0},
       {"teacup-without-handle", 706, 390, 28, 0},
       {"fountain-pen", 546, 398, 26, 40},
       {"envelope", 700, 722, 32, 15},
       {"scroll", 820, 660, 36, -20},
       {"briefcase", 300, 625, 58, 0},
       {"mantelpiece-clock", 640, 236, 40, 0}},
      // Attic: forgotten toys and household things.
      {{"teddy-bear", 640, 600, 58, 0},
       {"kite", 930, 200, 70, -15},
       {"yarn", 380, 655, 40, 0},
       {"luggage", 720, 575, 66, 0},
       {"teapot", 600, 385, 40, 0},
       {"closed-umbrella", 960, 470, 76, 10},
       {"sewing-needle", 520, 720, 30, 30}},
      // Night street: the florist's stall and what the rain left behind.
      {{"wastebasket", 690, 610, 50, 0},
       {"rolled-up-newspaper", 560, 705, 40, 10},
       {"shopping-bags", 860, 650, 50, 0},
       {"bouquet", 780, 545, 42, 0},
       {"tulip", 470, 525, 30, 0},
       {"sunflower", 430, 530, 34, 0}},
      // Library: books everywhere and a reader's things.
      {{"books", 800, 650, 60, 0},
       {"open-book", 560, 565, 46, 0},
       {"scroll", 420, 655, 36, 20},
       {"fountain-pen", 660, 605, 26, -30},
       {"bookmark-tabs", 900, 700, 34, 10},
       {"ledger", 330, 700, 40, -8}},
      // Harbour warehouse: ship's gear and cargo.
      {{"anchor", 880, 610, 60, 0},
       {"oil-drum", 960, 570, 78, 0},
       {"fishing-pole", 300, 500, 110, 20},
       {"fish", 520, 660, 34, -10},
       {"knot", 700, 645, 44, 0},
       {"package", 420, 610, 56, 0},
       {"lantern", 760, 430, 40, 0}},
      // Kitchen: the meal in the making.
      {{"bread", 620, 470, 40, 0},
       {"cheese-wedge", 700, 476, 34, 0},
       {"onion", 540, 690, 30, 0},
       {"teapot", 900, 440, 44, 0},
       {"cooking", 800, 432, 44, 0},
       {"garlic", 760, 705, 28, 0},
       {"carrot", 470, 482, 36, 30},
       {"spoon", 660, 484, 26, 60}},
      // Hotel room: a guest's luggage and room service.
      {{"luggage", 880, 625, 80, 0},
       {"bellhop-bell", 760, 470, 36, 0},
       {"womans-hat", 340, 610, 50, 0},
       {"bottle-with-popping-cork", 700, 452, 40, 0},
       {"rose", 560, 462, 30, 0},
       {"socks", 500, 695, 36, 0},
       {"rolled-up-newspaper", 930, 700, 40, 0}},
      // Train compartment: travellers' belongings.
      {{"ticket", 600, 520, 30, 10},
       {"rolled-up-newspaper", 430, 565, 44, 10},
       {"briefcase", 860, 150, 60, 0},
       {"hot-beverage", 560, 500, 30, 0},
       {"billed-cap", 800, 605, 40, 0},
       {"coat", 980, 310, 70, 0},
       {"luggage", 360, 150, 66, 0}},
      // Museum hall: exhibits and visitors' traces.
      {{"amphora", 300, 565, 70, 0},
       {"moai", 960, 560, 90, 0},
       {"admission-tickets", 520, 695, 34, 0},
       {"trophy", 880, 470, 40, 0},
       {"framed-picture", 560, 250, 56, 0},
       {"potted-plant", 990, 700, 70, 0}},
      // Garage: tools, parts and fuel.
      {{"oil-drum", 960, 610, 80, 0},
       {"fuel-pump", 900, 520, 90, 0},
       {"battery", 620, 695, 36, 0},
       {"nut-and-bolt", 540, 705, 26, 0},
       {"toolbox", 420, 625, 60, 0},
       {"gear", 700, 665, 40, 0},
       {"ladder", 300, 470, 150, 0}},
  };
  // Guards the table index. A number outside 1..10 gets no extra props, although the switch in
  // paintRoom still paints the garage for it.
  if (c < 1 || c > 10) return;
  // Going through put keeps the ban on the case's targets and lets the sizes already given by the
  // scene function stand.
  for (const Decoy& d : decoys[c - 1]) cl.put(d.icon, d.x, d.y, d.size, d.rot);
}

// Like the other rooms, this one is painted from back to front: wall, floor, window, then
// furniture. Cairo lays each shape over the earlier ones, so moving a call up or down changes what
// hides what. The cl.put calls paint nothing and may stand anywhere, though their order decides
// the order of the recorded props.
void sceneStudy(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  // The wall ends on row 470, where the floor planks begin. The wainscot then covers the wall's
  // lower part from row 330 down to that same seam, so a change to the floor line has to be made
  // in all of these calls.
  wallDamask(cr, 0, kTop, 1024, 470, hex(0x5a2e24), hex(0x6e3a2c), rng);
  wainscot(cr, 0, 330, 1024, 470, hex(0x4a2a16));
  floorPlanks(cr, 470, kBottom, hex(0x7a4a26), rng, 560);
  skirting(cr, 0, 1024, 472, hex(0x3a200e));
  // Window on the right: the bird perches outside it.
  nightWindow(cr, 790, 120, 160, 250, hex(0x3a2412), hex(0x1c2a4a), hex(0x5a4a6a), true, rng, 2, 3);
  // The curtains follow the window so that they lie over its sides: they span 760 to 820 and 920
  // to 980, while the window runs from 790 to 950.
  curtain(cr, 760, 96, 60, 330, hex(0x6a1a1a), true);
  curtain(cr, 920, 96, 60, 330, hex(0x6a1a1a), false);
  shelfBooks(cr, 250, 70, 230, 330, 4, hex(0x4a2a14), rng);
  painting(cr, 540, 90, 170, 130, hex(0xb08a3a), rng);
  rug(cr, 560, 640, 330, 90, hex(0x7a2020), hex(0xc89a4a));
  desk(cr, 430, 400, 300, 150, hex(0x6a3a1c));
  armchair(cr, 760, 420, 170, 190, hex(0x2a4a3a));
  // Reading lamp on the desk.
  cairo_rectangle(cr, 666, 330, 6, 72);
  // Setting a source colour leaves the current path alone, so the colour may be chosen after the
  // rectangle. The fill then uses up the path, and the next shape starts afresh.
  setColor(cr, hex(0xc8a050));
  cairo_fill(cr);
  // Drawn after the stem so that it covers the stem's top. The first light of case 1 in lightingOf
  // has the same x of 669; move both together.
  lampShade(cr, 669, 300, 80, 44, hex(0x2a6a3a));
  cl.put("books", 300, 440, 70, 0);
  cl.put("potted-plant", 985, 520, 90);
  cl.put("inbox-tray", 490, 385, 50);
  cl.put("newspaper", 560, 392, 46, -8);
  cl.put("pipe", 600, 393, 30);
  cl.put("cigarette", 640, 396, 24, 20);
  cl.put("open-book", 360, 700, 60, 10);
  cl.put("bookmark-tabs", 860, 700, 44, -12);
  // The size of 0 makes put return at once, so this line records no prop. The same holds for the
  // other zero sizes in the scene functions.
  cl.put("world-map", 610, 160, 0);
}

// The roof timbers go over the plank wall, the window over the timbers, and the floor and
// furniture last. The sloped beams start beyond the left and right edges of the picture, so their
// cut ends stay out of sight.
void sceneAttic(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  wallPlanks(cr, 0, kTop, 1024, 520, hex(0x6a4a2e), rng, 52);
  // Sloped roof beams meeting under the ridge.
  beam(cr, -40, 420, 520, -30, 46, hex(0x4a2e18));
  beam(cr, 1064, 420, 504, -30, 46, hex(0x4a2e18));
  beam(cr, 0, 80, 1024, 80, 34, hex(0x3e2614));
  // The uprights run from the tie beam on row 80 to the floor line on row 520 and are painted over
  // the tie beam.
  for (double x : {180.0, 420.0, 660.0, 880.0}) beam(cr, x, 80, x, 520, 26, hex(0x4e321c));
  // Round attic window with the night behind.
  ellipse(cr, 512, 200, 78, 78);
  // The dark disc of radius 78 becomes the frame: the night sky drawn next has radius 64 and
  // leaves a ring of 14 pixels showing.
  setColor(cr, hex(0x3a2410));
  cairo_fill(cr);
  ellipse(cr, 512, 200, 64, 64);
  // The last argument has to leave the path in place, because the cairo_clip below takes this same
  // disc as its shape.
  fillVertical(cr, 136, 264, hex(0x142040), hex(0x3a3a60), true);
  // A clip can only be narrowed, not widened again, so it is set between a save and a restore.
  // Without the restore everything painted afterwards would be confined to the little window.
  cairo_save(cr);
  cairo_clip(cr);
  ellipse(cr, 540, 170, 12, 12);
  cairo_set_source_rgba(cr, 1, 0.96, 0.8, 0.9);
  cairo_fill(cr);
  cairo_restore(cr);
  // The glazing bars span exactly the glass: 136 to 264 is 200 plus or minus 64, and 448 to 576 is
  // 512 plus or minus 64. Both bars are in one path and are filled together.
  cairo_rectangle(cr, 508, 136, 8, 128);
  cairo_rectangle(cr, 448, 196, 128, 8);
  setColor(cr, hex(0x3a2410));
  cairo_fill(cr);
  floorPlanks(cr, 520, kBottom, hex(0x6a4224), rng, 512);
  // Trunks, crates and the table the candle stands on.
  crate(cr, 270, 420, 150, 110, hex(0x8a6a3a));
  crate(cr, 300, 330, 100, 90, hex(0x7a5a30));
  table(cr, 560, 400, 170, 120, hex(0x5a3a1e));
  // The trunk's body is filled first and the two bands after it, so that they lie across its lid
  // and front.
  roundRect(cr, 780, 440, 200, 120, 14);
  fillVertical(cr, 440, 560, hex(0x6a2a1a), hex(0x3a140a));
  cairo_rectangle(cr, 780, 480, 200, 10);
  cairo_rectangle(cr, 860, 440, 10, 120);
  setColor(cr, hex(0xc09040));
  cairo_fill(cr);
  rug(cr, 520, 670, 260, 70, hex(0x3a4a6a), hex(0xa08040));
  cl.put("rocking-chair", 180, 520, 150);
  cl.put("package", 450, 560, 80);
  cl.put("framed-picture", 870, 300, 80, 6);
  cl.put("bucket", 960, 640, 60);
  cl.put("basket", 330, 620, 70);
  cl.put("lantern", 700, 370, 46);
  cl.put("broom", 60, 560, 120, -10);
  cl.put("amphora", 240, 320, 70);
}

// The sky is laid down first over the full height, then the three house fronts close it off side
// by side. It stays visible only above their roofs, which start on rows 60, 120 and 40.
void sceneStreet(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  cairo_rectangle(cr, 0, kTop, 1024, kBottom - kTop);
  fillVertical(cr, kTop, 420, hex(0x0e1426), hex(0x2a2a44));
  // Houses along the street: brick fronts, lit windows, a pawn shop with its shutter down.
  wallBricks(cr, 0, 60, 420, 520, hex(0x5a2a22), hex(0x2a1a16), rng);
  wallBricks(cr, 420, 120, 760, 520, hex(0x4a3a3a), hex(0x221a1a), rng, 48, 20);
  wallBricks(cr, 760, 40, 1024, 520, hex(0x3a2a2a), hex(0x1a1212), rng);
  // The left house gets three lit windows 120 pixels apart, at x of 60, 180 and 300. The window on
  // the right house uses dark glass colours instead.
  for (int i = 0; i < 3; ++i)
    nightWindow(cr, 60 + i * 120, 130, 70, 100, hex(0x2a1a10), hex(0xffc060), hex(0xc07020), false, rng, 2,
                2);
  nightWindow(cr, 820, 110, 140, 120, hex(0x2a1a10), hex(0x2a3040), hex(0x3a3a4a), false, rng, 2, 2);
  // Shop front with an awning.
  cairo_rectangle(cr, 450, 300, 280, 220);
  setColor(cr, hex(0x1e2a22));
  cairo_fill(cr);
  // Slats 8 pixels high at a pitch of 14 leave 6 pixels of the dark shop front between them. The
  // last one starts on row 502 and ends on row 510, inside the front, which ends on 520.
  for (double y = 320; y < 510; y += 14) {
    cairo_rectangle(cr, 466, y, 248, 8);
    setColor(cr, hex(0x5a605a));
    cairo_fill(cr);
  }
  // Eight stripes of 37.5 make 300 pixels, from 440 to 740, so the awning stands out 10 pixels
  // past the shop front on either side. Even stripes are cream and odd ones dark red.
  for (int i = 0; i < 8; ++i) {
    cairo_rectangle(cr, 440 + i * 37.5, 250, 37.5, 46);
    setColor(cr, i % 2 ? hex(0x7a1a1a) : hex(0xd8c8a0));
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 470, 200, 240, 40);
  setColor(cr, hex(0x2a1a0a));
  cairo_fill(cr);
  TextStyle sign;
  sign.family = "Roboto Slab";
  sign.size = 24;
  sign.fill = hex(0xe8c060);
  sign.shadow = {1, 0.6, 0.2, 0.5};
  // The x of 590 is the middle of the sign board, which starts at 470 and is 240 wide.
  drawText(cr, "PAWN & LOAN", 590, 220, sign, 220);
  // Pavement and cobbled road, wet and shining.
  floorStone(cr, 520, kBottom, hex(0x4a4a56), rng);
  cairo_rectangle(cr, 0, 520, 1024, 30);
  fillVertical(cr, 520, 550, hex(0x5a5a66), hex(0x34343e));
  // Lamp post: the pigeon sits on its arm.
  cairo_rectangle(cr, 212, 180, 12, 400);
  // The post has to come after the pavement because it reaches down to row 580, well below the
  // pavement's edge on 520. Its arm ends near x 300, where the lamp hangs and where lightingOf
  // puts the first light of case 3.
  fillVertical(cr, 180, 580, hex(0x2a2a30), hex(0x101014));
  cairo_rectangle(cr, 212, 180, 90, 8);
  setColor(cr, hex(0x202028));
  cairo_fill(cr);
  lampShade(cr, 300, 186, 40, 34, hex(0x30303a));
  cl.put("wastebasket", 760, 560, 70);
  cl.put("bicycle", 880, 560, 150);
  cl.put("newspaper", 600, 650, 50, 30);
  cl.put("potted-plant", 400, 500, 80);
  cl.put("sunflower", 430, 470, 50);
  cl.put("tulip", 370, 475, 44);
  cl.put("fuel-pump", 990, 480, 90);
  // Puddles mirror the lamps.
  for (auto [px, py, pr] : {std::tuple{300.0, 640.0, 120.0}, {700.0, 700.0, 160.0}, {500, 600, 80}}) {
    // The height is 0.18 of the width, which makes the circle look as if it lay on the road: a
    // radius of 120 across gives 21.6 down. The low alpha lets the stones show through.
    ellipse(cr, px, py, pr, pr * 0.18);
    cairo_set_source_rgba(cr, 0.9, 0.7, 0.4, 0.25);
    cairo_fill(cr);
  }
}

// The bookshelves end above the floor line on row 470, while the clock stands forward on the floor
// down to row 680. It is therefore painted after both, and it covers the right part of the first
// shelf.
void sceneLibrary(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  wallStripes(cr, 0, kTop, 1024, 470, hex(0x2a3a2a), hex(0x324432, 0.8), 40);
  for (double x : {250.0, 520.0, 720.0})
    shelfBooks(cr, x, 60, x == 520 ? 180 : 170, 400, 5, hex(0x4a2a14), rng);
  floorChecker(cr, 470, kBottom, hex(0x3a2a1e), hex(0x6a4a30), 560);
  skirting(cr, 0, 1024, 472, hex(0x2a180a));
  // Grandfather clock: the pendulum swings in its glass window.
  cairo_rectangle(cr, 338, 260, 100, 420);
  fillVertical(cr, 260, 680, hex(0x6a3a1a), hex(0x3a1a0a));
  // The larger disc remains visible as a brass rim of 8 pixels around the face drawn over it.
  ellipse(cr, 388, 300, 44, 44);
  setColor(cr, hex(0xd8b060));
  cairo_fill(cr);
  ellipse(cr, 388, 300, 36, 36);
  setColor(cr, hex(0xf4ead0));
  cairo_fill(cr);
  // The dots sit 30 degrees apart on a circle of radius 30. Angle 0 points right and the angle
  // grows clockwise because y runs down, so dot 3 falls at (388, 330). All twelve look alike, so
  // the starting point does not show.
  for (int h = 0; h < 12; ++h) {
    double a = h * M_PI / 6;
    ellipse(cr, 388 + std::cos(a) * 30, 300 + std::sin(a) * 30, 2, 2);
    setColor(cr, hex(0x2a1a0a));
    cairo_fill(cr);
  }
  cairo_move_to(cr, 388, 300);
  cairo_line_to(cr, 388, 276);
  cairo_move_to(cr, 388, 300);
  cairo_line_to(cr, 404, 306);
  cairo_set_line_width(cr, 2.5);
  // Both hands form one path and are stroked together. No colour is set for them, so they take the
  // one last used for the dots.
  cairo_stroke(cr);
  roundRect(cr, 356, 438, 64, 200, 8);
  setColor(cr, hex(0x140a04));
  cairo_fill(cr);
  // The cap comes last because it overlaps the case: it ends on row 264 and the case begins on
  // 260. It is also 8 pixels wider on either side.
  roundRect(cr, 330, 236, 116, 28, 10);
  fillVertical(cr, 236, 264, hex(0x8a5a2a), hex(0x4a2a10));
  // Wall sconce on the right: its flame is animated.
  cairo_rectangle(cr, 864, 300, 20, 40);
  // The bracket is centred on x 874, which is also the x of the first light of case 4.
  setColor(cr, hex(0xb08a40));
  cairo_fill(cr);
  rug(cr, 620, 640, 300, 80, hex(0x5a1a2a), hex(0xb08a4a));
  table(cr, 520, 520, 260, 100, hex(0x5a3418), hex(0x2a3a5a));
  armchair(cr, 90, 470, 170, 200, hex(0x6a2a1a));
  cl.put("globe-with-meridians", 960, 420, 90);
  cl.put("ladder", 980, 300, 200);
  cl.put("books", 640, 505, 70);
  cl.put("open-book", 740, 640, 64, 12);
  cl.put("scroll", 300, 700, 50, -20);
  cl.put("potted-plant", 470, 470, 80);
  cl.put("classical-building", 900, 150, 0);
}

// The view through the loading door is painted straight onto the wall, and the door frame and
// floor go over its edges afterwards. The frame must therefore stay behind the view in the order
// of calls.
void sceneWarehouse(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  wallPlanks(cr, 0, kTop, 1024, 500, hex(0x4a4a44), rng, 60);
  // Roof trusses and a big loading door open onto the rainy quay.
  for (double x = -40; x < 1100; x += 260) {
    // Each truss is a pair of beams rising from row 120 to row 20 and falling back within 260
    // pixels. Starting at -40 and ending past 1024 keeps the row unbroken at the picture's edges.
    beam(cr, x, 120, x + 130, 20, 22, hex(0x3a2e22));
    beam(cr, x + 130, 20, x + 260, 120, 22, hex(0x3a2e22));
  }
  beam(cr, -10, 120, 1034, 120, 28, hex(0x32281e));
  cairo_rectangle(cr, 560, 170, 300, 330);
  fillVertical(cr, 170, 500, hex(0x101828), hex(0x2a3446));
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, 560, 420 - i * 30);
    cairo_line_to(cr, 860, 430 - i * 28);
    cairo_set_source_rgba(cr, 0.4, 0.5, 0.6, 0.3);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  // A ship's hull and mast against the harbour lights.
  cairo_move_to(cr, 600, 440);
  cairo_line_to(cr, 840, 440);
  cairo_line_to(cr, 810, 480);
  cairo_line_to(cr, 630, 480);
  cairo_close_path(cr);
  setColor(cr, hex(0x0a0c12));
  cairo_fill(cr);
  // The mast needs no colour call, since the hull's dark colour is still the current source.
  cairo_rectangle(cr, 716, 300, 5, 140);
  cairo_fill(cr);
  // The lights are drawn after the ship, so some may fall on its mast. Drawing from rng moves its
  // sequence on: another light here would shift the random values that the later direct draws
  // receive.
  for (int i = 0; i < 6; ++i) {
    ellipse(cr, rng.range(580, 840), rng.range(380, 430), 2, 2);
    cairo_set_source_rgba(cr, 1, 0.8, 0.4, 0.9);
    cairo_fill(cr);
  }
  // The three bars surround the opening of 560 to 860 from outside, 14 pixels thick, and meet its
  // edges exactly.
  cairo_rectangle(cr, 546, 160, 14, 340);
  cairo_rectangle(cr, 860, 160, 14, 340);
  cairo_rectangle(cr, 546, 160, 328, 14);
  setColor(cr, hex(0x2a2218));
  cairo_fill(cr);
  floorPlanks(cr, 500, kBottom, hex(0x4a3a2a), rng, 700);
  // Stacks of crates, barrels, sacks and a hanging lamp.
  crate(cr, 250, 360, 140, 140, hex(0x8a6a3e));
  crate(cr, 270, 250, 110, 110, hex(0x7a5a32));
  crate(cr, 390, 400, 100, 100, hex(0x6a4e2a));
  crate(cr, 900, 380, 124, 120, hex(0x7a5a34));
  crate(cr, 910, 280, 96, 100, hex(0x8a6a3e));
  cairo_move_to(cr, 470, 0);
  cairo_line_to(cr, 470, 190);
  setColor(cr, hex(0x101010));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // The shade sits on the end of the cord at (470, 190). The first light of case 5 hangs 50 rows
  // below it at the same x.
  lampShade(cr, 470, 190, 70, 40, hex(0x3a4a3a));
  // Puddles under the leaks.
  for (auto [px, py] : {std::pair{420.0, 640.0}, {760.0, 700.0}, {600.0, 560.0}}) {
    // A flat ellipse, 90 across and 16 down from its centre, again with a low alpha so that the
    // planks stay visible.
    ellipse(cr, px, py, 90, 16);
    cairo_set_source_rgba(cr, 0.5, 0.6, 0.75, 0.3);
    cairo_fill(cr);
  }
  cl.put("anchor", 130, 300, 110, -10);
  cl.put("wood", 180, 560, 90);
  cl.put("fishing-pole", 990, 560, 120, 20);
  cl.put("bucket", 520, 520, 60);
  cl.put("ship", 700, 400, 0);
  cl.put("chains", 60, 200, 90);
  cl.put("oil-drum", 820, 560, 90);
  cl.put("package", 330, 560, 80);
}

// The fixed furniture is built up from the back: dresser and window against the tiles, then the
// sink unit, the range and finally the table in front.
void sceneKitchen(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  wallTiles(cr, 0, kTop, 1024, 480, hex(0xd8d0b8), hex(0x9a9080), 48);
  // Paints the upper wall over the tiles. kTop is negative, so the height of 150 - kTop covers the
  // upper margin as well as the first 150 window rows.
  cairo_rectangle(cr, 0, kTop, 1024, 150 - kTop);
  setColor(cr, hex(0x5a6a4a));
  cairo_fill(cr);
  floorChecker(cr, 480, kBottom, hex(0x2a2a2a), hex(0xc8c0a8), 540);
  // Dresser with plates, a window over the sink, the range with a hood.
  cairo_rectangle(cr, 240, 110, 200, 260);
  fillVertical(cr, 110, 370, hex(0x6a8a9a), hex(0x3a5a6a));
  // A plate has radius 18 around row 160 + 60r, so its lower edge is on row 178 for r = 0, just
  // above the shelf board on 180. Boards and plates share the step of 60 and have to be changed
  // together.
  for (int r = 0; r < 3; ++r) {
    cairo_rectangle(cr, 250, 180 + r * 60, 180, 6);
    setColor(cr, hex(0x2a3a44));
    cairo_fill(cr);
    for (int p = 0; p < 4; ++p) {
      ellipse(cr, 275 + p * 44, 160 + r * 60, 18, 18);
      // The gradient's centre is 3 pixels left of and 4 above the plate's own, which puts the
      // highlight towards the upper left and makes the plate look domed.
      fillRadial(cr, 272 + p * 44, 156 + r * 60, 20, hex(0xfafaf0), hex(0xb0b8c0));
      ellipse(cr, 275 + p * 44, 160 + r * 60, 10, 10);
      cairo_set_source_rgba(cr, 0.2, 0.35, 0.7, 0.6);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
  }
  nightWindow(cr, 660, 90, 200, 180, hex(0xe8e0d0), hex(0x1a2a4a), hex(0x4a5a7a), true, rng, 2, 2);
  cairo_rectangle(cr, 620, 330, 300, 150);
  fillVertical(cr, 330, 480, hex(0xe8e4dc), hex(0xa8a49c));
  cairo_rectangle(cr, 610, 320, 320, 16);
  setColor(cr, hex(0x6a5a4a));
  cairo_fill(cr);
  // Painted after the worktop because they overlap between x 880 and 930, and the range is to
  // stand in front.
  cairo_rectangle(cr, 880, 220, 144, 260);
  fillVertical(cr, 220, 480, hex(0x2a2a2a), hex(0x0a0a0a));
  // Kitchen table with the fruit bowl (animated) in the middle.
  table(cr, 400, 365, 300, 150, hex(0x8a5a2a), hex(0xe8e0d0));
  // Twelve stripes at a pitch of 25 fill the table's width of 300 exactly. Each is half the pitch
  // wide and partly transparent, so the pale cloth shows between and through them.
  for (int i = 0; i < 12; ++i) {
    cairo_rectangle(cr, 400 + i * 25, 367, 12.5, 56);
    cairo_set_source_rgba(cr, 0.7, 0.1, 0.1, 0.35);
    cairo_fill(cr);
  }
  cl.put("cooking", 950, 200, 80);
  cl.put("teapot", 460, 350, 60);
  cl.put("bread", 650, 350, 56);
  cl.put("chair", 330, 500, 150);
  // put keeps one entry per icon, so the second chair adds nothing to the recorded props.
  cl.put("chair", 770, 500, 150);
  cl.put("potted-plant", 760, 255, 60);
  cl.put("salt", 690, 312, 40);
  cl.put("milk-glass", 720, 305, 44);
  cl.put("basket", 120, 620, 90);
  cl.put("onion", 150, 560, 40);
  cl.put("garlic", 190, 580, 36);
}

// The bed is layered as headboard, cover and pillows; each overlaps the one before, so their order
// has to stay.
void sceneHotel(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  wallStripes(cr, 0, kTop, 1024, 480, hex(0x6a5a3a), hex(0x7a6a44, 0.7), 64);
  cairo_rectangle(cr, 0, 40, 1024, 10);
  setColor(cr, hex(0xc8a050));
  cairo_fill(cr);
  floorPlanks(cr, 480, kBottom, hex(0x5a3020), rng, 512);
  rug(cr, 512, 650, 420, 110, hex(0x2a2a5a), hex(0xc8a050));
  // Bed with a quilted cover and a headboard.
  roundRect(cr, 420, 240, 300, 150, 30);
  fillVertical(cr, 240, 390, hex(0x6a3a1a), hex(0x3a1a0a));
  roundRect(cr, 400, 350, 340, 160, 14);
  fillVertical(cr, 350, 510, hex(0xa03030), hex(0x601818));
  // The two pillows span 440 to 560 and 580 to 700, both within the cover's 400 to 740, and rise
  // 20 rows above its upper edge.
  for (int k = 0; k < 2; ++k) {
    roundRect(cr, 440 + k * 140, 330, 120, 46, 20);
    fillVertical(cr, 330, 376, hex(0xf8f0e0), hex(0xc8c0b0));
  }
  // Night stands with lamps, a mirror and a writing table.
  for (double x : {320.0, 750.0}) {
    cairo_rectangle(cr, x, 400, 80, 100);
    fillVertical(cr, 400, 500, hex(0x6a3a1a), hex(0x3a1a0a));
    cairo_rectangle(cr, x + 36, 330, 8, 70);
    setColor(cr, hex(0xc8a050));
    cairo_fill(cr);
    // The shades are centred on the stands at x + 40, that is 360 and 790. The first two lights of
    // case 7 use these same x values.
    lampShade(cr, x + 40, 300, 70, 40, hex(0xe8d8a8));
  }
  roundRect(cr, 110, 100, 130, 190, 60);
  fillVertical(cr, 100, 290, hex(0xd8b060), hex(0x8a6a2a));
  // The glass is inset by 12 pixels on all four sides, which leaves the gilt shape behind it
  // visible as the mirror's frame.
  roundRect(cr, 122, 112, 106, 166, 52);
  fillVertical(cr, 112, 278, hex(0xa8b8c8), hex(0x5a6a7a));
  desk(cr, 840, 400, 180, 130, hex(0x5a3018));
  nightWindow(cr, 860, 90, 130, 200, hex(0xd8c8a0), hex(0x0e1a3a), hex(0x3a2a5a), true, rng, 2, 3);
  curtain(cr, 830, 70, 50, 300, hex(0x2a4a2a), true);
  cl.put("bellhop-bell", 880, 385, 44);
  cl.put("luggage", 180, 560, 110);
  cl.put("bouquet", 950, 370, 60);
  cl.put("couch-and-lamp", 120, 420, 0);
  cl.put("door", 40, 300, 0);
  cl.put("coat", 600, 560, 0);
  cl.put("high-heeled-shoe", 300, 700, 50, -10);
  cl.put("wine-glass", 800, 395, 0);
}

// The wall planks run over the whole height here, and the ceiling, window, seats and floor are
// painted over them. The landscape comes before the window frame and the curtains, which cover its
// edges.
void sceneTrain(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  wallPlanks(cr, 0, kTop, 1024, kBottom, hex(0x5a2e1a), rng, 80);
  cairo_rectangle(cr, 0, kTop, 1024, 60 - kTop);
  fillVertical(cr, kTop, 60, hex(0xd8c8a0), hex(0xa89870));
  // Wide window with the night landscape rushing past.
  cairo_rectangle(cr, 300, 110, 520, 250);
  fillVertical(cr, 110, 360, hex(0x0a1430), hex(0x2a3050));
  // The stars stay above row 260, while the ridge of the hills painted next does not rise above
  // row 274.
  for (int i = 0; i < 60; ++i) {
    ellipse(cr, rng.range(300, 820), rng.range(110, 260), 1, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, rng.range(0.2, 0.8));
    cairo_fill(cr);
  }
  // The outline starts at the lower left corner of the glass, follows the ridge in steps of 20 and
  // closes along the bottom. The sine gives 20 rows either way and the jitter 6, so the ridge
  // keeps between rows 274 and 326.
  cairo_move_to(cr, 300, 360);
  for (double x = 300; x <= 820; x += 20)
    cairo_line_to(cr, x, 300 + 20 * std::sin(x / 40.0) + rng.range(-6, 6));
  cairo_line_to(cr, 820, 360);
  cairo_close_path(cr);
  setColor(cr, hex(0x060a14));
  cairo_fill(cr);
  // A streak may start at x 800 and be 80 long, so it can reach 880, beyond the glass that ends at
  // 820. The right-hand seat, painted later over 820 to 1000, hides that part.
  for (int i = 0; i < 8; ++i) {
    cairo_move_to(cr, rng.range(300, 800), rng.range(320, 350));
    cairo_rel_line_to(cr, rng.range(30, 80), 0);
    cairo_set_source_rgba(cr, 1, 0.8, 0.4, 0.4);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
  // A stroke is centred on its path, so of the 18 pixels 9 lie over the glass and 9 over the wall.
  // That covers the seam between the landscape and the planks.
  cairo_set_line_width(cr, 18);
  roundRect(cr, 300, 110, 520, 250, 26);
  setColor(cr, hex(0x3a1e0e));
  cairo_stroke(cr);
  // Luggage racks, two bench seats facing each other, a fold-down table.
  cairo_rectangle(cr, 240, 60, 640, 12);
  // This colour stays the current source for the bars and the lower rail as well, so a colour
  // change in between would affect them too.
  setColor(cr, hex(0xb09050));
  cairo_fill(cr);
  for (double x = 250; x < 880; x += 18) {
    cairo_rectangle(cr, x, 72, 3, 24);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 240, 94, 640, 6);
  cairo_fill(cr);
  for (double x : {60.0, 820.0}) {
    roundRect(cr, x, 230, 180, 380, 24);
    fillVertical(cr, 230, 610, hex(0x2a5a3a), hex(0x143020));
    for (int k = 0; k < 3; ++k) {
      cairo_rectangle(cr, x + 14, 260 + k * 100, 152, 4);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
      cairo_fill(cr);
    }
  }
  // Headrest cloths, buttoned backs and armrests of the two seats.
  for (double x : {60.0, 820.0}) {
    // The cloth is centred on the seat: 34 + 112 / 2 is 90, half of the seat's width of 180.
    roundRect(cr, x + 34, 244, 112, 46, 8);
    fillVertical(cr, 244, 290, hex(0xf4eedc), hex(0xc8bea4));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) {
        // The columns stand at x + 50, x + 90 and x + 130, centred on the seat like the headrest
        // cloth, in rows 330 and 400.
        ellipse(cr, x + 50 + i * 40, 330 + j * 70, 3, 3);
        setColor(cr, hex(0x0a2012));
        cairo_fill(cr);
      }
    // The armrest goes on the side facing the middle of the compartment. For the seat at 60 it
    // spans 210 to 246, and for the one at 820 it spans 814 to 850, so both reach 6 pixels past
    // the seat.
    roundRect(cr, x + (x < 500 ? 150 : -6), 440, 36, 120, 12);
    fillVertical(cr, 440, 560, hex(0x6a3a1a), hex(0x3a1a0a));
  }
  // Curtains drawn back at the sides of the window.
  curtain(cr, 262, 96, 70, 290, hex(0x7a2020), true);
  curtain(cr, 788, 96, 70, 290, hex(0x7a2020), false);
  // Suitcases on the luggage rack, their handles over the rail.
  for (auto [x, w, col] : {std::tuple{250.0, 110.0, 0x5a3a1e}, {520, 90, 0x2a3a5a}, {760, 100, 0x6a2a1a}}) {
    // The first element of the list fixes the tuple type as two doubles and an int, and the whole
    // numbers in the others convert to it. The case ends on row 62 and the rack's rail starts on
    // 60, so it overlaps the rail by 2 rows.
    roundRect(cr, x, 22, w, 40, 6);
    fillVertical(cr, 22, 62, hex(col).lighter(0.15), hex(col).darker(0.3));
    // The straps scale with the case: for the one at 250 with width 110 they start at 277.5 and
    // 327.
    for (double sx : {x + w * 0.25, x + w * 0.7}) {
      cairo_rectangle(cr, sx, 22, 5, 40);
      setColor(cr, hex(0x2a1a0a, 0.7));
      cairo_fill(cr);
    }
  }
  // Brass wall lamps beside the window.
  for (double x : {250.0, 870.0}) {
    // The stems stand at x 250 and 870, the same x values as the second and third lights of case
    // 8.
    cairo_rectangle(cr, x - 3, 160, 6, 40);
    setColor(cr, hex(0xc8a050));
    cairo_fill(cr);
    lampShade(cr, x, 130, 44, 34, hex(0xf0d8a0));
  }
  // The floor is painted after the seats on purpose of depth: they reach row 610, and the floor
  // from row 600 covers their lowest 10 rows.
  cairo_rectangle(cr, 0, 600, 1024, kBottom - 600);
  fillVertical(cr, 600, kBottom, hex(0x3a2418), hex(0x1a0e08));
  rug(cr, 520, 690, 300, 50, hex(0x5a1a1a), hex(0xa08040));
  // The fold-down table hangs from a bracket under the window.
  cairo_move_to(cr, 440, 360);
  // The tip at (520, 404) lies under the middle of the table, which is painted next from row 400
  // and covers it.
  cairo_line_to(cr, 520, 404);
  cairo_line_to(cr, 600, 360);
  cairo_set_line_width(cr, 5);
  setColor(cr, hex(0xb09050));
  cairo_stroke(cr);
  table(cr, 420, 400, 200, 200, hex(0x6a3a1a), hex(0xe8e0c8));
  cl.put("luggage", 400, 50, 80);
  cl.put("briefcase", 700, 50, 70);
  cl.put("coffee", 470, 380, 44);
  cl.put("newspaper", 560, 386, 50, 6);
  cl.put("ticket", 600, 395, 34, -10);
  cl.put("railway-car", 160, 680, 0);
  cl.put("womans-hat", 150, 220, 70);
  cl.put("coat", 900, 200, 90);
}

// The wall and columns come first, then the cornice band over the top of both the wall and the
// column heads, and the floor from row 470. The rope and the display case stand on the floor and
// so follow it.
void sceneMuseum(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  cairo_rectangle(cr, 0, kTop, 1024, 470 - kTop);
  fillVertical(cr, kTop, 470, hex(0x6a5a4a), hex(0x4a3a2e));
  // Columns, framed paintings, display cases on a marble floor.
  for (double x : {270.0, 620.0, 960.0}) {
    cairo_rectangle(cr, x - 30, 40, 60, 430);
    // The gradient runs across the column, dark at both edges and light in the middle, which makes
    // a flat rectangle look round. Its coordinates are absolute, so it has to be built anew for
    // each column's x.
    cairo_pattern_t* p = cairo_pattern_create_linear(x - 30, 0, x + 30, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.5, 0.45);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.9, 0.86, 0.8);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.5, 0.45, 0.4);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the pattern while it is the source. This call gives
    // up the one from the create call, which would otherwise leak.
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, x - 40, 30, 80, 20);
    cairo_rectangle(cr, x - 40, 450, 80, 20);
    setColor(cr, hex(0xc8c0b0));
    cairo_fill(cr);
  }
  painting(cr, 360, 110, 180, 140, hex(0xc8a040), rng, Motif::Portrait);
  painting(cr, 700, 90, 170, 130, hex(0xc8a040), rng, Motif::StillLife);
  cairo_rectangle(cr, 0, kTop, 1024, 30 - kTop);
  setColor(cr, hex(0x3a2a1e));
  cairo_fill(cr);
  floorChecker(cr, 470, kBottom, hex(0xd8d0c0), hex(0x8a8070), 600);
  // Velvet rope between brass posts.
  for (double x : {330.0, 560.0}) {
    // The posts end on row 490, 20 rows below the floor line, so they stand a little in front of
    // the wall.
    cairo_rectangle(cr, x, 380, 8, 110);
    setColor(cr, hex(0xc8a040));
    cairo_fill(cr);
  }
  cairo_move_to(cr, 334, 392);
  // The rope runs between the posts' centres, 334 and 564. A curve does not reach its control
  // points: with ends on row 392 and controls on 440 its lowest point is 0.25 * 392 + 0.75 * 440 =
  // 428.
  cairo_curve_to(cr, 400, 440, 490, 440, 564, 392);
  setColor(cr, hex(0x8a1a2a));
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  // Glass display case (empty: the stolen piece) and a pedestal with a bust.
  cairo_rectangle(cr, 720, 430, 200, 160);
  fillVertical(cr, 430, 590, hex(0x4a3020), hex(0x2a180c));
  cairo_rectangle(cr, 730, 330, 180, 100);
  cairo_set_source_rgba(cr, 0.7, 0.85, 0.9, 0.22);
  // The preserving fill keeps the rectangle as the current path, so the stroke below can outline
  // the same glass without building it again.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_rectangle(cr, 90, 400, 110, 190);
  fillVertical(cr, 400, 590, hex(0xe8e0d0), hex(0x8a8478));
  cl.put("moai", 145, 350, 100);
  // Being of size 0, this entry does not claim the icon. The amphora of size 70 in moreClutter can
  // therefore still be recorded for this room.
  cl.put("amphora", 480, 520, 0);
  cl.put("classical-building", 1000, 600, 0);
  cl.put("dinosaur", 470, 300, 0);
  cl.put("framed-picture", 200, 160, 90);
  cl.put("potted-plant", 990, 520, 90);
  cl.put("motorway", 20, 20, 0);
}

// The roller door is painted before the car and the pegboard before the workbench and spanners,
// since the later shapes stand or hang in front of them.
void sceneGarage(Context& ctx, Surface& s, Rng& rng, Clutter& cl) {
  cairo_t* cr = s.cr();
  wallBricks(cr, 0, kTop, 1024, 480, hex(0x6a5a4a), hex(0x3a342c), rng, 64, 24);
  // Pegboard with tools, a roller door, oil-stained concrete.
  cairo_rectangle(cr, 260, 90, 300, 200);
  setColor(cr, hex(0x8a6a3a));
  cairo_fill(cr);
  // The holes start 14 pixels inside the board and repeat every 18, which gives 11 rows of 16. The
  // last ones are at x 544 and row 284, still on a board that ends at 560 and 290.
  for (double y = 104; y < 290; y += 18)
    for (double x = 274; x < 560; x += 18) {
      ellipse(cr, x, y, 2, 2);
      setColor(cr, hex(0x3a2a14));
      cairo_fill(cr);
    }
  cairo_rectangle(cr, 620, 60, 400, 420);
  setColor(cr, hex(0x5a6068));
  cairo_fill(cr);
  for (double y = 70; y < 480; y += 22) {
    cairo_rectangle(cr, 620, y, 400, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 480, 1024, kBottom - 480);
  fillVertical(cr, 480, kBottom, hex(0x4a4a4c), hex(0x6a6a6a));
  // These older stains vary with the seed, while the fresh one below has fixed numbers and so
  // keeps its place.
  for (int i = 0; i < 6; ++i) {
    ellipse(cr, rng.range(300, 900), rng.range(540, 740), rng.range(30, 90), rng.range(8, 20));
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.08, 0.35);
    cairo_fill(cr);
  }
  // A fresh oil stain with a rainbow sheen.
  ellipse(cr, 520, 700, 110, 24);
  cairo_set_source_rgba(cr, 0.04, 0.04, 0.06, 0.55);
  cairo_fill(cr);
  ellipse(cr, 500, 696, 50, 9);
  cairo_set_source_rgba(cr, 0.4, 0.3, 0.6, 0.25);
  cairo_fill(cr);
  // Wall shelves stocked with cans and bottles.
  for (double y : {170.0, 280.0, 390.0}) {
    // The step to the next can is at least 30 and a can is at most 30 wide, so neighbours do not
    // overlap. The step is drawn after the can's own random values, because the loop's increment
    // runs after its body.
    for (double x = 30; x < 220; x += rng.range(30, 44)) {
      // A can is at most 56 tall and the shelves are 110 apart, so its top stays clear of the
      // board above.
      double ch = rng.range(34, 56), cw = rng.range(20, 30);
      static const uint32_t cans[] = {0xb03020, 0x2a5a9a, 0xd8a020, 0x3a7a3a, 0x8a8a8a};
      // The upper bound 4 is the last index of the five colours and has to grow with the table.
      Rgba col = hex(cans[rng.irange(0, 4)]);
      cairo_rectangle(cr, x, y - ch, cw, ch);
      cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + cw, 0);
      cairo_pattern_add_color_stop_rgb(p, 0, col.r * 0.5, col.g * 0.5, col.b * 0.5);
      // Brightening by 1.2 can pass full intensity: the red of 0xd8a020 is 216 / 255 = 0.847 and
      // would become 1.016, so each channel is capped at 1.
      cairo_pattern_add_color_stop_rgb(p, 0.4, std::min(1.0, col.r * 1.2), std::min(1.0, col.g * 1.2),
                                       std::min(1.0, col.b * 1.2));
      cairo_pattern_add_color_stop_rgb(p, 1, col.r * 0.45, col.g * 0.45, col.b * 0.45);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      // The label's place follows the can's height: on a can 40 tall it covers the band from 26 to
      // 14 pixels above the shelf.
      cairo_rectangle(cr, x + 2, y - ch * 0.65, cw - 4, ch * 0.3);
      cairo_set_source_rgba(cr, 0.95, 0.92, 0.85, 0.7);
      cairo_fill(cr);
    }
    cairo_rectangle(cr, 16, y, 216, 10);
    fillVertical(cr, y, y + 10, hex(0x8a7a5a), hex(0x4a3a24));
  }
  // A car under a dust cover, its wheels showing below the hem.
  for (double x : {690.0, 900.0}) {
    // The wheels are painted before the cover. They span rows 600 to 680 and the hem hangs near
    // row 640, so about their lower half stays visible.
    ellipse(cr, x, 640, 44, 40);
    setColor(cr, hex(0x141416));
    cairo_fill(cr);
    ellipse(cr, x, 640, 20, 18);
    setColor(cr, hex(0x8a8a90));
    cairo_fill(cr);
  }
  // The outline goes from the left end of the hem over bonnet, roof and back to the right end at
  // (1000, 640). The loop then brings it back along the hem before it is closed.
  cairo_move_to(cr, 620, 640);
  cairo_curve_to(cr, 610, 560, 650, 540, 700, 530);
  cairo_curve_to(cr, 730, 470, 770, 450, 820, 452);
  cairo_curve_to(cr, 880, 454, 910, 500, 930, 530);
  cairo_curve_to(cr, 990, 540, 1010, 580, 1000, 640);
  // Ten scallops of 38 pixels cover the 380 from 1000 back to 620, so the last one ends exactly at
  // the starting point. With its controls on row 626, each rises 10.5 pixels above row 640.
  for (double x = 1000; x > 620; x -= 38) cairo_curve_to(cr, x - 10, 626, x - 28, 626, x - 38, 640);
  cairo_close_path(cr);
  fillVertical(cr, 450, 640, hex(0x6a7a6a), hex(0x34403a));
  for (double x : {700.0, 760.0, 840.0, 920.0}) {
    // The folds start lower the further they are from the roof at x 820: at 840 on row 478, at 700
    // on row 518. This keeps their upper ends near the curve of the cover.
    cairo_move_to(cr, x, 470 + std::abs(x - 820) * 0.4);
    cairo_curve_to(cr, x + 10, 540, x - 6, 590, x + 4, 632);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  // Workbench with a vice, and spanners hanging on the pegboard.
  table(cr, 250, 330, 330, 150, hex(0x6a4a2a));
  cairo_rectangle(cr, 262, 310, 40, 22);
  cairo_rectangle(cr, 276, 300, 12, 12);
  setColor(cr, hex(0x3a4a5a));
  cairo_fill(cr);
  for (int k = 0; k < 5; ++k) {
    // The spanners grow by 8 pixels each, from 50 to 82. The longest ends on row 282, which keeps
    // it on the pegboard that ends on 290.
    double x = 400 + k * 26, len = 50 + k * 8;
    cairo_move_to(cr, x, 200);
    cairo_line_to(cr, x, 200 + len);
    cairo_set_line_width(cr, 6);
    // The cap style is part of the drawing state and also applies to later strokes, until the
    // cairo_restore in paintRoom drops it.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex(0xa8acb4));
    cairo_stroke(cr);
    ellipse(cr, x, 200, 7, 7);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, 512, 0);
  cairo_line_to(cr, 512, 160);
  setColor(cr, hex(0x101010));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // The shade hangs at the end of the cord on x 512, as does the first light of case 10.
  lampShade(cr, 512, 160, 90, 40, hex(0x3a6a3a));
  cl.put("oil-drum", 120, 430, 110);
  cl.put("fuel-pump", 90, 560, 0);
  cl.put("hammer-and-wrench", 330, 160, 70, -20);
  cl.put("carpentry-saw", 450, 150, 80, 10);
  cl.put("toolbox", 320, 315, 60);
  cl.put("nut-and-bolt", 460, 320, 34);
  cl.put("wheel", 180, 640, 110);
  cl.put("gear", 540, 310, 40);
}

}  // namespace

namespace {

// The wood of the shelves and the cloth of the seats the scene painter adds for its surfaces.
Rgba shelfWood(int c) {
  static const uint32_t wood[10] = {0x5a3418, 0x5a3a1e, 0x4a3a2e, 0x4a2a14, 0x6a5a3a,
                                    0x8a6a4a, 0x5a3018, 0x6a3a1a, 0x6a5a4a, 0x7a7a80};
  // Clamping keeps the index inside the table for any number: 0 gives the first wood and 12 the
  // last.
  return hex(wood[std::clamp(c, 1, 10) - 1]);
}
// The wood of an open drawer: that of the room's desk or dresser.
Rgba drawerWood(int c) {
  // Cases 6 and 7 have their own wood, and all other numbers share the last one, so no index needs
  // guarding.
  return c == 6 ? hex(0x4a6a7a) : c == 7 ? hex(0x5a3018) : hex(0x6a3a1c);
}

Rgba seatCloth(int c) {
  static const uint32_t cloth[10] = {0x2a4a3a, 0x6a2a1a, 0x3a3a4a, 0x6a2a1a, 0x4a3a2a,
                                     0x7a5a3a, 0x7a2030, 0x2a5a3a, 0x8a1a2a, 0x3a3a40};
  // The same clamp as in shelfWood: numbers outside 1..10 take the nearest end of the table.
  return hex(cloth[std::clamp(c, 1, 10) - 1]);
}

// A wall shelf on two brackets whose top board lies on row y (cairo pixels, y down).
void paintShelf(cairo_t* cr, double x0, double x1, double y, Rgba wood) {
  // Both brackets are 6 wide and inset by 14: the right one spans x1 - 20 to x1 - 14. They begin
  // on y + 8 so that the board, painted last and 9 rows high, covers their upper edge.
  for (double bx : {x0 + 14, x1 - 20}) {
    cairo_move_to(cr, bx, y + 8);
    cairo_line_to(cr, bx + 6, y + 8);
    cairo_line_to(cr, bx + 6, y + 30);
    cairo_close_path(cr);
    fillVertical(cr, y, y + 30, wood.darker(0.2), wood.darker(0.55));
  }
  // Shadow the shelf throws on the wall below it.
  cairo_rectangle(cr, x0 - 4, y + 8, x1 - x0 + 8, 10);
  // The shadow fades from 0.35 to nothing within 10 rows. It is painted over the brackets, which
  // darkens them just under the board.
  fillVertical(cr, y + 8, y + 18, {0, 0, 0, 0.35}, {0, 0, 0, 0});
  roundRect(cr, x0 - 6, y, x1 - x0 + 12, 9, 2);
  fillVertical(cr, y, y + 9, wood.lighter(0.3), wood.darker(0.35));
}

// A padded bench whose cushion top lies on row y.
void paintSeat(cairo_t* cr, double x0, double x1, double y, Rgba cloth, Rgba wood) {
  // Legs, ground shadow, frame and cushion follow each other from bottom to top, each hiding the
  // upper end of what came before. The legs reach from y + 20 to y + 46 and the frame covers their
  // first 4 rows.
  for (double lx : {x0 + 8, x1 - 16}) {
    cairo_rectangle(cr, lx, y + 20, 8, 26);
    fillVertical(cr, y + 20, y + 46, wood.darker(0.2), wood.darker(0.6));
  }
  ellipse(cr, (x0 + x1) / 2, y + 48, (x1 - x0) / 2, 5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_fill(cr);
  roundRect(cr, x0 - 4, y + 12, x1 - x0 + 8, 12, 3);
  fillVertical(cr, y + 12, y + 24, wood.lighter(0.1), wood.darker(0.4));
  // The cushion starts one row above y and is rounded, and it reaches 6 pixels past x0 and x1,
  // slightly more than the frame's 4.
  roundRect(cr, x0 - 6, y - 1, x1 - x0 + 12, 16, 7);
  fillVertical(cr, y - 1, y + 15, cloth.lighter(0.25), cloth.darker(0.3));
}

// A drawer pulled open whose floor lies on row y: its dark inside, its sides and its front with a
// handle. The clutter painter draws the front again over what stands in it.
void paintDrawer(cairo_t* cr, double x0, double x1, double y, Rgba wood) {
  using qbdata::kDrawerFrontAbove, qbdata::kDrawerFrontBelow, qbdata::kDrawerFrontPast;
  // The dark inside reaches down as far as the front does, so no wall shows between them. What is
  // seen of it are the rows above the front's upper edge.
  cairo_rectangle(cr, x0 - 4, y - 32, x1 - x0 + 8, 32 + kDrawerFrontBelow);
  fillVertical(cr, y - 32, y, wood.darker(0.75), wood.darker(0.55));
  for (double sx : {x0 - 8.0, x1 + 2.0}) {
    cairo_rectangle(cr, sx, y - 30, 6, 30 + kDrawerFrontBelow);
    fillVertical(cr, y - 30, y, wood.darker(0.3), wood.darker(0.5));
  }
  // The front's measures come from constants in qbdata rather than from numbers here. Use them for
  // any change, so that this front keeps matching the one drawn again over the drawer's contents.
  const double fx = x0 - kDrawerFrontPast, fw = x1 - x0 + 2 * kDrawerFrontPast;
  const double fy = y - kDrawerFrontAbove, fh = kDrawerFrontAbove + kDrawerFrontBelow;
  cairo_rectangle(cr, fx, fy, fw, fh);
  fillVertical(cr, fy, fy + fh, wood.lighter(0.1), wood.darker(0.3));
  // Inset by 0.75, half of the line width of 1.5, so the whole outline falls inside the front.
  cairo_rectangle(cr, fx + 0.75, fy + 0.75, fw - 1.5, fh - 1.5);
  cairo_set_source_rgba(cr, 0.08, 0.04, 0.02, 0.6);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  ellipse(cr, fx + fw / 2, fy + fh / 2, 5, 3.5);
  setColor(cr, hex(0xd8b060));
  cairo_fill(cr);
}

// The ceiling above the window: a darker band of the wall with a moulding where they meet.
// At a scale of 2 the wall's colour is the mean of the block the 1x pixel covers.
void paintCeiling(Surface& s, int c, int scale) {
  if (c == 3) return;  // the street's sky goes on up
  cairo_t* cr = s.cr();
  cairo_save(cr);
  // Works from the top row of the whole picture, margin included, instead of from the window's
  // top. Resetting the matrix makes this independent of what the caller had set, and the save and
  // restore give it back.
  cairo_identity_matrix(cr);
  Rgba wall{0, 0, 0, 1};
  // Reads the finished picture 4 rows below the window's top at mid width, so the room has to be
  // painted before. At scale 1 this is one pixel; at scale 2 it sums the four at columns 1024 and
  // 1025.
  for (int y = 0; y < scale; ++y)
    for (int x = 0; x < scale; ++x) {
      const uint32_t v = s.pixel(512 * scale + x, (kSceneMargin + 4) * scale + y);
      wall.r += ((v >> 16) & 0xff) / 255.0, wall.g += ((v >> 8) & 0xff) / 255.0, wall.b += (v & 0xff) / 255.0;
    }
  // Turns the sum into a mean. The context is scaled only now because the pixel reads above use
  // real picture pixels, while the shapes below are given in 1x units.
  if (scale != 1) {
    wall.r /= scale * scale, wall.g /= scale * scale, wall.b /= scale * scale;
    cairo_scale(cr, scale, scale);
  }
  // The band ends 8 rows above the window's top edge and the moulding starts 10 above it. The
  // overlap of 2 rows leaves no gap between them.
  cairo_rectangle(cr, 0, 0, 1024, kSceneMargin - 8);
  fillVertical(cr, 0, kSceneMargin - 8, wall.darker(0.55), wall.darker(0.3));
  cairo_rectangle(cr, 0, kSceneMargin - 10, 1024, 8);
  fillVertical(cr, kSceneMargin - 10, kSceneMargin - 2, wall.lighter(0.25), wall.darker(0.4));
  cairo_restore(cr);
}

}  // namespace

// Where each scene's light comes from, in the scene's own cairo pixels (y down, window rows 0..768).
SceneLighting lightingOf(int c) {
  // The first two numbers of each light are its position and are tied by hand to what the scene
  // functions paint. If a lamp or window moves there, its light has to be moved here too.
  switch (c) {
    case 1:
      // The first light hangs below the reading lamp at x 669, and the second lies near the middle
      // of the window, which spans 790 to 950.
      return {{{669, 380, 360, hex(0xffc070), 1.0},
               {870, 240, 260, hex(0x8aa0ff), 0.5},
               {300, 200, 260, hex(0xffb060), 0.45}},
              hex(0x4a3a40),
              0.55,
              1001};
    case 2:
      // The second light has the centre of the round window, (512, 200).
      return {{{638, 330, 380, hex(0xffb050), 1.1}, {512, 200, 180, hex(0x8090ff), 0.4}},
              hex(0x3a2e34),
              0.6,
              1002};
    case 3:
      return {{{300, 230, 330, hex(0xffc070), 1.1},
               {150, 180, 240, hex(0xffa040), 0.6},
               {590, 380, 240, hex(0x7090c0), 0.3}},
              hex(0x30384c),
              0.65,
              1003};
    case 4:
      // The third light is centred on the clock's dial at (388, 300).
      return {{{874, 282, 300, hex(0xffb050), 1.0},
               {640, 470, 300, hex(0xffc880), 0.7},
               {388, 300, 140, hex(0xffe0a0), 0.3}},
              hex(0x3a3a38),
              0.6,
              1004};
    case 5:
      // The second light lies close to the middle of the loading door, whose centre is (710, 335).
      return {{{470, 240, 400, hex(0xffc070), 1.1},
               {710, 330, 280, hex(0x6080b0), 0.5},
               {300, 560, 300, hex(0xffd8a0), 0.35}},
              hex(0x464c58),
              0.55,
              1005};
    case 6:
      // The second light is the window's centre: 660 + 200 / 2 and 90 + 180 / 2.
      return {{{546, 280, 420, hex(0xffd090), 1.0}, {760, 180, 200, hex(0x8090d0), 0.4}},
              hex(0x5a5048),
              0.5,
              1006};
    case 7:
      return {{{360, 340, 280, hex(0xffc880), 0.9},
               {790, 340, 280, hex(0xffc880), 0.9},
               {925, 190, 200, hex(0x8090e0), 0.4}},
              hex(0x3e3440),
              0.55,
              1007};
    case 8:
      return {{{520, 90, 440, hex(0xffd090), 1.0},
               {250, 170, 260, hex(0xffc880), 0.7},
               {870, 170, 260, hex(0xffc880), 0.7},
               {520, 500, 320, hex(0xffd8a0), 0.5},
               {560, 240, 260, hex(0x7080c0), 0.4}},
              hex(0x5a4a44),
              0.5,
              1008};
    case 9:
      // The first two lights share the x of the paintings' middles, 360 + 180 / 2 and 700 + 170 /
      // 2. The third is the centre of the glass case.
      return {{{450, 140, 260, hex(0xffe0b0), 0.9},
               {785, 160, 260, hex(0xffe0b0), 0.9},
               {820, 380, 240, hex(0xa0c0ff), 0.5}},
              hex(0x3e3a3a),
              0.6,
              1009};
    default:
      // Serves case 10 and also any number outside 1..10, in step with the default branch of
      // paintRoom, which paints the garage.
      return {{{512, 260, 460, hex(0xffe0a0), 1.2},
               {130, 280, 260, hex(0xfff0d0), 0.6},
               {820, 400, 300, hex(0x90a0c0), 0.5},
               {520, 620, 340, hex(0xffe8c0), 0.4}},
              hex(0x5a5a60),
              0.5,
              1010};
  }
  return {};
}

// Paints one room and returns the props recorded for it; the props themselves are not painted
// here. The surface has to hold 1024 columns and the 768 window rows with a margin above and
// below, all times the scale.
std::vector<PropKind> paintRoom(Context& ctx, int c, Surface& s, int scale) {
  // The seed depends on the case alone and not on the scale, so the 1x and 2x pictures start from
  // the same random sequence and show the same room.
  Rng rng(hashName("scene") + static_cast<uint64_t>(c));
  Clutter cl(ctx, c);
  cairo_t* cr = s.cr();
  cairo_save(cr);
  // The scale comes before the translation, so the margin is counted in 1x units. At a scale of 2
  // the window's top lands 2 * kSceneMargin rows down.
  if (scale != 1) cairo_scale(cr, scale, scale);
  // The room is painted in window rows; the walls and floors reach on into the drag margins.
  cairo_translate(cr, 0, kSceneMargin);
  switch (c) {
    case 1:
      sceneStudy(ctx, s, rng, cl);
      break;
    case 2:
      sceneAttic(ctx, s, rng, cl);
      break;
    case 3:
      sceneStreet(ctx, s, rng, cl);
      break;
    case 4:
      sceneLibrary(ctx, s, rng, cl);
      break;
    case 5:
      sceneWarehouse(ctx, s, rng, cl);
      break;
    case 6:
      sceneKitchen(ctx, s, rng, cl);
      break;
    case 7:
      sceneHotel(ctx, s, rng, cl);
      break;
    case 8:
      sceneTrain(ctx, s, rng, cl);
      break;
    case 9:
      sceneMuseum(ctx, s, rng, cl);
      break;
    default:
      sceneGarage(ctx, s, rng, cl);
      break;
  }
  // Runs after the scene function so that a size given there takes precedence over the one in the
  // shared table.
  moreClutter(cl, c);
  // The shelves and seats the surfaces table adds to the furniture.
  for (const auto& f : ctx.tables.surfaces) {
    // The table holds the surfaces of all rooms; bunch tells which case a surface belongs to.
    if (f.bunch != c) continue;
    // The table counts y upwards from the window's bottom and cairo downwards from its top. An
    // f.y0 of 368 thus becomes row 400.
    const double y = 768 - f.y0;
    if (f.kind == qbdata::SupportSurface::Kind::Shelf)
      paintShelf(cr, f.x0, f.x1, y, shelfWood(c));
    else if (f.kind == qbdata::SupportSurface::Kind::Seat)
      paintSeat(cr, f.x0, f.x1, y, seatCloth(c), shelfWood(c));
    else if (f.kind == qbdata::SupportSurface::Kind::Drawer)
      paintDrawer(cr, f.x0, f.x1, y, drawerWood(c));
  }
  cairo_restore(cr);
  // Comes last because it samples the painted wall, and because it has to cover whatever the room
  // has painted into the upper margin.
  paintCeiling(s, c, scale);
  return cl.kinds;
}

namespace {

// Chalk outline of the victim with two evidence markers, at `scale` times the size.
void paintCaseFigure(Context& ctx, int c, int scale) {
  Surface s(240 * scale, 130 * scale);
  cairo_t* cr = s.cr();
  // Seeded by the case alone, so both scales get the same pose. Further random values should be
  // drawn after the existing ones, or the poses change.
  Rng rng(hashName("figure") + static_cast<uint64_t>(c));
  if (scale != 1) cairo_scale(cr, scale, scale);
  cairo_translate(cr, 120, 65);
  cairo_scale(cr, 1, 0.55);  // lying on the floor, seen from above at an angle
  // Cairo applies the transformation set last to the points first: the figure is turned in its own
  // plane and then flattened. The other order would tilt an already flattened figure.
  cairo_rotate(cr, rng.range(-0.3, 0.3));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Drawn once, before the outline is built, because outline runs twice and both passes need the
  // same pose.
  double arm = rng.range(-0.6, 0.6), leg = rng.range(-0.3, 0.4);
  // Rebuilds the whole path on each call, since a stroke uses the path up. The first stroke lays a
  // wide dark edge and the second a chalk line half as wide on top.
  auto outline = [&] {
    cairo_new_path(cr);
    cairo_arc(cr, -78, -6, 20, 0, 2 * M_PI);  // head
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -58, -18);
    // A larger arm value lowers this arm, and the other one below is shifted the opposite way, so
    // both move towards the body. At 0.6 the hand here goes from -78 to -66 and the other from 62
    // to 50.
    cairo_curve_to(cr, -30, -60 + arm * 30, -10, -90 + arm * 20, 8, -78 + arm * 20);  // raised arm
    cairo_curve_to(cr, 0, -50, -10, -30, 10, -24);
    cairo_line_to(cr, 40, -24);
    // The leg value works in the same way: at 0.4 this foot moves from -40 to -28 and the other
    // from 50 to 42, which brings the legs closer together.
    cairo_curve_to(cr, 70, -40 + leg * 20, 96, -56 + leg * 30, 108, -40 + leg * 30);  // leg
    cairo_curve_to(cr, 96, -20, 70, -6, 60, 0);
    cairo_curve_to(cr, 84, 14, 104, 36 - leg * 20, 100, 50 - leg * 20);
    cairo_curve_to(cr, 76, 40, 56, 26, 34, 24);
    cairo_line_to(cr, 8, 24);
    cairo_curve_to(cr, -10, 44, -30, 70 - arm * 20, -44, 62 - arm * 20);  // other arm
    cairo_curve_to(cr, -40, 40, -50, 20, -58, 8);
    cairo_close_path(cr);
  };
  outline();
  cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
  cairo_set_line_width(cr, 9);
  cairo_stroke(cr);
  outline();
  cairo_set_source_rgba(cr, 0.97, 0.97, 0.92, 0.95);
  // The flattening also acts on the pen, so a line running across is thinner than one running
  // down, as suits a mark on the floor.
  cairo_set_line_width(cr, 4.5);
  cairo_stroke(cr);
  // The markers stand upright, so the turn and flattening must not apply to them. The reset also
  // drops the picture's scale and origin, so the scale is set again and positions count from the
  // upper left corner.
  cairo_identity_matrix(cr);
  if (scale != 1) cairo_scale(cr, scale, scale);
  // Yellow evidence tents.
  for (int k = 0; k < 2; ++k) {
    // The markers stand in opposite corners of the 240 by 130 picture, the first at the lower left
    // and the second at the upper right.
    double x = k == 0 ? 30 : 210, y = k == 0 ? 100 : 34;
    cairo_move_to(cr, x - 11, y + 12);
    cairo_line_to(cr, x, y - 12);
    cairo_line_to(cr, x + 11, y + 12);
    cairo_close_path(cr);
    fillVertical(cr, y - 12, y + 12, hex(0xffd030), hex(0xc09010));
    TextStyle t;
    t.family = "Liberation Sans";
    t.size = 12;
    t.fill = hex(0x202020);
    drawText(cr, std::to_string(k + 1), x, y + 4, t);
  }
  // The play areas lay the picture's centre on the case's point. Where that point is not open floor
  // (furniture, the clock whose pendulum swings there, the HUD column), the figure is drawn offset
  // inside a larger picture, so that it lies on the nearest open floor while the picture's centre
  // stays the case's point. Offsets in design points, y up; keepout.txt keeps the same boxes clear.
  static const int offsets[10][2] = {{0, -88}, {0, -88},  {0, 0},     {176, -260}, {0, 0},
                                     {0, -28}, {84, -60}, {244, -96}, {0, -140},   {-504, -192}};
  // There is no clamp here, so c has to be within 1..10, as addSceneJobs ensures.
  const int dx = offsets[c - 1][0], dy = offsets[c - 1][1];
  const std::string name = "DeadBody_" + std::to_string(c) + ".png";
  // Both scales use the same file name; the scale alone decides which of the two save calls
  // receives the picture.
  auto save = [&](Surface& pic) { scale == 1 ? ctx.save(pic, name) : ctx.saveDouble(pic, name); };
  // Without an offset the figure is already centred, so the small picture is saved as it is.
  if (dx == 0 && dy == 0) {
    save(s);
    return;
  }
  s.finishDrawing();
  // Growing by twice the offset gives just enough room on the side the figure moves to. For case
  // 4, with 176 and -260, the picture becomes 592 by 650.
  const int wideW = 240 + 2 * std::abs(dx), wideH = 130 + 2 * std::abs(dy);
  Surface wide(wideW * scale, wideH * scale);
  cairo_t* w = wide.cr();
  // The offset's y points up and cairo's down, hence the minus. In case 4 the figure starts at 296
  // - 120 + 176 = 352 and 325 - 65 + 260 = 520, so it ends flush with the right and bottom edges.
  // The context is not scaled here, so the position is multiplied by the scale.
  cairo_set_source_surface(w, s.get(), (wideW / 2.0 - 120 + dx) * scale, (wideH / 2.0 - 65 - dy) * scale);
  cairo_paint(w);
  save(wide);
}

}  // namespace

void addSceneJobs(std::vector<Job>& jobs) {
  // Queues two jobs per case, one for the scene and one for the figure. The lambdas copy c,
  // because they may run after the loop variable is gone.
  for (int c = 1; c <= 10; ++c) {
    jobs.push_back([c](Context& ctx) { paintCase(ctx, c); });
    // One job paints the figure at both scales. Each call has its own surface and random
    // generator, so nothing painted carries over from the first to the second.
    jobs.push_back([c](Context& ctx) {
      paintCaseFigure(ctx, c, 1);
      paintCaseFigure(ctx, c, 2);
    });
  }
}

}  // namespace qb::gen
