/*
 * Drives the trampoline minigame through its public entry points and checks what a player or a log
 * would notice: the move counts, the zones, the effects, the recorded events and the prompt. A
 * fixture puts one owned trampoline, a hip position and a fake routine in place. Tests then start
 * a session, send peak and bounce messages or call Update, and read the state back. The minigame
 * reads the routine through a view, so a test changes its world by writing the fake's fields
 * between calls. Later tests call the pickers and training formulas directly, with no session
 * running.
 */
#include "Minigames/MinigameZone.h"
#include "GameParticleFiles.h"
#include "Trampoline/Trampoline.h"
#include "TrainingItemWorld.h"
#include "FakePlayer.h"
#include "Minigames/Minigame_Trampoline.h"

#include "TrainingMinigameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace trampolinetest {

using trainingtest::TrainingMinigameTest;

// Both the routine that SetUp runs and Send's default use this value, so plain Peak and Bounce
// calls are accepted. Messages carrying another kind, such as 13 or 15, are ignored.
constexpr int32_t kTrampolineKind = 9;

// Each test begins with tramp_a owned, three moves left on it, the hip above the origin and the
// trampoline routine running. No session is active yet; a test that needs one calls Start.
class TrampolineTest : public TrainingMinigameTest {
protected:
    void SetUp() override
    {
        TrainingMinigameTest::SetUp();
        LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"tramp_a": {"MAX_NUM_SUCCESSFUL_MOVES": 3},
            "tramp_b": {"MAX_NUM_SUCCESSFUL_MOVES": 5}}}})");
        trampoline = MakeTrampoline("ST_Trampoline_A", "tramp_a", 3.0f);
        const float hip[3] = {0.0f, 1.0f, 0.0f};
        std::copy(hip, hip + 3, standins::GetFakePlayer().trackers[0]);
        // The minigame learns the current trampoline from the routine, so this must name the same
        // object that the tests pass to Start. A test that swaps the trampoline has to update it
        // too.
        fake.trampoline = trampoline;
        routine = &fake;
        m_trampolineRoutines.view = routine;
        Director().Run(kTrampolineKind);
    }

    // The shop name ties the three registrations together: the object in the world, the spec
    // answer and the owned item. The moves argument becomes the item's usage value, which falls to
    // 0 as moves are counted: 3.0 for tramp_a is gone after three counted bounces.
    DynamicObject* MakeTrampoline(const char* specName, const char* shopName, float moves)
    {
        DynamicObject* object = m_objects->Add(specName, shopName, "Trampoline");
        standins::GetAnswers().objectSpecs[shopName] = {specName, "Trampoline", nullptr};
        OwnItem("Trampolines", shopName, moves);
        return object;
    }

    void Start(DynamicObject* object)
    {
        const MinigameItem handle(Minigame_Trampoline::kObjectHandle, object);
        MinigameManager::StartMinigame(kMinigameTrampoline, &handle);
    }

    // The routine kind travels as the message's first argument, and the minigame filters on it.
    // The argument and its array live on this stack frame, so they are valid only during the call.
    static void Send(uint32_t event, int32_t kind = kTrampolineKind)
    {
        GameEventInt routineKind(kind);
        GameEventValue* arguments[] = {&routineKind};
        MinigameManager::OnCharacterMessage(static_cast<int32_t>(event), arguments, 0.0f);
    }
    static void Peak() { Send(Minigame_Trampoline::JumpPeakEvent()); }
    static void Bounce() { Send(Minigame_Trampoline::BounceEvent()); }

    // The cast is unchecked and relies on the manager holding a Minigame_Trampoline under this
    // type. The object can be fetched without a session, as the item test does.
    static Minigame_Trampoline* Game()
    {
        return static_cast<Minigame_Trampoline*>(MinigameManager::GetMinigame(kMinigameTrampoline));
    }

    DynamicObject* trampoline = nullptr;
    // The trampoline routine as the minigame sees it.
    struct FakeRoutine final : TrampolineRoutineView {
        // The getters read the fields on each call, so a value written by a test is seen the next
        // time the minigame asks. The setters only record the flag for the test to inspect.
        DynamicObject* GetTrampoline() const override { return trampoline; }
        int32_t GetBounceCount() const override { return bounceCount; }
        int32_t GetState() const override { return state; }
        void SetGeneralMoveFlag(bool on) override { generalMove = on; }
        void SetIntervalFlag(bool on) override { interval = on; }
        void SetTrainingCompleteFlag(bool on) override { trainingComplete = on; }
        DynamicObject* trampoline = nullptr;
        int32_t bounceCount = 0;
        int32_t state = 0;
        bool generalMove = false;
        bool interval = false;
        bool trainingComplete = false;
    };
    FakeRoutine fake;
    // Points at the fake above, which the fixture's view also uses, so a write through it reaches
    // the minigame. Clearing the view does not clear this pointer.
    FakeRoutine* routine = nullptr;
};

