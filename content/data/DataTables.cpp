/*
 * Loads a folder of hand-written text tables into one Tables value, then answers questions about
 * it: which file names its manifest stands for, how large a thing is drawn at a given spot, and
 * whether a box may be placed there. Loading stops at the first bad row and reports its file and
 * line. The order of loading matters in one place: object sizes are copied from the things table,
 * so both must be read first. After that the tables are read-only, and the placement functions
 * build on each other: heldBox sizes a box with drawnSide and checks it with supportOf, which
 * placementProblem also uses. Boxes are given by their centre, with y growing upwards.
 */
#include "DataTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "CaseWords.h"

namespace qbdata {
namespace {

// The second search cannot fail, since the first has already found a character that is not blank.
// Dropping '\r' as well lets files with Windows line ends parse the same.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The first '#' ends the row wherever it stands, so no field of a table read this way can hold
// one, free-text descriptions included.
std::string stripComment(const std::string& line) {
  size_t hash = line.find('#');
  return trim(hash == std::string::npos ? line : line.substr(0, hash));
}

// Appends to `lines`. An empty file succeeds with no lines, so a caller that needs content has to
// check for it.
bool readLines(const std::string& path, std::vector<std::string>& lines, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return true;
}

// Returns false in all cases, so a parser can report and give up in one return statement. `error`
// may be null.
bool fail(std::string* error, const std::string& file, size_t lineNo, const std::string& why) {
  if (error) *error = file + " line " + std::to_string(lineNo) + ": " + why;
  return false;
}

// Runs `row` on each line of `path` that is not empty once its comment is stripped, with the line's
// number for messages; stops at the first row that returns false.
template <class Row>
bool forEachRow(const std::string& path, std::string* error, Row&& row) {
  std::vector<std::string> lines;
  if (!readLines(path, lines, error)) return false;
  // Blank and comment lines are skipped but still counted, so the number in a message matches what
  // an editor shows.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string s = stripComment(lines[i]);
    if (s.empty()) continue;
    std::istringstream in(s);
    if (!row(in, i + 1)) return false;
  }
  return true;
}

bool parseCases(const std::string& path, Tables& t, std::string* error) {
  std::vector<std::string> lines;
  if (!readLines(path, lines, error)) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string s = trim(lines[i]);
    if (s.empty() || s[0] == '#') continue;  // the premise may hold '#', so only whole-line comments
    std::vector<std::string> f;
    size_t start = 0;
    // The separator is a bar with a space on both sides, so a bare '|' inside a word stays part of
    // its field. The last field runs to the end of the line: "1 | Attic | Ann | cook | Lost" gives
    // five.
    while (true) {
      size_t bar = s.find(" | ", start);
      f.push_back(trim(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
      if (bar == std::string::npos) break;
      start = bar + 3;
    }
    if (f.size() != 5) return fail(error, path, i + 1, "expected 'case | place | person | role | premise'");
    // Text that is not a number becomes 0 here, and the numbering check below then refuses it.
    // That check also means case n sits at index n - 1.
    CaseInfo c{std::atoi(f[0].c_str()), f[1], f[2], f[3], f[4]};
    if (c.number != static_cast<int>(t.cases.size()) + 1)
      return fail(error, path, i + 1, "cases must be numbered 1, 2, 3, ... in order");
    // The role is not checked, so it may be left empty.
    if (c.place.empty() || c.person.empty() || c.premise.empty())
      return fail(error, path, i + 1, "empty field");
    t.cases.push_back(std::move(c));
  }
  if (t.cases.empty()) return fail(error, path, lines.size(), "no case");
  return true;
}

bool parseObjects(const std::string& path, Tables& t, std::string* error) {
  // Carries over from row to row: object rows belong to the latest 'case' line, and 0 means none
  // has come yet.
  int current = 0;
  return forEachRow(path, error, [&](std::istringstream& in, size_t line) {
    std::string first;
    in >> first;
    if (first == "case") {
      if (!(in >> current) || current < 1) return fail(error, path, line, "bad case number");
      if (t.objects.count(current)) return fail(error, path, line, "case listed twice");
      // Creates the empty list at once, so a case without objects is still known and a second
      // 'case' line for it is caught.
      t.objects[current];
      return true;
    }
    ObjectInfo o;
    o.number = std::atoi(first.c_str());
    if (current == 0) return fail(error, path, line, "object before the first 'case' line");
    if (!(in >> o.icon)) return fail(error, path, line, "expected 'number icon [wall|hang]'");
    std::string mount;
    if (in >> mount) {
      if (mount != "wall" && mount != "hang")
        return fail(error, path, line, "unknown mount '" + mount + "' (only 'wall' or 'hang')");
      o.wall = true;
      // Both words set `wall`; 'hang' sets `hangOnly` on top of it.
      o.hangOnly = mount == "hang";
    }
    auto& list = t.objects[current];
    // With two objects already listed, the next must be number 3. A first word that is no number
    // was read as 0 and fails here too.
    if (o.number != static_cast<int>(list.size()) + 1)
      return fail(error, path, line, "object numbers must run 1, 2, 3, ... without gaps");
    list.push_back(std::move(o));
    return true;
  });
}

bool parseThings(const std::string& path, Tables& t, std::string* error) {
  return forEachRow(path, error, [&](std::istringstream& in, size_t line) {
    std::string first;
    in >> first;
    // 'room' is a reserved first word, so no thing can have it as its icon name. A later line for
    // the same case replaces the earlier theme.
    if (first == "room") {
      int bunch = 0;
      std::string theme;
      if (!(in >> bunch >> theme) || bunch < 1) return fail(error, path, line, "expected 'room case theme'");
      t.themes[bunch] = theme;
      return true;
    }
    ThingInfo thing;
    thing.icon = first;
    if (!(in >> thing.cm) || thing.cm <= 0)
      return fail(error, path, line, "expected 'icon cm [flat] theme...'");
    // 'flat' may stand anywhere among the themes, and the list of themes may be empty.
    for (std::string word; in >> word;) {
      if (word == "flat")
        thing.flat = true;
      else
        thing.themes.push_back(word);
    }
    // emplace leaves an existing entry alone and reports false, which is how a repeated icon is
    // found.
    if (!t.things.emplace(thing.icon, thing).second) return fail(error, path, line, "thing listed twice");
    return true;
  });
}

// Every object takes its size in life from things.txt.
bool sizeObjects(const std::string& path, Tables& t, std::string* error) {
  for (auto& [bunch, list] : t.objects)
    for (ObjectInfo& o : list) {
      const ThingInfo* thing = t.thing(o.icon);
      if (!thing) {
        if (error) *error = path + ": case " + std::to_string(bunch) + " object " + o.icon + " is not in it";
        return false;
      }
      o.cm = thing->cm;
    }
  return true;
}

bool parseKeepOuts(const std::string& path, Tables& t, std::string* error) {
  return forEachRow(path, error, [&](std::istringstream& in, size_t line) {
    KeepOut k;
    if (!(in >> k.bunch >> k.x >> k.y >> k.width >> k.height) || k.width <= 0 || k.height <= 0)
      return fail(error, path, line, "expected 'case x y width height what'");
    // Whatever follows the numbers is free text with spaces allowed; placementProblem puts it in
    // its message.
    std::getline(in, k.what);
    k.what = trim(k.what);
    t.keepOuts.push_back(std::move(k));
    return true;
  });
}

bool parseSurfaces(const std::string& path, Tables& t, std::string* error) {
  using Kind = SupportSurface::Kind;
  static const std::map<std::string, Kind> kinds = {{"top", Kind::Top},   {"shelf", Kind::Shelf},
                                                    {"seat", Kind::Seat}, {"floor", Kind::Floor},
                                                    {"wall", Kind::Wall}, {"drawer", Kind::Drawer}};
  return forEachRow(path, error, [&](std::istringstream& in, size_t line) {
    SupportSurface f;
    std::string kind;
    // 'front' is not a kind of surface: it shares this file but goes to its own list, with its own
    // coordinates.
    if (!(in >> f.bunch >> kind) || (!kinds.count(kind) && kind != "front"))
      return fail(error, path, line, "expected 'case top|shelf|seat|drawer|floor|wall|front ...'");
    if (kind == "front") {
      FurnitureFront p;
      p.bunch = f.bunch;
      if (!(in >> p.x0 >> p.x1 >> p.y0 >> p.y1) || p.x1 <= p.x0 || p.y1 <= p.y0)
        return fail(error, path, line, "a front needs 'x0 x1 y0 y1'");
      std::getline(in, p.what);
      p.what = trim(p.what);
      t.fronts.push_back(std::move(p));
      return true;
    }
    f.kind = kinds.at(kind);
    if (!(in >> f.x0 >> f.x1 >> f.y0)) return fail(error, path, line, "missing coordinates");
    // A line surface gives a single height, so both ends are set to it; an area then overwrites y1
    // with its own.
    f.y1 = f.y0;
    if (!f.isLine() && !(in >> f.y1)) return fail(error, path, line, "an area needs 'x0 x1 y0 y1'");
    // Equal heights must pass, because line surfaces have y1 == y0.
    if (f.x1 <= f.x0 || f.y1 < f.y0) return fail(error, path, line, "empty surface");
    std::getline(in, f.what);
    f.what = trim(f.what);
    t.surfaces.push_back(std::move(f));
    return true;
  });
}

bool parseManifest(const std::string& path, Tables& t, std::string* error) {
  std::vector<std::string> lines;
  if (!readLines(path, lines, error)) return false;
  // Patterns are stored unread; mistakes in their placeholders come to light in expandManifest.
  for (const std::string& line : lines) {
    std::string s = stripComment(line);
    if (!s.empty()) t.manifestPatterns.push_back(s);
  }
  return true;
}

// Expands the first placeholder of name and recurses; bunch is the case fixed by {case}, if any.
void expand(const Tables& t, const std::string& name, int bunch, std::vector<std::string>& out,
            std::string* error) {
  // Placeholders are replaced from left to right, so the leftmost varies slowest: "a{1..2}b{1..2}"
  // gives a1b1, a1b2, a2b1, a2b2. A name with none left is finished.
  size_t open = name.find('{');
  if (open == std::string::npos) {
    out.push_back(name);
    return;
  }
  size_t close = name.find('}', open);
  if (close == std::string::npos) {
    // Messages are appended, one per line, and the other patterns still expand, so one run can
    // show several mistakes. One that follows {case} is reported once for each case.
    if (error) *error += "unclosed placeholder in '" + name + "'\n";
    return;
  }
  const std::string key = name.substr(open + 1, close - open - 1);
  auto with = [&](int n, int nextBunch) {
    expand(t, name.substr(0, open) + std::to_string(n) + name.substr(close + 1), nextBunch, out, error);
  };
  int from = 0, to = -1;
  if (key == "case") {
    // Passes the case number on as `bunch`, which lets later placeholders in the same name depend
    // on it.
    for (const CaseInfo& c : t.cases) with(c.number, c.number);
    return;
  }
  if (key == "object" || key == "letter" || key == "digit") {
    // A placeholder that depends on the case must follow {case} in the name.
    if (bunch == 0) {
      if (error) *error += "{" + key + "} without {case} in '" + name + "'\n";
      return;
    }
    if (key == "object") {
      // A case with no objects leaves the range 1 to 0, which yields no names and no error.
      auto it = t.objects.find(bunch);
      to = it == t.objects.end() ? 0 : static_cast<int>(it->second.size());
    } else if (key == "letter") {
      const casewords::CaseName* n = casewords::nameOfCase(bunch);
      to = n ? n->length() : 0;
    } else {
      to = static_cast<int>(casewords::numberOfCase(bunch).size());
    }
    from = 1;
  } else if (size_t dots = key.find(".."); dots != std::string::npos) {
    // Both ends are included: {3..5} gives 3, 4 and 5, written without leading zeros.
    from = std::atoi(key.substr(0, dots).c_str());
    to = std::atoi(key.substr(dots + 2).c_str());
  } else {
    if (error) *error += "unknown placeholder {" + key + "} in '" + name + "'\n";
    return;
  }
  for (int n = from; n <= to; ++n) with(n, bunch);
}

}  // namespace

// The || chain stops at the first failure, so `error` describes that one and the caller gets
// nothing rather than half-filled tables. sizeObjects must stay after parseObjects and
// parseThings, as it joins their results.
std::optional<Tables> loadTables(const std::string& dir, std::string* error) {
  Tables t;
  if (!parseCases(dir + "/cases.txt", t, error) || !parseObjects(dir + "/objects.txt", t, error) ||
      !parseKeepOuts(dir + "/keepout.txt", t, error) || !parseSurfaces(dir + "/surfaces.txt", t, error) ||
      !parseManifest(dir + "/manifest.txt", t, error) || !parseThings(dir + "/things.txt", t, error) ||
      !sizeObjects(dir + "/things.txt", t, error))
    return std::nullopt;
  return t;
}

// Names come back even when some patterns failed, and `error` is not cleared first. Pass an empty
// string and test it afterwards to learn whether the list is complete.
std::vector<std::string> expandManifest(const Tables& tables, std::string* error) {
  std::vector<std::string> names;
  for (const std::string& pattern : tables.manifestPatterns) expand(tables, pattern, 0, names, error);
  return names;
}

bool ThingInfo::belongsTo(const std::string& theme) const {
  return std::find(themes.begin(), themes.end(), theme) != themes.end();
}

// The pointer leads into the table itself, so it must not outlive the Tables. Null means the icon
// is not listed.
const ThingInfo* Tables::thing(const std::string& icon) const {
  auto it = things.find(icon);
  return it == things.end() ? nullptr : &it->second;
}

std::string Tables::themeOf(int bunch) const {
  auto it = themes.find(bunch);
  return it == themes.end() ? std::string() : it->second;
}

// Fronts written in the table come first, followed by one worked out for each drawer of the case:
// wider than the drawer on both sides and reaching below and above its y0.
std::vector<FurnitureFront> frontsOf(const Tables& tables, int bunch) {
  std::vector<FurnitureFront> out;
  for (const FurnitureFront& f : tables.fronts)
    if (f.bunch == bunch) out.push_back(f);
  for (const SupportSurface& f : tables.surfaces)
    if (f.bunch == bunch && f.kind == SupportSurface::Kind::Drawer)
      out.push_back({bunch, f.x0 - kDrawerFrontPast, f.x1 + kDrawerFrontPast, f.y0 - kDrawerFrontBelow,
                     f.y0 + kDrawerFrontAbove, "front of " + f.what});
  return out;
}

float depthOf(const SupportSurface& f, float y) {
  using Kind = SupportSurface::Kind;
  switch (f.kind) {
    case Kind::Floor:
      // On the floor, higher up means further away: full size up to y = 40, shrinking evenly to
      // 0.7 from y = 300. At y = 170 the factor is 1 - 0.3 * 0.5 = 0.85.
      return 1.0f - 0.3f * std::clamp((y - 40.0f) / 260.0f, 0.0f, 1.0f);
    case Kind::Top:
    case Kind::Seat:
    case Kind::Drawer:
      return 0.8f;
    default:
      return 0.7f;
  }
}

// Small things are raised to kMinSide, but one that would exceed kMaxSide gives 0, meaning it
// cannot be drawn on this surface.
float drawnSide(const SupportSurface& f, float y, float cm) {
  const float side = std::max(kMinSide, std::round(cm * kPointsPerCm * depthOf(f, y)));
  return side > kMaxSide ? 0 : side;
}

Box heldBox(const Tables& tables, int bunch, float x, float y, float cm, bool mayHang,
            const SupportSurface** on) {
  // The size depends on the surface and the surface that holds a box depends on its size, so each
  // surface of the case is tried at its own scale. It counts when supportOf, given that box, names
  // the same surface.
  for (const SupportSurface& f : tables.surfaces) {
    if (f.bunch != bunch) continue;
    const float side = drawnSide(f, y, cm);
    if (side <= 0) continue;
    const Box b{x, y, side, side};
    if (supportOf(tables, bunch, b, mayHang) == &f) {
      if (on) *on = &f;
      return b;
    }
  }
  // A box of zero size tells the caller that nothing holds the thing here.
  if (on) *on = nullptr;
  return {x, y, 0, 0};
}

// The larger of the gaps along x and y: positive when apart, 0 when touching, negative when
// overlapping. Two 10 x 10 boxes centred at (0, 0) and (30, 4) have gaps of 20 and -6, so the
// result is 20.
float separation(const Box& a, const Box& b) {
  float dx = std::fabs(a.x - b.x) - (a.width + b.width) / 2;
  float dy = std::fabs(a.y - b.y) - (a.height + b.height) / 2;
  return std::max(dx, dy);
}

// The first match in table order wins, so the order of rows decides between overlapping surfaces.
// The pointer leads into `tables`.
const SupportSurface* supportOf(const Tables& tables, int bunch, const Box& b, bool mayHang) {
  using Kind = SupportSurface::Kind;
  for (const SupportSurface& f : tables.surfaces) {
    if (f.bunch != bunch) continue;
    if (f.isLine()) {
      // The centre has to be over the line, not the whole box, so a box may overhang an end by up
      // to half its width.
      if (b.x >= f.x0 && b.x <= f.x1 && std::fabs(b.bottom() - f.y0) <= kStandTolerance) return &f;
    } else if (f.kind == Kind::Floor) {
      // The full width must fit, but just the bottom edge has to lie in the area; the box may rise
      // above it.
      if (b.left() >= f.x0 && b.right() <= f.x1 && b.bottom() >= f.y0 && b.bottom() <= f.y1) return &f;
    } else if (mayHang && b.left() >= f.x0 && b.right() <= f.x1 && b.bottom() >= f.y0 && b.top() <= f.y1) {
      // On the remaining areas the whole box must fit inside, and the thing must be allowed to
      // hang.
      return &f;
    }
  }
  return nullptr;
}

// Returns the first problem found, or an empty string when the box may stay. Limits are inclusive,
// so a box may touch the edge of the visible area.
std::string placementProblem(const Tables& tables, int bunch, const Box& b, bool mayHang) {
  using namespace scene;
  // snprintf cuts a message that is too long, so a lengthy keep-out description cannot overrun the
  // buffer.
  char buf[160];
  if (b.left() < kVisible.left() || b.right() > kVisible.right() || b.bottom() < kVisible.bottom() ||
      b.top() > kVisible.top()) {
    std::snprintf(buf, sizeof buf, "box (%.1f, %.1f, %.0f x %.0f) reaches under the HUD or the frame", b.x,
                  b.y, b.width, b.height);
    return buf;
  }
  if (b.x < kGridMinX || b.x > kGridMaxX || b.y < kGridMinY || b.y > kGridMaxY) {
    std::snprintf(buf, sizeof buf, "centre (%.1f, %.1f) is beyond the grid window's reach", b.x, b.y);
    return buf;
  }
  for (const KeepOut& k : tables.keepOuts) {
    if (k.bunch != bunch) continue;
    // A box that merely comes closer than kMinGap is refused as well, even without overlapping.
    if (separation(b, Box{k.x, k.y, k.width, k.height}) < kMinGap) {
      std::snprintf(buf, sizeof buf, "centre (%.1f, %.1f) lies under the %s", b.x, b.y, k.what.c_str());
      return buf;
    }
  }
  if (!supportOf(tables, bunch, b, mayHang)) {
    std::snprintf(buf, sizeof buf, "box (%.1f, %.1f, %.0f x %.0f) floats: nothing holds it", b.x, b.y,
                  b.width, b.height);
    return buf;
  }
  return {};
}

}  // namespace qbdata
