#include "PhysicsContact.h"
#include "PhysicsContactListener.h"

#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "PhysicsFilter.h"

#include "PhysX3/PhysicsRigPhysX3ActorData.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pp = platform::physics;

namespace {

// An entity that notes every contact it is given.
class ContactEntity final : public Entity {
public:
    const char* GetName() const override { return "contact"; }
    QMP::Vector3 GetPosition() const override { return {}; }
    void GetPositionInto(QMP::Vector3* out) const override { *out = {}; }
    QMP::Quat GetOrientation() const override { return {}; }
    void GetOrientationInto(QMP::Quat* out) const override { *out = {}; }
    void GetLinearVelocity(QMP::Vector3* out) const override { *out = {}; }
    void SetLinearVelocity(const QMP::Vector3&) override {}
    // The contact pointer itself is not kept, only who the other entity was and which side this
    // one was on.
    void OnContact(const void*, Entity* other, int32_t side) override { seen.push_back({other, side}); }

    struct Seen {
        Entity* other;
        // The receiver's own place in the contact: 0 if its actor was the first of the pair, 1 if
        // it was the second.
        int32_t side;
    };
    std::vector<Seen> seen;
};

int g_contactEvents = 0;
// Other events may reach the same listener, so only the contact id is counted.
void CountContacts(int32_t id, GameEventValue* const*, int32_t)
{
    if (id == GameEvents::kPhysicsContact)
        ++g_contactEvents;
}
const GameEvents::Listener kListeners[] = {{CountContacts, nullptr, true}};

class PhysicsContactTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_contactEvents = 0;
        GameEvents::SetListeners(kListeners);
        // The world list has to exist before a test asks for it with GetWorldList or dispatches
        // contacts.
        PhysicsContacts::CreateWorldList();
    }
    void TearDown() override
    {
        PhysicsContacts::DestroyWorldList();
        // Tests register a RigPlayer that lives on their own stack. It is gone by now, so the
        // global pointer must not outlast the test.
        PhysicsContacts::SetPlayer(nullptr);
        GameEvents::SetListeners({});
    }

    // A dynamic actor with one shape, owned by the entity (or by none).
    pp::RigidDynamic* AddActor(ContactEntity* owner)
    {
        pp::RigidDynamic* actor = m_physics.createRigidDynamic({});
        actor->createShape(pp::SphereGeometry{0.1f}, *m_material);
        // Without an owner the actor gets no record, which is how the tests make an actor that
        // belongs to no entity.
        if (owner) {
            auto& physics = m_components.emplace_back(std::make_unique<PhysicsEntity>(owner));
            auto& record = m_records.emplace_back(std::make_unique<PhysicsActorRecord>());
            record->entity = physics.get();
            record->actor = actor;
            // This is the way back from an actor to its entity: userData leads to the record, the
            // record to the physics component, and the component to the owner.
            actor->userData = record.get();
        }
        return actor;
    }
    // Room for one shape is enough, since the actors here have one each. An actor without shapes
    // would give null.
    static const pp::Shape* ShapeOf(const pp::RigidActor* actor)
    {
        pp::Shape* shape = nullptr;
        actor->getShapes(std::span<pp::Shape*>(&shape, 1));
        return shape;
    }
    // All values but the actors are fixed, so the tests vary only who touches whom and in which
    // order. The order matters: the first actor is side 0 and the second is side 1.
    static PhysicsContact Between(const pp::RigidActor* a, const pp::RigidActor* b)
    {
        return PhysicsContact::Make(a, ShapeOf(a), b, ShapeOf(b), {}, {0, 1, 0}, 1.0f, 0);
    }

    pp::RecordingPhysics m_physics;
    // The initialiser uses m_physics, so this member has to be declared after it.
    pp::Material* m_material = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
    // Components and records are held by pointer because actors and records keep raw addresses of
    // them; growth of the vectors must not move the objects.
    std::vector<std::unique_ptr<PhysicsEntity>> m_components;
    std::vector<std::unique_ptr<PhysicsActorRecord>> m_records;
};

// The contact a0-a1 stays within one entity and raises an event only. The contact a0-b0 raises an
// event and is told to both entities, each with the other and its own side. That makes two events
// but one call for each entity.
TEST_F(PhysicsContactTest, DispatchBroadcastsEveryContactAndTellsDifferentEntitiesOnly)
{
    ContactEntity a;
    ContactEntity b;
    pp::RigidDynamic* a0 = AddActor(&a);
    pp::RigidDynamic* a1 = AddActor(&a);
    pp::RigidDynamic* b0 = AddActor(&b);
    PhysicsContactList& list = *PhysicsContacts::GetWorldList();
    list.Add(Between(a0, a1));
    list.Add(Between(a0, b0));
    PhysicsContacts::DispatchContacts();
    EXPECT_EQ(g_contactEvents, 2);
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0].other, &b);
    EXPECT_EQ(a.seen[0].side, 0);
    ASSERT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(b.seen[0].other, &a);
    EXPECT_EQ(b.seen[0].side, 1);
}

