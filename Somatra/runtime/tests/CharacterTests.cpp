#include "FakeNetwork.h"
#include "RuntimeFixture.h"

#include "SR/Character.h"
#include "SR/DebugControls.h"
#include "SR/Limb.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace somatratest {
namespace {

struct BehaviourLog
{
    std::vector<std::string> events;
};

class FakeBehaviour : public SR::Behaviour
{
public:
    FakeBehaviour(int32_t id, uint32_t tag, BehaviourLog& log) : m_id(id), m_tag(tag), m_log(log) {}
    ~FakeBehaviour() override { m_log.events.push_back("delete " + std::to_string(m_tag)); }
    void initialise(SR::Character* character) override
    {
        Behaviour::initialise(character);
        m_log.events.push_back("init " + std::to_string(m_tag));
    }
    void release() override { m_log.events.push_back("term " + std::to_string(m_tag)); }
    bool isAnimationInputWanted(uint32_t index) const override { return index == 1; }
    void applyControlParams(const KR::AttribData*) override {}
    void applyMessageParams(const KR::AttribData*) override {}
    void applyAnimationInput(const SR::AnimationInputRecord&, SR::Body*) override {}
    void writeOutputControlParams(SR::OutputControlParamSlot*, uint32_t) override {}
    void collectEmittedMessages(uint32_t& outMessages) override { outMessages = 3; }
    const char* getBehaviourName() const override { return "Fake"; }
    int32_t getBehaviourID() const override { return m_id; }
    bool saveState(KR::PhysicsSerialisationBuffer&) override { return true; }
    bool loadState(KR::PhysicsSerialisationBuffer&) override { return true; }
    uint32_t tag() const { return m_tag; }

private:
    int32_t m_id;
    uint32_t m_tag;
    BehaviourLog& m_log;
};

class FakeBehaviourDef : public SR::BehaviourDef
{
public:
    FakeBehaviourDef(int32_t id, uint32_t tag, BehaviourLog& log, std::vector<ModuleEntry> modules = {})
        : m_id(id), m_tag(tag), m_log(log), m_modules(std::move(modules))
    {
    }
    SR::Behaviour* newInstance() const override { return new FakeBehaviour(m_id, m_tag, m_log); }
    const ModuleEntry* getModuleList(uint32_t& outCount) const override
    {
        outCount = uint32_t(m_modules.size());
        return m_modules.data();
    }

private:
    int32_t m_id;
    uint32_t m_tag;
    BehaviourLog& m_log;
    std::vector<ModuleEntry> m_modules;
};

class FakeBehaviourDefs : public SR::BehaviourDefs
{
public:
    uint32_t getNumBehaviourDefs() const override { return uint32_t(defs.size()); }
    const SR::BehaviourDef* getBehaviourDef(uint32_t i) const override { return defs[i].get(); }
    std::vector<std::unique_ptr<FakeBehaviourDef>> defs;
};

const SR::BodyDef* g_testBodyDef = nullptr;
const SR::BodyDef* testBodyDef(const KR::NetworkDef*, uint32_t)
{
    return g_testBodyDef;
}
uint32_t animSetZero(const KR::NetworkDef*, const KR::AnimRigDef*)
{
    return 0;
}

class CharacterTests : public BipedFixture
{
protected:
    void SetUp() override
    {
        BipedFixture::SetUp();
        g_testBodyDef = bodyDef->def();
        SR::CharacterDef::setBodyDefLookup(&testBodyDef);
        SR::CharacterDef::setAnimSetLookup(&animSetZero);
        for (int32_t id = 1; id <= 25; ++id)
            defs.defs.push_back(std::make_unique<FakeBehaviourDef>(id, uint32_t(id), behaviourLog));
        // Behaviour 3 needs the first hand (with its ancestors); 4 the whole second arm.
        defs.defs[2] = std::make_unique<FakeBehaviourDef>(3, 3, behaviourLog,
                                                          std::vector<SR::BehaviourDef::ModuleEntry>{{3, 0}});
        defs.defs[3] = std::make_unique<FakeBehaviourDef>(4, 4, behaviourLog,
                                                          std::vector<SR::BehaviourDef::ModuleEntry>{{2, 1}});
        characterDef.init(nullptr, &defs);
        root.create(nullptr, -1);
    }
    void TearDown() override
    {
        characterDef.destroyInstance(character);
        EXPECT_EQ(QMP::Memory::allocatedBytes(), startBytes);
        SR::CharacterDef::setBodyDefLookup(nullptr);
        SR::CharacterDef::setAnimSetLookup(nullptr);
        BipedFixture::TearDown();
    }
    SR::Character* create()
    {
        character = characterDef.createInstance(nullptr, rig.get(), &root, 9, nullptr);
        networkLog.events.clear();
        return character;
    }

