// Checks of the generated content folder: the set is complete, the data files say what the game
// needs, every hidden target can be seen and tapped, and the fonts draw every text.

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CaseWords.h"
#include "DataTables.h"
#include "base/Utf8.h"
#include "data/PropertyList.h"

namespace fs = std::filesystem;
using lumen::PlistValue;
using qbdata::Box;

namespace {

// The checks set two sides against each other: the generated folder, and the source tables that
// the generator is given as its input.
const fs::path kContent = QB_CONTENT_DIR;
const std::string kTablesDir = std::string(QB_SOURCE_DIR) + "/content/data";

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no failure, so
// a caller that needs the file has to check for that itself.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing file returns nothing and records no failure, which leaves the caller to assert with
// its own message. A file that exists but does not parse fails the running test here, with the
// parser's text.
std::optional<PlistValue> loadPlist(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  std::string error;
  auto v = PlistValue::fromString(readFile(path), &error);
  EXPECT_TRUE(v) << path << ": " << error;
  return v;
}

// Loaded on the first call and then shared by the tests of this process. When loading fails, the
// test that called first gets the failure and later ones see empty tables, in which objects.at(b)
// throws. The reference is const, so per-case lookups go through at() and cannot add an entry by
// accident.
const qbdata::Tables& tables() {
  static const qbdata::Tables t = [] {
    std::string error;
    auto loaded = qbdata::loadTables(kTablesDir, &error);
    if (!loaded) ADD_FAILURE() << error;
    return loaded.value_or(qbdata::Tables{});
  }();
  return t;
}

// Case 3 is "Bunch3": Config.plist and the tables of ObjectPosition.plist use the same key.
std::string bunchKey(int b) {
  return "Bunch" + std::to_string(b);
}

// ---- Completeness ------------------------------------------------------------------------------

TEST(ContentManifest, ExpandsPlaceholdersOverCasesObjectsAndRanges) {
  // The cases have different numbers of objects on purpose: {object} has to follow the case being
  // expanded, so two objects and one object make three names, not four.
  qbdata::Tables t;
  t.cases = {{1, "study", "A B", "culprit", "x"}, {2, "attic", "C D", "culprit", "y"}};
  t.objects[1] = {{1, "key", 40}, {2, "ring", 30}};
  t.objects[2] = {{1, "coin", 30}};
  t.manifestPatterns = {"Config.plist", "View{case}_Hideen_Object_{object}.png", "FlagNo_{1..3}.png",
                        "View{case}_FindByNumber_{digit}.png"};
  std::string error;
  std::vector<std::string> names = qbdata::expandManifest(t, &error);
  EXPECT_EQ(error, "");
  // The comparison below includes the order: patterns as listed, and within a pattern the case
  // outside and the object or digit inside. Seven names stand here and the loop adds 2 x 10 for
  // {digit}, 27 in all.
  std::vector<std::string> expected = {"Config.plist",
                                       "View1_Hideen_Object_1.png",
                                       "View1_Hideen_Object_2.png",
                                       "View2_Hideen_Object_1.png",
                                       "FlagNo_1.png",
                                       "FlagNo_2.png",
                                       "FlagNo_3.png"};
  for (int b = 1; b <= 2; ++b)
    for (int d = 1; d <= 10; ++d)
      expected.push_back("View" + std::to_string(b) + "_FindByNumber_" + std::to_string(d) + ".png");
  EXPECT_EQ(names, expected);

  // Three different mistakes in one list: an unknown placeholder, a letter with no case to take
  // its name from, and a brace that is never closed. All three messages must be in the one error
  // text, so expansion may not stop at the first bad pattern.
  t.manifestPatterns = {"Story_{chapter}.mp3", "Letter_{letter}.png", "Open_{1..2.png"};
  EXPECT_TRUE(qbdata::expandManifest(t, &error).empty());
  EXPECT_NE(error.find("{chapter}"), std::string::npos);
  EXPECT_NE(error.find("{letter} without {case}"), std::string::npos);
  EXPECT_NE(error.find("unclosed"), std::string::npos);
}

TEST(ContentManifest, EveryFileTheGameLoadsExists) {
  std::string error;
  std::vector<std::string> names = qbdata::expandManifest(tables(), &error);
  ASSERT_EQ(error, "");
  // Guards the check below against passing on nothing: a manifest that expanded to a handful of
  // names would have few files to miss.
  ASSERT_GT(names.size(), 600u);
  // Missing names are collected first, so that one failure lists them all instead of stopping at
  // the first.
  std::vector<std::string> missing;
  for (const std::string& n : names)
    if (!fs::is_regular_file(kContent / n)) missing.push_back(n);
  std::string list;
  for (const std::string& n : missing) list += "  " + n + "\n";
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << names.size() << " files missing from "
                               << kContent << ":\n"
                               << list;
}

// ---- Config.plist ------------------------------------------------------------------------------

TEST(ContentConfigPlist, HasTenCasesOfFiveTimedLevels) {
  auto config = loadPlist(kContent / "Config.plist");
  ASSERT_TRUE(config) << "Config.plist missing";
  const PlistValue* bunches = config->dictForKey("Bunch_Detail");
  ASSERT_TRUE(bunches);
  ASSERT_EQ(bunches->size(), 10u);
  // The total has to agree with the structure checked around it: 10 cases of 5 levels.
  EXPECT_EQ(config->intForKey("No_Of_Level"), 50);
  for (int b = 1; b <= 10; ++b) {
    const PlistValue* levels = bunches->dictForKey(bunchKey(b));
    ASSERT_TRUE(levels) << bunchKey(b);
    ASSERT_EQ(levels->size(), 5u) << bunchKey(b);
    // Seconds on the clock of level l in the case the loop is at; b is captured by reference, so
    // the lambda belongs inside the loop.
    auto clock = [&](int l) {
      return config->intAtPath(
          {"Bunch_Detail", bunchKey(b), "Level" + std::to_string(l), "Timer_Value_In_Seconds"});
    };
    for (int l = 1; l <= 5; ++l) {
      SCOPED_TRACE(bunchKey(b) + " Level" + std::to_string(l));
      // Looks at the type of the stored value itself; the comparisons of seconds further down
      // would not show how the number was written.
      EXPECT_TRUE(levels->dictForKey("Level" + std::to_string(l))
                      ->valueForKey("Timer_Value_In_Seconds")
                      ->isInteger());
      EXPECT_TRUE(config->boolAtPath(
          {"Bunch_Detail", bunchKey(b), "Level" + std::to_string(l), "Is_Level_With_Timer"}));
      EXPECT_GT(
          config->intAtPath({"Bunch_Detail", bunchKey(b), "Level" + std::to_string(l), "Level_Coin_Value"}),
          0);
    }
    // Classic and single object about three minutes, the grid a little more, name and number less.
    SCOPED_TRACE(bunchKey(b));
    // Level 1 is the yardstick for the other four. With 180 seconds there, level 5 must also have
    // 180, level 2 at least 181, level 3 at most 179, and level 4 between 60 and 179.
    EXPECT_GE(clock(1), 150);
    EXPECT_LE(clock(1), 210);
    EXPECT_EQ(clock(5), clock(1));
    EXPECT_GT(clock(2), clock(1));
    EXPECT_LT(clock(3), clock(1));
    EXPECT_LT(clock(4), clock(1));
    EXPECT_GE(clock(4), 60);
  }
}

TEST(ContentConfigPlist, CoinsPowersButtonsAndScrolling) {
  auto config = loadPlist(kContent / "Config.plist");
  ASSERT_TRUE(config) << "Config.plist missing";
  const PlistValue* coins = config->dictForKey("Coin_Value_Of_Customer");
  ASSERT_TRUE(coins);
  // The size is checked along with the values, so an extra customer entry fails as well as a wrong
  // amount.
  EXPECT_EQ(coins->size(), 3u);
  EXPECT_EQ(coins->intForKey("1"), 45);
  EXPECT_EQ(coins->intForKey("2"), 30);
  EXPECT_EQ(coins->intForKey("3"), 15);

  const PlistValue* powers = config->dictForKey("Default_Power_Details");
  ASSERT_TRUE(powers);
  ASSERT_EQ(powers->size(), 6u);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(powers->intForKey("Power" + std::to_string(i)), 3);

  // Presence and type come before the value: a missing key, or a number or string in its place,
  // fails here whatever boolForKey would make of it.
  EXPECT_TRUE(config->valueForKey("ViewScrollable") && config->valueForKey("ViewScrollable")->isBool());
  EXPECT_TRUE(config->boolForKey("ViewScrollable"));

  // Five level buttons on the panel in the window centre: inside the window, clear of the close button
  // at (80, 700), and a button's width (up to 200) or height (up to 170) apart.
  std::vector<std::pair<double, double>> buttons;
  // The limits apply to button centres. With half sizes of 100 and 85, the largest button stays
  // within x 80..944 and y 75..685, so its top edge remains below the close button's centre at y
  // 700.
  for (int l = 1; l <= 5; ++l) {
    double x = config->doubleAtPath({"SubLevelPosition", "PositionX", std::to_string(l)});
    double y = config->doubleAtPath({"SubLevelPosition", "PositionY", std::to_string(l)});
    EXPECT_TRUE(x >= 180 && x <= 844 && y >= 160 && y <= 600) << "level " << l << " at " << x << ", " << y;
    buttons.emplace_back(x, y);
  }
  // Visits each pair once. Distance on one axis is enough: centres at (300, 500) and (300, 330)
  // pass because they are 170 apart in height, though they share the same x.
  for (size_t i = 0; i < buttons.size(); ++i)
    for (size_t j = i + 1; j < buttons.size(); ++j)
      EXPECT_TRUE(std::abs(buttons[i].first - buttons[j].first) >= 200 ||
                  std::abs(buttons[i].second - buttons[j].second) >= 170)
          << "level buttons " << i + 1 << " and " << j + 1 << " overlap";
}

// The boxes of case `bunch`'s objects: each drawn at the size its support gives it (side 0 when
// nothing holds it).
std::vector<Box> objectBoxes(const PlistValue& positions, int bunch);

// ---- ObjectPosition.plist ----------------------------------------------------------------------

// What covers the scene in some play mode, in the object layer's coordinates with the layer at rest
// (the classic drag only moves it by -41..45 from there and the grid mode never moves it).
struct Cover {
  // Completes the phrase "under the ..." in the failure message.
  const char* what;
  // Centre first, then width and height: {512, 741, 1024, 54} covers x 0..1024 and y 714..768,
  // with y growing upwards.
  Box box;
};
// The boxes belong to different play modes, yet coverProblem tests a target against the whole
// list. A position that passes is therefore clear of them in whichever mode shows it, at the price
// of some room that a single mode would leave free.
const Cover kHud[] = {
    {"top bar (clients, clock, coins, pause)", {512, 741, 1024, 54}},
    {"find panel column (clients in slots at y 355..655)", {115, 505, 232, 400}},
    {"power buttons", {120, 177, 214, 150}},
    {"power bar", {92, 96, 176, 34}},
    {"name column", {120, 460, 240, 240}},
    {"number column", {120, 482, 200, 120}},
};
constexpr float kFrame = 12;  // border of the play-area frame

// Returns the first reason why a target at `b` could not be seen or reached, or an empty string
// when there is none. A negative separation means that two boxes overlap; boxes that just touch
// have 0 and are accepted.
std::string coverProblem(int bunch, const Box& b) {
  for (const Cover& c : kHud)
    if (qbdata::separation(b, c.box) < 0) return std::string("under the ") + c.what;
  // Left and right edges must lie within 12..1012 and the bottom at 12 or higher. The top edge
  // needs no test here: the top bar in kHud spans the whole width, and the next check holds the
  // centre to y 676 or lower.
  if (b.left() < kFrame || b.right() > 1024 - kFrame || b.bottom() < kFrame) return "under the frame";
  // The grid window's centre stays within these bounds, so a target is findable only when it does too.
  if (b.x < 310 || b.x > 920 || b.y < 75 || b.y > 676) return "beyond the grid window's reach";
  // Keep-outs are areas of one case's own scene, so those of other cases are passed over.
  for (const qbdata::KeepOut& k : tables().keepOuts)
    if (k.bunch == bunch && qbdata::separation(b, Box{k.x, k.y, k.width, k.height}) < 0)
      return "under the " + k.what;
  return {};
}

// Joins the separate PositionX and PositionY tables of a case into square boxes. Entry "1" lands
// at index 0, and `size` is called with the number from the plist, not the index. If either table
// is absent the result is empty and no failure is recorded, so a loop over it checks nothing; the
// count test below is what notices a missing table.
std::vector<Box> boxesOf(const PlistValue& positions, const char* table, int bunch,
                         const std::function<float(int)>& size) {
  std::vector<Box> boxes;
  const PlistValue* xs = positions.valueAtPath({table, bunchKey(bunch), "PositionX"});
  const PlistValue* ys = positions.valueAtPath({table, bunchKey(bunch), "PositionY"});
  if (!xs || !ys) return boxes;
  EXPECT_EQ(xs->size(), ys->size()) << table << " " << bunchKey(bunch);
  // Keys are asked for by number, so a gap in the numbering is found. A missing coordinate fails
  // the test but still adds a box, with 0 for that coordinate, which keeps later boxes at the
  // index that matches their number.
  for (int n = 1; n <= static_cast<int>(xs->size()); ++n) {
    const PlistValue* x = xs->valueForKey(std::to_string(n));
    const PlistValue* y = ys->valueForKey(std::to_string(n));
    EXPECT_TRUE(x && y) << table << " " << bunchKey(bunch) << " has no entry " << n;
    boxes.push_back(Box{x ? x->asFloat() : 0, y ? y->asFloat() : 0, size(n), size(n)});
  }
  return boxes;
}

TEST(ContentObjectPositions, EveryCaseHasItsObjectsLettersAndDigits) {
  auto positions = loadPlist(kContent / "ObjectPosition.plist");
  ASSERT_TRUE(positions) << "ObjectPosition.plist missing";
  for (const char* table : {"SimpleHiddenObject", "FindByName", "FindByNumber"})
    ASSERT_EQ(positions->dictForKey(table) ? positions->dictForKey(table)->size() : 0u, 10u) << table;
  for (int b = 1; b <= 10; ++b) {
    SCOPED_TRACE(bunchKey(b));
    // Gives -1 for a missing table, so that it cannot be taken for one that is present and empty.
    auto count = [&](const char* table) {
      const PlistValue* xs = positions->valueAtPath({table, bunchKey(b), "PositionX"});
      return xs ? static_cast<int>(xs->size()) : -1;
    };
    const int objects = count("SimpleHiddenObject");
    EXPECT_GE(objects, 20);
    EXPECT_LE(objects, 30);
    // Ties the generated positions to the source table: other checks pair position n with object
    // n, which only makes sense when both lists are equally long.
    EXPECT_EQ(objects, static_cast<int>(tables().objects.at(b).size()));
    EXPECT_EQ(count("FindByName"), casewords::nameOfCase(b)->length());
    EXPECT_EQ(count("FindByNumber"), 10);
  }
}

TEST(ContentObjectPositions, EveryTargetCanBeSeenAndTappedAndNoneOverlap) {
  auto positions = loadPlist(kContent / "ObjectPosition.plist");
  ASSERT_TRUE(positions) << "ObjectPosition.plist missing";
  for (int b = 1; b <= 10; ++b) {
    // Objects get the size their support gives them, while letters and digits have one fixed
    // square each.
    std::vector<Box> decoys = objectBoxes(*positions, b);
    std::vector<Box> letters =
        boxesOf(*positions, "FindByName", b, [](int) { return qbdata::scene::kLetterSize; });
    std::vector<Box> digits =
        boxesOf(*positions, "FindByNumber", b, [](int) { return qbdata::scene::kDigitSize; });
    struct Table {
      const char* name;
      // Has to stay a reference: the loop recognises the decoys by comparing addresses, and a
      // copied vector would have an address of its own. The decoys would then be compared with
      // themselves, and every box overlaps itself.
      const std::vector<Box>& boxes;
    };
    for (const Table& t : {Table{"object", decoys}, Table{"letter", letters}, Table{"digit", digits}}) {
      for (size_t i = 0; i < t.boxes.size(); ++i) {
        std::string problem = coverProblem(b, t.boxes[i]);
        EXPECT_EQ(problem, "") << "case " << b << " " << t.name << " " << i + 1 << " at (" << t.boxes[i].x
                               << ", " << t.boxes[i].y << ")";
        // Starting at i + 1 skips the box itself and takes each pair once. Edges that touch are
        // allowed.
        for (size_t j = i + 1; j < t.boxes.size(); ++j)
          EXPECT_GE(qbdata::separation(t.boxes[i], t.boxes[j]), 0)
              << "case " << b << ": " << t.name << "s " << i + 1 << " and " << j + 1 << " overlap";
        // Letters and digits lie on top of the decoys of their scene: keep them apart.
        if (&t.boxes == &decoys) continue;
        // Each letter and digit is held against all objects of the case. Letters and digits are
        // not compared with each other.
        for (size_t d = 0; d < decoys.size(); ++d)
          EXPECT_GE(qbdata::separation(t.boxes[i], decoys[d]), 0)
              << "case " << b << ": " << t.name << " " << i + 1 << " covers object " << d + 1;
      }
    }
  }
}

TEST(ContentObjectPositions, LetterAndDigitPicturesKeepApartSoATapNeverTakesANeighbour) {
  // A letter's or digit's sprite is larger than the square it stands in; its bounding box is what a
  // tap is tested against.
  auto positions = loadPlist(kContent / "ObjectPosition.plist");
  ASSERT_TRUE(positions) << "ObjectPosition.plist missing";
  for (int b = 1; b <= 10; ++b)
    for (const char* table : {"FindByName", "FindByNumber"}) {
      // The callback can give only one number for both sides, and the picture's width and height
      // are separate values. So only the centres are taken from here, and the real size is filled
      // in below.
      std::vector<Box> pics = boxesOf(*positions, table, b, [](int) { return 0.0f; });
      for (Box& p : pics)
        p.width = qbdata::scene::kGlyphPictureWidth, p.height = qbdata::scene::kGlyphPictureHeight;
      // Stricter than the overlap test for the squares: the pictures must keep at least kGlyphGap
      // between them, so touching is not enough.
      for (size_t i = 0; i < pics.size(); ++i)
        for (size_t j = i + 1; j < pics.size(); ++j)
          EXPECT_GE(qbdata::separation(pics[i], pics[j]), qbdata::scene::kGlyphGap)
              << "case " << b << " " << table << " " << i + 1 << " and " << j + 1 << " touch";
    }
}

// Reads the centres first and then lets heldBox work out each box from the object's size in the
// tables and whether it may hang. Box i belongs to object i, so both lists must be in the same
// order. If their lengths differ, the loop ends with the shorter one and surplus boxes keep side
// 0.
std::vector<Box> objectBoxes(const PlistValue& positions, int bunch) {
  const auto& objects = tables().objects.at(bunch);
  std::vector<Box> boxes = boxesOf(positions, "SimpleHiddenObject", bunch, [](int) { return 0.0f; });
  for (size_t i = 0; i < boxes.size() && i < objects.size(); ++i)
    boxes[i] = qbdata::heldBox(tables(), bunch, boxes[i].x, boxes[i].y, objects[i].cm, objects[i].wall);
  return boxes;
}

// What holds a thing: a small scene with a shelf, a floor and a wall.
TEST(ContentSupports, AThingStandsOnALineOrAFloorOrHangsOnAWallAndNeverFloats) {
  using Kind = qbdata::SupportSurface::Kind;
  qbdata::Tables t;
  // Each surface gives its case, its kind, the range in x, the range in y and a name. The shelf is
  // a line from x 400 to 600 at y 300, the floor an area of y 30..120, the wall an area of y
  // 400..600. The table belongs to case 2, while the checks ask about case 1.
  t.surfaces = {{1, Kind::Shelf, 400, 600, 300, 300, "shelf"},
                {1, Kind::Floor, 300, 900, 30, 120, "floor"},
                {1, Kind::Wall, 700, 900, 400, 600, "wall"},
                {2, Kind::Top, 300, 900, 200, 200, "another case's table"}};
  struct Case {
    const char* what;
    Box box;
    // Whether the thing is of a kind that hangs; without it a wall does not count as support.
    bool mayHang;
    bool held;
  };
  // A thing's foot is its centre minus half its height: 320 - 20 = 300 is exactly on the shelf,
  // while 301.5 and 298.5 are already too far off. On the shelf only the centre must be within the
  // ends, so x 595 holds although the right edge is at 615. On the floor the sides count too: x
  // 890 reaches to 910, past 900. On the wall the whole box must fit: a centre at y 590 puts the
  // top at 620, above 600.
  const Case cases[] = {
      {"standing on the shelf", {500, 320, 40, 40}, false, true},
      {"a point above the shelf", {500, 321.5f, 40, 40}, false, false},
      {"sunk into the shelf", {500, 318.5f, 40, 40}, false, false},
      {"centre beyond the shelf's end", {601, 320, 40, 40}, false, false},
      {"over the shelf's end, centre on it", {595, 320, 40, 40}, false, true},
      {"foot inside the floor", {500, 100, 40, 40}, false, true},
      {"foot above the floor", {500, 145, 40, 40}, false, false},
      {"reaching past the floor's side", {890, 60, 40, 40}, false, false},
      {"hung on the wall", {800, 500, 60, 60}, true, true},
      {"on the wall but not a hanging thing", {800, 500, 60, 60}, false, false},
      {"reaching out of the wall", {800, 590, 60, 60}, true, false},
      {"on another case's table", {500, 220, 40, 40}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qbdata::supportOf(t, 1, c.box, c.mayHang) != nullptr, c.held) << c.what;
    if (c.held) {
      // Only a complaint about floating is ruled out; placementProblem may still report something
      // else about the box.
      EXPECT_EQ(qbdata::placementProblem(t, 1, c.box, c.mayHang).find("floats"), std::string::npos) << c.what;
    }
  }
}

TEST(ContentObjectPositions, EveryTargetStandsOnSomethingOrHangsOnAWall) {
  auto positions = loadPlist(kContent / "ObjectPosition.plist");
  ASSERT_TRUE(positions) << "ObjectPosition.plist missing";
  for (int b = 1; b <= 10; ++b) {
    const auto& objects = tables().objects.at(b);
    const std::vector<Box> decoys = objectBoxes(*positions, b);
    // heldBox gives side 0 when nothing holds the object, so the width is tested before the
    // support is looked up. The second bound keeps objects[i] in range should the counts differ.
    for (size_t i = 0; i < decoys.size() && i < objects.size(); ++i)
      EXPECT_TRUE(decoys[i].width > 0 && qbdata::supportOf(tables(), b, decoys[i], objects[i].wall))
          << "case " << b << " object " << i + 1 << " (" << objects[i].icon << ") at (" << decoys[i].x << ", "
          << decoys[i].y << ") floats";
    // Letters and digits are passed as things that may not hang, so a wall alone does not hold
    // them.
    for (const char* table : {"FindByName", "FindByNumber"})
      for (const Box& g : boxesOf(*positions, table, b, [](int) { return qbdata::scene::kLetterSize; }))
        EXPECT_TRUE(qbdata::supportOf(tables(), b, g, false))
            << "case " << b << " " << table << " at (" << g.x << ", " << g.y << ") floats";
  }
}

TEST(ContentObjectPositions, GeneratorWritesTheSameBytesEveryTime) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qb_gen_data_test_" + std::to_string(::getpid()));
  std::string first, second;
  // The folder is removed before each run, so the second result cannot be a file left over from
  // the first.
  for (std::string* out : {&first, &second}) {
    fs::remove_all(dir);
    // The paths are quoted because the command goes through the shell, which would split them at a
    // space.
    const std::string cmd = std::string("\"") + QB_GEN_DATA + "\" plists --tables \"" + kTablesDir +
                            "\" --out \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    *out = readFile(dir / "ObjectPosition.plist") + readFile(dir / "Config.plist");
  }
  fs::remove_all(dir);
  // Needed beside the comparison: readFile returns an empty string for a missing file, so two runs
  // that wrote nothing would compare equal.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// ---- The tables the game and the pictures share ---------------------------------------------

TEST(ContentCaseTables, PeopleAndIconsMatchTheGame) {
  ASSERT_EQ(tables().cases.size(), 10u);
  for (const qbdata::CaseInfo& c : tables().cases) {
    // The tables spell a person with a space, the game's text has capitals only and no space: "C
    // D" has to become "CD". The cast to unsigned char is required, since toupper is undefined for
    // negative values.
    std::string letters;
    for (char ch : c.person)
      if (ch != ' ') letters += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(letters, casewords::nameOfCase(c.number)->text) << "case " << c.number;
    // The index of the first space is also the length of the first name: 1 for "C D".
    EXPECT_EQ(c.person.find(' '), casewords::nameOfCase(c.number)->firstName().size()) << "case " << c.number;
  }
  // A ring is smaller than a hat, in every case that has both.
  for (const auto& [bunch, objects] : tables().objects) {
    std::map<std::string, float> size;
    for (const auto& o : objects) size[o.icon] = o.cm;
    // count() comes first because size[...] would insert a 0 for an icon the case does not have,
    // and the comparison would then be about a thing that is not there.
    if (size.count("ring") && size.count("top-hat")) {
      EXPECT_LT(size["ring"], size["top-hat"]) << "case " << bunch;
    }
  }
  // Every thing of a room theme is a thing some case's room has.
  for (const auto& [icon, thing] : tables().things)
    for (const std::string& theme : thing.themes) {
      // The themes are keyed by case, so the word has to be searched for among the values.
      bool used = false;
      for (const auto& [bunch, word] : tables().themes) used = used || word == theme;
      EXPECT_TRUE(used) << icon << " belongs to an unknown room theme " << theme;
    }
  // Icons must exist in the emoji set the pictures are drawn from (when it is installed).
  const fs::path icons =
      fs::path(QB_SOURCE_DIR) / "content/node_modules/@iconify-json/fluent-emoji-flat/icons.json";
  // Leaves only the icon check out. The checks above have already run, and a failure among them
  // still fails the test despite the skip.
  if (!fs::exists(icons)) GTEST_SKIP() << "emoji set not installed";
  const std::string json = readFile(icons);
  // A plain text search, without parsing the JSON. The opening quote and the closing quote with
  // its colon make it match a whole key, so "ring" is not found inside a longer name that ends in
  // it.
  for (const auto& [bunch, objects] : tables().objects)
    for (const auto& o : objects)
      EXPECT_NE(json.find("\"" + o.icon + "\":"), std::string::npos)
          << "case " << bunch << " icon " << o.icon;
}

// ---- Fonts -------------------------------------------------------------------------------------

struct TtfSession {
  // Holds SDL_ttf open for as long as the object lives. A constructor cannot use a fatal
  // assertion, so the outcome is kept in `ok` for SetUp to check.
  TtfSession() { ok = TTF_Init() == 0; }
  ~TtfSession() {
    // Only a successful TTF_Init may be paired with TTF_Quit.
    if (ok) TTF_Quit();
  }
  bool ok;
};

using FontPtr = std::unique_ptr<TTF_Font, decltype(&TTF_CloseFont)>;
// Returns null when the file cannot be opened, with the reason in TTF_GetError. A font must be
// closed before TTF_Quit runs: the tests keep theirs in local variables, which are gone before the
// fixture and its session are destroyed.
FontPtr openFont(const fs::path& path, int size) {
  return FontPtr(TTF_OpenFont(path.c_str(), size), &TTF_CloseFont);
}

// The game's faces followed by the fallbacks of fonts.plist.
class ContentFonts : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, which is why the tests can use
  // manifest_ and its two entries without checking them again.
  void SetUp() override {
    ASSERT_TRUE(ttf_.ok) << TTF_GetError();
    manifest_ = loadPlist(kContent / "fonts.plist");
    ASSERT_TRUE(manifest_) << "fonts.plist missing";
    ASSERT_TRUE(manifest_->dictForKey("Faces"));
    ASSERT_TRUE(manifest_->arrayForKey("Fallbacks"));
  }
  // Every face in fallback order for a label in `primary`, bold or regular.
  std::vector<FontPtr> chain(const std::string& primary, bool bold) {
    // A face that does not open stays in the list as null, and provided() passes over it. Its
    // characters then count as drawn only if another face has them.
    std::vector<FontPtr> fonts;
    fonts.push_back(openFont(kContent / primary, 30));
    for (const PlistValue& fb : manifest_->arrayForKey("Fallbacks")->items())
      fonts.push_back(openFont(kContent / fb.stringForKey(bold ? "Bold" : "Regular"), 30));
    return fonts;
  }
  // One face that has the character is enough, wherever it stands in the chain.
  static bool provided(const std::vector<FontPtr>& fonts, char32_t c) {
    for (const FontPtr& f : fonts)
      if (f && TTF_GlyphIsProvided32(f.get(), static_cast<Uint32>(c))) return true;
    return false;
  }

