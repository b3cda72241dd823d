// Node tree: draw order, transforms and bounding boxes, opacity cascade, entering order, the dump.

#include "CoreTestSupport.h"
#include "render/Texture2D.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"

namespace lumen::test {
namespace {

// Each test builds a small tree of autoreleased nodes and reads the result back from a log, a
// renderer that records its quads, or a JSON dump. Tests of drawing call visit on the root
// themselves, with the identity transform and full opacity, so no scene has to run. Tests of
// entering, leaving and lifetime start from runScene, because a node enters only when its parent
// is already running. Failed engine checks land in the fixture's list of errors, where a test can
// look for them.
class NodeTest : public CoreTest {};

// Records visits and life-cycle calls into a shared log.
class Probe : public Node {
 public:
  // The pool holds the only reference at first, so a probe lives on only if a parent takes it. The
  // log is kept as a plain pointer and must outlive every visit, entry and exit of the probe.
  static Probe* create(std::string name, std::vector<std::string>* log) {
    auto* p = new Probe();
    p->name_ = std::move(name);
    p->log_ = log;
    p->autorelease();
    return p;
  }
  void draw(Renderer&, const AffineTransform&, uint8_t) override { log_->push_back(name_); }
  // Logs before calling the base class, which enters the children. The other way round, the
  // children's lines would come before their parent's.
  void onEnter() override {
    log_->push_back("enter " + name_);
    Node::onEnter();
  }
  void onExit() override {
    log_->push_back("exit " + name_);
    Node::onExit();
  }

