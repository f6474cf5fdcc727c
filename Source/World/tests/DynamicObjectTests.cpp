/*
 * Exercises live world objects from creation to deletion: registry and queries, type factories,
 * usage, contacts, removal, saving, drops and hints. Tests make objects from small specs, step
 * them with UpdateObject and then read three records: the event texts heard by a listener, the
 * effects the test world was asked for, and the objects it was told were removed. Destroying and
 * deleting are separate steps: a destroyed object leaves the scene but stays in the registry until
 * a delete pass takes it. Because registry, profile and listeners are shared static state, the
 * fixture sets them up and clears them in a fixed order around each test.
 */
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectWorld.h"

#include "DynamicObject/Droppable.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"
#include "DynamicObject/HintsComponent.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PhysicsContact.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "DroppablesData.h"
#include "GameEvents.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each event as text, the id followed by its values, for example "66(ST_Out)" or
// "65(ball_a,object)". Order matters, since tests compare the whole list.
std::vector<std::string> g_objectEvents;

void HearObjectEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Raw physics contacts are left out so that the expected lists hold just the events the
    // objects themselves report.
    if (id == GameEvents::kPhysicsContact)
        return;
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        text += i == 0 ? "(" : ",";
        // Strings appear by their text and pointers as the word "object", since an address would
        // differ from run to run. A value of another kind adds nothing but its separator.
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += s->value.CStr();
        else if (dynamic_cast<GameEventPointer*>(values[i]))
            text += "object";
    }
    if (count > 0)
        text += ")";
    g_objectEvents.push_back(text);
}

const GameEvents::Listener kObjectListeners[] = {{HearObjectEvent, nullptr, true}};

// Globals, because the world's overrides below read them while the fixture and single tests set
// them. The player is owned by the fixture; this pointer merely borrows it.
worldtest::TestEntity* g_objectPlayer = nullptr;
float g_objectHip[3] = {};
bool g_objectHasHip = false;
// Kept for comparing addresses only: an object listed here may have been deleted since.
std::vector<const DynamicObject*> g_objectsRemoved;

// The systems above the world as the tests see them: the test's player and
// its hip, the removals, and the hinted objects when a test asks for them.
class TestObjectWorld final : public DynamicObjectWorld {
public:
    Entity* GetPlayerEntity() const override { return static_cast<Entity*>(g_objectPlayer); }
    bool GetPlayerHipPosition(float out[3]) const override
    {
        // The position is written even when there is no hip; the return value alone says whether
        // the caller may use it.
        for (int i = 0; i < 3; ++i)
            out[i] = g_objectHip[i];
        return g_objectHasHip;
    }
    void OnObjectRemoved(DynamicObject* object) override { g_objectsRemoved.push_back(object); }
    // Just the name is recorded, so a test cannot tell from this list which object asked; tests
    // with several objects use distinct effect names or clear the list between them.
    void SetEffectActive(DynamicObject*, const char* name, int32_t) override { effects.emplace_back(name); }
    // The game's profile, as the program's world answers it.
    const ProfileSource& GetProfileSource() const override { return ProfileManager::Source(); }
    void RegisterHints(DynamicObject* object) override
    {
        if (hinted)
            hinted->push_back(object);
    }
    // Null by default, in which case hint registrations are ignored.
    std::vector<DynamicObject*>* hinted = nullptr;
    std::vector<std::string> effects;
};

// Leaves a test with a running profile, a player entity, a registered plain-object factory and no
// objects yet.
class DynamicObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        // The profile comes up before any object exists, because repairable objects look for their
        // usage record in its inventory as they are made.
        ProfileManager::Initialise();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        g_objectEvents.clear();
        g_objectsRemoved.clear();
        GameEvents::SetListeners(kObjectListeners);
        m_player = std::make_unique<worldtest::TestEntity>();
        g_objectPlayer = m_player.get();
        g_objectHasHip = false;
        // An object takes its world from the factory registered at the moment it is made. Without
        // this step the objects of a test would report to no one, and the effect and removal lists
        // would stay empty.
        m_plainFactory.Register();
        DynamicObject::InitialiseSystem();
    }
    void TearDown() override
    {
        // The objects go first, while the factory, the player and the profile they refer to are
        // still in place.
        m_objects.reset();
        m_plainFactory.Unregister();
        GameEvents::SetListeners({});
        m_player.reset();
        g_objectPlayer = nullptr;
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // The extra text is added to the keys of the spec's JSON, which is why every non-empty one in
    // these tests begins with a comma. An empty shop id makes an object that events name by its
    // spec name instead.
    DynamicObject* Make(const char* extra, const char* shopId = "", const char* name = "ST_Crate")
    {
        worldtest::TestSpec spec;
        spec.name = name;
        spec.shopId = shopId;
        spec.extra = extra;
        return m_objects->Add(spec);
    }

    static InventoryManager& Inventory() { return *ProfileManager::GetProfile()->inventory; }

    tavtest::TempDir m_temp;
    TestObjectWorld m_world;
    // Declared after m_world, which it refers to: members are built in order of declaration and
    // destroyed in reverse, so the world outlives the factory.
    PlainObjectFactory m_plainFactory{m_world};
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::unique_ptr<worldtest::TestEntity> m_player;
};

// ---- Registry and queries

