// What the world asks of the Tumbo reaches the Tumbo itself in the running
// game, headless: an object thrown hard at it angers it (its face shows the
// anger) and, at full anger, sends it to hit the object; a push over time
// moves its body; a ball flying at it is watched and kept out of its senses
// until the ball goes.

#include "AIDirector.h"
#include "AIRoutine.h"
#include "Character/CharacterEntity.h"
#include "Character/Tumbo/Emotion/Emotion.h"
#include "Character/Tumbo/Emotion/EmotionManager_Tumbo.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboRadar.h"
#include "Core/GameFlags.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "FlowManager.h"
#include "GameTumboWiring.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "Projectile/ProjectileComponent.h"
#include "Projectile/ProjectileTarget.h"
#include "PhysXUtils.h"

#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

namespace pp = platform::physics;

struct LinkGame {
    tavtest::HeadlessGame game{{.pixelWidth = 320, .pixelHeight = 240, .overlay = false}};
    Tumbo* tumbo = nullptr;
    AIDirector* director = nullptr;

    bool Start()
    {
        game.Launch();
        if (!tavtest::StepUntilMainGame(game.Driver(), 5000))
            return false;
        FlowManager::Clear();
        GameFlags::SetWorldPaused(false);
        game.Driver().Step(60);
        tumbo = GameTumboWiring::GetTumbo();
        director = AIDirector::Of(tumbo);
        return director != nullptr;
    }
    QMP::Vector3 Hip() const { return tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(); }
    // The Tumbo's facing on the ground.
    QMP::Vector3 Facing() const
    {
        const QMP::Vector3 f = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        const float length = std::hypot(f.x, f.z);
        return length > 0.0f ? QMP::Vector3(f.x / length, 0.0f, f.z / length, 0.0f) : QMP::Vector3(0, 0, 1, 0);
    }
};

pp::RigidDynamic* Body(DynamicObject* object)
{
    pp::RigidActor* actor = object && object->GetPhysics() ? object->GetPhysics()->GetRootActor() : nullptr;
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
}

// Throws the object from `from` at the Tumbo's hips at `speed`.
void ThrowAtHips(LinkGame& run, DynamicObject* object, const QMP::Vector3& from, float speed)
{
    pp::RigidDynamic* body = Body(object);
    ASSERT_NE(body, nullptr);
    const QMP::Vector3 hip = run.Hip();
    const float dx = hip.x - from.x, dy = hip.y + 0.1f - from.y, dz = hip.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    body->setGlobalPose(pp::Transform{pp::Vec3{from.x, from.y, from.z}}, true);
    body->setLinearVelocity(pp::Vec3{dx / length * speed, dy / length * speed, dz / length * speed}, true);
}

// Throws the object from `from` in an arc that falls through `to`, at
// `horizontal` m/s across the ground.
void Lob(DynamicObject* object, const QMP::Vector3& from, const QMP::Vector3& to, float horizontal)
{
    pp::RigidDynamic* body = Body(object);
    ASSERT_NE(body, nullptr);
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float distance = std::hypot(dx, dz);
    const float t = distance / horizontal;
    const float g = PhysXUtils::GetGravityY();
    const float vy = (to.y - from.y - 0.5f * g * t * t) / t;
    body->setGlobalPose(pp::Transform{pp::Vec3{from.x, from.y, from.z}}, true);
    body->setLinearVelocity(pp::Vec3{dx / distance * horizontal, vy, dz / distance * horizontal}, true);
}

// The first shape of the object's root actor.
const pp::Shape* FirstShape(DynamicObject* object)
{
    pp::RigidDynamic* body = Body(object);
    pp::Shape* shape = nullptr;
    return body && body->getShapes(std::span<pp::Shape*>(&shape, 1)) == 1u ? shape : nullptr;
}

TEST(PlayerLinkGameTest, ACrateThrownHardAtTheTumboAngersItsFaceAndAtFullAngerItGoesToHitTheCrate)
{
    LinkGame run;
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    EmotionManager_Tumbo& emotions = run.tumbo->GetEmotions();
    ASSERT_EQ(emotions.GetEmotionLevel(kEmotionAnger), 0.0f);
    const QMP::Vector3 hip = run.Hip();
    const QMP::Vector3 side(hip.x + 2.0f, hip.y + 0.2f, hip.z);
    const float at[3] = {side.x, side.y, side.z};
    DynamicObject* crate = DynamicObject::CreateFromSpecification("Media/Objects/Crate/Crate.spec", at, nullptr);
    ASSERT_NE(crate, nullptr);
    ThrowAtHips(run, crate, side, 8.0f);
    float angriest = 0.0f;
    bool faceAngry = false;
    for (int i = 0; i < 45; ++i) {
        run.game.Driver().Step(1);
        angriest = std::max(angriest, emotions.GetEmotionLevel(kEmotionAnger));
        faceAngry = faceAngry || emotions.GetCurrentEmotion() == kEmotionAnger;
    }
    // One blow: angered by its share, and the face shows anger.
    EXPECT_GE(angriest, 0.2f);
    EXPECT_LE(angriest, 1.0f);
    EXPECT_TRUE(faceAngry);
    // Not yet full: it does not go for the crate.
    EXPECT_NE(run.director->GetCurrentRoutineKind(), RoutineKind::kHitDynamicObject);

    // A crate that angers the Tumbo when it strikes it, thrown again at the
    // angry Tumbo: it goes to hit it.
    auto* spec = const_cast<DynamicObjectSpecification*>(crate->GetSpecification());
    ASSERT_NE(spec, nullptr);
    const HittableData kept = spec->hittable;
    spec->hittable.isHittable = true;
    spec->hittable.collisionAngersTumbo = true;
    run.game.Driver().Step(90);
    const QMP::Vector3 again = run.Hip();
    const QMP::Vector3 from(again.x - 2.0f, again.y + 0.2f, again.z);
    EmotionStimulus rage;
    rage.amount = 1.0f;
    emotions.ApplyStimulus(kEmotionAnger, rage);
    ThrowAtHips(run, crate, from, 8.0f);
    // Knocked over by the blow, it gets up first.
    bool hitting = false;
    for (int i = 0; i < 900 && !hitting; ++i) {
        run.game.Driver().Step(1);
        hitting = run.director->GetCurrentRoutineKind() == RoutineKind::kHitDynamicObject;
    }
    spec->hittable = kept;
    ASSERT_TRUE(hitting);
    const AIRoutine* routine = run.director->GetRoutine(RoutineKind::kHitDynamicObject);
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(routine->GetTargetObject(), crate);
    run.director->RequestStopCurrentRoutine();
    run.game.Driver().Step(5);
    DynamicObject::Delete(crate);
    run.game.Driver().Step(2);
    run.game.App().Terminate();
}

