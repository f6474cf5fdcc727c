// Projectile components: the prediction, the spawn filter, the list, the
// contact's push and bounce, the reaction step and the aim, against a
// recording character. No scene: gravity is 0, so balls fly straight.

#include "Projectile/ProjectileComponent.h"

#include "Projectile/DeflectData.h"
#include "RecordingProjectileTarget.h"
#include "TestObjects.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"

#include "TavFile.h"
#include "TavRandom.h"
#include "TempDir.h"

#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace pp = platform::physics;
using worldtest::RecordingProjectileTarget;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The deflect minigame's side: counts the hits (with the last kind) and the
// balls that passed.
class CountingDeflectTarget final : public ProjectileComponent::DeflectTarget {
public:
    // Overwrites the kind at each hit, so a test that expects a single hit checks the count as
    // well.
    void OnProjectileHit(ProjectileComponent*, int32_t deflectKind) override
    {
        ++hits;
        kind = deflectKind;
    }
    void OnProjectileFinished(ProjectileComponent*) override { ++finished; }
    int hits = 0;
    int32_t kind = 0;
    int finished = 0;
};

// Sets up a file system in a temporary directory, one ball and a recording character. Nothing
// steps a simulation: tests place the balls, raise the contact flag and call Update themselves.
class ProjectileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        objects = std::make_unique<worldtest::TestObjects>(temp.Path());
        // The deflect tables are static, so a grid written by one test would otherwise still be
        // there in the next.
        DeflectData::Reset();
        // Character at the origin facing +z; hip at 1 m, upper spine 1.4 m.
        character.trackerPosition[0] = QMP::Vector3(0.0f, 1.0f, 0.0f);
        character.trackerPosition[1] = QMP::Vector3(0.0f, 1.4f, 0.0f);
        ball = NewBall();
    }
    void TearDown() override
    {
        // Each pass removes the head's ball with all its components, so the head changes until the
        // list is empty. This comes before objects.reset(), while the balls that the components
        // point to still exist.
        while (ProjectileComponent* component = ProjectileComponent::GetHead())
            ProjectileComponent::DestroyAllFor(component->GetBall());
        // The game, the minigame target and the random source are static hooks. The target is a
        // member of this fixture, so a hook left set would point at a destroyed object.
        ProjectileComponent::SetGame(nullptr);
        ProjectileComponent::SetDeflectTarget(nullptr);
        ProjectileComponent::SetRandomSource(nullptr);
        DeflectData::Reset();
        objects.reset();
        TavFile::ShutdownFileSystem();
    }

    DynamicObject* NewBall()
    {
        worldtest::TestSpec spec;
        // Cycles through four names, so a fifth object would share its name with the first.
        spec.name = names[made % 4];
        ++made;
        return objects->Add(spec);
    }
    static pp::RigidDynamic* Body(DynamicObject* object)
    {
        // An unchecked cast: the object's root actor has to be a dynamic body.
        return static_cast<pp::RigidDynamic*>(object->GetPhysics()->GetRootActor());
    }
    // The ball's centre at p, flying at v.
    void Place(DynamicObject* object, QMP::Vector3 p, QMP::Vector3 v)
    {
        pp::RigidDynamic* body = Body(object);
        // The body is positioned by its origin while tests think in centres, so the offset is
        // taken off first: with an offset of 0.1 in y, a centre at height 1 puts the origin at
        // 0.9. The offset is not rotated, so this is exact for an unrotated body.
        const pp::Vec3 offset = body->cMassLocalPose().p;
        worldtest::TestObjects::SetPosition(object, p.x - offset.x, p.y - offset.y, p.z - offset.z);
        body->setLinearVelocity(pp::Vec3(v.x, v.y, v.z), false);
    }
    // The ball is placed first, so the component is created with the ball already in position and
    // moving. The pointer returned needs no owner in the test: DestroyAllFor, a delete or
    // TearDown's loop over the list ends it.
    ProjectileComponent* Fire(QMP::Vector3 from, QMP::Vector3 v, QMP::Vector3 offset = {0.0f, 1.0f, 0.0f})
    {
        Place(ball, from, v);
        return new ProjectileComponent(ball, &character, offset);
    }
    // The squared diagonal of the ball's world bounds, left squared because the allowed miss is
    // worked out from it as sqrt(size + 0.5).
    float BoundsSizeSquared() const
    {
        const pp::Bounds b = Body(ball)->worldBounds();
        const pp::Vec3 e = b.maximum - b.minimum;
        return e.x * e.x + e.y * e.y + e.z * e.z;
    }
    static float Speed(DynamicObject* object)
    {
        return Body(object)->linearVelocity().length();
    }
    // A Normal grid whose contact comes `time` after the move's start, with
    // forward heights 0.5, 1.0, 1.5 and columns at 0.6 (across), 0, -0.6.
    static void SetGrid(int32_t kind, float time)
    {
        // The two arrays are laid out differently. Samples go up one height every three entries,
        // with the forward column at 1, 4 and 7; angles hold three entries for one column before
        // the next begins.
        DeflectContactGrid& grid = DeflectData::GetGridForWriting(kind);
        grid.contactTime = time;
        grid.samples[1].y = 0.5f;
        grid.samples[4].y = 1.0f;
        grid.samples[7].y = 1.5f;
        for (int i = 0; i < 3; ++i) {
            grid.angles[i] = 0.6f;
            grid.angles[3 + i] = 0.0f;
            grid.angles[6 + i] = -0.6f;
        }
    }

    tavtest::TempDir temp;
    std::unique_ptr<worldtest::TestObjects> objects;
    RecordingProjectileTarget character;
    CountingDeflectTarget deflect;
    DynamicObject* ball = nullptr;
    int made = 0;
    const char* names[4] = {"ST_BallA", "ST_BallB", "ST_BallC", "ST_BallD"};
};

