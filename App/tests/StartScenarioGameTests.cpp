// How the returning player finds the Tumbo in the program, headless, on a
// seeded run (the game's clock follows the driver's, so the player can be
// away for hours): the start scenario staged on the way into the main game,
// a short absence that stages nothing, a long one that starts the game again
// and stages anew, a situation reminder that came due while the player was
// away, and a sleeping Tumbo woken when its sleep runs out.

#include "AIDirector.h"
#include "AIRoutine.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameManager.h"
#include "GameStates.h"
#include "GameSystemOrder.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "Notifications.h"
#include "Notifications/Notifications.h"
#include "RoutineKind.h"
#include "Routines/PlayerRoutines.h"
#include "Timer/GameTime.h"
#include "TumboStanding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kScenarioSecond = 1'000'000ull;

// The press-ups start: entering, the Tumbo does its press-ups (the
// situation reminders it leaves on leaving are the chance's: how long the
// press-ups run moves the draw).
constexpr int kScenarioSeed = tavtest::kPressUpsStart;

struct ReturningPlayerRun {
    explicit ReturningPlayerRun(int seed = kScenarioSeed) : game({.seed = seed}) {}
    tavtest::HeadlessGame game;

    // `loaded` as for tavtest::StepUntilMainGame.
    bool Start(void (*loaded)() = nullptr)
    {
        game.Launch();
        return tavtest::StepUntilPlayable(game.Driver(), 5000, loaded);
    }
    // The player's director as the game above the Tumbo asks it.
    static AIDirector* Director() { return GameTumboWiring::Routines().GetDirector(); }
    // How many times the player's routine of that kind has started.
    static int32_t Runs(int32_t kind)
    {
        const AIDirector* director = Director();
        const AIRoutine* routine = director ? director->GetRoutine(kind) : nullptr;
        return routine ? routine->GetActivationCount() : -1;
    }
    // The player leaves the game.
    void Leave() { game.App().EnterBackground(); }
    // ... and comes back `seconds` later.
    void ComeBack(uint64_t seconds)
    {
        platform::shell::FixedClock& clock = game.Driver().Clock();
        clock.SetWallMicroseconds(clock.WallMicroseconds() + seconds * kScenarioSecond);
        game.App().BecomeActive();
    }
    // Refreshes through the state the return passes (`via`) into the main
    // game and 30 refreshes of it. The way into the main game waits for the
    // loader's worker as long as it takes (StepUntilMainGame): its time is
    // the machine's, not the refreshes', and a restart's loading outlasted
    // 60,000 quick refreshes of the loading screen on a busy machine.
    bool ReturnThrough(int32_t via)
    {
        if (!StepUntilState(via, 600) || !tavtest::StepUntilMainGame(game.Driver(), 2000))
            return false;
        game.Driver().Step(30);
        return true;
    }
    // Refreshes until done() (at most `refreshes`); whether it is.
    template <typename Done>
    bool StepUntil(Done done, int32_t refreshes)
    {
        for (int32_t i = 0; i < refreshes && !done(); ++i)
            game.Driver().Step(1);
        return done();
    }
    // Refreshes until the game is in `state` (at most `refreshes`).
    bool StepUntilState(int32_t state, int32_t refreshes)
    {
        return StepUntil([state] { return GameStates::GetCurrentState() == state; }, refreshes);
    }
    // The situation reminders the device holds (the game leaves three on
    // leaving, their situations drawn by chance), by when they come due.
    struct Reminder {
        uint64_t due = 0; // wall-clock microseconds
        std::string situation;
    };
    static std::vector<Reminder> SituationReminders()
    {
        std::vector<Reminder> reminders;
        for (const platform::shell::ScheduledNotification& reminder :
             platform::shell::LocalNotificationCenter::Shared().Scheduled()) {
            const auto id = reminder.userInfo.find("NotificationID");
            if (id != reminder.userInfo.end() && id->second.rfind("situation_", 0) == 0)
                reminders.push_back({reminder.fireMicroseconds, id->second.substr(10)});
        }
        std::sort(reminders.begin(), reminders.end(),
                  [](const Reminder& a, const Reminder& b) { return a.due < b.due; });
        return reminders;
    }
    // Whether the Tumbo is found in the situation now, as its start scenario
    // stages it: at its meditation or its press-ups (that routine's run
    // beyond the `runsBefore` it had), dizzy from the dizzy potion, dropping
    // in from high up under its balloons, or in its cartwheel.
    static bool FoundIn(const std::string& situation, int32_t runsBefore)
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            return false;
        if (situation == "Meditate")
            return Runs(RoutineKind::kMeditate) == runsBefore + 1;
        if (situation == "PressUps")
            return Runs(RoutineKind::kPressups) == runsBefore + 1;
        if (situation == "Dizzy")
            return tumbo->GetConsumableTimeLeft(Tumbo::kConsumableDizzy) > 0.0f;
        if (situation == "BalloonDrop")
            return tumbo->GetRootPosition().y > 1.0f;
        if (situation == "Cartwheel") {
            // The cartwheel's state holds a blend tree and so has no node of
            // its own: the wheel's clip is what plays while it wheels.
            const AnimNetworkInstance* network = tumbo->GetNetworkInstance();
            const uint16_t node = network ? network->GetDefinition()->GetNetworkDef()->getNodeIDFromNodeName(
                                                "AnimationStates|CartwheelEntrance|_40001_TumboEntrance_A")
                                          : KR::kInvalidNodeID;
            return node != KR::kInvalidNodeID && network->IsNodeActive(node);
        }
        return false;
    }
    // The runs the situation's routine has had so far (0 for a situation
    // staged without one), for FoundIn's count after its staging.
    static int32_t RunsBefore(const std::string& situation)
    {
        if (situation == "Meditate")
            return Runs(RoutineKind::kMeditate);
        if (situation == "PressUps")
            return Runs(RoutineKind::kPressups);
        return 0;
    }
};

} // namespace

