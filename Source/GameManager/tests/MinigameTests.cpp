#include "Minigames/Minigame.h"
#include "GameParticleFiles.h"
#include "FakePlayer.h"
#include "ShippedAudio.h"
#include "Minigames/MinigameManager.h"
#include "DeflectRoutineView.h"
#include "TrampolineRoutineView.h"
#include "Minigames/MinigameZone.h"
#include "Minigames/Minigame_Dummy.h"
#include "Minigames/Minigame_Kumbara.h"
#include "Minigames/Minigame_Punchbag.h"
#include "Minigames/Minigame_Skating.h"
#include "Minigames/TrainingData.h"

#include "PlayerDirectorFixture.h"
#include "ShoppingInventory.h"
#include "DynamicObject/DynamicObject.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "GameRecordHooks.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ObjectUsage.h"
#include "PhysicsContact.h"
#include "ProfileFixture.h"
#include "ProfileManager.h"
#include "PunchBag/PunchBag.h"
#include "Progression.h"
#include "StandInLog.h"
#include "SubScreenQuests.h"
#include "SubScreenXP.h"
#include "Quests/QuestManager.h"
#include "TrainingProgressionData.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "UserProfile.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "XP/XpOrb.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavString.h"
#include "TempDir.h"
#include "TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Routine kinds for the director fixture, a different numbering from the minigame types: the punch
// bag's routine is 13 here, while its events carry type 1.
constexpr int32_t kPunchBagKind = 13;
constexpr int32_t kDummyKind = 18;
constexpr int32_t kDeflectKind = 15;
constexpr int32_t kIdleKind = 6;

// Lives outside the fixture, so it outlasts a test. SetUp clears it, and tests clear it again when
// only later events matter.
std::vector<std::string> g_minigameEvents;

// Turns an event into text that tests compare whole: id 104 with an int 1, the string bag_a, a
// float and an int 30 becomes "104(1,bag_a,f,30)". Floats are written as "f", so expectations need
// no exact times. An event without values is the bare id.
void MinigameHearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Contacts are dropped before anything is written, so the ones broadcast by the orb test never
    // show up in the log.
    if (id == GameEvents::kPhysicsContact)
        return;
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        text += i == 0 ? "(" : ",";
        // dynamic_cast gives null for a null value or another type, so the chain falls through and
        // a value of no known type leaves an empty place between the commas.
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += s->value.CStr();
        else if (auto* n = dynamic_cast<GameEventInt*>(values[i]))
            text += std::to_string(n->value);
        else if (dynamic_cast<GameEventFloat*>(values[i]))
            text += "f";
    }
    if (count > 0)
        text += ")";
    g_minigameEvents.push_back(text);
}

// Besides the recorder, the manager's own handler has to be listed here: it is how the potion
// event and the physics contacts that tests broadcast reach the running session.
const GameEvents::Listener kMinigameListeners[] = {{MinigameHearEvent, nullptr, true},
                                                   {MinigameManager::OnGameEvent, nullptr, true}};

class MinigameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory is set before the file system starts, and it is the same one WriteFile
        // writes into, so resource paths such as Media/... resolve to the test's own files.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Str());
        // A completed training throws a Coins object, which the completion test looks up by this
        // spec name, so its spec is on disk before any test runs.
        worldtest::TestSpec coins;
        coins.name = "Coins";
        coins.factoryType = "Coins";
        m_objects->WriteSpec("Media/Objects/Collectables/Coins/Coins.spec", coins);
        standins::Reset();
        // The experience bar's calls land in the stand-ins' log beside theirs.
        SubScreenXP::SetCallObserver([](const char* call) { standins::Record(call); });
        standins::SetRecording(true);
        ProfileManager::Initialise({&m_records});
        FlowManager::Initialise();
        // A million points a level is far above the few dozen a test earns (50 at most in the
        // spreading test), so strikes do not raise the level and only SetLevel moves it.
        std::vector<int32_t> thresholds(100, 1000000);
        Progression::SetLevelTable(thresholds);
        Progression::SetLevel(1);
        GameEvents::SetListeners(kMinigameListeners);
        // Idle hints ask the answers' specs.
        g_minigameEvents.clear();
        // Starts each test without training items, groups or interval sizes. Tests that need them
        // replace this through LoadTraining.
        TrainingData::Load(nullptr);
        // Comes after the profile, the training data and the listeners are in place. The director
        // is handed over as a holder, before any director exists in it, and tests fill it later
        // through Director().
        MinigameManager::Initialise(ProfileManager::Source(), standins::GetFakePlayerSource(), m_director,
                                    m_noDeflectRoutine, m_noTrampolineRoutine);
    }
    void TearDown() override
    {
        // The manager goes first, while the objects, listeners and profile that a still running
        // session may refer to are there. Several tests end with a session running and rely on
        // this.
        MinigameManager::Deinitialise();
        m_objects.reset();
        GameEvents::SetListeners({});
        TrainingData::Deinitialise();
        FlowManager::Deinitialise();
        Progression::ResetModule();
        ProfileManager::Deinitialise();
        standins::Reset();
        // The observer is a process-wide hook, so it is taken off here rather than left for the
        // next test.
        SubScreenXP::SetCallObserver(nullptr);
        m_director.Reset();
        TavFile::ShutdownFileSystem();
    }

    // The player's director the minigames are handed, made on first use
    // (none before: no routine).
    PlayerDirectorFixture& Director() { return m_director.Get(); }
    PlayerDirectorOnUse m_director;

    void WriteFile(const char* path, const char* text)
    {
        // The path is relative to the resource directory, and missing parent folders are made
        // first, since opening a stream does not create them.
        const std::string full = m_temp.Str() + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk when the caller's next line loads it.
        std::ofstream(full) << text;
    }

    // Replaces the training data in the middle of a test. The assertion returns from this helper
    // only: with malformed JSON the test is marked failed but carries on with the data it had.
    static void LoadTraining(const char* json)
    {
        TavDictionary section;
        ASSERT_EQ(section.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        TrainingData::Load(section.GetRoot());
    }

    // A bag in the world and in the inventory, with a shop item, that the
    // Tumbo's punch-bag routine targets.
    DynamicObject* MakeBag(const char* shopName, uint32_t xpcap)
    {
        // The same name ties four things together: the shop item, the world object, the inventory
        // item and the training entry. Each loop pass that needs an unpractised bag therefore has
        // to use a new name.
        standins::AddShopItem("PunchingBags", shopName, xpcap, 0).coinvalue = 25;
        DynamicObject* bag = m_objects->Add("ST_PunchBag", shopName, "PunchBag", {"PunchBag"});
        InventoryManager* inventory = ProfileManager::GetProfile()->inventory;
        inventory->AddItemToInventory(TavStringT(shopName), 1, 0);
        // The ten uses are only a starting value: beginning a session resizes the record to the
        // moves of the training, 30 for an unpractised bag.
        inventory->GetItem(TavStringT(shopName))->usage = ObjectUsage(10.0f, 10.0f, 0, nullptr);
        TrainingProgressionData::GetOrCreateEntry(shopName);
        return bag;
    }

    // The usage record held by the inventory, not the one the world object wears down. The item is
    // dereferenced unchecked, so the name must already be in the inventory.
    static ObjectUsage* Record(const char* shopName)
    {
        return &ProfileManager::GetProfile()->inventory->GetItem(TavStringT(shopName))->usage;
    }

    // The minigame object can be asked for at any time between Initialise and Deinitialise,
    // running or not. The cast is unchecked and holds only because the type asked for matches it.
    static Minigame_Punchbag* Punchbag()
    {
        return static_cast<Minigame_Punchbag*>(MinigameManager::GetMinigame(kMinigamePunchbag));
    }
    static Minigame_Dummy* Dummy()
    {
        return static_cast<Minigame_Dummy*>(MinigameManager::GetMinigame(kMinigameDummy));
    }

    // Calls the strike handler directly on the session's current item, with no physics and no
    // frame in between. Whatever the bag's session does on a frame, such as ending after its last
    // move, still needs an Update afterwards.
    static void Strike(int32_t times)
    {
        const float at[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        for (int32_t i = 0; i < times; ++i)
            Punchbag()->OnStrike(Punchbag()->GetItem(), at, at, false);
    }

    static std::vector<std::string> EventsWithId(const char* prefix)
    {
        std::vector<std::string> found;
        // A match at position 0 means the text starts with the prefix. It is a text prefix, not a
        // whole id: "10" would pick up 102, 103, 104 and 105 together. Order of arrival is kept.
        for (const std::string& event : g_minigameEvents)
            if (event.rfind(prefix, 0) == 0)
                found.push_back(event);
        return found;
    }

    // Moves one axis of the object's root actor.
    static void SetAxis(DynamicObject* object, int axis, float value)
    {
        // The whole position is read first so the other two axes are written back unchanged. The
        // fourth component is read but not used.
        float position[4];
        object->GetRootPosition(position);
        position[axis] = value;
        worldtest::TestObjects::SetPosition(object, position[0], position[1], position[2]);
    }

    // Members are destroyed in reverse order of declaration, so the directory outlives the objects
    // built from specs inside it.
    tavtest::TempDir m_temp;
    // The profile manager is given a pointer to this, so it has to live until Deinitialise in
    // TearDown, which a fixture member does.
    profiletest::AnswerSpecsRecordGame m_records;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    // These trainings stand no Tumbo in a deflect routine.
    struct NoDeflectRoutine final : DeflectRoutineSource {
        DeflectRoutineView* Find() override { return nullptr; }
        DeflectRoutineView* FindActive() override { return nullptr; }
    } m_noDeflectRoutine;
    struct NoTrampolineRoutine final : TrampolineRoutineSource {
        TrampolineRoutineView* FindActive() override { return nullptr; }
    } m_noTrampolineRoutine;
};

// ---- Training progress

TEST_F(MinigameTest, MovesPerTrainingFallWithPracticeAndBetterItems)
{
    // No training data is loaded yet, so only practice counts: 30, 19 and 8 moves at 0, 4 and 8
    // sessions lie on one line, 11 moves fewer for every four sessions.
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    EXPECT_EQ(Punchbag()->BuildTrainingProgress(), 30u);
    TrainingProgressionData::SetSessionCount("bag_a", 4);
    EXPECT_EQ(Punchbag()->BuildTrainingProgress(), 19u);
    TrainingProgressionData::SetSessionCount("bag_a", 8);
    EXPECT_EQ(Punchbag()->BuildTrainingProgress(), 8u);

    // Better bags of the group unlocked by the player's level: the lesser
    // bag trains quickly whatever its practice.
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"bag_a": {"GROUP": "bag"},
        "bag_b": {"GROUP": "bag"}, "bag_c": {"GROUP": "bag"}, "rope": {}}}})");
    // Practice goes back to none, so that any fall in the counts below comes from the better bags
    // alone.
    TrainingProgressionData::SetSessionCount("bag_a", 0);
    // The last argument is the level that unlocks the item. The rope opens first, at level 2, but
    // belongs to no group.
    standins::AddShopItem("PunchingBags", "bag_b", 0, 0, 3);
    standins::AddShopItem("PunchingBags", "bag_c", 0, 0, 5);
    standins::AddShopItem("Ropes", "rope", 0, 0, 2);
    // At level 2 only the rope is unlocked. Being outside the bag's group it changes nothing, and
    // the count stays 30.
    Progression::SetLevel(2);
    EXPECT_EQ(Punchbag()->BuildTrainingProgress(), 30u);
    // Level 3 unlocks one better bag and gives 4 moves. Level 5 unlocks the second and gives 2.
    Progression::SetLevel(3);
    EXPECT_EQ(Punchbag()->BuildTrainingProgress(), 4u);
    Progression::SetLevel(5);
    EXPECT_EQ(Punchbag()->BuildTrainingProgress(), 2u);
}