// ---- Prediction

TEST_F(ProjectileTest, NoHorizontalSpeedGivesNoPredictionNoReactionButAContactStillPushes)
{
    // With a contact time of 10 s and both sides accepted, a reaction would be due at once. What
    // holds it back is the missing prediction.
    SetGrid(kDeflectNormal, 10.0f);
    character.handledRequests = {"DeflectLeft", "DeflectRight"};
    ProjectileComponent* component = Fire({0.0f, 3.0f, 0.5f}, {0.0f, -2.0f, 0.0f});
    for (int i = 0; i < 3; ++i) {
        component->Update(kDt);
        // Exactly -1 marks no prediction, in both the filtered and the raw time.
        EXPECT_EQ(component->timeToTarget, -1.0f);
        EXPECT_EQ(component->rawTimeToTarget, -1.0f);
    }
    EXPECT_TRUE(character.requests.empty());
    EXPECT_TRUE(character.parameterWrites.empty());
    // The tests raise the flag that a physical contact would raise, and the next Update acts on
    // it.
    component->contact = true;
    component->Update(kDt);
    ASSERT_EQ(character.pushes.size(), 1u);
    EXPECT_EQ(character.requests, (std::vector<std::string>{"React"}));
    EXPECT_FALSE(component->tracking);
}

TEST_F(ProjectileTest, APredictedMissKeepsOnlyTheRawTime)
{
    // Flying parallel to the line through the target, wide of it by a bit
    // more than the allowed miss.
    const float wide = std::sqrt(BoundsSizeSquared() + 0.5f) + 0.05f;
    // The wide distance is 5 cm beyond the allowance, so the ball is judged a miss however close
    // it comes along z.
    ProjectileComponent* component = Fire({wide, 1.0f, 5.0f}, {0.0f, 0.0f, -5.0f});
    component->Update(kDt);
    EXPECT_EQ(component->timeToTarget, -1.0f);
    const float first = component->rawTimeToTarget;
    // The raw time is the straight distance to the target over the speed, not the time to the
    // closest point. For a ball 1 m wide it would be sqrt(26) / 5 = 1.02 s instead of 1 s.
    EXPECT_NEAR(first, std::hypot(wide, 5.0f) / 5.0f, 1e-4f);
    Place(ball, {wide, 1.0f, 4.0f}, {0.0f, 0.0f, -5.0f});
    component->Update(kDt);
    EXPECT_EQ(component->timeToTarget, -1.0f);
    // The raw time keeps falling for a ball that misses, while the filtered time stays at -1.
    EXPECT_LT(component->rawTimeToTarget, first);
    // Just inside the allowance the ball is on course.
    const float inside = std::sqrt(BoundsSizeSquared() + 0.5f) - 0.05f;
    Place(ball, {inside, 1.0f, 4.0f}, {0.0f, 0.0f, -5.0f});
    component->Update(kDt);
    // On course the two times agree, and the same component recovers from an earlier miss without
    // being created again.
    EXPECT_NEAR(component->timeToTarget, component->rawTimeToTarget, 1e-6f);
    EXPECT_GT(component->timeToTarget, 0.0f);
}

TEST_F(ProjectileTest, TheSpawnBitGoesTwoUpdatesAfterCreation)
{
    // Read before the component exists, because creating it sets the lowest bit of word0.
    const pp::FilterData before = [&] {
        std::array<pp::Shape*, 4> shapes{};
        Body(ball)->getShapes(shapes);
        return shapes[0]->simulationFilterData();
    }();
    ProjectileComponent* component = Fire({0.0f, 1.0f, 5.0f}, {0.0f, 0.0f, -5.0f});
    // Reads the shape anew at each call, since the component changes the filter data on the body
    // between the checks.
    auto word0 = [&] {
        std::array<pp::Shape*, 4> shapes{};
        const uint32_t count = Body(ball)->getShapes(shapes);
        EXPECT_GE(count, 1u);
        return shapes[0]->simulationFilterData().word0;
    };
    EXPECT_EQ(word0() & 1u, 1u);
    component->Update(kDt);
    EXPECT_EQ(word0() & 1u, 1u) << "the first update counts";
    component->Update(kDt);
    // The lowest bit is masked out of the earlier value too, so the check holds whether or not the
    // ball had it set before.
    EXPECT_EQ(word0(), before.word0 & ~1u) << "cleared, other bits kept";
    component->Update(kDt);
    EXPECT_EQ(word0(), before.word0 & ~1u);
}

TEST_F(ProjectileTest, DestroyingABallRemovesEveryComponentOfIt)
{
    // The other ball's component sits between the two of the first ball, so the removal has to
    // step over one that stays and go on.
    DynamicObject* other = NewBall();
    new ProjectileComponent(ball, &character, {});
    new ProjectileComponent(other, &character, {});
    new ProjectileComponent(ball, &character, {});
    EXPECT_EQ(ProjectileComponent::GetCount(), 3);
    // One interest per component, not per ball, and it is given back when the component goes.
    EXPECT_EQ(character.liveInterests, 3);
    EXPECT_EQ(ProjectileComponent::FindByActor(Body(other))->GetBall(), other);
    ProjectileComponent::DestroyAllFor(ball);
    EXPECT_EQ(ProjectileComponent::GetCount(), 1);
    EXPECT_EQ(ProjectileComponent::GetHead()->GetBall(), other);
    // A removed ball can no longer be found by its actor, even though the actor itself still
    // exists.
    EXPECT_EQ(ProjectileComponent::FindByActor(Body(ball)), nullptr);
    EXPECT_EQ(character.liveInterests, 1);
    EXPECT_EQ(character.radarTracked, 1);
    EXPECT_EQ(character.interestPriorities[0], 1000.0f);
    // Deleting the ball itself takes its component along.
    DynamicObject::Delete(other);
    EXPECT_EQ(ProjectileComponent::GetCount(), 0);
}

