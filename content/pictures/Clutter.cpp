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

// Props every place of the kind holds besides the ones its painter names (filtered against the case's
// own targets like the rest).
const std::vector<PropKind>& extraProps(int c) {
  static const std::vector<PropKind> extra[10] = {
      {{"ledger", 40},
       {"notebook", 36},
       {"spiral-notepad", 34},
       {"open-book", 44},
       {"mantelpiece-clock", 44},
       {"candle", 40},
       {"chess-pawn", 30},
       {"crystal-ball", 40},
       {"wine-glass", 36},
       {"bottle-with-popping-cork", 40},
       {"card-file-box", 40},
       {"potted-plant", 50},
       {"wastebasket", 46},
       {"scroll", 36},
       {"paperclip", 24},
       {"straight-ruler", 36}},
      {{"teddy-bear", 50},
       {"yarn", 36},
       {"thread", 30},
       {"nesting-dolls", 40},
       {"kite", 50},
       {"hourglass-not-done", 40},
       {"game-die", 28},
       {"puzzle-piece", 30},
       {"yo-yo", 30},
       {"violin", 56},
       {"framed-picture", 50},
       {"books", 46},
       {"ribbon", 30},
       {"candle", 40},
       {"mouse-trap", 36},
       {"broom", 70},
       {"amphora", 50}},
      {{"newspaper", 40},
       {"bouquet", 44},
       {"hibiscus", 30},
       {"cherry-blossom", 30},
       {"herb", 30},
       {"seedling", 28},
       {"bucket", 44},
       {"shopping-cart", 56},
       {"umbrella", 56},
       {"red-apple", 26},
       {"tangerine", 26},
       {"lemon", 26},
       {"basket", 44},
       {"cigarette", 24},
       {"soda", 30}},
      {{"books", 50},
       {"open-book", 40},
       {"notebook-with-decorative-cover", 36},
       {"bookmark", 30},
       {"scroll", 36},
       {"ledger", 40},
       {"page-facing-up", 30},
       {"card-index", 36},
       {"magnifying-glass-tilted-left", 34},
       {"candle", 36},
       {"hourglass-done", 36},
       {"teacup-without-handle", 28},
       {"glasses", 30},
       {"black-nib", 28},
       {"spiral-notepad", 32}},
      {{"package", 50},      {"wood", 50},
       {"knot", 36},         {"lantern", 36},
       {"barrel", 60},       {"bucket", 40},
       {"fishing-pole", 60}, {"oyster", 28},
       {"shrimp", 26},       {"tropical-fish", 30},
       {"spiral-shell", 28}, {"ship", 50},
       {"compass", 30},      {"bottle-with-popping-cork", 36},
       {"canned-food", 30},  {"link", 28},
       {"hammer", 36},       {"wrench", 34},
       {"rock", 36},         {"brick", 34},
       {"wastebasket", 44}},
      {{"cooking", 40},      {"pot-of-food", 44},   {"shallow-pan-of-food", 44},
       {"teapot", 40},       {"hot-beverage", 28},  {"bread", 36},
       {"cheese-wedge", 30}, {"croissant", 30},     {"egg", 24},
       {"potato", 28},       {"onion", 28},         {"carrot", 32},
       {"garlic", 26},       {"butter", 28},        {"jar", 36},
       {"honey-pot", 34},    {"glass-of-milk", 32}, {"green-salad", 36},
       {"pear", 28},         {"banana", 30},        {"grapes", 32},
       {"tomato", 26}},
      {{"luggage", 60},
       {"briefcase", 50},
       {"handbag", 40},
       {"purse", 34},
       {"necktie", 36},
       {"womans-clothes", 50},
       {"dress", 50},
       {"socks", 30},
       {"high-heeled-shoe", 36},
       {"mans-shoe", 36},
       {"lipstick", 24},
       {"lotion-bottle", 32},
       {"soap", 28},
       {"rose", 28},
       {"tulip", 28},
       {"bottle-with-popping-cork", 36},
       {"clinking-glasses", 36},
       {"bellhop-bell", 32},
       {"books", 40},
       {"newspaper", 36}},
      {{"ticket", 28},    {"newspaper", 36},       {"rolled-up-newspaper", 36}, {"briefcase", 50},
       {"luggage", 56},   {"handbag", 40},         {"hot-beverage", 28},        {"teacup-without-handle", 28},
       {"sandwich", 30},  {"croissant", 28},       {"red-apple", 24},           {"books", 40},
       {"open-book", 36}, {"billed-cap", 36},      {"womans-hat", 44},          {"scarf", 36},
       {"gloves", 30},    {"closed-umbrella", 56}, {"spiral-notepad", 30},      {"pen", 26}},
      {{"amphora", 56},
       {"funeral-urn", 46},
       {"moai", 60},
       {"trophy", 36},
       {"military-medal", 30},
       {"crown", 36},
       {"gem-stone", 26},
       {"coin", 24},
       {"scroll", 36},
       {"classical-building", 50},
       {"framed-picture", 48},
       {"potted-plant", 50},
       {"admission-tickets", 30},
       {"crossed-swords", 50},
       {"shield", 44},
       {"bone", 40},
       {"skull", 34},
       {"dagger", 36},
       {"compass", 30},
       {"hourglass-done", 36}},
      {{"oil-drum", 60},
       {"fuel-pump", 60},
       {"battery", 32},
       {"nut-and-bolt", 26},
       {"toolbox", 46},
       {"gear", 32},
       {"wrench", 36},
       {"hammer", 36},
       {"screwdriver", 32},
       {"wheel", 50},
       {"package", 44},
       {"bucket", 40},
       {"fire-extinguisher", 44},
       {"magnet", 30},
       {"link", 26},
       {"light-bulb", 28},
       {"clamp", 34},
       {"carpentry-saw", 44},
       {"axe", 40},
       {"hammer-and-wrench", 40},
       {"racing-car", 40},
       {"plunger", 40},
       {"chains", 36},
       {"electric-plug", 30}},
  };
  return extra[std::clamp(c, 1, 10) - 1];
}

