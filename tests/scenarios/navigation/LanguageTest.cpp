// The language popup of the main screen: the list, a choice, closing, and a bad names file.

#include "LanguageSelection.h"
#include "NavigationTestSupport.h"
#include "VEScrollView.h"
#include "scene/Label.h"
#include "scene/Sprite.h"

namespace {

std::string labelText(lumen::Node* cell, size_t index) {
  size_t seen = 0;
  for (lumen::Node* child : cell->getChildren())
    if (auto* label = dynamic_cast<lumen::Label*>(child))
      if (seen++ == index) return label->getString();
  return "<none>";
}

}  // namespace

class LanguageTest : public NavigationTest {
 protected:
  // The wait outlasts the splash, so the main screen is there to be tapped. The result is null if
  // that screen or the popup is missing, so callers assert it first.
  LanguageSelection* openPopup(const std::vector<std::string>& fixtures = {}) {
    boot(fixtures);
    driver->wait(2.5);
    main = screen<Main_screen>();
    if (!main) return nullptr;
    tapNode(main->languageHitArea);
    return childOf<LanguageSelection>(main, Main_screen::kLanguagePopupTag);
  }
  // Scrolls row `id` into the middle of the view and taps it.
  void tapRow(LanguageSelection* popup, int id) {
    // A failed ASSERT here returns from tapRow only; the calling test goes on.
    ASSERT_NE(popup, nullptr);
    VEScrollView* list = popup->list;
    ASSERT_LT(static_cast<size_t>(id), list->getAllCells().size());
    lumen::Node* cell = list->getAllCells()[id];
    list->setContentOffset(lumen::Vec2(0, -cell->getPositionY()));
    // Converted after the scroll, because the container's offset decides where the row is on the
    // screen.
    const lumen::Vec2 p = list->container->convertToWorldSpace(cell->getPosition());
    driver->tap(p.x, p.y);
  }
  // Null until openPopup finds the screen.
  Main_screen* main = nullptr;
};

TEST_F(LanguageTest, ListsEveryLanguageWithFlagCodeAndName) {
  LanguageSelection* popup = openPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getZOrder(), Main_screen::kLanguagePopupZ);
  EXPECT_TRUE(isMultiLanguagePopupOpen);
  EXPECT_FALSE(main->isTouchEnabled());
  // The global follows the open popup's list and is null again once the popup has closed.
  EXPECT_EQ(scrollview.get(), popup->list);
  const std::vector<lumen::Node*>& rows = popup->list->getAllCells();
  ASSERT_EQ(rows.size(), 55u);
  EXPECT_EQ(rows[19]->getTag(), 10019);
  // Label 0 of a row is the language code, label 1 its name.
  EXPECT_EQ(labelText(rows[19], 1), "Français");
  EXPECT_EQ(labelText(rows[54], 0), "zh");
  // 55 rows of 70 each make 3850.
  EXPECT_EQ(popup->list->contentExtent.height, 55 * 70);
  // Taps on the main screen's buttons do nothing while the popup is open.
  tapNode(main->soundHitArea);
  EXPECT_EQ(Sound_Effect, 1);
}

TEST_F(LanguageTest, AChoiceIsStoredToldAndTheMainScreenRebuiltInIt) {
  LanguageSelection* popup = openPopup();
  ASSERT_NE(popup, nullptr);
  // Drops earlier host calls, so the loop below sees only those made by the choice.
  takeEvents("host");
  tapRow(popup, 19);
  lumen::UserDefault& store = lumen::UserDefault::instance();
  EXPECT_TRUE(store.getBoolForKey(StoreKey::kIsLocalAppLanguage));
  EXPECT_EQ(store.getIntegerForKey(StoreKey::kMyMultiLanguageID), 19);
  EXPECT_EQ(LanguageID, 19);
  bool told = false;
  for (const lumen::Json& e : takeEvents("host"))
    told = told || (e["method"].asString() == "call_multilang" && e["arg"].asString() == "19");
  EXPECT_TRUE(told);
  Main_screen* rebuilt = screen<Main_screen>();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, main);
  EXPECT_EQ(rebuilt->title->getFileName(), "French.png");
  EXPECT_FALSE(isMultiLanguagePopupOpen);
  driver->frames(1);
  EXPECT_TRUE(rebuilt->isTouchEnabled());

  // A language without a title picture uses the localized title label.
  tapNode(rebuilt->languageHitArea);
  // The game is already running, so the popup is looked up on the rebuilt screen; openPopup would
  // boot again.
  tapRow(childOf<LanguageSelection>(rebuilt, Main_screen::kLanguagePopupTag), 25);
  Main_screen* italian = screen<Main_screen>();
  ASSERT_NE(italian, nullptr);
  ASSERT_NE(italian->titleLabel, nullptr);
  EXPECT_EQ(ChosenLanguageID(), 25);
}

TEST_F(LanguageTest, CloseAndBackLeaveTheLanguageAsItWas) {
  LanguageSelection* popup = openPopup();
  ASSERT_NE(popup, nullptr);
  tapNode(popup->closeButton);
  EXPECT_EQ(main->getChildByTag(Main_screen::kLanguagePopupTag), nullptr);
  EXPECT_FALSE(isMultiLanguagePopupOpen);
  driver->frames(1);
  EXPECT_TRUE(main->isTouchEnabled());

  tapNode(main->languageHitArea);
  ASSERT_NE(main->getChildByTag(Main_screen::kLanguagePopupTag), nullptr);
  takeEvents("host");
  driver->back();
  EXPECT_EQ(main->getChildByTag(Main_screen::kLanguagePopupTag), nullptr);
  EXPECT_TRUE(main->isTouchEnabled());
  // On the bare main screen Back makes this host call; its absence shows that the popup used up
  // the key.
  EXPECT_FALSE(hasEvent(takeEvents("host"), "method", "getInstance"));
  EXPECT_FALSE(lumen::UserDefault::instance().getBoolForKey(StoreKey::kIsLocalAppLanguage));
  EXPECT_EQ(scrollview.get(), nullptr);
}

TEST_F(LanguageTest, AShortNamesFileShowsTheRowsItHas) {
  LanguageSelection* popup = openPopup({"shortnames"});
  ASSERT_NE(popup, nullptr);
  const std::vector<lumen::Node*>& rows = popup->list->getAllCells();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(labelText(rows[1], 0), "B2");
  EXPECT_EQ(labelText(rows[2], 0), "ar");  // no code in the file: the game's own
  EXPECT_EQ(labelText(rows[2], 1), "Third");
  // Row 2 is the last of the three, and its index is still what gets stored.
  tapRow(popup, 2);
  EXPECT_EQ(lumen::UserDefault::instance().getIntegerForKey(StoreKey::kMyMultiLanguageID), 2);
}

TEST_F(LanguageTest, ABrokenNamesFileShowsAnEmptyListThatStillCloses) {
  LanguageSelection* popup = openPopup({"brokennames"});
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->list->getAllCells().empty());
  // Dragging a list without rows must leave the close button working.
  driver->drag(512, 300, 512, 500, 0.2);
  tapNode(popup->closeButton);
  EXPECT_EQ(main->getChildByTag(Main_screen::kLanguagePopupTag), nullptr);
}