TEST(PlayerLinkGameTest, APushOverTimeMovesTheTumbosBodyAlongItAndABrokenPushIsRefused)
{
    LinkGame run;
    ASSERT_TRUE(run.Start());
    ProjectileTarget* target = ProjectileComponent::GetWorldTarget();
    ASSERT_NE(target, nullptr);
    const uint32_t queued = run.tumbo->GetQueuedImpulseCount();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    target->ApplyImpulseOverTime(QMP::Vector3(nan, 0.0f, 0.0f), 3.0f, 3.0f, -1);
    target->ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), nan, 3.0f, -1);
    EXPECT_EQ(run.tumbo->GetQueuedImpulseCount(), queued);
    // Sideways to the way it faces.
    const QMP::Vector3 facing = run.Facing();
    const QMP::Vector3 across(facing.z, 0.0f, -facing.x, 0.0f);
    const QMP::Vector3 before = run.Hip();
    target->ApplyImpulseOverTime(across, 3.0f, 3.0f, -1);
    EXPECT_EQ(run.tumbo->GetQueuedImpulseCount(), queued + 1);
    float along = 0.0f;
    for (int i = 0; i < 40; ++i) {
        run.game.Driver().Step(1);
        const QMP::Vector3 now = run.Hip();
        along = std::max(along, (now.x - before.x) * across.x + (now.z - before.z) * across.z);
    }
    // Pushed a good way along the push; the push has run its course.
    EXPECT_GT(along, 0.3f);
    run.game.Driver().Step(40);
    EXPECT_EQ(run.tumbo->GetQueuedImpulseCount(), queued);
    run.game.App().Terminate();
}

TEST(PlayerLinkGameTest, ABallFlyingAtTheTumboIsWatchedAndKeptOutOfItsSensesUntilItGoes)
{
    LinkGame run;
    ASSERT_TRUE(run.Start());
    InterestDirector_Tumbo& interests = run.tumbo->GetInterests();
    const int32_t standing = interests.GetCount();
    const QMP::Vector3 hip = run.Hip();
    const QMP::Vector3 facing = run.Facing();
    const QMP::Vector3 from(hip.x + facing.x * 5.0f, hip.y + 0.6f, hip.z + facing.z * 5.0f);
    const float at[3] = {from.x, from.y, from.z};
    DynamicObject* ball =
        DynamicObject::CreateFromSpecification("Media/Objects/Fluff/Ball/TennisBall/TennisBall.spec", at, nullptr);
    ASSERT_NE(ball, nullptr);
    const pp::Shape* shape = FirstShape(ball);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->queryFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    const QMP::Vector3 root = run.tumbo->GetRootPosition();
    Lob(ball, from, QMP::Vector3(root.x, root.y + 1.0f, root.z), 5.0f);
    auto* component = new ProjectileComponent(ball, nullptr, QMP::Vector3(0.0f, 1.0f, 0.0f));
    // Its interest is the Tumbo's; the radar ignores it and it cannot be
    // grabbed while it flies.
    EXPECT_EQ(interests.GetCount(), standing + 1);
    EXPECT_NE(shape->queryFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    EXPECT_NE(shape->simulationFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    bool watched = false;
    for (int i = 0; i < 60 && !watched; ++i) {
        run.game.Driver().Step(1);
        const Interest* current = interests.GetCurrentInterest();
        watched = current && current->GetType() == kInterestProjectile && current->GetSubject() == component;
    }
    EXPECT_TRUE(watched) << "the Tumbo never looked at the ball";
    // Its head turned to the ball: the head target lies toward it.
    const QMP::Vector3 head = interests.GetHeadTarget();
    const QMP::Vector3 now = run.Hip();
    EXPECT_GT((head.x - now.x) * facing.x + (head.z - now.z) * facing.z, 0.0f);
    delete component;
    EXPECT_EQ(interests.GetCount(), standing);
    EXPECT_EQ(shape->queryFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    EXPECT_EQ(shape->simulationFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    DynamicObject::Delete(ball);
    run.game.Driver().Step(2);
    run.game.App().Terminate();
}

} // namespace