// Each object tells the world of the plain-object factory registered when it
// was made, whichever is registered later; once that factory is taken out,
// its objects tell nothing to anyone.
TEST_F(DynamicObjectTest, ObjectsKeepTheWorldOfTheFactoryRegisteredWhenTheyWereMade)
{
    DynamicObject* first = Make("");
    // Outside the inner block on purpose: the world must outlive its factory for the last checks
    // on its effects.
    TestObjectWorld later;
    {
        PlainObjectFactory laterFactory(later);
        laterFactory.Register();
        DynamicObject* second = Make("");
        first->PlayEffect("First");
        second->PlayEffect("Second");
        EXPECT_EQ(m_world.effects, std::vector<std::string>{"First"});
        EXPECT_EQ(later.effects, std::vector<std::string>{"Second"});
        // The objects of this factory lose their world here, so "Gone" reaches nobody.
        // m_plainFactory is not put back in its place.
        laterFactory.Unregister();
        second->PlayEffect("Gone");
        EXPECT_EQ(later.effects, std::vector<std::string>{"Second"}) << "the factory taken out, its world is left";
        // The factory ends before its object; the object stays harmless.
    }
    // Made while no factory is registered, so "Third" is lost, whereas the first object still
    // reaches the world it was made with.
    DynamicObject* third = Make("");
    third->PlayEffect("Third");
    first->PlayEffect("First again");
    EXPECT_EQ(m_world.effects, (std::vector<std::string>{"First", "First again"}))
        << "a factory taken out leaves none registered, not the one before it";
}

TEST_F(DynamicObjectTest, ConstructionRegistersInOrderWithSerialGroupIdAndLabels)
{
    // Applies once: the first object takes the 7 and the value falls back, so the second gets 0,
    // meaning no group set here.
    DynamicObject::SetNextGroupId(7);
    DynamicObject* first = m_objects->Add("ST_A", "", "", {"Toy"});
    DynamicObject* second = m_objects->Add("ST_B", "", "");
    EXPECT_EQ(DynamicObject::GetHead(), first);
    EXPECT_EQ(first->GetNextObject(), second);
    EXPECT_EQ(DynamicObject::GetCount(), 2);
    ASSERT_EQ(DynamicObject::GetAllObjects().GetCount(), 2u);
    EXPECT_EQ(first->GetSerial() + 1, second->GetSerial());
    EXPECT_EQ(first->GetGroupId(), 7) << "the next group id goes to the next object only";
    EXPECT_EQ(second->GetGroupId(), 0);
    std::vector<DynamicObject*> found;
    DynamicObject::FindAllWithLabel("DynamicObject", &found);
    EXPECT_EQ(found.size(), 2u) << "every object carries the label";
    found.clear();
    DynamicObject::FindAllWithLabel("Toy", &found);
    EXPECT_EQ(found, std::vector<DynamicObject*>{first});
    // Allocated ids run on a counter of their own. The 7 handed out above does not move it, so it
    // begins at 1.
    EXPECT_EQ(DynamicObject::AllocateGroupId(), 1);
    EXPECT_EQ(DynamicObject::AllocateGroupId(), 2);
}

TEST_F(DynamicObjectTest, FindBySpecNameSeesDestroyedObjectsButTheListsAndCountsSkipThem)
{
    DynamicObject* gone = m_objects->Add("ST_Crate", "", "Tool");
    DynamicObject* live = m_objects->Add("ST_Crate", "", "Tool");
    ASSERT_EQ(gone->Destroy(1), 1);
    // The lookup by name returns the first match in registration order, destroyed or not, so
    // callers that need a live object must check it themselves. The list and count queries below
    // make that check.
    EXPECT_EQ(DynamicObject::FindBySpecName("ST_Crate"), gone);
    std::vector<DynamicObject*> found;
    DynamicObject::FindAllBySpecName(&found, "ST_Crate");
    EXPECT_EQ(found, std::vector<DynamicObject*>{live});
    EXPECT_EQ(DynamicObject::CountBySpecName("ST_Crate"), 1);
    EXPECT_EQ(DynamicObject::CountByFactoryType("Tool"), 1);
    EXPECT_EQ(DynamicObject::CountDestructibleObjects(), 1);
    EXPECT_TRUE(DynamicObject::Exists(gone));
}

// ---- The factory

TEST_F(DynamicObjectTest, TheFactoryTypeIsMatchedExactly)
{
    // The lower-case "coins", the empty type and the unlisted "Fluff" all end as kDecor: an
    // unmatched type is no error but falls back to the plain kind.
    const struct {
        const char* factoryType;
        DynamicObject::Type type;
    } cases[] = {
        {"Coins", DynamicObject::Type::kCoins},   {"coins", DynamicObject::Type::kDecor},
        {"PunchBag", DynamicObject::Type::kPunchBag}, {"SnowMachine", DynamicObject::Type::kSnowMachine},
        {"", DynamicObject::Type::kDecor},        {"Fluff", DynamicObject::Type::kDecor},
    };
    for (const auto& c : cases) {
        DynamicObject* object = m_objects->Add("ST_Thing", "", c.factoryType);
        EXPECT_EQ(object->GetType(), c.type) << c.factoryType;
        EXPECT_NE(object->GetPhysics(), nullptr) << "every type gets its body";
    }
}

TEST_F(DynamicObjectTest, CreationGivesTheBodyItsGroupUsageAndDurability)
{
    // NUM_LIVES sets both the limit and the starting value, so a new object begins with all 4
    // uses.
    DynamicObject* object = Make(R"(, "USAGE_DATA": {"NUM_LIVES": 4}, "Properties": "Heavy")");
    ASSERT_NE(object->GetPhysics(), nullptr);
    std::vector<PhysicsShapeRecord*> shapes;
    object->GetPhysics()->GetShapes(shapes);
    ASSERT_FALSE(shapes.empty());
    // A single bit is tested, so the check says nothing about the other bits of the word.
    EXPECT_TRUE(shapes[0]->shape->simulationFilterData().word3 & 0x100000u);
    ASSERT_NE(object->GetObjectUsage(), nullptr);
    EXPECT_EQ(object->GetObjectUsage()->GetUsageMax(), 4.0f);
    EXPECT_EQ(object->GetObjectUsage()->GetUsageValue(), 4.0f);
    EXPECT_NE(object->GetDurability(), nullptr);
    EXPECT_STREQ(object->GetProperties().CStr(), "Heavy");
}