TEST_F(MinigameTest, ExperienceIsSpreadOverTheTrainingsMoves)
{
    // A cap of 50 over 30 moves does not divide evenly: the first 20 moves pay 2 and the last 10
    // pay 1, which is 40 + 10 = 50. A cap of 10 is smaller than the number of moves, but a move
    // pays at least 1, so the total is 30 and exceeds the cap.
    struct Case {
        uint32_t xpcap;
        int32_t firstMoves;
        int32_t firstXp;
        int32_t total;
    };
    for (const Case& c : {Case{50, 20, 2, 50}, Case{10, 30, 1, 30}}) {
        SCOPED_TRACE(c.xpcap);
        const std::string name = "bag_" + std::to_string(c.xpcap);
        DynamicObject* bag = MakeBag(name.c_str(), c.xpcap);
        // Drops the director left by the previous case, so that Director() makes a new one with no
        // routine aimed at the earlier bag.
        m_director.Reset();
        Director().Run(kPunchBagKind, bag);
        MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
        // The loop below makes exactly 30 strikes, so the start must have resized the record from
        // the 10 uses MakeBag gave it.
        ASSERT_EQ(Record(name.c_str())->GetUsageMax(), 30.0f);
        const int32_t start = Progression::GetXp();
        std::vector<int32_t> paid;
        for (int32_t move = 0; move < 30; ++move) {
            const int32_t before = Progression::GetXp();
            Strike(1);
            paid.push_back(Progression::GetXp() - before);
        }
        // Moves count from 0, so with firstMoves 20 it is move 20, the twenty-first strike, that
        // first pays 1.
        for (int32_t move = 0; move < 30; ++move)
            EXPECT_EQ(paid[static_cast<size_t>(move)], move < c.firstMoves ? c.firstXp : 1) << "move " << move;
        EXPECT_EQ(Progression::GetXp() - start, c.total);
        MinigameManager::StopActiveMinigame();
    }
}

TEST_F(MinigameTest, ASessionOnAnUsedUpItemNeverCompletesIt)
{
    DynamicObject* bag = MakeBag("bag_a", 10);
    Director().Run(kPunchBagKind, bag);
    // With no uses left the target counts as reached from the first moment, before any strike.
    Record("bag_a")->SetUsageValue(0.0f);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    EXPECT_TRUE(Punchbag()->IsTargetReached());
    Strike(3);
    MinigameManager::StopActiveMinigame();
    // An ending is announced by 104 when the training was completed and by 105 when it was not.
    // Here it is 105, and the session count stays at 0, so an empty record cannot be used to gain
    // practice.
    EXPECT_TRUE(EventsWithId("104").empty());
    EXPECT_EQ(EventsWithId("105"), (std::vector<std::string>{"105(1,bag_a,f,0)"}));
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("bag_a"), 0u);
}

TEST_F(MinigameTest, CompletingATrainingCountsOneSessionAndThrowsTheCoins)
{
    DynamicObject* bag = MakeBag("bag_a", 30);
    // The bag stands at x = 2 and the player at x = 0, so "away from the player" is plain +x in
    // the force check below.
    SetAxis(bag, 0, 2.0f);
    standins::GetFakePlayer().position[0] = 0.0f;
    Director().Run(kPunchBagKind, bag);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    MinigameManager::Update(0.1f); // the item's position is taken
    // Thirty strikes use up exactly the 30 moves of an unpractised bag, bringing the record to 0.
    Strike(30);
    EXPECT_EQ(Record("bag_a")->GetUsageValue(), 0.0f);
    EXPECT_EQ(TrainingProgressionData::GetSuccessfulMoveCount("bag_a"), 30u);
    // The strike does not end the session; the next frame does.
    EXPECT_TRUE(Punchbag()->IsActive());
    MinigameManager::Update(0.1f);
    EXPECT_FALSE(Punchbag()->IsActive());

    EXPECT_EQ(EventsWithId("104"), (std::vector<std::string>{"104(1,bag_a,f,30)"}));
    EXPECT_EQ(EventsWithId("17"), (std::vector<std::string>{"17(ST_PunchBag)"}));
    const auto order104 = std::find(g_minigameEvents.begin(), g_minigameEvents.end(), "104(1,bag_a,f,30)");
    const auto order17 = std::find(g_minigameEvents.begin(), g_minigameEvents.end(), "17(ST_PunchBag)");
    // Both iterators point into the same log, so comparing them checks the order: the completion
    // is announced before event 17. If either were missing, the two checks above would already
    // have failed.
    EXPECT_LT(order104, order17);
    EXPECT_TRUE(EventsWithId("105").empty());
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("bag_a"), 1u);
    EXPECT_EQ(FlowManager::CountEventsNamed("sessionEnd"), 1);

    // Coins of the bag's value, thrown up and away from the Tumbo.
    EXPECT_EQ(DynamicObject::CountBySpecName("Coins"), 1);
    const DynamicObject* coins = DynamicObject::FindBySpecName("Coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->GetType(), DynamicObject::Type::kCoins);
    float at[4];
    coins->GetRootPosition(at);
    // The coins appear where the bag stood, at x = 2.
    EXPECT_EQ(at[0], 2.0f);
    EXPECT_EQ(at[1], 0.0f);
    EXPECT_EQ(at[2], 0.0f);
    float force[3];
    ASSERT_TRUE(m_objects->GetLastForce(coins, force));
    // The push has a strength of 300 along (1, 5, 0), whose length is the square root of 26. That
    // gives about 58.8 sideways and 294.2 upwards. The bag's distance of 2 does not enter: only
    // the direction away from the player counts.
    const float expected = 300.0f / std::sqrt(26.0f);
    EXPECT_NEAR(force[0], expected, 1e-3f);
    EXPECT_NEAR(force[1], 5.0f * expected, 1e-3f);
    EXPECT_NEAR(force[2], 0.0f, 1e-6f);
    // No training unlock of the group is locked any more: the reward was the last.
    EXPECT_TRUE(ProfileManager::GetProfile()->inventory->GetItem(TavStringT("bag_a"))->mastered);
    // Pays, counts and masters in one go, yet asks for a single save.
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
}

// A whole training wears the bought bag out: its own uses run out (so its
// next update breaks it) and the item's record is full again for the next
// bag. A session that stops short wears nothing.
TEST_F(MinigameTest, ACompletedTrainingWearsTheBagOutAndTheNextOneTrainsAfresh)
{
    // Thirty strikes complete the training and twelve leave it short, with 30 - 12 = 18 uses in
    // the record.
    for (const int32_t strikes : {30, 12}) {
        SCOPED_TRACE(strikes);
        const std::string name = "bag_w" + std::to_string(strikes);
        DynamicObject* bag = MakeBag(name.c_str(), 30);
        Director().Run(kPunchBagKind, bag);
        MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
        MinigameManager::Update(0.1f);
        Strike(strikes);
        MinigameManager::Update(0.1f);
        // The completed session has ended on the frame above. The short one is still running and
        // has to be stopped by hand.
        if (Punchbag()->IsActive())
            MinigameManager::StopActiveMinigame();
        ASSERT_FALSE(Punchbag()->IsActive());
        ASSERT_NE(bag->GetObjectUsage(), nullptr);
        // Two separate counters are in play: the object's own uses, which decide when it breaks,
        // and the inventory record, which counts the moves left in a training. If they were one,
        // refilling the record would also repair the bag.
        ASSERT_NE(bag->GetObjectUsage(), Record(name.c_str())) << "the bag's uses are its own";
        const bool completed = strikes == 30;
        EXPECT_EQ(bag->GetObjectUsage()->GetUsageValue() <= 0.0f, completed);
        EXPECT_EQ(Record(name.c_str())->GetUsageValue(), completed ? 30.0f : 18.0f);
        EXPECT_EQ(Record(name.c_str())->GetUsageMax(), 30.0f);
        // The session only empties the bag's uses. It is the object's own update that sees this,
        // destroys the bag and sends event 67.
        DynamicObject::UpdateObject(bag, 0.1f);
        EXPECT_EQ(bag->IsDestroyed(), completed);
        EXPECT_EQ(EventsWithId("67").size(), completed ? 1u : 0u);
        g_minigameEvents.clear();
        // Takes the target away, so the director does not hold on to this pass's bag, which may be
        // destroyed, while the next one is made.
        Director().Run(kPunchBagKind, nullptr);
    }
}