TEST_F(TrampolineTest, ASessionCountsPeakedBouncesAndEndsAtThePeakAfterTheLastMove)
{
    Start(trampoline);
    ASSERT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameTrampoline);
    EXPECT_EQ(trampoline->GetEffectsPlayed(), 1);
    EXPECT_STREQ(trampoline->GetLastEffect(), "Pulse-MiniGameActivate");
    const MinigameZone& zone = Minigame_Trampoline::GetTrampolineZone();
    EXPECT_TRUE(zone.IsActive());
    EXPECT_FLOAT_EQ(zone.GetRadius(), 1.75f);

    // A bounce counts only if a peak came since the previous one. This early bounce also leaves no
    // entry in the event list below, because there was no chain to break.
    Bounce(); // no peak: nothing counts
    EXPECT_EQ(Game()->GetSessionMoves(), 0u);
    Peak();
    Bounce();
    EXPECT_EQ(Game()->GetConsecutiveMoves(), 1u);
    Peak();
    Bounce();
    EXPECT_EQ(Game()->GetConsecutiveMoves(), 2u);
    // The peak was used up by the bounce before, so this one resets the chain from 2 to 0. The two
    // moves already counted for the session stay, which is why one more peak and bounce reaches
    // the limit of three.
    Bounce(); // the chain breaks
    EXPECT_EQ(Game()->GetConsecutiveMoves(), 0u);
    EXPECT_FALSE(routine->trainingComplete);
    Peak();
    Bounce(); // the last move: the routine is told to finish
    EXPECT_TRUE(routine->trainingComplete);
    EXPECT_EQ(Entry("tramp_a")->usage.GetUsageValue(), 0.0f);
    // Using up the last move does not stop the session at once. It stays active until the next
    // peak, so the routine has time to act on its completion flag.
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameTrampoline);
    Peak(); // the next peak ends the used-up session
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_FALSE(zone.IsActive());
    EXPECT_FALSE(Game()->GetTargetZone().IsActive());

    const std::string item = "(ST_Trampoline_A)";
    // The order is part of the check: three 11 entries for the three counted bounces, with 44
    // between the second and third, where the chain broke. The 104 and 17 entries come only with
    // the closing peak.
    EXPECT_EQ(SessionEvents(), (std::vector<std::string>{"11" + item, "11" + item, "44" + item, "11" + item,
                                                         "104(3,tramp_a,f,0)", "17" + item}));
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("tramp_a"), 1u);
}

TEST_F(TrampolineTest, AQualityJumpIsAQualityMoveWithoutParticles)
{
    Start(trampoline);
    Peak();
    // The quality message has to fall between the peak and the bounce it marks. It holds for that
    // bounce only: the second jump leaves the XP effect count at 1 and emits a particle instead.
    Send(Minigame_Trampoline::QualityJumpEvent());
    Bounce();
    EXPECT_EQ(trampoline->GetXpEffectsPlayed(), 1);
    EXPECT_TRUE(rendertest::LiveGameParticles().empty());
    Peak();
    Bounce();
    EXPECT_EQ(trampoline->GetXpEffectsPlayed(), 1);
    const std::vector<std::string> emitted = rendertest::LiveGameParticles();
    ASSERT_EQ(emitted.size(), 1u);
    // At the ring's centre: the hip on top of the bed (the test body's top
    // is at 0.25 m).
    EXPECT_EQ(emitted[0], "6,0,0.28,0");
    EXPECT_EQ(Game()->GetSessionMoves(), 2u);
}

