#include "BalloonFixture.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"

#include "SnowMachine/SnowMachine.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace balloontest;

struct SnowAnswers {
    std::vector<std::pair<std::string, int32_t>> effects; // name, state
    int32_t snowMade = 0;
    int32_t snowDestroyed = 0;
    int32_t particles = 0;
    // What each start or stop reached: the effect's index and the state.
    std::vector<std::pair<int32_t, bool>> running;
    std::vector<bool> decorations;
    int32_t smokes = 0;
    int32_t unloads = 0;
    std::vector<std::string> character;
};
SnowAnswers g_snow;
// The values are unused; each element lends its address as an effect handle.
int s_effects[SnowMachine::kSnowEffects] = {};

// The objects' renderer: the effects switched, in order.
class SnowEffectsWorld final : public DynamicObjectWorld {
public:
    void SetEffectActive(DynamicObject*, const char* name, int32_t state) override
    {
        g_snow.effects.emplace_back(name, state);
    }
};

// The character's requests, the snow's effects, the decorations and the
// smoke, recorded in g_snow.
class AnswersSnowWorld final : public SnowMachineWorld {
public:
    void CharacterGoToIdle() override { g_snow.character.emplace_back("idle"); }
    void CharacterPlayAnimation(int32_t animation, float wait) override
    {
        // std::to_string writes a float with six decimals, so animation 0 with a wait of 1 is
        // recorded as "play 0 1.000000".
        g_snow.character.push_back("play " + std::to_string(animation) + " " + std::to_string(wait));
    }
    // Each effect's handle is its index in a table of the test's.
    void* CreateSnow(const FallingSnowDescription& description) override
    {
        g_snow.particles = description.particles;
        // The count before the increment picks the slot, and the modulo starts again at slot 0
        // when the snow is made a second time.
        return &s_effects[g_snow.snowMade++ % SnowMachine::kSnowEffects];
    }
    void SetSnowRunning(void* effect, bool on) override
    {
        // Subtracting the table's start turns the handle back into its index; this holds only for
        // handles from CreateSnow.
        g_snow.running.emplace_back(static_cast<int32_t>(static_cast<int*>(effect) - s_effects), on);
    }
    void DestroySnow(void*) override { ++g_snow.snowDestroyed; }
    void ShowDecorations(bool show) override { g_snow.decorations.push_back(show); }
    bool StartSmoke() override
    {
        ++g_snow.smokes;
        return true;
    }
    void UnloadSmoke() override { ++g_snow.unloads; }
};

class SnowMachineTest : public BalloonTest {
protected:
    void SetUp() override
    {
        BalloonTest::SetUp();
        // g_snow is global, so without this a test would start with the previous one's records.
        g_snow = SnowAnswers{};
        m_plainFactory.Register();
        m_machines.Register();
    }
    void TearDown() override
    {
        // Snow survives a switch-off, so it is destroyed explicitly, while m_snowWorld is still
        // there to take the calls.
        m_machines.DestroyEffects();
        m_machines.Unregister();
        BalloonTest::TearDown();
        m_plainFactory.Unregister();
    }
    // Returns null when the created object is not a SnowMachine.
    SnowMachine* Make()
    {
        worldtest::TestSpec spec;
        spec.name = "ST_SnowMachine";
        spec.factoryType = "SnowMachine";
        return dynamic_cast<SnowMachine*>(
            DynamicObject::CreateFromSpecification(m_objects->Register(spec), pp::Transform()));
    }
    // Counts how often an effect was switched to state 1; switches to other states are left out.
    static int32_t Played(const char* name)
    {
        int32_t n = 0;
        for (const auto& [effect, state] : g_snow.effects)
            n += effect == name && state == 1 ? 1 : 0;
        return n;
    }
    SnowEffectsWorld m_effects;
    PlainObjectFactory m_plainFactory{m_effects};
    // Declared before m_machines, which keeps its address, so it is destroyed after it.
    AnswersSnowWorld m_snowWorld;
    SnowMachineFactory m_machines{&m_snowWorld};
};