TEST_F(ProjectileTest, AnOwnersListHoldsItsBallsUntilTheyGo)
{
    // Deleting a component unlinks it from this list, so the list has to outlive the components
    // that were put into it.
    ProjectileOwnerList list;
    DynamicObject* gun = NewBall();
    auto* a = new ProjectileComponent(ball, &character, {});
    auto* b = new ProjectileComponent(NewBall(), &character, {});
    a->SetOwner(gun, &list);
    b->SetOwner(gun, &list);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(a->GetOwner(), gun);
    delete a;
    EXPECT_EQ(list.count, 1);
    // Removing the first of two has to move the head and leave the tail, so both now point at the
    // one that remains.
    EXPECT_EQ(list.head, b);
    EXPECT_EQ(list.tail, b);
    delete b;
    EXPECT_EQ(list.head, nullptr);
}

// ---- Contact: push and bounce

TEST_F(ProjectileTest, ThePushWeakensWithAGoodDeflectionAndGrowsWithMass)
{
    struct Case {
        float mass;
        bool committed;
        float strength;
        float push;
    };
    // The push m runs from 0.22 at mass 2 to 0.35 at mass 20 and is clamped beyond: mass 11 is
    // half-way, 0.22 + 0.065 = 0.285. A committed deflection then moves it towards 0.15 by its
    // strength: 0.22 - 0.07 * 0.5 = 0.185. Without a commitment the strength is ignored, as the
    // fourth case shows with 0.5.
    const Case cases[] = {
        {2.0f, false, 1.0f, 0.22f},           // not deflected: the full push
        {20.0f, false, 1.0f, 0.35f},          // heavy
        {40.0f, false, 1.0f, 0.35f},          // clamped
        {11.0f, false, 0.5f, 0.285f},         // half-way in mass
        {2.0f, true, 0.5f, 0.22f - 0.035f},   // half a deflection: m + (0.15 - m) / 2
        {20.0f, true, -1.0f, 0.35f},          // strength below 0 counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mass);
        character.pushes.clear();
        ProjectileComponent* component = Fire({0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, -4.0f});
        Body(ball)->setMass(c.mass);
        // One update without contact, so the component has followed the ball in flight before it
        // is hit.
        component->Update(kDt);
        component->committed = c.committed;
        component->strength = c.strength;
        component->contact = true;
        component->Update(kDt);
        ASSERT_EQ(character.pushes.size(), 1u);
        EXPECT_NEAR(character.pushes[0].strength, c.push, 1e-5f);
        EXPECT_EQ(character.pushes[0].rate, 10.0f);
        EXPECT_EQ(character.pushes[0].bodyPart, -1);
        // The direction carries the velocity itself and is not normalised, hence -4 and not -1.
        EXPECT_NEAR(character.pushes[0].direction.z, -4.0f, 1e-5f) << "along the expected velocity";
        // Without this the next case would put a second component on the same ball, and both would
        // take part.
        ProjectileComponent::DestroyAllFor(ball);
    }
    // A full deflection does not push.
    character.pushes.clear();
    // The strength keeps its starting value, which counts as a full deflection. The contact also
    // falls into the first update here, with no flight before it.
    ProjectileComponent* component = Fire({0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, -4.0f});
    component->committed = true;
    component->contact = true;
    component->Update(kDt);
    EXPECT_TRUE(character.pushes.empty());
}

TEST_F(ProjectileTest, TheBounceSpeedFollowsMassStrengthAndIncomingSpeed)
{
    struct Case {
        float mass;
        float strength;
        float speed;
        float expected;
    };
    // The speed cap is 3 + 7 * (20 - mass) / 18 with the fraction held to 0..1, so 10 at mass 2
    // and 3 from mass 20 up. Strength 0 also brings the cap down to 3. The ball leaves at the
    // lower of its incoming speed and the cap, but not below 2: mass 2 at 12 gives 10, at 6 gives
    // 6, at 1.5 gives 2.
    const Case cases[] = {
        {20.0f, 1.0f, 12.0f, 3.0f}, {30.0f, 1.0f, 12.0f, 3.0f}, {2.0f, 1.0f, 12.0f, 10.0f},
        {2.0f, 1.0f, 6.0f, 6.0f},   {2.0f, 0.0f, 12.0f, 3.0f},  {2.0f, 1.0f, 1.5f, 2.0f},
        {30.0f, 1.0f, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mass << " " << c.strength << " " << c.speed);
        // At the height of the upper spine but off to the side and in front, so there is a clear
        // direction away from it.
        ProjectileComponent* component = Fire({0.5f, 1.4f, 0.5f}, {0.0f, 0.0f, -c.speed});
        Body(ball)->setMass(c.mass);
        component->Update(kDt);
        component->committed = true;
        component->strength = c.strength;
        component->contact = true;
        component->Update(kDt);
        // Checks the speed alone; the direction has its own test below.
        EXPECT_NEAR(Speed(ball), c.expected, 1e-4f);
        ProjectileComponent::DestroyAllFor(ball);
    }
}

