/*
 * Tests the dummy on three levels: its data table, the static functions that limit pushes and pick
 * tilt and direction, and whole dummies moved by hand or by physics steps. The fixture writes a
 * small table to a temporary folder and loads it before each test, so the expected numbers come
 * from those records or from the built-in defaults. Tests that need a body make one with
 * MakeDummy, then set its pose or velocity directly before they call the dummy or step the world.
 */
#include "TrainingFixture.h"

#include "Dummy/Dummy.h"

#include "DynamicObject/HintsComponent.h"

#include <cmath>

namespace {

using namespace trainingtest;

constexpr float kPi = 3.14159265f;

// A 0.6 x 1.2 x 0.6 m standing body.
constexpr const char* kDummyBody =
    R"({"Name": "DummyBody", "Joints": [], "Shapes": [{"Name": "COL_Body", "Type": "box", "Position": [0, 60, 0], "Size": [60, 120, 60]}]})";

class DummyTest : public TrainingTest {
protected:
    void SetUp() override
    {
        TrainingTest::SetUp();
        // The tests address these records by position, so their order matters. The second and
        // third leave out most fields to bring out the defaults, and the third's zero weight must
        // not be taken over.
        worldtest::WriteFile(m_temp.Path(), Dummy::kGlobalDataPath, R"({"Dummies": [
          {"ShopID": "dummy_wooden", "AxisAccelValues": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18],
           "PunchRadius": 0.35, "DummyHeight": 1.4, "HitConeAngle": 90, "UnlockableItemName": "dummy1"},
          {"ShopID": "dummy_heavy", "DummyWeight": 2.0},
          {"ShopID": "dummy_zero", "DummyWeight": 0}]})");
        Dummy::LoadGlobalData();
    }
    void TearDown() override
    {
        Dummy::UnloadGlobalData();
        TrainingTest::TearDown();
    }
    Dummy* MakeDummy(const char* shopId = "dummy_wooden", pp::Vec3 at = {})
    {
        // The cast gives null when the factory returns nothing or another type, which is why the
        // tests check the pointer before they use it.
        return dynamic_cast<Dummy*>(
            Make("ST_Dummy", "Dummy", kDummyBody, R"({"DummyBody": {"Density": 40}})", "", shopId, at));
    }
};

TEST_F(DummyTest, TheTableReadsItsRecordsAndRefusesAZeroWeight)
{
    ASSERT_EQ(Dummy::GetDataCount(), 3u);
    const DummyData& wooden = *Dummy::GetDataAt(0);
    EXPECT_FLOAT_EQ(wooden.dummyWeight, 0.7f);
    EXPECT_FLOAT_EQ(wooden.hitConeAngle, kPi / 2.0f);
    EXPECT_FLOAT_EQ(wooden.axisAccelValues[15], 16.0f);
    EXPECT_FLOAT_EQ(Dummy::GetDataAt(1)->dummyWeight, 2.0f);
    // A weight of 0 is replaced by the same 0.7 that the first record gets for having none, while
    // the record itself keeps its place in the table.
    EXPECT_FLOAT_EQ(Dummy::GetDataAt(2)->dummyWeight, 0.7f);
    EXPECT_EQ(Dummy::GetDataAt(2)->index, 2);
    // A load that fails must also drop the records of the load before it.
    Dummy::LoadGlobalData("no/such/file.json");
    EXPECT_EQ(Dummy::GetDataCount(), 0u);
}

TEST_F(DummyTest, ADummyFindsItsTypeOrUsesTheBuiltInValues)
{
    Dummy* dummy = MakeDummy();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetTypeIndex(), 0);
    EXPECT_STREQ(dummy->GetProperties().CStr(), "Dummy");
    ASSERT_NE(dummy->GetHintsComponent(), nullptr);
    EXPECT_STREQ(dummy->GetHintsComponent()->GetSpec().assetName.CStr(), "mc_tap");
    // The half extents follow the table, not the shape: 0.35 is PunchRadius and 0.7 is half of
    // DummyHeight 1.4, while the body's box would give 0.3 and 0.6.
    const QMP::Vector3 size = dummy->GetHittableObject()->GetCachedLocalHalfExtents();
    EXPECT_FLOAT_EQ(size.x, 0.35f);
    EXPECT_FLOAT_EQ(size.y, 0.7f);
    Dummy* unknown = MakeDummy("dummy_unknown");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetTypeIndex(), -1);
    EXPECT_FLOAT_EQ(unknown->GetData().dummyWeight, 0.7f);
    EXPECT_GT(unknown->GetData().axisAccelValues[15], 0.0f);
}