// Remembers what the object's usage slot held each time it was told.
class SlotWatch : public ObjectUsageWatch {
public:
    // Takes the address of the slot and not the record in it. UsageChanged can then show what the
    // slot holds at the moment of the call, which reveals whether it was changed before or after
    // the watchers were told.
    explicit SlotWatch(ObjectUsage* const* slot) : m_slot(slot) {}
    std::vector<const ObjectUsage*> seen;

private:
    void UsageChanged() override { seen.push_back(*m_slot); }
    ObjectUsage* const* m_slot;
};

TEST_F(DynamicObjectTest, ARepairableObjectUsesItsInventoryItemsRecordOrElseItsOwn)
{
    const char* repairable = R"(, "SHOPPING_DATA": {"category": "T", "id": "bag_r", "repairable": true})";
    // Made while the inventory has no "bag_r", so it gets a record of its own. The second object,
    // made after the item was added, points straight at the item's record.
    DynamicObject* own = Make(repairable);
    ASSERT_NE(own->GetObjectUsage(), nullptr);
    EXPECT_EQ(own->GetObjectUsage()->GetUsageValue(), 10.0f) << "NUM_LIVES by default";

    Inventory().AddItemToInventory(TavStringT("bag_r"), 1, 0);
    DynamicObject* shared = Make(repairable);
    EXPECT_EQ(shared->GetObjectUsage(), &Inventory().GetItem(TavStringT("bag_r"))->usage);
    // A record leaving its slot tells its watchers, the slot already changed.
    SlotWatch ownWatch(own->GetUsageSlot()), sharedWatch(shared->GetUsageSlot());
    ownWatch.Watch(own->GetObjectUsage());
    sharedWatch.Watch(shared->GetObjectUsage());
    // Empties just the slots that point into the inventory, which has to happen before the items'
    // records may go away. An object's own record is left alone.
    DynamicObject::DetachInventoryUsage();
    EXPECT_EQ(shared->GetObjectUsage(), nullptr);
    EXPECT_EQ(sharedWatch.seen, std::vector<const ObjectUsage*>{nullptr});
    EXPECT_TRUE(ownWatch.seen.empty()) << "its own record stays";
    DynamicObject::ReattachInventoryUsage();
    EXPECT_EQ(shared->GetObjectUsage(), &Inventory().GetItem(TavStringT("bag_r"))->usage);
    // The item exists by now, so the object that began with its own record moves to the shared
    // one; from here on both objects wear the same item.
    EXPECT_EQ(own->GetObjectUsage(), &Inventory().GetItem(TavStringT("bag_r"))->usage);
    // The watch read null rather than the item's record: the slot is emptied and its watchers told
    // before the new record goes in.
    EXPECT_EQ(ownWatch.seen, std::vector<const ObjectUsage*>{nullptr}) << "its own record deleted";
    EXPECT_EQ(ownWatch.GetWatched(), nullptr);
    EXPECT_EQ(sharedWatch.seen.size(), 1u) << "an empty slot has no record to tell";
}

// An object a type factory made, naming the factory: what the factory
// hands it is what the object keeps.
class MadeObject final : public DynamicObject {
public:
    // The object keeps a reference to its factory, so it may only be asked for its maker while
    // that factory lives.
    MadeObject(DynamicObjectSpecification* objectSpec, const DynamicObjectTypeFactory& maker)
        : DynamicObject(objectSpec), maker(maker)
    {
    }
    void Update(float) override {}
    const DynamicObjectTypeFactory& maker;
};

// Every MakingFactory claims the same two types, so registering a second one always contests both.
constexpr DynamicObject::Type kMadeTypes[] = {DynamicObject::Type::kTool, DynamicObject::Type::kAwning};

// Makes objects of the tool and awning types, or, refusing, none.
class MakingFactory final : public DynamicObjectTypeFactory {
public:
    explicit MakingFactory(bool refuse = false) : DynamicObjectTypeFactory(kMadeTypes), m_refuse(refuse) {}
    DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                          const TavDictionaryEntry*) override
    {
        // Null means a refusal, not a failure; the caller then makes the plain object instead.
        if (m_refuse)
            return nullptr;
        // CreateAndInitialise does the common set-up and calls Allocate just for the bare object.
        // The factory travels along as the untyped last argument, because a static function has no
        // object of its own.
        return DynamicObject::CreateAndInitialise(objectSpec, transform, &Allocate, this);
    }

private:
    static DynamicObject* Allocate(DynamicObjectSpecification* objectSpec, void* maker)
    {
        return new MadeObject(objectSpec, *static_cast<const DynamicObjectTypeFactory*>(maker));
    }
    bool m_refuse = false;
};

// Which factory made the object; null for an object no factory made.
const DynamicObjectTypeFactory* MakerOf(const DynamicObject* object)
{
    // The cast gives null for a plain object as well as for a null pointer, so the tests check for
    // a non-null object separately.
    const auto* made = dynamic_cast<const MadeObject*>(object);
    return made ? &made->maker : nullptr;
}