TEST(StartScenarioGameTest, EnteringStagesAScenarioHalfAMinuteAwayStagesNothingAndADayAndAHalfRestarts)
{
    ReturningPlayerRun run;
    ASSERT_TRUE(run.Start());
    // Staged on the way into the main game: the press-ups ran once.
    AIDirector* const first = ReturningPlayerRun::Director();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ReturningPlayerRun::Runs(RoutineKind::kPressups), 1);

    // Half a minute away: the game returns to the same world and stages
    // nothing.
    uint64_t steps = GameWorld::GetStepCount();
    run.Leave();
    run.ComeBack(30);
    EXPECT_EQ(GameStates::GetRequestedState(), GameStates::kReturnToApp);
    ASSERT_TRUE(run.ReturnThrough(GameStates::kReturnToApp));
    EXPECT_EQ(ReturningPlayerRun::Director(), first);
    EXPECT_GE(GameWorld::GetStepCount(), steps);
    EXPECT_EQ(ReturningPlayerRun::Runs(RoutineKind::kPressups), 1);
    steps = GameWorld::GetStepCount();

    // A day and a half away: the game starts again with a new world, whose
    // Tumbo is staged anew, in the situation of the last reminder that came
    // due while away (of the three left on leaving, their situations the
    // chance's; the device shows at most one a day).
    run.Leave();
    const uint64_t back = run.game.Driver().Clock().WallMicroseconds() + 37 * 3600 * kScenarioSecond;
    std::string situation;
    for (const ReturningPlayerRun::Reminder& reminder : ReturningPlayerRun::SituationReminders())
        if (reminder.due <= back)
            situation = reminder.situation;
    ASSERT_FALSE(situation.empty()) << "no reminder came due";
    run.ComeBack(37 * 3600);
    EXPECT_TRUE(GameManager::IsRestartRequested());
    ASSERT_TRUE(run.ReturnThrough(GameStates::kDeinitialiseGame));
    EXPECT_LT(GameWorld::GetStepCount(), steps);
    ASSERT_NE(ReturningPlayerRun::Director(), nullptr);
    EXPECT_TRUE(ReturningPlayerRun::FoundIn(situation, 0)) << situation;
}

