// Checks the generated pictures, particle files and skeletons against what the game loads and
// against the formats and sizes written in docs/content-formats.md.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../../Classes/shell/CaseWords.h"
#include "Art.h"
#include "DataTables.h"
#include "PlistLite.h"
#include "TextArt.h"
#include "base/Json.h"

namespace fs = std::filesystem;

namespace {

// The folder is fixed at build time by QB_CONTENT_DIR. Every generated file in these tests is
// reached as kContent + "/" + name, so a name may carry a subfolder, as "2x/index.txt" does.
const std::string kContent = QB_CONTENT_DIR;

// A file that cannot be opened gives an empty string, the same as an empty file, so callers notice
// a missing file by what they fail to find in the text. Binary mode keeps every byte as it is on
// disk, which the PNG header and the byte-for-byte comparison of generator runs depend on.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Only the header is examined, no pixel is decoded: the letters PNG at byte 1, then the width at
// byte 16 and the height at byte 20 of the leading IHDR chunk. Those fields end at byte 24, hence
// the length check. On false, w and h keep the values the caller gave them.
bool pngSize(const std::string& path, int& w, int& h) {
  std::string d = readFile(path);
  if (d.size() < 24 || d.compare(1, 3, "PNG") != 0) return false;
  // PNG stores numbers with the highest byte first. The casts to unsigned char stop bytes above
  // 127 from being sign-extended and spoiling the OR. The bytes 0, 0, 1, 44 give 256 + 44 = 300.
  auto be = [&](size_t o) {
    return (static_cast<unsigned char>(d[o]) << 24) | (static_cast<unsigned char>(d[o + 1]) << 16) |
           (static_cast<unsigned char>(d[o + 2]) << 8) | static_cast<unsigned char>(d[o + 3]);
  };
  w = static_cast<int>(be(16));
  h = static_cast<int>(be(20));
  return true;
}

// Cairo does not return null for a missing or broken file but a surface in an error state. Check
// valid() or the cairo status before relying on the pixels.
qb::art::Surface loadPng(const std::string& name) {
  return qb::art::Surface(cairo_image_surface_create_from_png((kContent + "/" + name).c_str()));
}

// Counts the objects of case c as the number of PositionX entries under its Bunch. The plist is
// parsed on the first call and kept for the rest of the run. A missing file, table or bunch gives
// 0, which makes a picture family empty instead of raising an error.
int objectCount(const char* table, int c) {
  static auto pos = qb::plist::readFile(kContent + "/ObjectPosition.plist");
  if (!pos) return 0;
  const auto* px = pos->valueAtPath({table, "Bunch" + std::to_string(c), "PositionX"});
  return px ? static_cast<int>(px->size()) : 0;
}

// Every picture name the game asks for, with the families expanded.
std::vector<std::string> picturesTheGameLoads() {
  // Names are compared with files on disk, so their odd spellings and mixed capitals are part of
  // the contract and must change together with the files.
  std::vector<std::string> n = {"BottomPanel.png",
                                "BottomPanel2.png",
                                "Complete_PopupBg.png",
                                "CustomerNo_Bg.png",
                                "EnterName_Ok.png",
                                "GridView_Grid.png",
                                "HUDLayerTimerIcon.png",
                                "HintPlayarea_ok.png",
                                "HintPlayarea_popup1.png",
                                "Image_Save.png",
                                "LevelComplete_CoingBg.png",
                                "LevelComplete_Menu.png",
                                "LevelComplete_Popup.png",
                                "LevelComplete_Reply.png",
                                "LevelComplete_Resume.png",
                                "LevelComplete_TextBg.png",
                                "LevelComplete_TimeBg.png",
                                "LevelComplete_popup_levelpause.png",
                                "LevelScreenBackground.png",
                                "LevelScreen_BackButton.png",
                                "LevelScreen_Star.png",
                                "LevelScreen_dot1.png",
                                "LevelScreen_dot2.png",
                                "Level_Lock.png",
                                "MAIN_DUMMY_Panel.png",
                                "MainScreen_Bg.png",
                                "MainScreen_Multilanguage.png",
                                "MainScreen_Play.png",
                                "MainScreen_SoundOff.png",
                                "MainScreen_SoundOn.png",
                                "MainScreen_Title_title.png",
                                "PauseButton_Coin_Bg.png",
                                "Pause_Button.png",
                                "PlayareaShop_coin.png",
                                "PlayareaShop_coins.png",
                                "PlayareaShop_hint.png",
                                "PlayareaShop_popup.png",
                                "PlayareaShop_total-coin.png",
                                "Playarea_Bg_Frame.png",
                                "Playarea_Coin.png",
                                "PopUp_Box.png",
                                "PopUp_Close.png",
                                "Power_Circle_Big.png",
                                "Power_Circle_Small.png",
                                "Progress1.png",
                                "Progress2.png",
                                "RoundBox.png",
                                "SIngle_Customer_Box.png",
                                "ShopScreen_close.png",
                                "StoryBoard.png",
                                "SubLevel_Popup.png",
                                "SubLevel_starpanel.png",
                                "Timer_Bg.png",
                                "crime-scene-do-not-cross.png",
                                "play-hand.png",
                                "scrollbar_horizontal.png",
                                "scrollbar_vertical.png",
                                "splash_morvane.png",
                                "vocal-off.png",
                                "vocal-on.png",
                                "worldmapmask.png",
                                "View4_PENDLE_ANIM_1.png",
                                "Arabic.png",
                                "German.png",
                                "English.png",
                                "Spanish.png",
                                "French.png",
                                "Hindi.png",
                                "Japanese.png",
                                "Korean.png",
                                "Dutch.png",
                                "Russian.png",
                                "chinese(simplified).png"};
  // Both ends are included, so add("FlagNo_", 1, 55) appends FlagNo_1.png to FlagNo_55.png. When
  // to is below from, nothing is added, which is what happens for a case without objects.
  auto add = [&](const std::string& prefix, int from, int to, const std::string& suffix = ".png") {
    for (int i = from; i <= to; ++i) n.push_back(prefix + std::to_string(i) + suffix);
  };
  for (int i = 1; i <= 6; ++i) {
    n.push_back("Power_" + std::to_string(i) + ".png");
    n.push_back("PlayareaShop_Power_" + std::to_string(i) + ".png");
  }
  for (int i = 1; i <= 6; ++i) n.push_back("HintOverLay_" + std::to_string(i) + ".png");
  for (int i = 1; i <= 3; ++i) {
    n.push_back("LevelComplete_Star" + std::to_string(i) + "Main.png");
    n.push_back("LevelComplete_Star" + std::to_string(i) + "Shadow.png");
  }
  add("FlagNo_", 1, 55);
  add("LevelScreen_Level_", 1, 10);
  add("DeadBody_", 1, 10);
  add("View1_BIRD_ANIM_", 1, 60);
  add("View2_PENGUINE_ANIM_", 1, 15);
  add("View2_CANDLE_ANIM_", 1, 4);
  add("View3_BIRD_ANIM_", 1, 18);
  add("View3_RAIN_ANIM_", 1, 2);
  add("View4_ANIM_", 1, 9);
  add("View5_CAT_ANIM_", 1, 3);
  add("View5_RAIN_ANIM_", 1, 2);
  add("View6_FRUIT_ANIM_", 1, 13);
  // The number of pictures per case is not fixed here: it follows the position table and the
  // case's name and number, so adding an object or changing a word at once demands the matching
  // pictures. Hidden and panel pictures share one count because each object needs both.
  for (int c = 1; c <= 10; ++c) {
    std::string v = "View" + std::to_string(c);
    n.push_back(v + "_Background.png");
    n.push_back(v + "_Upper_Object.png");
    add(v + "_Hideen_Object_", 1, objectCount("SimpleHiddenObject", c));
    add(v + "_Panel_Object_", 1, objectCount("SimpleHiddenObject", c));
    add(v + "_FindByName_", 1, casewords::nameOfCase(c)->length());
    add(v + "_FindByNumber_", 1, static_cast<int>(casewords::numberOfCase(c).size()));
    add("SubLevel_" + std::to_string(c) + "_", 1, 5);
  }
  return n;
}

TEST(ContentPictures, EveryPictureTheGameLoadsExistsAndIsAPng) {
  // Without this guard an unreadable position table would give a count of 0, the object families
  // would vanish from the list, and the test would pass without having looked at them.
  ASSERT_GT(objectCount("SimpleHiddenObject", 1), 0) << "ObjectPosition.plist missing from " << kContent;
  for (const std::string& name : picturesTheGameLoads()) {
    int w = 0, h = 0;
    // EXPECT rather than ASSERT, so that one run lists every missing picture.
    EXPECT_TRUE(pngSize(kContent + "/" + name, w, h)) << name;
  }
}

// Parses the "Picture sizes" table of the formats document.
std::vector<std::tuple<std::regex, std::string, int, int>> sizeTable() {
  // Each row holds the compiled pattern, the pattern as written in the document (used as a key and
  // in messages), the width and the height.
  std::vector<std::tuple<std::regex, std::string, int, int>> rows;
  std::istringstream doc(readFile(std::string(QB_SOURCE_DIR) + "/docs/content-formats.md"));
  // Rows count only between the "## Picture sizes" heading and the next heading of the same level.
  // A "###" heading does not end the section, because its third character is not a space.
  bool inTable = false;
  // A row must have exactly three cells: a name in backticks and two whole numbers, with single
  // spaces around them. The table's title and separator lines do not match and are passed over,
  // and so is a row written in another shape.
  std::regex row(R"(^\| `([^`]+)` \| (\d+) \| (\d+) \|$)");
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("## Picture sizes", 0) == 0)
      inTable = true;
    else if (line.rfind("## ", 0) == 0)
      inTable = false;
    std::smatch m;
    if (inTable && std::regex_match(line, m, row)) {
      // Dots and brackets are escaped so that names such as chinese(simplified).png match
      // literally, then %d becomes a run of digits. FlagNo_%d.png turns into FlagNo_[0-9]+\.png,
      // which matches FlagNo_7.png and FlagNo_55.png.
      std::string pat = std::regex_replace(m[1].str(), std::regex(R"([.()])"), "\\$&");
      pat = std::regex_replace(pat, std::regex("%d"), "[0-9]+");
      rows.emplace_back(std::regex(pat), m[1].str(), std::stoi(m[2]), std::stoi(m[3]));
    }
  }
  return rows;
}

