// Touch delivery (targeted, standard, menus), the Back key and the mouse and keyboard extras,
// including handlers that change the tree while they are being called.

#include <cmath>
#include <functional>

#include "CoreTestSupport.h"
#include "core/DeviceInputDispatcher.h"
#include "core/KeypadDispatcher.h"
#include "core/TouchDispatcher.h"
#include "scene/Menu.h"
#include "scene/TransitionFade.h"

namespace lumen::test {
namespace {

// Drives touches, Back keys, pointer moves, keys and zooms through the director and compares what
// the handlers wrote down, in order, with an exact list. The fixture's helpers build recording
// layers and one-button menus that append to one shared string log. A test queues input, steps a
// frame so that it is delivered, then checks the log, so a missing, extra or reordered call fails
// alike. Tests that loop over cases reset the director for each case, and clear the log where they
// read it. Several handlers remove layers, register new ones or replace the scene while a delivery
// is under way.
class InputTest : public CoreTest {
 protected:
  // Mode, priority and swallowing are set before the layer joins the parent, because joining a
  // running scene is what registers it with the dispatcher. With `claims` false the layer still
  // logs the began but gets no move or end for that touch.
  RecordingLayer* targeted(Node* parent, const char* name, int priority, bool swallows, bool claims = true) {
    RecordingLayer* layer = RecordingLayer::create(name, &log);
    layer->setTouchMode(Layer::TouchMode::OneByOne);
    layer->setTouchPriority(priority);
    layer->setSwallowsTouches(swallows);
    layer->claims = claims;
    layer->setTouchEnabled(true);
    parent->addChild(layer);
    return layer;
  }
  // Leaves the touch mode at its default, which is the standard delivery: these layers log
  // `set-began` and `set-ended`, and they run after the targeted ones whatever their priority.
  RecordingLayer* standard(Node* parent, const char* name, int priority = 0) {
    RecordingLayer* layer = RecordingLayer::create(name, &log);
    layer->setTouchPriority(priority);
    layer->setTouchEnabled(true);
    parent->addChild(layer);
    return layer;
  }
  // A button of the given size centred at a design point, alone in its own menu.
  MenuItem* button(Node* parent, Vec2 at, Size size, const char* name) {
    // The closure keeps the bare `name` pointer and builds the string at press time, so the name
    // must outlive the item. The string literals passed here do.
    MenuItem* item = MenuItem::create([this, name](Ref*) { log.push_back(std::string(name) + ":pressed"); });
    item->setContentSize(size);
    // The menu becomes the item's parent. Tests rely on this when they cast `item->getParent()` to
    // `Menu*`.
    Menu* menu = Menu::createWithItem(item);
    menu->setPosition(at);
    parent->addChild(menu);
    return item;
  }
  std::vector<std::string> log;
};

TEST_F(InputTest, TargetedHandlersGoFirstByPriorityNewestFirstAmongEquals) {
  Scene* scene = runScene();
  // Added before the targeted layers and still expected last, which shows that the kind of handler
  // counts before the order of adding.
  standard(scene, "std");
  targeted(scene, "old0", 0, false, false);
  targeted(scene, "late", 5, false, false);
  targeted(scene, "new0", 0, false, false);
  targeted(scene, "first", -10, false, false);
  // Lower numbers go first: -10, then the two at 0, then 5. Of the equal pair, `new0` was added
  // later and so precedes `old0`. None of them claims, so the touch also reaches `std` and no
  // targeted layer hears of its end.
  tap(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"first:began", "new0:began", "old0:began", "late:began",
                                           "std:set-began", "std:set-ended"}));
}

