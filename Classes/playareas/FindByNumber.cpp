/*
 * Sets up the shared letters play area for a case's number. Unlike a layout from stored points,
 * the digits are placed in a chain, each measured from the label before it, so the loop must run
 * from left to right.
 */
#include "FindByNumber.h"

#include "CaseWords.h"
#include "NodeFactory.h"
#include "scene/Label.h"
#include "scene/Scene.h"

lumen::Scene* FindByNumber::scene() {
  return sceneWith(create());
}

FindByNumber* FindByNumber::create() {
  auto* playarea = new FindByNumber();
  return NodeFactory::adoptBuilt(playarea, playarea->init(HUDLayerr_Number));
}

FindByNumber::FindByNumber()
    : LettersPlayarea(Mode{
          .level = 4,
          .table = GameType::FindByNumber,
          .picturePattern = "View%d_FindByNumber_%d.png",
          .screenName = "Quillbrook_FindByNumber",
          .helpKey = StoreKey::kPlayAreaHelpNumber,
          .colour = kCream,
          .rushOverlay = false,
          .stopsActionsOnFind = false,
          .soundBeforeLookup = true,
      }) {}

std::string_view FindByNumber::wordOfCase(int bunch) const {
  return casewords::numberOfCase(bunch);
}

void FindByNumber::layOutLetters() {
  // Each digit stands one label width right of the one before it; the sixth starts the second row.
  const std::string_view digits = word();
  for (size_t i = 0; i < nameLetters().size(); ++i) {
    lumen::Label* label = nameLetters()[i];
    const int digit = static_cast<int>(i) + 1;
    if (i == 0) {
      label->setPosition(NodeFactory::point(kRowStartX, kFirstRowY));
      continue;
    }
    const lumen::Label* previous = nameLetters()[i - 1];
    // The width is that of the previous digit, so its value decides the gap: a "1" 20 wide puts
    // the next digit 26 further on, any other digit of that width 20.
    const float width = previous->getContentSize().width * (digits[i - 1] == '1' ? kAfterOneWidth : 1.0f);
    label->setPosition(previous->getPositionX() + width, digit < kSecondRowDigit ? kFirstRowY : kSecondRowY);
    // The sixth digit was just placed to the right of the fifth; its x is now reset to the row
    // start, and the seventh measures from there.
    if (digit == kSecondRowDigit) label->setPositionX(NodeFactory::point(kRowStartX, 0).x);
  }
}
