/*
 * Runs core items, built from JSON specifications through registered factories, against fakes of
 * the game and the renderer. A test sets the answers first (in g_fake or the g_ variables), then
 * steps, taps or sends an event, and reads back the item's state or the requests recorded. An item
 * keeps the CoreItemWorld of the factory that made it, so the factory registered last decides
 * which game new items talk to. The tell clock and the item list are static in CoreItem, which is
 * why the fixture resets the clock before and after a test and deletes its items.
 */
#include "Core/CoreItem.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"
#include "Core/CoreItemWorld.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "StandInLog.h"
#include "TestObjects.h"

#include "TavFile.h"
#include "TempDir.h"
#include "platform/physics/RigidActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the fake renderer and game answer.
struct Fake {
    std::map<std::string, int32_t> cartLevels;
    std::vector<std::string> unlocked;
    bool sleeping = false;
    bool readyAll = false;
    // Effects every item has, and their activations per object.
    std::map<const DynamicObject*, std::map<std::string, int32_t>> effects;
    // The object pointers here are used as keys and are not followed, so entries left by deleted
    // items do no harm. A new item may get an old address; Make then sets its tell effect back to
    // 0.
    std::map<const DynamicObject*, int32_t> levelShown;
    std::map<const DynamicObject*, bool> hidden;
};
// The fake worlds read this at each call, so a test may change an answer after its items are made.
// It has to be set before the first item is created and stay set until the last one is deleted.
Fake* g_fake = nullptr;

// Returns -1 for an effect the object does not have, 0 for one that is idle, 1 for one running a
// single cycle and 2 for one that repeats. An item can therefore tell "no such effect" from "not
// playing".
int32_t FakeEffectState(DynamicObject* object, const char* name)
{
    auto& set = g_fake->effects[object];
    auto found = set.find(name);
    return found == set.end() ? -1 : found->second;
}

// The game as the fake answers it: cart levels, unlocks, readiness, sleep,
// and the renderer's effects, level models and hiding.
class FakeCoreItemWorld : public CoreItemWorld {
public:
    // A produce without an entry is at level 0, so an item that takes its level from a cart starts
    // below its first level until a test fills cartLevels.
    int32_t GetCartLevel(const char* produce) const override
    {
        auto found = g_fake->cartLevels.find(produce);
        return found == g_fake->cartLevels.end() ? 0 : found->second;
    }
    // Answers for the core items' own group alone; the same name asked under another group counts
    // as locked.
    bool IsUnlocked(const char* group, const char* name) const override
    {
        if (std::string(group) != CoreItem::kUnlockGroup)
            return false;
        for (const auto& u : g_fake->unlocked)
            if (u == name)
                return true;
        return false;
    }
    bool IsResourceReady(const char*) const override { return g_fake->readyAll; }
    bool IsCharacterSleeping() const override { return g_fake->sleeping; }
    int32_t GetEffectState(DynamicObject* object, const char* name) const override
    {
        return FakeEffectState(object, name);
    }
    void ShowLevelModel(DynamicObject* object, int32_t level) override { g_fake->levelShown[object] = level; }
    void SetHidden(DynamicObject* object, bool hidden) override { g_fake->hidden[object] = hidden; }
};

// The objects' renderer: the effects switched, per object.
class FakeRendererWorld final : public DynamicObjectWorld {
public:
    // Writes to the same map that GetEffectState reads, so an effect an item switches on is what
    // it finds at its next look. Without that link an item would see its tell as idle for good.
    void SetEffectActive(DynamicObject* object, const char* name, int32_t state) override
    {
        g_fake->effects[object][name] = state;
    }
};

