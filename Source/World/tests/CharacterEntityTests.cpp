// The player character's entity: its Entity answers, its reaction to
// contacts (landing, projectiles, awnings, being struck), its game events
// and sending the character to stand near an entity.

#include "Character/CharacterEntity.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "GameWorld.h"
#include "PhysicsContact.h"
#include "Projectile/ProjectileComponent.h"
#include "RecordingCharacterHost.h"
#include "RecordingProjectileTarget.h"
#include "MinigameType.h"
#include "RoutineKind.h"
#include "TestObjects.h"

#include "TavFile.h"
#include "TavHashId.h"
#include "TempDir.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace pp = platform::physics;
using worldtest::RecordingCharacterHost;

namespace {

// Filled by the listener below and shared by the whole test program, so SetUp empties it before
// each test.
std::vector<std::string> g_characterEvents;
// The rig as seen by RigOfTheCharacter further down: a local class cannot use the locals or the
// fixture members of the test around it.
const void* g_rig = nullptr;

// Turns an event into one comparable line: event 82 with the strings ball_red and ball_gun becomes
// "82(ball_red,ball_gun)".
void NoteCharacterEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Raw contact events are dropped, so the expected lists hold only what a reaction posts.
    if (id == GameEvents::kPhysicsContact)
        return;
    std::string text = std::to_string(id) + "(";
    for (int32_t i = 0; i < count; ++i) {
        // A value that is not a string, or a null one, fails the cast and shows as "?", which
        // keeps its place in the list visible.
        const auto* s = dynamic_cast<const GameEventString*>(values[i]);
        text += (i ? "," : "") + std::string(s ? s->value.CStr() : "?");
    }
    g_characterEvents.push_back(text + ")");
}

const GameEvents::Listener kCharacterListeners[] = {{NoteCharacterEvent, nullptr, false}};

// Drives the real CharacterEntity against a recording host: a test sets the host's state, hands in
// a contact or event, then reads back the calls the host noted. A loose dynamic body stands in for
// one part of the character's rig.
class CharacterEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resource folder is named before the file system starts, and TestObjects gets the
        // same folder, so what it writes there is what the game code reads.
        TavFile::SetResourceDirectory(temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        objects = std::make_unique<worldtest::TestObjects>(temp.Path());
        GameEvents::SetListeners(kCharacterListeners);
        g_characterEvents.clear();
        entity = std::make_unique<CharacterEntity>(&host);
        material = objects->Physics().createMaterial(0.5f, 0.5f, 0.0f);
        rig = objects->Physics().createRigidDynamic(pp::Transform());
        rigShape = rig->createShape(pp::SphereGeometry{0.1f}, *material);
        // Makes the host report this body as limb 2, part 0. The projectile test relies on limb 2
        // when it expects a pending hit reaction.
        host.parts[rig] = {2, 0};
    }
    void TearDown() override
    {
        // The head is read afresh on each pass, since destroying a ball's components changes the
        // list. This also clears the component that a test made with new and did not delete.
        while (ProjectileComponent* component = ProjectileComponent::GetHead())
            ProjectileComponent::DestroyAllFor(component->GetBall());
        // Tests install worlds of their own; without this the next test would start with the last
        // one's answers.
        CharacterEntity::SetWorld(nullptr);
        entity.reset();
        // The body came from the physics that objects owns, so it is released before objects goes.
        rig->release();
        GameEvents::SetListeners({});
        objects.reset();
        TavFile::ShutdownFileSystem();
    }

    // The cast is unchecked: use it only for an object that has physics and whose root actor is
    // dynamic.
    static pp::RigidDynamic* Body(DynamicObject* object)
    {
        return static_cast<pp::RigidDynamic*>(object->GetPhysics()->GetRootActor());
    }
    static const pp::Shape* FirstShape(const pp::RigidActor* actor)
    {
        // Starts as null, so an actor without shapes gives null and not a stray pointer; further
        // shapes are ignored.
        std::array<pp::Shape*, 1> shapes{};
        actor->getShapes(shapes);
        return shapes[0];
    }
    // A record between the rig part (side 0) and another actor.
    PhysicsContact Touch(const pp::RigidActor* other, float impulse, bool newTouch)
    {
        // The rig is side 0, so its velocity goes in velocity[0] and the other body's in
        // velocity[1]; both are left for the test to fill in.
        PhysicsContact c{{rig, other}, {rigShape, other ? FirstShape(other) : nullptr}};
        c.impulse = impulse;
        c.pairFlags = newTouch ? CharacterEntity::kNewTouch : 0;
        c.normal[1] = 1.0f;
        return c;
    }

    tavtest::TempDir temp;
    std::unique_ptr<worldtest::TestObjects> objects;
    RecordingCharacterHost host;
    std::unique_ptr<CharacterEntity> entity;
    pp::Material* material = nullptr;
    pp::RigidDynamic* rig = nullptr;
    pp::Shape* rigShape = nullptr;
};