TEST_F(TrampolineTest, TheTargetRingWidensByFramesOnABounceAndSettlesWithinHalfASecond)
{
    Start(trampoline);
    Bounce();
    // Held by reference, so the radius, colour and centre read below are the live values after
    // each Update. The ring is active although the bounce had no peak and did not count.
    const MinigameZone& ring = Game()->GetTargetZone();
    ASSERT_TRUE(ring.IsActive());
    EXPECT_FLOAT_EQ(ring.GetRadius(), 0.4f);
    EXPECT_EQ(ring.GetColour()[0], 0.5f); // the hip is over the bed: green
    const float dt = 1.0f / 30.0f;
    float previous = ring.GetRadius();
    float widest = previous;
    // Sixteen frames of 1/30 s are about 0.53 s. The ring may change by at most 0.04 a frame, so
    // going from 0.4 to 0.56 takes at least four frames; the rest leave time to return to 0.4. The
    // small tolerance absorbs float rounding.
    for (int frame = 1; frame <= 16; ++frame) {
        MinigameManager::Update(dt);
        const float radius = ring.GetRadius();
        EXPECT_LE(std::fabs(radius - previous), 0.04f + 1e-5f) << frame;
        widest = std::max(widest, radius);
        previous = radius;
    }
    EXPECT_NEAR(widest, 0.56f, 1e-5f);
    EXPECT_LE(widest, 0.6f);
    EXPECT_NEAR(ring.GetRadius(), 0.4f, 1e-5f);
    EXPECT_EQ(Game()->GetBouncePulse(), 0.0f);

    // The Tumbo off the bed: the ring turns red.
    const float away[3] = {2.0f, 1.0f, 0.0f};
    std::copy(away, away + 3, standins::GetFakePlayer().trackers[0]);
    MinigameManager::Update(dt);
    // One Update is enough for both the colour and the centre to follow the moved hip; no bounce
    // is needed.
    EXPECT_EQ(ring.GetColour()[0], 1.0f);
    EXPECT_FLOAT_EQ(ring.GetCentre()[0], 2.0f);
}

TEST_F(TrampolineTest, RoutineOperationsFollowThePractice)
{
    for (int i = 0; i < 4; ++i)
        Trampoline::GetData().getOns.push_back({"getOn" + std::to_string(i), i, 1.0f, ""});
    struct Case {
        uint32_t sessions;
        int32_t index;
        float noise;
    };
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"tramp_a": {"NUM_SESSIONS": 8,
        "MIN_LATERAL_BOUNCE_NOISE": 2.0, "MAX_LATERAL_BOUNCE_NOISE": 4.0}}}})");
    // Fractions 0, 0.5 and 1 of eight sessions.
    for (const Case& c : {Case{0, 0, 2.0f}, Case{4, 2, 3.0f}, Case{8, 3, 4.0f}, Case{12, 3, 4.0f}}) {
        TrainingProgressionData::SetSessionCount("tramp_a", c.sessions);
        const Trampoline::GetOnEntry* entry = Minigame_Trampoline::GetGetOnForMastery(trampoline);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->networkIndex, c.index) << c.sessions;
        EXPECT_FLOAT_EQ(Minigame_Trampoline::GetLateralBounceNoise(trampoline), c.noise) << c.sessions;
        EXPECT_FLOAT_EQ(Minigame_Trampoline::GetLateralBounceStrength(trampoline), 3.0f * c.sessions / 8.0f > 3.0f
                                                                                      ? 3.0f
                                                                                      : 3.0f * c.sessions / 8.0f);
    }
    // With an empty table there is no entry to choose, and the result is null, so callers must
    // check it.
    Trampoline::GetData().getOns.clear();
    EXPECT_EQ(Minigame_Trampoline::GetGetOnForMastery(trampoline), nullptr);
}