TEST_F(ProjectileTest, TheBounceLeavesAwayFromTheSpineAndAZeroDirectionGoesToPlusX)
{
    // Straight in front of the upper spine: x is raised to 0.3.
    ProjectileComponent* component = Fire({0.0f, 1.4f, 0.5f}, {0.0f, 0.0f, -5.0f});
    component->Update(kDt);
    // Saved before the contact, because the bounce moves the ball on from this position and not
    // from where the body was placed.
    const QMP::Vector3 before = component->GetPreviousPosition();
    component->committed = true;
    component->contact = true;
    component->Update(kDt);
    pp::Vec3 v = Body(ball)->linearVelocity();
    // The ball is straight ahead, so the direction is (0, 0, 1). Raising x to 0.3 gives a length
    // of sqrt(0.09 + 1), and the normalised x is about 0.287.
    EXPECT_NEAR(v.x / v.length(), 0.3f / std::sqrt(1.09f), 1e-5f);
    EXPECT_GT(v.z, 0.0f);
    // Moved from where the last update left it by one step of the new
    // velocity.
    const pp::Vec3 p = Body(ball)->globalPose().p;
    const pp::Vec3 offset = Body(ball)->cMassLocalPose().p;
    EXPECT_NEAR(p.z + offset.z, before.z + v.z * kDt, 1e-4f);
    ProjectileComponent::DestroyAllFor(ball);

    // At the spine itself: no direction at all, and the ball leaves along +x.
    component = Fire({0.0f, 1.4f, 0.0f}, {0.0f, 0.0f, -5.0f});
    // No plain update comes first: a step of flight is not wanted, as the ball has to be exactly
    // at the spine. A zero vector cannot be normalised, which is why this case needs a fallback
    // direction.
    component->committed = true;
    component->contact = true;
    component->Update(kDt);
    v = Body(ball)->linearVelocity();
    // The same mass rule as in the bounce test, taken with the ball's own mass. A ball of mass 11
    // has a cap of 6.5 and leaves at its 5 m/s; one of 20 or more leaves at 3.
    const float cap = 3.0f + 7.0f * std::clamp((20.0f - Body(ball)->mass()) / 18.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(v.x, std::min(cap, 5.0f));
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_FALSE(std::isnan(v.x));
}

TEST_F(ProjectileTest, ASpecialLeavesAtTenAlongTheFacingTiltedUp)
{
    // Facing +x (90 degrees about y).
    const float s = std::sqrt(0.5f);
    character.rootOrientation = QMP::Quat(0.0f, s, 0.0f, s);
    std::vector<std::string> levels;
    // A local class cannot use the automatic variables of the function around it, so its method
    // reaches the vector through a static pointer.
    static std::vector<std::string>* seen = nullptr;
    seen = &levels;
    struct Impacts final : ProjectileGame {
        void StrikeImpact(const float*, const char* level) override { seen->push_back(level); }
    };
    // Static because the hook keeps pointing at it after the test body ends, until TearDown clears
    // it.
    static Impacts impacts;
    ProjectileComponent::SetGame(&impacts);
    ProjectileComponent* component = Fire({0.3f, 1.2f, 0.5f}, {0.0f, 0.0f, -5.0f});
    component->deflectKind = kDeflectSpecial;
    component->committed = true;
    component->contact = true;
    component->Update(kDt);
    const pp::Vec3 v = Body(ball)->linearVelocity();
    // Tilted up by 45 degrees, the speed of 10 splits evenly into about 7.07 along the facing and
    // 7.07 upwards.
    EXPECT_NEAR(v.x, 10.0f * s, 1e-4f);
    EXPECT_NEAR(v.y, 10.0f * s, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    EXPECT_EQ(levels, (std::vector<std::string>{"LEVEL_4"}));
    EXPECT_TRUE(character.pushes.empty());
}

TEST_F(ProjectileTest, OnlyAMinigameBallPaysTheMinigameAndOnlyOnce)
{
    ProjectileComponent::SetDeflectTarget(&deflect);
    ProjectileComponent* component = Fire({0.3f, 1.2f, 0.5f}, {0.0f, 0.0f, -5.0f});
    component->committed = true;
    component->contact = true;
    component->Update(kDt);
    // A committed contact alone does not count as a hit for the minigame; the ball has to be
    // marked as its own.
    EXPECT_EQ(deflect.hits, 0);
    ProjectileComponent::DestroyAllFor(ball);
    component = Fire({0.3f, 1.2f, 0.5f}, {0.0f, 0.0f, -5.0f});
    component->minigameBall = true;
    component->deflectKind = kDeflectPunch;
    component->committed = true;
    component->contact = true;
    component->Update(kDt);
    // A second update after the same contact must not report the hit again.
    component->Update(kDt);
    EXPECT_EQ(deflect.hits, 1);
    EXPECT_EQ(deflect.kind, kDeflectPunch);
}

TEST_F(ProjectileTest, ABallPassingTheSpineUndeflectedFinishesOnce)
{
    ProjectileComponent::SetDeflectTarget(&deflect);
    // Two metres to the side, so the ball passes without touching. It is not marked as a minigame
    // ball, and its passing is reported all the same.
    ProjectileComponent* component = Fire({2.0f, 1.0f, 0.1f}, {0.0f, 0.0f, -5.0f});
    component->Update(kDt);
    EXPECT_EQ(deflect.finished, 0);
    // The character faces +z with its spine at z = 0, so going from 0.1 to -0.1 takes the ball
    // from in front to behind.
    Place(ball, {2.0f, 1.0f, -0.1f}, {0.0f, 0.0f, -5.0f});
    component->Update(kDt);
    EXPECT_EQ(deflect.finished, 1);
    Place(ball, {2.0f, 1.0f, -0.3f}, {0.0f, 0.0f, -5.0f});
    component->Update(kDt);
    // Still behind the spine, but the passing was already reported.
    EXPECT_EQ(deflect.finished, 1);
}

// ---- Reaction

class ReactionTest : public ProjectileTest {
protected:
    // A ball 3 m away in the direction (lx, lz) of the character's frame,
    // at hip height, flying at the hip.
    ProjectileComponent* FireFrom(float lx, float lz, float speed = 3.0f, QMP::Vector3 offset = {0.0f, 1.0f, 0.0f})
    {
        // Only the ratio of lx and lz matters: (0.6, 0.8) and (3, 4) both start the ball at (1.8,
        // 1, 2.4). At the default speed it needs 1 s to the hip. Positive lx is the character's
        // left.
        const float length = std::hypot(lx, lz);
        const QMP::Vector3 from(3.0f * lx / length, 1.0f, 3.0f * lz / length);
        return Fire(from, {-from.x / 3.0f * speed, 0.0f, -from.z / 3.0f * speed}, offset);
    }
    // Does the scene's work by hand: update first, then move the ball along its current velocity.
    // At 3 m/s each round covers 0.05 m, so 20 rounds make 1 m.
    void Fly(ProjectileComponent* component, int updates, float speed = 3.0f)
    {
        for (int i = 0; i < updates; ++i) {
            component->Update(kDt);
            const pp::Vec3 p = Body(ball)->globalPose().p + Body(ball)->cMassLocalPose().p;
            const pp::Vec3 v = Body(ball)->linearVelocity();
            // Scales the velocity so that the move is speed * kDt long whatever the velocity's own
            // length. The ball has to be moving, since a zero length would divide by zero.
            const float step = speed * kDt / v.length();
            Place(ball, {p.x + v.x * step, p.y, p.z + v.z * step}, {v.x, v.y, v.z});
        }
    }
};

TEST_F(ReactionTest, AFarRightBallNeverAllowsLeftAndAFrontBallTriesLeftFirst)
{
    // The ball is 1 s away and the contact time is 10 s, so the reaction is due in the first
    // update.
    SetGrid(kDeflectNormal, 10.0f);
    character.handledRequests = {"DeflectLeft", "DeflectRight"};
    // 30 degrees to the character's right, as sin 30 = 0.5.
    ProjectileComponent* component = FireFrom(-0.5f, 0.866f);
    Fly(component, 3);
    EXPECT_EQ(character.Count("DeflectLeft"), 0);
    // Three updates but one request: once committed, the component does not ask again. The Physics
    // request follows the one that was taken.
    EXPECT_EQ(character.Count("DeflectRight"), 1);
    EXPECT_EQ(character.Count("DeflectRightPhysics"), 1);
    EXPECT_FALSE(component->leftSide);
    EXPECT_TRUE(component->committed);
    EXPECT_EQ(character.parameters.count("ControlParameters|DeflectUDLeft"), 0u);
    ProjectileComponent::DestroyAllFor(ball);

    // In front: both sides are allowed, the left is asked first and the
    // right after it, which this network does not take.
    character.requests.clear();
    // Decides which requests the recording character answers with true; it notes the refused ones
    // as well.
    character.handledRequests = {"DeflectLeft"};
    component = FireFrom(0.0f, 1.0f);
    Fly(component, 3);
    EXPECT_EQ(character.requests, (std::vector<std::string>{"DeflectLeft", "DeflectLeftPhysics", "DeflectRight"}));
    // The right was asked after the left but refused, so it gets no Physics request and the side
    // stays left.
    EXPECT_TRUE(component->leftSide);
    EXPECT_TRUE(component->committed);
    ProjectileComponent::DestroyAllFor(ball);

    // No node takes the left: the right is tried in the same update, and
    // without either the next update decides again.
    character.requests.clear();
    character.handledRequests = {};
    component = FireFrom(0.0f, 1.0f);
    Fly(component, 2);
    EXPECT_EQ(character.requests,
              (std::vector<std::string>{"DeflectLeft", "DeflectRight", "DeflectLeft", "DeflectRight"}));
    // Two updates give two full rounds of asking, because a reaction that nobody took does not
    // count as started.
    EXPECT_FALSE(component->reactionStarted);
}

TEST_F(ReactionTest, PassiveSendsItsRequestOnceWhenTheBallIsHalfASecondAway)
{
    SetGrid(kDeflectNormal, 0.2f);
    character.unionOnlyFlags = ProjectileTarget::kFlagDeflectPassive;
    ProjectileComponent* component = FireFrom(0.0f, 1.0f, 3.0f);
    // 3 m at 3 m/s: tc stays above 0.5 s for about the first half second.
    Fly(component, 20);
    // The twentieth update sees the ball 19 steps in, at 3 - 0.95 = 2.05 m, which is still 0.68 s
    // away.
    EXPECT_EQ(character.Count("DeflectPassive"), 0);
    Fly(component, 30);
    // Half a second at 3 m/s is 1.5 m, reached after 30 steps. The updates after that must not
    // send it again.
    EXPECT_EQ(character.Count("DeflectPassive"), 1);
    EXPECT_EQ(character.requests.size(), 1u);
    EXPECT_EQ(component->deflectKind, kDeflectPassive);
}

// A draw below one half picks the left hand and one above it the right, so these two give left,
// then right.
float g_draws[2] = {0.25f, 0.75f};
int g_drawIndex = 0;
float ScriptedDraw()
{
    return g_draws[g_drawIndex++ % 2];
}
// The random source is a plain function without state of its own, so the generator is reached
// through this pointer. It points at a local of the test and is valid only while that test runs.
TavRandom* g_seeded = nullptr;
float SeededDraw()
{
    return g_seeded->GetFloat();
}

TEST_F(ReactionTest, ASkilledMoveInTheMiddlePicksItsHandAtRandom)
{
    SetGrid(kDeflectBlock, 10.0f);
    SetGrid(kDeflectPunch, 10.0f);
    character.mainFlags = ProjectileTarget::kFlagDeflectIdle;
    character.unionOnlyFlags = ProjectileTarget::kFlagFollowAnimation;
    // Starts from the first draw again, so the expected order also holds when the test is repeated
    // in one process.
    g_drawIndex = 0;
    ProjectileComponent::SetRandomSource(ScriptedDraw);
    for (float expectedRight : {0.0f, 1.0f}) {
        character.requests.clear();
        // About 11 degrees left of straight ahead, near enough to the middle that the side is left
        // to the draw. The kind is set before the first update, which makes the choice.
        ProjectileComponent* component = FireFrom(0.2f, 1.0f);
        component->deflectKind = kDeflectBlock;
        component->Update(kDt);
        EXPECT_EQ(character.requests,
                  (std::vector<std::string>{expectedRight > 0.0f ? "DeflectSkilledRight" : "DeflectSkilledLeft"}));
        EXPECT_EQ(component->leftSide, expectedRight == 0.0f);
        EXPECT_TRUE(component->committed);
        ProjectileComponent::DestroyAllFor(ball);
    }
    // A seeded generator splits the hands about evenly.
    TavRandom random = TavRandom::TavRandomSeeded(1234, 0);
    g_seeded = &random;
    ProjectileComponent::SetRandomSource(SeededDraw);
    int rights = 0;
    for (int i = 0; i < 200; ++i) {
        character.requests.clear();
        ProjectileComponent* component = FireFrom(-0.3f, 1.0f);
        component->deflectKind = kDeflectPunch;
        component->Update(kDt);
        rights += character.Count("DeflectSkilledRight");
        ProjectileComponent::DestroyAllFor(ball);
    }
    // 200 even draws average 100 with a standard deviation of about 7, so these bounds lie some
    // four deviations out. The fixed seed makes the count the same in every run.
    EXPECT_GT(rights, 70);
    EXPECT_LT(rights, 130);
    // A stance flag decides instead of the draw.
    character.unionOnlyFlags |= ProjectileTarget::kFlagDeflectSkilledLeft;
    character.sampledEvents = {};
    character.requests.clear();
    ProjectileComponent* component = FireFrom(0.5f, 1.0f);
    component->deflectKind = kDeflectPunch;
    component->Update(kDt);
    // With this flag set the right hand is asked for, although the ball comes from the character's
    // left.
    EXPECT_EQ(character.requests, (std::vector<std::string>{"DeflectSkilledRight"}));
}

TEST_F(ReactionTest, ABallAimedWideIsIgnored)
{
    SetGrid(kDeflectNormal, 10.0f);
    character.handledRequests = {"DeflectLeft", "DeflectRight"};
    // The offset puts the target 0.6 m to the side of the line on which the ball flies to the hip.
    ProjectileComponent* component = FireFrom(0.0f, 1.0f, 3.0f, {0.6f, 1.0f, 0.0f});
    Fly(component, 1);
    // Ignoring the ball is a decision too: the reaction counts as started, which keeps later
    // updates from taking it up again.
    EXPECT_TRUE(component->reactionStarted);
    const size_t written = character.parameterWrites.size();
    // 60 steps of 0.05 m carry the ball the whole 3 m, so nothing is asked at close range either.
    Fly(component, 60);
    EXPECT_TRUE(character.requests.empty());
    EXPECT_EQ(character.parameterWrites.size(), written) << "no anticipation after the first update";
    EXPECT_FALSE(component->committed);
}

TEST_F(ReactionTest, AnticipationAndLeanMoveInBoundedSteps)
{
    // A contact time that is never reached: only anticipation runs.
    SetGrid(kDeflectNormal, 0.0f);
    ProjectileComponent* component = FireFrom(0.6f, 0.8f, 3.0f);
    // Starting from 0 makes the first write obey the step limit as well.
    float previousLeft = 0.0f;
    float previousLean = 0.0f;
    bool moved = false;
    // Covers the whole flight of 3 m, one update at a time, so that each change can be measured.
    for (int i = 0; i < 60; ++i) {
        Fly(component, 1);
        const float left = character.GetControlParameter("ControlParameters|DeflectAnticipationLeft");
        const float lean = character.GetControlParameter("ControlParameters|DeflectLeanLR");
        // The anticipation may change by 0.1 in an update and the lean by 0.05; the small extra
        // allows for rounding.
        EXPECT_LE(std::fabs(left - previousLeft), 0.1f + 1e-6f);
        EXPECT_LE(std::fabs(lean - previousLean), 0.05f + 1e-6f);
        moved = moved || left > 0.0f;
        previousLeft = left;
        previousLean = lean;
    }
    EXPECT_TRUE(moved);
    // With steps of at most 0.1 this takes six updates or more, so the value must have been
    // followed over time and not just touched once.
    EXPECT_GT(previousLeft, 0.5f);
    EXPECT_TRUE(character.requests.empty());
}

std::vector<std::string> g_reactionEvents;
// Writes an event as its id and its values parted by commas, with strings as they are and bools as
// words. Values of other types are left out of the text without a sign.
void NoteReactionEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        if (const auto* s = dynamic_cast<const GameEventString*>(values[i]))
            text += std::string(",") + s->value.CStr();
        else if (const auto* b = dynamic_cast<const GameEventBool*>(values[i]))
            text += b->value ? ",true" : ",false";
    }
    g_reactionEvents.push_back(text);
}
const GameEvents::Listener kReactionListeners[] = {{NoteReactionEvent, nullptr, false}};

