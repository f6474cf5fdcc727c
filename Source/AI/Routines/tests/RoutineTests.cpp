/*
 * Drives an AIDirector with the real routine classes or with placeholders and checks which routine
 * runs, what an activation posts and what a minigame is told. Each test builds a RoutineFixture,
 * which resets the file's globals, installs the listener table and hooks, and then initialises a
 * new director. Events come back through OnEvent and minigame messages through ActiveMinigame,
 * both into those globals, so a test reads its results there after driving the director or a
 * routine directly.
 */
#include "PlaceholderRoutine.h"
#include "RoutineFactory.h"

#include "GameEvents.h"
#include "TavHashId.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

class FlagSenses final : public AIDirectorSenses {
public:
    // A flag is set when its number is in the set, so tests steer the director by inserting
    // numbers before the next Update.
    bool HasUnionFlag(uint32_t flag) const override { return flags.count(flag) != 0; }
    bool HasSampledEvent(int32_t) const override { return false; }
    void SetAlternateCollisionFilter(bool) override {}
    std::set<uint32_t> flags;
};

// These are globals because OnEvent is a plain function in a constant table and cannot reach the
// fixture; RoutineFixture's constructor empties them so that no test sees another's results.
std::vector<int32_t> g_activatedKinds;
struct Message {
    int32_t message;
    int32_t value;
};
std::vector<Message> g_messages;
bool g_minigameActive = false;

void OnEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // The count is checked before values[0] is read, and the cast to an integer value holds for
    // this event alone.
    if (id == Routine::kEventRoutineActivated && count == 1)
        g_activatedKinds.push_back(static_cast<const GameEventInt*>(values[0])->value);
}

const GameEvents::Listener kListeners[] = {{OnEvent, nullptr, false}};

// Every kind as its placeholder.
class PlaceholderMaker final : public RoutineMaker {
public:
    void CreateRoutines(AIDirector& director) override
    {
        for (const int32_t kind : RoutineFactory::Order())
            new PlaceholderRoutine(director, kind);
    }
};
PlaceholderMaker g_placeholders;

// Like the minigame manager: only an active minigame hears a message.
class ActiveMinigame final : public AIDirector::Game {
public:
    void TellMinigame(int32_t message, const int32_t* values, int32_t count) override
    {
        if (g_minigameActive && count == 1)
            g_messages.push_back({message, values[0]});
    }
};

// Two fixtures must not be alive at once: the globals and the listener table are shared, and
// either destructor would silence both.
struct RoutineFixture {
    // Null: the routine factory's own classes.
    explicit RoutineFixture(RoutineMaker* maker = nullptr)
    {
        g_activatedKinds.clear();
        g_messages.clear();
        g_minigameActive = false;
        GameEvents::SetListeners(kListeners);
        AIDirector::Hooks hooks;
        // The maker has to be chosen before Initialise, and the globals are emptied earlier still,
        // so anything posted during set-up belongs to this test.
        hooks.routineMaker = maker ? maker : &routines;
        hooks.game = &m_minigame;
        director.SetHooks(hooks);
        director.Initialise();
    }
    ~RoutineFixture()
    {
        GameEvents::SetListeners({});
    }
    // The cast is unchecked, so R() is valid only in a fixture built with g_placeholders; with the
    // factory's own classes the object would be of another type.
    PlaceholderRoutine& R(int32_t kind) { return *static_cast<PlaceholderRoutine*>(director.GetRoutine(kind)); }
    FlagSenses senses;
    RoutineFactory routines;
    ActiveMinigame m_minigame;
    // Declared last so that the senses, the maker and the minigame exist before the director and
    // outlive it, as members are destroyed in reverse order.
    AIDirector director{nullptr, senses, nullptr, 1.5f};
};

TEST(RoutineFactory, MakesTheThirtyTwoRoutinesIdleFirstRecoveryLast)
{
    RoutineFixture f;
    const auto routines = f.director.GetRegisteredRoutines();
    ASSERT_EQ(routines.size(), 32u);
    EXPECT_EQ(routines.front()->GetKind(), RoutineKind::kIdle);
    EXPECT_EQ(routines.back()->GetKind(), RoutineKind::kRecovery);
    std::set<int32_t> kinds;
    // The set drops duplicates, so a size of 32 proves that no kind was made twice; kinds 1 and 2
    // are gaps in the numbering.
    for (AIRoutine* routine : routines)
        kinds.insert(routine->GetKind());
    EXPECT_EQ(kinds.size(), 32u);
    EXPECT_EQ(kinds.count(1), 0u);
    EXPECT_EQ(kinds.count(2), 0u);
    EXPECT_TRUE(static_cast<Routine*>(f.director.GetRoutine(RoutineKind::kTrampoline))->IsFlagged());
    EXPECT_FALSE(static_cast<Routine*>(f.director.GetRoutine(RoutineKind::kIdle))->IsFlagged());
}

