#pragma once
// The find-by-name play area (level 3 of every case): the letters of the person's name of the case
// are hidden in the scene; the name is written in two lines, first name above surname, with large
// initials.

#include "LettersPlayarea.h"

namespace lumen {
class Scene;
}

class FindByName : public LettersPlayarea {
 public:
  static lumen::Scene* scene();
  static FindByName* create();

 protected:
  FindByName();
  std::string_view wordOfCase(int bunch) const override;
  void layOutLetters() override;
  // The hint sparkles as soon as its button is touched, before its stock is looked at.
  void usePower(int id) override;
};
