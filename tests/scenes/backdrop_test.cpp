// The backdrop of "Play": the sixteen target positions in their columns, the ground and the
// rise as solid "Ground", and the four backgrounds of which only the first is shown.
//
// Set QUIVER_SHOT_DIR to a folder to have each background drawn there as a PNG, with the
// player and a row of preview dots in front, to judge how the scene reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/world.h"
#include "platform/sdl_screenshot.h"
#include "scenes/content.h"
#include "scenes/layers.h"

namespace {

using engine::Collider;
using engine::Object;

class Backdrop : public ::testing::Test {
 protected:
  void SetUp() override { content::buildBackdrop(world); }
  /// The object named `name`, hidden or not.
  Object* any(const std::string& name) {
    for (Object* o : world.objects())
      if (o->name() == name) return o;
    return nullptr;
  }
  engine::World world;
};

/// Top edge (world y) of a box collider on an unrotated object.
float boxTop(const Object& o) {
  const Collider& c = *o.get<Collider>();
  return o.position().y + c.offset().y + c.size().y * o.lossyScale().y / 2;
}

}  // namespace

TEST_F(Backdrop, TargetPositionsStandInFourColumnsTopToBottom) {
  const float columns[4] = {0.5f, 2.5f, 4.5f, 6.5f};
  const float rows[4] = {2.6f, 1.0f, -0.6f, -2.2f};
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    Object* p = world.find("Targer-position-" + std::to_string(n));
    ASSERT_NE(p, nullptr);
    // Group g (1-4, 5-8, 9-12, 13-16) is column g, left to right; within it, top to bottom.
    int group = (n - 1) / 4, row = (n - 1) % 4;
    EXPECT_NEAR(p->position().x, columns[group], 0.3f);
    EXPECT_NEAR(p->position().y, rows[row], 0.3f);
    if (row > 0) {
      Object* above = world.find("Targer-position-" + std::to_string(n - 1));
      EXPECT_FLOAT_EQ(above->position().x, p->position().x);
      EXPECT_GT(above->position().y, p->position().y + 1.0f);
    }
  }
  EXPECT_EQ(world.find("Targer-position-0"), nullptr);
  EXPECT_EQ(world.find("Targer-position-17"), nullptr);
}

