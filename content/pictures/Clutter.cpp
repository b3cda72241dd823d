// The things of a case scene: its targets drawn in the scene's light, the clutter standing on the
// scene's surfaces around them, look-alikes of some targets, and the foreground pieces that stand in
// front of a share of the objects.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "../../Classes/shell/CaseWords.h"
#include "Hiddenness.h"
#include "InScene.h"
#include "base/Log.h"

namespace qb::gen {

using namespace art;
using namespace scene;
using qbdata::Box;
using qbdata::SupportSurface;

namespace {

// A second thing of the same sort as a target (another key, another pen): plainly different from the
// client's card when the two are compared.
const std::map<std::string, std::vector<std::string>>& lookAlikes() {
  static const std::map<std::string, std::vector<std::string>> m = {
      {"old-key", {"key"}},
      {"key", {"old-key"}},
      {"fountain-pen", {"pen", "black-nib"}},
      {"pen", {"fountain-pen"}},
      {"pencil", {"pen", "crayon"}},
      {"glasses", {"sunglasses", "goggles"}},
      {"sunglasses", {"glasses", "goggles"}},
      {"closed-book", {"green-book", "blue-book", "orange-book"}},
      {"ledger", {"notebook", "notebook-with-decorative-cover"}},
      {"spiral-notepad", {"notebook", "ledger"}},
      {"envelope", {"incoming-envelope", "love-letter"}},
      {"love-letter", {"envelope"}},
      {"memo", {"page-facing-up", "page-with-curl"}},
      {"scroll", {"page-with-curl"}},
      {"candle", {"diya-lamp"}},
      {"diya-lamp", {"candle"}},
      {"mantelpiece-clock", {"alarm-clock"}},
      {"alarm-clock", {"mantelpiece-clock", "timer-clock"}},
      {"watch", {"stopwatch"}},
      {"stopwatch", {"timer-clock", "watch"}},
      {"ring", {"gem-stone"}},
      {"magnifying-glass-tilted-left", {"magnifying-glass-tilted-right"}},
      {"magnifying-glass-tilted-right", {"magnifying-glass-tilted-left"}},
      {"hourglass-done", {"hourglass-not-done"}},
      {"hourglass-not-done", {"hourglass-done"}},
      {"top-hat", {"womans-hat", "billed-cap"}},
      {"womans-hat", {"top-hat", "billed-cap"}},
      {"billed-cap", {"womans-hat"}},
      {"wine-glass", {"cocktail-glass", "tumbler-glass"}},
      {"teapot", {"hot-beverage"}},
      {"hot-beverage", {"teacup-without-handle", "teapot"}},
      {"dagger", {"kitchen-knife"}},
      {"kitchen-knife", {"dagger"}},
      {"hammer", {"wrench"}},
      {"wrench", {"screwdriver", "hammer"}},
      {"screwdriver", {"wrench"}},
      {"spoon", {"fork-and-knife"}},
      {"fork-and-knife", {"spoon"}},
      {"telephone", {"telephone-receiver"}},
      {"mobile-phone", {"pager"}},
      {"pager", {"mobile-phone"}},
      {"camera", {"camera-with-flash"}},
      {"camera-with-flash", {"camera"}},
      {"globe-showing-europe-africa", {"globe-showing-americas"}},
      {"globe-with-meridians", {"globe-showing-asia-australia"}},
      {"umbrella", {"closed-umbrella"}},
      {"closed-umbrella", {"umbrella"}},
      {"fish", {"tropical-fish"}},
      {"red-apple", {"green-apple"}},
      {"lemon", {"tangerine"}},
      {"bread", {"baguette-bread"}},
      {"test-tube", {"alembic"}},
      {"soap", {"sponge"}},
      {"paperclip", {"linked-paperclips"}},
      {"pushpin", {"round-pushpin"}},
      {"locked", {"unlocked"}},
      {"yarn", {"thread"}},
      {"thread", {"yarn"}},
      {"sewing-needle", {"safety-pin"}},
      {"nut-and-bolt", {"gear"}},
      {"gear", {"nut-and-bolt"}},
      {"battery", {"low-battery"}},
      {"flashlight", {"light-bulb"}},
      {"ticket", {"admission-tickets"}},
      {"admission-tickets", {"ticket"}},
      {"newspaper", {"rolled-up-newspaper"}},
      {"credit-card", {"identification-card"}},
      {"identification-card", {"credit-card"}},
      {"dollar-banknote", {"euro-banknote", "pound-banknote"}},
      {"purse", {"handbag", "clutch-bag"}},
      {"necktie", {"scarf"}},
      {"scarf", {"necktie"}},
      {"gloves", {"socks"}},
      {"high-heeled-shoe", {"womans-sandal", "flat-shoe"}},
      {"briefcase", {"luggage"}},
      {"luggage", {"briefcase"}},
      {"trophy", {"sports-medal"}},
      {"military-medal", {"sports-medal"}},
      {"coin", {"1st-place-medal"}},
      {"skull", {"bone"}},
      {"bone", {"skull"}},
      {"crown", {"gem-stone"}},
      {"lipstick", {"nail-polish"}},
      {"razor", {"toothbrush"}},
      {"toothbrush", {"razor"}},
      {"red-paper-lantern", {"lantern"}},
      {"rat", {"mouse"}},
      {"mouse", {"rat"}},
      {"game-die", {"puzzle-piece"}},
      {"pill", {"adhesive-bandage"}},
      {"syringe", {"test-tube"}},
      {"honey-pot", {"jar"}},
      {"jar", {"honey-pot"}},
      {"chess-pawn", {"game-die"}},
      {"bottle-with-popping-cork", {"sake"}},
      {"straight-ruler", {"triangular-ruler"}},
      {"carpentry-saw", {"axe"}},
      {"axe", {"carpentry-saw"}},
      {"violin", {"guitar"}},
      {"nesting-dolls", {"japanese-dolls"}},
      {"videocassette", {"floppy-disk", "dvd"}},
      {"spider-web", {"spider"}},
      {"yo-yo", {"flying-disc"}},
      {"teddy-bear", {"panda"}},
      {"kite", {"balloon"}},
      {"owl", {"bird"}},
      {"crab", {"lobster"}},
      {"anchor", {"trident-emblem"}},
      {"footprints", {"paw-prints"}},
      {"name-badge", {"identification-card"}},
      {"label", {"bookmark"}},
  };
  return m;
}

struct Item {
  std::string icon;
  Box box;  // design points, y up
  double rotation = 0;
  bool hangs = false;
  bool front = false;  // stands in front of a target (drawn into the overlay as well)
  bool lookAlike = false;
  bool flat = false;   // lies flat: drawn foreshortened on the bottom of its square
  bool inBox = false;  // stands in a crate or basket whose front hides its foot
  uint64_t seed = 0;   // of its grain
  Treatment made;      // what its treatment decided, for the same thing at 2x
  Surface picture;     // treated, box-sized
};

// How far a piece on a pile sinks into the top of the square below, as a share of that square.
constexpr float kPileSink = 0.12f;
// How much of its width a flat thing shows in depth.
constexpr double kFlatDepth = 0.42;

double overlapArea(const Box& a, const Box& b) {
  const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
  const double h = std::min(a.top(), b.top()) - std::max(a.bottom(), b.bottom());
  return w > 0 && h > 0 ? w * h : 0;
}

// Scene-picture pixel of a design point.
double rowOf(double y) {
  return kSceneMargin + 768 - y;
}

// The thing treated into the scene's light at box b; at a look of scale 2 (with at1x, the 1x picture
// whose treatment decided `made`), the same thing drawn at twice the size.
Surface treatedThing(Context& ctx, const SceneLook& look, const std::string& icon, const Box& b, double rot,
                     bool hangs, uint64_t seed, bool flat, Treatment& made, const Surface* at1x = nullptr) {
  const int side = static_cast<int>(std::lround(b.width));
  // A turned thing is drawn a little smaller so its corners stay inside its square.
  const int artSide = std::abs(rot) > 6 ? static_cast<int>(side * 0.88) : side;
  Surface art = ctx.icon(icon, std::max(8, artSide) * look.scale());
  if (flat) {
    // Lying on its support, seen from above at the room's angle: foreshortened to a strip.
    Surface lying(art.width(), art.height());
    cairo_t* cr = lying.cr();
    cairo_translate(cr, 0, art.height() * (1 - kFlatDepth));
    cairo_scale(cr, 1, kFlatDepth);
    cairo_set_source_surface(cr, art.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    lying.finishDrawing();
    art = std::move(lying);
    rot = 0;
  }
  const double left = b.left(), top = rowOf(b.top());
  const int foot = hangs ? 0 : side;
  if (at1x) return look.retreatRect(art, side, side, left, top, rot, foot, seed, made, *at1x);
  return look.treatRect(art, side, side, left, top, rot, foot, seed, &made);
}

// Share of the target's picture (at box t) hidden by the piece's picture (at box p).
double coveredShare(const Surface& target, const Box& t, const Surface& piece, const Box& p) {
  double all = 0, hidden = 0;
  const int tl = static_cast<int>(std::lround(t.left())), tt = static_cast<int>(std::lround(rowOf(t.top())));
  const int pl = static_cast<int>(std::lround(p.left())), pt = static_cast<int>(std::lround(rowOf(p.top())));
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x) {
      const double a = (target.pixel(x, y) >> 24) / 255.0;
      if (a <= 0) continue;
      all += a;
      hidden += a * (piece.pixel(tl + x - pl, tt + y - pt) >> 24) / 255.0;
    }
  return all > 0 ? hidden / all : 0;
}

class CaseScene {
  struct Target {
    Box box;
    bool hangs = false;
    int number = 0;
    Surface picture;
    std::string icon;
    double rotation = 0;
    bool flat = false;
    uint64_t seed = 0;
    Treatment made;
  };
  // A letter or digit as it was drawn at 1x: what the 2x one repeats.
  struct Glyph {
    std::string name;
    char ch = 0;
    Box box;
    double rotation = 0;
    uint64_t seed = 0;
    bool darkSpot = false;
    Treatment made;
    Surface lit;  // treated, before its rim
  };

