// Custom behaviours: the object spec's table, the trigger's three steps,
// the two actions and an object placed starting its action.

#include "DynamicObject/CustomBehaviour.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "TestObjects.h"

#include "GameEvents.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the actions asked for.
struct Calls {
    // Stays false unless a test sets it. The snow test leaves it false and still gets its effect,
    // so of the two actions it is PlayAnim that waits for the character.
    bool ready = false;
    int stopGrab = 0;
    int customBehaviour = 0;
    int snowMade = 0;
    int snowUpdated = 0;
    int snowDestroyed = 0;
    // Compared after the update has returned, so it holds a copy of the centre, not the caller's
    // pointer.
    float lastCentre[3] = {};
    FallingSnowDescription lastSnow;
};
Calls g_calls;
// Its address serves as the snow handle: non-null and the same on each call. The value is not
// read.
int g_effect = 0;

// Every call recorded in g_calls; the character ready as g_calls says, the
// camera at x 2.5.
class RecordingWorld final : public CustomBehaviourWorld {
public:
    bool IsCharacterReady() const override { return g_calls.ready; }
    void SendStopGrab() override { ++g_calls.stopGrab; }
    void RequestCustomBehaviour() override { ++g_calls.customBehaviour; }
    void* CreateSnow(const FallingSnowDescription& description) override
    {
        ++g_calls.snowMade;
        g_calls.lastSnow = description;
        return &g_effect;
    }
    void UpdateSnow(void*, float, const float centre[3]) override
    {
        ++g_calls.snowUpdated;
        // An array parameter is really a pointer in C++, so the three floats are copied one by one
        // to outlive the call.
        for (int i = 0; i < 3; ++i)
            g_calls.lastCentre[i] = centre[i];
    }
    void DestroySnow(void*) override { ++g_calls.snowDestroyed; }
    // Differs from zero, so the snow test can tell that the camera's x reached the effect's centre
    // and was not left at a default.
    float GetCameraX() const override { return 2.5f; }
};
RecordingWorld g_recording;

// The counters go back to zero before the world is installed, so a test can compare them with
// absolute numbers. The world is a global and outlives the tests that use it.
void InstallRecordingWorld()
{
    g_calls = Calls{};
    ICustomBehaviourAction::SetWorld(&g_recording);
}

// The parsed document is destroyed on return while the tests go on reading the spec, so the spec
// has to own whatever it took from the JSON. A parse failure is reported with its text but does
// not stop the caller.
std::unique_ptr<CustomBehaviourSpec> SpecFrom(const char* text)
{
    TavJSON document;
    EXPECT_EQ(document.Parse(text, std::strlen(text)), 1) << text;
    return std::make_unique<CustomBehaviourSpec>(document.GetRoot());
}

// The locals of a test body, its specs and triggers, are destroyed before TearDown runs. Their
// actions therefore still find the recording world when they let go, and the null world is set
// after that.
class CustomBehaviour : public ::testing::Test {
protected:
    void SetUp() override { InstallRecordingWorld(); }
    void TearDown() override { ICustomBehaviourAction::SetWorld(nullptr); }
};

TEST_F(CustomBehaviour, TheTableHasOneEntryPerEventAndOnlyObjectPlacedIsNamed)
{
    // Neither the unknown key nor the empty one may claim a slot. The empty key is the subtle
    // case, because an unused slot's name is itself empty.
    const auto spec = SpecFrom(R"({"OBJECT_PLACED": {"PlayAnim": {}}, "UNKNOWN": {"SnowFalling": {}}, "": {}})");
    ASSERT_EQ(spec->GetEntryCount(), 153);
    for (int32_t event = 0; event < 153; ++event) {
        const CustomBehaviourSpec::Entry& entry = spec->GetEntry(event);
        // 64 is the slot of OBJECT_PLACED, and the other tests pass the same number as the event.
        // A slot with no action keeps an empty name as well as a null prototype, so the name can't
        // be used to look up an unused event.
        if (event == 64) {
            EXPECT_STREQ(entry.eventName.CStr(), "OBJECT_PLACED");
            EXPECT_NE(dynamic_cast<const CustomBehaviourPlayAnim*>(entry.prototype.get()), nullptr);
        } else {
            EXPECT_STREQ(entry.eventName.CStr(), "") << event;
            EXPECT_EQ(entry.prototype, nullptr) << event;
        }
    }
}