// The type table hands a registered factory the object files of its types
// and no others; a factory registered later takes the types over, and the
// first one's Unregister leaves the later one in place; a factory that
// refuses, or one that went without unregistering, leaves the plain object.
TEST_F(DynamicObjectTest, ATypeFactoryMakesItsTypesObjectsUntilItIsReplacedOrGone)
{
    MakingFactory first;
    first.Register();
    EXPECT_EQ(MakerOf(m_objects->Add("ST_Tool", "", "Tool")), &first);
    EXPECT_EQ(MakerOf(m_objects->Add("ST_Awning", "", "Awning")), &first);
    EXPECT_EQ(MakerOf(m_objects->Add("ST_Tree", "", "Tree")), nullptr) << "not one of its types";
    {
        MakingFactory second;
        second.Register();
        // Comes after the second factory took over both types, so there is nothing left for it to
        // remove. If it cleared the entries regardless, the next object would be a plain one.
        first.Unregister();
        EXPECT_EQ(MakerOf(m_objects->Add("ST_Tool2", "", "Tool")), &second);
    }
    // The second factory ended with its block without unregistering. Its types now have no
    // factory, and the first one does not return.
    DynamicObject* plain = m_objects->Add("ST_Tool3", "", "Tool");
    ASSERT_NE(plain, nullptr) << "a factory that went is no longer asked";
    EXPECT_EQ(MakerOf(plain), nullptr);
    MakingFactory refusing(true);
    refusing.Register();
    DynamicObject* refused = m_objects->Add("ST_Tool4", "", "Tool");
    ASSERT_NE(refused, nullptr) << "a refused object file makes the plain object";
    EXPECT_EQ(MakerOf(refused), nullptr);
}

// ---- The update

TEST_F(DynamicObjectTest, ACountdownOfZeroDestroysOnTheNextUpdate)
{
    DynamicObject* object = Make("");
    // 0.1 less a step of 0.25 stops at 0 instead of going negative. The check for an expired
    // countdown comes before the subtraction takes effect, so the object lasts one more update.
    object->SetDestroyCountdown(0.1f);
    DynamicObject::UpdateObject(object, 0.25f);
    EXPECT_EQ(object->GetDestroyCountdown(), 0.0f);
    EXPECT_FALSE(object->IsDestroyed()) << "not on the update that reached 0";
    DynamicObject::UpdateObject(object, 0.25f);
    EXPECT_TRUE(object->IsDestroyed());
}

TEST_F(DynamicObjectTest, TheWorldBoxKeepsABoundaryObjectAndDestroysOneBeyond)
{
    DynamicObject* inside = Make("", "", "ST_In");
    DynamicObject* outside = Make("", "", "ST_Out");
    // 500 is the limit itself and still counts as inside; 500.01 is the nearest clear step beyond
    // it.
    worldtest::TestObjects::SetPosition(inside, 500.0f, 0.0f, 0.0f);
    worldtest::TestObjects::SetPosition(outside, 500.01f, 0.0f, 0.0f);
    DynamicObject::UpdateAll(1.0f / 60.0f);
    EXPECT_FALSE(inside->IsDestroyed());
    EXPECT_TRUE(outside->IsDestroyed());
    EXPECT_EQ(g_objectEvents, std::vector<std::string>{"66(ST_Out)"}) << "the name without a shop id";
}

TEST_F(DynamicObjectTest, IsSavedOnlyWithoutCountdownDestructionOrEnvironmentProp)
{
    // One object for each reason not to save, beside a plain one that has none of them; any single
    // reason is enough.
    DynamicObject* plain = Make("");
    DynamicObject* counting = Make("");
    DynamicObject* destroyed = Make("");
    DynamicObject* prop = Make(R"(, "Properties": "EnvironmentProp")");
    DynamicObject* unsaved = Make(R"(, "IsSerialised": false)");
    counting->SetDestroyCountdown(3.0f);
    destroyed->Destroy(0);
    EXPECT_TRUE(plain->IsSaved());
    EXPECT_FALSE(counting->IsSaved());
    EXPECT_FALSE(destroyed->IsSaved());
    EXPECT_FALSE(prop->IsSaved());
    EXPECT_FALSE(unsaved->IsSaved());
}

TEST_F(DynamicObjectTest, DestroyWithoutBroadcastPostsNoEventAndTheShopIdNamesTheEvent)
{
    DynamicObject* quiet = Make("", "crate_a");
    DynamicObject* loud = Make("", "crate_b");
    DynamicObject* sturdy = Make(R"(, "Indestructible": true)");
    // The argument decides only about the event. The world is still told of the removal, which is
    // why the quiet object appears in the removed list but not among the events.
    EXPECT_EQ(quiet->Destroy(0), 1);
    EXPECT_EQ(loud->Destroy(1), 1);
    EXPECT_EQ(loud->Destroy(1), 0) << "already destroyed";
    // An indestructible object refuses with 0 and leaves no trace: no event and no removal.
    EXPECT_EQ(sturdy->Destroy(1), 0);
    EXPECT_EQ(g_objectEvents, std::vector<std::string>{"66(crate_b)"});
    EXPECT_EQ(g_objectsRemoved, (std::vector<const DynamicObject*>{quiet, loud}));
    EXPECT_EQ(quiet->GetPhysics()->GetRootActor()->scene(), nullptr) << "out of the scene";
}

TEST_F(DynamicObjectTest, AUsedUpObjectReportsOnceThroughoutItsDestroyLifespan)
{
    DynamicObject* object = Make(R"(, "USAGE_DATA": {"NUM_LIVES": 1, "DESTROY_LIFESPAN": 0.5})", "toy_a");
    // The item has to be in the inventory for the break to be counted; timesBroken is kept there
    // and not on the object.
    Inventory().AddItemToInventory(TavStringT("toy_a"), 1, 0);
    object->GetObjectUsage()->SetUsageValue(0.0f);
    // At most ten steps of 0.1 s, twice the lifespan of 0.5 s, so a failure ends the loop instead
    // of hanging. Event 67 comes when the uses run out and 66 when the object goes, and the
    // updates between them add nothing.
    for (int i = 0; i < 10 && !object->IsDestroyed(); ++i)
        DynamicObject::UpdateObject(object, 0.1f);
    EXPECT_TRUE(object->IsDestroyed());
    EXPECT_EQ(g_objectEvents, (std::vector<std::string>{"67(toy_a)", "66(toy_a)"}));
    EXPECT_EQ(Inventory().GetItem(TavStringT("toy_a"))->timesBroken, 1);
}