TEST_F(InputTest, ClaimingAndSwallowing) {
  struct Case {
    const char* name;
    bool claims, swallows;
    std::vector<std::string> expected;
  };
  // `back` claims without swallowing in all three cases, so `front` alone decides the outcome.
  // Swallowing takes effect only together with a claim: in the last case `front` has it switched
  // on, but declines the touch, which then travels on as if `front` had let it through.
  const Case cases[] = {
      {"claimed and swallowed", true, true, {"front:began", "front:moved", "front:ended"}},
      {"claimed, passed on",
       true,
       false,
       {"front:began", "back:began", "std:set-began", "front:moved", "back:moved", "front:ended",
        "back:ended", "std:set-ended"}},
      {"not claimed",
       false,
       true,
       {"front:began", "back:began", "std:set-began", "back:moved", "back:ended", "std:set-ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison below covers the whole log, so layers and entries left from the previous case
    // would spoil it.
    Director::getInstance().reset();
    log.clear();
    Scene* scene = runScene();
    standard(scene, "std");
    targeted(scene, "back", 10, false);
    targeted(scene, "front", 0, c.swallows, c.claims);
    touch(TouchPhase::Began, 50, 50);
    step();
    touch(TouchPhase::Moved, 60, 50);
    step();
    touch(TouchPhase::Ended, 60, 50);
    step();
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(InputTest, RegistrationChangesDuringADeliveryWaitForItsEnd) {
  Scene* scene = runScene();
  RecordingLayer* front = targeted(scene, "front", 0, false, false);
  RecordingLayer* back = standard(scene, "back", 5);
  // Nothing but the pool holds this layer until the handler adds it to the scene, so no frame may
  // be stepped between here and the first delivery.
  RecordingLayer* added = RecordingLayer::create("added", &log);
  added->setTouchMode(Layer::TouchMode::OneByOne);
  // At -50 it belongs ahead of `front`. It is missing from the first delivery, already under way
  // when it registers, and leads the second.
  added->setTouchPriority(-50);
  added->claims = false;
  front->onBegan = [&] {
    // Removed with cleanup and released while the delivery is still running: it is still called.
    back->removeFromParent();
    added->setTouchEnabled(true);
    scene->addChild(added);
  };
  touch(TouchPhase::Began, 10, 10);
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"front:began", "back:set-began"}));
  // The handler must not run again: it would call `removeFromParent` on `back`, which the scene no
  // longer holds.
  front->onBegan = nullptr;

  log.clear();
  tap(10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"added:began", "front:began"}));
}

TEST_F(InputTest, LayersRegisterOnlyWhileRunningWithTouchesEnabled) {
  Scene* scene = runScene();
  TouchDispatcher* dispatcher = director().getTouchDispatcher();
  RecordingLayer* layer = RecordingLayer::create("layer", &log);
  // Enabling touches outside a running scene only stores the wish. The count stays at 0 until
  // `addChild` brings the layer into the scene.
  layer->setTouchEnabled(true);
  EXPECT_EQ(dispatcher->standardCount(), 0u);
  scene->addChild(layer);
  EXPECT_EQ(dispatcher->standardCount(), 1u);
  layer->setTouchEnabled(false);
  EXPECT_EQ(dispatcher->standardCount(), 0u);
  // Enabled again first, so that the removal itself has a registration to end.
  layer->setTouchEnabled(true);
  layer->removeFromParent();
  EXPECT_EQ(dispatcher->standardCount(), 0u);
}

TEST_F(InputTest, APopupsButtonsSitAboveItsOwnFullWindowBackdrop) {
  Scene* scene = runScene();
  standard(scene, "play");
  Layer* popup = Layer::create();
  // The backdrop comes first: a full-window item without a call-back in a menu of its own.
  MenuItem* backdrop = MenuItem::create();
  backdrop->setContentSize(Size(1024, 768));
  // Both menus register when the popup enters the scene, in child order. The button's menu comes
  // second and is therefore the newer of two equals, which puts it ahead of the backdrop. Adding
  // the backdrop last would let it swallow the button's touches.
  popup->addChild(Menu::createWithItem(backdrop));
  button(popup, Vec2(512, 300), Size(100, 40), "ok");
  scene->addChild(popup, 50);

  tap(512, 300);
  EXPECT_EQ(log, (std::vector<std::string>{"ok:pressed"}));
  log.clear();
  tap(100, 700);  // on the backdrop only: swallowed, nothing reacts
  EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, APopupRemovedByItsOwnButtonIsSafe) {
  Scene* scene = runScene();
  standard(scene, "play");
  Layer* popup = Layer::create();
  MenuItem* backdrop = MenuItem::create();
  backdrop->setContentSize(Size(1024, 768));
  popup->addChild(Menu::createWithItem(backdrop));
  MenuItem* close = MenuItem::create([popup, this](Ref*) {
    // The next statement still reads `this` from the closure, so the item and its call-back have
    // to survive the removal of the popup until the call returns.
    popup->removeFromParentAndCleanup(true);
    log.push_back("closed");
  });
  close->setContentSize(Size(60, 60));
  Menu* menu = Menu::createWithItem(close);
  menu->setPosition(900, 700);
  popup->addChild(menu);
  scene->addChild(popup);

  tap(900, 700);
  EXPECT_EQ(log, (std::vector<std::string>{"closed"}));
  // Zero means that both menus, the backdrop's and the button's, have left the dispatcher. The
  // second tap at the same place then reaches `play`.
  EXPECT_EQ(director().getTouchDispatcher()->targetedCount(), 0u);
  log.clear();
  tap(900, 700);
  EXPECT_EQ(log, (std::vector<std::string>{"play:set-began", "play:set-ended"}));
}