TEST_F(CustomBehaviour, ALaterActionReplacesTheEarlierAndAnUnknownOneLeavesNone)
{
    // The last key read decides. SnowFalling then PlayAnim leaves PlayAnim, and an unknown Dance
    // after PlayAnim leaves nothing. A repeated OBJECT_PLACED is read both times, so its second
    // block wins. The action's value may be of another type, such as 7, but an event block that is
    // an array gives no action.
    const struct {
        const char* block;
        bool snow;
        bool play;
    } cases[] = {
        {R"({"OBJECT_PLACED": {"SnowFalling": {}, "PlayAnim": {}}})", false, true},
        {R"({"OBJECT_PLACED": {"PlayAnim": {}, "SnowFalling": 7}})", true, false},
        {R"({"OBJECT_PLACED": {"PlayAnim": {}, "Dance": {}}})", false, false},
        {R"({"OBJECT_PLACED": {"PlayAnim": {}}, "OBJECT_PLACED": {"SnowFalling": {}}})", true, false},
        {R"({"OBJECT_PLACED": []})", false, false},
    };
    for (const auto& c : cases) {
        const auto spec = SpecFrom(c.block);
        const ICustomBehaviourAction* prototype = spec->GetEntry(64).prototype.get();
        // dynamic_cast of a null pointer gives null, so the cases without a prototype need no
        // branch of their own: both flags are simply false.
        EXPECT_EQ(dynamic_cast<const CustomBehaviourSnowFalling*>(prototype) != nullptr, c.snow) << c.block;
        EXPECT_EQ(dynamic_cast<const CustomBehaviourPlayAnim*>(prototype) != nullptr, c.play) << c.block;
    }
    // The replaced prototype is freed: a PlayAnim prototype tells the
    // character to let go when it goes, and the replaced one went at once.
    const int before = g_calls.stopGrab;
    // Held in a local so that the surviving prototype is still alive at the check and the single
    // extra count comes from the replaced one. The count is compared with a starting value because
    // the specs freed in the loop above have already added to it.
    const auto replaced = SpecFrom(R"({"OBJECT_PLACED": {"PlayAnim": {}, "SnowFalling": {}}})");
    EXPECT_EQ(g_calls.stopGrab, before + 1);
}

TEST_F(CustomBehaviour, APlayAnimActionTakesThreeFramesFromItsFirstSuccessfulStart)
{
    const auto spec = SpecFrom(R"({"OBJECT_PLACED": {"PlayAnim": {}}})");
    CustomBehaviourTrigger trigger(*spec);
    trigger.Update(0.1f); // no action: nothing
    EXPECT_EQ(g_calls.stopGrab, 0);
    trigger.OnEvent(12); // an event without a prototype
    EXPECT_EQ(trigger.GetAction(), nullptr);
    trigger.OnEvent(64);
    ASSERT_NE(trigger.GetAction(), nullptr);
    // The running action has its own state, so it must be separate from the prototype, which later
    // events copy again.
    EXPECT_NE(trigger.GetAction(), spec->GetEntry(64).prototype.get()) << "a copy runs";
    // Not ready: asks the character to let go every frame.
    trigger.Update(0.1f);
    trigger.Update(0.1f);
    // One request for each of the two waiting frames. Making the copy in OnEvent added none.
    EXPECT_EQ(g_calls.stopGrab, 2);
    EXPECT_EQ(trigger.GetState(), CustomBehaviourTrigger::kWaiting);
    g_calls.ready = true;
    trigger.Update(0.1f); // 1: started
    EXPECT_EQ(g_calls.customBehaviour, 1);
    EXPECT_EQ(trigger.GetState(), CustomBehaviourTrigger::kRunning);
    trigger.Update(0.1f); // 2: updated
    EXPECT_EQ(trigger.GetState(), CustomBehaviourTrigger::kEnding);
    ASSERT_NE(trigger.GetAction(), nullptr);
    trigger.Update(0.1f); // 3: ended and released
    EXPECT_EQ(trigger.GetAction(), nullptr);
    EXPECT_EQ(trigger.GetState(), CustomBehaviourTrigger::kWaiting);
    // Two waiting frames plus the release make 3, so the frames that started, updated and ended
    // the action asked for nothing.
    EXPECT_EQ(g_calls.stopGrab, 3) << "the released action let go once more";
}