// The check runs both ways: a picture that matches a row must have that row's size, and each row
// must match at least one picture. A picture that no row describes is not an error, and one
// matched by two rows has to satisfy both.
TEST(ContentPictures, PictureSizesMatchTheDocumentedTable) {
  auto rows = sizeTable();
  // If the document's layout changes so that rows no longer parse, the loops below would have
  // little or nothing to compare. The minimum turns that into a failure.
  ASSERT_GT(rows.size(), 50u);
  std::map<std::string, int> matches;
  // The iterator does not enter subfolders, which keeps the pictures in 2x out of the comparison;
  // at twice the size they would break every row they match.
  for (const auto& entry : fs::directory_iterator(kContent)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    int w = 0, h = 0;
    ASSERT_TRUE(pngSize(entry.path().string(), w, h)) << name;
    for (const auto& [re, pattern, tw, th] : rows) {
      if (!std::regex_match(name, re)) continue;
      ++matches[pattern];
      EXPECT_EQ(w, tw) << name;
      EXPECT_EQ(h, th) << name;
    }
  }
  // Indexing the map creates a zero for a pattern that was never matched, so a stale row of the
  // document fails here.
  for (const auto& [re, pattern, tw, th] : rows)
    EXPECT_GT(matches[pattern], 0) << "no picture for row " << pattern;
}

TEST(ContentPictures, ObjectsAreDrawnAtTheSizeTheirSupportGivesAndFitTheClientCard) {
  std::string error;
  auto tables = qbdata::loadTables(std::string(QB_SOURCE_DIR) + "/content/data", &error);
  ASSERT_TRUE(tables) << error;
  auto pos = qb::plist::readFile(kContent + "/ObjectPosition.plist");
  ASSERT_TRUE(pos);
  int checked = 0;
  // The source tables say which objects exist and how big they are in the room, while the built
  // plist says where they stand. Both are needed, since heldBox works out the drawn size from the
  // position together with the object's cm and wall values.
  for (const auto& [c, objects] : tables->objects) {
    const std::string v = "View" + std::to_string(c), bunch = "Bunch" + std::to_string(c);
    for (const auto& o : objects) {
      const auto* x = pos->valueAtPath({"SimpleHiddenObject", bunch, "PositionX", std::to_string(o.number)});
      const auto* y = pos->valueAtPath({"SimpleHiddenObject", bunch, "PositionY", std::to_string(o.number)});
      ASSERT_TRUE(x && y) << v << " object " << o.number;
      const qbdata::Box box = qbdata::heldBox(*tables, c, x->asFloat(), y->asFloat(), o.cm, o.wall);
      int w = 0, h = 0;
      ASSERT_TRUE(pngSize(kContent + "/" + v + "_Hideen_Object_" + std::to_string(o.number) + ".png", w, h));
      // The box width is fractional and the picture's is whole, so the box is rounded to the
      // nearest integer first: 47.6 asks for a picture 48 wide. The height is read but not
      // compared with the box.
      EXPECT_EQ(w, static_cast<int>(std::lround(box.width))) << v << " object " << o.number << " " << o.icon;
      EXPECT_GE(w, qbdata::kMinSide) << v << " object " << o.number;
      ASSERT_TRUE(pngSize(kContent + "/" + v + "_Panel_Object_" + std::to_string(o.number) + ".png", w, h));
      EXPECT_TRUE(w <= 64 && h <= 56) << v << " panel object " << o.number;
      ++checked;
    }
  }
  // Guards against tables that load but hold few or no objects, for which the loops would prove
  // nothing.
  EXPECT_GT(checked, 200);
}

// Reads a line-based atlas: "page name width height" followed by "region name x y width height"
// lines, with blank lines and those starting with # skipped. Problems are appended to *error
// instead of stopping the read, so one run reports them all; error must therefore point to a
// string.
std::set<std::string> atlasRegions(const std::string& atlasName, std::string* error) {
  std::set<std::string> regions;
  std::istringstream in(readFile(kContent + "/" + atlasName));
  // A region is measured against the page named last above it. Before the first page the size is 0
  // by 0, so a region of positive size placed there is reported as outside.
  int pw = 0, ph = 0, lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::string kind, name;
    ss >> kind >> name;
    if (kind == "page") {
      ss >> pw >> ph;
      int w = 0, h = 0;
      // The size written in the atlas must equal the real size of the PNG, because the region
      // check below relies on the written one.
      if (!pngSize(kContent + "/" + name, w, h) || w != pw || h != ph)
        *error += atlasName + ": page " + name + " missing or of another size; ";
    } else if (kind == "region") {
      int x, y, w, h;
      // A region may touch the page's edge but not cross it: on a page 512 wide, x = 448 with a
      // width of 64 fits, and x = 449 does not. A line with a missing or non-numeric value is
      // caught by the same condition.
      if (!(ss >> x >> y >> w >> h) || x < 0 || y < 0 || x + w > pw || y + h > ph)
        *error += atlasName + ": region outside its page on line " + std::to_string(lineNo) + "; ";
      // The name is recorded even when its rectangle was reported, so a bad rectangle does not
      // also show up later as an unknown region.
      regions.insert(name);
    } else {
      *error += atlasName + ": unknown line " + std::to_string(lineNo) + "; ";
    }
  }
  return regions;
}