TEST_F(Backdrop, GroundAndRiseAreSolidGround) {
  Object* ground = world.find("Ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->tag(), "Ground");
  std::vector<const Collider*> shapes;
  for (const auto& comp : ground->components())
    if (auto* col = dynamic_cast<const Collider*>(comp.get())) shapes.push_back(col);
  ASSERT_EQ(shapes.size(), 2u);  // the ground across the view, and the rise under the player
  const Collider* c = shapes[0];
  EXPECT_FALSE(c->trigger());
  EXPECT_EQ(c->shape(), Collider::Shape::Box);
  EXPECT_EQ(c->category(), layers::kDefault);
  EXPECT_NEAR(boxTop(*ground), -4.2f, 0.05f);
  // Across the whole view, and thick enough that the fastest arrow cannot step through it.
  EXPECT_GE(c->size().x, 17.8f);
  EXPECT_LE(ground->position().x - c->size().x / 2, -8.9f);
  EXPECT_GE(ground->position().x + c->size().x / 2, 8.9f);
  EXPECT_GE(c->size().y, 0.8f);
  // Enemy arrows, player arrows and pickups all meet it.
  for (std::uint16_t mask : {layers::kEnemyArrowMask, layers::kPlayerArrowMask, layers::kPickupMask})
    EXPECT_TRUE(mask & c->category());

  // The rise: a second shape of "Ground" (enemy arrows know the ground by name), under the
  // player's feet (x -6.8, soles near -2.45).
  const Collider* rc = shapes[1];
  EXPECT_FALSE(rc->trigger());
  EXPECT_EQ(rc->category(), layers::kDefault);
  const float riseX = ground->position().x + rc->offset().x, riseY = ground->position().y + rc->offset().y;
  EXPECT_NEAR(riseY + rc->size().y / 2, -2.5f, 0.12f);
  EXPECT_LT(riseX - rc->size().x / 2, -8.9f);
  EXPECT_GT(riseX + rc->size().x / 2, -6.0f);  // the feet and the shield stand on it
  EXPECT_LT(riseX + rc->size().x / 2, -4.5f);  // and it ends well before the targets
  EXPECT_LE(riseY - rc->size().y / 2, boxTop(*ground));  // no gap above the ground
  // Only one object answers to "Ground".
  int grounds = 0;
  for (Object* o : world.objects()) grounds += o->name() == "Ground";
  EXPECT_EQ(grounds, 1);
}

TEST(BackdropPhysics, BodiesComeToRestOnTheGroundAndOnTheRise) {
  // Built directly and built as a scene: the colliders have their sizes either way.
  for (bool asScene : {false, true}) {
    SCOPED_TRACE(asScene ? "in a scene" : "direct");
    engine::World world;
    if (asScene) {
      world.addScene({"Backdrop", [](engine::World& w) { content::buildBackdrop(w); }});
      world.loadScene("Backdrop");
      world.frame(1.0 / 60);
      ASSERT_NE(world.find("Ground"), nullptr);
    } else {
      content::buildBackdrop(world);
    }
    // A falling crate of 1 × 1 over the field and one over the player's spot.
    world.addTemplate({"Crate", [](Object& o) {
                         o.add<engine::Body>();
                         o.add<Collider>().setCategory(layers::kPickup);
                       }});
    Object& field = world.spawn("Crate", {3, 0, 0});
    Object& rise = world.spawn("Crate", {-6.8f, 0, 0});
    for (int i = 0; i < 180; ++i) world.frame(1.0 / 60);
    EXPECT_NEAR(field.position().y - 0.5f, -4.2f, 0.05f);
    EXPECT_NEAR(rise.position().y - 0.5f, -2.48f, 0.05f);
    EXPECT_NEAR(field.position().x, 3, 0.05f);
    EXPECT_NEAR(rise.position().x, -6.8f, 0.05f);
  }
}

TEST_F(Backdrop, ExactlyOneBackgroundIsShownAndEachIsPainted) {
  int live = 0;
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    Object* bg = any("Background-" + std::to_string(i));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->parent(), nullptr);  // a root object, shown and hidden on its own
    live += bg->live();
    // Something to draw, and all of it behind the game's objects (orders below 0).
    int drawn = 0;
    for (Object* child : bg->children()) {
      if (auto* s = child->get<engine::Sprite>()) {
        drawn += static_cast<int>(s->shapes.size());
        EXPECT_LT(s->order, 0) << child->name();
      }
    }
    EXPECT_GT(drawn, 50);
  }
  EXPECT_EQ(live, 1);
  ASSERT_NE(world.find("Background-1"), nullptr);
  EXPECT_EQ(world.find("Background-2"), nullptr);  // hidden objects are not found by name
}

TEST_F(Backdrop, ScreenshotsOnRequest) {
  const char* dir = std::getenv("QUIVER_SHOT_DIR");
  if (!dir) GTEST_SKIP() << "set QUIVER_SHOT_DIR to draw the backgrounds";
  content::registerPlayerTemplates(world);
  content::buildPlayer(world);
  // Preview dots along a typical arc, as the bow shows them while aiming.
  for (int i = 1; i <= 12; ++i) {
    float t = 0.09f * float(i);
    world.spawn("PreviewDot", {-6.4f + 11.0f * t, -1.4f + 9.0f * t - 9.81f * t * t / 2, 0});
  }
  world.frame(1.0 / 60);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) any("Background-" + std::to_string(j))->setActive(i == j);
    std::string path = std::string(dir) + "/background-" + std::to_string(i) + ".png", error;
    EXPECT_TRUE(platform::saveScreenshot(world, path, 1280, 720, "", &error)) << error;
  }
}