TEST_F(CustomBehaviour, SnowFallsAroundTheCameraUntilTheActionGoes)
{
    const auto spec = SpecFrom(R"({"OBJECT_PLACED": {"SnowFalling": {}}})");
    {
        // The inner scope ends the trigger, and its copy of the action with it, before the last
        // check. The spec and its prototype are still alive there, so the one destroyed effect
        // belongs to the copy.
        CustomBehaviourTrigger trigger(*spec);
        trigger.OnEvent(64);
        // The first update makes the effect without moving it. With the ten in the loop below,
        // eleven updates give one effect made and ten updates of it.
        trigger.Update(0.1f);
        EXPECT_EQ(g_calls.snowMade, 1);
        EXPECT_STREQ(g_calls.lastSnow.name, "FallingSnow");
        EXPECT_EQ(g_calls.lastSnow.particles, 500);
        EXPECT_EQ(g_calls.lastSnow.centre[1], 4.0f);
        EXPECT_EQ(g_calls.lastSnow.extents[0], 16.0f);
        EXPECT_EQ(g_calls.lastSnow.shape[1], 3.0f);
        for (int i = 0; i < 10; ++i)
            trigger.Update(0.1f);
        EXPECT_EQ(g_calls.snowUpdated, 10);
        EXPECT_EQ(trigger.GetState(), CustomBehaviourTrigger::kRunning) << "never finishes";
        // Just x follows the camera. The height stays at the 4 of the description and z at 0.
        EXPECT_EQ(g_calls.lastCentre[0], 2.5f);
        EXPECT_EQ(g_calls.lastCentre[1], 4.0f);
        EXPECT_EQ(g_calls.lastCentre[2], 0.0f);
        EXPECT_EQ(g_calls.snowDestroyed, 0);
    }
    EXPECT_EQ(g_calls.snowDestroyed, 1);
}

// Adds real objects on a temporary directory, to check the way from a game event through an object
// to its trigger.
class CustomBehaviourObjects : public CustomBehaviour {
protected:
    void SetUp() override
    {
        CustomBehaviour::SetUp();
        // The directory is set before the file system starts, and both are in place before the
        // objects are built on the same path.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
    }
    void TearDown() override
    {
        // Objects go first: destroying one with a waiting action calls the recording world, which
        // the base TearDown removes.
        m_objects.reset();
        TavFile::ShutdownFileSystem();
        CustomBehaviour::TearDown();
    }

    // Declared before the objects, so the directory would also outlive them if they were left to
    // the destructor.
    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
};

TEST_F(CustomBehaviourObjects, AnObjectPlacedStartsItsActionAndDeletingItWhileItWaitsLetsGoOnceMore)
{
    worldtest::TestSpec spec;
    spec.name = "ST_Dancer";
    // Starts with a comma because the text continues the keys of a JSON object.
    spec.extra = R"(, "CUSTOM_BEHAVIOUR_DATA": {"OBJECT_PLACED": {"PlayAnim": {}}})";
    DynamicObject* dancer = m_objects->Add(spec);
    DynamicObject* plain = m_objects->Add("ST_Plain", "", "");
    ASSERT_NE(dancer->GetCustomBehaviour(), nullptr);
    EXPECT_EQ(plain->GetCustomBehaviour(), nullptr);
    // The placement event names the object among its arguments.
    GameEventString name("ST_Dancer");
    GameEventPointer object(dancer);
    // The string comes first, so the object is found just when the search goes on past an argument
    // that is no object pointer.
    GameEventValue* values[] = {&name, &object};
    CustomBehaviourTrigger::OnGameEvent(63, values, 2);
    EXPECT_EQ(dancer->GetCustomBehaviour()->GetAction(), nullptr) << "another event";
    CustomBehaviourTrigger::OnGameEvent(64, values, 2);
    ASSERT_NE(dancer->GetCustomBehaviour()->GetAction(), nullptr);
    GameEventPointer other(plain);
    GameEventValue* plainValues[] = {&other};
    CustomBehaviourTrigger::OnGameEvent(64, plainValues, 1); // no trigger: nothing
    // The object's update runs the trigger; not ready, it waits.
    DynamicObject::UpdateObject(dancer, 0.1f);
    DynamicObject::UpdateObject(dancer, 0.1f);
    EXPECT_EQ(g_calls.stopGrab, 2);
    // Deleting the object takes its trigger and the waiting action along: two waiting frames plus
    // this make 3. From here on dancer is a stale address, which values still holds for the last
    // call, so it must not be dereferenced.
    DynamicObject::Delete(dancer);
    EXPECT_EQ(g_calls.stopGrab, 3);
    // A deleted object named by a later event is not touched.
    CustomBehaviourTrigger::OnGameEvent(64, values, 2);
}

} // namespace