 private:
  std::string name_;
  std::vector<std::string>* log_ = nullptr;
};

TEST_F(NodeTest, ChildrenDrawByZThenArrivalAroundTheirParent) {
  std::vector<std::string> log;
  RecordingRenderer renderer;
  Probe* root = Probe::create("root", &log);
  root->addChild(Probe::create("a0", &log), 0);
  root->addChild(Probe::create("b-1", &log), -1);
  root->addChild(Probe::create("c0", &log), 0);
  root->addChild(Probe::create("d2", &log), 2);
  root->addChild(Probe::create("e-1", &log), -1);
  // With z 1 this probe would come between c0 and d2. Neither its name nor its child's may appear
  // in the log.
  Probe* hidden = Probe::create("hidden", &log);
  hidden->addChild(Probe::create("under-hidden", &log));
  hidden->setVisible(false);
  root->addChild(hidden, 1);
  root->visit(renderer, AffineTransform::identity(), 255);
  EXPECT_EQ(log, (std::vector<std::string>{"b-1", "e-1", "root", "a0", "c0", "d2"}));

  // A new z puts the child last among its new equals.
  log.clear();
  // Index 2 counts in draw order: b-1, e-1, a0, c0, hidden, d2. In order of adding it would be c0.
  // The z stays 0, yet setting it again still moves the child behind its equals.
  root->getChildren()[2]->setZOrder(0);  // a0 moves behind c0
  root->visit(renderer, AffineTransform::identity(), 255);
  EXPECT_EQ(log, (std::vector<std::string>{"b-1", "e-1", "root", "c0", "a0", "d2"}));
}

TEST_F(NodeTest, ChildByTagIsTheFirstMatch) {
  Node* root = Node::create();
  Node* first = Node::create();
  Node* second = Node::create();
  // The child added first gets the higher z, so draw order and order of adding give different
  // answers.
  root->addChild(first, 3, 42);
  root->addChild(second, 1, 42);
  EXPECT_EQ(root->getChildByTag(42), second);  // first in draw order
  EXPECT_EQ(root->getChildByTag(7), nullptr);
  // Removes a single match. The other child with tag 42 stays and is found next.
  root->removeChildByTag(42);
  EXPECT_EQ(root->getChildByTag(42), first);
  EXPECT_EQ(second->getParent(), nullptr);
}

TEST_F(NodeTest, BoundingBoxEnclosesTheTransformedContent) {
  struct Case {
    const char* name;
    Vec2 anchor;
    float sx, sy, rotation;
    Rect expected;
  };
  // The anchor point of the content lands on (200, 100). Scaled case: 100 x 50 becomes 200 x 25,
  // so the corner is (200 - 100, 100 - 12.5) = (100, 87.5). The quarter turn swaps the sides to 50
  // x 100, giving (175, 50). Mirrored content runs left from 200 to 100, and the width stays
  // positive.
  const Case cases[] = {
      {"plain, anchor at the corner", Vec2(0, 0), 1, 1, 0, Rect(200, 100, 100, 50)},
      {"centred", Vec2(0.5f, 0.5f), 1, 1, 0, Rect(150, 75, 100, 50)},
      {"scaled about the anchor", Vec2(0.5f, 0.5f), 2, 0.5f, 0, Rect(100, 87.5f, 200, 25)},
      {"quarter turn", Vec2(0.5f, 0.5f), 1, 1, 90, Rect(175, 50, 50, 100)},
      {"mirrored", Vec2(0, 0), -1, 1, 0, Rect(100, 100, 100, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setPosition(200, 100);
    node->setAnchorPoint(c.anchor);
    node->setScale(c.sx, c.sy);
    node->setRotation(c.rotation);
    Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, c.expected.origin.x, 1e-3);
    EXPECT_NEAR(box.origin.y, c.expected.origin.y, 1e-3);
    EXPECT_NEAR(box.size.width, c.expected.size.width, 1e-3);
    EXPECT_NEAR(box.size.height, c.expected.size.height, 1e-3);
  }
}

TEST_F(NodeTest, RotationIsClockwiseAndSpaceConversionsRoundTrip) {
  Node* parent = Node::create();
  parent->setPosition(300, 200);
  parent->setRotation(90);
  parent->setScale(2);
  Node* child = Node::create();
  child->setPosition(10, 0);
  parent->addChild(child);

  Vec2 world = child->convertToWorldSpace(Vec2(5, 0));
  // 15 along the parent's x axis, doubled, turned clockwise: straight down.
  EXPECT_NEAR(world.x, 300, 1e-3);
  // The child's offset 10 plus the point's 5 gives 15, doubled to 30. That comes off the parent's
  // y: 200 - 30 = 170.
  EXPECT_NEAR(world.y, 170, 1e-3);
  Vec2 back = child->convertToNodeSpace(world);
  EXPECT_NEAR(back.x, 5, 1e-3);
  EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST_F(NodeTest, ALayerIsPlacedByItsCornerAndScalesAboutItsAnchor) {
  Layer* layer = Layer::create();
  EXPECT_EQ(layer->getContentSize(), Size(1024, 768));
  // On a plain node this anchor would shift the box by (-512, -768). A layer keeps its corner at
  // its position and uses the anchor only as the fixed point of scaling: 768 x 0.9 = 691.2, which
  // leaves 76.8 free at the bottom.
  layer->setAnchorPoint(Vec2(0.5f, 1));
  layer->setScaleY(0.9f);
  Rect box = layer->getBoundingBox();
  EXPECT_NEAR(box.getMaxY(), 768, 1e-3);  // shrinks towards the top edge
  EXPECT_NEAR(box.getMinY(), 76.8f, 1e-3);
  EXPECT_NEAR(box.getMinX(), 0, 1e-3);

  // A menu's origin is its position: an item at (0, 0) is centred on it.
  Menu* menu = Menu::create();
  EXPECT_EQ(menu->getPosition(), Vec2(512, 384));
  MenuItem* item = MenuItem::create();
  item->setContentSize(Size(40, 20));
  menu->addChild(item);
  Rect itemBox = item->getWorldBoundingBox();
  // The item's centre lies on the menu's position, so its corner is (512 - 20, 384 - 10).
  EXPECT_EQ(itemBox, Rect(492, 374, 40, 20));
}

TEST_F(NodeTest, OpacityCascadesAndInvisibleSubtreesAreNotDrawn) {
  RecordingRenderer renderer;
  Texture2D* texture = Texture2D::createWithPixels(std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4);
  Node* root = Node::create();
  Sprite* parent = Sprite::createWithTexture(texture);
  Sprite* child = Sprite::createWithTexture(texture);
  Sprite* hidden = Sprite::createWithTexture(texture);
  root->addChild(parent);
  parent->addChild(child);
  root->addChild(hidden);
  hidden->addChild(Sprite::createWithTexture(texture));
  hidden->setVisible(false);
  parent->setOpacity(128);
  child->setOpacity(128);
  parent->setColor(Color3B(10, 20, 30));

  root->visit(renderer, AffineTransform::identity(), 255);
  // The plain root draws nothing itself. The two quads are the parent and its child; the hidden
  // sprite and the sprite under it add none.
  ASSERT_EQ(renderer.quads().size(), 2u);
  EXPECT_EQ(renderer.quads()[0].bl.a, 128);
  EXPECT_EQ(renderer.quads()[0].bl.r, 10);
  // Opacities multiply down the tree: 128 x 128 / 255 is about 64.
  EXPECT_EQ(renderer.quads()[1].bl.a, 64);
  EXPECT_EQ(child->getDisplayedOpacity(), 64);
}

TEST_F(NodeTest, ANodeEntersBeforeItsChildrenInTheOrderTheyWereAdded) {
  Scene* scene = runScene();
  std::vector<std::string> log;
  Probe* popup = Probe::create("popup", &log);
  // The child with the higher z is added first, so the expected log tells the order of adding from
  // the draw order.
  popup->addChild(Probe::create("buttons", &log), 5);
  popup->addChild(Probe::create("backdrop", &log), -1);
  EXPECT_TRUE(log.empty());
  scene->addChild(popup);
  // Entering happens inside addChild.
  EXPECT_TRUE(popup->isRunning());
  EXPECT_EQ(log, (std::vector<std::string>{"enter popup", "enter buttons", "enter backdrop"}));

  log.clear();
  popup->addChild(Probe::create("late", &log));
  EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));

  log.clear();
  popup->removeFromParent();
  // Leaving also starts at the parent and follows the order of adding, not the reverse of
  // entering.
  EXPECT_EQ(log, (std::vector<std::string>{"exit popup", "exit buttons", "exit backdrop", "exit late"}));
}

TEST_F(NodeTest, RefusesToAddAChildTwice) {
  Node* a = Node::create();
  Node* b = Node::create();
  Node* child = Node::create();
  a->addChild(child);
  b->addChild(child);
  EXPECT_EQ(child->getParent(), a);
  EXPECT_EQ(b->getChildrenCount(), 0u);
  // Must stop the test when the list is empty, since back() on an empty vector is undefined.
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("Assert failed"), std::string::npos);
}

TEST_F(NodeTest, AutoreleasedNodesLiveUntilTheEndOfTheFrameUnlessKept) {
  // A local struct cannot use the function's automatic variables, so the counter is static. It
  // keeps its value if the test runs again in the same process, hence the reset below.
  static int destroyed = 0;
  struct Counted : Node {
    ~Counted() override { ++destroyed; }
  };
  destroyed = 0;
  Scene* scene = runScene();
  auto make = [] {
    auto* n = new Counted();
    n->autorelease();
    return n;
  };
  Node* kept = make();
  make();
  scene->addChild(kept);
  EXPECT_EQ(destroyed, 0);
  step();
  // The end of the frame drains the pool. The node without a parent dies, while the other is still
  // held by the scene.
  EXPECT_EQ(destroyed, 1);
  // The scene now holds the last reference, so the node is destroyed inside this call, without
  // another step.
  kept->removeFromParent();
  EXPECT_EQ(destroyed, 2);
}

class Widget : public Node {
 public:
  static Widget* create() {
    auto* w = new Widget();
    w->autorelease();
    return w;
  }
  // The dump passes in the node's own JSON object, so a class can add its fields beside the common
  // ones.
  void describe(Json& out) const override { out.set("widget", true); }
};

TEST_F(NodeTest, DumpNamesTheClassAndGivesTheWorldBox) {
  Scene* scene = runScene();
  Layer* layer = Layer::create();
  layer->setTouchEnabled(true);
  scene->addChild(layer, 2, 15);
  Widget* widget = Widget::create();
  widget->setContentSize(Size(20, 10));
  widget->setAnchorPoint(Vec2(0.5f, 0.5f));
  widget->setPosition(100, 50);
  widget->setScale(2);
  layer->setPosition(10, 0);
  layer->addChild(widget);

  Json dump = dumpNode(scene);
  EXPECT_EQ(dump["class"].asString(), "Scene");
  const Json& layerJson = dump["children"][0];
  EXPECT_EQ(layerJson["class"].asString(), "Layer");
  EXPECT_EQ(layerJson["tag"].asNumber(), 15);
  EXPECT_EQ(layerJson["z"].asNumber(), 2);
  EXPECT_TRUE(layerJson["touch"].asBool());
  EXPECT_FALSE(layerJson["keypad"].asBool());
  EXPECT_FALSE(layerJson["paused"].asBool());
  const Json& w = layerJson["children"][0];
  EXPECT_EQ(w["class"].asString(), "Widget");
  EXPECT_TRUE(w["widget"].asBool());
  // World centre: layer offset 10 + 100 = 110, and 50. The 20 x 10 content doubles to 40 x 20, so
  // the corner is (90, 40). The position below stays relative to the layer.
  EXPECT_EQ(w["box"].dump(), "[90,40,40,20]");
  EXPECT_EQ(w["position"].dump(), "[100,50]");
  EXPECT_EQ(w["scale"].dump(), "[2,2]");
  EXPECT_EQ(w["actions"].asNumber(), 0);
  EXPECT_TRUE(w["children"].isArray());
}

}  // namespace
}  // namespace lumen::test