TEST_F(MinigameTest, CompetencyTakesTheBestOfTheGroupAndTumboJuice)
{
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"bag_a": {"GROUP": "bag", "MIN_COMPETENCY": 0.2},
        "bag_b": {"GROUP": "bag", "MIN_COMPETENCY": 0.7}}}})");
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    // bag_b is already in the training data with 0.7, but the player has no such bag yet, so only
    // bag_a's 0.2 counts.
    EXPECT_FLOAT_EQ(Punchbag()->ComputeCompetency(), 0.2f);
    MakeBag("bag_b", 0);
    // The player stays at level 1, below the unlock level of 4, and bag_b's 0.7 still counts. The
    // level gate that matters for the number of moves does not apply to competency.
    const_cast<ShoppingItem*>(ShoppingInventory::GetItem("bag_b"))->prices[0]->unlockLevel = 4;
    EXPECT_FLOAT_EQ(Punchbag()->ComputeCompetency(), 0.7f);

    // The potion makes the Tumbo a master of anything (the training
    // routines read the session's competency).
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    EXPECT_FLOAT_EQ(Punchbag()->GetCompetency(), 0.7f);
    // The effect is put on the player before the event goes out, so that a handler asking the
    // player about it finds it running.
    standins::GetFakePlayer().effectTimes["TumboJuice"] = 10.0f;
    GameEventString potion("potion_tumbojuice");
    GameEvents::Broadcast1(83, &potion);
    EXPECT_EQ(Punchbag()->GetCompetency(), 1.0f);
}

TEST_F(MinigameTest, MoveIntervalsShrinkWithMasteryAndCountOneFewerAtTheEnd)
{
    LoadTraining(R"({"TRAINING_DATA": {"MINIGAMES": {"CONSECUTIVE_MOVE_INTERVAL_SIZE_PUNCHBAG": 5}}})");
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    // An interval of 5 would make two of these ten moves, but without a running session the answer
    // is 0.
    EXPECT_EQ(Minigame::GetCompletedMoveIntervals(10), 0); // nothing runs
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    // Twenty uses left is far enough from the end for plain multiples of 5 to complete an
    // interval.
    Record("bag_a")->SetUsageValue(20.0f);
    std::vector<uint32_t> completing;
    for (uint32_t moves = 1; moves <= 16; ++moves)
        if (Minigame::IsMoveIntervalComplete(moves))
            completing.push_back(moves);
    EXPECT_EQ(completing, (std::vector<uint32_t>{5, 10, 15}));

    // Twenty sessions of practice shrink the interval from 5 to 2: 4 moves hold two intervals, 6
    // moves complete one and 7 do not.
    TrainingProgressionData::SetSessionCount("bag_a", 20);
    EXPECT_EQ(Minigame::GetCompletedMoveIntervals(4), 2);
    EXPECT_TRUE(Minigame::IsMoveIntervalComplete(6));
    EXPECT_FALSE(Minigame::IsMoveIntervalComplete(7));

    TrainingProgressionData::SetSessionCount("bag_a", 0);
    // With two uses left, one interval is held back. Five moves give 1 - 1 = 0, so nothing
    // completes, while ten give 2 - 1 = 1.
    Record("bag_a")->SetUsageValue(2.0f);
    EXPECT_FALSE(Minigame::IsMoveIntervalComplete(5));
    EXPECT_TRUE(Minigame::IsMoveIntervalComplete(10));
}

// ---- The manager

TEST_F(MinigameTest, StartingAnotherMinigameEndsTheRunningOne)
{
    // Declared first and kept as a local, so the sounds are loaded when the session starts and
    // remain so to the end of the test.
    const tavtest::ShippedAudio audio(TAV_BUNDLE_DIR, m_temp.Path());
    ASSERT_TRUE(audio.IsLoaded());
    DynamicObject* bag = MakeBag("bag_a", 0);
    DynamicObject* dummy = m_objects->Add("ST_Dummy", "dummy_a", "Dummy");
    Director().Run(kPunchBagKind, bag);
    // The dummy only becomes the target of its routine kind. Unlike the bag's, its routine is not
    // running.
    Director().SetTarget(kDummyKind, dummy);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    // Its start sounds.
    EXPECT_GE(tavtest::ShippedAudio::PlayingVoices(), 1);
    // Clears the first start's events, so the comparison below sees only what the switch itself
    // sends.
    g_minigameEvents.clear();
    standins::Clear();

    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameDummy);
    // The training routines left the director's stack, the running one
    // asked to stop.
    EXPECT_EQ(Director().Stack(), std::vector<int32_t>{6});
    EXPECT_EQ(Director().StopRequests(kPunchBagKind), 1);
    // The old session's end is announced before the new start, so a listener never sees two
    // sessions open at once.
    EXPECT_EQ(g_minigameEvents, (std::vector<std::string>{"105(1,bag_a,f,0)", "102(2)"}));

    // Asking again for what runs changes nothing.
    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    EXPECT_EQ(g_minigameEvents.size(), 2u);

    // Type 0 aborts, announcing what it aborted.
    MinigameManager::StartMinigame(kMinigameNone, nullptr);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_EQ(EventsWithId("103"), (std::vector<std::string>{"103(2)"}));
    // Still the one start from the switch: aborting with type 0 does not announce a start of its
    // own.
    EXPECT_EQ(EventsWithId("102").size(), 1u);
}

