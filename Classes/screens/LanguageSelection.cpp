/*
 * Builds a popup of language rows from a property list and turns a tap on a row into a stored
 * language and a fresh main screen. It talks to the main screen through globals:
 * isMultiLanguagePopupOpen makes that screen ignore taps while the popup is up, and
 * check_touch_main set to 1 asks it to take touches again. Rows report through the scroll view's
 * tap handler, while the close button is tested in touchEnded. Both ways out clear the open flag
 * and bring back the host button that init hid.
 */
#include "LanguageSelection.h"

#include <cstdio>

#include "Globals.h"
#include "Main_screen.h"
#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "VEScrollView.h"
#include "base/Log.h"
#include "core/Director.h"
#include "core/Touch.h"
#include "data/PropertyList.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

const lumen::Color3B kBlack(0, 0, 0);

// Element i of one of the file's arrays, when it is there and is text.
const lumen::PlistValue* textAt(const lumen::PlistValue* array, int i) {
  // A null array, a missing element and an element that is not text all end as null, so callers
  // have one case to test.
  const lumen::PlistValue* item = array ? array->itemAt(static_cast<size_t>(i)) : nullptr;
  return item && item->isString() ? item : nullptr;
}

}  // namespace

LanguageSelection* LanguageSelection::create() {
  auto* layer = new LanguageSelection();
  return NodeFactory::adoptBuilt(layer, layer->init());
}

lumen::Scene* LanguageSelection::scene() {
  return NodeFactory::sceneWith(create());
}

bool LanguageSelection::init() {
  reportScreenView("Quillbrook_LanguageSelection");
  demoClass::ORLPromotion_HideMoreButton();
  demoClass::ORLPromotion_ShowHomeScreenPopup(false);
  setTouchEnabled(true);
  // From here the main screen's Back key closes this popup and does not ask the host to leave.
  isMultiLanguagePopupOpen = true;

  const lumen::Size win = NodeFactory::windowSize();
  // Wider than high selects the landscape place of the close button and the taller list.
  const bool landscape = win.width > win.height;

  // A plain picture: the main screen has already turned its own touches off.
  backdrop = NodeFactory::spriteOrEmpty("Complete_PopupBg.png", win);
  NodeFactory::setStandardScale(backdrop);
  backdrop->setPosition(NodeFactory::windowCentre());
  backdrop->setTag(kBackdropTag);
  // Must come before the box is added, since the box's correction divides by the backdrop's final
  // horizontal scale.
  widenForNarrowScreen(backdrop);
  addChild(backdrop);
  if (lumen::Sprite* box = NodeFactory::sprite("PopUp_Box.png")) {
    const lumen::Size size = backdrop->getContentSize();
    box->setPosition(size.width / 2, size.height / 2);
    // After the quarter turn the box's Y scale acts along the backdrop's X axis. With a standard
    // scale of 1 and a backdrop widened to 1.25, the box gets 0.8, and 0.8 times 1.25 is 1 again.
    box->setRotation(90);
    // Turned a quarter, the panel's own height lies across the widened backdrop: keep its shape.
    box->setScaleY(NodeFactory::scaleX() / backdrop->getScaleX());
    backdrop->addChild(box);
  }

  closeButton = NodeFactory::spriteOrEmpty("PopUp_Close.png", lumen::Size(64, 64));
  closeButton->setScale(uniformScale());
  closeButton->setPosition(landscape ? NodeFactory::point(850, 680) : NodeFactory::point(700, 800));
  addChild(closeButton, kCloseZ, kCloseTag);

  list = VEScrollView::create();
  scrollview = list;
  list->setPosition(NodeFactory::windowCentre());
  // The height kept free is 200 design units in landscape and 500 otherwise: a landscape window
  // 768 high at scale 1 gives a list 568 high.
  list->setViewSize(
      lumen::Size(600 * NodeFactory::scaleX(), win.height - (landscape ? 200 : 500) * NodeFactory::scaleY()));
  list->scrollType = VEScrollView::kVertical;
  list->setTapHandler(this, &LanguageSelection::scrollTouchHandler);

  buildRows();
  addChild(list, kListZ);
  return true;
}