TEST_F(DummyTest, PushesAreLimitedByTheWeight)
{
    const float w = 0.7f;
    const struct {
        QMP::Vector3 in;
        // With w = 0.7 the upper limit is 4 / 0.7 = 5.71 and the lower one 1 / 0.7 = 1.43. So 10
        // drops to 5.71, a weak 0.5 rises to 1.43, zero stays zero, and 3 straight up passes
        // unchanged.
        float speed;
    } kCases[] = {{{10.0f, 0.0f, 0.0f}, 4.0f / w}, {{0.0f, 0.0f, 0.5f}, 1.0f / w}, {{0.0f, 0.0f, 0.0f}, 0.0f},
                  {{0.0f, 3.0f, 0.0f}, 3.0f}, {{0.0f, 10.0f, 0.0f}, 4.0f / w}};
    for (const auto& c : kCases)
        EXPECT_NEAR(Dummy::LimitLinearVelocity(c.in, w).magnitude(), c.speed, 1e-4f) << c.in.x << "," << c.in.y;
    // A throw at 45 degrees that would fly 3.26 m is scaled by (2 / w) / 3.26.
    const QMP::Vector3 thrown = Dummy::LimitLinearVelocity(QMP::Vector3{4.0f, 4.0f, 0.0f}, w);
    // The throw's speed of 5.66 is just under the 5.71 limit, so only the range limit acts. The
    // factor is 2.857 / 3.26 = 0.876, which takes x from 4 to about 3.50; with both components
    // scaled, the range falls to about 2.5 m.
    const float range = 4.0f * 2.0f * 4.0f / 9.81f;
    EXPECT_NEAR(thrown.x, 4.0f * (2.0f / w) / range, 1e-4f);
    EXPECT_LT(thrown.x * 2.0f * thrown.y / 9.81f, 2.0f / w);
    EXPECT_NEAR(Dummy::LimitAngularVelocity(QMP::Vector3{0.0f, 10.0f, 0.0f}, w).magnitude(), 4.0f / w, 1e-4f);
    // On the body: a hard push is slowed to the limit.
    Dummy* dummy = MakeDummy();
    ASSERT_NE(dummy, nullptr);
    auto* body = Dynamic(dummy->GetPhysics()->GetRootActor());
    body->setLinearVelocity(pp::Vec3{0.0f, 0.0f, 10.0f});
    dummy->OnForceApplied();
    EXPECT_NEAR(body->linearVelocity().z, 4.0f / w, 1e-3f);
}

TEST_F(DummyTest, TheTiltPicksTheAccelerationAndTheConeBendsTheDirection)
{
    // TiltIndex takes the up axis's y, the cosine of the tilt, so the helper converts from
    // degrees. Large tilts share the last index: 87 and 170 degrees both give 15.
    const auto up = [](float degrees) { return std::cos(degrees * kPi / 180.0f); };
    EXPECT_EQ(DummyHittableObject::TiltIndex(up(0.0f)), 0u);
    EXPECT_EQ(DummyHittableObject::TiltIndex(up(3.0f)), 1u);
    EXPECT_EQ(DummyHittableObject::TiltIndex(up(87.0f)), 15u);
    EXPECT_EQ(DummyHittableObject::TiltIndex(up(170.0f)), 15u);
    const QMP::Vector3 facing{0.0f, 0.0f, 1.0f};
    const auto at = [](float degrees) {
        return QMP::Vector3{std::sin(degrees * kPi / 180.0f), 0.0f, std::cos(degrees * kPi / 180.0f)};
    };
    const auto angleOf = [](const QMP::Vector3& d) { return std::atan2(d.x, d.z) * 180.0f / kPi; };
    // A cone of 90 degrees reaches 45 to either side of the facing. A direction at 30 is inside
    // and kept, and one at 60 is bent to the edge at 45, but one from behind at 150 passes
    // unchanged.
    EXPECT_NEAR(angleOf(DummyHittableObject::ConeDirection(at(30.0f), facing, kPi / 2.0f)), 30.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(angleOf(DummyHittableObject::ConeDirection(at(60.0f), facing, kPi / 2.0f))), 45.0f, 1e-3f);
    // The product checks size and side at once: -45 times -60 is +2700, whereas a result bent to
    // the wrong side would give -2700.
    EXPECT_NEAR(angleOf(DummyHittableObject::ConeDirection(at(-60.0f), facing, kPi / 2.0f)) *
                    angleOf(at(-60.0f)),
                45.0f * 60.0f, 1e-1f);
    EXPECT_NEAR(angleOf(DummyHittableObject::ConeDirection(at(150.0f), facing, kPi / 2.0f)), 150.0f, 1e-3f);
}

