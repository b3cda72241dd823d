/*
 * Builds the shop's whole picture on construction and sells packs by changing stored coin and
 * power values directly. After creation, displayStar has to choose the power, because until then
 * shopPowerId is 0 and buy refuses every offer. Button presses lead through buy into gameConfig,
 * and update copies the stored values back into the labels each frame, so buy touches no label
 * itself. Closing resumes the play area, if there is one, and then removes the popup.
 */
#include "ShopScreen_Playarea.h"

#include <cstdio>

#include "OrlMultiLanguageString.h"
#include "gameConfig.h"
#include "platform/Platform.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {
constexpr lumen::Color3B kPriceColour{87, 56, 18};
// Entry i here, in kOfferGains and in kOffers describes the same offer, so the three tables must
// keep the same order and length.
constexpr lumen::Vec2 kOfferButtons[3] = {{580, 400}, {580, 320}, {580, 240}};
constexpr lumen::Vec2 kOfferGains[3] = {{380, 400}, {380, 320}, {380, 240}};
}  // namespace

// createActor has to set coinLabel before the first update, which writes to it without a null
// check.
ShopScreen_Playarea::ShopScreen_Playarea() {
  setTouchEnabled(true);
  scheduleUpdate();
  createActor();
}

ShopScreen_Playarea* ShopScreen_Playarea::create() {
  auto* shop = new ShopScreen_Playarea();
  shop->autorelease();
  return shop;
}

lumen::Scene* ShopScreen_Playarea::scene() {
  return sceneOf(create());
}

void ShopScreen_Playarea::createActor() {
  addBackdrop();
  addPanel("PlayareaShop_popup.png");

  lumen::MenuItem* close = NodeFactory::imageItem(
      "ShopScreen_close.png", [this](lumen::Ref*) { Back_Method(); }, lumen::Size(70, 70));
  NodeFactory::setStandardScale(close);
  close->setTag(500);
  addChild(NodeFactory::menuWith(close, NodeFactory::point(730, 590)));

  for (int i = 0; i < 3; ++i) {
    // The handler captures i by value, so each button keeps its own offer after the loop has
    // ended.
    lumen::Menu* menu = addButton(
        "PlayareaShop_coins.png",
        [this, i] {
          if (i == 0)
            Button1_Method();
          else if (i == 1)
            Button2_Method();
          else
            Button3_Method();
        },
        kOfferButtons[i]);
    // The button is alone in its menu, so the first child is the button itself. Coin and price
    // become its children, placed by fractions of its content size, and so they move and scale
    // with it.
    auto* button = static_cast<lumen::MenuItem*>(menu->getChildren().front());
    const lumen::Size size = button->getContentSize();
    if (lumen::Sprite* coin = NodeFactory::sprite("PlayareaShop_coin.png")) {
      coin->setPosition(size.width / 7, size.height * 0.5f);
      button->addChild(coin);
    }
    lumen::Label* price = NodeFactory::label(std::to_string(kOffers[i].price), 25, kPriceColour);
    price->setPosition(size.width / 1.7f, size.height / 2.2f);
    button->addChild(price);

    char gain[16];
    std::snprintf(gain, sizeof gain, "+ %d", kOffers[i].gain);
    lumen::Label* gainLabel = NodeFactory::label(gain, 35);
    NodeFactory::setStandardScale(gainLabel);
    gainLabel->setPosition(NodeFactory::point(kOfferGains[i].x, kOfferGains[i].y));
    addChild(gainLabel);
  }

  coinPlate = addPlate("PlayareaShop_total-coin.png", 590, 511, lumen::Size(200, 60));
  // The "0" only stands until the first update writes the real total.
  coinLabel = addPlateLabel(coinPlate, "0", 25, 2, 2.2f);
  if (lumen::Sprite* coin = NodeFactory::sprite("PlayareaShop_coin.png")) {
    coin->setPosition(coinPlate->getContentSize().width / 7, coinPlate->getContentSize().height * 0.5f);
    coinPlate->addChild(coin);
  }
  powerPlate = addPlate("PlayareaShop_hint.png", 400, 511, lumen::Size(200, 60));
}

void ShopScreen_Playarea::displayStar(int power) {
  shopPowerId = power;
  // The count sits where the coin total's label would sit on a plate of the coin plate's size.
  const lumen::Size size = coinPlate->getContentSize();
  if (!powerCountLabel) {
    powerCountLabel = NodeFactory::label("0", 25, kCream, TextAlign::Right);
    powerPlate->addChild(powerCountLabel);
  }
  powerCountLabel->setPosition(size.width / 1.5f, size.height / 1.3f);
  NodeFactory::setText(powerCountLabel, std::to_string(gameConfig::getPowerValue(power)));
  if (lumen::Sprite* picture = NodeFactory::sprite("PlayareaShop_Power_" + std::to_string(power) + ".png")) {
    picture->setPosition(powerPlate->getContentSize().width / 3, powerPlate->getContentSize().height * 0.5f);
    powerPlate->addChild(picture);
  }
}

void ShopScreen_Playarea::update(float) {
  NodeFactory::setText(coinLabel, std::to_string(gameConfig::CurrentCoinValue()));
  // The count label exists only once displayStar has run.
  if (powerCountLabel)
    NodeFactory::setText(powerCountLabel, std::to_string(gameConfig::getPowerValue(shopPowerId)));
}

// Both conditions must hold before anything is stored. With 350 coins and a power chosen, the
// second pack leaves 0 coins and adds 2; with 349 nothing changes and the message appears. The
// popup stays open either way.
void ShopScreen_Playarea::buy(const Offer& offer) {
  NodeFactory::playEffect("Other button.mp3");
  if (gameConfig::CurrentCoinValue() >= offer.price && shopPowerId >= 1) {
    gameConfig::AddCoinValue(-offer.price);
    gameConfig::AddPower(shopPowerId, offer.gain);
    return;
  }
  lumen::Platform::showMessageBox(OrlMultiLanguageString("Alert"), OrlMultiLanguageString("coins"));
}

void ShopScreen_Playarea::Back_Method() {
  NodeFactory::playEffect("Other button.mp3");
  // The opener is looked up before the removal, because removal can end this popup's life; nothing
  // after it may use a member.
  if (PopupOpener* playarea = playingOpener()) playarea->ResumeAllActionsAndScheduler();
  removeFromParentAndCleanup(true);
}