TEST(ContentPictures, SkeletonsHaveTheAnimationsTheGamePlaysAndValidReferences) {
  struct Expect {
    const char* base;
    std::vector<std::string> animations;
  };
  // Animation names are looked up exactly as spelled, capitals included, so "idle" and "Idle" are
  // two separate animations and both have to be present.
  for (const Expect& e : {Expect{"Character_1", {"idle", "Idle", "Idle_Eb"}},
                          Expect{"character_2", {"animation", "Idle", "Idle_Eb"}},
                          Expect{"Character_3", {"idle", "Idle", "Idle_Eb"}},
                          Expect{"character_4", {"idal", "Idle", "Idle_Eb"}}, Expect{"police", {"Idle"}}}) {
    SCOPED_TRACE(e.base);
    std::string error;
    auto regions = atlasRegions(std::string(e.base) + ".atlas", &error);
    EXPECT_EQ(error, "");
    auto doc = lumen::Json::parse(readFile(kContent + "/" + e.base + ".json"));
    ASSERT_TRUE(doc && doc->isObject());
    EXPECT_EQ((*doc)["skeleton"]["format"].asString(), "quillbrook-skeleton");
    std::set<std::string> bones;
    // The set holds only the bones read so far, so looking up the parent proves that it exists and
    // that it is listed earlier. A reader can then work out the bones in one pass from the top.
    // The first bone is taken as the root and its parent is not checked.
    for (const auto& b : (*doc)["bones"].items()) {
      if (!bones.empty()) {
        EXPECT_TRUE(bones.count(b["parent"].asString())) << "parent after child: " << b["name"].asString();
      }
      bones.insert(b["name"].asString());
    }
    // Follows the whole chain behind a visible part: the slot names a bone and an attachment, the
    // attachment is found under the slot's own name, and it names a region that the atlas must
    // contain. A break anywhere would leave the part without a place or a picture.
    for (const auto& s : (*doc)["slots"].items()) {
      EXPECT_TRUE(bones.count(s["bone"].asString()));
      const auto& att = (*doc)["attachments"][s["name"].asString()][s["attachment"].asString()];
      ASSERT_TRUE(att.isObject()) << s["name"].asString();
      EXPECT_TRUE(regions.count(att["region"].asString())) << att["region"].asString();
      EXPECT_GT(att["width"].asNumber(), 0);
    }
    for (const auto& name : e.animations) {
      const auto& anim = (*doc)["animations"][name];
      ASSERT_TRUE(anim.isObject()) << name;
      double duration = anim["duration"].asNumber();
      EXPECT_GT(duration, 0);
      for (const auto& [bone, timelines] : anim["bones"].members()) {
        EXPECT_TRUE(bones.count(bone)) << bone;
        for (const auto& [kind, keys] : timelines.members()) {
          EXPECT_TRUE(kind == "rotate" || kind == "translate" || kind == "scale") << kind;
          // Starting at -1 lets the first key stand at time 0. Later keys may share a time but
          // never go back, and none may lie past the animation's duration; the tiny allowance
          // absorbs rounding in a last key placed exactly at the end.
          double last = -1;
          for (const auto& k : keys.items()) {
            EXPECT_GE(k["time"].asNumber(), last);
            EXPECT_LE(k["time"].asNumber(), duration + 1e-9);
            last = k["time"].asNumber();
          }
        }
      }
    }
  }
}

TEST(ContentPictures, ParticleFilesCarryTheDocumentedKeysAndExistingTextures) {
  // These keys are required in both emitter modes; the ones that depend on the mode are checked
  // further down.
  const std::vector<std::string> common = {
      "texture", "duration",     "emitterMode", "emissionRate",  "maxParticles",
      "life",    "lifeVariance", "angle",       "angleVariance", "startSize",
      "endSize", "startColor",   "endColor",    "blendAdditive", "sourcePositionVariance"};
  for (const char* file :
       {"OnPowerAlways.plist", "ObjectFindSuccess.plist", "CoinFollow.plist", "CoinRealExplosion.plist",
        "RoundParticleWhenPowerApply.plist", "RoundParticleWhenPowerApply2.plist", "OnTimerParticle.plist",
        "OnLevelComplete.plist", "LevelScreenBackgroundStar.plist", "MagicCloud.plist"}) {
    SCOPED_TRACE(file);
    std::string error;
    auto p = qb::plist::readFile(kContent + "/" + file, &error);
    ASSERT_TRUE(p) << error;
    for (const auto& k : common) EXPECT_TRUE(p->hasKey(k)) << k;
    EXPECT_EQ(p->stringForKey("format"), "lumen-particle");
    int w = 0, h = 0;
    EXPECT_TRUE(pngSize(kContent + "/" + p->stringForKey("texture"), w, h));
    // Mode 1 moves particles by radius and rotation, the other by speed, gravity and acceleration,
    // so each needs its own set of keys. The test asks only for the set that belongs to the file's
    // mode.
    bool radial = p->intForKey("emitterMode") == 1;
    for (const char* k : radial
                             ? std::vector<const char*>{"startRadius", "endRadius", "rotatePerSecond"}
                             : std::vector<const char*>{"speed", "gravity", "radialAccel", "tangentialAccel"})
      EXPECT_TRUE(p->hasKey(k)) << k;
    ASSERT_TRUE(p->arrayForKey("startColor"));
    EXPECT_EQ(p->arrayForKey("startColor")->size(), 4u);
    EXPECT_GT(p->doubleForKey("maxParticles"), 0);
    double duration = p->doubleForKey("duration");
    // Exactly -1 is accepted as a special duration; zero and other negative values are refused.
    EXPECT_TRUE(duration == -1 || duration > 0);
  }
}

// Alpha (0..255) of the picture at a design offset from its centre (y up).
int alphaAt(qb::art::Surface& s, double dx, double dy) {
  // Offsets count upwards while pixel rows count downwards, hence the minus for y. In a picture of
  // 100 x 100 the offset (10, 20) reads pixel (60, 30).
  int x = static_cast<int>(s.width() / 2.0 + dx), y = static_cast<int>(s.height() / 2.0 - dy);
  return static_cast<int>(s.pixel(x, y) >> 24);
}

TEST(ContentPictures, TutorialOverlaysDrawTheHiddenPowerMeterAndPointAtThePower) {
  // Golden where the overlay draws something of its own (premultiplied red of a pixel).
  auto golden = [](qb::art::Surface& s, double dx, double dy) {
    // The same conversion from centre offset to pixel as in alphaAt, but the whole pixel is kept
    // because the red channel is wanted.
    const uint32_t v =
        s.pixel(static_cast<int>(s.width() / 2.0 + dx), static_cast<int>(s.height() / 2.0 - dy));
    // Red sits in bits 16 to 23. As it is multiplied by alpha, a transparent or dark pixel stays
    // low, and only a bright, well covered one passes 120.
    return ((v >> 16) & 0xff) > 120;
  };
  // The meter's bar is hidden during the tutorial: its brass outline is in the picture at (92, 96).
  auto meter = loadPng("HintOverLay_2.png");
  ASSERT_TRUE(meter.valid());
  // Both ends of the outline are tested, 83 to each side of x = 92. Subtracting (680, 452) turns a
  // screen point into an offset from the picture's centre: the left end at x = 9 becomes -671, and
  // y = 96 becomes -356.
  for (double x : {92 - 83.0, 92 + 83.0}) EXPECT_TRUE(golden(meter, x - 680, 96 - 452)) << x;
  // An arrow points at the power the step explains, from its lower right (power 4 at (50, 144)).
  auto power = loadPng("HintOverLay_6.png");
  ASSERT_TRUE(power.valid());
  // The point (115, 88), right of and below the power, must be golden, and its mirror image at
  // (-15, 88) must not be. The second check keeps a picture that is golden all over, or an arrow
  // on the wrong side, from passing.
  EXPECT_TRUE(golden(power, 50 + 65 - 540, 144 - 56 - 100));
  EXPECT_FALSE(golden(power, 50 - 65 - 540, 144 - 56 - 100));
}

