#include "BalloonFixture.h"

#include "Awning/Awning.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace balloontest;

std::vector<void*> g_bounced;

void HearBounce(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id == Awning::kEventBounced && count == 2)
        if (auto* body = dynamic_cast<GameEventPointer*>(values[0]))
            g_bounced.push_back(body->value);
}

const GameEvents::Listener kBounceListeners[] = {{HearBounce, nullptr, false}};

// A 2 m x 2 m canvas, 0.1 m thick, its top at 2.05 m.
constexpr const char* kAwningBody = R"({"Name": "Awning", "Joints": [], "Shapes": [
  {"Name": "COL_Awning", "Type": "box", "Position": [0, 200, 0], "Size": [200, 10, 200]}]})";

// A model whose six corners stand at the awning's top, at the rest the
// awning's own model gives them; it takes no offsets.
class CornerModel final : public Awning::Model {
public:
    bool BindJoint(const DynamicObject*, const char* name, int32_t* index, pp::Vec3* rest) override
    {
        for (int i = 0; i < Awning::kCorners; ++i)
            if (std::strcmp(name, Awning::kCornerNames[i]) == 0) {
                *index = i;
                const float x = (i % 3) - 1.0f;
                *rest = pp::Vec3{i < 3 ? -x : x, 2.05f, i < 3 ? 1.0f : -1.0f};
                return true;
            }
        return false;
    }
    void ApplyCorners(DynamicObject*, const std::array<Awning::Corner, Awning::kCorners>&, const pp::Vec3&) override {}
};

class AwningTest : public BalloonTest {
protected:
    CornerModel m_model;
    void SetUp() override
    {
        BalloonTest::SetUp();
        g_bounced.clear();
        GameEvents::SetListeners(kBounceListeners);
        Awning::RegisterType();
        Awning::SetModel(&m_model);
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/Awning.json", kAwningBody);
        m_extra = R"(, "PHYSICS_PATH": "Media/Objects/Test/Awning.json", "PHYSICS_DATA": {"Awning": {"Density": 0}})";
        worldtest::TestSpec spec;
        spec.name = "ST_Awning";
        spec.factoryType = "Awning";
        spec.body = false;
        spec.extra = m_extra.c_str();
        m_awning = dynamic_cast<Awning*>(
            DynamicObject::CreateFromSpecification(m_objects->Register(spec), pp::Transform()));
    }
    void TearDown() override
    {
        Awning::SetModel(nullptr);
        DynamicObject::SetTypeCreator(DynamicObject::Type::kAwning, nullptr);
        BalloonTest::TearDown();
    }
    void Simulate(float dt)
    {
        m_context.scene->simulate(dt);
        m_context.scene->fetchResults(true);
    }
    std::string m_extra;
    Awning* m_awning = nullptr;
};

TEST_F(AwningTest, ABodyRestingOnTheCanvasIsThrownBackAtAHundred)
{
    ASSERT_NE(m_awning, nullptr);
    EXPECT_NEAR(m_awning->GetHalfExtents().x, 1.0f, 1e-5f);
    pp::RigidDynamic* body = MakeFreeBody(pp::Vec3{0.5f, 2.15f, 0.5f});
    m_awning->Update(1.0f / 60.0f);
    Simulate(1.0f / 60.0f);
    EXPECT_NEAR(body->linearVelocity().y, 100.0f / 60.0f, 0.15f);
    ASSERT_EQ(g_bounced.size(), 1u);
    EXPECT_EQ(g_bounced[0], body);
    // The corner within a metre of the hit dips; the far ones stay.
    const auto& corners = m_awning->GetCorners();
    EXPECT_LT(corners[0].offset, 0.0f);
    EXPECT_FLOAT_EQ(corners[3].offset, 0.0f);
}

TEST_F(AwningTest, TheBounceSoundsOnlyWhenTheBodyTurnsOutwardsAndOnceWhileItGoes)
{
    pp::RigidDynamic* body = MakeFreeBody(pp::Vec3{0.0f, 2.2f, 0.0f});
    body->setLinearVelocity(pp::Vec3{0.0f, -1.0f, 0.0f});
    m_awning->Update(1.0f / 60.0f);
    EXPECT_EQ(m_awning->GetBounceSounds(), 0);
    body->clearForces();
    body->setLinearVelocity(pp::Vec3{0.0f, 1.0f, 0.0f});
    m_awning->Update(1.0f / 60.0f);
    EXPECT_EQ(m_awning->GetBounceSounds(), 1);
    for (int i = 0; i < 3; ++i)
        m_awning->Update(1.0f / 60.0f);
    EXPECT_EQ(m_awning->GetBounceSounds(), 1);
    body->clearForces();
}

TEST_F(AwningTest, WithoutStrikesTheWobbleDiesByFivePercentAStep)
{
    m_awning->DeflectJoints(1.0f, pp::Vec3{1.0f, 2.05f, 1.0f});
    const float start = m_awning->GetCorners()[0].amplitude;
    EXPECT_NEAR(start, 0.3f, 1e-5f);
    for (int i = 0; i < 60; ++i)
        m_awning->Update(1.0f / 60.0f);
    EXPECT_NEAR(m_awning->GetCorners()[0].amplitude, start * std::pow(0.95f, 60.0f), 1e-5f);
}

TEST_F(AwningTest, AStaticBodyBendsTheCanvasButIsNeitherPushedNorTold)
{
    pp::RigidStatic* wall = m_physics->createRigidStatic(pp::Transform(pp::Vec3{0.5f, 2.2f, 0.5f}));
    pp::Shape* shape = wall->createShape(pp::BoxGeometry{pp::Vec3{0.1f, 0.1f, 0.1f}}, *m_context.defaultMaterial);
    shape->setQueryFilterData(pp::FilterData{0x4, 0, 0, 0});
    m_context.scene->addActor(*wall);
    m_actors.push_back(wall);
    m_awning->Update(1.0f / 60.0f);
    EXPECT_TRUE(g_bounced.empty());
    float deepest = 0.0f;
    for (const Awning::Corner& c : m_awning->GetCorners())
        deepest = std::min(deepest, c.offset);
    EXPECT_LT(deepest, 0.0f);
}

// An awning set down away from the world's origin dips the corner nearest
// the strike: the corners' rest positions are its model's, and the impact
// is measured in its own space.
TEST_F(AwningTest, AnAwningAwayFromTheOriginDipsTheCornerNearestTheStrike)
{
    worldtest::TestSpec spec;
    spec.name = "ST_AwningAway";
    spec.factoryType = "Awning";
    spec.body = false;
    spec.extra = m_extra.c_str();
    auto* away = dynamic_cast<Awning*>(
        DynamicObject::CreateFromSpecification(m_objects->Register(spec), pp::Transform(pp::Vec3{5.0f, 0.0f, 0.0f})));
    ASSERT_NE(away, nullptr);
    // Over its "TOP_RIGHT" corner's quarter: (0.5, 0.5) of the awning.
    pp::RigidDynamic* body = MakeFreeBody(pp::Vec3{5.5f, 2.15f, 0.5f});
    away->Update(1.0f / 60.0f);
    const auto& corners = away->GetCorners();
    EXPECT_LT(corners[0].offset, -0.05f);
    EXPECT_FLOAT_EQ(corners[3].offset, 0.0f);
    EXPECT_FLOAT_EQ(corners[4].offset, 0.0f);
    body->clearForces();
}

} // namespace