TEST_F(InputTest, MenusClaimOnlyWhenEnabledVisibleAndOnAnEnabledItem) {
  struct Case {
    const char* name;
    std::function<void(Node* holder, Menu* menu, MenuItem* item)> change;
    Vec2 tapAt;
    bool pressed;
  };
  // The item is 100 x 40 around (500, 400), so it covers x 450 to 550 and y 380 to 420. A tap at x
  // 560 misses by 10. Turned by 90 degrees it covers x 480 to 520 and y 350 to 450, so (500, 440)
  // hits the turned shape but would miss the upright one.
  const Case cases[] = {
      {"plain", [](Node*, Menu*, MenuItem*) {}, Vec2(500, 400), true},
      {"beside the item", [](Node*, Menu*, MenuItem*) {}, Vec2(560, 400), false},
      {"menu disabled", [](Node*, Menu* m, MenuItem*) { m->setEnabled(false); }, Vec2(500, 400), false},
      {"item disabled", [](Node*, Menu*, MenuItem* i) { i->setEnabled(false); }, Vec2(500, 400), false},
      {"item hidden", [](Node*, Menu*, MenuItem* i) { i->setVisible(false); }, Vec2(500, 400), false},
      {"ancestor hidden", [](Node* h, Menu*, MenuItem*) { h->setVisible(false); }, Vec2(500, 400), false},
      // A popup squeezed towards the top edge hits where it is drawn: 400 -> 768 - 0.5 * 368 = 584.
      {"squeezed holder",
       [](Node* h, Menu*, MenuItem*) {
         h->setAnchorPoint(Vec2(0.5f, 1));
         h->setScaleY(0.5f);
       },
       Vec2(500, 584), true},
      {"squeezed holder, old place",
       [](Node* h, Menu*, MenuItem*) {
         // The squeezed item covers y 574 to 594, so its former centre at 400 is now empty.
         h->setAnchorPoint(Vec2(0.5f, 1));
         h->setScaleY(0.5f);
       },
       Vec2(500, 400), false},
      {"rotated item", [](Node*, Menu*, MenuItem* i) { i->setRotation(90); }, Vec2(500, 440), true},
      // Inside the item's own rectangle taken as world coordinates: a naive inverse would hit it.
      {"holder at scale 0", [](Node* h, Menu*, MenuItem*) { h->setScale(0); }, Vec2(50, 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Director::getInstance().reset();
    log.clear();
    Scene* scene = runScene();
    standard(scene, "below");
    Layer* holder = Layer::create();
    MenuItem* item = button(holder, Vec2(500, 400), Size(100, 40), "item");
    scene->addChild(holder);
    // Applied after the holder has entered the running scene, when the menu is already registered.
    // The menu must therefore look at the current state and transform when the touch begins, not
    // at what held when it registered.
    c.change(holder, static_cast<Menu*>(item->getParent()), item);
    tap(c.tapAt.x, c.tapAt.y);
    // Exactly one side reacts: a claiming menu swallows the touch and keeps `below` silent, while
    // a refusing one leaves it the whole touch.
    if (c.pressed)
      EXPECT_EQ(log, (std::vector<std::string>{"item:pressed"}));
    else
      EXPECT_EQ(log, (std::vector<std::string>{"below:set-began", "below:set-ended"}));
  }
}

TEST_F(InputTest, AnItemActivatesOnlyWhenTheTouchEndsOnIt) {
  Scene* scene = runScene();
  MenuItem* silent = MenuItem::create();  // no call-back: still claims
  silent->setContentSize(Size(50, 50));
  Menu* menu = Menu::createWithItem(silent);
  menu->setPosition(100, 100);
  scene->addChild(menu);
  standard(scene, "below");
  MenuItem* item = button(scene, Vec2(500, 400), Size(100, 40), "item");

  touch(TouchPhase::Began, 500, 400);
  step();
  EXPECT_TRUE(item->isSelected());
  // x 700 lies beyond the item's right edge at 550, so the highlight goes while the finger is
  // still down.
  touch(TouchPhase::Moved, 700, 400);
  step();
  EXPECT_FALSE(item->isSelected());
  // The menu keeps its claim after the finger slides off, so `below` does not get the end either.
  touch(TouchPhase::Ended, 700, 400);
  step();
  // Lands on the item without a call-back. The empty log shows that its menu swallowed the touch,
  // since `below` would have logged it otherwise.
  tap(100, 100);
  EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, AnItemWhoseImagesAreRemovedOrReusedFallsBackSafely) {
  struct Case {
    const char* name;
    // Builds the item from two fresh nodes, then changes it.
    std::function<MenuItemSprite*(Node* normal, Node* selected)> make;
    // Whether the normal image must still be visible after `selected()`. It is true in all the
    // cases, because none leaves the item a separate selected image to show in its place.
    bool normalShownWhenSelected;
  };
  const Case cases[] = {
      {"selected image removed",
       [](Node* n, Node* s) {
         MenuItemSprite* item = MenuItemSprite::create(n, s);
         item->removeChild(s);
         return item;
       },
       true},
      {"all images removed",
       [](Node* n, Node* s) {
         MenuItemSprite* item = MenuItemSprite::create(n, s);
         item->removeAllChildren();
         return item;
       },
       true},  // no longer the item's: left as it was
      {"one node as normal and selected", [](Node* n, Node*) { return MenuItemSprite::create(n, n); }, true},
      {"selected image owned elsewhere",
       [](Node* n, Node* s) {
         // The selected node already has a parent, so the item cannot adopt it. That parent is
         // held by the pool alone and goes with the next step, after which a pointer kept by the
         // item would dangle.
         Node::create()->addChild(s);
         return MenuItemSprite::create(n, s);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Director::getInstance().reset();
    // Held here because one case takes the normal image away from the item, and its visibility is
    // still read after the pool has let go.
    RefPtr<Node> normal = Node::create();
    RefPtr<MenuItemSprite> item = c.make(normal.get(), Node::create());
    ASSERT_TRUE(item);
    step();  // the pool lets go of every node the item does not hold
    item->selected();
    EXPECT_EQ(normal->isVisible(), c.normalShownWhenSelected);
    item->unselected();
    // Disabling, enabling and colouring each go through the item's images, so they are run after
    // the images were removed or shared to show that no stale pointer is followed.
    item->setEnabled(false);
    item->setEnabled(true);
    item->setColor(Color3B(1, 2, 3));
    // The item never points at a node it does not hold.
    for (Node* image : {item->getNormalImage(), item->getSelectedImage(), item->getDisabledImage()})
      if (image) {
        EXPECT_EQ(image->getParent(), item.get());
      }
  }
}

TEST_F(InputTest, PausedLayersAndPopupsStillTakeTouches) {
  Scene* scene = runScene();
  RecordingLayer* play = standard(scene, "play");
  Layer* popup = Layer::create();
  button(popup, Vec2(200, 200), Size(50, 50), "resume");
  scene->addChild(popup);
  // Pausing stops scheduled calls and actions but leaves the touch registration in place. The
  // first tap hits the popup's button, and the second misses it and falls through to the paused
  // `play` layer.
  play->pauseSchedulerAndActions();
  popup->pauseSchedulerAndActions();
  tap(200, 200);
  tap(600, 600);
  EXPECT_EQ(log, (std::vector<std::string>{"resume:pressed", "play:set-began", "play:set-ended"}));
}

TEST_F(InputTest, AMenuWhoseTouchEndWasLostWorksAgain) {
  Scene* scene = runScene();
  MenuItem* item = button(scene, Vec2(200, 200), Size(50, 50), "item");
  auto* menu = static_cast<Menu*>(item->getParent());
  touch(TouchPhase::Began, 200, 200);
  step();
  menu->setTouchPriority(-129);  // re-registers: the claim on the touch is gone
  touch(TouchPhase::Ended, 200, 200);
  step();
  EXPECT_TRUE(log.empty());
  // The menu was never told that its first touch ended. It must accept a new touch all the same
  // instead of waiting for that end, or the button would stay dead.
  tap(200, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"item:pressed"}));
}

TEST_F(InputTest, AMenuRemovedWhileItsTouchIsDownDoesNotActivateAndWorksWhenBack) {
  struct Case {
    const char* name;
    bool cleanup;
  };
  for (const Case c : {Case{"with cleanup", true}, Case{"without cleanup", false}}) {
    SCOPED_TRACE(c.name);
    Director::getInstance().reset();
    log.clear();
    Scene* scene = runScene();
    MenuItem* item = button(scene, Vec2(200, 200), Size(50, 50), "item");
    // Keeps the menu, and with it the item, alive while it is outside the scene, so that it can be
    // added back below.
    RefPtr<Menu> menu = static_cast<Menu*>(item->getParent());
    touch(TouchPhase::Began, 200, 200);
    step();
    EXPECT_TRUE(item->isSelected());
    // The selection has to be dropped by the removal itself, as the touch's end will not reach a
    // menu that has left the scene.
    menu->removeFromParentAndCleanup(c.cleanup);
    EXPECT_FALSE(item->isSelected());
    touch(TouchPhase::Ended, 200, 200);
    step();
    EXPECT_TRUE(log.empty());
    // Both ways of removing must leave the menu usable: it registers again on entering, and the
    // item still has its call-back even after a cleanup.
    scene->addChild(menu.get());
    tap(200, 200);
    EXPECT_EQ(log, (std::vector<std::string>{"item:pressed"}));
  }
}

TEST_F(InputTest, ALayerMayRemoveItselfInItsOwnHandler) {
  Scene* scene = runScene();
  RecordingLayer* layer = targeted(scene, "self", 0, true);
  // The running function is stored in the layer that it removes, so the layer has to stay alive
  // until the handler returns.
  layer->onBegan = [layer] { layer->removeFromParentAndCleanup(true); };
  RecordingLayer* keys = RecordingLayer::create("keys", &log);
  keys->setKeypadEnabled(true);
  keys->onBack = [keys] { keys->removeFromParent(); };
  scene->addChild(keys);
  touch(TouchPhase::Began, 10, 10);
  director().queueBackKey();
  step();
  touch(TouchPhase::Ended, 10, 10);  // the claimer is gone: nobody gets the end
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"self:began", "keys:back"}));
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(InputTest, BackKeyReachesEveryEnabledLayerInEnablingOrderFromASnapshot) {
  Scene* scene = runScene();
  auto make = [&](const char* name) {
    RecordingLayer* layer = RecordingLayer::create(name, &log);
    scene->addChild(layer);
    return layer;
  };
  RecordingLayer* a = make("a");
  RecordingLayer* b = make("b");
  RecordingLayer* c = make("c");
  RecordingLayer* late = RecordingLayer::create("late", &log);
  // Enabled before the others but outside the scene, so it gains no place in the order yet. It
  // registers on entering, which puts it behind `a`.
  late->setKeypadEnabled(true);
  // Enabled as c, a, b although added as a, b, c, so the expected log tells the two orders apart.
  c->setKeypadEnabled(true);
  a->setKeypadEnabled(true);
  b->setKeypadEnabled(true);
  c->onBack = [&] {
    b->removeFromParent();  // still called in this delivery
    scene->addChild(late);  // not called until the next key
  };
  director().queueBackKey();
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"c:back", "a:back", "b:back"}));
  // A second run would remove `b` again, through a pointer to a layer that the scene has already
  // let go.
  c->onBack = nullptr;

  log.clear();
  director().queueBackKey();
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"c:back", "a:back", "late:back"}));
  // Keypad registration ends when a layer exits.
  c->removeFromParent();
  EXPECT_EQ(director().getKeypadDispatcher()->count(), 2u);
}