// The game's label face: "AardvarkBold.ttf" is Comfortaa Bold.
qb::art::TextStyle labelStyle(double size) {
  // Text widths mean something only if family, weight and size match what the game draws with, so
  // a change of the game's label font has to be repeated here.
  qb::art::TextStyle t;
  t.family = "Comfortaa";
  t.weight = 700;
  t.size = size;
  return t;
}

TEST(ContentPictures, ClockIconAndClockTextDoNotTouchOnTheTimerPlate) {
  int w = 0, h = 0, iconW = 0, iconH = 0;
  ASSERT_TRUE(pngSize(kContent + "/Timer_Bg.png", w, h));
  ASSERT_TRUE(pngSize(kContent + "/HUDLayerTimerIcon.png", iconW, iconH));
  // The icon is centred at width / 2.3, the clock text (size 25) at width / 1.5.
  double iconRight = w / 2.3 + iconW / 2.0;
  // Digits can differ in width, so several times are measured, from repeated narrow digits to wide
  // ones, and not just one sample.
  for (const char* text : {"00 : 00", "03 : 00", "04 : 44", "08 : 48", "11 : 11", "59 : 59"}) {
    SCOPED_TRACE(text);
    double tw = 0, th = 0;
    qb::art::measureText(text, labelStyle(25), tw, th);
    // The text needs more than 2 units of air after the icon and more than 6 before the plate's
    // right edge.
    EXPECT_GT(w / 1.5 - tw / 2, iconRight + 2);
    EXPECT_LT(w / 1.5 + tw / 2, w - 6.0);
  }
  // The plate leaves room for its neighbours on the HUD's top row: the clients box (centred at 124)
  // and the coin panel (at 877).
  int cw = 0, coinW = 0;
  // The heights are not needed here, so h only serves as a place to put them; w still holds the
  // width of the timer plate, which the two checks below use.
  ASSERT_TRUE(pngSize(kContent + "/CustomerNo_Bg.png", cw, h));
  ASSERT_TRUE(pngSize(kContent + "/PauseButton_Coin_Bg.png", coinW, h));
  // The plate is centred at 567, so half of each width is taken off towards the neighbour. The
  // comparison is strict: plates that merely touch already fail.
  EXPECT_LT(124 + cw / 2.0, 567 - w / 2.0);
  EXPECT_LT(567 + w / 2.0, 877 - coinW / 2.0);
}

TEST(ContentPictures, TutorialTextsFitTheBubbleAboveItsOkButton) {
  struct Step {
    const char* key;
    double textY;    // text centre as a fraction of the bubble height, from its bottom
    double wrap;     // wrapping width as a fraction of the bubble width (0: width minus 40)
    double okAbove;  // OK button centre above the bubble's bottom edge
    bool flipped;    // the bubble points up: its tail is at the top
  };
  // The values describe where the game puts the text and the button at each step of the tutorial.
  // They are repeated here by hand, so moving either one in the game means changing its row too.
  const Step steps[] = {{"Customer", 1 / 1.7, 0, 90, false},
                        {"PowerMeter", 1 / 1.7, 0, 100, false},
                        {"Counter", 0.5, 0, 45, true},
                        {"Timer", 0.5, 0, 44, true},
                        {"Coins", 0.5, 0, 46, true},
                        {"Power1", 1 / 1.6, 0, 100, false},
                        {"Power2", 1 / 1.7, 0, 110, false},
                        {"Power3", 1 / 1.7, 1 / 1.5, 110, false},
                        {"Power4", 1 / 1.7, 0, 110, false},
                        {"Power5", 1 / 1.7, 0, 110, false},
                        {"Power6", 1 / 1.7, 1 / 1.5, 90, false}};
  auto texts = qb::plist::readFile(kContent + "/MultiLanguage.plist");
  ASSERT_TRUE(texts);
  auto bubble = loadPng("HintPlayarea_popup1.png");
  int okW = 0, okH = 0;
  ASSERT_TRUE(bubble.valid());
  ASSERT_TRUE(pngSize(kContent + "/HintPlayarea_ok.png", okW, okH));
  const double w = bubble.width(), h = bubble.height();
  for (const Step& st : steps) {
    const auto* all = texts->arrayForKey(st.key);
    ASSERT_TRUE(all) << st.key;
    // The index is the language, and each translation is measured, since the longest one decides
    // whether a bubble is large enough.
    for (size_t id = 0; id < all->size(); ++id) {
      SCOPED_TRACE(std::string(st.key) + " in language " + std::to_string(id));
      double tw = 0, th = 0;
      // The wrapping width decides the number of lines and through it the height in th. For a
      // bubble 300 wide, a wrap of 1 / 1.5 gives 200, and a wrap of 0 gives 300 - 40 = 260.
      qb::art::measureText(all->items()[id].asString(), labelStyle(20), tw, th,
                           st.wrap > 0 ? w * st.wrap : w - 40);
      // The text is centred on textY, so half its height goes to either side. With a bubble 200
      // high, textY 0.5 and a text 60 high, it reaches from 70 to 130 above the bubble's bottom.
      double bottom = h * st.textY - th / 2, top = h * st.textY + th / 2;
      EXPECT_GT(bottom, st.okAbove + okH / 2.0) << "text runs into the OK button";
      // Both ends of the text lie on the bubble's body (opaque at its centre line; y from the
      // bottom of the unflipped picture).
      for (double y : {bottom, top}) {
        // Here y counts from the bubble's bottom and picture rows from the top, so an upright
        // bubble needs h - y. A flipped bubble is the same picture upside down, and the two
        // reversals cancel out. For h = 200 and y = 130 the row is 70 upright and 130 flipped.
        double row = st.flipped ? y : h - y;
        // A text taller than the bubble gives a row outside the picture, so this stops the test
        // before such a pixel is read.
        ASSERT_TRUE(row >= 0 && row < h);
        EXPECT_EQ(bubble.pixel(static_cast<int>(w / 2), static_cast<int>(row)) >> 24, 255u);
      }
    }
  }
}

TEST(ContentPictures, TheFiveLevelCardsOfACaseShowFiveDifferentModes) {
  // Each card's thumbnail shows its mode, so no two cards of a case look alike there.
  for (int c = 1; c <= 10; ++c) {
    std::vector<qb::art::Surface> cards;
    for (int l = 1; l <= 5; ++l)
      cards.push_back(loadPng("SubLevel_" + std::to_string(c) + "_" + std::to_string(l) + ".png"));
    // Each pair is compared once, which makes ten comparisons per case.
    for (size_t a = 0; a < cards.size(); ++a)
      for (size_t b = a + 1; b < cards.size(); ++b) {
        int differ = 0, all = 0;
        // Only the thumbnail's area is sampled, on every second pixel: 41 rows of 62 points, 2542
        // in all. The rest of the card is left out because what it shows must not count as a
        // difference between modes.
        for (int y = 40; y < 122; y += 2)
          for (int x = 16; x < 140; x += 2) {
            const uint32_t p = cards[a].pixel(x, y), q = cards[b].pixel(x, y);
            int d = 0;
            // Takes the largest difference among blue, green and red, so a change of hue counts
            // even when the brightness stays the same. Alpha is left out.
            for (int k = 0; k < 24; k += 8)
              d = std::max(d, std::abs(int((p >> k) & 0xff) - int((q >> k) & 0xff)));
            differ += d > 40;
            ++all;
          }
        // More than a tenth of the points have to differ by over 40 levels: at least 255 of the
        // 2542. The multiplication keeps the comparison in whole numbers.
        EXPECT_GT(differ * 10, all) << "case " << c << ": level cards " << a + 1 << " and " << b + 1
                                    << " look alike";
      }
  }
}