    BehaviourLog behaviourLog;
    FakeBehaviourDefs defs;
    SR::CharacterDef characterDef;
    NetworkLog networkLog;
    FakeRootModule root{networkLog};
    SR::Character* character = nullptr;
};

TEST_F(CharacterTests, TwentyFiveBehavioursFitTheInitialMap)
{
    ASSERT_NE(create(), nullptr);
    const SR::Character::BehaviourMap& map = character->getBehaviourMap();
    EXPECT_EQ(map.size(), 25u);
    EXPECT_EQ(map.capacity(), 53u);
    EXPECT_EQ(map.remaining(), 17u);
    for (int32_t id = 1; id <= 25; ++id)
    {
        auto* behaviour = static_cast<FakeBehaviour*>(character->getBehaviour(id));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->tag(), uint32_t(id));
        EXPECT_EQ(behaviour->getCharacter(), character);
    }
    EXPECT_EQ(character->getUserValue(), 9);
    EXPECT_NE(character->getBody(), nullptr);
    EXPECT_EQ(root.getCharacter(), character);
    EXPECT_EQ(root.getEnableRecord(0)->count, 1);
}

TEST_F(CharacterTests, MissingBehaviourPrintsItsID)
{
    ASSERT_NE(create(), nullptr);
    for (int32_t id : {26, 0})
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(character->getBehaviour(id), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to find behaviour ID " + std::to_string(id) + "\n");
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(character->getBehaviourOrderIndex(26), -1);
    bool used = false;
    character->isBehaviourInputUsed(26, 0, used);
    EXPECT_TRUE(used);
    EXPECT_EQ(character->getBehaviourEmittedMessages(26, nullptr), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    character->isBehaviourInputUsed(5, 0, used);
    EXPECT_FALSE(used);
    character->setSuspended(true);
    character->isBehaviourInputUsed(5, 1, used);
    EXPECT_FALSE(used);
}

TEST_F(CharacterTests, RepeatedIDKeepsTheFirstAndFreesTheSecond)
{
    defs.defs.push_back(std::make_unique<FakeBehaviourDef>(7, 107, behaviourLog));
    ASSERT_NE(create(), nullptr);
    EXPECT_EQ(character->getBehaviourMap().size(), 25u);
    EXPECT_EQ(static_cast<FakeBehaviour*>(character->getBehaviour(7))->tag(), 7u);
    EXPECT_NE(std::find(behaviourLog.events.begin(), behaviourLog.events.end(), "delete 107"),
              behaviourLog.events.end());
}

TEST(BehaviourMapTests, RehashSizes)
{
    struct Case
    {
        uint32_t request;
        uint32_t expected;
    } cases[] = {{53, 53}, {54, 97}, {20, 53}, {6291469, 53}};
    for (const Case& c : cases)
    {
        SR::Character::BehaviourMap map;
        map.insert(5, nullptr);
        map.rehashInternal(c.request);
        EXPECT_EQ(map.capacity(), c.expected) << c.request;
        EXPECT_NE(map.find(5), nullptr) << c.request;
    }
    SR::Character::BehaviourMap small(11, nullptr);
    EXPECT_EQ(small.capacity(), 11u);
    small.rehashInternal(11);
    EXPECT_EQ(small.capacity(), 11u);
    small.rehashInternal(12);
    EXPECT_EQ(small.capacity(), 17u);
}

TEST_F(CharacterTests, StepsRunThePassesInOrder)
{
    ASSERT_NE(create(), nullptr);
    character->prePhysicsStep(0.02f);
    EXPECT_EQ(networkLog.events, (std::vector<std::string>{"region 5", "region 4", "feedback", "region 3", "region 1",
                                                           "update", "region 5"}));
    networkLog.events.clear();
    character->prePhysicsStep(0.02f); // no post step between: nothing pending
    EXPECT_EQ(networkLog.events, (std::vector<std::string>{"region 1", "update", "region 5"}));
    networkLog.events.clear();
    character->postPhysicsStep(0.02f);
    EXPECT_EQ(networkLog.events, (std::vector<std::string>{"region 4", "feedback", "region 3", "region 2"}));
}

TEST_F(CharacterTests, ZeroStepSkipsTheModulePassesButNotTheBodyStep)
{
    ASSERT_NE(create(), nullptr);
    character->getBody()->getPartContactInfo(3u)->inContact = 1;
    character->getBody()->getPartContactInfo(3u)->otherShapeCount = 2;
    character->prePhysicsStep(0.0f);
    EXPECT_EQ(networkLog.events, (std::vector<std::string>{"region 5"}));
    EXPECT_EQ(character->getBody()->getPartContactInfo(3u)->inContact, 0);
    EXPECT_EQ(character->getBody()->getPartContactInfo(3u)->otherShapeCount, 0);
    EXPECT_TRUE(character->getSteppedSinceStart());
}

TEST_F(CharacterTests, SuspendedCharacterOnlyClearsContactsAndHoldsAgainstGravity)
{
    ASSERT_NE(create(), nullptr);
    character->setSuspended(true);
    character->getBody()->m_holdAgainstGravity = true;
    partActors[3]->setLinearVelocity({1.0f, 2.0f, 3.0f});
    partActors[3]->setMass(2.0f);
    character->getBody()->getPartContactInfo(3u)->inContact = 1;
    world.physics.clearLog();
    character->prePhysicsStep(0.02f);
    character->postPhysicsStep(0.02f);
    EXPECT_TRUE(networkLog.events.empty());
    EXPECT_EQ(character->getBody()->getPartContactInfo(3u)->inContact, 0);
    EXPECT_EQ(partActors[3]->linearVelocity().y, 0.0f);
    const std::string name = world.physics.nameOf(partActors[3]);
    const std::vector<std::string> forces = world.physics.logMatching(name + ".addForce");
    ASSERT_EQ(forces.size(), 1u);
    EXPECT_NE(forces[0].find("19.6"), std::string::npos) << forces[0];
}

TEST_F(CharacterTests, StartAndStopCountModulesAndAncestors)
{
    ASSERT_NE(create(), nullptr);
    character->prePhysicsStep(0.02f);
    ASSERT_TRUE(character->getSteppedSinceStart());
    character->startBehaviour(3);
    EXPECT_FALSE(character->getSteppedSinceStart());
    EXPECT_EQ(root.getEnableRecord(0)->count, 2);
    EXPECT_EQ(root.getEnableRecord(1)->count, 1);
    EXPECT_EQ(root.getEnableRecord(3)->count, 1);
    EXPECT_EQ(root.getEnableRecord(4)->count, 0);
    character->startBehaviour(4);
    EXPECT_EQ(root.getEnableRecord(2)->count, 1);
    EXPECT_EQ(root.getEnableRecord(5)->count, 1);
    character->stopBehaviour(3);
    character->stopBehaviour(3); // a stop without a start changes nothing
    EXPECT_EQ(root.getEnableRecord(0)->count, 2);
    EXPECT_EQ(root.getEnableRecord(1)->count, 0);
    EXPECT_EQ(root.getEnableRecord(3)->count, 0);
    character->stopBehaviour(4);
    EXPECT_EQ(root.getEnableRecord(0)->count, 1);
    EXPECT_EQ(root.getEnableRecord(5)->count, 0);
}

TEST_F(CharacterTests, SkipStepResetsLimbControlsAndAsksForACatchUp)
{
    ASSERT_NE(create(), nullptr);
    character->prePhysicsStep(0.02f);
    SR::Limb& arm = *character->getBody()->getLimb(2);
    arm.m_previousStiffness = 500.0f;
    character->skipPhysicsStep();
    EXPECT_EQ(arm.m_previousStiffness, 0.0f);
    EXPECT_EQ(arm.m_effectorA.words[45], 0.0f);
    EXPECT_FALSE(character->getSteppedSinceStart());
    EXPECT_EQ(access.internalCompliance.size(), 14u);
    EXPECT_EQ(access.internalCompliance[rig->getJoint(5)], 0.0f);
}

TEST_F(CharacterTests, LimbResetGivesTheEndPartItsCollisionBack)
{
    ASSERT_NE(create(), nullptr);
    SR::Limb& arm = *character->getBody()->getLimb(2);
    // As a constraint that switched the hand's collision off before any
    // joint formed leaves it.
    arm.m_endConstraint.savedCollision = 1;
    arm.m_endConstraint.collisionDisabled = 1;
    access.collision[rig->getPart(7)] = false;
    character->skipPhysicsStep();
    EXPECT_TRUE(access.collision[rig->getPart(7)]);
    EXPECT_EQ(arm.m_endConstraint.collisionDisabled, 0);
}

TEST_F(CharacterTests, DestroyReturnsEveryByteAndTerminatesBehaviours)
{
    ASSERT_NE(create(), nullptr);
    EXPECT_GT(QMP::Memory::allocatedBytes(), startBytes);
    characterDef.destroyInstance(character);
    character = nullptr;
    EXPECT_EQ(QMP::Memory::allocatedBytes(), startBytes);
    EXPECT_EQ(std::count(behaviourLog.events.begin(), behaviourLog.events.end(), "term 12"), 1);
    EXPECT_EQ(rig->m_owner, nullptr);
}

TEST_F(CharacterTests, WithoutABodyDefinitionNothingIsKept)
{
    g_testBodyDef = nullptr;
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), startBytes);
}