  TtfSession ttf_;
  std::optional<PlistValue> manifest_;
};

TEST_F(ContentFonts, EveryFaceLoadsUnderTheNameTheGameUses) {
  for (const char* name : {"AardvarkBold.ttf", "CF Rock Age", "Arial", "Arial Bold"}) {
    // The names are keys, and each must lead to a file of the same name, with or without an added
    // ".ttf": "Arial" may give "Arial.ttf", and "AardvarkBold.ttf" may give itself.
    const std::string file = manifest_->dictForKey("Faces")->stringForKey(name);
    EXPECT_TRUE(file == name || file == std::string(name) + ".ttf") << name << " -> " << file;
    EXPECT_TRUE(openFont(kContent / file, 30)) << file << ": " << TTF_GetError();
  }
  // Each fallback face loads and draws the script it is listed for.
  const std::map<std::string, std::string> samples = {
      {"Latin", "Łódź Ærø"},       {"Greek", "Ελληνικά"},   {"Cyrillic", "Русский ўђ"},
      {"Arabic", "العربية فارسی"}, {"Hebrew", "עברית"},     {"Devanagari", "हिन्दी मराठी"},
      {"Bengali", "বাংলা"},        {"Gurmukhi", "ਪੰਜਾਬੀ"},   {"Tamil", "தமிழ்"},
      {"Telugu", "తెలుగు"},         {"Kannada", "ಕನ್ನಡ"},     {"Thai", "ภาษาไทย"},
      {"Georgian", "ქართული"},     {"Armenian", "Հայերեն"}, {"Han", "。「」"}};
  for (const PlistValue& fb : manifest_->arrayForKey("Fallbacks")->items()) {
    for (const char* weight : {"Regular", "Bold"}) {
      FontPtr font = openFont(kContent / fb.stringForKey(weight), 30);
      ASSERT_TRUE(font) << fb.stringForKey(weight) << ": " << TTF_GetError();
      EXPECT_FALSE(fb.arrayForKey("Ranges")->items().empty()) << fb.stringForKey("Name");
      // Only the first script listed for a fallback is tested. One that has no sample above fails
      // the next check instead of going untested, so a new script needs a sample too.
      const std::string script = fb.arrayForKey("Scripts")->items().at(0).asString();
      ASSERT_TRUE(samples.count(script)) << "no sample for " << script;
      // Here the face is tested alone, without the rest of the chain: both weights must have each
      // character of the sample, spaces aside.
      for (char32_t c : lumen::decodeUtf8(samples.at(script))) {
        if (c == ' ') continue;
        EXPECT_TRUE(TTF_GlyphIsProvided32(font.get(), static_cast<Uint32>(c)))
            << fb.stringForKey(weight) << " lacks U+" << std::hex << static_cast<unsigned>(c);
      }
    }
  }
}