TEST_F(ReactionTest, SpecialAndBumbloMovesStartOnceTheirContactTimeIsNear)
{
    GameEvents::SetListeners(kReactionListeners);
    g_reactionEvents.clear();
    // The tables were reset in SetUp, so this first entry is the one that specialIndex 0 refers
    // to.
    DeflectSpecial* special = DeflectData::AddSpecial();
    special->unlockableItemName.AssignCString("SpinKick");
    // At 3 m/s, 0.4 s is 1.2 m, which the ball reaches after 36 steps: past the first 20 updates
    // and within the next 30.
    special->contactTime = 0.4f;
    character.mainFlags = ProjectileTarget::kFlagDeflectIdle;
    character.unionOnlyFlags = ProjectileTarget::kFlagFollowAnimation;
    // The character mirrors the parameter back as it stores it.
    ProjectileComponent* component = FireFrom(0.0f, 1.0f, 3.0f);
    component->deflectKind = kDeflectSpecial;
    component->specialIndex = 0;
    component->specialOnLeft = true;
    Fly(component, 20);
    EXPECT_TRUE(character.requests.empty()) << "about 0.67 s away: too early";
    Fly(component, 30);
    EXPECT_EQ(character.requests, (std::vector<std::string>{"DeflectSpecialLeft"}));
    EXPECT_EQ(character.parameters["ControlParameters|DeflectSpecialType"], 0.0f);
    // A single event, sent once although many updates followed the start.
    EXPECT_EQ(g_reactionEvents, (std::vector<std::string>{"49,SpinKick,true,true"}));
    EXPECT_TRUE(component->committed);
    ProjectileComponent::DestroyAllFor(ball);

    // Bumblo: a ball on the character's left (lx > 0) swipes with the left
    // and aims the right-hand parameters' opposite side.
    character.requests.clear();
    // Bumblo moves have a table and a contact time of their own, apart from the grids.
    DeflectData::GetBumbloTableForWriting().contactTime = 0.4f;
    component = FireFrom(0.5f, 0.8f, 3.0f);
    component->deflectKind = kDeflectBumblo;
    // One flight of 50 updates passes the 36 steps at which the contact time is met, and the
    // request still goes out once.
    Fly(component, 50);
    EXPECT_EQ(character.requests, (std::vector<std::string>{"DeflectBumbloLeft"}));
    EXPECT_EQ(character.parameters.count("ControlParameters|DeflectLRLeft"), 1u);
    EXPECT_EQ(character.parameters["ControlParameters|DeflectLRLeft"], 1.0f) << "wide";
    ProjectileComponent::DestroyAllFor(ball);

    // A skilled move that would come too late without the stance for it
    // falls back to a quicker one.
    character.requests.clear();
    // Takes away the idle flag set above. The chop needs 5 s and the ball is 1 s away, so it is
    // given up for the normal deflection, whose 10 s make its request due in this same update.
    character.mainFlags = 0;
    character.handledRequests = {"DeflectLeft"};
    SetGrid(kDeflectChop, 5.0f);
    SetGrid(kDeflectBlock, 0.1f);
    SetGrid(kDeflectNormal, 10.0f);
    component = FireFrom(0.0f, 1.0f, 3.0f);
    component->deflectKind = kDeflectChop;
    Fly(component, 1);
    EXPECT_EQ(component->deflectKind, kDeflectNormal);
    EXPECT_EQ(character.Count("DeflectLeft"), 1);
    // TearDown does not touch the listeners, so the test removes its own.
    GameEvents::SetListeners({});
}