TEST_F(InputTest, BackHandlersMayToggleTheirOwnKeypadDuringADelivery) {
  Scene* scene = runScene();
  RecordingLayer* a = RecordingLayer::create("a", &log);
  RecordingLayer* b = RecordingLayer::create("b", &log);
  a->setKeypadEnabled(true);
  b->setKeypadEnabled(true);
  scene->addChild(a);
  scene->addChild(b);
  a->onBack = [a] {  // goes to the end of the order, not twice into this delivery
    a->setKeypadEnabled(false);
    a->setKeypadEnabled(true);
  };
  // Turning the keypad off and leaving the scene both end the registration during b's own call.
  // The log line after them needs `this` from the closure stored in `b`, so `b` must outlive the
  // call.
  b->onBack = [b, this] {
    b->setKeypadEnabled(false);
    b->removeFromParent();
    log.push_back("b still alive");
  };
  director().queueBackKey();
  step();
  // The second key finds `a` alone and calls it once, although `a` registered itself again during
  // the first delivery.
  director().queueBackKey();
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:back", "b:back", "b still alive", "a:back"}));
  EXPECT_EQ(director().getKeypadDispatcher()->count(), 1u);
}

TEST_F(InputTest, HandlersMayReplaceTheScene) {
  Scene* first = runScene();
  MenuItem* item = button(first, Vec2(100, 100), Size(40, 40), "go");
  item->setCallback([this](Ref*) {
    log.push_back("go");
    director().replaceScene(Scene::create());
  });
  RecordingLayer* keys = RecordingLayer::create("keys", &log);
  keys->setKeypadEnabled(true);
  first->addChild(keys);
  // This handler is not meant to run: no Back key is sent while the first scene is up. Its
  // registration must go with that scene, or `keys:back` would show up in the log further down.
  keys->onBack = [this] { director().replaceScene(Scene::create()); };
  tap(100, 100);
  // The replacement is created while the old scene is still running, so the two cannot share an
  // address and comparing the pointers is enough.
  EXPECT_NE(director().getRunningScene(), first);  // the old scene and its menu are gone
  EXPECT_EQ(director().getTouchDispatcher()->targetedCount(), 0u);

  Scene* second = director().getRunningScene();
  second->addChild(keys = RecordingLayer::create("keys2", &log));
  // Here the layer is already in the running scene, so enabling the keypad registers it at once.
  keys->setKeypadEnabled(true);
  keys->onBack = [this] { director().replaceScene(Scene::create()); };
  director().queueBackKey();
  step();
  EXPECT_NE(director().getRunningScene(), second);
  EXPECT_EQ(director().getKeypadDispatcher()->count(), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"go", "keys2:back"}));
}