TEST_F(ContentFonts, NameColumnLettersFitTheirLinesWithoutTouching) {
  const std::string file = manifest_->dictForKey("Faces")->stringForKey("CF Rock Age");
  for (int b = 1; b <= casewords::kCaseCount; ++b) {
    const casewords::CaseName& name = *casewords::nameOfCase(b);
    SCOPED_TRACE(std::string(name.text));
    // Ink extent of each letter relative to its label's centre (a one-letter label is as wide as the
    // letter's advance and centred on its point).
    std::vector<std::pair<float, float>> ink;
    for (int i = 0; i < name.length(); ++i) {
      // Letters of one name can differ in size, so the font is opened anew for each and measured
      // at the size that letter is drawn in.
      FontPtr font = openFont(kContent / file, name.letterSize(i));
      ASSERT_TRUE(font);
      int minx, maxx, miny, maxy, adv = 0;
      ASSERT_EQ(TTF_GlyphMetrics32(font.get(), static_cast<Uint32>(name.text[static_cast<size_t>(i)]), &minx,
                                   &maxx, &miny, &maxy, &adv),
                0);
      // Glyph metrics count from the pen position, and the label's centre is half an advance
      // further right. With an advance of 40 and ink from 2 to 37, the ink lies from -18 to 17
      // around the centre.
      ink.emplace_back(minx - adv / 2.0f, maxx - adv / 2.0f);
    }
    for (int line = 0; line < 2; ++line) {
      const int first = line == 0 ? 0 : name.firstLineLength;
      const int last = line == 0 ? name.firstLineLength : name.length();
      const float lowY = line == 0 ? 455 : 369, highY = line == 0 ? 551 : 475;
      const auto& p = name.points;
      EXPECT_GE(p[static_cast<size_t>(first)].x, 29);
      EXPECT_LE(p[static_cast<size_t>(first)].x, 56);
      for (int i = first; i < last; ++i) {
        const auto& pt = p[static_cast<size_t>(i)];
        EXPECT_TRUE(pt.y >= lowY && pt.y <= highY && pt.x < 215) << "letter " << i + 1;
        if (i > first) {
          // The initial must stand higher than each other letter of its line, not only the one
          // beside it.
          EXPECT_GT(p[static_cast<size_t>(first)].y, pt.y) << "initial not above letter " << i + 1;
          // Labels are centred on their points: the previous letter must end where this one begins.
          const float gap = (pt.x + ink[static_cast<size_t>(i)].first) -
                            (p[static_cast<size_t>(i - 1)].x + ink[static_cast<size_t>(i - 1)].second);
          // Glyph metrics come in whole pixels: allow their rounding on both sides.
          EXPECT_GE(gap, -1.5f) << "letters " << i << " and " << i + 1 << " overlap";
        }
      }
    }
  }
}

