/*
 * Sets up the shared letters play area for a case's name: the constructor passes the mode, and the
 * overrides supply the word, place its labels and change how power 1 starts. Word and layout both
 * come from the same casewords entry, which keeps letters and points in step.
 */
#include "FindByName.h"

#include "CaseWords.h"
#include "NodeFactory.h"
#include "scene/Label.h"
#include "scene/Scene.h"

namespace {

constexpr lumen::Color3B kNameColour{255, 255, 255};

}  // namespace

lumen::Scene* FindByName::scene() {
  return sceneWith(create());
}

FindByName* FindByName::create() {
  auto* playarea = new FindByName();
  return NodeFactory::adoptBuilt(playarea, playarea->init(HUDLayerr_Name));
}

FindByName::FindByName()
    : LettersPlayarea(Mode{
          .level = 3,
          .table = GameType::FindByName,
          .picturePattern = "View%d_FindByName_%d.png",
          .screenName = "Quillbrook_FindByName",
          .helpKey = StoreKey::kPlayAreaHelpName,
          .colour = kNameColour,
          .rushOverlay = true,
          .stopsActionsOnFind = true,
          .soundBeforeLookup = false,
      }) {}

std::string_view FindByName::wordOfCase(int bunch) const {
  const casewords::CaseName* name = casewords::nameOfCase(bunch);
  // A case without a name yields an empty word, not a null to check for.
  return name ? name->text : std::string_view{};
}

void FindByName::layOutLetters() {
  const casewords::CaseName* name = casewords::nameOfCase(currentBunch);
  if (!name) return;
  // The labels never outnumber the name's letters (see LettersPlayarea::init).
  for (size_t i = 0; i < nameLetters().size() && i < name->points.size(); ++i) {
    lumen::Label* label = nameLetters()[i];
    // Size is looked up per letter, which is how initials can stand larger than the rest.
    label->setFontSize(static_cast<float>(name->letterSize(static_cast<int>(i))));
    label->setPosition(NodeFactory::point(name->points[i].x, name->points[i].y));
  }
}

void FindByName::usePower(int id) {
  if (id != 1) {
    LettersPlayarea::usePower(id);
    return;
  }
  NodeFactory::playEffect("sparkleshort.mp3");
  // With no stock left the shop opens instead, and the hint is not given.
  if (openShopIfEmpty(1)) return;
  powerHint();
}