TEST_F(InputTest, NoTouchesReachEitherSceneDuringATransition) {
  Scene* first = runScene();
  standard(first, "old");
  Scene* second = Scene::create();
  standard(second, "new");
  // The fade lasts one second. One step starts it, the tap falls inside it, and the 60 further
  // steps carry it past its end, when `second` becomes the running scene.
  director().replaceScene(TransitionFade::create(1, second));
  step();
  tap(10, 10);
  step(60);
  EXPECT_EQ(director().getRunningScene(), second);
  // Checked after the fade has finished, so it also catches a touch that was held back and
  // delivered late.
  EXPECT_TRUE(log.empty());
  tap(10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"new:set-began", "new:set-ended"}));
}

TEST_F(InputTest, WindowPointsAreConvertedToDesignPoints) {
  director().setFrameSize(1280, 720);
  // Exact fit scales each axis on its own: x by 1024 / 1280, so 640 becomes 512, and y by 768 /
  // 720. Unequal factors expose a conversion that uses one scale for both.
  director().setDesignResolutionSize(1024, 768, ResolutionPolicy::ExactFit);
  Vec2 p = director().convertToGL(Vec2(640, 180));
  EXPECT_NEAR(p.x, 512, 1e-3);
  EXPECT_NEAR(p.y, 576, 1e-3);  // y flips: 720 - 180 = 540 pixels up, 540 * 768 / 720
  Vec2 back = director().convertToUI(p);
  EXPECT_NEAR(back.x, 640, 1e-3);
  EXPECT_NEAR(back.y, 180, 1e-3);
}