TEST_F(MinigameTest, AnAngryTumboTrainsNothing)
{
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    // The effect is set while a training already runs. The next request is then refused, and the
    // running session is ended as well.
    standins::GetFakePlayer().effectTimes["Angry"] = 5.0f;
    MinigameManager::StartMinigame(kMinigameKumbara, nullptr);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_FALSE(Punchbag()->IsActive());
    // The single 102 is the punch bag's own start from before the anger; the refused request sends
    // none.
    EXPECT_EQ(EventsWithId("102").size(), 1u);
}

TEST_F(MinigameTest, TheLevelUpCheckWaitsForTheFirstFrameAfterTheSession)
{
    MinigameManager::StartMinigame(kMinigameKumbara, nullptr);
    MinigameManager::Update(0.1f);
    EXPECT_EQ(standins::Count("SubScreenXP::DamageHide"), 0u);
    MinigameManager::StopActiveMinigame();
    MinigameManager::Update(0.1f);
    // A second frame after the stop shows that the check runs once and is not repeated, as the
    // counts below stay at 1.
    MinigameManager::Update(0.1f);
    EXPECT_EQ(standins::Count("SubScreenXP::DamageHide"), 1u);
    EXPECT_EQ(standins::Count("SubScreenHint::HideMe"), 1u);
}

TEST_F(MinigameTest, TheProgressBarMovesOnlyWhenTheRoundedPercentChanges)
{
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    // The 300 uses do not last: the start resizes the record, and the percentages below are those
    // of a 30-move training.
    Record("bag_a")->SetUsageMax(300.0f);
    Record("bag_a")->SetUsageValue(300.0f);
    TrainingProgressionData::SetSessionCount("bag_a", 0);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    EXPECT_EQ(standins::CallsStartingWith("SubScreenXP::ShowDamage"),
              (std::vector<std::string>{"SubScreenXP::ShowDamage(bag_a,0,0,1,1)"}));
    standins::Clear();
    MinigameManager::Update(0.1f); // 0 % first shown
    // One move of thirty is 100 / 30 = 3.33 percent.
    Strike(1);                     // 3.33 %: rounds up to 4
    MinigameManager::Update(0.1f);
    // No strike came before this frame, so it must add no call: the four updates in this part make
    // only three.
    MinigameManager::Update(0.1f);
    Strike(1); // 6.67 %: 7
    MinigameManager::Update(0.1f);
    const std::vector<std::string> shown = standins::CallsStartingWith("SubScreenXP::ShowDamage");
    // Has to be an assertion that stops the test, as the three elements are indexed right after.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "SubScreenXP::ShowDamage(bag_a,0,0,1,1)");
    // Only the start of the text is compared, because the digits after 3.33 depend on float
    // rounding. In the last call 3.33 has moved to the front, as the value the bar starts from.
    EXPECT_EQ(shown[1].rfind("SubScreenXP::ShowDamage(bag_a,0,3.33", 0), 0u) << shown[1];
    EXPECT_EQ(shown[2].rfind("SubScreenXP::ShowDamage(bag_a,3.33", 0), 0u) << shown[2];
}

// ---- Sessions

TEST_F(MinigameTest, AKumbaraSessionEndsItselfOnTheFrameItsTimeIsUp)
{
    MinigameManager::StartMinigame(kMinigameKumbara, nullptr);
    // Twenty-nine frames of one second leave the session one second short of its 30. The next
    // frame reaches the limit and ends it with no call to stop.
    for (int32_t frame = 0; frame < 29; ++frame)
        MinigameManager::Update(1.0f);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameKumbara);
    EXPECT_TRUE(EventsWithId("103").empty());
    MinigameManager::Update(1.0f);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_EQ(EventsWithId("103"), (std::vector<std::string>{"103(5)"}));
    // This session has no item, so the name between the commas is empty.
    EXPECT_EQ(EventsWithId("105"), (std::vector<std::string>{"105(5,,f,0)"}));
}

TEST_F(MinigameTest, SessionDurationFromItsFileAndNeverZero)
{
    struct Case {
        const char* json;
        float seconds;
    };
    // The order of the cases matters. A zero, negative or unreadable duration gives 30 seconds,
    // not the 12.5 loaded just before it, so a bad file falls back to the default instead of
    // keeping the last value. The final case shows a good file is taken again after a broken one.
    for (const Case& c : {Case{R"({"SessionDuration": 12.5})", 12.5f}, Case{R"({"SessionDuration": 0})", 30.0f},
                          Case{R"({"SessionDuration": -3.0})", 30.0f}, Case{"{not json", 30.0f},
                          Case{R"({"SessionDuration": 20})", 20.0f}}) {
        WriteFile("Media/Minigames/KumbaraMinigame.json", c.json);
        Minigame_Kumbara::LoadData();
        EXPECT_EQ(Minigame_Kumbara::GetSessionDuration(), c.seconds) << c.json;
    }
}

TEST_F(MinigameTest, SkatingIsNeverPreemptedAndEndsWithItsRink)
{
    const tavtest::ShippedAudio audio(TAV_BUNDLE_DIR, m_temp.Path());
    ASSERT_TRUE(audio.IsLoaded());
    DynamicObject* rink = m_objects->Add("ST_IceRink", "winter_icerink", "IceRink");
    DynamicObject* dummy = m_objects->Add("ST_Dummy", "dummy_a", "Dummy");
    Director().SetTarget(kDummyKind, dummy);
    const MinigameItem handle(Minigame_Skating::kRinkHandle, rink);
    MinigameManager::StartMinigame(kMinigameSkating, &handle);
    EXPECT_EQ(tavtest::ShippedAudio::PlayingVoices(), 0);
    MinigameManager::Update(0.1f);
    // The start itself does not check for the routine: by the first frame, kind 32 has been asked
    // for exactly once.
    EXPECT_EQ(Director().Requests(32), 1);

    // Neither another minigame nor an abort with type 0 gets through while skating runs, although
    // both end a punch bag session.
    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    MinigameManager::StartMinigame(kMinigameNone, nullptr);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameSkating);

    // Taking the rink out of the world is what ends it. The dummy started afterwards shows that
    // the block is gone with the session.
    MinigameManager::OnObjectRemoved(rink);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_EQ(EventsWithId("105"), (std::vector<std::string>{"105(6,,f,0)"}));
    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameDummy);

    // A skating start without its rink stops on its first frame.
    MinigameManager::StartMinigame(kMinigameNone, nullptr);
    // A null item is accepted by the start. It is the first update that finds no rink and ends the
    // session.
    MinigameManager::StartMinigame(kMinigameSkating, nullptr);
    MinigameManager::Update(0.1f);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
}