// What any room gathers: books, boxes, bottles, papers, tools and trinkets, picked less often than a
// place's own props.
const std::vector<PropKind>& householdProps() {
  static const std::vector<PropKind> props = {
      {"books", 44, 1},
      {"green-book", 34, 1},
      {"blue-book", 34, 1},
      {"orange-book", 34, 1},
      {"notebook", 32, 1},
      {"package", 44, 1},
      {"card-file-box", 38, 1},
      {"file-folder", 36, 1},
      {"open-file-folder", 36, 1},
      {"page-facing-up", 30, 1},
      {"page-with-curl", 30, 1},
      {"newspaper", 36, 1},
      {"bookmark-tabs", 30, 1},
      {"jar", 34, 1},
      {"canned-food", 28, 1},
      {"glass-of-milk", 28, 1},
      {"teacup-without-handle", 26, 1},
      {"tumbler-glass", 28, 1},
      {"light-bulb", 26, 1},
      {"potted-plant", 44, 1},
      {"seedling", 28, 1},
      {"basket", 40, 1},
      {"bucket", 38, 1},
      {"wastebasket", 40, 1},
      {"wrapped-gift", 36, 1},
      {"ribbon", 28, 1},
      {"shopping-bags", 40, 1},
      {"toolbox", 40, 1},
      {"broom", 60, 1},
      {"handbag", 36, 1},
      {"gloves", 28, 1},
      {"socks", 28, 1},
      {"label", 26, 1},
      {"triangular-ruler", 30, 1},
      {"crayon", 26, 1},
      {"paintbrush", 30, 1},
      {"sponge", 26, 1},
      {"roll-of-paper", 28, 1},
      {"bowl-with-spoon", 32, 1},
      {"pear", 24, 1},
      {"tangerine", 24, 1},
      {"spiral-shell", 24, 1},
      {"feather", 28, 1},
      {"rock", 28, 1},
      {"wood", 40, 1},
      {"bell", 28, 1},
      {"alarm-clock", 30, 1},
      {"card-index", 30, 1},
      {"inbox-tray", 36, 1},
      {"clipboard", 34, 1},
      {"safety-pin", 24, 1},
  };
  return props;
}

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
  Surface picture;  // treated, box-sized
};

double overlapArea(const Box& a, const Box& b) {
  const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
  const double h = std::min(a.top(), b.top()) - std::max(a.bottom(), b.bottom());
  return w > 0 && h > 0 ? w * h : 0;
}