TEST(Routine, EachActivationCountsAndPostsEvent106)
{
    RoutineFixture f{&g_placeholders};
    PlaceholderRoutine& sparring = f.R(RoutineKind::kInterestingObject);
    sparring.Activate();
    sparring.Deactivate();
    sparring.Activate();
    EXPECT_EQ(sparring.GetActivationCount(), 2);
    // Two activations give two entries of kind 4, and the Deactivate between them adds none.
    EXPECT_EQ(g_activatedKinds, std::vector<int32_t>({4, 4}));
}

TEST(Routine, RequestStopRunsItsHookOncePerActivation)
{
    RoutineFixture f{&g_placeholders};
    PlaceholderRoutine& yoga = f.R(RoutineKind::kInterestingObject);
    yoga.Activate();
    yoga.RequestStop();
    yoga.RequestStop();
    EXPECT_EQ(yoga.GetStopHookCount(), 1);
    // Deactivate clears the request, which is what lets the hook run again in the next activation.
    yoga.Deactivate();
    EXPECT_FALSE(yoga.IsStopRequested());
    yoga.Activate();
    yoga.RequestStop();
    EXPECT_EQ(yoga.GetStopHookCount(), 2);
}

TEST(Routine, DeactivateKeepsStartedAndTellsOnlyAnActiveMinigame)
{
    RoutineFixture f{&g_placeholders};
    PlaceholderRoutine& yoga = f.R(RoutineKind::kInterestingObject);
    yoga.Activate();
    // One update both starts and finishes this placeholder; Deactivate then clears done but leaves
    // started set.
    yoga.CallUpdate(0.1f);
    ASSERT_TRUE(yoga.HasStarted());
    ASSERT_TRUE(yoga.IsDone());
    yoga.Deactivate();
    EXPECT_TRUE(yoga.HasStarted());
    EXPECT_FALSE(yoga.IsDone());
    EXPECT_FALSE(yoga.IsActive());
    EXPECT_TRUE(g_messages.empty());
    // The first deactivation was dropped because the flag was still false, so the single message
    // found below comes from the second.
    g_minigameActive = true;
    yoga.Activate();
    yoga.Deactivate();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].message, static_cast<int32_t>(TavHashId("GAME_EVENT_ROUTINE_DEACTIVATED").GetId()));
    EXPECT_EQ(g_messages[0].value, RoutineKind::kInterestingObject);
}

TEST(PlaceholderRoutine, IdleRunsUntilStoppedRecoveryUntilBackInActionOthersEndAtOnce)
{
    RoutineFixture f{&g_placeholders};
    f.director.Update(0.1f);
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    // A fall: Recovery takes over at once and holds while out of action.
    f.senses.flags.insert(41);
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    // Back in action and standing idle: Recovery ends.
    f.senses.flags.clear();
    f.senses.flags.insert(12);
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    // A one-frame routine: pushed, run once, then Idle again, each start an
    // event 106.
    g_activatedKinds.clear();
    f.director.PushRoutine(RoutineKind::kInterestingObject);
    f.director.Update(0.1f);
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    // 4 is the pushed routine and 6 is Idle, started again when the pushed one ended, both within
    // the two updates.
    EXPECT_EQ(g_activatedKinds, std::vector<int32_t>({4, 6}));
}

TEST(RoutineFactory, WalkingRoutinesKeepTheirTargetForTheDirector)
{
    RoutineFixture f;
    f.director.RequestPressups(QMP::Vector3(4, 0, 2), QMP::Vector3(1, 0, 0));
    // The query is 3 higher than the requested (4, 0, 2) and still matches: height does not count
    // in the comparison.
    EXPECT_TRUE(f.director.IsRoutineTargetAt(QMP::Vector3(4, 3, 2)));
    ASSERT_NE(f.director.GetRoutine(RoutineKind::kPressups)->GetTargetPosition(), nullptr);
    EXPECT_FLOAT_EQ(f.director.GetRoutine(RoutineKind::kPressups)->GetTargetPosition()->w, 1.0f);
    EXPECT_EQ(f.director.GetRoutine(RoutineKind::kSneeze)->GetTargetPosition(), nullptr);
}

} // namespace