// Holds one test's game, renderer, factories and objects. The worlds are declared before the
// factories because members are built in that order and the factories are constructed with a
// reference to them.
class CoreItemTest : public ::testing::Test {
protected:
    // The order matters: the resource folder is set before the file system starts, and g_fake
    // points at the test's answers before a factory can make an item that asks for them.
    void SetUp() override
    {
        standins::Reset();
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
        m_objects = std::make_unique<worldtest::TestObjects>(m_resources.Path());
        g_fake = &m_fake;
        m_plainFactory.Register();
        m_factory.Register();
        CoreItem::ResetTells();
    }
    // The objects go first, while the file system, the factories and g_fake are still there for
    // whatever their destruction calls. The tells are reset once more after the items are gone, so
    // the next test starts from a fresh clock.
    void TearDown() override
    {
        m_objects.reset();
        m_factory.Unregister();
        m_plainFactory.Unregister();
        CoreItem::ResetTells();
        g_fake = nullptr;
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    // Registers a specification with its own numbered name and creates the object from it. The
    // argument more is pasted in after the order, so it must start with a comma:
    // Make("ChickenCoop", 1) yields {"Type": "ChickenCoop", "TellSyncOrder": 1}, and a dependants
    // list follows the 1. The result is null when the type name is unknown.
    CoreItem* Make(const char* type, int32_t order, const char* more = "")
    {
        m_names.push_back("ST_Core" + std::to_string(m_names.size()));
        m_extras.push_back(std::string(R"(, "COREITEM_DATA": {"Type": ")") + type + R"(", "TellSyncOrder": )" +
                           std::to_string(order) + more + "}");
        worldtest::TestSpec spec;
        spec.name = m_names.back().c_str();
        spec.factoryType = "CoreItem";
        spec.extra = m_extras.back().c_str();
        DynamicObject* object =
            DynamicObject::CreateFromSpecification(m_objects->Register(spec), platform::physics::Transform());
        // The cast fails when the factory fell back to a plain object. That object still exists
        // and is counted by DynamicObject, though no CoreItem pointer comes back.
        auto* item = dynamic_cast<CoreItem*>(object);
        // The effect is added after creation, so during its creation an item still reads -1 for
        // its tell.
        if (item)
            m_fake.effects[item][CoreItem::kTellEffect] = 0;
        return item;
    }
    // Ends every one-cycle tell, as the renderer does after its cycle.
    void FinishCycles()
    {
        // State 2 is left alone, since a repeating effect runs until it is switched.
        // ARepeatingItemKeepsItsPulseAndTellsEveryStep relies on this: it reads its 2 after Step
        // has already been through here.
        for (auto& [object, set] : m_fake.effects)
            for (auto& [name, state] : set)
                if (state == 1)
                    state = 0;
    }
    // The orders whose tell started during this step.
    std::vector<int32_t> Step(float dt)
    {
        // A tell is noticed by a rise of the item's own counter, not by its effect, which
        // FinishCycles clears again. The counters are matched by list index, so no item may be
        // made or deleted during a step.
        std::vector<int32_t> before;
        for (CoreItem* item : CoreItem::GetAll())
            before.push_back(item->GetTellsStarted());
        // The clock moves before the items do: they look at the beat in their Update, so the other
        // order would show them the beat of the step before.
        CoreItem::UpdateTells(dt);
        for (CoreItem* item : CoreItem::GetAll())
            item->Update(dt);
        std::vector<int32_t> told;
        for (size_t i = 0; i < CoreItem::GetAll().GetCount(); ++i)
            if (CoreItem::GetAll()[static_cast<uint32_t>(i)]->GetTellsStarted() != before[i])
                told.push_back(CoreItem::GetAll()[static_cast<uint32_t>(i)]->GetTellOrder());
        // Ending the cycles after the counting leaves the effects idle for the next step. The
        // result lists orders in creation order, not in the order of the beat.
        FinishCycles();
        return told;
    }
    // (Putting bodies back needs the engine's scene: the program test sees
    // it.)
    static bool InScene(const DynamicObject* object)
    {
        // False covers three cases: no physics, no root actor, and an actor that is in no scene.
        return object->GetPhysics() && object->GetPhysics()->GetRootActor() &&
               object->GetPhysics()->GetRootActor()->scene() != nullptr;
    }

    tavtest::TempDir m_resources;
    FakeCoreItemWorld m_world;
    CoreItemFactory m_factory{m_world};
    FakeRendererWorld m_renderer;
    PlainObjectFactory m_plainFactory{m_renderer};
    std::unique_ptr<worldtest::TestObjects> m_objects;
    Fake m_fake;
    std::vector<std::string> m_names;
    std::vector<std::string> m_extras;
};

TEST_F(CoreItemTest, TypeNamesAreExactAndUnknownOnesMakeAPlainObject)
{
    EXPECT_EQ(CoreItem::ParseCoreItemType("ChickenCoop"), CoreItemType::kChickenCoop);
    EXPECT_EQ(CoreItem::ParseCoreItemType("DummyDoor"), CoreItemType::kDummyDoor);
    EXPECT_EQ(CoreItem::ParseCoreItemType("chickencoop"), CoreItemType::kNone);
    EXPECT_EQ(CoreItem::ParseCoreItemType(nullptr), CoreItemType::kNone);
    EXPECT_STREQ(CoreItem::ProduceName(CoreItemType::kSquirrelHouse), "acorn");
    // "Shed" is not a core item type, so a plain object results: the core item list stays empty
    // while the count of dynamic objects is 1.
    EXPECT_EQ(Make("Shed", 0), nullptr);
    EXPECT_EQ(CoreItem::GetAll().GetCount(), 0u);
    EXPECT_EQ(DynamicObject::GetCount(), 1);
}

// Ten seconds would be enough for thirteen beats of 0.75 s, yet index and beat flag stay as they
// were after the reset.
TEST_F(CoreItemTest, WithNoItemsTheClockDoesNotAdvance)
{
    for (int i = 0; i < 10; ++i)
        CoreItem::UpdateTells(1.0f);
    EXPECT_EQ(CoreItem::GetBeatIndex(), 0);
    EXPECT_FALSE(CoreItem::IsBeat());
}

// A window of eight 0.1 s steps is 0.8 s, slightly longer than the 0.75 s between beats, so each
// of the twelve windows holds exactly one beat. The drift of 0.05 s a window adds up to 0.6 s, too
// little to fit in a second one.
TEST_F(CoreItemTest, TenItemsTellTwoAtATimeFivePlacesApartEveryBeat)
{
    m_fake.readyAll = true;
    m_fake.cartLevels["egg"] = 1;
    for (int32_t order = 0; order < 10; ++order)
        ASSERT_NE(Make("ChickenCoop", order), nullptr);
    for (int32_t beat = 1; beat <= 12; ++beat) {
        std::vector<int32_t> told;
        for (int step = 0; step < 8; ++step) {
            const std::vector<int32_t> now = Step(0.1f);
            told.insert(told.end(), now.begin(), now.end());
        }
        // Beat 1 expects orders 1 and 6. Beat 7 gives index 7 and (7 + 5) % 10 = 2, and beat 10
        // wraps to 0 and 5. The min and max sort the pair because Step reports in creation order,
        // which here is rising order: beat 7 reads {2, 7}.
        const int32_t index = beat % 10;
        EXPECT_EQ(told, (std::vector<int32_t>{std::min(index, (index + 5) % 10), std::max(index, (index + 5) % 10)}))
            << "beat " << beat;
    }
}

// Ready resources alone are not enough: at level 0 the coop stays silent through two seconds of
// steps and its body stays out of the scene. The new cart level is taken up when event 35 makes
// the items read it again.
TEST_F(CoreItemTest, NothingTellsWithoutProduceOrBelowTheFirstLevel)
{
    CoreItem* coop = Make("ChickenCoop", 1);
    ASSERT_NE(coop, nullptr);
    EXPECT_EQ(coop->GetLevel(), 0);
    EXPECT_FALSE(InScene(coop));
    m_fake.readyAll = true;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(Step(0.1f).empty());
    // Its cart upgrade arrives: the first level's model, the body back.
    m_fake.cartLevels["egg"] = 1;
    CoreItem::OnGameEvent(35, nullptr, 0);
    EXPECT_EQ(coop->GetLevel(), 1);
    EXPECT_EQ(m_fake.levelShown[coop], 1);
}

// Checks the hold-off after a sleep: three seconds asleep bring no tell, and the first one
// afterwards falls between 5 s and 5.75 s, that is the hold-off plus at most one beat.
TEST_F(CoreItemTest, AfterSleepTheFirstBeatComesFiveToFiveAndThreeQuarterSecondsLater)
{
    m_fake.readyAll = true;
    m_fake.cartLevels["honey"] = 2;
    Make("BeeHive", 0);
    Make("BeeHive", 1);
    Step(0.5f); // the timer holds 0.5 s when the character falls asleep
    m_fake.sleeping = true;
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(Step(0.1f).empty());
    m_fake.sleeping = false;
    float waited = 0.0f;
    // The loop counts silent steps, so the step that told is added after it. The 10 s limit ends
    // the loop if no tell comes, and the upper bound then fails. The extra 0.06 s allows for one
    // 0.05 s step of overshoot and some rounding.
    while (waited < 10.0f && Step(0.05f).empty())
        waited += 0.05f;
    waited += 0.05f;
    EXPECT_GE(waited, 5.0f);
    EXPECT_LE(waited, 5.75f + 0.06f);
}

// Order -1 takes the item out of the round of beats. One step of 0.01 s, far short of a beat,
// already switches its effect to the repeating state 2.
TEST_F(CoreItemTest, ARepeatingItemKeepsItsPulseAndTellsEveryStep)
{
    m_fake.readyAll = true;
    m_fake.cartLevels["coin"] = 1;
    CoreItem* chest = Make("CoinChest", -1);
    ASSERT_NE(chest, nullptr);
    Step(0.01f);
    EXPECT_EQ(m_fake.effects[chest][CoreItem::kTellEffect], 2);
}

// Covers items that are open from creation and one that waits for a named unlock. The chest has no
// cart level set, yet goes from level 0 to 1, so its first level comes with the unlock itself.
TEST_F(CoreItemTest, LocksAndUnlocks)
{
    CoreItem* sign = Make("SignPost", 0);
    CoreItem* door = Make("DummyDoor", 0);
    CoreItem* chest = Make("ClothesChest", 0, R"(, "Unlockable": "Wardrobe")");
    ASSERT_TRUE(sign && door && chest);
    // A signpost with no unlock name is shown at once by its creation.
    EXPECT_EQ(sign->GetLockState(), 0);
    EXPECT_FALSE(m_fake.hidden[sign]);
    // A door without a name: unlocked at creation too (nothing to wait for).
    EXPECT_EQ(door->GetLockState(), 0);
    // The chest waits for its unlock: "ENVIRONMENT", no body.
    EXPECT_EQ(chest->GetLockState(), 1);
    EXPECT_EQ(chest->GetLevel(), 0);
    EXPECT_FALSE(InScene(chest));
    m_fake.unlocked.push_back("Wardrobe");
    // The event carries the group first and the name second. The fake already lists "Wardrobe" by
    // now, so an item that asks the game while handling the event gets a yes.
    GameEventString group("CoreItemAccess");
    GameEventString name("Wardrobe");
    GameEventValue* values[] = {&group, &name};
    CoreItem::OnGameEvent(CoreItem::kEventUnlock, values, 2);
    EXPECT_EQ(chest->GetLockState(), 0);
    EXPECT_EQ(chest->GetLevel(), 1);
    EXPECT_EQ(m_fake.levelShown[chest], 1);
    EXPECT_TRUE(chest->GetTellFlag());
    // The unlock flags the item it opened and leaves the signpost, which was open before, without
    // a tell flag.
    EXPECT_FALSE(sign->GetTellFlag());
}

// The house has no cart level and is not updated here, so its "Wiggle" can only have been started
// by the coop it depends on.
TEST_F(CoreItemTest, DependantsTellWithTheirItem)
{
    m_fake.readyAll = true;
    m_fake.cartLevels["egg"] = 1;
    CoreItem* coop = Make("ChickenCoop", 1, R"(, "TellSyncDependants": [{"Type": "SquirrelHouse", "Effect": "Wiggle"}])");
    CoreItem* house = Make("SquirrelHouse", 7);
    ASSERT_TRUE(coop && house);
    m_fake.effects[house]["Wiggle"] = 0;
    // Seven steps make 0.7 s and the eighth 0.8 s, the first past 0.75 s, so the loop stops right
    // on beat 1, the coop's order. Step would not do here: its FinishCycles would turn both
    // effects back to 0 before they are checked.
    for (int i = 0; i < 8; ++i)
        CoreItem::UpdateTells(0.1f);
    ASSERT_TRUE(CoreItem::IsBeat());
    coop->Update(0.0f);
    EXPECT_EQ(m_fake.effects[coop][CoreItem::kTellEffect], 1);
    EXPECT_EQ(m_fake.effects[house]["Wiggle"], 1);
}

// Deleting an object also takes it out of the static list, so [a, b, c] becomes [a, c] with no gap
// or dead pointer.
TEST_F(CoreItemTest, TheListKeepsCreationOrderWhenOneGoes)
{
    CoreItem* a = Make("Poster", 0);
    CoreItem* b = Make("Poster", 1);
    CoreItem* c = Make("Poster", 2);
    ASSERT_TRUE(a && b && c);
    DynamicObject::Delete(b);
    ASSERT_EQ(CoreItem::GetAll().GetCount(), 2u);
    EXPECT_EQ(CoreItem::GetAll()[0], a);
    EXPECT_EQ(CoreItem::GetAll()[1], c);
}

// A courtyard made after the last one's items are all gone (the next game in
// the same process) takes its tells round as the first courtyard did: the
// first beat three quarters of a second in, on its first item and the one
// five places on; before, the beat went on from where the last courtyard
// left it (its index, its timer, a sleep's hold-off), and the next game's
// tells, and the chance draws after them, fell elsewhere.
TEST_F(CoreItemTest, ACourtyardMadeAfterTheLastOnesItemsWentTellsAsTheFirstDid)
{
    m_fake.readyAll = true;
    m_fake.cartLevels["egg"] = 1;
    // Steps until something tells and returns the time taken, with the telling step included, and
    // the orders that told. With 0.05 s steps a beat at 0.75 s comes on the fifteenth. The 10 s
    // limit keeps a silent courtyard from looping forever.
    const auto firstBeat = [this] {
        float waited = 0.0f;
        std::vector<int32_t> told;
        while (waited < 10.0f && told.empty()) {
            told = Step(0.05f);
            waited += 0.05f;
        }
        return std::make_pair(waited, told);
    };
    std::vector<CoreItem*> items;
    for (int32_t order = 0; order < 10; ++order)
        items.push_back(Make("ChickenCoop", order));
    const auto first = firstBeat();
    // Three beats more and half of the next; then the Tumbo falls asleep.
    for (int i = 0; i < 55; ++i)
        Step(0.05f);
    m_fake.sleeping = true;
    Step(0.05f);
    for (CoreItem* item : items)
        DynamicObject::Delete(item);
    ASSERT_EQ(CoreItem::GetAll().GetCount(), 0u);
    m_fake.sleeping = false;
    for (int32_t order = 0; order < 10; ++order)
        Make("ChickenCoop", order);
    const auto again = firstBeat();
    EXPECT_EQ(first.second, (std::vector<int32_t>{1, 6}));
    EXPECT_NEAR(first.first, 0.75f, 0.01f);
    EXPECT_EQ(again.second, first.second);
    EXPECT_NEAR(again.first, first.first, 0.01f);
}

} // namespace

namespace {

// At namespace scope because the local TouchWorld below cannot use the automatic variables of its
// test.
std::vector<std::string> g_touches;

TEST_F(CoreItemTest, TouchingAProduceOpensItsCollectScreenAndTheBagSendsTheTumboToSleep)
{
    g_touches.clear();
    static bool open = false;
    // A static is initialised once in the process, so it is set again here for a run that repeats
    // the test.
    open = false;
    // Only the renderer's effects and the touches' own answers.
    class TouchWorld final : public CoreItemWorld {
    public:
        int32_t GetEffectState(DynamicObject* object, const char* name) const override
        {
            return FakeEffectState(object, name);
        }
        bool IsCollectScreenOpen() const override { return open; }
        void OpenCollectScreen(const char* produce) override
        {
            g_touches.push_back(std::string("collect ") + produce);
        }
        void RequestSleep(CoreItem*) override { g_touches.push_back("sleep"); }
    };
    // Kept past the test: the fixture's tear-down deletes the items, which
    // keep it.
    static TouchWorld world;
    // Made before the touches' factory: it keeps the fixture's game, which
    // opens no screen.
    CoreItem* earlier = Make("ChickenCoop", 3);
    // Items made from here on get the touch world, while the one made above keeps the fixture's.
    // Both kinds then live side by side, which shows that the game belongs to the item and not to
    // the type.
    CoreItemFactory touchFactory(world);
    touchFactory.Register();
    CoreItem* hive = Make("BeeHive", 0);
    CoreItem* bag = Make("SleepingBag", 1);
    CoreItem* sign = Make("SignPost", 2);
    ASSERT_TRUE(hive && bag && sign);
    m_fake.effects[bag][CoreItem::kSleepPulseEffect] = 0;
    hive->OnTapped();
    open = true;
    // The open screen stops the hive, but not the bag tapped next: its "sleep" is recorded while
    // open is still true.
    hive->OnTapped(); // the screen is open: nothing
    bag->OnTapped();
    sign->OnTapped(); // not made here
    open = false;
    ASSERT_TRUE(earlier);
    earlier->OnTapped(); // its own game's screen, not the touches'
    EXPECT_EQ(g_touches, (std::vector<std::string>{"collect honey", "sleep"}));
    EXPECT_EQ(m_fake.effects[bag][CoreItem::kSleepPulseEffect], 2);
}

} // namespace

namespace {

// What the reactions asked of the game, in order.
std::vector<std::string> g_calls;
// Names of the flow events that count as waiting; a test assigns the whole list to choose what
// holds a tap back.
std::vector<std::string> g_pending;
int32_t g_routine = -1;
int32_t g_fingers = 0;
bool g_tutorialRunning = false;
bool g_tutorialBlocking = false;
// Where the item projects to, as fractions of the screen's width and height: 0.5, 0.5 is the
// middle, and an x below 0 or above 1 lies off a side.
float g_fraction[2] = {0.5f, 0.5f};
bool g_projects = true;
double g_time = 0.0;
bool g_screenOpen = false;
// The produce whose collect screen is showing, or null for none. It is independent of
// g_screenOpen, so a test can move a shown screen without having it read again.
const char* g_shown = nullptr;

void Record(const std::string& call)
{
    g_calls.push_back(call);
}

// Leaves out the unlock event, 35 and 142, which drive the items' refresh, so that the recorded
// calls hold just the reactions a test compares, such as "event 74".
void RecordEvent(int32_t id, GameEventValue* const*, int32_t)
{
    if (id != CoreItem::kEventUnlock && id != 35 && id != 142)
        Record("event " + std::to_string(id));
}
// Its single entry records and passes nothing on, so a test that wants the items to react to an
// event calls CoreItem::OnGameEvent itself.
constexpr GameEvents::Listener kListeners[] = {{RecordEvent}};

// The game the reactions reach, recording each request.
class ReactionWorld final : public CoreItemWorld {
public:
    // Each produce is at level 1, so the cartLevels of the base fixture play no part for items
    // made with this world.
    int32_t GetCartLevel(const char*) const override { return 1; }
    bool IsFlowEventPending(const char* name) const override
    {
        return std::find(g_pending.begin(), g_pending.end(), name) != g_pending.end();
    }
    void LoadScreen(const char* id) override { Record(std::string("screen ") + id); }
    void PlaySound(const char* tag) override { Record(std::string("sound ") + tag); }
    int32_t GetCharacterRoutineKind() const override { return g_routine; }
    int32_t GetActiveTouchCount() const override { return g_fingers; }
    void BeginCustomisation() override { Record("customise"); }
    void QueueCutscene(const char* movie) override { Record(std::string("cutscene ") + movie); }
    void QueueQuestIntro(const char* title, const char* body, const char* giver) override
    {
        Record(std::string("intro '") + title + "' " + body + " " + giver);
    }
    bool IsTutorialRunning() const override { return g_tutorialRunning; }
    bool IsTutorialBlocking() const override { return g_tutorialBlocking; }
    void SetHotspotsRegistered(CoreItem* item, bool registered) override
    {
        Record(std::string(registered ? "register " : "unregister ") + item->GetSpecificationName());
    }
    bool IsUnlocked(const char*, const char* name) const override
    {
        return std::find(g_fake->unlocked.begin(), g_fake->unlocked.end(), name) != g_fake->unlocked.end();
    }
    const char* GetCollectScreenProduce() const override { return g_shown; }
    bool IsCollectScreenOpen() const override { return g_screenOpen; }
    void OpenCollectScreen(const char* produce) override { Record(std::string("open ") + produce); }
    // Ignores the world position and gives the test's fractions; the return value alone says
    // whether they may be used.
    bool ProjectToScreen(const float*, float out[2]) const override
    {
        out[0] = g_fraction[0];
        out[1] = g_fraction[1];
        return g_projects;
    }
    // The round 1000 by 500 makes the expected positions easy to follow: the fractions 0.25 and
    // 0.5 become 250 and 250.
    void GetScreenSize(float* width, float* height) const override
    {
        *width = 1000.0f;
        *height = 500.0f;
    }
    void MoveCollectScreen(float x, float y) override
    {
        Record("move " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    }
    void CloseCollectScreen() override { Record("close"); }
    double GetGameTime() const override { return g_time; }
    int32_t GetEffectState(DynamicObject* object, const char* name) const override
    {
        return FakeEffectState(object, name);
    }
};

class CoreItemReactionTest : public CoreItemTest {
protected:
    // The base set-up comes first because it provides g_fake and registers its own core item
    // factory. Registering the reaction factory after it makes new items use ReactionWorld.
    void SetUp() override
    {
        CoreItemTest::SetUp();
        g_calls.clear();
        g_pending.clear();
        g_routine = -1;
        g_fingers = 0;
        g_tutorialRunning = g_tutorialBlocking = false;
        g_fraction[0] = g_fraction[1] = 0.5f;
        g_projects = true;
        g_time = 0.0;
        g_screenOpen = false;
        g_shown = nullptr;
        m_reactionFactory.Register();
        GameEvents::SetListeners(kListeners);
    }
    // The listener goes first, so events raised while items are deleted are not recorded. The
    // items are deleted inside the base tear-down, when m_reactions, a member of the fixture, is
    // still alive.
    void TearDown() override
    {
        GameEvents::SetListeners({});
        CoreItemTest::TearDown();
    }
    // Clears the record first, so the result holds this tap's requests alone and not those of
    // creation or an earlier tap.
    std::vector<std::string> Tap(CoreItem* item)
    {
        g_calls.clear();
        item->OnTapped();
        return g_calls;
    }
    ReactionWorld m_reactions;
    CoreItemFactory m_reactionFactory{m_reactions};
};

using Calls = std::vector<std::string>;

// Six pending presentations each stop the tap. A waiting belt screen does not, although it stops
// the poster. The accepted tap also clears the tell flag, as the item has been noticed.
TEST_F(CoreItemReactionTest, TheSignpostOpensTheMapUnlessAPresentationHoldsTheScreen)
{
    CoreItem* sign = Make("SignPost", 0);
    ASSERT_NE(sign, nullptr);
    for (const char* busy : {"cutscene", "sessionEnd", "smoke", "levelup", "mastered", "env"}) {
        SCOPED_TRACE(busy);
        g_pending = {busy};
        EXPECT_EQ(Tap(sign), Calls{});
    }
    g_pending = {"beltscreen"};
    sign->SetTellFlag(true);
    EXPECT_EQ(Tap(sign), (Calls{"screen scr_map", "sound SCROLL"}));
    EXPECT_FALSE(sign->GetTellFlag());
}

TEST_F(CoreItemReactionTest, TheClothesChestOpensTheCustomisationOutsideTrainingAndUnderOneFinger)
{
    CoreItem* chest = Make("ClothesChest", 0);
    ASSERT_NE(chest, nullptr);
    for (int32_t routine : {9, 13, 15, 18}) {
        SCOPED_TRACE(routine);
        g_routine = routine;
        EXPECT_EQ(Tap(chest), Calls{});
    }
    // Kind 8 is not among the refused ones, so the refusal that follows is down to the two
    // fingers; with one finger the same tap goes through.
    g_routine = 8;
    g_fingers = 2;
    EXPECT_EQ(Tap(chest), Calls{});
    g_fingers = 1;
    chest->SetTellFlag(true);
    EXPECT_EQ(Tap(chest), (Calls{"customise", "screen scr_customisation", "event 99", "sound DRAWSOPEN"}));
    EXPECT_FALSE(chest->GetTellFlag());
}

// The comparisons include the order of the requests, for instance the cutscene before its event
// 74. The door's intro has an empty title, which shows as the two quotes with nothing between.
TEST_F(CoreItemReactionTest, ThePolaroidThePosterAndTheDoorTellTheirStories)
{
    CoreItem* polaroid = Make("Polaroid", 0);
    CoreItem* poster = Make("Poster", 1);
    CoreItem* door = Make("DummyDoor", 2);
    ASSERT_TRUE(polaroid && poster && door);
    EXPECT_EQ(Tap(polaroid), (Calls{"cutscene storyintro", "event 74"}));
    EXPECT_EQ(Tap(door), (Calls{"intro '' TXT_STORYPOPUP_DOOR1 mentor"}));
    EXPECT_EQ(Tap(poster), (Calls{"screen scr_belt_progress", "event 73", "sound SCROLL"}));
    // A running tutorial that holds touches back, or a belt screen on its
    // way, leaves the poster alone.
    g_tutorialRunning = g_tutorialBlocking = true;
    EXPECT_EQ(Tap(poster), Calls{});
    // The tutorial still runs but no longer blocks, so the second refusal comes from the pending
    // belt screen alone.
    g_tutorialBlocking = false;
    g_pending = {"beltscreen"};
    EXPECT_EQ(Tap(poster), Calls{});
}

TEST_F(CoreItemReactionTest, APosterIsLockedWhileATutorialRunsUntilTheTutorialEnds)
{
    m_fake.readyAll = true;
    CoreItem* poster = Make("Poster", -1);
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(poster->GetLockState(), 0);
    g_tutorialRunning = true;
    // The poster notices the tutorial in its Update, so setting the variable alone does not change
    // its lock.
    poster->Update(0.1f);
    EXPECT_EQ(poster->GetLockState(), 1);
    // No tell while it is locked (its tell order asks for one every step).
    poster->SetTellFlag(true);
    m_fake.effects[poster][CoreItem::kTellEffect] = 0;
    poster->Update(0.1f);
    EXPECT_EQ(m_fake.effects[poster][CoreItem::kTellEffect], 0);
    // The tutorial's end (event 142) unlocks it.
    g_tutorialRunning = false;
    // The tutorial must have stopped before the event is sent, or the next Update would lock the
    // poster again. The 2 at the end shows that the lock was what kept the effect at 0 above.
    CoreItem::OnGameEvent(142, nullptr, 0);
    EXPECT_EQ(poster->GetLockState(), 0);
    poster->Update(0.1f);
    EXPECT_EQ(m_fake.effects[poster][CoreItem::kTellEffect], 2);
}

// Creation takes an item's hotspots out, and the unlock puts them in: a locked item stays at
// "unregister" until then. Event 35 registers the newly unlocked polaroid but not the open one a
// second time.
TEST_F(CoreItemReactionTest, ALockedItemsHotspotsLeaveTheManagerUntilItsUnlock)
{
    g_calls.clear();
    CoreItem* polaroid = Make("Polaroid", 0, R"(, "Unlockable": "Album")");
    CoreItem* open = Make("Polaroid", 1);
    ASSERT_TRUE(polaroid && open);
    const std::string locked = polaroid->GetSpecificationName();
    const std::string free = open->GetSpecificationName();
    // The unlocked one leaves and is back within its own creation.
    EXPECT_EQ(g_calls, (Calls{"unregister " + locked, "unregister " + free, "register " + free}));
    g_calls.clear();
    m_fake.unlocked.push_back("Album");
    CoreItem::OnGameEvent(35, nullptr, 0);
    EXPECT_EQ(g_calls, Calls{"register " + locked});
    EXPECT_EQ(polaroid->GetLockState(), 0);
}

TEST_F(CoreItemReactionTest, TheCollectScreenFollowsItsItemWithinTheHeightAndClosesOffEitherSide)
{
    CoreItem* hive = Make("BeeHive", 0);
    ASSERT_NE(hive, nullptr);
    g_time = 100.0;
    // Another cart's screen is not this item's to move.
    g_shown = "egg";
    g_calls.clear();
    hive->Update(0.1f);
    CoreItem::PlaceCollectScreens();
    EXPECT_EQ(g_calls, Calls{});
    g_shown = "honey";
    const struct {
        float x, y;
        Calls calls;
    } kCases[] = {
        {0.5f, 0.5f, {"move 500,250"}},
        {0.25f, 0.05f, {"move 250,75"}},
        {0.75f, 0.99f, {"move 750,450"}},
        {1.2f, 0.5f, {"close", "move 1000,250"}},
        {-0.1f, 0.3f, {"close", "move 0,150"}},
    };
    // Uses up the refresh due at time 100, so the updates in the loop below have none of their own
    // to make.
    hive->Update(0.1f); // the first refresh of the second
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        g_fraction[0] = c.x;
        g_fraction[1] = c.y;
        g_calls.clear();
        hive->Update(0.1f);
        EXPECT_EQ(g_calls, Calls{}) << "the world step leaves the screen where it is";
        CoreItem::PlaceCollectScreens();
        EXPECT_EQ(g_calls, c.calls);
    }
    // A failed projection leaves it where it was.
    g_projects = false;
    g_calls.clear();
    hive->Update(0.1f);
    CoreItem::PlaceCollectScreens();
    EXPECT_EQ(g_calls, Calls{});
    // Once each second of the game clock an open screen is read again.
    g_screenOpen = true;
    // 0.9 s after the last refresh is too soon and 1.0 s is enough. The record is not cleared
    // between the last two checks, so the single entry proves that a second update at 101.0 adds
    // nothing.
    g_time = 100.9;
    hive->Update(0.1f);
    EXPECT_EQ(g_calls, Calls{});
    g_time = 101.0;
    hive->Update(0.1f);
    EXPECT_EQ(g_calls, Calls{"open honey"});
    hive->Update(0.1f);
    EXPECT_EQ(g_calls, Calls{"open honey"});
}

} // namespace
