/*
 * Defines the shared game state with its start values, and the token that lets a WeakNodeRef
 * notice that its node is gone. The token lives in the node's user-object slot and shares one flag
 * with the references, which read null once it turns false.
 */
#include "Globals.h"

#include "base/Log.h"

int currentBunch = 0;
int currentLevel = 0;
int ObjectToFind = 0;
int Which_Page = 1;

int Sound_Music = 1;
int Sound_Effect = 1;
int LanguageID = 13;
bool stopTimer = false;
bool isIphone5 = false;
bool isIphone = false;
bool isMainScreen = false;
bool isLanguageByDevice = false;

std::atomic<float> ScalePixels{100.0f};
std::atomic<bool> IsScaleWithAnimation{false};

WeakNodeRef<HUDLayer> HUDLayerr;
WeakNodeRef<HUDLayer> HUDLayerrGrid;
WeakNodeRef<HUDLayer> HUDLayerr_Name;
WeakNodeRef<HUDLayer> HUDLayerr_Number;
WeakNodeRef<HUDLayer> HUDLayerr_Single;

bool isMultiLanguagePopupOpen = false;
int check_touch_main = 0;
WeakNodeRef<VEScrollView> scrollview;
lumen::Size s;
lumen::Point diff;
lumen::Point movediff;

NodeLifetimeToken::~NodeLifetimeToken() {
  *alive_ = false;
}

// An existing token is reused, so all references to one node share a single flag.
NodeLifetimeToken* NodeLifetimeToken::attachTo(lumen::Node* node) {
  if (auto* token = dynamic_cast<NodeLifetimeToken*>(node->getUserObject())) return token;
  if (node->getUserObject()) {
    LUMEN_ERROR("cannot watch a %s whose user object is taken; its global reference stays empty",
                lumen::className(*node).c_str());
    return nullptr;
  }
  auto* token = new NodeLifetimeToken();
  node->setUserObject(token);  // the node now holds the token
  // Drops the reference held since new, leaving the node as sole owner; otherwise the token would
  // outlive the node and the flag would stay true.
  token->release();
  return token;
}

// Repeats the initial values of the definitions above, so a changed or added global needs the same
// edit here.
void resetGlobals() {
  currentBunch = 0;
  currentLevel = 0;
  ObjectToFind = 0;
  Which_Page = 1;
  Sound_Music = 1;
  Sound_Effect = 1;
  LanguageID = 13;
  stopTimer = false;
  isIphone5 = false;
  isIphone = false;
  isMainScreen = false;
  isLanguageByDevice = false;
  ScalePixels = 100.0f;
  IsScaleWithAnimation = false;
  HUDLayerr = nullptr;
  HUDLayerrGrid = nullptr;
  HUDLayerr_Name = nullptr;
  HUDLayerr_Number = nullptr;
  HUDLayerr_Single = nullptr;
  isMultiLanguagePopupOpen = false;
  check_touch_main = 0;
  scrollview = nullptr;
  s = lumen::Size();
  diff = lumen::Point();
  movediff = lumen::Point();
}