TEST_F(ContentFonts, NumberColumnDigitsStandEvenlySpacedAsOneNumber) {
  // The number column places digit i + 1 one label width after digit i, 1.3 widths after a "1", in
  // two rows of five; labels are centred on their points. The gaps between the digits' ink must
  // come out even, so "8735941260" does not read as "87359 41 260".
  const std::string file = manifest_->dictForKey("Faces")->stringForKey("CF Rock Age");
  FontPtr font = openFont(kContent / file, 50);
  ASSERT_TRUE(font);
  for (int b = 1; b <= casewords::kCaseCount; ++b) {
    const std::string_view number = casewords::numberOfCase(b);
    SCOPED_TRACE(std::string(number));
    // The starting x does not matter, because only differences between neighbours are measured.
    // The two extremes start far out of range, so the first gap replaces both.
    float x = 50, smallest = 1e9f, largest = -1e9f;
    float previousRight = 0;
    for (size_t i = 0; i < number.size(); ++i) {
      int minx, maxx, miny, maxy, adv = 0;
      ASSERT_EQ(
          TTF_GlyphMetrics32(font.get(), static_cast<Uint32>(number[i]), &minx, &maxx, &miny, &maxy, &adv),
          0);
      if (i == 5) x = 50;  // the second row
      const float left = x - adv / 2.0f + static_cast<float>(minx),
                  right = x - adv / 2.0f + static_cast<float>(maxx);
      // The first digit of a row has no neighbour on its left. Without this test, digit 6 would be
      // measured against the end of the row above.
      if (i % 5 != 0) {
        smallest = std::min(smallest, left - previousRight);
        largest = std::max(largest, left - previousRight);
      }
      previousRight = right;
      // The step depends on the digit just placed: an advance of 30 moves x by 30, but a "1" with
      // an advance of 20 moves it by 26.
      x += static_cast<float>(adv) * (number[i] == '1' ? 1.3f : 1.0f);
    }
    // Limits the spread of the gaps, not their size: gaps between 4 and 7 pixels pass, gaps
    // between 4 and 8 do not.
    EXPECT_LE(largest - smallest, 3.0f) << "gaps between digits from " << smallest << " to " << largest;
  }
}