// Records the mouse and keyboard extras it receives; `onEvent` runs after each one.
class DeviceRecorder : public Ref, public DeviceInputDelegate {
 public:
  // The name is copied but the log is borrowed, so the log must outlive the recorder.
  DeviceRecorder(const char* name, std::vector<std::string>* log) : name_(name), log_(log) {}
  void pointerMoved(Vec2 p) override { note("move", p); }
  void secondaryButton(bool pressed, Vec2 p) override {
    note(pressed ? "secondary-down" : "secondary-up", p);
  }
  void keyChanged(KeyCode key, bool pressed) override {
    // Writes the key code as a character, which reads well for printable keys such as the `z` used
    // below.
    log_->push_back(name_ + ":key-" + static_cast<char>(key) + (pressed ? "-down" : "-up"));
    if (onEvent) onEvent();
  }
  void zoomGesture(float factor, Vec2 p) override {
    // The factor is logged as a whole percentage, so 1.25 becomes `zoom125`. The temporary string
    // lives until `note` returns, and `note` copies the text.
    note(("zoom" + std::to_string(std::lround(factor * 100))).c_str(), p);
  }
  std::function<void()> onEvent;

 private:
  void note(const char* what, Vec2 p) {
    log_->push_back(name_ + ":" + what + "@" + std::to_string(std::lround(p.x)) + "," +
                    std::to_string(std::lround(p.y)));
    // Runs after the entry is written, so a handler that changes the registrations does not lose
    // the event that triggered it.
    if (onEvent) onEvent();
  }
  std::string name_;
  std::vector<std::string>* log_;
};