TEST_F(CharacterEntityTest, AnswersAsTheCharactersBody)
{
    EXPECT_STREQ(entity->GetName(), "Tumbo");
    EXPECT_EQ(entity->GetKind(), TavHashId("Tumbo").GetId());
    EXPECT_EQ(entity->GetPhysics(), nullptr);
    EXPECT_FALSE(entity->IsSaved());
    EXPECT_EQ(CharacterEntity::GetWorldEntity(), entity.get());
    // The w of 7 is there to be lost: the target point must come back with w 0, not with a copy of
    // the body's.
    host.bodyPosition = QMP::Vector3(1.0f, 2.0f, 3.0f, 7.0f);
    QMP::Vector3 point;
    bool valid = false;
    EXPECT_EQ(entity->GetTargetPoint(&point, &valid), 0);
    EXPECT_TRUE(valid);
    EXPECT_EQ(point.y, 2.0f);
    EXPECT_EQ(point.w, 0.0f);
    // A zero velocity has no direction. The exact comparisons with 0 below would fail on a NaN,
    // which dividing by its length would give.
    entity->SetLinearVelocity(QMP::Vector3(0.0f, 0.0f, 0.0f));
    entity->SetLinearVelocity(QMP::Vector3(0.0f, 3.0f, 4.0f));
    ASSERT_EQ(host.impulses.size(), 2u);
    EXPECT_EQ(host.impulses[0].x, 0.0f);
    EXPECT_EQ(host.impulses[0].y, 0.0f);
    EXPECT_EQ(host.impulses[0].z, 0.0f);
    EXPECT_FLOAT_EQ(host.impulses[1].z, 4.0f);
}

// At namespace scope because GroundWorld, a local class, cannot read the test's own variable.
const pp::RigidActor* g_ground = nullptr;