TEST_F(DynamicObjectTest, AUsedUpObjectWithoutLifespanGoesAtOnce)
{
    DynamicObject* object = Make(R"(, "USAGE_DATA": {"NUM_LIVES": 1})", "toy_b");
    object->GetObjectUsage()->SetUsageValue(0.0f);
    // With no lifespan both stages fall into one update, still in the order 67, then 66.
    DynamicObject::UpdateObject(object, 0.1f);
    EXPECT_TRUE(object->IsDestroyed());
    EXPECT_EQ(g_objectEvents, (std::vector<std::string>{"67(toy_b)", "66(toy_b)"}));
}

// A used-up object spins away in its burst; one destroyed with uses left
// (or without a usage record's run-out) shrinks away.
TEST_F(DynamicObjectTest, AUsedUpObjectSpinsAwayAndAnyOtherShrinks)
{
    struct Case {
        float usesLeft;
        const char* animation;
    };
    // The two cases need different routes: at 0 uses the update itself destroys the object, while
    // with 1 left it would live on and has to be destroyed directly.
    for (const Case& c : {Case{0.0f, "Anim-DestroySpin"}, Case{1.0f, "Anim-DestroyShrink"}}) {
        DynamicObject* object = Make(R"(, "USAGE_DATA": {"NUM_LIVES": 2})", "toy_c");
        object->GetObjectUsage()->SetUsageValue(c.usesLeft);
        // The world is shared by both rounds, so the effects of the first would otherwise show up
        // in the second.
        m_world.effects.clear();
        if (c.usesLeft > 0.0f)
            object->Destroy(1);
        else
            DynamicObject::UpdateObject(object, 0.1f);
        ASSERT_TRUE(object->IsDestroyed());
        EXPECT_EQ(m_world.effects, (std::vector<std::string>{c.animation, "Particle-Destroy"})) << c.usesLeft;
        EXPECT_EQ(object->GetPhysics()->GetRootActor()->scene(), nullptr) << "out of the scene";
    }
}

TEST_F(DynamicObjectTest, PlacementClearanceLiftsOntoTheHipBoxAndPushesAwayUntilApart)
{
    DynamicObject* object = Make("");
    // Slightly off the hip along x, which gives the push a definite direction; straight above it
    // there would be none to choose.
    worldtest::TestObjects::SetPosition(object, 0.1f, 0.0f, 0.0f);
    float min[3];
    float max[3];
    object->GetWorldBounds(min, max);
    // Size and half width are read from the object itself, so the expected positions hold whatever
    // shape the test spec has.
    const float sizeY = max[1] - min[1];
    const float halfX = (max[0] - min[0]) * 0.5f;
    g_objectHip[0] = g_objectHip[1] = g_objectHip[2] = 0.0f;
    g_objectHasHip = true;
    object->SetPlacementClearance(true);
    // One step of 0.1 s at 10 per second moves the object 1.0 along x, from 0.1 to 1.1. The lift
    // is not spread over time: the centre goes at once to the box top at 1.0 plus half the
    // object's height.
    DynamicObject::UpdateObject(object, 0.1f);
    float at[4];
    object->GetRootPosition(at);
    EXPECT_NEAR(at[0], 0.1f + 1.0f, 1e-5f) << "10 per second along +x";
    EXPECT_NEAR(at[1], 1.0f + sizeY * 0.5f, 1e-5f) << "resting on the top of the hip box";
    EXPECT_NEAR(at[2], 0.0f, 1e-6f);
    EXPECT_TRUE(object->HasPlacementClearance());
    // Far enough along x to be apart: the flag clears and nothing moves.
    worldtest::TestObjects::SetPosition(object, 0.25f + halfX, 3.0f, 0.0f);
    DynamicObject::UpdateObject(object, 0.1f);
    object->GetRootPosition(at);
    EXPECT_FALSE(object->HasPlacementClearance()) << "touching counts as apart";
    EXPECT_NEAR(at[0], 0.25f + halfX, 1e-5f);
    EXPECT_NEAR(at[1], 3.0f, 1e-5f);
}

// ---- Contacts

TEST_F(DynamicObjectTest, PlayerContactsAreReportedAtMostEveryHalfSecond)
{
    DynamicObject* object = Make("", "ball_a");
    PhysicsContact contact;
    // Time since the last report grows only through updates. Against the limit of 0.5 s, 0.6 lets
    // the first contact through, 0.3 more blocks the second, and a further 0.6, making 0.9, lets
    // the third through.
    DynamicObject::UpdateObject(object, 0.6f);
    object->OnContact(&contact, m_player.get(), 0);
    DynamicObject::UpdateObject(object, 0.3f);
    object->OnContact(&contact, m_player.get(), 0);
    DynamicObject::UpdateObject(object, 0.6f);
    object->OnContact(&contact, m_player.get(), 0);
    worldtest::TestEntity stranger;
    DynamicObject::UpdateObject(object, 0.6f);
    // The time limit has passed again here, so the only reason for silence is that the other
    // entity is not the player.
    object->OnContact(&contact, &stranger, 0);
    EXPECT_EQ(g_objectEvents, (std::vector<std::string>{"65(ball_a,object)", "65(ball_a,object)"}));
}