 public:
  CaseScene(Context& ctx, int c) : ctx_(ctx), c_(c), rng_(hashName("clutter") + static_cast<uint64_t>(c)) {
    data_.surfaces = ctx.tables.surfaces;
    data_.keepOuts = ctx.tables.keepOuts;
    for (const qbdata::FurnitureFront& f : qbdata::frontsOf(ctx.tables.data, c))
      fronts_.push_back({(f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2, f.x1 - f.x0, f.y1 - f.y0});
  }

  void run() {
    const auto* def = ctx_.tables.caseDef(c_);
    Surface bg(1024, kSceneHeight);
    paintRoom(ctx_, c_, bg);
    // The clutter is the room's own things: none of them a copy of a target or hard to tell from one.
    const std::string theme = ctx_.tables.data.themeOf(c_);
    for (const auto& [icon, thing] : ctx_.tables.data.things)
      if (thing.belongsTo(theme) && ctx_.emoji.has(icon) && !isTarget(icon) && !likeATarget(icon))
        kinds_.push_back({icon, thing.cm, 3});
    for (const PropKind& k : kinds_) kindWeight_ += k.weight;
    const SceneLighting lighting = lightingOf(c_);
    lightScene(bg, lighting, kSceneMargin);
    look_ = std::make_unique<SceneLook>(lighting, 1024, kSceneHeight, kSceneMargin);

    makeTargets(def, bg);
    placeFrontPieces();
    placeLookAlikes();
    placeTucked();
    placeClutter();

    Surface room(1024, kSceneHeight);
    copyInto(room, bg);
    write(room);
    // A target that catches the eye before every piece of clutter gets companions of its own colour
    // beside it, until none does (measured as the hiddenness table measures it).
    for (int round = 0; round < 16; ++round) {
      const hidden::CaseReport report = hidden::scoreCase(ctx_.outDir, ctx_.sheetsDir, c_);
      if (!report.ok) break;
      const bool medianFair = report.targetMedian <= report.clutterQ3;
      if (report.targetMax < report.clutterMax && medianFair) break;
      std::vector<size_t> loud;
      for (size_t i = 0; i < report.targets.size() && i < objects_.size(); ++i)
        if (report.targets[i].score >= report.clutterMax - 2 ||
            (!medianFair && report.targets[i].score > report.clutterQ3))
          loud.push_back(i);
      size_t added = 0;
      for (size_t i : loud) added += calm(objects_[i]);
      // And the eye finds something else first: a few things of a colour their spot does not have.
      if (report.targetMax >= report.clutterMax || !medianFair)
        added += focalPieces(room, medianFair ? 6 : 14);
      if (added == 0) break;
      write(room);
    }
    writeDouble(lighting, bg);
  }

  static void copyInto(Surface& dst, Surface& src) {
    src.finishDrawing();
    cairo_t* cr = dst.cr();
    cairo_set_source_surface(cr, src.get(), 0, 0);
    cairo_paint(cr);
    dst.finishDrawing();
  }

  // Draws the things (their pictures, at `scale` times the size of their boxes) onto a copy of the lit
  // room painted at that scale: the scene, its overlay and, when asked for, the clutter layer.
  void compose(Surface& room, int scale, const std::vector<const Surface*>& pictures, Surface& bg,
               Surface& upper, Surface* layer) const {
    copyInto(bg, room);
    for (size_t i = 0; i < items_.size(); ++i) {
      const Item& it = items_[i];
      for (Surface* s : {&bg, layer}) {
        if (!s) continue;
        drawAt(*s, *pictures[i], it.box, scale);
        if (it.inBox) containerFront(*s, it.box, scale);
      }
      if (it.front) drawAt(upper, *pictures[i], it.box, scale);
    }
    // The furniture parts in front of the things tucked behind them, painted again from the room; the
    // clutter layer keeps only what shows.
    for (const Box& f : fronts_) {
      const double x = f.left() * scale, y = rowOf(f.top()) * scale;
      for (Surface* s : {&bg, layer}) {
        if (!s) continue;
        cairo_t* cr = s->cr();
        cairo_save(cr);
        cairo_rectangle(cr, x, y, f.width * scale, f.height * scale);
        cairo_clip(cr);
        if (s == &bg) {
          room.finishDrawing();
          cairo_set_source_surface(cr, room.get(), 0, 0);
          cairo_paint(cr);
        } else {
          cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
          cairo_paint(cr);
        }
        cairo_restore(cr);
      }
    }
  }

  // Farther things first: on a floor the lower foot is nearer; things on a line keep their order.
  void sortItems() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.box.bottom() > b.box.bottom(); });
  }