TEST_F(TrampolineTest, TumboJuiceLetsTheItemPickTakeLockedAndOtherItemsMoves)
{
    ApplyUnlocks(R"({"TrampolineMoves":[
        {"Name":"Flip","UnlockType":"TrainingSession","UnlockItem":"tramp_a","UnlockLevel":2},
        {"Name":"Tuck","UnlockType":"Manual"},
        {"Name":"Twist","UnlockType":"TrainingSession","UnlockItem":"tramp_b","UnlockLevel":1},
        {"Name":"Pike","UnlockType":"TrainingSession","UnlockItem":"tramp_a","UnlockLevel":1}]})");
    // Tuck and Twist are unlocked but not tied to tramp_a, while Flip and Pike are tied to it and
    // still locked. Undescribed is in the move table without an unlock entry, and no pick below
    // may return it.
    UnlockManager::Unlock("TrampolineMoves", "Tuck");
    UnlockManager::Unlock("TrampolineMoves", "Twist");
    for (const char* name : {"Flip", "Tuck", "Twist", "Pike", "Undescribed"})
        Trampoline::GetData().moves.push_back({name, 0, name});

    // Collects the distinct results of sixty picks, with null recorded as "none". The repeats make
    // it very unlikely that a possible move is missed, so the set can be compared with everything
    // the picker may return.
    const auto picks = [this](const Trampoline::MoveEntry* (*pick)(const DynamicObject*)) {
        std::set<std::string> names;
        for (int i = 0; i < 60; ++i)
            if (const Trampoline::MoveEntry* move = pick(trampoline))
                names.insert(move->name);
            else
                names.insert("none");
        return names;
    };
    // Adapts the two-argument picker to the plain function pointer that picks takes. It must stay
    // without captures, since a capturing lambda does not convert to one.
    const auto pickItemMove = [](const DynamicObject* item) {
        return Minigame_Trampoline::PickItemMove(item, standins::GetFakePlayerSource());
    };
    EXPECT_EQ(picks(pickItemMove), (std::set<std::string>{"none"}));
    EXPECT_EQ(picks(Minigame_Trampoline::PickGeneralMove), (std::set<std::string>{"Tuck", "Twist"}));
    UnlockManager::Unlock("TrampolineMoves", "Pike");
    EXPECT_EQ(picks(pickItemMove), (std::set<std::string>{"Pike"}));

    // While the effect has time left, the item pick no longer asks whether a move is unlocked or
    // whose item it belongs to. Flip is still locked here and Twist belongs to tramp_b, yet both
    // appear.
    standins::GetFakePlayer().effectTimes["TumboJuice"] = 10.0f;
    EXPECT_EQ(picks(pickItemMove), (std::set<std::string>{"Flip", "Tuck", "Twist", "Pike"}));
}

// The last bounce of a training shows the move that training unlocks: the
// item's next locked training unlock when its level is the next session's,
// found in the move table by its unlock's name; none when the next training
// unlocks nothing (or only what the table lacks).
TEST_F(TrampolineTest, TheMasteryMoveIsTheOneTheNextTrainingUnlocks)
{
    ApplyUnlocks(R"({"TrampolineMoves":[
        {"Name":"Pike","UnlockType":"TrainingSession","UnlockItem":"tramp_a","UnlockLevel":1},
        {"Name":"Flip","UnlockType":"TrainingSession","UnlockItem":"tramp_a","UnlockLevel":2},
        {"Name":"Twist","UnlockType":"TrainingSession","UnlockItem":"tramp_b","UnlockLevel":1},
        {"Name":"Tuck","UnlockType":"TrainingSession","UnlockItem":"tramp_a","UnlockLevel":4},
        {"Name":"Unmoved","UnlockType":"TrainingSession","UnlockItem":"tramp_a","UnlockLevel":6}]})");
    for (const char* name : {"Flip", "Tuck", "Twist", "Pike"})
        Trampoline::GetData().moves.push_back({name, 0, name});
    struct Case {
        uint32_t sessions; // completed, each one's unlocks taken
        const char* move;  // null for none
    };
    // After 2 sessions the next is the third, but the next locked unlock is Tuck at level 4, so
    // there is none. After 5 the next unlock is Unmoved at level 6, which the move table lacks.
    // Twist never shows because it belongs to tramp_b. The cases must run in rising order, as
    // unlocks taken in one stay taken in the next.
    for (const Case& c : {Case{0, "Pike"}, Case{1, "Flip"}, Case{2, nullptr}, Case{3, "Tuck"}, Case{4, nullptr},
                          Case{5, nullptr}, Case{6, nullptr}}) {
        TrainingProgressionData::SetSessionCount("tramp_a", c.sessions);
        // Setting the count alone would leave earlier unlocks locked, and the search for the next
        // locked one would stop at them.
        UnlockManager::UnlockTrainingSessionItems("tramp_a", static_cast<int32_t>(c.sessions));
        const Trampoline::MoveEntry* move = Minigame_Trampoline::FindMasteryMove(trampoline);
        EXPECT_EQ(move ? move->name : std::string("none"), c.move ? c.move : "none") << c.sessions;
    }
}