TEST_F(DynamicObjectTest, APlayerContactWearsTheObjectOnlyAfterItsFirstUpdate)
{
    DynamicObject* object = Make(R"(, "DURABILITY_DATA": {})");
    PhysicsContact hard;
    hard.impulse = 5.0f;
    // The uses go 10, 10, 9, 9: the first hit is ignored as the object has had no update yet, the
    // second costs one use, and the third comes too soon after it.
    object->OnContact(&hard, m_player.get(), 0);
    EXPECT_EQ(object->GetObjectUsage()->GetUsageValue(), 10.0f) << "not in the creation frame";
    DynamicObject::UpdateObject(object, 1.0f / 60.0f);
    object->OnContact(&hard, m_player.get(), 0);
    EXPECT_EQ(object->GetObjectUsage()->GetUsageValue(), 9.0f);
    EXPECT_EQ(object->GetXpEffectsPlayed(), 1);
    object->OnContact(&hard, m_player.get(), 0);
    EXPECT_EQ(object->GetObjectUsage()->GetUsageValue(), 9.0f) << "a second within 0.5 s";
}

// ---- Deletion and removal

TEST_F(DynamicObjectTest, ADestroyedObjectIsDeletedAtOnceUnlessAnAnimationPlaysThenAfterSixSeconds)
{
    DynamicObject* quick = Make("", "", "ST_Quick");
    DynamicObject* slow = Make("", "", "ST_Slow");
    DynamicObject* live = Make("", "", "ST_Live");
    // A playing animation puts off the deletion, not the destruction: the object counts as
    // destroyed at once but keeps its place in the registry.
    slow->SetAnimationPlaying(true);
    quick->Destroy(0);
    slow->Destroy(0);
    DynamicObject::DeleteFinished();
    EXPECT_EQ(DynamicObject::GetCount(), 2);
    // The pointer is dangling now and serves as a bare address; Exists looks it up in the registry
    // and does not have to read the object.
    EXPECT_FALSE(DynamicObject::Exists(quick));
    EXPECT_EQ(DynamicObject::GetHead(), slow);
    // The wait must exceed 6 s, so exactly 6.0 still keeps the object and another 0.01 lets it go.
    DynamicObject::UpdateObject(slow, 6.0f);
    DynamicObject::DeleteFinished();
    EXPECT_TRUE(DynamicObject::Exists(slow)) << "6 s is not past the limit";
    DynamicObject::UpdateObject(slow, 0.01f);
    DynamicObject::DeleteFinished();
    EXPECT_FALSE(DynamicObject::Exists(slow));
    ASSERT_EQ(DynamicObject::GetAllObjects().GetCount(), 1u);
    EXPECT_EQ(DynamicObject::GetAllObjects()[0], live);
}

TEST_F(DynamicObjectTest, RemovingPlacedObjectsGivesBackOnlyNeverUsedShopItems)
{
    DynamicObject* fresh = Make("", "item_fresh");
    DynamicObject* used = Make("", "item_used");
    // These two need no pointer, as their fate is read from the inventory: an infinite item and a
    // repairable one are destroyed like the rest but not given back.
    Make(R"(, "SHOPPING_DATA": {"category": "T", "id": "item_inf", "repairable": false, "infinite": true})");
    Make(R"(, "SHOPPING_DATA": {"category": "T", "id": "item_rep", "repairable": true})");
    DynamicObject* kept = m_objects->Add("ST_Core", "item_core", "CoreItem");
    DynamicObject* fixed = Make("", "item_fixed");
    // Not removable, so it survives although its type is not on the keep list below.
    fixed->SetRemovable(false);
    // Marks the object as used, which alone sets it apart from the fresh one: it is destroyed too,
    // but its item is not returned.
    used->ApplyUsageReward();
    // The keep list holds factory types, not spec names or shop ids.
    const char* keep[] = {"CoreItem"};
    EXPECT_TRUE(DynamicObject::RemoveAllPlacedObjects(keep));
    EXPECT_TRUE(fresh->IsDestroyed());
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_FALSE(fixed->IsDestroyed());
    EXPECT_NE(Inventory().GetItem(TavStringT("item_fresh")), nullptr);
    EXPECT_EQ(Inventory().GetItem(TavStringT("item_used")), nullptr);
    EXPECT_EQ(Inventory().GetItem(TavStringT("item_inf")), nullptr);
    EXPECT_EQ(Inventory().GetItem(TavStringT("item_rep")), nullptr);
    // The return value says whether anything was destroyed. The two survivors are both exempt, so
    // a second call finds nothing.
    EXPECT_FALSE(DynamicObject::RemoveAllPlacedObjects(keep)) << "nothing left to destroy";
}

// ---- Saved state

TEST_F(DynamicObjectTest, UsageIsSavedAndLoadedUnlessTheObjectIsRepairable)
{
    DynamicObject* object = Make("");
    object->GetObjectUsage()->SetUsageValue(3.5f);
    TavDictionary dictionary;
    object->SaveState(dictionary.GetRoot());
    TavStringT text;
    // The state goes through text and a fresh parse instead of being handed over directly, so the
    // test also covers the written form: 3.5 must survive as a number.
    dictionary.WriteToString(&text, dictionary.GetRoot(), 1);
    TavJSON document;
    ASSERT_EQ(document.Parse(text.CStr(), text.GetLength()), 1) << text.CStr();
    DynamicObject* copy = Make("");
    copy->LoadState(document.GetRoot());
    EXPECT_EQ(copy->GetObjectUsage()->GetUsageValue(), 3.5f);
    DynamicObject* repairable = Make(R"(, "SHOPPING_DATA": {"category": "T", "id": "r", "repairable": true})");
    // The same saved 3.5 is ignored here, because a repairable object can share the record of its
    // inventory item, which an object's saved state must not overwrite.
    repairable->LoadState(document.GetRoot());
    EXPECT_EQ(repairable->GetObjectUsage()->GetUsageValue(), 10.0f);
}