TEST_F(SnowMachineTest, TwoTapsSwitchItOnAndOffAndTheSnowKeepsExisting)
{
    SnowMachine* machine = Make();
    ASSERT_NE(machine, nullptr);
    machine->OnTapped();
    EXPECT_TRUE(machine->IsOn());
    EXPECT_TRUE(m_machines.SnowRunning());
    EXPECT_EQ(g_snow.decorations, std::vector<bool>{true});
    EXPECT_EQ(Played("SwitchOnAnim"), 1);
    machine->OnTapped();
    EXPECT_FALSE(machine->IsOn());
    EXPECT_TRUE(m_machines.SnowExists());
    EXPECT_FALSE(m_machines.SnowRunning());
    // Eight effects of 200 flakes, made once: every one started, then every
    // one stopped.
    EXPECT_EQ(g_snow.snowMade, 8);
    EXPECT_EQ(g_snow.particles, 200);
    std::vector<std::pair<int32_t, bool>> expected;
    // Builds 16 entries: (0, true) to (7, true), then (0, false) to (7, false).
    for (bool on : {true, false})
        for (int32_t i = 0; i < 8; ++i)
            expected.emplace_back(i, on);
    EXPECT_EQ(g_snow.running, expected);
    EXPECT_EQ(Played("SwitchOffAnim"), 1);
    EXPECT_EQ(g_snow.character, (std::vector<std::string>{"play 0 1.000000", "idle"}));
    m_machines.DestroyEffects();
    EXPECT_FALSE(m_machines.SnowExists());
    EXPECT_EQ(g_snow.snowDestroyed, 8);
    // A new switch-on makes the snow again, no more of it than before.
    machine->OnTapped();
    // The counters are never reset within the test, so 16 means eight more effects.
    EXPECT_EQ(g_snow.snowMade, 16);
    m_machines.DestroyEffects();
    EXPECT_EQ(g_snow.snowDestroyed, 16);
}

TEST_F(SnowMachineTest, TheShootPlaysOnceACycleFirstAfterOneSecondAndTheBurstsAfterOneAndThreeQuarters)
{
    SnowMachine* machine = Make();
    machine->OnTapped();
    const float dt = 1.0f / 60.0f;
    float t = 0.0f;
    std::vector<float> shoots;
    std::vector<float> bursts;
    // 960 steps make 16 s. Exactly three shoots starting at 1 s and three bursts starting at 1.75
    // s fit only a cycle above 5 s and up to about 7.1 s.
    for (int i = 0; i < 60 * 16; ++i) {
        // Counts taken before the step reveal what that one step played; the time is noted at the
        // step's end.
        const int32_t shootBefore = Played("ShootAnim");
        const int32_t burstBefore = Played("SnowBurst1");
        machine->Update(dt);
        t += dt;
        if (Played("ShootAnim") > shootBefore)
            shoots.push_back(t);
        if (Played("SnowBurst1") > burstBefore)
            bursts.push_back(t);
    }
    ASSERT_EQ(shoots.size(), 3u);
    ASSERT_EQ(bursts.size(), 3u);
    // An event is noticed up to one step late, 1/60 s or about 0.017 s, which the 0.02 tolerance
    // covers.
    EXPECT_NEAR(shoots[0], 1.0f, 0.02f);
    EXPECT_NEAR(bursts[0], 1.75f, 0.02f);
    for (size_t i = 1; i < shoots.size(); ++i) {
        EXPECT_NEAR(shoots[i] - shoots[i - 1], SnowMachine::kCycle, 0.02f);
        EXPECT_NEAR(bursts[i] - shoots[i], 0.75f, 0.02f);
    }
    EXPECT_EQ(Played("SnowBurst2"), 3);
}

TEST_F(SnowMachineTest, TheSmokePlaysOnceInARunAfterTheFirstSwitchOn)
{
    SnowMachine* first = Make();
    SnowMachine* second = Make();
    first->OnTapped();
    for (int i = 0; i < 13; ++i)
        first->Update(0.166f); // 2.158 s
    EXPECT_EQ(g_snow.smokes, 0);
    // Brings the total to 2.208 s, so the smoke is due somewhere between 2.158 s and that.
    first->Update(0.05f);
    EXPECT_EQ(g_snow.smokes, 1);
    EXPECT_TRUE(m_machines.SmokePlayed());
    // Off and on again, and another machine: no more smoke.
    first->OnTapped();
    first->OnTapped();
    // Switching on again must not rearm the timer: it stays negative.
    EXPECT_LT(first->GetSmokeTimer(), 0.0f);
    second->OnTapped();
    // Six seconds of updates for each machine, well past the delay of about 2.2 s that the first
    // smoke took.
    for (int i = 0; i < 60; ++i) {
        first->Update(0.1f);
        second->Update(0.1f);
    }
    EXPECT_EQ(g_snow.smokes, 1);
    // The movie says it has cleared, twice: its one load is unloaded once.
    m_machines.OnSmokeCleared();
    m_machines.OnSmokeCleared();
    EXPECT_EQ(g_snow.unloads, 1);
}

} // namespace