TEST_F(TrampolineTest, EventsOfOtherRoutinesAreIgnoredAndADeactivationBreaksTheChain)
{
    Start(trampoline);
    Send(Minigame_Trampoline::JumpPeakEvent(), 13);
    EXPECT_FALSE(Game()->IsPeakReached());
    Peak();
    // The foreign bounce must neither count nor use up the peak. The trampoline's own bounce that
    // follows proves the peak was kept, as it counts as the first move of the chain.
    Send(Minigame_Trampoline::BounceEvent(), 15);
    EXPECT_EQ(Game()->GetSessionMoves(), 0u);
    Bounce();
    EXPECT_EQ(Game()->GetConsecutiveMoves(), 1u);
    EXPECT_TRUE(Game()->GetTargetZone().IsActive());
    Peak();
    // Deactivation clears the chain, the pending peak and the target ring, but it leaves no 44
    // entry, unlike a chain broken by a bounce without a peak.
    Send(Minigame_Trampoline::DeactivatedEvent());
    EXPECT_EQ(Game()->GetConsecutiveMoves(), 0u);
    EXPECT_FALSE(Game()->IsPeakReached());
    EXPECT_FALSE(Game()->GetTargetZone().IsActive());
    EXPECT_TRUE(EventsWithId("44").empty());
}

TEST_F(TrampolineTest, RemovingTheTrampolineStopsTheSession)
{
    Start(trampoline);
    DynamicObject* other = m_objects->Add("ST_Trampoline_B", "tramp_b", "Trampoline");
    MinigameManager::OnObjectRemoved(other);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameTrampoline);
    MinigameManager::OnObjectRemoved(trampoline);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    // The item field is empty because the trampoline is gone when the stop is recorded. A stop
    // with the item still present names it, as in the switching test.
    EXPECT_EQ(EventsWithId("105"), (std::vector<std::string>{"105(3,,f,0)"}));
}

TEST_F(TrampolineTest, OnlyATrampolineIsTakenAsTheItem)
{
    DynamicObject* bag = m_objects->Add("ST_PunchBag", "bag_a", "PunchBag");
    const MinigameItem wrongObject(Minigame_Trampoline::kObjectHandle, bag);
    const MinigameItem wrongKind(7, trampoline);
    const MinigameItem right(Minigame_Trampoline::kObjectHandle, trampoline);
    // The valid item goes in first so that the two rejected ones have something to overwrite. A
    // refused handle, whether for its object's type or its own kind, leaves the current item in
    // place rather than clearing it.
    Game()->SetItem(&right);
    Game()->SetItem(&wrongObject);
    Game()->SetItem(&wrongKind);
    EXPECT_EQ(Game()->GetItem(), trampoline);
}

TEST_F(TrampolineTest, WithoutItsRoutineTheTumboIsSentBackUntilTheTrainingIsUsedUp)
{
    Start(trampoline);
    // Another routine is running and the view is gone, so the minigame has to ask the director for
    // its own routine and pass the trampoline as the target.
    Director().Run(6);
    m_trampolineRoutines.view = nullptr;
    MinigameManager::Update(0.1f);
    EXPECT_EQ(Director().Requests(kTrampolineKind), 1);
    EXPECT_EQ(Director().LastRequestObject(kTrampolineKind), trampoline);
    // With no moves left, the next Update ends the session instead of sending another request, and
    // the ending is recorded as 104, as when the last move is bounced.
    Entry("tramp_a")->usage.SetUsageValue(0.0f);
    MinigameManager::Update(0.1f);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_EQ(EventsWithId("104"), (std::vector<std::string>{"104(3,tramp_a,f,0)"}));
}