TEST(DebugControlTests, NamesByIndex)
{
    EXPECT_EQ(SR::getNumDebugControls(), 20u);
    EXPECT_STREQ(SR::getDebugControlName(0), "IK Solver Iterations");
    EXPECT_STREQ(SR::getDebugControlName(19), "Draw End Constraint");
    EXPECT_EQ(SR::getDebugControlName(20), nullptr);
    EXPECT_EQ(SR::getDebugControlName(uint32_t(-1)), nullptr);
    EXPECT_EQ(SR::getDebugControl(12)->group, 2u);
    EXPECT_EQ(SR::getDebugControl(19)->next, 0u);
}

} // namespace
} // namespace somatratest

namespace somatratest {
namespace {

std::atomic<int> g_hookAllocations{0};
QMP::Memory::Hooks g_plainHooks;

void* countingAllocate(size_t size)
{
    ++g_hookAllocations;
    return g_plainHooks.allocate(size);
}
void* countingAllocateAligned(size_t size, size_t alignment)
{
    ++g_hookAllocations;
    return g_plainHooks.allocateAligned(size, alignment);
}

// The steps run per frame: after creation they take no memory through the
// hooks (the only way the runtime allocates).
TEST_F(CharacterTests, StepsAllocateNothing)
{
    ASSERT_NE(create(), nullptr);
    g_plainHooks = QMP::Memory::defaultHooks();
    QMP::Memory::Hooks hooks = g_plainHooks;
    hooks.allocate = &countingAllocate;
    hooks.allocateAligned = &countingAllocateAligned;
    QMP::Memory::initialise(hooks);
    g_hookAllocations = 0;
    platform::physics::RigidActor* ground = world.staticActor();
    platform::physics::ContactPoint point;
    point.normal = {0.0f, 1.0f, 0.0f};
    point.impulse = {0.0f, 1.0f, 0.0f};
    platform::physics::ContactPairHeader header;
    header.actors[0] = partActors[12];
    header.actors[1] = ground;
    platform::physics::ContactPair pair;
    pair.shapes[0] = KitWorld::shapeOf(partActors[12]);
    pair.shapes[1] = KitWorld::shapeOf(ground);
    pair.points = &point;
    pair.pointCount = 1;
    for (int step = 0; step < 20; ++step)
    {
        character->prePhysicsStep(1.0f / 60);
        SR::getContactFeedback().onContact(header, std::span<const platform::physics::ContactPair>(&pair, 1));
        character->postPhysicsStep(1.0f / 60);
    }
    const int allocations = g_hookAllocations;
    QMP::Memory::shutdown();
    EXPECT_EQ(allocations, 0);
}

} // namespace
} // namespace somatratest