TEST_F(PhysicsContactTest, AStaticSideHasZeroVelocity)
{
    pp::RigidDynamic* moving = AddActor(nullptr);
    moving->setLinearVelocity({1.0f, 2.0f, 3.0f});
    pp::RigidStatic* ground = m_physics.createRigidStatic({});
    const pp::Shape* groundShape = ground->createShape(pp::BoxGeometry{{1, 1, 1}}, *m_material);
    // The moving actor is side 0 and the ground side 1. Only a dynamic body has a velocity to
    // read, so the static side has to come out as zeros rather than be left unset.
    const PhysicsContact c = PhysicsContact::Make(moving, ShapeOf(moving), ground, groundShape, {}, {}, 0.5f, 4);
    EXPECT_FLOAT_EQ(c.GetVelocity(0)[1], 2.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.GetVelocity(1)[i], 0.0f);
    EXPECT_EQ(c.pairFlags, 4);
}

TEST_F(PhysicsContactTest, BeginStepMovesTheStepOnAndTwiceEmptiesBoth)
{
    PhysicsContactList list;
    pp::RigidDynamic* x = AddActor(nullptr);
    pp::RigidDynamic* y = AddActor(nullptr);
    list.Add(Between(x, y));
    list.Add(Between(y, x));
    list.BeginStep();
    ASSERT_EQ(list.GetPrevious().GetCount(), 2u);
    EXPECT_EQ(list.GetPrevious()[0].actors[0], x);
    EXPECT_EQ(list.GetPrevious()[1].actors[0], y);
    EXPECT_EQ(list.GetCurrent().GetCount(), 0u);
    // The current step is empty at this point, so the search must cover the previous step as well.
    EXPECT_TRUE(list.ContainsActor(x));
    // Nothing was added since the last call, so an empty step replaces the previous one and the
    // two older contacts are dropped.
    list.BeginStep();
    EXPECT_EQ(list.GetPrevious().GetCount(), 0u);
    EXPECT_EQ(list.GetCurrent().GetCount(), 0u);
    EXPECT_FALSE(list.ContainsActor(x));
}

// Before the removal the previous step holds s0-g and s0-free, and the current one s1-free, free-g
// and s0-s1. The removed entity is on the second side in both of its contacts, and one of them
// lies between two that stay.
TEST_F(PhysicsContactTest, RemovingAnEntityTakesItsRecordsFromBothStepsAndKeepsTheOrder)
{
    ContactEntity gone;
    ContactEntity stays;
    pp::RigidDynamic* g = AddActor(&gone);
    pp::RigidDynamic* s0 = AddActor(&stays);
    pp::RigidDynamic* s1 = AddActor(&stays);
    pp::RigidDynamic* free = AddActor(nullptr);
    PhysicsContactList list;
    list.Add(Between(s0, g)); // gone owns shape 1
    list.Add(Between(s0, free));
    list.BeginStep();
    list.Add(Between(s1, free));
    list.Add(Between(free, g));
    list.Add(Between(s0, s1));
    EXPECT_TRUE(list.ContainsEntity(&gone));
    // A contact between two actors of one entity does not count as a contact with that entity.
    PhysicsContactList within;
    within.Add(Between(s0, s1));
    EXPECT_FALSE(within.ContainsEntity(&stays)) << "owning both sides is no contact with the entity";
    list.RemoveEntity(&gone);
    ASSERT_EQ(list.GetPrevious().GetCount(), 1u);
    EXPECT_EQ(list.GetPrevious()[0].actors[1], free);
    ASSERT_EQ(list.GetCurrent().GetCount(), 2u);
    // What is left is s1-free and then s0-s1. The gap closed without swapping the last contact
    // into it.
    EXPECT_EQ(list.GetCurrent()[0].actors[0], s1);
    EXPECT_EQ(list.GetCurrent()[1].actors[1], s1);
    EXPECT_FALSE(list.ContainsEntity(&gone));
}

TEST_F(PhysicsContactTest, RemoveEntityFromAllReachesEveryLiveList)
{
    ContactEntity gone;
    pp::RigidDynamic* g = AddActor(&gone);
    pp::RigidDynamic* free = AddActor(nullptr);
    // A list registers itself when constructed, so a removal from all lists also reaches this one,
    // which the test made on its own. It is on the heap so that it can be destroyed before the
    // test ends.
    auto own = std::make_unique<PhysicsContactList>();
    own->Add(Between(free, g));
    PhysicsContacts::GetWorldList()->Add(Between(g, free));
    PhysicsContacts::RemoveEntityFromAll(&gone);
    EXPECT_EQ(own->GetCurrent().GetCount(), 0u);
    EXPECT_EQ(PhysicsContacts::GetWorldList()->GetCurrent().GetCount(), 0u);
    own.reset(); // unregisters: a later removal must not reach it
    PhysicsContacts::RemoveEntityFromAll(&gone);
}

