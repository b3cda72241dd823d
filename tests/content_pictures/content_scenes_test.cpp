// The ten case scenes as a player meets them: dense clutter, targets that stand among it without
// standing out, a fair share of them partly hidden, and scenes whose drag margins are painted.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../Classes/shell/CaseWords.h"
#include "Art.h"
#include "DataTables.h"
#include "Emoji.h"
#include "Hiddenness.h"
#include "Layout.h"

namespace {

const std::string kContent = QB_CONTENT_DIR;
const std::string kSheets = QB_SHEETS_DIR;

qb::art::Surface loadPng(const std::string& name) {
  return qb::art::Surface(cairo_image_surface_create_from_png((kContent + "/" + name).c_str()));
}

const qb::data::Tables& tables() {
  static const qb::data::Tables t = [] {
    qb::data::Tables loaded;
    loaded.load(QB_SOURCE_DIR, kContent);
    return loaded;
  }();
  return t;
}

TEST(ContentScenes, EachSceneHidesItsObjectsAmongClutterWithoutSettingThemApart) {
  for (int c = 1; c <= 10; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const qb::hidden::CaseReport r = qb::hidden::scoreCase(kContent, kSheets, c);
    ASSERT_TRUE(r.ok) << r.error;
    const size_t n = r.targets.size();
    ASSERT_GE(n, 15u);
    EXPECT_GE(r.clutterInView, 60);
    EXPECT_GE(r.lookAlikeCount * 3, static_cast<int>(n)) << "look-alikes for a third of the objects";

    // A quarter to a half of the objects partly behind the overlay, none of them more than 40 % hidden.
    size_t partly = 0;
    for (const auto& t : r.targets) {
      EXPECT_GE(t.visible, 0.6) << t.what << " at (" << t.x << ", " << t.y << ")";
      partly += t.visible < 0.97;
    }
    EXPECT_GE(partly * 4, n);
    EXPECT_LE(partly * 2, n);

    // The targets look like the clutter: their median saliency inside the clutter's middle half, and
    // the thing that catches the eye first is never one of them.
    EXPECT_GE(r.targetMedian, r.clutterQ1);
    EXPECT_LE(r.targetMedian, r.clutterQ3);
    EXPECT_LT(r.targetMax, r.clutterMax);
  }
}

TEST(ContentScenes, EachRoomHoldsItsOwnThingsAtTheirSizesTuckedAwayWithItsFigureOnOpenFloor) {
  std::string error;
  auto data = qbdata::loadTables(std::string(QB_SOURCE_DIR) + "/content/data", &error);
  ASSERT_TRUE(data) << error;
  qb::art::EmojiLibrary emoji;
  ASSERT_TRUE(emoji.load(std::string(QB_SOURCE_DIR) + "/content/node_modules"));
  for (int c = 1; c <= 10; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const qb::hidden::RoomReport r = qb::hidden::roomCase(*data, emoji, kContent, kSheets, c);
    ASSERT_TRUE(r.ok) << r.error;
    std::string faults;
    for (const std::string& f : r.faults) faults += "\n  " + f;
    EXPECT_GE(r.onTheme, 0.7);
    EXPECT_LE(r.floorShare, 0.4);
    EXPECT_EQ(r.scaleInversions + r.identicalLookalikes + r.uprightFlat, 0) << faults;
    EXPECT_TRUE(r.figureClear) << "the case figure lies on furniture, off the floor or under the HUD";
  }
}

TEST(ContentScenes, LettersAndDigitsStandOutFromTheirFloorsAtLeastAsMuchAsTheClutter) {
  for (int c = 1; c <= 10; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const qb::hidden::CaseReport r = qb::hidden::scoreCase(kContent, kSheets, c);
    ASSERT_TRUE(r.ok) << r.error;
    for (const char* table : {"FindByName", "FindByNumber"}) {
      const std::vector<double> scores = qb::hidden::glyphScores(kContent, c, table);
      ASSERT_FALSE(scores.empty()) << table;
      // As plain to see as the clutter: the typical letter at least as the clutter's quieter quarter,
      // and none far below it.
      std::vector<double> sorted = scores;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_GE(sorted[sorted.size() / 2], r.clutterQ1) << table;
      for (size_t i = 0; i < scores.size(); ++i)
        EXPECT_GE(scores[i], 0.8 * r.clutterQ1) << table << " " << i + 1;
    }
  }
}

TEST(ContentScenes, EveryTargetPictureIsBigEnoughToFindAndDrawnNotBlank) {
  for (int c = 1; c <= 10; ++c) {
    std::vector<std::string> names;
    const auto* def = tables().caseDef(c);
    ASSERT_TRUE(def);
    for (const auto& o : def->objects)
      names.push_back("View" + std::to_string(c) + "_Hideen_Object_" + std::to_string(o.number) + ".png");
    for (int i = 1; i <= casewords::nameOfCase(c)->length(); ++i)
      names.push_back("View" + std::to_string(c) + "_FindByName_" + std::to_string(i) + ".png");
    for (size_t i = 1; i <= casewords::numberOfCase(c).size(); ++i)
      names.push_back("View" + std::to_string(c) + "_FindByNumber_" + std::to_string(i) + ".png");
    for (const std::string& name : names) {
      qb::art::Surface s = loadPng(name);
      ASSERT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS) << name;
      EXPECT_GE(std::min(s.width(), s.height()), 28) << name;
      int x0, y0, x1, y1;
      ASSERT_TRUE(s.opaqueBounds(128, x0, y0, x1, y1)) << name << " is blank";
      // Its ink fills a good part of its picture, so the hit box is not mostly empty air.
      EXPECT_GE(std::max(x1 - x0, y1 - y0), std::min(s.width(), s.height()) / 2) << name;
    }
  }
}

TEST(ContentScenes, DragMarginsArePaintedNotMirrored) {
  // The scene pictures reach 45 points above and below the window; a mirrored margin repeats the
  // rows next to the window's edge in reverse order.
  for (int c = 1; c <= 10; ++c) {
    qb::art::Surface s = loadPng("View" + std::to_string(c) + "_Background.png");
    ASSERT_EQ(s.height(), 768 + 90);
    for (int edge : {45, 45 + 768}) {
      int mirrored = 0;
      for (int k = 1; k <= 40; ++k) {
        int same = 0;
        for (int x = 0; x < 1024; x += 4) same += s.pixel(x, edge - k) == s.pixel(x, edge + k - 1);
        mirrored += same > 256 * 0.9;
      }
      EXPECT_LT(mirrored, 10) << "case " << c << " margin at row " << edge;
    }
  }
}

}  // namespace
