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
  float size = 0;         // side of the picture's square, design points
  bool wall = false;      // may hang on a wall as well as stand
  bool hangOnly = false;  // only hangs
};

// What holds things in a scene: a line a thing stands on (top, shelf, seat), a floor area its foot
// stands in, or a wall area hung things go in. Design points, y up.
struct SupportSurface {
  enum class Kind { Top, Shelf, Seat, Floor, Wall };
  int bunch = 0;
  Kind kind = Kind::Top;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // lines have y0 == y1
  std::string what;
  bool isLine() const { return kind == Kind::Top || kind == Kind::Shelf || kind == Kind::Seat; }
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
  std::vector<std::string> manifestPatterns;  // raw lines of manifest.txt
};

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