// ---- Aim

TEST_F(ProjectileTest, HeightAndSideBlendsMeetTheSamples)
{
    SetGrid(kDeflectPunch, 1.0f);
    SetGrid(kDeflectBlock, 1.0f);
    // The flight does not matter here, as AimDeflect is given the point directly and Update is
    // never called.
    ProjectileComponent* component = Fire({0.0f, 1.0f, 5.0f}, {0.0f, 0.0f, -5.0f});
    struct Case {
        const char* name;
        QMP::Vector3 q;
        int32_t side;
        int32_t kind;
        float ud;
        float lr;
    };
    const float a = 0.3f;
    // Heights 0.5, 1.0 and 1.5 map to 0, 0.5 and 1, so 1.25 gives 0.75. The angle 0.3 is half-way
    // to the across column at 0.6, so the right hand gets 0.5 + 0.25 = 0.75 and the left the
    // mirrored 0.25. A block swaps the two. Points outside the samples are held at 0 or 1.
    const Case cases[] = {
        {"forward middle", {0.0f, 1.0f, 1.0f}, 1, kDeflectPunch, 0.5f, 0.5f},
        {"above the top", {0.0f, 3.0f, 1.0f}, 1, kDeflectPunch, 1.0f, 0.5f},
        {"below the bottom", {0.0f, 0.1f, 1.0f}, 1, kDeflectPunch, 0.0f, 0.5f},
        {"a quarter up", {0.0f, 1.25f, 1.0f}, 1, kDeflectPunch, 0.75f, 0.5f},
        {"across, right", {std::sin(a), 1.0f, std::cos(a)}, 1, kDeflectPunch, 0.5f, 0.75f},
        {"across, left", {std::sin(a), 1.0f, std::cos(a)}, 0, kDeflectPunch, 0.5f, 0.25f},
        {"block, right", {std::sin(a), 1.0f, std::cos(a)}, 1, kDeflectBlock, 0.5f, 0.25f},
        {"block, left", {std::sin(a), 1.0f, std::cos(a)}, 0, kDeflectBlock, 0.5f, 0.75f},
        {"beyond across", {1.0f, 1.0f, 0.1f}, 1, kDeflectPunch, 0.5f, 1.0f},
        {"beyond out", {-1.0f, 1.0f, 0.1f}, 1, kDeflectPunch, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves nothing of the previous case, so a parameter that is not written shows up as
        // missing.
        character.parameters.clear();
        component->AimDeflect(c.q, c.side, c.kind);
        const std::string side = c.side == 1 ? "Right" : "Left";
        EXPECT_NEAR(character.parameters["ControlParameters|DeflectUD" + side], c.ud, 1e-5f);
        EXPECT_NEAR(character.parameters["ControlParameters|DeflectLR" + side], c.lr, 1e-5f);
        EXPECT_EQ(character.parameters["ControlParameters|DeflectSkillType" + side],
                  static_cast<float>(c.kind - 1));
        // Looking up a missing name in the map adds it, so a write under a wrong name would make
        // the count more than three. This also shows that the other side was left alone.
        EXPECT_EQ(character.parameters.size(), 3u);
    }
}

TEST_F(ProjectileTest, NormalAimsInTheUpperSpinesFrameWithZOverTheHorizontal)
{
    SetGrid(kDeflectNormal, 1.0f);
    // The spine at (1, 0.5, 0), turned 90 degrees about y: the world's -x
    // is its +z.
    const float s = std::sqrt(0.5f);
    character.trackerPosition[1] = QMP::Vector3(1.0f, 0.5f, 0.0f);
    character.trackerOrientation[1] = QMP::Quat(0.0f, -s, 0.0f, s);
    ProjectileComponent* component = Fire({0.0f, 1.0f, 5.0f}, {0.0f, 0.0f, -5.0f});
    // Straight along the spine's z at its middle height: z over the length
    // is 1, the angle 90 degrees, beyond the across column.
    component->AimDeflect(QMP::Vector3(0.0f, 1.5f, 0.0f), 1, kDeflectNormal);
    // Height is measured from the spine: 1.5 - 0.5 = 1.0 is the middle sample, hence 0.5.
    EXPECT_NEAR(character.parameters["ControlParameters|DeflectUDRight"], 0.5f, 1e-5f);
    EXPECT_NEAR(character.parameters["ControlParameters|DeflectLRRight"], 1.0f, 1e-5f);
    // The skill type is the kind less one, so the normal deflection gives -1.
    EXPECT_EQ(character.parameters["ControlParameters|DeflectSkillTypeRight"], -1.0f);
    // Along its x: angle 0, the forward column.
    component->AimDeflect(QMP::Vector3(1.0f, 1.5f, 1.0f), 1, kDeflectNormal);
    // From the spine this point lies along the world's +z, which is the spine's own +x after the
    // turn. Its z is 0, and so is the angle.
    EXPECT_NEAR(character.parameters["ControlParameters|DeflectLRRight"], 0.5f, 1e-5f);
}

TEST_F(ProjectileTest, BumbloHeightTakesOnlyAStrictlyCloserCandidate)
{
    BumbloDeflectTable& table = DeflectData::GetBumbloTableForWriting();
    // Wide candidates 0.5, 1.0, 1.5; narrow ones 0.25, 1.25, 2.0.
    const float heights[6] = {0.5f, 0.25f, 1.0f, 1.25f, 1.5f, 2.0f};
    for (int i = 0; i < 6; ++i)
        table.samples[i].y = heights[i];
    ProjectileComponent* component = Fire({0.0f, 1.0f, 5.0f}, {0.0f, 0.0f, -5.0f});
    struct Case {
        float h;
        bool wide;
        float ud;
    };
    // The height snaps to the nearest candidate instead of blending between two. At 0.75 both 0.5
    // and 1.0 are 0.25 away and the lower one stays; at 0.8 the middle is closer, 0.2 against 0.3.
    // For the narrow ones the tie is at 1.625, which is 0.375 from both 1.25 and 2.0. The tied
    // heights are exact in binary, so rounding does not break a tie.
    const Case cases[] = {
        {0.75f, true, 0.0f},   // as close to the bottom as to the middle
        {0.8f, true, 0.5f},    //
        {1.25f, true, 0.5f},   // as close to the middle as to the top
        {1.3f, true, 1.0f},    //
        {1.625f, false, 0.5f}, //
        {1.7f, false, 1.0f},   //
        {0.0f, false, 0.0f},   //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        character.parameters.clear();
        component->AimBumbloDeflect(QMP::Vector3(0.0f, c.h, 1.0f), true, c.wide);
        EXPECT_EQ(character.parameters["ControlParameters|DeflectUDRight"], c.ud);
        // The sideways value is not blended either: it is 1 for wide and 0 for narrow.
        EXPECT_EQ(character.parameters["ControlParameters|DeflectLRRight"], c.wide ? 1.0f : 0.0f);
        EXPECT_EQ(character.parameters.count("ControlParameters|DeflectUDLeft"), 0u);
    }
}

} // namespace