// The reminders the game leaves with the device name the situation the
// player will find; coming back after the first one came due stages it, as
// if opened from it, and not the scenario the player found on entering.
TEST(StartScenarioGameTest, ASituationReminderThatCameDueWhileAwayStagesItsScenarioOnTheReturn)
{
    ReturningPlayerRun run;
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(ReturningPlayerRun::Runs(RoutineKind::kPressups), 1);
    AIDirector* const director = ReturningPlayerRun::Director();

    run.Leave();
    // The first reminder the device holds, the earliest scheduled; its
    // situation is the chance's (whichever it is), and
    // what it names is what the return stages.
    const std::vector<ReturningPlayerRun::Reminder> reminders = ReturningPlayerRun::SituationReminders();
    ASSERT_FALSE(reminders.empty());
    const std::string situation = reminders.front().situation;
    const uint64_t due = reminders.front().due;
    ASSERT_GT(due, run.game.Driver().Clock().WallMicroseconds());
    ASSERT_GE(reminders.size(), 2u);
    // Back before the second comes due.
    ASSERT_GT(reminders[1].due, due + 60 * kScenarioSecond);
    const int32_t before = ReturningPlayerRun::RunsBefore(situation);
    EXPECT_FALSE(ReturningPlayerRun::FoundIn(situation, before)) << situation;

    run.ComeBack((due - run.game.Driver().Clock().WallMicroseconds()) / kScenarioSecond + 60);
    ASSERT_TRUE(run.ReturnThrough(GameStates::kReturnToApp));
    // The same world: the reminder's situation was staged, the press-ups of
    // the entrance not again (unless the reminder named them).
    EXPECT_EQ(ReturningPlayerRun::Director(), director);
    EXPECT_TRUE(ReturningPlayerRun::FoundIn(situation, before)) << situation;
    EXPECT_EQ(ReturningPlayerRun::Runs(RoutineKind::kPressups), situation == "PressUps" ? 2 : 1);
    if (situation != "Meditate") {
        EXPECT_EQ(ReturningPlayerRun::Runs(RoutineKind::kMeditate), 0);
    }
    EXPECT_TRUE(GameSystemOrder::LocalNotifications().WasOpenedFromNotification());
}

// A Tumbo asleep on its sleeping bag sleeps until its sleep time runs out on
// the game's clock: then it wakes by itself, gets up into its idle, and the
// sleep timer is gone.
TEST(StartScenarioGameTest, TheSleepTimersEndWakesTheSleepingTumbo)
{
    // The walk-on start that leaves the Tumbo idle in the middle.
    ReturningPlayerRun run(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(run.Start(tavtest::LeaveOutTheProfileAnimals));
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    AIDirector* director = ReturningPlayerRun::Director();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_NE(director, nullptr);
    const auto asleep = [tumbo] { return tumbo->HasFlag(AnimNetworkInstance::kMainFlags, SLEEPING_IDLE); };
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    GameTumboWiring::Routines().RequestSleep(ahead);
    ASSERT_TRUE(run.StepUntil([&] { return director->GetCurrentRoutineKind() == RoutineKind::kSleep; }, 60));
    ASSERT_TRUE(run.StepUntil(asleep, 6000));
    ASSERT_TRUE(run.StepUntil([] { return GameTime::HasEventTimer(kTimerSleep, "sleep"); }, 60));
    const int32_t timer = GameTime::FindEventTimer(kTimerSleep, "sleep");
    const int64_t remaining = GameTime::GetTimeRemaining(timer);
    ASSERT_GT(remaining, 60);

    // A minute before its end it still sleeps.
    platform::shell::FixedClock& clock = run.game.Driver().Clock();
    clock.SetWallMicroseconds(clock.WallMicroseconds() + static_cast<uint64_t>(remaining - 60) * kScenarioSecond);
    run.game.Driver().Step(120);
    EXPECT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kSleep);
    EXPECT_FALSE(director->GetCurrentRoutine()->IsStopRequested());
    EXPECT_TRUE(GameTime::HasEventTimer(kTimerSleep, "sleep"));

    // Its end wakes it: the next frame (two refreshes) asks the sleep to
    // stop and the timer is gone; the Tumbo gets up into its idle, on its
    // feet.
    clock.SetWallMicroseconds(clock.WallMicroseconds() + 61 * kScenarioSecond);
    run.game.Driver().Step(2);
    ASSERT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kSleep);
    EXPECT_TRUE(director->GetCurrentRoutine()->IsStopRequested());
    EXPECT_FALSE(GameTime::HasEventTimer(kTimerSleep, "sleep"));
    EXPECT_TRUE(run.StepUntil([&] { return director->GetCurrentRoutineKind() == RoutineKind::kIdle; }, 1200));
    EXPECT_FALSE(asleep());
    EXPECT_TRUE(run.StepUntil([tumbo] { return tavtest::StandsUpright(*tumbo); }, 300))
        << "hips " << tavtest::HipHeight(*tumbo) << " m, tilt " << tavtest::TiltDegrees(*tumbo);
}