// ---- Drops and hints

class DropTest : public DynamicObjectTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it creates m_objects and the profile that the following lines
        // use.
        DynamicObjectTest::SetUp();
        worldtest::TestSpec gem;
        gem.name = Droppable::kResourceSpec;
        // Registers the spec without making an object, so a drop can create one by name while the
        // count still starts at 0.
        m_objects->Register(gem);
        worldtest::TestSpec gift;
        gift.name = "ST_Gift";
        m_objects->Register(gift);
        ProfileManager::GetProfile()->droppables.Load(nullptr);
    }
    void TearDown() override
    {
        // The drop settings are static and would reach the next test, so they are cleared before
        // the base takes the rest down.
        DroppablesData::SetMetadata(nullptr);
        DroppablesData::Deinitialise();
        DynamicObjectTest::TearDown();
    }
    static void SetBase(const char* json)
    {
        TavDictionary section(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(section.LoadFromString(json, std::strlen(json), section.GetRoot()));
        DroppablesData::SetMetadata(section.GetRoot());
    }
    static void SetGifts(const char* json)
    {
        TavDictionary file(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(file.LoadFromString(json, std::strlen(json), file.GetRoot()));
        DroppablesData::ReadSeasonGifts(file.GetRoot());
    }
    // A used-up object that drops after `delay` seconds.
    DynamicObject* MakeDropper(const char* drops, float delay)
    {
        const std::string extra = std::string(R"(, "USAGE_DATA": {"NUM_LIVES": 1}, "DROPPABLE_DATA": {)") + drops +
                                  R"(, "DropDelay": )" + std::to_string(delay) + "}";
        DynamicObject* object = Make(extra.c_str(), "", "ST_Vase");
        // Setting the single use to 0 only makes the object ready to break. It is destroyed by the
        // next update or by a direct Destroy, and either way counts as used up.
        object->GetObjectUsage()->SetUsageValue(0.0f);
        return object;
    }
    static int32_t Count(const char* name) { return DynamicObject::CountBySpecName(name); }
};

TEST_F(DropTest, AResourceDropsWhenTheDelayHasPassedAndDeflatesTheChance)
{
    SetBase(R"({"DroppablesData": {"Probability": 1.0, "ProbabilityDeflation": 3.0,
                "ProbabilityResetCountdownTime": 3600}})");
    struct Row {
        float delay;
        float step;
        int steps;
        int gems;
    };
    // The update that destroys the used-up object already counts its first
    // 0.1 s towards the delay.
    const Row rows[] = {
        {0.0f, 0.1f, 0, 1},  // drops in the update that destroyed it
        {0.5f, 0.1f, 3, 0},  // 0.4 s: still waiting
        {0.5f, 0.1f, 5, 1},  // 0.6 s: dropped, once
        {0.5f, 0.1f, 20, 1}, // and never again
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.delay);
        SCOPED_TRACE(row.steps);
        // The drops of the previous row leave the count here, since CountBySpecName skips
        // destroyed objects; each row starts from 0.
        DynamicObject::DestroyAll();
        DynamicObject* vase = MakeDropper(R"("Resource": true)", row.delay);
        EXPECT_EQ(Count(Droppable::kResourceSpec), 0) << "nothing drops before the object goes";
        DynamicObject::UpdateObject(vase, 0.1f);
        ASSERT_TRUE(vase->IsDestroyed());
        for (int i = 0; i < row.steps; ++i)
            DynamicObject::UpdateObject(vase, row.step);
        EXPECT_EQ(Count(Droppable::kResourceSpec), row.gems);
    }
    float stored = 0.0f;
    // The value cannot show the deflation, because 1 to the power of 3 is still 1. What counts is
    // the return of 1: the drop has stored a chance for this spec in the profile.
    ASSERT_EQ(ProfileManager::GetProfile()->droppables.GetObjectProbability(TavStringT(Droppable::kResourceSpec),
                                                                            &stored),
              1);
    EXPECT_EQ(stored, 1.0f) << "1 raised to any power";
}

TEST_F(DropTest, OnlyAUsedUpObjectDropsAndADueDropHappensAtDeletion)
{
    SetBase(R"({"DroppablesData": {"Probability": 1.0}})");
    DynamicObject* whole = Make(R"(, "USAGE_DATA": {"NUM_LIVES": 1}, "DROPPABLE_DATA": {"Resource": true})");
    // The object still has its one use, so it does not count as used up and drops nothing, even at
    // a chance of 1.
    whole->Destroy(1);
    DynamicObject::UpdateObject(whole, 0.1f);
    EXPECT_EQ(Count(Droppable::kResourceSpec), 0) << "destroyed with uses left";

    // Deleted before any update after its destruction (the world deletes
    // before it updates): the due drop still happens.
    DynamicObject* due = MakeDropper(R"("Resource": true)", 0.0f);
    due->Destroy(1);
    // Delete makes a drop whose delay has run out, and a delay of 0 has run out at once. The next
    // object has waited only 0.5 s of its 2 s, so the same call drops nothing.
    DynamicObject::Delete(due);
    EXPECT_EQ(Count(Droppable::kResourceSpec), 1);

    DynamicObject* waiting = MakeDropper(R"("Resource": true)", 2.0f);
    waiting->Destroy(1);
    DynamicObject::UpdateObject(waiting, 0.5f);
    DynamicObject::Delete(waiting);
    EXPECT_EQ(Count(Droppable::kResourceSpec), 1) << "a drop still waiting never happens";
}