TEST_F(DummyTest, AStepOfNoTimeChangesNothingAndAnUpdateTracksTheUpAxis)
{
    Dummy* dummy = MakeDummy();
    ASSERT_NE(dummy, nullptr);
    dummy->Update(0.02f);
    const QMP::Vector3 rate = dummy->GetUpAxisRate();
    // A rate is a change divided by time, so a zero step must keep the last rate instead of
    // dividing by zero.
    dummy->Update(0.0f);
    EXPECT_EQ(dummy->GetUpAxisRate().y, rate.y);
    EXPECT_TRUE(std::isfinite(dummy->GetUpAxisRate().y));
    EXPECT_NEAR(dummy->GetUpAxis().y, 1.0f, 1e-5f);
    dummy->Update(0.02f);
    EXPECT_NEAR(dummy->GetUpAxisRate().y, 0.0f, 1e-4f);
}

TEST_F(DummyTest, ATiltedDummyIsPredictedToSwingBackUpright)
{
    Dummy* dummy = MakeDummy();
    ASSERT_NE(dummy, nullptr);
    auto* body = Dynamic(dummy->GetPhysics()->GetRootActor());
    body->setGlobalPose(pp::Transform(pp::Vec3{}, pp::Quat::fromAxisAngle(pp::Vec3{0.0f, 0.0f, 1.0f}, 0.5f)));
    dummy->Update(0.02f);
    // The pose is set by hand, so the first update sees a jump from upright. The second finds the
    // pose unchanged, and the jump no longer counts as a turning rate when the prediction starts.
    dummy->Update(0.02f);
    auto* hittable = static_cast<DummyHittableObject*>(dummy->GetHittableObject());
    hittable->UpdateMotion(1.0f / 30.0f);
    ASSERT_EQ(hittable->GetPrediction().GetCount(), 90u);
    const float first = hittable->GetPrediction()[0].frame[1].y;
    float best = first;
    for (const DummyPredictionStep& step : hittable->GetPrediction())
        best = std::max(best, step.frame[1].y);
    EXPECT_GT(best, first + 0.05f);
    // The target point is three quarters of a metre up the predicted body.
    const QMP::Vector3 target = hittable->GetTargetPoint(0);
    const QMP::Vector3 centre = hittable->GetCentreOfMass();
    // The target lies along the body's up axis, so its height over the mass centre shrinks with
    // that axis's y as the dummy leans.
    EXPECT_NEAR(target.y - centre.y, 0.75f * first, 1e-4f);
}

TEST_F(DummyTest, ADestroyedDummyLeavesTheRoutinesCandidates)
{
    Dummy* dummy = MakeDummy();
    Dummy* other = MakeDummy();
    ASSERT_NE(dummy, nullptr);
    ASSERT_EQ(g_answers.dummies.size(), 2u);
    // Both ways of removing a dummy are covered: Destroy for the first one, Delete for the other.
    EXPECT_EQ(dummy->Destroy(1), 1);
    ASSERT_EQ(g_answers.dummies.size(), 1u);
    EXPECT_EQ(g_answers.dummies[0], other);
    DynamicObject::Delete(other);
    EXPECT_TRUE(g_answers.dummies.empty());
}

TEST_F(DummyTest, APushedDummyOnTheFloorRocksBackUpright)
{
    AddFloor();
    Dummy* dummy = MakeDummy();
    ASSERT_NE(dummy, nullptr);
    // Half a second to settle on the floor before the push.
    for (int i = 0; i < 30; ++i)
        Step(1.0f / 60.0f);
    auto* body = Dynamic(dummy->GetPhysics()->GetRootActor());
    // Rocking on its bottom edge at -x, too gently to fall over.
    body->setAngularVelocity(pp::Vec3{0.0f, 0.0f, 1.2f});
    // This matches the spin about the edge: the centre is 0.3 m across and 0.6 m above it, so 1.2
    // rad/s gives -1.2 * 0.6 = -0.72 and 1.2 * 0.3 = 0.36. Change one velocity and the other must
    // follow, or the edge would slide or lift.
    body->setLinearVelocity(pp::Vec3{-0.72f, 0.36f, 0.0f});
    float lowest = 1.0f;
    for (int i = 0; i < 300; ++i) {
        Step(1.0f / 60.0f);
        lowest = std::min(lowest, dummy->GetUpAxis().y);
    }
    // The lean must pass about 5.7 degrees (cosine 0.995) at some point, which proves that the
    // push moved the dummy; after five seconds it must be within about 8 degrees of upright.
    EXPECT_LT(lowest, 0.995f);
    EXPECT_GT(dummy->GetUpAxis().y, 0.99f);
}

} // namespace