  // Draws the things onto a copy of the lit room and writes the scene, its overlay, the clutter layer
  // and the item list.
  void write(Surface& room) {
    sortItems();
    Surface bg(1024, kSceneHeight), upper(1024, kSceneHeight), layer(1024, kSceneHeight);
    std::vector<const Surface*> pictures;
    for (const Item& it : items_) pictures.push_back(&it.picture);
    compose(room, 1, pictures, bg, upper, &layer);
    const std::string base = "View" + std::to_string(c_);
    ctx_.save(bg, base + "_Background.png");
    ctx_.save(upper, base + "_Upper_Object.png");
    ctx_.saveSheet(layer, "Case_" + std::to_string(c_) + "_clutter.png");
    std::ostringstream list;
    list << "# kind icon x y width height (design points of the object layer at rest)\n";
    for (const Item& it : items_) {
      // A flat thing's box is the strip it covers at the bottom of its square.
      const float h = it.flat ? static_cast<float>(it.box.height * kFlatDepth) : it.box.height;
      list << (it.front       ? "front"
               : it.lookAlike ? "lookalike"
                              : "clutter")
           << ' ' << it.icon << ' ' << it.box.x << ' ' << it.box.bottom() + h / 2 << ' ' << it.box.width
           << ' ' << h << '\n';
    }
    writeSheetText("Case_" + std::to_string(c_) + "_items.txt", list.str());
  }

  // The case's pictures at twice the size: the room painted again at that scale, every object, letter,
  // digit and piece of clutter drawn again from its source where the 1x scene put it, lit, shaded and
  // grained as there. lit1x is the lit 1x room.
  void writeDouble(const SceneLighting& lighting, const Surface& lit1x) {
    constexpr int k = 2;
    Surface room(1024 * k, kSceneHeight * k);
    paintRoom(ctx_, c_, room, k);
    lightScene(room, lighting, kSceneMargin, k, lit1x);
    const SceneLook look(lighting, 1024, kSceneHeight, kSceneMargin, k);
    for (Target& t : objects_) {
      Surface pic =
          treatedThing(ctx_, look, t.icon, t.box, t.rotation, t.hangs, t.seed, t.flat, t.made, &t.picture);
      shade(pic, t.box);
      ctx_.saveDouble(pic,
                      "View" + std::to_string(c_) + "_Hideen_Object_" + std::to_string(t.number) + ".png");
    }
    for (const Glyph& g : glyphs_) {
      const Surface lit =
          look.retreatRect(glyphArt(c_, g.ch, k), kGlyphW, kGlyphH, g.box.x - kGlyphW / 2.0,
                           rowOf(g.box.y) - kGlyphH / 2.0, g.rotation, glyphFoot(), g.seed, g.made, g.lit);
      Surface pic = rimmed(g, lit, k);
      ctx_.saveDouble(pic, g.name);
    }
    sortItems();
    std::vector<Surface> pictures;
    pictures.reserve(items_.size());
    for (Item& it : items_) {
      pictures.push_back(treatedThing(ctx_, look, it.icon, it.box, it.rotation, false, it.seed, it.flat,
                                      it.made, &it.picture));
      shade(pictures.back(), it.box);
    }
    std::vector<const Surface*> refs;
    for (const Surface& p : pictures) refs.push_back(&p);
    Surface bg(1024 * k, kSceneHeight * k), upper(1024 * k, kSceneHeight * k);
    compose(room, k, refs, bg, upper, nullptr);
    const std::string base = "View" + std::to_string(c_);
    ctx_.saveDouble(bg, base + "_Background.png");
    ctx_.saveDouble(upper, base + "_Upper_Object.png");
  }