TEST_F(DropTest, TheGemTakesTheDroppersVelocityAndNoChanceDropsNothing)
{
    SetBase(R"({"DroppablesData": {"Probability": 1.0}})");
    DynamicObject* vase = MakeDropper(R"("Resource": true)", 0.0f);
    // Set before the destruction; the gem has to take over the velocity although its dropper is
    // already out of the scene when the drop happens.
    vase->SetLinearVelocity(QMP::Vector3(1.0f, 2.0f, 3.0f));
    vase->Destroy(1);
    DynamicObject::UpdateObject(vase, 0.1f);
    DynamicObject* gem = DynamicObject::FindBySpecName(Droppable::kResourceSpec);
    ASSERT_NE(gem, nullptr);
    QMP::Vector3 velocity;
    gem->GetLinearVelocity(&velocity);
    EXPECT_EQ(velocity.x, 1.0f);
    EXPECT_EQ(velocity.y, 2.0f);
    EXPECT_EQ(velocity.z, 3.0f);
    EXPECT_STREQ(vase->GetLastEffect(), "Gen-ObjectDropped");

    SetBase(R"({"DroppablesData": {"Probability": 0.0}})");
    // Removes any chance stored for the gem by the first drop, so that the new base chance of 0 is
    // the one that applies.
    ProfileManager::GetProfile()->droppables.Clear();
    DynamicObject* other = MakeDropper(R"("Resource": true)", 0.0f);
    other->Destroy(1);
    DynamicObject::UpdateObject(other, 0.1f);
    EXPECT_EQ(Count(Droppable::kResourceSpec), 1) << "no new gem at chance 0";
}

TEST_F(DropTest, ASeasonGiftAppearsSpinningUpwardsAndAMissingOneDropsNothing)
{
    SetGifts(R"({"DROPPABLES_DATA": {"SEASON_GIFTS": ["ST_Gift"]}})");
    DynamicObject* vase = MakeDropper(R"("SeasonGift": true)", 0.0f);
    vase->Destroy(1);
    DynamicObject::UpdateObject(vase, 0.1f);
    DynamicObject* gift = DynamicObject::FindBySpecName("ST_Gift");
    ASSERT_NE(gift, nullptr);
    EXPECT_STREQ(gift->GetLastObjectAnimation(), "OBJECT_APPEAR");
    QMP::Vector3 velocity;
    gift->GetLinearVelocity(&velocity);
    // The upward speed is the gift's own; the vase was never given a velocity, so it cannot have
    // come from there as it does for a gem.
    EXPECT_EQ(velocity.y, 4.0f);

    SetGifts(R"({"DROPPABLES_DATA": {"SEASON_GIFTS": ["ST_NoSuchGift"]}})");
    DynamicObject* other = MakeDropper(R"("SeasonGift": true)", 0.0f);
    other->Destroy(1);
    DynamicObject::UpdateObject(other, 0.1f);
    // Destroyed objects still count until a delete pass, and none runs here, so both vases are
    // included. A gift name without a spec adds no object and raises no error.
    EXPECT_EQ(DynamicObject::GetCount(), 3) << "the two vases and the one gift";
}

std::vector<DynamicObject*> g_hinted;

TEST_F(DynamicObjectTest, AHintPointsAtItsShapeOrTheObjectAndIsRegisteredOnce)
{
    m_world.hinted = &g_hinted;
    g_hinted.clear();

    // The named shape sits at the object's origin, so the expected target equals the position set
    // below.
    DynamicObject* shaped =
        Make(R"(, "HINTS_DATA": {"IdleHintType": "Src", "IdleAssetName": "HintTap", "HintShapeName": "body"})");
    worldtest::TestObjects::SetPosition(shaped, 2.0f, 1.0f, -3.0f);
    HintsComponent::Target target;
    ASSERT_NE(shaped->GetHintsComponent(), nullptr);
    shaped->GetHintsComponent()->GetTargetPosition(&target);
    EXPECT_EQ(target.type, HintSpec::kSource);
    EXPECT_STREQ(target.assetName, "HintTap");
    EXPECT_NEAR(target.position[0], 2.0f, 1e-5f);
    EXPECT_NEAR(target.position[1], 1.0f, 1e-5f);
    EXPECT_NEAR(target.position[2], -3.0f, 1e-5f);

    // A shape name that matches nothing is no error; the hint falls back to the object's own
    // position.
    DynamicObject* unnamed = Make(R"(, "HINTS_DATA": {"IdleHintType": "Src", "HintShapeName": "nothing"})");
    worldtest::TestObjects::SetPosition(unnamed, -1.0f, 0.5f, 4.0f);
    unnamed->GetHintsComponent()->GetTargetPosition(&target);
    EXPECT_NEAR(target.position[0], -1.0f, 1e-5f) << "no such shape: the object's position";
    EXPECT_NEAR(target.position[2], 4.0f, 1e-5f);

    // Hint types are matched by exact case. "src" gives type kNone, yet the component exists and
    // is registered all the same.
    DynamicObject* lower = Make(R"(, "HINTS_DATA": {"IdleHintType": "src"})");
    HintsComponent::Target none;
    lower->GetHintsComponent()->GetTargetPosition(&none);
    EXPECT_EQ(none.type, HintSpec::kNone);

    DynamicObject* plain = Make("");
    EXPECT_EQ(plain->GetHintsComponent(), nullptr);
    // One entry per object with hint data, in order of creation. Asking for target positions in
    // between registers nothing again, and the plain object does not appear.
    EXPECT_EQ(g_hinted, (std::vector<DynamicObject*>{shaped, unnamed, lower}));
}

} // namespace