// ---- The dummy

TEST_F(MinigameTest, TheDummysRingSitsBesideItAndTurnsWhiteWithADummyInside)
{
    WriteFile("Media/GlobalData/Minigames.json", R"({"Dummy": {"PunchingDummy": {"ZoneRadius": 1.5,
        "ZoneRelocateTime": 16, "NumConsecutiveStrikesForXpOrb": 4.9}}})");
    MinigameData::LoadDummyData();
    // The 4.9 in the file is cut down to 4, not rounded to 5.
    EXPECT_EQ(MinigameData::GetDummy().numConsecutiveStrikesForXpOrb, 4);
    DynamicObject* dummy = m_objects->Add("ST_Dummy", "dummy_a", "Dummy");
    Director().Run(kDummyKind, dummy);
    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    const MinigameZone& zone = Minigame::GetSharedZone();
    EXPECT_FLOAT_EQ(zone.GetCentre()[0], -1.5f);
    // Level 1: the scaled base radius.
    EXPECT_FLOAT_EQ(zone.GetRadius(), 3.0f * (1.0f - 0.25f / 50.0f));
    // The dummy lies inside: white at once.
    EXPECT_TRUE(Dummy()->IsDummyInZone());
    EXPECT_EQ(zone.GetColour()[1], 1.0f);

    // Dragged out, the ring closes 2 x dt of the way to red each frame.
    SetAxis(dummy, 0, 9.0f);
    // At x = 9 the dummy is 10.5 from the ring's centre, well outside. A frame of 0.1 s goes 0.2
    // of the way from 1.0 to 0.3, which is 0.86.
    MinigameManager::Update(0.1f);
    EXPECT_FALSE(Dummy()->IsDummyInZone());
    EXPECT_FLOAT_EQ(zone.GetColour()[1], 1.0f + (0.3f - 1.0f) * 0.2f);
    // Half a second makes 2 x 0.5 = 1, the whole remaining way, so the colour lands on 0.3
    // exactly.
    MinigameManager::Update(0.5f);
    EXPECT_FLOAT_EQ(zone.GetColour()[1], 0.3f);
}

TEST_F(MinigameTest, DummyStrikesCountOnlyWhileItRunsAndTheLastOneEndsIt)
{
    DynamicObject* dummy = m_objects->Add("ST_Dummy", "dummy_a", "Dummy");
    ProfileManager::GetProfile()->inventory->AddItemToInventory(TavStringT("dummy_a"), 1, 0);
    Record("dummy_a")->SetUsageMax(2.0f);
    Record("dummy_a")->SetUsageValue(2.0f);
    TrainingProgressionData::GetOrCreateEntry("dummy_a");
    // The limit of 2 makes this a training of two strikes, matching the two uses put in the
    // record.
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"dummy_a": {"MAX_NUM_SUCCESSFUL_MOVES": 2}}}})");
    Director().SetTarget(kDummyKind, dummy);
    const float at[4] = {0.0f, 1.0f, 0.0f, 1.0f};

    // A strike before the session starts is ignored: no event 20 and no move counted.
    Dummy()->OnStrike(dummy, at, at, true);
    EXPECT_TRUE(EventsWithId("20").empty());
    EXPECT_EQ(TrainingProgressionData::GetSuccessfulMoveCount("dummy_a"), 0u);

    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    Dummy()->OnStrike(dummy, at, at, true);
    // The strike passed with true sets the ring pulsing and plays the dummy's effect. The next
    // one, with false, still counts as a move.
    EXPECT_TRUE(Minigame::GetSharedZone().IsPulsing());
    EXPECT_EQ(dummy->GetXpEffectsPlayed(), 1);
    Dummy()->OnStrike(dummy, at, at, false);
    EXPECT_EQ(EventsWithId("20").size(), 2u);
    // No Update was called: the dummy's last strike ends its session at once, whereas the punch
    // bag waits for the next frame.
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_EQ(EventsWithId("104"), (std::vector<std::string>{"104(2,dummy_a,f,0)"}));
    EXPECT_EQ(EventsWithId("17"), (std::vector<std::string>{"17(ST_Dummy)"}));
    EXPECT_FALSE(Minigame::GetSharedZone().IsActive());
}

// A dummy the player has no record of (not in the inventory) trains for
// the strikes a training of it takes, counts none of them, and the last
// ends the training as one not completed.
TEST_F(MinigameTest, ADummyWithoutARecordEndsAfterTheStrikesATrainingTakes)
{
    // Added to the world but not to the inventory, so there is no usage record to count down and
    // the limit of 3 from the training data has to end the session.
    DynamicObject* dummy = m_objects->Add("ST_Dummy", "dummy_a", "Dummy");
    TrainingProgressionData::GetOrCreateEntry("dummy_a");
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"dummy_a": {"MAX_NUM_SUCCESSFUL_MOVES": 3}}}})");
    Director().SetTarget(kDummyKind, dummy);
    const float at[4] = {0.0f, 1.0f, 0.0f, 1.0f};

    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    ASSERT_EQ(Dummy()->GetTrainingProgress(), nullptr);
    for (int32_t strike = 1; strike <= 2; ++strike) {
        Dummy()->OnStrike(dummy, at, at, false);
        // A frame after each early strike shows that a missing record is not taken for a used-up
        // one.
        MinigameManager::Update(0.1f);
        EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameDummy) << "after strike " << strike;
    }
    Dummy()->OnStrike(dummy, at, at, false);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_EQ(EventsWithId("20").size(), 3u);
    EXPECT_TRUE(EventsWithId("104").empty());
    ASSERT_EQ(EventsWithId("105").size(), 1u);
    // Only the start is compared; what matters is that the unfinished ending still names the
    // dummy.
    EXPECT_EQ(EventsWithId("105")[0].rfind("105(2,dummy_a,", 0), 0u) << EventsWithId("105")[0];
    EXPECT_EQ(TrainingProgressionData::GetSuccessfulMoveCount("dummy_a"), 0u);
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("dummy_a"), 0u);
}