  // The front of the crate (a harbour, a garage, an attic, a train) or basket (elsewhere) a thing
  // stands in: it hides the lower part of the thing, lit like the room there.
  void containerFront(Surface& s, const Box& b, int scale) const {
    const std::string theme = ctx_.tables.data.themeOf(c_);
    const bool crateLike = theme == "harbour" || theme == "garage" || theme == "attic" || theme == "train";
    const double x0 = b.left() - 4, x1 = b.right() + 4, y1 = rowOf(b.bottom()) + 1, y0 = y1 - b.height * 0.42;
    const Rgba light = look_->lightAt(static_cast<int>(b.x), static_cast<int>(y0));
    auto lit = [&](Rgba c) { return Rgba{c.r * light.r, c.g * light.g, c.b * light.b, 1}; };
    cairo_t* cr = s.cr();
    cairo_save(cr);
    if (scale != 1) cairo_scale(cr, scale, scale);
    roundRect(cr, x0, y0, x1 - x0, y1 - y0, crateLike ? 2 : 6);
    if (crateLike)
      fillVertical(cr, y0, y1, lit(hex(0x9a7440)), lit(hex(0x5a3e1c)));
    else
      fillVertical(cr, y0, y1, lit(hex(0xb08a4a)), lit(hex(0x6a4a22)));
    cairo_set_source_rgba(cr, 0.1, 0.06, 0.02, 0.55);
    cairo_set_line_width(cr, 1);
    if (crateLike) {
      // Two planks and the corner posts.
      cairo_move_to(cr, x0, (y0 + y1) / 2);
      cairo_line_to(cr, x1, (y0 + y1) / 2);
      cairo_move_to(cr, x0 + 4, y0);
      cairo_line_to(cr, x0 + 4, y1);
      cairo_move_to(cr, x1 - 4, y0);
      cairo_line_to(cr, x1 - 4, y1);
    } else {
      // Wicker: a weave of slanted strands.
      for (double x = x0 - (y1 - y0); x < x1; x += 5) {
        cairo_move_to(cr, std::max(x0, x), y0 + std::max(0.0, x0 - x));
        cairo_line_to(cr, std::min(x1, x + (y1 - y0)), y0 + std::min(y1 - y0, x1 - x));
      }
    }
    cairo_stroke(cr);
    roundRect(cr, x0, y0, x1 - x0, y1 - y0, crateLike ? 2 : 6);
    cairo_set_source_rgba(cr, 0.08, 0.05, 0.02, 0.7);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  // Clutter on a line keeps three quarters of its width over it: nothing balances on a shelf's end.
  static bool wellOn(const SupportSurface& f, const Box& b) {
    return b.x >= f.x0 + b.width / 4 && b.x <= f.x1 - b.width / 4;
  }

  // Clutter on the floor stands where the floor is open (not against the front of a desk); it may stand
  // a little nearer than the targets, below the window's bottom edge.
  bool onSomeFloor(const Box& b) const {
    for (const SupportSurface& f : data_.surfaces)
      if (f.bunch == c_ && f.kind == SupportSurface::Kind::Floor && b.left() >= f.x0 && b.right() <= f.x1 &&
          b.bottom() >= f.y0 - 20 && b.bottom() <= f.y1)
        return true;
    return false;
  }

  // Mean colour of the scene in a box's ring, from the lit room.
  static Rgba ringColour(const Surface& room, const Box& b) {
    double r = 0, g = 0, bl = 0, n = 0;
    const int x0 = static_cast<int>(b.left()) - 8, x1 = static_cast<int>(b.right()) + 8;
    const int y0 = static_cast<int>(rowOf(b.top())) - 8, y1 = static_cast<int>(rowOf(b.bottom())) + 8;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) {
        if (x >= b.left() && x < b.right() && y >= rowOf(b.top()) && y < rowOf(b.bottom())) continue;
        const uint32_t v = room.pixel(x, y);
        r += ((v >> 16) & 0xff) / 255.0, g += ((v >> 8) & 0xff) / 255.0, bl += (v & 0xff) / 255.0, ++n;
      }
    return n > 0 ? Rgba{r / n, g / n, bl / n, 1} : Rgba{};
  }

  const Rgba& kindColour(const PropKind& k) {
    auto it = kindColour_.find(k.icon);
    if (it == kindColour_.end()) it = kindColour_.emplace(k.icon, meanColour(ctx_.icon(k.icon, 32))).first;
    return it->second;
  }

