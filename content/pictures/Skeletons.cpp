// The four clients and the police officer as skeleton animations: an emoji head on a drawn body.

#include <cmath>
#include <sstream>

#include "Generator.h"
#include "base/Json.h"

namespace qb::gen {

using namespace art;
using lumen::Json;

namespace {

// Everything that sets one figure apart. drawPart reads the face, colours, badge and head fields,
// while writeCharacter reads the names and the scale; the bones, slots and motions are the same
// for each figure.
struct Character {
  std::string name;       // file base name
  std::string head;       // emoji of the face
  std::string firstAnim;  // the animation the game starts with
  Rgba coat, trousers, skin;
  double scale;  // 1 = a client of about 100 points
  // Adds a star on the chest and makes the tie dark instead of red.
  bool badge;
  // An emoji that shows the shoulders too is drawn this much larger and this far down (fractions of
  // the head part), so that only its head fills the part and the drawn torso is the only body.
  double headZoom = 1, headDrop = 0;
};

// The clients leave out the last two fields and so keep headZoom 1 and headDrop 0. The firstAnim
// spellings, "idal" and the difference between "idle" and "Idle" included, go unchanged into the
// JSON as animation names, which makes them data and not labels to tidy.
std::vector<Character> characters() {
  return {{"Character_1", "woman", "idle", hex(0x8a2a2a), hex(0x2a2a3a), hex(0xf0c8a0), 1.0, false},
          {"character_2", "old-man", "animation", hex(0x6a4a2a), hex(0x3a2a1a), hex(0xe8c098), 1.0, false},
          {"Character_3", "man", "idle", hex(0x2a4a6a), hex(0x22222a), hex(0xf0c8a0), 1.0, false},
          {"character_4", "old-woman", "idal", hex(0x4a5a3a), hex(0x3a3028), hex(0xe8c098), 1.0, false},
          {"police", "police-officer", "Idle", hex(0x1a2a4a), hex(0x141c30), hex(0xf0c8a0), 4.4, true, 1.6,
           0.03}};
}

// Parts in skeleton points at scale 1; the atlas stores them at 2x (4x for the officer) for crispness.
struct Part {
  const char* name;
  double w, h;
};
// The order here is the order of the regions on the atlas page. The names are also the keys that
// drawPart branches on and that the slots look up.
constexpr Part kParts[] = {{"head", 44, 44}, {"torso", 38, 42}, {"arm", 11, 32}, {"leg", 13, 28}};

// Draws one part on its own surface of pw by ph pixels. The shapes are written in the scale 1
// points of kParts and multiplied by k; a name other than head, torso or arm is drawn as a leg.
Surface drawPart(Context& ctx, const Character& ch, const std::string& part, int pw, int ph) {
  Surface s(pw, ph);
  cairo_t* cr = s.cr();
  // Pixels per point, from the real width after rounding up: a client's head gives 132 / 44 = 3.
  // These widths repeat those in kParts, so the two must change together.
  double k = pw / (part == "head" ? 44.0 : part == "torso" ? 38.0 : part == "arm" ? 11.0 : 13.0);
  if (part == "head") {
    // For the officer pw is 388, so the icon is lround(388 * 1.6) = 621 pixels wide. It then
    // starts at x = (388 - 621) / 2 = -116.5, which centres it and lets the sides fall outside the
    // part.
    const int size = static_cast<int>(std::lround(pw * ch.headZoom));
    Surface face = ctx.icon(ch.head, size);
    if (ch.headZoom != 1) {
      // Cut at the chin: the emoji's shoulders would be a second torso.
      cairo_rectangle(cr, 0, 0, pw, ph * 0.975);
      cairo_clip(cr);
    }
    cairo_set_source_surface(cr, face.get(), (pw - size) / 2.0, ph * ch.headDrop);
    cairo_paint(cr);
  } else if (part == "torso") {
    roundRect(cr, 1 * k, 1 * k, 36 * k, 41 * k, 9 * k);
    fillVertical(cr, 0, ph, ch.coat.lighter(0.15), ch.coat.darker(0.35));
    // Collar, lapels and buttons.
    cairo_move_to(cr, 12 * k, 1 * k);
    cairo_line_to(cr, 19 * k, 16 * k);
    cairo_line_to(cr, 26 * k, 1 * k);
    cairo_close_path(cr);
    setColor(cr, hex(0xf4f0e8));
    cairo_fill(cr);
    cairo_move_to(cr, 17 * k, 8 * k);
    cairo_line_to(cr, 19 * k, 22 * k);
    cairo_line_to(cr, 21 * k, 8 * k);
    cairo_close_path(cr);
    setColor(cr, ch.badge ? hex(0x101828) : hex(0x7a1a1a));
    cairo_fill(cr);
    for (int b = 0; b < 3; ++b) {
      ellipse(cr, 19 * k, (24 + b * 6) * k, 1.4 * k, 1.4 * k);
      setColor(cr, hex(0xe8c060));
      cairo_fill(cr);
    }
    if (ch.badge) {
      star(cr, 28 * k, 14 * k, 4 * k, 1.8 * k, 6);
      setColor(cr, hex(0xf0d060));
      cairo_fill(cr);
    }
    cairo_rectangle(cr, 1 * k, 34 * k, 36 * k, 3 * k);
    setColor(cr, hex(0x2a1a0a));
    cairo_fill(cr);
  } else if (part == "arm") {
    roundRect(cr, 0.5 * k, 0, 10 * k, 26 * k, 4 * k);
    fillVertical(cr, 0, ph, ch.coat.lighter(0.05), ch.coat.darker(0.4));
    // The hand spans 24 to 32 points: it overlaps the sleeve, which ends at 26, so no gap shows,
    // and it ends exactly at the part's lower edge.
    ellipse(cr, 5.5 * k, 28 * k, 4 * k, 4 * k);
    setColor(cr, ch.skin);
    cairo_fill(cr);
  } else {
    cairo_rectangle(cr, 1 * k, 0, 11 * k, 22 * k);
    fillVertical(cr, 0, ph, ch.trousers.lighter(0.1), ch.trousers.darker(0.3));
    // The shoe starts at 21, one point above the trouser end at 22, to leave no seam.
    roundRect(cr, 0, 21 * k, 13 * k, 7 * k, 3 * k);
    setColor(cr, hex(0x140c06));
    cairo_fill(cr);
  }
  return s;
}

// Rounds to three decimals, which keeps long fractions out of the file: 1.23456 becomes 1.235.
Json num(double v) {
  return Json(std::round(v * 1000) / 1000);
}

// One keyframe at time t with one or two named channels; when b is null the second channel is left
// out.
Json key(double t, const char* a, double va, const char* b = nullptr, double vb = 0) {
  Json k = Json::object();
  k.set("time", num(t));
  k.set(a, num(va));
  if (b) k.set(b, num(vb));
  return k;
}

// Breathing: the chest rises, the head sways, the arms hang loose.
Json breathing(double duration, double sway, double s) {
  Json anim = Json::object();
  anim.set("duration", num(duration));
  Json bones = Json::object();
  double h = duration / 2;
  Json torso = Json::object();
  torso.set("scale", Json(Json::Array{key(0, "x", 1, "y", 1), key(h, "x", 1.02, "y", 1.04),
                                      key(duration, "x", 1, "y", 1)}));
  torso.set("translate", Json(Json::Array{key(0, "x", 0, "y", 0), key(h, "x", 0, "y", 1.2 * s),
                                          key(duration, "x", 0, "y", 0)}));
  bones.set("torso", torso);
  Json head = Json::object();
  // The head leans one way at a quarter of the time and the other way at three quarters: at 0.6
  // and 1.8 seconds for a duration of 2.4.
  head.set("rotate", Json(Json::Array{key(0, "angle", 0), key(duration / 4, "angle", sway),
                                      key(3 * duration / 4, "angle", -sway), key(duration, "angle", 0)}));
  bones.set("head", head);
  for (const char* arm : {"armL", "armR"}) {
    // The fourth letter of the bone name picks the side, so the arms turn 4 degrees in opposite
    // directions.
    double sign = arm[3] == 'L' ? -1 : 1;
    Json a = Json::object();
    a.set("rotate",
          Json(Json::Array{key(0, "angle", 0), key(h, "angle", 4 * sign), key(duration, "angle", 0)}));
    bones.set(arm, a);
  }
  anim.set("bones", bones);
  return anim;
}

// A wave of the right arm with a nod: played now and then between the breathing loops.
Json gesture(double s) {
  Json anim = Json::object();
  anim.set("duration", num(1.6));
  Json bones = Json::object();
  Json arm = Json::object();
  arm.set("rotate", Json(Json::Array{key(0, "angle", 0), key(0.3, "angle", 150), key(0.55, "angle", 125),
                                     key(0.8, "angle", 150), key(1.05, "angle", 125), key(1.6, "angle", 0)}));
  bones.set("armR", arm);
  Json head = Json::object();
  head.set("rotate", Json(Json::Array{key(0, "angle", 0), key(0.4, "angle", 8), key(1.0, "angle", 8),
                                      key(1.6, "angle", 0)}));
  bones.set("head", head);
  Json torso = Json::object();
  torso.set("translate", Json(Json::Array{key(0, "x", 0, "y", 0), key(0.3, "x", 0, "y", 1.5 * s),
                                          key(1.6, "x", 0, "y", 0)}));
  bones.set("torso", torso);
  anim.set("bones", bones);
  return anim;
}

// Writes three outputs that refer to each other by name: the page picture, the .atlas text with
// the region rectangles, and the .json with bones, slots and animations.
void writeCharacter(Context& ctx, const Character& ch) {
  const double s = ch.scale;
  const int px = ch.scale > 2 ? 2 : 3;  // pixels per skeleton point in the atlas
  // Atlas: parts side by side on one page.
  std::vector<Surface> parts;
  int pageW = 0, pageH = 0;
  for (const Part& p : kParts) {
    // Rounded up so that a fraction of a pixel is not cut off: the officer's head is 44 * 4.4 * 2
    // = 387.2, stored as 388.
    int w = static_cast<int>(std::ceil(p.w * s * px)), h = static_cast<int>(std::ceil(p.h * s * px));
    parts.push_back(drawPart(ctx, ch, p.name, w, h));
    // Two empty pixels after each part keep neighbours from bleeding into each other when the page
    // is sampled. A client's page is 132 + 114 + 33 + 39 + 8 = 326 wide.
    pageW += w + 2;
    pageH = std::max(pageH, h);
  }
  Surface page(pageW, pageH);
  std::ostringstream atlas;
  std::string pageName = ch.name + "_Atlas.png";
  atlas << "# Skeleton atlas of " << ch.name << "\n";
  atlas << "page " << pageName << ' ' << pageW << ' ' << pageH << "\n";
  int x = 0;
  // parts was filled in kParts order, so the same index gives the picture and its name. The step
  // in x must match the sum above; for a client the regions start at 0, 134, 250 and 285.
  for (size_t i = 0; i < parts.size(); ++i) {
    cairo_t* cr = page.cr();
    cairo_set_source_surface(cr, parts[i].get(), x, 0);
    cairo_paint(cr);
    atlas << "region " << kParts[i].name << ' ' << x << " 0 " << parts[i].width() << ' ' << parts[i].height()
          << "\n";
    x += parts[i].width() + 2;
  }
  ctx.save(page, pageName);
  ctx.writeText(ch.name + ".atlas", atlas.str());

  Json doc = Json::object();
  Json info = Json::object();
  info.set("format", "quillbrook-skeleton");
  info.set("version", 1);
  info.set("width", num(50 * s));
  info.set("height", num(112 * s));
  doc.set("skeleton", info);
  // Takes positions and length at scale 1 and multiplies them by s here. A null parent writes no
  // "parent" entry, as for the root.
  auto bone = [&](const char* name, const char* parent, double bx, double by, double len) {
    Json b = Json::object();
    b.set("name", name);
    if (parent) b.set("parent", parent);
    b.set("x", num(bx * s));
    b.set("y", num(by * s));
    b.set("rotation", 0);
    b.set("scaleX", 1);
    b.set("scaleY", 1);
    b.set("length", num(len * s));
    return b;
  };
  // Each parent is listed before its children. Head and arms hang from the torso and move with its
  // breathing, while the legs hang from the hip and stay put. Offsets add up: the shoulders are at
  // 26 + 36 = 62 points above the root.
  doc.set("bones", Json(Json::Array{bone("root", nullptr, 0, 0, 0), bone("hip", "root", 0, 26, 0),
                                    bone("legL", "hip", -6, 0, 26), bone("legR", "hip", 6, 0, 26),
                                    bone("torso", "hip", 0, 0, 40), bone("armL", "torso", -19, 36, 30),
                                    bone("armR", "torso", 19, 36, 30), bone("head", "torso", 0, 40, 40)}));
  // Ties a slot to its bone and atlas region, with the picture's offset from the bone at scale 1.
  // Both arms share one region, and so do both legs.
  struct SlotDef {
    const char *slot, *bone, *region;
    double ax, ay;
  };
  // Draw order back to front: far arm, legs, body, head, near arm.
  const SlotDef slots[] = {{"armL", "armL", "arm", 0, -14}, {"legL", "legL", "leg", 0, -13},
                           {"legR", "legR", "leg", 0, -13}, {"torso", "torso", "torso", 0, 20},
                           {"head", "head", "head", 0, 19}, {"armR", "armR", "arm", 0, -14}};
  Json slotArr = Json::array();
  Json attachments = Json::object();
  for (const SlotDef& sd : slots) {
    Json sl = Json::object();
    sl.set("name", sd.slot);
    sl.set("bone", sd.bone);
    sl.set("attachment", sd.region);
    sl.set("color", "ffffffff");
    slotArr.push(sl);
    const Part* part = nullptr;
    // Compares the text, not the pointers. Each region named in slots must exist in kParts, since
    // part is used below without a null check.
    for (const Part& p : kParts)
      if (std::string(p.name) == sd.region) part = &p;
    Json att = Json::object();
    att.set("type", "region");
    att.set("region", sd.region);
    att.set("x", num(sd.ax * s));
    att.set("y", num(sd.ay * s));
    att.set("rotation", 0);
    // Size in skeleton points, not atlas pixels: a client's head has 132 pixels but is shown 44
    // points wide. The pixel density can thus change without moving anything.
    att.set("width", num(part->w * s));
    att.set("height", num(part->h * s));
    att.set("scaleX", 1);
    att.set("scaleY", 1);
    Json bySlot = Json::object();
    // Nested as slot, then region name; this key must equal the slot's "attachment" value above.
    bySlot.set(sd.region, att);
    attachments.set(sd.slot, bySlot);
  }
  doc.set("slots", slotArr);
  doc.set("attachments", attachments);
  Json anims = Json::object();
  // The comparison minds case, so "idle" gets its own slower loop beside "Idle". The officer
  // already starts with "Idle" and gets just the one written next.
  if (ch.firstAnim != "Idle") anims.set(ch.firstAnim, breathing(2.4, 3, s));
  anims.set("Idle", breathing(2.0, 2, s));
  anims.set("Idle_Eb", gesture(s));
  doc.set("animations", anims);
  ctx.writeText(ch.name + ".json", doc.dump() + "\n");
}

}  // namespace

void addSkeletonJobs(std::vector<Job>& jobs) {
  // The job copies ch, because the vector returned by characters() is gone once this loop ends and
  // the jobs run later.
  for (const Character& ch : characters()) jobs.push_back([ch](Context& ctx) { writeCharacter(ctx, ch); });
}

}  // namespace qb::gen