TEST_F(CharacterEntityTest, AFloorContactLandsOnlyWithEnoughImpulse)
{
    pp::RigidStatic* ground = objects->Physics().createRigidStatic(pp::Transform());
    g_ground = ground;
    class GroundWorld final : public CharacterEntityWorld {
    public:
        const pp::RigidActor* GetEnvironmentActor() const override { return g_ground; }
    };
    // Static, since CharacterEntity keeps pointing at it after the test body returns, until
    // TearDown sets the world to null.
    static GroundWorld world;
    CharacterEntity::SetWorld(&world);
    // The impulses below are weighed against this mass: 10 gives no landing, 19 gives weight 0.1,
    // and 200 reaches the full 1.
    rig->setMass(10.0f);
    struct Case {
        const char* name;
        float y;
        float normalY;
        float impulse;
        bool newTouch;
        float sideways; // the rig's horizontal speed
        bool touched;
        float weight; // -1: no landing point
    };
    // Each case departs from a landing in one respect. The second has its normal pointing down and
    // still lands, so the sign does not matter, while a slope of 0.9 is refused. A touch that is
    // not new lands only if the rig slides and the player holds it.
    const Case cases[] = {
        {"impulse equal to the mass", 0.01f, 1.0f, 10.0f, true, 0.0f, false, -1.0f},
        {"a little more", 0.01f, -1.0f, 19.0f, true, 0.0f, false, 0.1f},
        {"hard", 0.01f, 1.0f, 200.0f, true, 0.0f, false, 1.0f},
        {"above the floor", 0.06f, 1.0f, 200.0f, true, 0.0f, false, -1.0f},
        {"a slope", 0.01f, 0.9f, 200.0f, true, 0.0f, false, -1.0f},
        {"sliding while the player holds it", 0.01f, 1.0f, 200.0f, false, 1.5f, true, 1.0f},
        {"sliding alone", 0.01f, 1.0f, 200.0f, false, 1.5f, false, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.landingPoints.clear();
        host.touched = c.touched;
        // The sides are swapped compared with Touch: the ground is side 0 and the rig side 1. So
        // the rig's speed goes in velocity[1] and OnContact is given 1 as its last argument.
        PhysicsContact floor{{ground, rig}, {nullptr, rigShape}};
        floor.position[1] = c.y;
        floor.normal[1] = c.normalY;
        floor.impulse = c.impulse;
        floor.pairFlags = c.newTouch ? CharacterEntity::kNewTouch : 0;
        floor.velocity[1][0] = c.sideways;
        entity->OnContact(&floor, nullptr, 1);
        // A negative weight means that no landing point may be recorded, so there is nothing
        // further to compare.
        if (c.weight < 0.0f) {
            EXPECT_TRUE(host.landingPoints.empty());
            continue;
        }
        ASSERT_EQ(host.landingPoints.size(), 1u);
        EXPECT_NEAR(host.landingPoints[0].second, c.weight, 1e-5f);
        EXPECT_EQ(host.landingPoints[0].first.w, 1.0f);
    }
    // None of the cases above raised the flag, not even the hard landings; it takes the node flag
    // set next. The contact after it sets neither an impulse nor a new touch, and still raises the
    // flag once.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "RaiseLandingFlag"), 0);
    host.nodeFlags = 1u << CharacterEntityHost::kFlagLandTrampolinePhysics;
    PhysicsContact touch{{ground, rig}, {nullptr, rigShape}};
    entity->OnContact(&touch, nullptr, 1);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "RaiseLandingFlag"), 1);
    ground->release();
}

TEST_F(CharacterEntityTest, AProjectilesNewTouchTellsOnceAndOnlyIfNoPartTouchedItBefore)
{
    worldtest::RecordingProjectileTarget target;
    DynamicObject* ball = objects->Add("ST_Ball", "ball_red", "");
    DynamicObject* gun = objects->Add("ST_Gun", "ball_gun", "");
    // Not deleted here: the loop in TearDown destroys it through its ball.
    auto* component = new ProjectileComponent(ball, &target, {});
    ProjectileOwnerList list;
    component->SetOwner(gun, &list);
    static int resets = 0;
    // The static's initialiser runs only once per process, so a repeated run of the test needs
    // this reset.
    resets = 0;
    class InterestWorld final : public CharacterEntityWorld {
    public:
        bool OwnerHasInterest(DynamicObject*) const override { return true; }
        void ResetOwnerInterest(DynamicObject*) override { ++resets; }
    };
    static InterestWorld world;
    CharacterEntity::SetWorld(&world);

    PhysicsContact touch = Touch(Body(ball), 0.5f, true);
    entity->OnContact(&touch, ball, 0);
    EXPECT_EQ(g_characterEvents, (std::vector<std::string>{"82(ball_red,ball_gun)"}));
    EXPECT_TRUE(component->contact);
    EXPECT_TRUE(component->hitReactPending) << "limb 2";
    // The stored record keeps the order of sides: rig at 0, ball at 1.
    EXPECT_EQ(component->lastContact.actors[1], Body(ball));
    EXPECT_EQ(resets, 1);
    // The touch persists: no new event.
    PhysicsContact persisting = Touch(Body(ball), 0.5f, false);
    entity->OnContact(&persisting, ball, 0);
    EXPECT_EQ(g_characterEvents.size(), 1u);
    EXPECT_EQ(resets, 2) << "every contact of a gun's ball resets its attention";

    // A minigame ball that a rig part touched in the previous step says
    // nothing, and its owner's interest is left alone.
    g_characterEvents.clear();
    // The touch is added and then a step begun, which makes it a touch of the previous step. That
    // history is what silences the next contact, although its record still says new touch.
    PhysicsContacts::CreateWorldList();
    PhysicsContacts::GetWorldList()->Add(touch);
    PhysicsContacts::BeginStep();
    // Tells the contact list which actors belong to the character: the rig gives 0, anything else
    // kNotRigPart.
    struct RigOfTheCharacter final : PhysicsContactPlayer {
        int32_t ClassifyRigPart(const void* actor, int32_t* limb, int32_t* part) override
        {
            *limb = 1;
            *part = 0;
            return actor == g_rig ? 0 : kNotRigPart;
        }
    } player;
    g_rig = rig;
    // The player lives on this function's stack, so it has to be unset before the test returns;
    // the checks in between are all EXPECTs, which do not leave early.
    PhysicsContacts::SetPlayer(&player);
    component->minigameBall = true;
    entity->OnContact(&touch, ball, 0);
    EXPECT_TRUE(g_characterEvents.empty());
    EXPECT_EQ(resets, 2);
    // A new step without the earlier touch: event 81 for a minigame ball.
    PhysicsContacts::BeginStep();
    // By now the earlier touch has left the previous step, so the one added next counts as a first
    // touch again.
    PhysicsContacts::BeginStep();
    PhysicsContacts::GetWorldList()->Add(touch);
    // Passes the list's own record instead of the local copy, so the contact being judged is
    // itself in the current step and must not count as an earlier touch.
    entity->OnContact(&PhysicsContacts::GetWorldList()->GetCurrent()[0], ball, 0);
    EXPECT_EQ(g_characterEvents, (std::vector<std::string>{"81(ball_red,ball_gun)"}));
    PhysicsContacts::SetPlayer(nullptr);
    PhysicsContacts::DestroyWorldList();
    // Every contact ends with the character's audio.
    EXPECT_EQ(host.calls.back(), "Audio(0)");
}