TEST_F(MinigameTest, TheDummyPromptDragsTheNearestDummyIntoTheRing)
{
    WriteFile("Media/GlobalData/Minigames.json", R"({"Dummy": {"PunchingDummy": {"ZoneRadius": 0.0}}})");
    MinigameData::LoadDummyData();
    // The dummy's idle hint has never been completed.
    standins::GetAnswers().objectSpecs["dummy_a"] = {"ST_Dummy", "Dummy", nullptr};
    DynamicObject* far = m_objects->Add("ST_Dummy", "dummy_a", "Dummy");
    DynamicObject* near = m_objects->Add("ST_Dummy", "dummy_a", "Dummy");
    // One dummy is 10 to the right of the ring and the other 6 to the left. The director's target
    // is the farther one, so the prompt has to choose by distance and not by the routine's target.
    SetAxis(far, 0, 10.0f);
    SetAxis(near, 0, -6.0f);
    SetAxis(near, 1, 0.5f);
    Director().SetTarget(kDummyKind, far);
    MinigameManager::StartMinigame(kMinigameDummy, nullptr);
    ASSERT_TRUE(Dummy()->IsHintPending());
    const float ring[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The ring is moved to the origin after the start, since starting the session places it
    // itself.
    Minigame::GetSharedZone().SetCentre(ring);
    // A step of zero seconds runs the frame's checks without any time passing.
    MinigameManager::Update(0.0f);

    IdleHints::HintRecord prompt;
    Dummy()->FillPrompt(&prompt);
    EXPECT_EQ(prompt.kind, IdleHints::kPointAndTarget);
    EXPECT_STREQ(prompt.textId, "mc_hold");
    EXPECT_EQ(prompt.anchor[0], -6.0f);
    EXPECT_EQ(prompt.target[0], 0.0f);
    // The target takes its x from the ring but its height from the dummy, 0.5, so the drag shown
    // is level.
    EXPECT_EQ(prompt.target[1], 0.5f);

    // With a dummy in the ring there is nothing to show.
    SetAxis(near, 0, 0.0f);
    MinigameManager::Update(0.0f);
    Dummy()->FillPrompt(&prompt);
    EXPECT_EQ(prompt.kind, IdleHints::kNone);
}

// ---- The punch bag

TEST_F(MinigameTest, ThePunchBagWaitsFourSecondsForItsRoutine)
{
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    Director().SetActive(kPunchBagKind, false);
    // Three seconds without the routine are within the limit, and the moment it is active again
    // the wait goes back to 0. Otherwise these 3 seconds would add to the next 4 and end the
    // session early.
    for (int32_t frame = 0; frame < 3; ++frame)
        MinigameManager::Update(1.0f);
    Director().SetActive(kPunchBagKind, true);
    MinigameManager::Update(0.5f);
    EXPECT_EQ(Punchbag()->GetNoRoutineTime(), 0.0f);
    Director().SetActive(kPunchBagKind, false);
    for (int32_t frame = 0; frame < 4; ++frame)
        MinigameManager::Update(1.0f);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigamePunchbag); // exactly 4 s
    // The limit is passed only when the wait is more than 4 s, so a hundredth of a second on top
    // tips it over.
    MinigameManager::Update(0.01f);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    // The session names the bag it saw, though the routine is gone.
    EXPECT_EQ(EventsWithId("105"), (std::vector<std::string>{"105(1,bag_a,f,0)"}));
}