TEST_F(ContentFonts, EveryTranslatedTextCanBeDrawn) {
  auto texts = loadPlist(kContent / "MultiLanguage.plist");
  auto names = loadPlist(kContent / "LanguageName.plist");
  ASSERT_TRUE(texts && names) << "the translations were not generated";
  // Each text is checked against the faces of its own label: bold fallbacks behind the game's face
  // for the translations, regular ones behind Arial for the language names.
  std::vector<FontPtr> ui = chain("AardvarkBold.ttf", true);
  std::vector<FontPtr> list = chain("Arial.ttf", false);
  auto check = [](const PlistValue& root, const std::vector<FontPtr>& fonts, const char* file) {
    // Control characters such as line breaks, and the two zero-width joining characters U+200C and
    // U+200D, are left out below because they have no picture of their own. The set names a
    // character once per key, however often the texts use it.
    std::map<std::string, std::set<char32_t>> missing;  // key -> characters no face draws
    for (const auto& [key, value] : root.entries())
      for (const PlistValue& item : value.items())
        for (char32_t c : lumen::decodeUtf8(item.asString()))
          if (c >= 0x20 && c != 0x200C && c != 0x200D && !provided(fonts, c)) missing[key].insert(c);
    std::ostringstream report;
    for (const auto& [key, chars] : missing) {
      report << "  " << key << ":";
      for (char32_t c : chars) report << " U+" << std::hex << static_cast<unsigned>(c) << std::dec;
      report << "\n";
    }
    EXPECT_TRUE(missing.empty()) << file << " has characters no font draws:\n" << report.str();
  };
  if (texts) check(*texts, ui, "MultiLanguage.plist");
  if (names) check(*names, list, "LanguageName.plist");
}

}  // namespace
