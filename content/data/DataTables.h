#pragma once
// The hand-written tables of content/data (cases, hidden objects, keep-out boxes, the file manifest)
// and the scene geometry every hidden target must respect. Read by the data generator and by the
// content checks, so both judge a layout by the same tables.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qbdata {

struct CaseInfo {
  int number = 0;
  std::string place;
  std::string person;  // "First Surname"
  std::string role;
  std::string premise;
};

struct ObjectInfo {
  int number = 0;
  std::string icon;
  float cm = 0;           // size in life (things.txt); the drawn side follows from where it stands
  bool wall = false;      // may hang on a wall as well as stand
  bool hangOnly = false;  // only hangs
};

// A thing a scene may show (things.txt): its size in life and the room themes it belongs to.
struct ThingInfo {
  std::string icon;
  float cm = 0;       // longest side in life, centimetres
  bool flat = false;  // lies flat on its support
  std::vector<std::string> themes;
  bool belongsTo(const std::string& theme) const;
};

// What holds things in a scene: a line a thing stands on (top, shelf, seat), a floor area its foot
// stands in, or a wall area hung things go in. Design points, y up.
struct SupportSurface {
  // A drawer is the floor of an open drawer the room paints: clutter stands in it, never a target.
  enum class Kind { Top, Shelf, Seat, Floor, Wall, Drawer };
  int bunch = 0;
  Kind kind = Kind::Top;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // lines have y0 == y1
  std::string what;
  bool isLine() const {
    return kind == Kind::Top || kind == Kind::Shelf || kind == Kind::Seat || kind == Kind::Drawer;
  }
};

// A part of the painted furniture that stands in front of what is behind it (a chair's arm, a drawer
// front, a bookcase's side): the scene paints it again over the clutter tucked behind it.
struct FurnitureFront {
  int bunch = 0;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // design points, y up
  std::string what;
};

// A part of the scene drawn over the targets (case figure, ambient animation).
struct KeepOut {
  int bunch = 0;
  float x = 0, y = 0, width = 0, height = 0;  // centre and size
  std::string what;
};

struct Tables {
  std::vector<CaseInfo> cases;                     // by case number, 1..
  std::map<int, std::vector<ObjectInfo>> objects;  // case -> objects in number order
  std::vector<KeepOut> keepOuts;
  std::vector<SupportSurface> surfaces;
  std::vector<FurnitureFront> fronts;
  std::vector<std::string> manifestPatterns;  // raw lines of manifest.txt
  std::map<std::string, ThingInfo> things;    // icon -> thing
  std::map<int, std::string> themes;          // case -> theme word of its room

  const ThingInfo* thing(const std::string& icon) const;
  std::string themeOf(int bunch) const;
};

// The furniture fronts of a case: those of the table and the front of every open drawer.
std::vector<FurnitureFront> frontsOf(const Tables& tables, int bunch);
// How far the front of an open drawer reaches above and below the drawer's floor, and past its ends.
constexpr float kDrawerFrontAbove = 12, kDrawerFrontBelow = 24, kDrawerFrontPast = 10;

// Reads cases.txt, objects.txt, keepout.txt, surfaces.txt and manifest.txt from dir. Returns nullopt and a
// message naming the file and line of the first problem.
std::optional<Tables> loadTables(const std::string& dir, std::string* error);

// Expands the manifest's placeholders into file names (see manifest.txt). Unknown placeholders are
// reported in *error and the line is skipped.
std::vector<std::string> expandManifest(const Tables& tables, std::string* error);

// An axis-aligned box given by its centre and size.
struct Box {
  float x = 0, y = 0, width = 0, height = 0;
  float left() const { return x - width / 2; }
  float right() const { return x + width / 2; }
  float bottom() const { return y - height / 2; }
  float top() const { return y + height / 2; }
};

// Distance between two boxes along the axis where they are farthest apart; negative when they overlap.
float separation(const Box& a, const Box& b);

// Scene geometry in the object layer's coordinates (design points, layer at rest).
namespace scene {
// The part of the scene left free by the HUD: the left column (find panel, powers, name or number
// column) ends at x = 240, the top bar begins at y = 714, and the frame takes the outer border.
inline constexpr Box kVisible{627, 368, 754, 688};  // x 250..1004, y 24..712
// Window centre limits of the grid level: an object is findable there only when the window can be
// centred on it.
inline constexpr float kGridMinX = 310, kGridMaxX = 920, kGridMinY = 75, kGridMaxY = 676;
// Least free space between two targets of one table, and between a target and a keep-out box.
inline constexpr float kMinGap = 6;
// Side of the square a letter or digit picture is drawn in.
inline constexpr float kLetterSize = 46;
inline constexpr float kDigitSize = 46;
// A letter or digit picture (its sprite, and so its tap box) is wider and taller than the square it
// stands in, centred on the same point.
inline constexpr float kGlyphPictureWidth = 50;
inline constexpr float kGlyphPictureHeight = 58;
// Least free space between the tap boxes of two letters or two digits, so a tap never lands on a
// neighbour's picture.
inline constexpr float kGlyphGap = 4;
}  // namespace scene

// Sizes follow the room's perspective: a thing of c centimetres is drawn c x kPointsPerCm x depth
// points wide, depth 1 at the front of the floor; small things are enlarged to kMinSide, and what would
// be drawn larger than kMaxSide does not fit there.
inline constexpr float kPointsPerCm = 2.2f;
inline constexpr float kMinSide = 28;
inline constexpr float kMaxSide = 120;

// How far back a thing on surface f stands (1 at the front of the floor, less further back), its
// box centred at height y: on a floor the depth falls with y; furniture tops and seats stand in the
// middle of the room, shelves and walls at its back.
float depthOf(const SupportSurface& f, float y);
// The side a thing of `cm` centimetres is drawn at on f with its centre at height y (whole points),
// or 0 when it would not fit there.
float drawnSide(const SupportSurface& f, float y, float cm);
// The box of a thing of `cm` centimetres whose centre is (x, y), drawn at the size of the surface
// that holds it there, and that surface (null and a box of side 0 when none does).
Box heldBox(const Tables& tables, int bunch, float x, float y, float cm, bool mayHang,
            const SupportSurface** on = nullptr);

// How far the bottom of a standing thing may be from the line it stands on.
inline constexpr float kStandTolerance = 1.0f;

// The surface that holds a thing at box b in case bunch (a standing thing: its bottom on a line with
// its centre over it, or in a floor area with its square inside the area's x range; a hanging thing,
// when mayHang: its square inside a wall area), or null when nothing holds it.
const SupportSurface* supportOf(const Tables& tables, int bunch, const Box& b, bool mayHang);

// Why a target at box b of case bunch breaks the placement rules, or empty when it is fine: inside
// the playable area and the grid window's reach, clear of the keep-out boxes, and held by a surface.
std::string placementProblem(const Tables& tables, int bunch, const Box& b, bool mayHang = false);

}  // namespace qbdata
