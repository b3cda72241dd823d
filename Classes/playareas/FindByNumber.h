#pragma once
// The find-by-number play area (level 4 of every case): the ten digits of the case number are hidden
// in the scene; the number is written in two left-aligned rows of five. No rush warning watches the
// taps here.

#include "LettersPlayarea.h"

namespace lumen {
class Scene;
}

class FindByNumber : public LettersPlayarea {
 public:
  // Where the rows start and stand, design units; the row heights are layer units.
  static constexpr float kRowStartX = 50;
  static constexpr float kFirstRowY = 512;
  static constexpr float kSecondRowY = 452;
  // The first digit of the second row.
  static constexpr int kSecondRowDigit = 6;
  // A "1" is narrow in the number font: the digit after it keeps this much more distance.
  static constexpr float kAfterOneWidth = 1.3f;

  static lumen::Scene* scene();
  static FindByNumber* create();

 protected:
  FindByNumber();
  std::string_view wordOfCase(int bunch) const override;
  void layOutLetters() override;
};