// CompareEntity gives the side that the entity owns, or -1 if it owns neither. When it owns both,
// as in a0-a1, the answer is 1, so a result of 1 does not mean that side 0 belongs to someone
// else.
TEST_F(PhysicsContactTest, CompareEntityAndTheOtherSide)
{
    ContactEntity a;
    ContactEntity b;
    ContactEntity c;
    pp::RigidDynamic* a0 = AddActor(&a);
    pp::RigidDynamic* a1 = AddActor(&a);
    pp::RigidDynamic* b0 = AddActor(&b);
    EXPECT_EQ(Between(a0, a1).CompareEntity(&a), 1);
    EXPECT_EQ(Between(b0, a0).CompareEntity(&a), 0);
    EXPECT_EQ(Between(b0, a0).CompareEntity(&c), -1);
    EXPECT_EQ(Between(b0, a0).GetOtherEntity(&a), &b);
    EXPECT_EQ(Between(b0, a0).GetOtherEntity(&b), &a);
    // An entity that is not part of the contact has no other side, so the answer is null rather
    // than one of the two.
    EXPECT_EQ(Between(b0, a0).GetOtherEntity(&c), nullptr);
    EXPECT_EQ(Between(b0, a0).GetOtherActor(a0), b0);
    // The contact was stored as b0-a0 and is looked up as a0 with b, so the order of the sides
    // does not matter. The lambda returns the array by value, because its list is destroyed on
    // return.
    EXPECT_TRUE(PhysicsContactList::ContainsPair([&] {
        PhysicsContactList list;
        list.Add(Between(b0, a0));
        return list.GetCurrent();
    }(), a0, &b));
}

// Actor `g_rigA` is part kind 1 of limb 2, part 3; `g_rigB` kind 0, limb 0,
// part 0; anything else is no part.
const void* g_rigA = nullptr;
const void* g_rigB = nullptr;
// Limb and part are written only for a known part; otherwise they keep what the caller had in
// them. Both globals have to be set before a null actor is classified, since a null global would
// match it.
int32_t Classify(const void* actor, int32_t* limb, int32_t* part)
{
    if (actor == g_rigA) {
        *limb = 2;
        *part = 3;
        return 1;
    }
    if (actor == g_rigB) {
        *limb = 0;
        *part = 0;
        return 0;
    }
    return kNotRigPart;
}

// The player's side: the parts above, the impulses summed per limb, one
// actor flying as a projectile.
float g_limbImpulse[4] = {};
const void* g_liveProjectile = nullptr;
class RigPlayer final : public PhysicsContactPlayer {
public:
    int32_t ClassifyRigPart(const void* actor, int32_t* limb, int32_t* part) override
    {
        return Classify(actor, limb, part);
    }
    bool IsLiveProjectile(const pp::RigidActor* actor) override { return actor == g_liveProjectile; }
    // The limb indexes the array unchecked and has to be 0 to 3; Classify gives 0 or 2.
    void AddLimbImpulse(int32_t limb, float impulse) override { g_limbImpulse[limb] += impulse; }
};

