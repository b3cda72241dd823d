#pragma once
// The in-play shop that opens on a power whose stock is empty: it sells that power for coins in
// three packs and shows the coin total and the power's stock. Buying does not start the power.

#include "PopupLayer.h"

class ShopScreen_Playarea : public PopupLayer {
 public:
  struct Offer {
    int price;
    int gain;
  };
  static constexpr Offer kOffers[3] = {{200, 1}, {350, 2}, {500, 3}};

  static ShopScreen_Playarea* create();
  static lumen::Scene* scene();

  void createActor();
  // Puts power `power` on sale and shows it on the power plate.
  void displayStar(int power);
  void Button1_Method() { buy(kOffers[0]); }
  void Button2_Method() { buy(kOffers[1]); }
  void Button3_Method() { buy(kOffers[2]); }
  void Back_Method();

  int getShopPowerId() const { return shopPowerId; }
  void update(float dt) override;

 protected:
  ShopScreen_Playarea();

 private:
  void buy(const Offer& offer);

  lumen::Sprite* coinPlate = nullptr;
  lumen::Sprite* powerPlate = nullptr;
  lumen::Label* powerCountLabel = nullptr;
  int shopPowerId = 0;
};