// A returning player found at the press-ups: the Tumbo lies in its plank on
// its hands, nearly flat, pressing up and down, and when they are over it
// rises from them into its idle by the press-ups' own way up. It is never
// taken for knocked over on the way (no fall, no get-up from the floor, no
// recovery), however far the plank leans from the vertical.
TEST(StartScenarioGameTest, ThePressUpsStartEndsInThePressUpsOwnRise)
{
    for (const int chance : {tavtest::kPressUpsStart, tavtest::kPressUpsLeftStart}) {
        SCOPED_TRACE(chance);
        tavtest::HeadlessGame game({.chanceSecond = chance});
        game.Launch();
        ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        AIDirector* director = ReturningPlayerRun::Director();
        ASSERT_NE(tumbo, nullptr);
        ASSERT_NE(director, nullptr);
        ASSERT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kPressups) << "not found at its press-ups";
        // As a player sees it: the hips low and the body laid far over in
        // the plank, refreshes counted until the press-ups hand over to the
        // idle (at most a minute: they last twenty seconds).
        int plank = 0, refreshes = 0;
        bool knocked = false;
        for (; refreshes < 3600 && director->GetCurrentRoutineKind() == RoutineKind::kPressups; ++refreshes) {
            game.Driver().Step(1);
            if (tavtest::TiltDegrees(*tumbo) > 60.0f && tavtest::HipHeight(*tumbo) < 0.3f)
                ++plank;
            const int32_t kind = director->GetCurrentRoutineKind();
            knocked |= (kind != RoutineKind::kPressups && kind != RoutineKind::kIdle) ||
                       tumbo->HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION) ||
                       tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_HK) ||
                       tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_SK);
        }
        EXPECT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kIdle) << "the press-ups still run";
        EXPECT_FALSE(knocked) << "taken for knocked over in its press-ups";
        // In the plank for most of their twenty seconds.
        EXPECT_GT(plank, 10 * 60);
        // Up on its feet in its idle after them, and it stays up.
        for (int i = 0; i < 300; ++i) {
            game.Driver().Step(1);
            knocked |= director->GetCurrentRoutineKind() == RoutineKind::kRecovery ||
                       tumbo->HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION) ||
                       tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_HK) ||
                       tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_SK);
        }
        EXPECT_FALSE(knocked) << "it fell after its rise";
        EXPECT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
        EXPECT_TRUE(tavtest::StandsUpright(*tumbo))
            << "hips " << tavtest::HipHeight(*tumbo) << " m, tilt " << tavtest::TiltDegrees(*tumbo);
        game.App().Terminate();
    }
}