TEST(ContentPictures, LevelButtonsStarsAndLocksFitTheSubLevelPanel) {
  int bw = 0, bh = 0, starW = 0, starH = 0, lockW = 0, lockH = 0, pw = 0, ph = 0;
  ASSERT_TRUE(pngSize(kContent + "/SubLevel_1_1.png", bw, bh));
  ASSERT_TRUE(pngSize(kContent + "/LevelScreen_Star.png", starW, starH));
  ASSERT_TRUE(pngSize(kContent + "/Level_Lock.png", lockW, lockH));
  ASSERT_TRUE(pngSize(kContent + "/SubLevel_Popup.png", pw, ph));
  auto config = qb::plist::readFile(kContent + "/Config.plist");
  ASSERT_TRUE(config);
  const auto* xs = config->valueAtPath({"SubLevelPosition", "PositionX"});
  const auto* ys = config->valueAtPath({"SubLevelPosition", "PositionY"});
  ASSERT_TRUE(xs && ys);
  std::vector<std::array<double, 2>> centres;
  // The two tables are joined by the level's key and not by their order, so x and y always belong
  // to the same button.
  for (const auto& [level, x] : xs->entries()) centres.push_back({x.asDouble(), ys->doubleForKey(level)});
  ASSERT_EQ(centres.size(), 5u);
  for (size_t i = 0; i < centres.size(); ++i) {
    // Inside the panel centred on the window, and apart from every other button.
    EXPECT_GE(centres[i][0] - bw / 2.0, 512 - pw / 2.0);
    EXPECT_LE(centres[i][0] + bw / 2.0, 512 + pw / 2.0);
    EXPECT_GE(centres[i][1] - bh / 2.0, 384 - ph / 2.0);
    EXPECT_LE(centres[i][1] + bh / 2.0, 384 + ph / 2.0);
    for (size_t j = i + 1; j < centres.size(); ++j)
      EXPECT_TRUE(std::abs(centres[i][0] - centres[j][0]) >= bw ||
                  std::abs(centres[i][1] - centres[j][1]) >= bh)
          << "buttons " << i + 1 << " and " << j + 1 << " overlap";
  }
  // In a button: stars at (width / 3.3, / 2, / 1.4; height / 6.5), the star tray centred at
  // (width / 2, 18), the lock at the centre.
  const double starX[] = {bw / 3.3, bw / 2.0, bw / 1.4}, starY = bh / 6.5;
  for (int k = 0; k < 2; ++k)
    EXPECT_GE(starX[k + 1] - starX[k], starW) << "stars " << k + 1 << " and " << k + 2;
  EXPECT_GE(starX[0] - starW / 2.0, 0);
  EXPECT_LE(starX[2] + starW / 2.0, bw);
  EXPECT_GE(starY - starH / 2.0, 0);
  // starY counts from the button's bottom and the lock is centred in the button, so the top of the
  // stars has to stay at or below the lock's lower edge.
  EXPECT_LE(starY + starH / 2.0, bh / 2.0 - lockH / 2.0) << "the lock covers the stars";
  auto tray = loadPng("SubLevel_starpanel.png");
  ASSERT_TRUE(tray.valid());
  // Each star is tested near its top and bottom, 2 units inside, along its centre line.
  // Subtracting (bw / 2, 18) turns the button's coordinates into offsets from the tray's centre,
  // as alphaAt expects.
  for (double x : starX)
    for (double y : {starY - starH / 2.0 + 2, starY + starH / 2.0 - 2})
      EXPECT_GT(alphaAt(tray, x - bw / 2.0, y - 18), 200) << "star at " << x << " leaves the tray";
}

TEST(ContentPictures, SpotlightMaskIsOpaqueWhereTheWindowIs) {
  auto mask = loadPng("worldmapmask.png");
  ASSERT_TRUE(mask.valid());
  // The points straight up to 100 must be covered, while the diagonal point, about 181 from the
  // centre, must be clear. A full square therefore fails as well as a mask that is too small.
  EXPECT_EQ(alphaAt(mask, 0, 0), 255);
  EXPECT_EQ(alphaAt(mask, 0, 100), 255);
  EXPECT_EQ(alphaAt(mask, 128, 128), 0);
  // The frame leaves the window clear: its lens centre, 45 points above the picture centre once
  // stretched 1.2 times, is transparent, and its ring is opaque.
  auto grid = loadPng("GridView_Grid.png");
  ASSERT_TRUE(grid.valid());
  // Dividing by 1.2 takes the offset on the screen back to the unstretched picture: 45 points up
  // become 37.5. The ring is tested at the same height, 132 to the right, where no stretching
  // applies.
  EXPECT_LT(alphaAt(grid, 0, 45 / 1.2), 60);
  EXPECT_GT(alphaAt(grid, 132, 45 / 1.2), 200);
}

TEST(ContentPictures, SpotlightSurroundDimsTheRoomOutsideTheWindowWhereverItGoes) {
  // The frame is drawn 45 points below the window centre, stretched 1.2 times vertically; the window
  // centre stays within x 310..920, y 75..676. Outside the ring the surround must cover the whole
  // screen and leave at most 60 % of the room's light; inside the window only a faint glint shows.
  auto grid = loadPng("GridView_Grid.png");
  ASSERT_TRUE(grid.valid());
  // The four corners of the window's range plus a place near its middle. The corners are the
  // hardest, since the surround then has to reach furthest across to the opposite side of the
  // screen.
  for (auto [wx, wy] :
       {std::pair{310.0, 75.0}, {920.0, 75.0}, {310.0, 676.0}, {920.0, 676.0}, {615.0, 380.0}}) {
    SCOPED_TRACE("window at " + std::to_string(wx) + ", " + std::to_string(wy));
    int dimmed = 0, clear = 0, bad = 0;
    for (double y = 0; y <= 768; y += 16)
      for (double x = 0; x <= 1024; x += 16) {
        const double d = std::hypot(x - wx, y - wy);
        // Goes backwards from a screen point to the picture's pixel: the frame's centre is at (wx,
        // wy - 45), and the vertical distance is divided by the stretch. The window's own centre
        // lands 37.5 pixels above the middle of the picture.
        const double tx = grid.width() / 2.0 + (x - wx), ty = grid.height() / 2.0 - (y - (wy - 45)) / 1.2;
        const bool inside = tx >= 0 && ty >= 0 && tx < grid.width() && ty < grid.height();
        // Where the picture does not reach, nothing is drawn and the alpha is 0. Such a point
        // counts as bad outside the window, which is how a frame too small to cover the screen is
        // found.
        const int a =
            inside ? static_cast<int>(grid.pixel(static_cast<int>(tx), static_cast<int>(ty)) >> 24) : 0;
        // Points between 118 and 150 from the window's centre belong to the ring and are not
        // judged. Beyond them the alpha must be at least 0.4 * 255 = 102, and within them at most
        // about 89.
        if (d > 150) {
          ++dimmed;
          bad += a < 0.4 * 255;
        } else if (d < 118) {
          ++clear;
          bad += a > 0.35 * 255;
        }
      }
    EXPECT_EQ(bad, 0) << "of " << dimmed << " points outside the window and " << clear << " inside";
  }
}