  // The kinds ordered by the distance of their colour from `colour`: nearest first, or farthest.
  std::vector<std::pair<double, const PropKind*>> kindsByColour(const Rgba& colour, bool farthest) {
    std::vector<std::pair<double, const PropKind*>> out;
    for (const PropKind& k : kinds_) {
      const Rgba& c = kindColour(k);
      const double d = std::hypot(c.r - colour.r, c.g - colour.g, c.b - colour.b);
      out.push_back({farthest ? -d : d, &k});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
      return a.first < b.first || (a.first == b.first && a.second->icon < b.second->icon);
    });
    return out;
  }

  // Stands `count` things, each of the colour farthest from its spot's, where the scene has room.
  size_t focalPieces(const Surface& room, size_t count) {
    size_t placed = 0;
    for (int attempt = 0; attempt < 400 && placed < count; ++attempt) {
      Box spot;
      if (!standingBox(anyKind().icon, spot) || !inView(spot)) continue;
      const Rgba ring = ringColour(room, spot);
      const auto byFar = kindsByColour(ring, true);
      // The farthest colour that stands there at its own size.
      const SupportSurface* held = qbdata::supportOf(data_, c_, spot, false);
      for (size_t k = 0; held && k < byFar.size() && k < 6; ++k) {
        Box b;
        if (!boxOn(byFar[k].second->icon, *held, spot.x, held->isLine() ? held->y0 : spot.y, b) ||
            !roomFor(b, nullptr))
          continue;
        add(makeItem(byFar[k].second->icon, b, propRotation()));
        ++placed;
        break;
      }
    }
    // A full scene: pieces already standing in view take the colour their spot lacks, each at its own
    // size on its support and no larger than the piece it replaces.
    for (int attempt = 0; attempt < 200 && placed < count && !items_.empty(); ++attempt) {
      Item& it = items_[static_cast<size_t>(rng_.irange(0, static_cast<int>(items_.size()) - 1))];
      if (it.front || it.lookAlike || !inView(it.box)) continue;
      const SupportSurface* on = qbdata::supportOf(data_, c_, it.box, false);
      if (!on) continue;
      const Rgba ring = ringColour(room, it.box);
      const auto byFar = kindsByColour(ring, true);
      for (size_t k = 0; k < byFar.size() && k < 6; ++k) {
        Box b;
        const std::string& icon = byFar[k].second->icon;
        if (icon == it.icon || !boxOn(icon, *on, it.box.x, on->isLine() ? on->y0 : it.box.y, b) ||
            b.width > it.box.width + 0.5f)
          continue;
        it = makeItem(icon, b, it.rotation);
        ++placed;
        break;
      }
    }
    return placed;
  }

  // Mean colour of a picture's opaque pixels.
  static Rgba meanColour(const Surface& s) {
    double r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) {
        const uint32_t v = s.pixel(x, y);
        const double a = (v >> 24) / 255.0;
        if (a < 0.5) continue;
        r += ((v >> 16) & 0xff) / 255.0 / a, g += ((v >> 8) & 0xff) / 255.0 / a, b += (v & 0xff) / 255.0 / a,
            ++n;
      }
    return n > 0 ? Rgba{r / n, g / n, b / n, 1} : Rgba{};
  }

  // Stands up to two props of the nearest colours beside target t; returns how many it placed.
  size_t calm(const Target& t) {
    const Rgba want = meanColour(t.picture);
    const auto byColour = kindsByColour(want, false);
    size_t placed = 0;
    for (size_t k = 0; k < byColour.size() && k < 12 && placed < 2; ++k) {
      const PropKind& kind = *byColour[k].second;
      for (int attempt = 0; attempt < 40; ++attempt) {
        Box b;
        // Behind the target (the target's picture is drawn over the background), peeking out beside it.
        if (!besideBox(t.box, kind.icon, b, 0.45, 0.85) || !roomFor(b, &t.box, 0.45, 0.6)) continue;
        add(makeItem(kind.icon, b, propRotation()));
        ++placed;
        break;
      }
    }
    if (placed > 0) return placed;
    // No room beside it: a bigger thing of its colour stands right behind it and frames it.
    const SupportSurface* held = qbdata::supportOf(data_, c_, t.box, false);
    for (size_t k = 0; held && k < byColour.size() && k < 12; ++k) {
      const std::string& icon = byColour[k].second->icon;
      const float dx = static_cast<float>(rng_.range(-0.25, 0.25) * t.box.width);
      Box b;
      if (!boxOn(icon, *held, t.box.x + dx, t.box.y + 4, b) || b.width < t.box.width * 1.2) continue;
      if (!roomFor(b, &t.box, 1.0, 0.6)) continue;
      add(makeItem(icon, b, 0));
      return 1;
    }
    // No room at all: the clutter already next to it takes the target's colours instead.
    size_t changed = 0;
    for (Item& it : items_) {
      if (changed >= 3 || it.front || it.lookAlike || qbdata::separation(it.box, t.box) > 8) continue;
      for (size_t k = 0; k < byColour.size() && k < 12; ++k) {
        const PropKind& kind = *byColour[k].second;
        // At its own size on the same support, no larger than the piece it replaces.
        const SupportSurface* on = qbdata::supportOf(data_, c_, it.box, false);
        Box b;
        if (kind.icon == it.icon || !on ||
            !boxOn(kind.icon, *on, it.box.x, on->isLine() ? on->y0 : it.box.y, b) ||
            b.width > it.box.width + 0.5f)
          continue;
        it = makeItem(kind.icon, b, it.rotation);
        ++changed;
        break;
      }
    }
    return changed;
  }

 private:
  // A thing the eye takes for one of the case's objects (the same picture, or nearly).
  bool likeATarget(const std::string& icon) const {
    if (const auto* def = ctx_.tables.caseDef(c_))
      for (const auto& o : def->objects)
        if (hidden::nearlyIdentical(ctx_.emoji, icon, o.icon)) return true;
    return false;
  }

  bool isTarget(const std::string& icon) const {
    if (const auto* def = ctx_.tables.caseDef(c_))
      for (const auto& o : def->objects)
        if (o.icon == icon) return true;
    return false;
  }

  void writeSheetText(const std::string& name, const std::string& text) {
    FILE* f = std::fopen((ctx_.sheetsDir + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
      lumen::logf(lumen::LogLevel::Error, "picgen: cannot write %s", name.c_str());
      ++ctx_.failures;
    }
    if (f) std::fclose(f);
  }

  // A thing's picture at the whole pixel its box starts at in the 1x scene (at `scale` times that).
  static void drawAt(Surface& s, const Surface& picture, const Box& box, int scale) {
    cairo_t* cr = s.cr();
    cairo_set_source_surface(cr, picture.get(), std::lround(box.left()) * scale,
                             std::lround(rowOf(box.top())) * scale);
    cairo_paint(cr);
  }

  // The 50 x 58 picture of a letter is centred on its position; the letter stands on the bottom of its
  // box.
  static constexpr int kGlyphW = 50, kGlyphH = 58;
  static int glyphFoot() { return kGlyphH / 2 + static_cast<int>(qbdata::scene::kLetterSize / 2); }

  // The treated letter with a rim of the opposite lightness to its spot, at `scale` times the size.
  static Surface rimmed(const Glyph& g, const Surface& lit, int scale) {
    Surface pic(kGlyphW * scale, kGlyphH * scale);
    cairo_t* cr = pic.cr();
    if (g.darkSpot)
      cairo_set_source_rgba(cr, 0.97, 0.92, 0.78, 0.95);
    else
      cairo_set_source_rgba(cr, 0.08, 0.05, 0.02, 0.9);
    for (auto [dx, dy] : {std::pair{-2.0, 0.0},
                          {2.0, 0.0},
                          {0.0, -2.0},
                          {0.0, 2.0},
                          {-1.5, -1.5},
                          {1.5, -1.5},
                          {-1.5, 1.5},
                          {1.5, 1.5}})
      cairo_mask_surface(cr, lit.get(), dx * scale, dy * scale);
    cairo_set_source_surface(cr, lit.get(), 0, 0);
    cairo_paint(cr);
    pic.finishDrawing();
    return pic;
  }

  void makeTargets(const data::CaseDef* def, const Surface& room) {
    const auto* pts = ctx_.tables.points("SimpleHiddenObject", c_);
    if (def && pts) {
      for (size_t i = 0; i < def->objects.size() && i < pts->size(); ++i) {
        const auto& o = def->objects[i];
        const SupportSurface* held = nullptr;
        const Box b =
            qbdata::heldBox(ctx_.tables.data, c_, static_cast<float>((*pts)[i].x),
                            static_cast<float>((*pts)[i].y), static_cast<float>(o.cm), o.wall, &held);
        if (!held) {
          lumen::logf(lumen::LogLevel::Error, "picgen: case %d object %d stands on nothing", c_, o.number);
          ++ctx_.failures;
          continue;
        }
        const bool hangs = held && held->kind == SupportSurface::Kind::Wall;
        Rng r(hashName(o.icon) + static_cast<uint64_t>(c_ * 100 + o.number));
        // Some things lie or lean at an angle; hung things only hang a little crooked.
        double rot =
            hangs ? r.range(-4, 4) : (r.chance(0.4) ? r.range(12, 28) * (r.chance(0.5) ? 1 : -1) : 0);
        Target t{b,
                 hangs,
                 o.number,
                 {},
                 o.icon,
                 rot,
                 !hangs && isFlat(o.icon),
                 hashName("obj") + o.number * 7 + c_,
                 {}};
        t.picture = treatedThing(ctx_, *look_, o.icon, b, rot, hangs, t.seed, t.flat, t.made);
        shade(t.picture, b);
        ctx_.save(t.picture,
                  "View" + std::to_string(c_) + "_Hideen_Object_" + std::to_string(o.number) + ".png");
        objects_.push_back(std::move(t));
        targets_.push_back(b);
      }
    }
    auto glyphs = [&](const char* table, std::string_view text, const char* prefix) {
      const auto* p = ctx_.tables.points(table, c_);
      if (!p) return;
      for (size_t i = 0; i < text.size() && i < p->size(); ++i) {
        Box b{static_cast<float>((*p)[i].x), static_cast<float>((*p)[i].y), qbdata::scene::kLetterSize,
              qbdata::scene::kLetterSize};
        Rng r(hashName(prefix) + i * 31 + static_cast<uint64_t>(c_));
        const double rot = r.chance(0.35) ? r.range(-9, 9) : 0;
        Glyph g{"View" + std::to_string(c_) + prefix + std::to_string(i + 1) + ".png",
                text[i],
                b,
                rot,
                hashName(prefix) + i,
                false,
                {},
                {}};
        g.lit = look_->treatRect(glyphArt(c_, g.ch), kGlyphW, kGlyphH, b.x - kGlyphW / 2.0,
                                 rowOf(b.y) - kGlyphH / 2.0, rot, glyphFoot(), g.seed, &g.made);
        // A rim of the opposite lightness to the floor around it keeps the letter readable there.
        const Rgba ring =
            ringColour(room, Box{b.x, b.y, static_cast<float>(kGlyphW), static_cast<float>(kGlyphH)});
        g.darkSpot = 0.3 * ring.r + 0.59 * ring.g + 0.11 * ring.b < 0.42;
        Surface pic = rimmed(g, g.lit, 1);
        ctx_.save(pic, g.name);
        glyphs_.push_back(std::move(g));
        targets_.push_back(b);
      }
    };
    if (const auto* name = casewords::nameOfCase(c_)) glyphs("FindByName", name->text, "_FindByName_");
    glyphs("FindByNumber", casewords::numberOfCase(c_), "_FindByNumber_");
  }

  // May a clutter piece stand at b? Clear of the keep-out boxes and the other things, touching a target
  // only at its edge and other clutter only a little (things pile up, they do not merge).
  // A companion (`except`) may tuck in behind its target by up to `tuck` of the target's area.
  bool roomFor(const Box& b, const Box* except, double tuck = 0, double pile = 0.3,
               bool behind = false) const {
    if (b.left() < 0 || b.right() > 1024 || b.bottom() < 0 || b.top() > 760) return false;
    for (const auto& k : data_.keepOuts)
      if (k.bunch == c_ && qbdata::separation(b, Box{k.x, k.y, k.width, k.height}) < 0) return false;
    for (const Box& t : targets_) {
      const bool own = except && std::fabs(t.x - except->x) < 0.01f && std::fabs(t.y - except->y) < 0.01f;
      if (overlapArea(b, t) > (own ? tuck : 0.12) * t.width * t.height) return false;
    }
    for (const Item& it : items_)
      if (overlapArea(b, it.box) > pile * std::min(b.width * b.height, it.box.width * it.box.height))
        return false;
    return behind || !behindFront(b);
  }

  // Does a piece at b reach behind a furniture front? Only the pieces tucked there on purpose may.
  bool behindFront(const Box& b) const {
    for (const Box& f : fronts_)
      if (overlapArea(b, f) > 0) return true;
    return false;
  }

  // The side a thing is drawn at on surface f with its centre at height y (0: it does not fit).
  float sideOf(const std::string& icon, const SupportSurface& f, float y) const {
    const qbdata::ThingInfo* thing = ctx_.tables.data.thing(icon);
    return thing ? qbdata::drawnSide(f, y, thing->cm) : 0;
  }
  bool isFlat(const std::string& icon) const {
    const qbdata::ThingInfo* thing = ctx_.tables.data.thing(icon);
    return thing && thing->flat;
  }

  // The box of a thing standing on f at x; on a floor its centre near height y (it keeps its foot
  // inside the floor), on a line on the line. False when it does not fit there.
  bool boxOn(const std::string& icon, const SupportSurface& f, float x, float y, Box& out) const {
    const float s = sideOf(icon, f, f.isLine() ? f.y0 : y);
    if (s <= 0) return false;
    if (f.isLine()) {
      out = {x, f.y0 + s / 2, s, s};
      return wellOn(f, out);
    }
    const float side = sideOf(icon, f, y);
    if (side <= 0) return false;
    out = {x, y, side, side};
    return out.left() >= f.x0 && out.right() <= f.x1 && out.bottom() >= f.y0 - 20 && out.bottom() <= f.y1;
  }

  // Few things lie about on the floor: most stand on furniture and shelves.
  bool floorFull() const { return floorInView_ * 100 >= std::max(inView_, 30) * 36; }

  // A box for the thing standing on one of the case's surfaces, or false.
  bool standingBox(const std::string& icon, Box& out) {
    std::vector<const SupportSurface*> choice;
    std::vector<double> weight;
    const bool floors = !floorFull();
    for (const SupportSurface& f : data_.surfaces) {
      if (f.bunch != c_ || f.kind == SupportSurface::Kind::Wall) continue;
      if (f.kind == SupportSurface::Kind::Floor && !floors) continue;
      const float s = sideOf(icon, f, f.isLine() ? f.y0 : (f.y0 + f.y1) / 2);
      if (s <= 0 || f.x1 - f.x0 < s * 0.6) continue;
      choice.push_back(&f);
      weight.push_back(f.isLine() ? (f.x1 - f.x0) * 1.6
                                  : (f.x1 - f.x0) * std::min(3.0, (f.y1 - f.y0) / 60.0) * 0.5);
    }
    if (choice.empty()) return false;
    double total = 0;
    for (double w : weight) total += w;
    double pick = rng_.uni() * total;
    size_t i = 0;
    while (i + 1 < weight.size() && pick >= weight[i]) pick -= weight[i++];
    const SupportSurface& f = *choice[i];
    const float s = sideOf(icon, f, f.isLine() ? f.y0 : (f.y0 + f.y1) / 2);
    if (f.isLine())
      return boxOn(icon, f,
                   static_cast<float>(rng_.range(std::min(f.x0 + s / 4, f.x1), std::max(f.x1 - s / 4, f.x0))),
                   f.y0, out);
    return boxOn(icon, f, static_cast<float>(rng_.range(f.x0 + s / 2, f.x1 - s / 2)),
                 static_cast<float>(rng_.range(f.y0 - 20, f.y1)) + s / 2, out);
  }

  // A box lying on top of a piece already on a line (a book on the books, a tin on a crate), at that
  // line's size and no wider than the piece below.
  bool onAPile(const std::string& icon, Box& out) {
    if (items_.empty() || isFlat(icon)) return false;
    const Item& base = items_[static_cast<size_t>(rng_.irange(0, static_cast<int>(items_.size()) - 1))];
    if (base.flat || base.front || std::fabs(base.rotation) > 6) return false;
    const SupportSurface* held = qbdata::supportOf(data_, c_, base.box, false);
    // Nothing piles up in a drawer: it would stand above the drawer's sides.
    if (!held || !held->isLine() || held->kind == SupportSurface::Kind::Drawer) return false;
    const float s = sideOf(icon, *held, held->y0);
    if (s <= 0 || s > base.box.width) return false;
    const float dx = static_cast<float>(rng_.range(-0.15, 0.15)) * base.box.width;
    // Sunk a little into the top of the picture below, where its ink ends.
    out = {base.box.x + dx, base.box.top() - base.box.width * kPileSink + s / 2, s, s};
    return out.top() <= qbdata::scene::kVisible.top();
  }

  // A box standing on the same surface as a random target, just beside it.
  bool besideTarget(const std::string& icon, Box& out) {
    return besideBox(targets_[static_cast<size_t>(rng_.irange(0, static_cast<int>(targets_.size()) - 1))],
                     icon, out);
  }
  bool besideBox(const Box& t, const std::string& icon, Box& out, double near = 0.9, double far = 1.5) {
    const SupportSurface* held = qbdata::supportOf(data_, c_, t, false);
    if (!held || (held->kind == SupportSurface::Kind::Floor && floorFull())) return false;
    const float s = sideOf(icon, *held, held->isLine() ? held->y0 : t.y);
    if (s <= 0) return false;
    const double reach = (t.width + s) / 2 * rng_.range(near, far) * (rng_.chance(0.5) ? 1 : -1);
    const float y = held->isLine() ? held->y0 : t.bottom() + static_cast<float>(rng_.range(-14, 10)) + s / 2;
    return boxOn(icon, *held, static_cast<float>(t.x + reach), y, out);
  }

  const PropKind& anyKind() {
    double pick = rng_.uni() * kindWeight_;
    for (const PropKind& k : kinds_)
      if ((pick -= k.weight) < 0) return k;
    return kinds_.back();
  }

  double propRotation() { return rng_.chance(0.3) ? rng_.range(-25, 25) : 0; }

  Item makeItem(const std::string& icon, const Box& b, double rot) {
    Item it;
    it.icon = icon;
    it.box = b;
    it.flat = isFlat(icon);
    it.rotation = it.flat ? 0 : rot;
    it.seed = rng_.next();
    it.picture = treatedThing(ctx_, *look_, icon, b, it.rotation, false, it.seed, it.flat, it.made);
    shade(it.picture, b);
    return it;
  }

  // A thing on the floor under a table, a desk or a bench top lies in its shadow: drawn darker.
  void shade(Surface& picture, const Box& b) const {
    const SupportSurface* held = qbdata::supportOf(data_, c_, b, false);
    if (!held || held->kind != SupportSurface::Kind::Floor) return;
    bool under = false;
    for (const SupportSurface& f : data_.surfaces)
      under = under || (f.bunch == c_ &&
                        (f.kind == SupportSurface::Kind::Top || f.kind == SupportSurface::Kind::Seat) &&
                        b.x >= f.x0 && b.x <= f.x1 && b.top() < f.y0 - 8 && b.top() > f.y0 - 120);
    if (!under) return;
    picture.finishDrawing();
    auto* data = cairo_image_surface_get_data(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    for (int y = 0; y < picture.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < picture.width(); ++x) {
        const uint32_t v = row[x];
        uint32_t out = v & 0xff000000u;
        for (int c = 0; c < 24; c += 8) out |= static_cast<uint32_t>(((v >> c) & 0xff) * 0.62) << c;
        row[x] = out;
      }
    }
    cairo_surface_mark_dirty(picture.get());
  }

  static bool inView(const Box& b) {
    return b.x >= qbdata::scene::kVisible.left() && b.x <= qbdata::scene::kVisible.right() &&
           b.y >= qbdata::scene::kVisible.bottom() && b.y <= qbdata::scene::kVisible.top();
  }

  // Adds a piece to the scene, counting what lies on the floor in view.
  void add(Item it) {
    if (inView(it.box)) {
      ++inView_;
      const SupportSurface* held = qbdata::supportOf(data_, c_, it.box, false);
      floorInView_ += !held || held->kind == SupportSurface::Kind::Floor;
    }
    items_.push_back(std::move(it));
  }

  // A quarter to a half of the objects get a piece of clutter standing in front of them, hiding a fair
  // share of the picture and never more than a third of it.
  void placeFrontPieces() {
    if (kinds_.empty() || objects_.empty()) return;
    std::vector<size_t> order(objects_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng_.next() % i]);
    const size_t wanted = (objects_.size() * 35 + 99) / 100;
    size_t done = 0;
    for (size_t idx : order) {
      if (done >= wanted) break;
      const Target& t = objects_[idx];
      if (t.hangs) continue;
      const SupportSurface* held = qbdata::supportOf(data_, c_, t.box, false);
      if (!held) continue;
      bool placed = false;
      for (int attempt = 0; attempt < 40 && !placed; ++attempt) {
        const PropKind& k = anyKind();
        // On a floor the piece stands a little nearer (its foot lower); on a line beside the target.
        const float y = held->isLine() ? held->y0 : t.box.y - static_cast<float>(rng_.range(4, 12));
        const float size = sideOf(k.icon, *held, y);
        // It must be large enough to hide a fair share, and not so large that it buries the target.
        if (size < t.box.width * 0.75 || size > t.box.width * 1.6) continue;
        if (isFlat(k.icon)) continue;
        const double side = rng_.chance(0.5) ? 1 : -1;
        const double rot = propRotation();
        for (double f = 1.0; f >= 0.3 && !placed; f -= 0.1) {
          const double x = t.box.x + side * f * (t.box.width + size) / 2;
          Box b;
          if (!boxOn(k.icon, *held, static_cast<float>(x),
                     held->isLine() ? held->y0 : y - (t.box.width - size) / 2, b))
            continue;
          bool clear = b.left() >= 0 && b.right() <= 1024;
          for (const Target& o : objects_)
            if (&o != &t && qbdata::separation(b, o.box) < 0) clear = false;
          for (const auto& ko : data_.keepOuts)
            if (ko.bunch == c_ && qbdata::separation(b, Box{ko.x, ko.y, ko.width, ko.height}) < 0)
              clear = false;
          for (const Item& it : items_)
            if (overlapArea(b, it.box) > 0) clear = false;
          if (!clear || behindFront(b)) continue;
          Item it = makeItem(k.icon, b, rot);
          const double share = coveredShare(t.picture, t.box, it.picture, b);
          if (share < 0.12 || share > 0.34) continue;
          it.front = true;
          add(std::move(it));
          placed = true;
        }
      }
      if (placed) ++done;
    }
    if (done * 4 < objects_.size())
      lumen::logf(lumen::LogLevel::Warning, "picgen: case %d: only %zu of %zu objects have a piece in front",
                  c_, done, objects_.size());
  }

  // A third of the targets or more get another thing of their sort somewhere in the clutter.
  void placeLookAlikes() {
    const auto* def = ctx_.tables.caseDef(c_);
    if (!def) return;
    size_t done = 0;
    const size_t wanted = def->objects.size() / 3 + 2;
    for (const auto& o : def->objects) {
      if (done >= wanted) break;
      auto it = lookAlikes().find(o.icon);
      if (it == lookAlikes().end()) continue;
      for (const std::string& alt : it->second) {
        // A variant a careful player tells apart from the client's card, never a copy of a target.
        if (isTarget(alt) || !ctx_.emoji.has(alt) || !ctx_.tables.data.thing(alt) || likeATarget(alt))
          continue;
        bool placed = false;
        for (int attempt = 0; attempt < 200 && !placed; ++attempt) {
          Box b;
          if (!standingBox(alt, b) || !roomFor(b, nullptr)) continue;
          // Where the player can compare it with the client's card.
          if (b.x < qbdata::scene::kVisible.left() || b.y > qbdata::scene::kVisible.top()) continue;
          Item item = makeItem(alt, b, propRotation());
          item.lookAlike = true;
          add(std::move(item));
          placed = true;
        }
        if (placed) {
          ++done;
          break;
        }
      }
    }
  }

  // Two or three things tucked behind each furniture front (in an open drawer, behind a chair's arm or
  // a bookcase's side): each stands on a line whose foot the front hides, and shows most of itself.
  void placeTucked() {
    if (kinds_.empty()) return;
    for (const Box& f : fronts_) {
      std::vector<const SupportSurface*> lines;
      for (const SupportSurface& l : data_.surfaces)
        if (l.bunch == c_ && l.isLine() && l.y0 >= f.bottom() && l.y0 < f.top() && l.x1 > f.left() - 40 &&
            l.x0 < f.right() + 40)
          lines.push_back(&l);
      if (lines.empty()) continue;
      int placed = 0;
      for (int attempt = 0; attempt < 1500 && placed < 3; ++attempt) {
        const SupportSurface& l =
            *lines[static_cast<size_t>(rng_.irange(0, static_cast<int>(lines.size()) - 1))];
        const PropKind& k = anyKind();
        if (isFlat(k.icon)) continue;
        const float s = sideOf(k.icon, l, l.y0);
        if (s <= 0) continue;
        // Its centre over the line, at most a tenth of its width past the end.
        const float lo = std::max(l.x0 - s * 0.1f, f.left() - s * 0.45f);
        const float hi = std::min(l.x1 + s * 0.1f, f.right() + s * 0.45f);
        if (hi <= lo) continue;
        const Box b{static_cast<float>(rng_.range(lo, hi)), l.y0 + s / 2, s, s};
        const double share = overlapArea(b, f) / (b.width * b.height);
        if (share < 0.15 || share > 0.45 || !inView(b) || !roomFor(b, nullptr, 0, 0.2, true)) continue;
        add(makeItem(k.icon, b, 0));
        ++placed;
      }
    }
  }

  void placeClutter() {
    if (kinds_.empty()) return;
    std::map<std::string, int> uses;
    for (const Item& it : items_) ++uses[it.icon];
    for (int attempt = 0; attempt < 12000 && inView_ < 90; ++attempt) {
      const PropKind& k = anyKind();
      // A few of a kind make a place; a dozen of them make a pattern.
      if (uses[k.icon] >= 6) continue;
      Box b;
      // Most clutter gathers round the targets, so none of them stands alone in the open; some of it
      // piles up on what already stands on furniture.
      const double pick = rng_.uni();
      const bool nearTarget = !targets_.empty() && pick < 0.5;
      if (pick >= 0.7 ? !onAPile(k.icon, b) : nearTarget ? !besideTarget(k.icon, b) : !standingBox(k.icon, b))
        continue;
      // On furniture and shelves things stand close, a little in front of one another.
      const SupportSurface* held = qbdata::supportOf(data_, c_, b, false);
      if (!roomFor(b, nullptr, 0, held && held->isLine() ? 0.42 : 0.3)) continue;
      Item it = makeItem(k.icon, b, propRotation());
      // Now and then a thing stands in a crate or a basket of the room's.
      it.inBox = !it.flat && b.width >= 32 && rng_.chance(0.12);
      add(std::move(it));
      ++uses[k.icon];
    }
  }

  Context& ctx_;
  int c_;
  Rng rng_;
  qbdata::Tables data_;
  std::vector<PropKind> kinds_;
  double kindWeight_ = 0;
  std::unique_ptr<SceneLook> look_;
  std::map<std::string, Rgba> kindColour_;
  std::vector<Target> objects_;
  std::vector<Glyph> glyphs_;
  std::vector<Box> targets_;  // objects, letters and digits
  std::vector<Item> items_;
  std::vector<Box> fronts_;           // furniture parts painted again over what stands behind them
  int inView_ = 0, floorInView_ = 0;  // pieces in view, and those of them on the floor
};

}  // namespace

void paintCase(Context& ctx, int c) {
  CaseScene(ctx, c).run();
}

}  // namespace qb::gen