TEST_F(CharacterEntityTest, AnAwningShapeBroadcastsAwning)
{
    pp::RigidDynamic* awning = objects->Physics().createRigidDynamic(pp::Transform());
    pp::Shape* shape = awning->createShape(pp::BoxGeometry{pp::Vec3{1.0f, 0.1f, 1.0f}}, *material);
    // The record points at the shape, so the filter data set below is seen through this same
    // record: the two contacts differ in nothing else.
    PhysicsContact plain{{rig, awning}, {rigShape, shape}};
    entity->OnContact(&plain, nullptr, 0);
    EXPECT_TRUE(g_characterEvents.empty());
    shape->setSimulationFilterData(pp::FilterData{0x80000 | 4, 0, 0, 0});
    entity->OnContact(&plain, nullptr, 0);
    EXPECT_EQ(g_characterEvents, (std::vector<std::string>{"110(Awning)"}));
    awning->release();
}

TEST_F(CharacterEntityTest, StruckByAFasterHittableObjectWhileAngryAsksToHitIt)
{
    worldtest::TestSpec spec;
    spec.name = "ST_Crate";
    DynamicObject* crate = objects->Add(spec);
    // The spec is reused after the crate was added, so only the second object gets the extra data
    // that keeps a blow from angering the character.
    spec.name = "ST_Calm";
    spec.extra = R"(, "HITTABLE_DATA": {"CollisionAngersTumbo": false})";
    DynamicObject* calm = objects->Add(spec);
    host.emotionLevel = 1.0f;
    struct Case {
        const char* name;
        DynamicObject* object;
        float impulse;
        bool newTouch;
        float otherSpeed;
        bool minigame;
        std::vector<std::string> calls;
        // The routine the character runs (-1: none).
        int32_t routine = -1;
    };
    // Both lists start alike: being struck is always noted, and only the request to hit back
    // depends on speed, object, minigame and routine.
    const std::vector<std::string> struck = {"Stimulus(0,0.35)", "RaiseStruckInterest"};
    const std::vector<std::string> hit = {"Stimulus(0,0.35)", "RaiseStruckInterest", "RequestHitObject"};
    // An impulse of 2 on a new touch counts as a blow, an impulse of 1 does not. The character
    // moves at 1, so an object at 3 is faster and one at 0.5 slower.
    const Case cases[] = {
        {"faster, angry", crate, 2.0f, true, 3.0f, false, hit},
        {"slower than the character", crate, 2.0f, true, 0.5f, false, struck},
        {"an object that does not anger", calm, 2.0f, true, 3.0f, false, struck},
        {"in a minigame", crate, 2.0f, true, 3.0f, true, struck},
        {"a soft touch", crate, 1.0f, true, 3.0f, false, {}},
        {"no new touch", crate, 2.0f, false, 3.0f, false, {}},
        // Holding an object in its hands, what it draws in bumps into it.
        {"while it grabs an object", crate, 2.0f, true, 3.0f, false, struck,
         RoutineKind::kInterestingObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static bool minigame = false;
        // Assigned apart from the declaration, because a static's initialiser would run for the
        // first case only.
        minigame = c.minigame;
        class MinigameWorld final : public CharacterEntityWorld {
        public:
            int32_t GetActiveMinigameType() const override { return minigame ? 4 : 0; }
        };
        static MinigameWorld world;
        CharacterEntity::SetWorld(&world);
        host.calls.clear();
        host.routine = c.routine;
        PhysicsContact touch = Touch(Body(c.object), c.impulse, c.newTouch);
        touch.velocity[0][0] = 1.0f;
        touch.velocity[1][0] = c.otherSpeed;
        entity->OnContact(&touch, c.object, 0);
        std::vector<std::string> expected = c.calls;
        // The audio call closes every contact, even one that is otherwise ignored.
        expected.push_back("Audio(0)");
        EXPECT_EQ(host.calls, expected);
    }
}

TEST_F(CharacterEntityTest, EnteringFollowAnimationSlowsTheBodyThatHitIt)
{
    DynamicObject* crate = objects->Add("ST_Crate", "", "");
    Body(crate)->setLinearVelocity(pp::Vec3(5.0f, 0.0f, 0.0f), false);
    host.enteringFollowAnimation = true;
    // A weak contact that is not new is enough: the body drops from 5 to 0.5, a tenth of its
    // speed, because the character is entering the follow animation.
    PhysicsContact touch = Touch(Body(crate), 0.2f, false);
    entity->OnContact(&touch, crate, 0);
    EXPECT_FLOAT_EQ(Body(crate)->linearVelocity().x, 0.5f);
}

TEST_F(CharacterEntityTest, GameEventsReachTheCharacterOnlyWhenTheyApply)
{
    worldtest::TestSpec spec;
    spec.name = "ST_Dummy";
    // Only the dummy asks to be attacked when tapped; the crate is the object for which a tap must
    // do nothing.
    spec.extra = R"(, "AttackWhenTapped": true)";
    DynamicObject* dummy = objects->Add(spec);
    DynamicObject* crate = objects->Add("ST_Crate", "", "");
    static int stops = 0;
    stops = 0;
    static int32_t minigameType = 0;
    class EventWorld final : public CharacterEntityWorld {
    public:
        int32_t GetActiveMinigameType() const override { return minigameType; }
        void StopActiveMinigame() override { ++stops; }
        const char* GetShopCategoryOf(const char*) const override { return "Hats"; }
    };
    static EventWorld world;
    CharacterEntity::SetWorld(&world);

    GameEventInt zero(0);
    GameEventPointer dummyValue(dummy);
    GameEventPointer crateValue(crate);
    // Event 50 carries the tapped object as its third value. Here the dummy comes second and the
    // count is 2, so the handler must ignore it without reading past the end.
    GameEventValue* two[] = {&zero, &dummyValue};
    CharacterEntity::OnGameEvent(50, two, 2);
    GameEventValue* plain[] = {&zero, &zero, &crateValue};
    CharacterEntity::OnGameEvent(50, plain, 3);
    // The same tap on the dummy is refused during skating but accepted under minigame type 4,
    // where the minigame is also stopped.
    minigameType = kMinigameSkating;
    GameEventValue* tapped[] = {&zero, &zero, &dummyValue};
    CharacterEntity::OnGameEvent(50, tapped, 3);
    EXPECT_TRUE(host.calls.empty());
    minigameType = 4;
    CharacterEntity::OnGameEvent(50, tapped, 3);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"RequestHitObject"}));
    // Exactly one stop, so the three refused events did not end a minigame either.
    EXPECT_EQ(stops, 1);

    host.calls.clear();
    GameEventString hat("Hat_01");
    GameEventValue* selection[] = {&hat};
    // Three selection events follow, the first sent before the routine is kCustomize, yet only two
    // selections are expected. The category "Hats" comes from EventWorld.
    CharacterEntity::OnGameEvent(35, selection, 1);
    host.routine = RoutineKind::kCustomize;
    CharacterEntity::OnGameEvent(35, selection, 1);
    GameEventValue* fourth[] = {&zero, &zero, &zero, &hat};
    CharacterEntity::OnGameEvent(137, fourth, 4);
    // Sent with no values at all, so the handler may not touch the array. Of the two events 52
    // only one shows a call, the character being on a high place for the second.
    CharacterEntity::OnGameEvent(52, nullptr, 0);
    host.onHighPlace = true;
    CharacterEntity::OnGameEvent(52, nullptr, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CustomizeSelect(Hat_01,Hats)", "CustomizeSelect(Hat_01,Hats)",
                                                    "OnHighPlaceHideMarker"}));

    host.calls.clear();
    host.routine = RoutineKind::kIdle;
    host.bodyPosition = QMP::Vector3(1.0f, 0.0f, 1.0f);
    // A balloon's pop posts where it burst; a pointer is no position.
    QMP::Vector3 nearPoint(1.5f, 3.0f, 1.5f);
    GameEventPointer pointerValue(&nearPoint);
    GameEventValue* pointerEvent[] = {&zero, &pointerValue};
    CharacterEntity::OnGameEvent(42, pointerEvent, 2);
    // Height is left out of the distance. From the character at (1, 0, 1) this point is about 0.71
    // away on the ground, though over 3 in space; the far one is 1 away and causes no panic.
    GameEventVector nearValue(1.5f, 3.0f, 1.5f);
    GameEventVector farValue(2.0f, 0.0f, 1.0f);
    GameEventValue* farEvent[] = {&zero, &farValue};
    GameEventValue* nearEvent[] = {&zero, &nearValue};
    CharacterEntity::OnGameEvent(42, farEvent, 2);
    CharacterEntity::OnGameEvent(42, nearEvent, 2);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"RequestPanic"}));
}