void LanguageSelection::buildRows() {
  // A file that cannot be read leaves both arrays null, which gives no rows and the error line
  // below. The value is kept for the whole function because names and codes are obtained from it.
  const std::optional<lumen::PlistValue> file = lumen::PlistValue::fromFile("LanguageName.plist");
  const lumen::PlistValue* names = file ? file->arrayForKey("Name") : nullptr;
  const lumen::PlistValue* codes = file ? file->arrayForKey("LanguageCode") : nullptr;
  // The longer array decides, so a row may lack its name or its code but not its place: 10 names
  // and 12 codes give 12 rows. The cap keeps every row id within the range that scrollTouchHandler
  // accepts.
  const int rows = std::min<int>(
      kLanguageCount, static_cast<int>(std::max(names ? names->size() : 0, codes ? codes->size() : 0)));
  if (rows < kLanguageCount)
    LUMEN_ERROR("\"LanguageName.plist\" names %d of the %d languages; the list shows those", rows,
                kLanguageCount);

  for (int i = 0; i < rows; ++i) {
    const lumen::PlistValue* name = textAt(names, i);
    const lumen::PlistValue* code = textAt(codes, i);
    lumen::Sprite* cell = NodeFactory::spriteOrEmpty("RoundBox.png", lumen::Size(580, 70));
    NodeFactory::setStandardScale(cell);
    // The tag carries the language id to the tap handler: row 13 gets 10013, and the handler
    // subtracts the base again.
    cell->setTag(kRowTagBase + i);
    // The row picture carries its own colours (cream card, brass rim); a tint would turn it cyan.
    const lumen::Size size = cell->getContentSize();

    char flag[32];
    // Flag pictures count from 1 while ids count from 0, so language 0 shows FlagNo_1.png.
    std::snprintf(flag, sizeof flag, "FlagNo_%d.png", i + 1);
    if (lumen::Sprite* picture = NodeFactory::sprite(flag)) {
      picture->setPosition(size.width / 7.5f, size.height / 2);
      picture->setScale(0.7f);
      cell->addChild(picture);
    }
    // A missing code falls back to the game's own code for the language.
    const std::string codeText = code ? code->asString() : std::string(kLanguageCodes[i]);
    lumen::Label* codeLabel = NodeFactory::label(codeText, 30, kBlack, TextAlign::Center, 0, "Arial Bold");
    codeLabel->setPosition(size.width / 3.8f, size.height / 2);
    cell->addChild(codeLabel);
    // A missing name shows the code chosen above, which may itself be the built-in one.
    lumen::Label* nameLabel =
        NodeFactory::label(name ? name->asString() : codeText, 30, kBlack, TextAlign::Center, 0, "Arial");
    nameLabel->setPosition(size.width / 1.8f, size.height / 2);
    cell->addChild(nameLabel);
    // The player sees which language the game speaks now.
    if (i == LanguageID) {
      if (lumen::Sprite* mark = NodeFactory::sprite("LanguageInUse.png")) {
        mark->setPosition(size.width - size.width / 11, size.height / 2);
        cell->addChild(mark, 1, kInUseMarkTag);
      }
    }

    list->addCell(cell);
  }
}

// Order matters here: the language and the flags are set first, then stored, and the new main
// screen is built last because it picks its title picture from LanguageID.
void LanguageSelection::scrollTouchHandler(lumen::Ref* sender) {
  auto* cell = dynamic_cast<lumen::Node*>(sender);
  if (!cell) return;
  const int id = cell->getTag() - kRowTagBase;
  LUMEN_LOG("scrollTouchHandler %d", cell->getTag());
  // A tag outside the row range changes nothing, so no invalid id is stored.
  if (id < 0 || id >= kLanguageCount) return;

  LanguageID = id;
  isLanguageByDevice = true;
  isMultiLanguagePopupOpen = false;
  check_touch_main = 1;
  // Keeps a second tap from choosing again while the scene changes.
  if (list) list->setTouchEnabled(false);

  lumen::UserDefault& store = lumen::UserDefault::instance();
  store.setBoolForKey(StoreKey::kIsLocalAppLanguage, true);
  store.flush();
  store.setIntegerForKey(StoreKey::kMyMultiLanguageID, id);
  store.flush();

  demoClass::ORLPromotion_ShowMoreButton();
  demoClass::My_LanguageCodeIs(LanguageID);

  // The main screen is built again, in the new language.
  removeFromParent();
  // Uses no member of this layer, since the removal just before may have released it.
  lumen::Director::getInstance().replaceScene(Main_screen::scene());
}

// Handles the close button alone; taps on rows arrive through scrollTouchHandler.
void LanguageSelection::touchEnded(const std::vector<lumen::Touch*>& touches) {
  if (!closeButton) return;
  if (!closeButton->getBoundingBox().containsPoint(touchPoint)) return;
  NodeFactory::playEffect("Other button.mp3");
  // The main screen switched its touches off when it opened this popup; its check_main_touch sees
  // the 1 and switches them on again.
  check_touch_main = 1;
  demoClass::ORLPromotion_ShowMoreButton();
  demoClass::ORLPromotion_ShowHomeScreenPopup(true);
  isMultiLanguagePopupOpen = false;
  removeFromParent();
}