// Scene-picture pixel of a design point.
double rowOf(double y) {
  return kSceneMargin + 768 - y;
}

Surface treatedThing(Context& ctx, const SceneLook& look, const std::string& icon, const Box& b, double rot,
                     bool hangs, uint64_t seed) {
  const int side = static_cast<int>(std::lround(b.width));
  // A turned thing is drawn a little smaller so its corners stay inside its square.
  const int artSide = std::abs(rot) > 6 ? static_cast<int>(side * 0.88) : side;
  Surface art = ctx.icon(icon, std::max(8, artSide));
  return look.treat(art, side, b.left(), rowOf(b.top()), rot, hangs, seed);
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
  };

 public:
  CaseScene(Context& ctx, int c) : ctx_(ctx), c_(c), rng_(hashName("clutter") + static_cast<uint64_t>(c)) {
    data_.surfaces = ctx.tables.surfaces;
    data_.keepOuts = ctx.tables.keepOuts;
  }

  void run() {
    const auto* def = ctx_.tables.caseDef(c_);
    Surface bg(1024, kSceneHeight);
    kinds_ = paintRoom(ctx_, c_, bg);
    for (const auto* list : {&extraProps(c_), &householdProps()})
      for (const PropKind& k : *list)
        if (ctx_.emoji.has(k.icon) && !isTarget(k.icon) &&
            std::none_of(kinds_.begin(), kinds_.end(), [&](const PropKind& o) { return o.icon == k.icon; }))
          kinds_.push_back(k);
    for (const PropKind& k : kinds_) kindWeight_ += k.weight;
    const SceneLighting lighting = lightingOf(c_);
    lightScene(bg, lighting, kSceneMargin);
    look_ = std::make_unique<SceneLook>(lighting, 1024, kSceneHeight, kSceneMargin);

    makeTargets(def);
    placeFrontPieces();
    placeLookAlikes();
    placeClutter();

    Surface room(1024, kSceneHeight);
    copyInto(room, bg);
    write(room);
    // A target that catches the eye before every piece of clutter gets companions of its own colour
    // beside it, until none does (measured as the hiddenness table measures it).
    for (int round = 0; round < 12; ++round) {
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
      if (report.targetMax >= report.clutterMax) added += focalPieces(room, 4);
      if (added == 0) break;
      write(room);
    }
  }

  static void copyInto(Surface& dst, Surface& src) {
    src.finishDrawing();
    cairo_t* cr = dst.cr();
    cairo_set_source_surface(cr, src.get(), 0, 0);
    cairo_paint(cr);
    dst.finishDrawing();
  }

  // Draws the things onto a copy of the lit room and writes the scene, its overlay, the clutter layer
  // and the item list.
  void write(Surface& room) {
    // Farther things first: on a floor the lower foot is nearer; things on a line keep their order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.box.bottom() > b.box.bottom(); });
    Surface bg(1024, kSceneHeight), upper(1024, kSceneHeight), layer(1024, kSceneHeight);
    copyInto(bg, room);
    for (Item& it : items_) {
      for (Surface* s : {&bg, &layer}) drawAt(*s, it);
      if (it.front) drawAt(upper, it);
    }
    const std::string base = "View" + std::to_string(c_);
    ctx_.save(bg, base + "_Background.png");
    ctx_.save(upper, base + "_Upper_Object.png");
    ctx_.saveSheet(layer, "Case_" + std::to_string(c_) + "_clutter.png");
    std::ostringstream list;
    list << "# kind icon x y width height (design points of the object layer at rest)\n";
    for (const Item& it : items_)
      list << (it.front       ? "front"
               : it.lookAlike ? "lookalike"
                              : "clutter")
           << ' ' << it.icon << ' ' << it.box.x << ' ' << it.box.y << ' ' << it.box.width << ' '
           << it.box.height << '\n';
    writeSheetText("Case_" + std::to_string(c_) + "_items.txt", list.str());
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

  // A thing drawn at `size` keeps near its own size: no safety pin as big as a hat.
  static bool plausibleAt(const PropKind& k, double size) {
    return size >= k.size * 0.6 && size <= k.size * 1.6;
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

  // Stands `count` things, each of the colour farthest from its spot's, where the scene has room.
  size_t focalPieces(const Surface& room, size_t count) {
    size_t placed = 0;
    for (int attempt = 0; attempt < 400 && placed < count; ++attempt) {
      Box b;
      if (!standingBox(rng_.range(34, 56), b) || !roomFor(b, nullptr)) continue;
      if (b.x < qbdata::scene::kVisible.left() || b.y > qbdata::scene::kVisible.top()) continue;
      const Rgba ring = ringColour(room, b);
      const PropKind* best = nullptr;
      double far = -1;
      for (const PropKind& k : kinds_) {
        const Rgba& c = kindColour(k);
        const double d = std::hypot(c.r - ring.r, c.g - ring.g, c.b - ring.b);
        if (d > far) far = d, best = &k;
      }
      if (!best) break;
      items_.push_back(makeItem(best->icon, b, propRotation()));
      ++placed;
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
    std::vector<std::pair<double, const PropKind*>> byColour;
    for (const PropKind& k : kinds_) {
      const Rgba& c = kindColour(k);
      byColour.push_back({std::hypot(c.r - want.r, c.g - want.g, c.b - want.b), &k});
    }
    std::sort(byColour.begin(), byColour.end(), [](const auto& a, const auto& b) {
      return a.first < b.first || (a.first == b.first && a.second->icon < b.second->icon);
    });
    size_t placed = 0;
    for (size_t k = 0; k < byColour.size() && k < 12 && placed < 2; ++k) {
      const PropKind& kind = *byColour[k].second;
      const double size = std::clamp(t.box.width * 0.85, 24.0, 64.0);
      if (!plausibleAt(kind, size)) continue;
      for (int attempt = 0; attempt < 40; ++attempt) {
        Box b;
        // Behind the target (the target's picture is drawn over the background), peeking out beside it.
        if (!besideBox(t.box, size, b, 0.45, 0.85) || !roomFor(b, &t.box, 0.45, 0.6)) continue;
        items_.push_back(makeItem(kind.icon, b, propRotation()));
        ++placed;
        break;
      }
    }
    if (placed > 0) return placed;
    // No room beside it: a bigger thing of its colour stands right behind it and frames it.
    for (size_t k = 0; k < byColour.size() && k < 12; ++k) {
      const float size = static_cast<float>(std::clamp(t.box.width * 1.35, 36.0, 90.0));
      if (!plausibleAt(*byColour[k].second, size)) continue;
      const float dx = static_cast<float>(rng_.range(-0.25, 0.25) * t.box.width);
      Box b{t.box.x + dx, t.box.bottom() + size / 2, size, size};
      const SupportSurface* held = qbdata::supportOf(data_, c_, t.box, false);
      if (held && held->isLine() && !wellOn(*held, b)) continue;
      if (!roomFor(b, &t.box, 1.0, 0.6)) continue;
      items_.push_back(makeItem(byColour[k].second->icon, b, 0));
      return 1;
    }
    // No room at all: the clutter already next to it takes the target's colours instead.
    size_t changed = 0;
    for (Item& it : items_) {
      if (changed >= 2 || it.front || it.lookAlike || qbdata::separation(it.box, t.box) > 8) continue;
      for (size_t k = 0; k < byColour.size() && k < 12; ++k) {
        const PropKind& kind = *byColour[k].second;
        if (kind.icon == it.icon || !plausibleAt(kind, it.box.width)) continue;
        it = makeItem(kind.icon, it.box, it.rotation);
        ++changed;
        break;
      }
    }
    return changed;
  }

 private:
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

  static void drawAt(Surface& s, const Item& it) {
    cairo_t* cr = s.cr();
    cairo_set_source_surface(cr, it.picture.get(), std::lround(it.box.left()),
                             std::lround(rowOf(it.box.top())));
    cairo_paint(cr);
  }

  void makeTargets(const data::CaseDef* def) {
    const auto* pts = ctx_.tables.points("SimpleHiddenObject", c_);
    if (def && pts) {
      for (size_t i = 0; i < def->objects.size() && i < pts->size(); ++i) {
        const auto& o = def->objects[i];
        Box b{static_cast<float>((*pts)[i].x), static_cast<float>((*pts)[i].y), static_cast<float>(o.size),
              static_cast<float>(o.size)};
        const SupportSurface* held = qbdata::supportOf(data_, c_, b, o.wall);
        const bool hangs = held && held->kind == SupportSurface::Kind::Wall;
        Rng r(hashName(o.icon) + static_cast<uint64_t>(c_ * 100 + o.number));
        // Some things lie or lean at an angle; hung things only hang a little crooked.
        double rot =
            hangs ? r.range(-4, 4) : (r.chance(0.4) ? r.range(12, 28) * (r.chance(0.5) ? 1 : -1) : 0);
        Target t{b, hangs, o.number, {}};
        t.picture = treatedThing(ctx_, *look_, o.icon, b, rot, hangs, hashName("obj") + o.number * 7 + c_);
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
        // The 50 x 58 picture is centred on the position; the letter stands on the bottom of its box.
        const int w = 50, h = 58, foot = h / 2 + static_cast<int>(qbdata::scene::kLetterSize / 2);
        Surface pic = look_->treatRect(glyphArt(c_, text[i]), w, h, b.x - w / 2.0, rowOf(b.y) - h / 2.0, rot,
                                       foot, hashName(prefix) + i);
        ctx_.save(pic, "View" + std::to_string(c_) + prefix + std::to_string(i + 1) + ".png");
        targets_.push_back(b);
      }
    };
    if (const auto* name = casewords::nameOfCase(c_)) glyphs("FindByName", name->text, "_FindByName_");
    glyphs("FindByNumber", casewords::numberOfCase(c_), "_FindByNumber_");
  }

  // May a clutter piece stand at b? Clear of the keep-out boxes and the other things, touching a target
  // only at its edge and other clutter only a little (things pile up, they do not merge).
  // A companion (`except`) may tuck in behind its target by up to `tuck` of the target's area.
  bool roomFor(const Box& b, const Box* except, double tuck = 0, double pile = 0.3) const {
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
    return true;
  }

  // A box of side `size` standing on one of the case's surfaces, or false.
  bool standingBox(double size, Box& out) {
    std::vector<const SupportSurface*> choice;
    std::vector<double> weight;
    for (const SupportSurface& f : data_.surfaces) {
      if (f.bunch != c_ || f.kind == SupportSurface::Kind::Wall) continue;
      if (f.x1 - f.x0 < size * 0.6) continue;
      // Big things (a chair, a drum, a wheel) stand on the floor, not on a shelf.
      if (size > 64 && f.kind != SupportSurface::Kind::Floor) continue;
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
    const float s = static_cast<float>(size);
    if (f.isLine())
      out = {static_cast<float>(rng_.range(std::min(f.x0 + s / 4, f.x1), std::max(f.x1 - s / 4, f.x0))),
             f.y0 + s / 2, s, s};
    else
      out = {static_cast<float>(rng_.range(f.x0 + s / 2, f.x1 - s / 2)),
             static_cast<float>(rng_.range(f.y0 - 20, f.y1)) + s / 2, s, s};
    return true;
  }

  // A box standing on the same surface as a random target, just beside it.
  bool besideTarget(double size, Box& out) {
    return besideBox(targets_[static_cast<size_t>(rng_.irange(0, static_cast<int>(targets_.size()) - 1))],
                     size, out);
  }
  bool besideBox(const Box& t, double size, Box& out, double near = 0.9, double far = 1.5) {
    const SupportSurface* held = qbdata::supportOf(data_, c_, t, false);
    if (!held) return false;
    const float s = static_cast<float>(size);
    const double reach = (t.width + s) / 2 * rng_.range(near, far) * (rng_.chance(0.5) ? 1 : -1);
    float foot = t.bottom();
    if (!held->isLine()) foot += static_cast<float>(rng_.range(-14, 10));
    out = {static_cast<float>(t.x + reach), foot + s / 2, s, s};
    if (held->isLine() ? !wellOn(*held, out) : !onSomeFloor(out)) return false;
    return true;
  }

  const PropKind& anyKind() {
    double pick = rng_.uni() * kindWeight_;
    for (const PropKind& k : kinds_)
      if ((pick -= k.weight) < 0) return k;
    return kinds_.back();
  }

  double propSize(const PropKind& k) { return std::clamp(k.size * rng_.range(0.8, 1.1), 24.0, 90.0); }

  double propRotation() { return rng_.chance(0.3) ? rng_.range(-25, 25) : 0; }

  Item makeItem(const std::string& icon, const Box& b, double rot) {
    Item it;
    it.icon = icon;
    it.box = b;
    it.rotation = rot;
    it.picture = treatedThing(ctx_, *look_, icon, b, rot, false, rng_.next());
    return it;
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
      for (int attempt = 0; attempt < 24 && !placed; ++attempt) {
        const PropKind& k = anyKind();
        const double size = std::clamp(t.box.width * rng_.range(0.85, 1.25), 30.0, 90.0);
        if (!plausibleAt(k, size)) continue;
        const double side = rng_.chance(0.5) ? 1 : -1;
        // On a floor the piece stands a little nearer (its foot lower); on a line beside the target.
        double foot = t.box.bottom();
        if (!held->isLine()) foot = std::max<double>(held->y0 - 20, foot - rng_.range(4, 12));
        const double rot = propRotation();
        for (double f = 1.0; f >= 0.3 && !placed; f -= 0.1) {
          const double x = t.box.x + side * f * (t.box.width + size) / 2;
          Box b{static_cast<float>(x), static_cast<float>(foot + size / 2), static_cast<float>(size),
                static_cast<float>(size)};
          bool clear =
              b.left() >= 0 && b.right() <= 1024 && (held->isLine() ? wellOn(*held, b) : onSomeFloor(b));
          for (const Target& o : objects_)
            if (&o != &t && qbdata::separation(b, o.box) < 0) clear = false;
          for (const auto& ko : data_.keepOuts)
            if (ko.bunch == c_ && qbdata::separation(b, Box{ko.x, ko.y, ko.width, ko.height}) < 0)
              clear = false;
          for (const Item& it : items_)
            if (overlapArea(b, it.box) > 0) clear = false;
          if (!clear) continue;
          Item it = makeItem(k.icon, b, rot);
          const double share = coveredShare(t.picture, t.box, it.picture, b);
          if (share < 0.12 || share > 0.34) continue;
          it.front = true;
          items_.push_back(std::move(it));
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
        if (isTarget(alt) || !ctx_.emoji.has(alt)) continue;
        bool placed = false;
        for (int attempt = 0; attempt < 200 && !placed; ++attempt) {
          Box b;
          if (!standingBox(std::clamp(o.size * rng_.range(0.85, 1.05), 24.0, 90.0), b) ||
              !roomFor(b, nullptr))
            continue;
          // Where the player can compare it with the client's card.
          if (b.x < qbdata::scene::kVisible.left() || b.y > qbdata::scene::kVisible.top()) continue;
          Item item = makeItem(alt, b, propRotation());
          item.lookAlike = true;
          items_.push_back(std::move(item));
          placed = true;
        }
        if (placed) {
          ++done;
          break;
        }
      }
    }
  }

  void placeClutter() {
    if (kinds_.empty()) return;
    auto visible = [](const Box& b) {
      return b.x >= qbdata::scene::kVisible.left() && b.x <= qbdata::scene::kVisible.right() &&
             b.y >= qbdata::scene::kVisible.bottom() && b.y <= qbdata::scene::kVisible.top();
    };
    int inView = 0;
    for (const Item& it : items_) inView += visible(it.box);
    std::map<std::string, int> uses;
    for (const Item& it : items_) ++uses[it.icon];
    for (int attempt = 0; attempt < 8000 && inView < 90; ++attempt) {
      const PropKind& k = anyKind();
      // A few of a kind make a place; a dozen of them make a pattern.
      if (uses[k.icon] >= 4) continue;
      Box b;
      // Most clutter gathers round the targets, so none of them stands alone in the open.
      const bool nearTarget = !targets_.empty() && rng_.chance(0.65);
      if (nearTarget ? !besideTarget(propSize(k), b) : !standingBox(propSize(k), b)) continue;
      if (!roomFor(b, nullptr)) continue;
      items_.push_back(makeItem(k.icon, b, propRotation()));
      ++uses[k.icon];
      inView += visible(b);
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
  std::vector<Box> targets_;  // objects, letters and digits
  std::vector<Item> items_;
};

}  // namespace

void paintCase(Context& ctx, int c) {
  CaseScene(ctx, c).run();
}

}  // namespace qb::gen