TEST(ContentPictures, MainScreenSwitchesShowOnScreenOverTheirHitAreasAndClearOfTheirNeighbours) {
  struct Placed {
    const char* on;
    const char* off;
    double x, y, rotation;                      // where the main screen puts the switch (degrees, clockwise)
    double hitX, hitY, hitScaleY, hitRotation;  // its hidden touch panel (100 x 32, x scale 0.9)
  };
  struct Neighbour {
    const char* picture;
    double x, y;
  };
  const Neighbour neighbours[] = {{"MainScreen_Multilanguage.png", 237, 131},
                                  {"MainScreen_Play.png", 787, 231},
                                  {"play-hand.png", 680, 184}};
  for (const Placed& p :
       {Placed{"MainScreen_SoundOn.png", "MainScreen_SoundOff.png", 147, 54, 0, 135, 75, 5, -10},
        Placed{"vocal-on.png", "vocal-off.png", 330, 13, -10, 330, 50, 4.5, 15}}) {
    SCOPED_TRACE(p.on);
    auto on = loadPng(p.on);
    auto off = loadPng(p.off);
    ASSERT_TRUE(on.valid() && off.valid());
    ASSERT_EQ(on.width(), off.width());
    ASSERT_EQ(on.height(), off.height());
    const double a = p.rotation * M_PI / 180, hitA = p.hitRotation * M_PI / 180;
    // Half of the panel's 100 x 32 after scaling: 100 * 0.9 / 2 = 45 across, and 16 times the
    // vertical scale, which is 80 for the sound switch and 72 for the voice switch.
    const double hw = 45, hh = 16 * p.hitScaleY;
    // The half extents of the upright box around the turned panel. For the sound switch at 10
    // degrees they are 45 * 0.985 + 80 * 0.174, about 58, across and about 87 up. The sign of the
    // angle does not matter, hence the absolute values.
    const double hitHalfW = hw * std::abs(std::cos(hitA)) + hh * std::abs(std::sin(hitA));
    const double hitHalfH = hw * std::abs(std::sin(hitA)) + hh * std::abs(std::cos(hitA));
    for (auto* s : {&on, &off}) {
      int opaque = 0, shown = 0, overlaps = 0;
      double sumX = 0, sumY = 0;
      for (int py = 0; py < s->height(); ++py)
        for (int px = 0; px < s->width(); ++px) {
          if ((s->pixel(px, py) >> 24) < 128) continue;
          // Takes the middle of the pixel, relative to the picture's centre and with y up. The
          // next two lines turn it clockwise by the switch's rotation and move it to its place on
          // the screen.
          const double lx = px + 0.5 - s->width() / 2.0, ly = s->height() / 2.0 - py - 0.5;
          const double sx = p.x + lx * std::cos(a) + ly * std::sin(a);
          const double sy = p.y - lx * std::sin(a) + ly * std::cos(a);
          ++opaque;
          // Pixels below the window's bottom edge are counted as drawn but not as shown. The voice
          // switch stands only 13 above that edge, so part of it may be cut off.
          if (sy < 0) continue;
          ++shown;
          sumX += sx;
          sumY += sy;
          for (const Neighbour& n : neighbours) {
            // Kept across all pixels and both switches, so that a neighbour's picture is not
            // decoded again for every pixel. The map first creates an empty surface, and the
            // valid() test then loads the picture into it.
            static std::map<std::string, qb::art::Surface> cache;
            auto& ns = cache[n.picture];
            if (!ns.valid()) ns = loadPng(n.picture);
            if (alphaAt(ns, sx - n.x, sy - n.y) > 40) ++overlaps;
          }
        }
      ASSERT_GT(opaque, 0);
      // Most of the drawn switch is inside the window, centred within the reach of its touch panel.
      EXPECT_GT(shown, opaque * 3 / 4);
      EXPECT_LT(std::abs(sumX / shown - p.hitX), hitHalfW);
      EXPECT_LT(std::abs(sumY / shown - p.hitY), hitHalfH);
      EXPECT_EQ(overlaps, 0);
    }
    // Off looks clearly different from on.
    int changed = 0, opaqueOn = 0;
    // Only pixels that are solid in the "on" picture are compared. The sizes were found equal
    // above, so the same coordinates are valid in both pictures.
    for (int py = 0; py < on.height(); ++py)
      for (int px = 0; px < on.width(); ++px) {
        const uint32_t u = on.pixel(px, py), v = off.pixel(px, py);
        if ((u >> 24) < 128) continue;
        ++opaqueOn;
        int diff = 0;
        for (int c = 0; c < 24; c += 8)
          diff += std::abs(static_cast<int>((u >> c) & 0xff) - static_cast<int>((v >> c) & 0xff));
        // The differences of the three colours are added up, so a pixel counts as changed from
        // about 30 levels per channel upwards. More than a fifth of the solid pixels must change.
        if (diff > 90) ++changed;
      }
    EXPECT_GT(changed, opaqueOn / 5);
  }
}