TEST_F(TrampolineTest, SwitchingToAFinishedTrampolineMidSessionCompletesNothing)
{
    DynamicObject* finished = MakeTrampoline("ST_Trampoline_B", "tramp_b", 5.0f);
    // The usage is already 0 before the session meets this item. The switch must not take that as
    // moves used up in this session, or it would record a completion and raise the count of 3.
    Entry("tramp_b")->usage.SetUsageValue(0.0f);
    TrainingProgressionData::SetSessionCount("tramp_b", 3);
    Start(trampoline);
    // The item follows the routine's trampoline at the next Update, without a new Start. The stop
    // below is then recorded under tramp_b.
    routine->trampoline = finished;
    MinigameManager::Update(0.1f);
    EXPECT_EQ(Game()->GetItem(), finished);
    MinigameManager::StopActiveMinigame();
    EXPECT_TRUE(EventsWithId("104").empty());
    EXPECT_TRUE(EventsWithId("17").empty());
    EXPECT_EQ(EventsWithId("105"), (std::vector<std::string>{"105(3,tramp_b,f,0)"}));
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("tramp_b"), 3u);
}

TEST_F(TrampolineTest, TheDragPromptShowsOnTheBedAndHidesWhileTheTrampolineIsDraggedFast)
{
    // A trampoline the training items' factory makes, in a world where the
    // player holds it while s_held names it. Kept past the test: the
    // fixture's reset takes the trampoline away.
    static const DynamicObject* s_held = nullptr;
    class HeldWorld final : public TrainingItemWorld {
    public:
        bool IsBeingInteractedWith(const DynamicObject* object) const override { return object == s_held; }
    };
    static HeldWorld held;
    TrainingItemFactory factory(held);
    // The factory has to be registered when the object is added, since that is when it makes the
    // real Trampoline. It is withdrawn straight afterwards, and the cast below confirms which type
    // was made.
    factory.Register();
    trampoline = MakeTrampoline("ST_Trampoline_Held", "tramp_b", 5.0f);
    factory.Unregister();
    ASSERT_NE(dynamic_cast<Trampoline*>(trampoline), nullptr);
    fake.trampoline = trampoline;
    Start(trampoline);
    if (!Game()->IsHintPending())
        GTEST_SKIP() << "the trampoline's hint is not pending in this profile";
    // Standing on the bed is not enough for the prompt: with a bounce count of 0 it stays empty,
    // and the first bounce brings it up.
    routine->state = TrampolineRoutineView::kStateOnTrampoline;
    IdleHints::HintRecord prompt;
    MinigameManager::Update(0.1f);
    Game()->FillPrompt(&prompt);
    EXPECT_EQ(prompt.kind, IdleHints::kNone); // not bounced yet
    routine->bounceCount = 1;
    MinigameManager::Update(0.1f);
    EXPECT_EQ(Game()->GetPromptState(), 2);
    Game()->FillPrompt(&prompt);
    EXPECT_EQ(prompt.kind, IdleHints::kPoint);
    EXPECT_STREQ(prompt.textId, "mc_drag");

    // The player drags it fast.
    s_held = trampoline;
    trampoline->SetLinearVelocity(QMP::Vector3(-1.2f, 0.0f, 0.0f, 0.0f));
    MinigameManager::Update(0.1f);
    EXPECT_EQ(Game()->GetPromptState(), 3);
    Game()->FillPrompt(&prompt);
    EXPECT_EQ(prompt.kind, IdleHints::kNone);
    // Only the hold is released; the test does not reset the velocity. The prompt state returns to
    // 2, so hiding needs the player's hold and not speed alone.
    s_held = nullptr;
    MinigameManager::Update(0.1f);
    EXPECT_EQ(Game()->GetPromptState(), 2);
}

} // namespace trampolinetest