TEST_F(CharacterEntityTest, MoveToRangeSendsTheCharacterOnlyOutsideTheBand)
{
    DynamicObject* crate = objects->Add("ST_Crate", "", "");
    const QMP::Vector3 at = crate->GetPosition();
    struct Case {
        float characterX;
        bool moves;
    };
    // Range 1: the band is 1.5 to 3.0 from the entity.
    for (const Case& c : {Case{at.x - 2.5f, false}, Case{at.x - 3.5f, true}, Case{at.x - 1.0f, true}}) {
        SCOPED_TRACE(c.characterX);
        host.moves.clear();
        host.calls.clear();
        // Level with the entity and in line with it along x, so the distance is the x difference
        // alone.
        host.rootPosition = QMP::Vector3(c.characterX, at.y, at.z);
        // A static call that names no character: it has to find the entity SetUp made, whose host
        // records the move.
        Entity::MoveCharacterToRange(crate, 1.0f);
        ASSERT_EQ(host.moves.size(), c.moves ? 1u : 0u);
        if (!c.moves)
            continue;
        // Two metres from the entity, towards the character.
        EXPECT_NEAR(host.moves[0].first.x, at.x - 2.0f, 1e-5f);
        EXPECT_NEAR(host.moves[0].first.z, at.z, 1e-5f);
        // The character comes from the -x side, so the direction stored with the goal points along
        // +x, towards the entity.
        EXPECT_NEAR(host.moves[0].second.x, 1.0f, 1e-5f);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"RequestMoveTo(0,50,1.5)"}));
    }
    // Behind the entity on the character's -z side: a sideways step of at
    // least 0.5.
    host.moves.clear();
    // At distance 2 the character is inside the band, yet it must move. The x offset is 0, so the
    // least step of 0.5 applies and z stays as it is.
    host.rootPosition = QMP::Vector3(at.x, at.y, at.z + 2.0f);
    Entity::MoveCharacterToRange(crate, 1.0f);
    ASSERT_EQ(host.moves.size(), 1u);
    EXPECT_NEAR(host.moves[0].first.x, at.x - 0.5f, 1e-5f);
    EXPECT_NEAR(host.moves[0].first.z, at.z + 2.0f, 1e-5f);
}

} // namespace