// A limb or part of -1 matches any. Actor a is kind 1, limb 2, part 3: asking for limb 2 with any
// part matches, asking for limb 1 does not, and asking for part 0 fails even with any kind and any
// limb.
TEST_F(PhysicsContactTest, RigPartKindAnyMatchesEveryPartButNothingElse)
{
    RigPlayer player;
    PhysicsContacts::SetPlayer(&player);
    pp::RigidDynamic* a = AddActor(nullptr);
    pp::RigidDynamic* b = AddActor(nullptr);
    pp::RigidDynamic* other = AddActor(nullptr);
    g_rigA = a;
    g_rigB = b;
    struct Case {
        const void* actor;
        int32_t kind, limb, part;
        bool matches;
    } cases[] = {
        {a, kRigPartAny, -1, -1, true}, {b, kRigPartAny, -1, -1, true}, {other, kRigPartAny, -1, -1, false},
        {a, 1, 2, 3, true},             {a, 1, 2, -1, true},            {a, 0, -1, -1, false},
        {a, 1, 1, -1, false},           {a, kRigPartAny, -1, 0, false}, {nullptr, kRigPartAny, -1, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhysicsContact::IsRigPartOfKind(c.actor, c.kind, c.limb, c.part), c.matches)
            << c.kind << " " << c.limb << " " << c.part;
    PhysicsContactList list;
    list.Add(Between(other, a));
    EXPECT_TRUE(list.HasRigContact(kRigPartAny, 2, -1));
    // Kind 0 belongs to b, which is in no contact of this list.
    EXPECT_FALSE(list.HasRigContact(0, -1, -1));
    EXPECT_TRUE(list.IsTouchingRigPart(nullptr, other, 1, -1, -1));
    // The first argument is a contact to leave out of the search. It is the only one in the list,
    // so leaving it out turns the answer to false.
    EXPECT_FALSE(list.IsTouchingRigPart(&list.GetCurrent()[0], other, 1, -1, -1));
}

// Pushes that come from moving objects only, not objects in flight, and not
// fixed ones: a foot pressing on the edge of the sleeping bag it walks onto
// is no blow.
TEST_F(PhysicsContactTest, ListenerRecordsEveryPointAndPushesTheLimbOnlyForMovingObjectsNotInFlight)
{
    // The map has to be acquired before rig data is created for an actor, and released only after
    // that data is destroyed.
    ASSERT_TRUE(KR::acquireActorMap());
    RigPlayer player;
    PhysicsContacts::SetPlayer(&player);
    pp::RigidDynamic* hand = AddActor(nullptr);
    g_rigA = hand;
    KR::PhysicsRigPhysX3ActorData* data = KR::PhysicsRigPhysX3ActorData::create(hand, nullptr, nullptr);
    ASSERT_NE(data, nullptr);
    pp::RigidDynamic* crate = AddActor(nullptr);
    pp::RigidDynamic* ball = AddActor(nullptr);
    for (pp::RigidDynamic* object : {crate, ball})
        const_cast<pp::Shape*>(ShapeOf(object))->setSimulationFilterData({0, 0, 0, PhysicsFilter::kGroupObject});
    // The bag has the same filter group as the crate and the ball, so being static is all that
    // sets it apart from the crate.
    pp::RigidStatic* bag = m_physics.createRigidStatic({});
    bag->createShape(pp::BoxGeometry{pp::Vec3{0.4f, 0.03f, 0.95f}}, *m_material)
        ->setSimulationFilterData({0, 0, 0, PhysicsFilter::kGroupObject});
    g_liveProjectile = ball;
    const uint16_t flags = 4;
    PhysicsContactListener& listener = PhysicsContacts::GetListener();
    listener.onContactPoint(hand, crate, ShapeOf(hand), ShapeOf(crate), {}, {0, 1, 0}, 3.0f, 0.0f, flags);
    // Here and in the next call the hand is the second actor, while in the first call it was the
    // first; the listener has to find the limb on either side.
    listener.onContactPoint(ball, hand, ShapeOf(ball), ShapeOf(hand), {}, {0, 1, 0}, 5.0f, 0.0f, flags);
    listener.onContactPoint(bag, hand, ShapeOf(bag), ShapeOf(hand), {}, {0, 1, 0}, 7.0f, 0.0f, flags);
    // Only the crate's 3 counts. The ball is a live projectile and the bag is fixed, so their 5
    // and 7 are left out of the sum.
    EXPECT_FLOAT_EQ(g_limbImpulse[2], 3.0f);
    const TavArray<PhysicsContact>& recorded = PhysicsContacts::GetWorldList()->GetCurrent();
    // Contacts that push no limb are still recorded, in the order and with the sides they were
    // reported in.
    ASSERT_EQ(recorded.GetCount(), 3u);
    EXPECT_EQ(recorded[1].actors[0], ball);
    EXPECT_FLOAT_EQ(recorded[1].impulse, 5.0f);
    KR::PhysicsRigPhysX3ActorData::destroy(data, hand);
    KR::releaseActorMap();
}

// Arm and leg both carry rig data and so count as one body, as does an actor touching itself. Arm
// and crate differ because only one of them belongs to a rig.
TEST_F(PhysicsContactTest, PartsOfOneRigOrOneActorAreNotDifferentBodies)
{
    ASSERT_TRUE(KR::acquireActorMap());
    pp::RigidDynamic* arm = AddActor(nullptr);
    pp::RigidDynamic* leg = AddActor(nullptr);
    pp::RigidDynamic* crate = AddActor(nullptr);
    KR::PhysicsRigPhysX3ActorData* armData = KR::PhysicsRigPhysX3ActorData::create(arm, nullptr, nullptr);
    KR::PhysicsRigPhysX3ActorData* legData = KR::PhysicsRigPhysX3ActorData::create(leg, nullptr, nullptr);
    EXPECT_FALSE(Between(arm, leg).IsBetweenDifferentBodies());
    EXPECT_FALSE(Between(crate, crate).IsBetweenDifferentBodies());
    EXPECT_TRUE(Between(arm, crate).IsBetweenDifferentBodies());
    KR::PhysicsRigPhysX3ActorData::destroy(armData, arm);
    KR::PhysicsRigPhysX3ActorData::destroy(legData, leg);
    KR::releaseActorMap();
}

} // namespace