TEST(ContentPictures, TheGlobeIsDrawnWhereItsTapAreaIs) {
  // The language button stands at (237, 131); its tap area is the box of the hidden panel at
  // (260, 209), 90 x 64 turned by 20 degrees.
  auto globe = loadPng("MainScreen_Multilanguage.png");
  ASSERT_TRUE(globe.valid());
  const double a = 20 * M_PI / 180;
  // The upright box around the turned panel, from half sides of 45 and 32: about 53 across and 45
  // up.
  const double halfW = 45 * std::cos(a) + 32 * std::sin(a), halfH = 45 * std::sin(a) + 32 * std::cos(a);
  int opaque = 0, inside = 0;
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (int py = 0; py < globe.height(); ++py)
    for (int px = 0; px < globe.width(); ++px) {
      if ((globe.pixel(px, py) >> 24) < 128) continue;
      const double x = 237 + px + 0.5 - globe.width() / 2.0, y = 131 + globe.height() / 2.0 - py - 0.5;
      ++opaque;
      if (std::abs(x - 260) <= halfW && std::abs(y - 209) <= halfH) ++inside;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  ASSERT_GT(opaque, 0);
  // What is drawn lies in the tap area and fills most of it.
  EXPECT_GT(inside, opaque * 95 / 100);
  EXPECT_GT(maxX - minX, 1.6 * halfW);
  EXPECT_GT(maxY - minY, 1.6 * halfH);
}

TEST(ContentPictures, TheMainScreenBackgroundHoldsTheEmptyTitleSignWhereTheTitleStands) {
  // The title picture stands at (680, 589) on a screen squeezed to 0.82 of its width; the background
  // is stretched back to the window. Inside the sign, the background shows the generic sign.
  auto bg = loadPng("MainScreen_Bg.png");
  auto sign = loadPng("MainScreen_Title_title.png");
  ASSERT_TRUE(bg.valid() && sign.valid());
  int compared = 0;
  // A coarse grid of 7 rows and 14 columns, 98 points, inside the title's sign.
  for (int y = 50; y <= 200; y += 25)
    for (int x = 40; x <= 560; x += 40) {
      const uint32_t s = sign.pixel(x, y);
      // Points that are not solid in the title picture are skipped, because there the game shows
      // the background through it and the colours need not agree.
      if ((s >> 24) < 250) continue;
      // The title's left edge is at 680 - 300, and distances from the middle of the screen shrink
      // to 0.82. For x = 40 this is 512 - 91.5 * 0.82, so column 436. Rows are not squeezed and
      // only shift by 768 - 589 - 120 = 59.
      const int bx = static_cast<int>(512 + (680 - 300 - 512 + x + 0.5) * 0.82);
      const int by = 768 - 589 - 120 + y;
      const uint32_t b = bg.pixel(bx, by);
      for (int c = 0; c < 24; c += 8)
        EXPECT_NEAR(static_cast<int>((b >> c) & 0xff), static_cast<int>((s >> c) & 0xff), 24)
            << x << "," << y;
      ++compared;
    }
  // Enough of the 98 points must be solid, or a nearly transparent title would pass with hardly
  // any comparison.
  EXPECT_GT(compared, 40);
}

// Relative luminance of an 8-bit sRGB colour.
double luminance(double r, double g, double b) {
  // Undoes the sRGB curve, as light can be weighted and averaged only on a linear scale. The three
  // weights add up to 1, so black gives 0 and white gives 1.
  auto lin = [](double c) {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

TEST(ContentPictures, TheLetterCardLetsPaleAndFoundLettersRead) {
  auto card = loadPng("Letters_Card.png");
  ASSERT_TRUE(card.valid());
  double sum = 0;
  int n = 0;
  // Only the middle half in each direction is averaged, where the letters stand, so the card's
  // border does not influence the result.
  for (int y = card.height() / 4; y < card.height() * 3 / 4; ++y)
    for (int x = card.width() / 4; x < card.width() * 3 / 4; ++x) {
      const uint32_t p = card.pixel(x, y);
      // Colours are stored multiplied by alpha, so they are the true ones only where the pixel is
      // fully opaque.
      ASSERT_EQ(p >> 24, 255u);
      sum += luminance((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
      ++n;
    }
  const double surface = sum / n;
  // The WCAG contrast ratio, from 1 for equal tones to 21 for black on white; the order of the
  // arguments does not matter.
  auto contrast = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
  // The name's white, the number's cream and the found letters' brown, against the card.
  EXPECT_GE(contrast(surface, luminance(255, 255, 255)), 3.0);
  // Cream and brown together leave the card a narrow range. Cream needs a luminance of at most
  // about 0.27, brown at least about 0.19, so making the card lighter or darker for one of them
  // can break the other.
  EXPECT_GE(contrast(surface, luminance(255, 244, 216)), 3.0);
  EXPECT_GE(contrast(surface, luminance(90, 27, 6)), 3.0);
}

// The pictures drawn at twice the resolution: one per scene, overlay, object, letter, digit and case
// figure, each exactly twice its 1x picture's size, showing the same thing at the same places (boxed
// down by 2 it is the 1x picture within a few levels, its visible box within a texel or two, no part of
// a scene a pixel away) and more detail than the 1x picture enlarged.
TEST(ContentPictures, TwiceResolutionPicturesAreThe1xPicturesDrawnAtDoubleDetail) {
  std::vector<std::string> listed;
  {
    std::istringstream in(readFile(kContent + "/2x/index.txt"));
    for (std::string line; std::getline(in, line);) listed.push_back(line);
  }
  ASSERT_FALSE(listed.empty()) << "no 2x/index.txt in " << kContent;
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  // The set serves the lookups below, and a size smaller than the list's reveals a repeated name.
  const std::set<std::string> names(listed.begin(), listed.end());
  EXPECT_EQ(names.size(), listed.size()) << "a name listed twice";
  // The list in the index is itself checked against the game's data, since the loop over the
  // listed names further down cannot notice a picture that is absent from the index.
  for (int c = 1; c <= 10; ++c) {
    std::vector<std::string> want = {"DeadBody_" + std::to_string(c) + ".png"};
    const std::string v = "View" + std::to_string(c);
    for (const char* part : {"_Background.png", "_Upper_Object.png"}) want.push_back(v + part);
    auto add = [&](const std::string& prefix, size_t n) {
      for (size_t i = 1; i <= n; ++i) want.push_back(v + prefix + std::to_string(i) + ".png");
    };
    add("_Hideen_Object_", objectCount("SimpleHiddenObject", c));
    add("_FindByName_", casewords::nameOfCase(c)->length());
    add("_FindByNumber_", casewords::numberOfCase(c).size());
    for (const std::string& n : want) EXPECT_TRUE(names.count(n)) << n << " has no 2x picture";
  }

  // Premultiplied channel c (0 blue .. 3 alpha) of a loaded picture (cairo flushed it on loading).
  auto at = [](const qb::art::Surface& s, int x, int y, int c) -> int {
    const unsigned char* row =
        cairo_image_surface_get_data(s.get()) + y * cairo_image_surface_get_stride(s.get());
    return (reinterpret_cast<const uint32_t*>(row)[x] >> (c * 8)) & 0xffu;
  };
  auto luma = [&](const qb::art::Surface& s, int x, int y) {
    return 0.3 * at(s, x, y, 2) + 0.59 * at(s, x, y, 1) + 0.11 * at(s, x, y, 0);
  };
  // These figures only feed the summary printed at the end; the pass or fail decisions are made on
  // each picture's own values.
  double worstMean = 0, worstTile = 0, worstEdge = 0, worstGain = 0, leastDetail = 1e9;
  std::string worstMeanName, worstTileName;
  for (const std::string& name : listed) {
    SCOPED_TRACE(name);
    const qb::art::Surface one = loadPng(name), two = loadPng("2x/" + name);
    ASSERT_EQ(cairo_surface_status(one.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(two.get()), CAIRO_STATUS_SUCCESS);
    // Besides being a rule of its own, the exact doubling keeps the reads at 2 * x + 1 and 2 * y +
    // 1 inside the large picture, so the test must not go on without it.
    ASSERT_EQ(two.width(), 2 * one.width());
    ASSERT_EQ(two.height(), 2 * one.height());
    // The 2x picture boxed down by 2 against the 1x one, over the pixels either shows: in all, and in
    // the worst 32 x 32 tile of a large picture (one thing drawn out of place shows there).
    qb::art::Surface down(one.width(), one.height());
    // Cairo wants its own drawing finished before the pixels are written directly, and to be told
    // with cairo_surface_mark_dirty afterwards.
    down.finishDrawing();
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(down.get()));
    // Cairo gives the row length in bytes; the pointer steps in pixels of four bytes.
    const int stride = cairo_image_surface_get_stride(down.get()) / 4;
    constexpr int kTile = 32;
    // Rounds up so that a partial tile at the edge is counted: a width of 1030 gives 33 tiles, not
    // 32.
    const int tilesX = (one.width() + kTile - 1) / kTile;
    std::vector<double> tileDiff(static_cast<size_t>(tilesX * ((one.height() + kTile - 1) / kTile))),
        tileSeen(tileDiff.size());
    double diff = 0, seen = 0;
    for (int y = 0; y < one.height(); ++y)
      for (int x = 0; x < one.width(); ++x) {
        uint32_t px = 0;
        int d = 0;
        for (int c = 0; c < 4; ++c) {
          // Averages four pixels, with the + 2 rounding to the nearest level: a sum of 9 gives 2
          // and a sum of 10 gives 3. Averaging values multiplied by alpha is right at edges,
          // because transparent pixels then add no colour.
          const int sum = at(two, 2 * x, 2 * y, c) + at(two, 2 * x + 1, 2 * y, c) +
                          at(two, 2 * x, 2 * y + 1, c) + at(two, 2 * x + 1, 2 * y + 1, c);
          px |= static_cast<uint32_t>((sum + 2) / 4) << (c * 8);
          d += std::abs((sum + 2) / 4 - at(one, x, y, c));
        }
        data[y * stride + x] = px;
        // Pixels empty in both pictures are left out. Counted in, they would dilute the mean, and
        // a small figure on a large clear canvas could be quite wrong unnoticed.
        if ((px >> 24) == 0 && at(one, x, y, 3) == 0) continue;
        const size_t tile = static_cast<size_t>((y / kTile) * tilesX + x / kTile);
        diff += d, seen += 4, tileDiff[tile] += d, tileSeen[tile] += 4;
      }
    cairo_surface_mark_dirty(down.get());
    const double mean = seen > 0 ? diff / seen : 0;
    // A scene is mostly flat paint; a small picture is mostly edges, softer at 1x than boxed down.
    const bool opaque = name.find("_Background") != std::string::npos;
    EXPECT_LT(mean, opaque ? 1.0 : 9.0) << "mean difference per channel from the 1x picture";
    if (mean > worstMean) worstMean = mean, worstMeanName = name;
    if (one.width() >= 200 && one.height() >= 200) {
      double tileMax = 0;
      for (size_t t = 0; t < tileDiff.size(); ++t)
        if (tileSeen[t] >= kTile * kTile) tileMax = std::max(tileMax, tileDiff[t] / tileSeen[t]);
      // An opaque scene counts every pixel of a tile; an overlay or figure only the edge-rich ones shown.
      EXPECT_LT(tileMax, opaque ? 4.0 : 9.0) << "a part of the picture differs from the 1x picture";
      if (tileMax > worstTile) worstTile = tileMax, worstTileName = name;
    }
    int a[4], b[4];
    // Takes the edges of the box around pixels visible at a threshold of 40, in both pictures, and
    // lets each edge move by 2 at most. This catches a shifted or clipped drawing whose mean
    // difference is still small.
    ASSERT_TRUE(one.opaqueBounds(40, a[0], a[1], a[2], a[3]));
    ASSERT_TRUE(down.opaqueBounds(40, b[0], b[1], b[2], b[3]));
    for (int e = 0; e < 4; ++e) {
      EXPECT_LE(std::abs(a[e] - b[e]), 2) << "visible box edge " << e << " moved";
      worstEdge = std::max(worstEdge, static_cast<double>(std::abs(a[e] - b[e])));
    }
    if (!opaque) continue;
    // Placement: in every 32 x 32 tile the boxed-down scene matches the 1x one best where it stands,
    // not a 1x pixel to a side (a thing drawn out of place matches better shifted).
    auto tileMiss = [&](int tx, int ty, int dx, int dy) {
      double d = 0;
      for (int y = ty; y < ty + kTile; ++y)
        for (int x = tx; x < tx + kTile; ++x)
          for (int c = 0; c < 3; ++c) d += std::abs(at(down, x + dx, y + dy, c) - at(one, x, y, c));
      return d / (kTile * kTile * 3);
    };
    double gain = 0;
    // Tiles begin at 1 and stop one pixel before the far edge, because the shifted reads reach one
    // pixel further and at() does not check its range.
    for (int ty = 1; ty + kTile + 1 <= one.height(); ty += kTile)
      for (int tx = 1; tx + kTile + 1 <= one.width(); tx += kTile) {
        const double here = tileMiss(tx, ty, 0, 0);
        // The gain is how much better a tile fits when shifted than where it stands. It starts at
        // 0 and only grows, so a scene that fits best in place everywhere ends at 0.
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
          gain = std::max(gain, here - tileMiss(tx, ty, dx, dy));
      }
    EXPECT_LT(gain, 0.5) << "a part of the scene stands a pixel away from its 1x place";
    worstGain = std::max(worstGain, gain);
    // Detail: the mean gradient of the 2x picture against that of the 1x picture enlarged bilinearly.
    auto upscaled = [&](int x, int y) {
      // The 2x pixel centre (x + 0.5) / 2 - 0.5 in 1x pixels, clamped at the edges.
      const double fx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, one.width() - 1.0);
      const double fy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, one.height() - 1.0);
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      // On the last column or row the second neighbour is the pixel itself, so the blend never
      // reads past the edge.
      const int x1 = std::min(x0 + 1, one.width() - 1), y1 = std::min(y0 + 1, one.height() - 1);
      const double tx = fx - x0, ty = fy - y0;
      return (luma(one, x0, y0) * (1 - tx) + luma(one, x1, y0) * tx) * (1 - ty) +
             (luma(one, x0, y1) * (1 - tx) + luma(one, x1, y1) * tx) * ty;
    };
    double sharp = 0, soft = 0;
    // Every third pixel in each direction is enough for a mean. The loops leave out the outermost
    // pixels because each gradient reads one pixel to either side.
    for (int y = 1; y + 1 < two.height(); y += 3)
      for (int x = 1; x + 1 < two.width(); x += 3) {
        sharp +=
            std::hypot(luma(two, x + 1, y) - luma(two, x - 1, y), luma(two, x, y + 1) - luma(two, x, y - 1));
        soft += std::hypot(upscaled(x + 1, y) - upscaled(x - 1, y), upscaled(x, y + 1) - upscaled(x, y - 1));
      }
    // A completely flat scene has no gradient at all and would lead to a division by zero below.
    ASSERT_GT(soft, 0);
    // Plain enlargement gives a ratio near 1, so 1.3 demands that the large picture was really
    // drawn with finer detail.
    EXPECT_GE(sharp / soft, 1.3) << "no more detail than the 1x picture enlarged";
    leastDetail = std::min(leastDetail, sharp / soft);
  }
  std::printf(
      "2x pictures: %zu; worst mean difference %.2f (%s), worst tile %.2f (%s), worst box edge %.0f, "
      "worst gain a pixel aside %.2f, least detail %.2f\n",
      listed.size(), worstMean, worstMeanName.c_str(), worstTile, worstTileName.c_str(), worstEdge, worstGain,
      leastDetail);
}

TEST(ContentPictures, GeneratorGivesTheSameBytesTwice) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("qb_picgen_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The generator reads positions and translations from its output folder.
  for (const char* input : {"ObjectPosition.plist", "MultiLanguage.plist"})
    if (fs::exists(kContent + "/" + input)) fs::copy_file(kContent + "/" + input, dir / input);
  // Under ThreadSanitizer the generator's reports are off, as in the build: it draws on several
  // threads through cairo, pango and GLib, none of them instrumented.
  std::string cmd = std::string("TSAN_OPTIONS=report_bugs=0 \"") + QB_PICGEN + "\" --out \"" + dir.string() +
                    "\" --sheets \"" + (dir / "sheets").string() + "\" --node-modules \"" + QB_NODE_MODULES +
                    "\" --source \"" + QB_SOURCE_DIR + "\" --jobs 2 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The build ran the generator on every core; this run on two: the same bytes, the 2x set as well.
  int compared = 0, doubles = 0;
  // Walks through what this run produced, subfolders included, and looks for each file in the
  // built content.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir).string();
    // The two plists were copied in as input, so comparing them would say nothing about the
    // generator, and the sheets are not looked for among the built content.
    if (name == "ObjectPosition.plist" || name == "MultiLanguage.plist" || name.starts_with("sheets/"))
      continue;
    ASSERT_TRUE(fs::exists(kContent + "/" + name)) << name;
    EXPECT_EQ(readFile(entry.path().string()), readFile(kContent + "/" + name)) << name << " differs";
    ++compared;
    doubles += name.starts_with("2x/");
  }
  // Minimum numbers for the 1x files and the 2x files separately, so that a run which writes
  // little or skips one of the sets cannot pass. doubles is a part of compared, hence the
  // subtraction.
  EXPECT_GT(compared - doubles, 1000);
  EXPECT_GT(doubles, 400);
  // Reached only when no ASSERT has ended the test, so after such a failure the folder remains; a
  // mere difference in bytes does not prevent the removal.
  fs::remove_all(dir);
}

}  // namespace