TEST_F(InputTest, PointerAndKeysReachEveryHandlerInDesignPointsFromASnapshot) {
  // Twice the design size of 1024 x 768, so window pixels are halved and y is flipped: (200, 768)
  // becomes (100, 384), and the bottom right corner (2048, 1536) becomes (1024, 0).
  director().setFrameSize(2048, 1536);
  DeviceInputDispatcher& dispatcher = *director().getDeviceInputDispatcher();
  RefPtr<DeviceRecorder> first(new DeviceRecorder("a", &log));
  // A new object starts with one reference and the `RefPtr` takes another. Giving up the first
  // leaves the pointer as sole owner, so resetting `second` later really lets go of it.
  first->release();
  RefPtr<DeviceRecorder> second(new DeviceRecorder("b", &log));
  second->release();
  dispatcher.addDelegate(first.get());
  dispatcher.addDelegate(second.get());
  dispatcher.addDelegate(first.get());  // once only

  // The first handler drops the second during the first event: the second still gets that event
  // (and stays alive for it) but no later one.
  DeviceRecorder* raw = second.get();
  // From here the dispatcher's own reference keeps the second recorder alive. `raw` serves to name
  // it for the removal.
  second.reset();
  first->onEvent = [&] {
    dispatcher.removeDelegate(raw);
    first->onEvent = nullptr;
  };
  director().queuePointerMoved(Vec2(1024, 0));  // window pixels, y down
  director().queueSecondaryButton(true, Vec2(0, 1536));
  director().queueKey('z', true);
  director().queueSecondaryButton(false, Vec2(200, 768));
  director().queueKey('z', false);
  director().queueZoom(1.25f, Vec2(2048, 1536));
  for (float bad : {0.0f, -2.0f, NAN, INFINITY}) director().queueZoom(bad, Vec2(0, 0));  // dropped
  EXPECT_TRUE(log.empty());  // delivered with the next frame
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:move@512,768", "b:move@512,768", "a:secondary-down@0,0",
                                           "a:key-z-down", "a:secondary-up@100,384", "a:key-z-up",
                                           "a:zoom125@1024,0"}));
  EXPECT_EQ(dispatcher.count(), 1u);

  // The dispatcher reference was taken before the reset and is read after it, so the reset has to
  // empty this dispatcher in place, not put another in its stead.
  director().reset();
  EXPECT_EQ(dispatcher.count(), 0u);
}

}  // namespace
}  // namespace lumen::test