// The quest line's reminder after ten quiet seconds waits while a training
// runs (the bag's, its training record the player's): before the training
// and after it the task at hand is shown again, during it never.
TEST_F(MinigameTest, TheQuestReminderWaitsWhileATrainingRuns)
{
    // The smallest data that yields an active quest: one quest with one requirement, in a single
    // term of a single act. Both files have to exist before the quest manager loads them.
    WriteFile("Media/Metadata/QuestAct1.json",
              R"({"version":1,"Quests":[{"id":"Quest1","xp_reward":10,"requirements":)"
              R"([{"id":1,"requirement_type":"interaction","parameters":{"required_type":"stroke"}}]}]})");
    WriteFile("Media/Metadata/Term.json",
              R"({"Acts":[true],"Terms":[{"name":"Term1","max_quests":1,"title":"T1","desc":"D1",)"
              R"("child_quests":[{"name":"Quest1","order":1}]}]})");
    SubScreenQuests::SetCallObserver([](const char* call) { standins::Record(call); });
    QuestManager::Initialise(ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
    QuestManager::LoadTermData();
    QuestManager::Update(0.1f);
    // The quest becomes active once the hold is lifted and another update has run; the assertion
    // below depends on both.
    QuestManager::SetHold(false);
    QuestManager::Update(0.1f);
    ASSERT_EQ(QuestManager::ActiveList().size(), 1u);
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    const auto reminders = [] { return standins::CallsStartingWith("SubScreenQuests::ShowTaskNotification(").size(); };
    const struct {
        const char* name;
        bool training;
    } cases[] = {{"before the training", false}, {"a training on the bag", true}, {"after the training", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.training) {
            MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
            ASSERT_NE(MinigameManager::GetActiveTrainingProgress(), nullptr);
        } else {
            MinigameManager::StopActiveMinigame();
            ASSERT_EQ(MinigameManager::GetActiveTrainingProgress(), nullptr);
        }
        // Restarts the quiet time, so each case measures its own ten seconds.
        QuestManager::ResetNotificationIdle();
        const size_t before = reminders();
        // 105 steps of 0.1 s make 10.5 s: enough to pass ten seconds despite float rounding, and
        // too short for a second reminder.
        for (int i = 0; i < 105; ++i)
            QuestManager::Update(0.1f);
        EXPECT_EQ(reminders() - before, c.training ? 0u : 1u);
    }
    // Shut down here because the fixture knows nothing of the quest manager, and it uses the
    // profile that TearDown takes away.
    QuestManager::Deinitialise();
    SubScreenQuests::SetCallObserver(nullptr);
}

TEST_F(MinigameTest, ThePunchBagRingScalesWithTheLevelAndFollowsTheBagsDepth)
{
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    struct Case {
        int32_t level;
        float radius;
        float interval;
    };
    // The radius loses a quarter over 50 levels and the interval a half. At level 25 that is 2.75
    // x 0.875 = 2.40625 and 16 x 0.75 = 12.
    for (const Case& c : {Case{0, 2.75f, 16.0f}, Case{25, 2.40625f, 12.0f}, Case{50, 2.0625f, 8.0f}}) {
        Progression::SetLevel(c.level);
        MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
        EXPECT_FLOAT_EQ(Minigame::GetSharedZone().GetRadius(), c.radius) << "level " << c.level;
        EXPECT_FLOAT_EQ(Minigame::GetSharedZone().GetRelocateInterval(), c.interval) << "level " << c.level;
        // Without the stop, the next start would ask for what already runs, change nothing and
        // keep the old level's ring.
        MinigameManager::StopActiveMinigame();
    }
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    SetAxis(bag, 2, 10.0f);
    MinigameManager::Update(0.1f);
    // The ring follows gradually: after one frame of 0.1 s it has covered 0.5 of the 10 the bag
    // was moved.
    EXPECT_FLOAT_EQ(Minigame::GetSharedZone().GetCentre()[2], 0.5f);
    // The bag is outside the ring: it warms towards red.
    EXPECT_LT(Minigame::GetSharedZone().GetColour()[1], 1.0f);
}

TEST_F(MinigameTest, TheLiftPromptShowsOnlyForALowBag)
{
    DynamicObject* bag = MakeBag("bag_a", 0);
    Director().Run(kPunchBagKind, bag);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    IdleHints::HintRecord prompt;
    Punchbag()->FillPrompt(&prompt);
    EXPECT_EQ(prompt.kind, IdleHints::kNone); // no pending hint
    MinigameManager::StopActiveMinigame();

    standins::GetAnswers().objectSpecs["bag_a"] = {"ST_PunchBag", "PunchBag", nullptr};
    // The session is started anew after the bag's spec is supplied, so that its start finds the
    // hint pending.
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    struct Case {
        float height;
        int32_t kind;
    };
    // The limit is exclusive: a bag at 0.99 is low enough for the prompt, one at exactly 1.0 is
    // not.
    for (const Case& c : {Case{0.99f, IdleHints::kPoint}, Case{1.0f, IdleHints::kNone}}) {
        SetAxis(bag, 1, c.height);
        Punchbag()->FillPrompt(&prompt);
        EXPECT_EQ(prompt.kind, c.kind) << "height " << c.height;
    }
    SetAxis(bag, 1, 0.25f);
    Punchbag()->FillPrompt(&prompt);
    EXPECT_STREQ(prompt.textId, "mc_lift");
    EXPECT_EQ(prompt.anchor[1], 0.25f);
    // Training it up completes the hint for good.
    Record("bag_a")->SetUsageValue(0.0f);
    MinigameManager::Update(0.1f);
    EXPECT_FALSE(IdleHints::HasPendingHint("ST_PunchBag"));
}

TEST_F(MinigameTest, AnOrbHoversFadesAndIsLaunchedByTheNextStrikeAfterItsHit)
{
    DynamicObject* bag = MakeBag("bag_a", 0);
    // The bag stands at (0, 0, 1) and the orb at (0, 1, 0), so the pull between them has a part on
    // both the y and z axes.
    SetAxis(bag, 2, 1.0f);
    Director().Run(kPunchBagKind, bag);
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    Strike(2);
    EXPECT_EQ(Punchbag()->GetStrikeCount(), 2);

    worldtest::TestSpec orbSpec;
    orbSpec.name = "ST_Orb";
    orbSpec.factoryType = "XpOrb";
    XpOrb* made = XpOrb::Create(m_objects->Register(orbSpec),
                                platform::physics::Transform(platform::physics::Vec3{0.0f, 1.0f, 0.0f}), 1.0f);
    XpOrb& orb = *made;
    const auto lastForce = [&](int axis) {
        // Starts at zero, so that when no force was recorded the failed expectation is followed by
        // a defined value.
        float force[3] = {};
        EXPECT_TRUE(m_objects->GetLastForce(made, force));
        return force[axis];
    };
    const void* orbActor = orb.GetPhysics()->GetRootActor();
    Punchbag()->SetOrb(&orb, 2.0f);
    MinigameManager::Update(2.5f); // half decayed
    EXPECT_FLOAT_EQ(lastForce(1), 2.0f);
    EXPECT_FLOAT_EQ(lastForce(2), 2.0f);
    EXPECT_EQ(orb.GetAmount(), 3);
    // Half way from red (hue 0) to cyan (180 degrees): chartreuse, at 90.
    EXPECT_NEAR(orb.GetColour()[0], 0.5f, 1e-4f);
    EXPECT_NEAR(orb.GetColour()[1], 1.0f, 1e-4f);
    EXPECT_NEAR(orb.GetColour()[2], 0.0f, 1e-4f);
    Strike(1); // not hit yet: the count waits
    EXPECT_EQ(Punchbag()->GetStrikeCount(), 2);
    EXPECT_FALSE(orb.IsHoming());

    // The bag touches the orb.
    PhysicsContact other{{static_cast<const platform::physics::RigidActor*>(orbActor), nullptr}};
    // This contact holds the orb's actor and nothing else. The orb alone is not enough: the bag
    // has to be the other side.
    GameEventPointer otherContact(&other);
    GameEvents::Broadcast1(GameEvents::kPhysicsContact, &otherContact);
    EXPECT_FALSE(Punchbag()->IsOrbHit());
    PhysicsContact touch{{static_cast<const platform::physics::RigidActor*>(PunchBag::GetBagActor(bag)),
                          static_cast<const platform::physics::RigidActor*>(orbActor)}};
    GameEventPointer touchContact(&touch);
    // The contact lists the bag first and the orb second, and this time it counts as the hit.
    GameEvents::Broadcast1(GameEvents::kPhysicsContact, &touchContact);
    EXPECT_TRUE(Punchbag()->IsOrbHit());
    // The orb bursts where it is (the explosion effect).
    const std::vector<std::string> burst = rendertest::LiveGameParticles();
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(burst[0].rfind("5,", 0), 0u) << burst[0];

    // Hit, it is pulled to the bag and its value holds.
    MinigameManager::Update(2.5f);
    // The bag lies at (0, -1, 1) as seen from the orb, and the pull is 50 times that, replacing
    // the gentle hover of 2 on each axis.
    EXPECT_FLOAT_EQ(lastForce(1), -50.0f);
    EXPECT_FLOAT_EQ(lastForce(2), 50.0f);
    // Another 2.5 s would have finished the decay, yet the amount is still 3, because the hit
    // stopped it.
    EXPECT_EQ(orb.GetAmount(), 3);

    Strike(1);
    EXPECT_TRUE(orb.IsHoming());
    EXPECT_EQ(Punchbag()->GetOrb(), nullptr);
    // The strike that launches the orb is also the first of the next count, so it reads 1 rather
    // than 0 or 3.
    EXPECT_EQ(Punchbag()->GetStrikeCount(), 1);
}

} // namespace
