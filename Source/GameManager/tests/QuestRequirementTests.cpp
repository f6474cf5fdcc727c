// The repair, routines, time, ui and uniform requirements of quests, on the
// stand-ins of the systems they watch.

#include "Quests/Component/QuestComponent.h"
#include "FakePlayer.h"
#include "Quests/Component/QuestComponentInventory.h"
#include "Quests/Component/QuestComponentLocomotion.h"
#include "Quests/Component/QuestComponentRepair.h"
#include "Quests/Component/QuestComponentRoutines.h"
#include "Quests/Component/QuestComponentPlayer.h"
#include "Quests/Component/QuestComponentTime.h"
#include "Quests/Component/QuestComponentToys.h"
#include "Quests/Component/QuestComponentUi.h"
#include "Quests/Component/QuestComponentUniform.h"
#include "Quests/QuestManager.h"
#include "Timer/GameTime.h"

#include "QuestTestSupport.h"
#include "TestObjects.h"

#include "PlayerDirectorFixture.h"
#include "AnimalWorldObjects.h"
#include "BalloonTestKit.h"
#include "Camera/Camera.h"
#include "Camera/CameraMath.h"
#include "Customisation.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "Currency/CurrencyManager.h"
#include "DynamicObject/DynamicObject.h"
#include "ShoppingInventory.h"
#include "StandInRecord.h"
#include "PlayerSource.h"
#include "UserProfile.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace questrequirementtests {

using questtest::Parse;

// The clock in seconds, moved by hand. A test adds to it instead of waiting, so 59 seconds pass in
// no real time and every run gives the same result.
int64_t g_now = 1000;

// The player the components are handed: no Tumbo until a test places the
// fake one in the world, as the game's player source answers none until the
// world makes its Tumbo.
class PlacedPlayer final : public PlayerSource {
public:
    // The fake Tumbo is one shared object, so its position and state are kept apart from this
    // flag: hiding it changes only the answer here, not the fake itself.
    PlayerTumbo* Current() const override { return placed ? &standins::GetFakePlayer() : nullptr; }
    bool placed = false;
};
// Components get this object by reference, so a test can set the flag after building a component
// and the component sees the Tumbo at its next question.
PlacedPlayer g_player;
// The player's director the components ask: none until a test makes it.
PlayerDirectorOnUse g_routines;

// The base of the fixtures here. A test builds its component through Make, feeds it with Send,
// UpdateRequirement or a change of the world, then reads IsComplete and GetCurrentValue. The
// clock, the player, the director and the fakes are globals that outlive a test, so SetUp and
// TearDown put them back.
class QuestRequirementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        g_player.placed = false;
        g_now = 1000;
        // The lambda captures nothing and reads g_now at the moment of the call, so a later
        // addition to g_now is seen without setting the clock again.
        GameTime::SetClock([] { return g_now; });
    }
    void TearDown() override
    {
        GameTime::SetClock(nullptr);
        // The UI fixture registers a game object whose camera pointer leads to a member of that
        // fixture. Clearing it here keeps a later test from reaching a camera that was destroyed
        // with its fixture.
        QuestComponent::SetGame(nullptr);
        g_routines.Reset();
        // Only some of the tests and derived fixtures initialise a profile, so this shared
        // teardown asks first. The restart test, which ends one profile and makes another, is
        // covered by the same check.
        if (ProfileManager::GetProfile())
            ProfileManager::Deinitialise();
        standins::Reset();
    }

    // A component of the type with the given "parameters" object.
    std::unique_ptr<QuestComponent> Make(const char* type, const std::string& parameters)
    {
        // The parameters are pasted in as raw JSON, so they must be a complete object: Make("pvp",
        // "{}") parses {"id":1,"requirement_type":"pvp","parameters":{}}. The parsed document
        // stays in m_documents, because the component is built from its root and may go on
        // referring to it.
        m_documents.push_back(
            Parse(std::string(R"({"id":1,"requirement_type":")") + type + R"(","parameters":)" + parameters + "}"));
        // EXPECT and not ASSERT, because the ASSERT macros of gtest leave by a plain return and so
        // do not compile in a function that returns a value.
        EXPECT_NE(m_documents.back(), nullptr);
        std::unique_ptr<QuestComponent> c(
            QuestComponent::CreateComponentFromData(m_documents.back()->GetRoot(), ProfileManager::Source(), g_player,
                                                    g_routines));
        EXPECT_NE(c, nullptr);
        return c;
    }

    // Owns the parsed documents until the fixture is destroyed. Components are locals of the test
    // body, so they go before the documents they were built from.
    std::vector<std::unique_ptr<TavDictionary>> m_documents;
};

void Send(QuestComponent& c, int32_t id, std::initializer_list<GameEventValue*> values)
{
    // The vector holds plain pointers to values that stay with the caller, which is enough as the
    // call ends before they do. An empty list sends a count of 0 with a data pointer that may be
    // null, so the count has to be looked at first.
    std::vector<GameEventValue*> args(values);
    c.OnGameEvent(id, args.data(), static_cast<int32_t>(args.size()));
}

// ---- Repair

class ObjectRequirementTest : public QuestRequirementTest {
protected:
    // The order matters: the resource directory is set before the file system starts on it, and
    // the profile and the test objects come after both.
    void SetUp() override
    {
        QuestRequirementTest::SetUp();
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        // Two items share the type PunchBag and one is a Trampoline, so a test can tell a match by
        // id (bag_red) from a match by type (bag_blue) and from no match (trampoline). Name and
        // shop id are equal, so one string serves as both.
        for (const char* item : {"bag_red", "bag_blue"})
            m_objects->Register({.name = item, .shopId = item, .factoryType = "PunchBag"});
        m_objects->Register({.name = "trampoline", .shopId = "trampoline", .factoryType = "Trampoline"});
    }
    // Takes down in the reverse order of SetUp: the objects first, then the profile inside the
    // base teardown, and the file system last, so nothing is closed while something built on it is
    // still there.
    void TearDown() override
    {
        m_objects.reset();
        QuestRequirementTest::TearDown();
        TavFile::ShutdownFileSystem();
    }
    // Repair events carry a single argument, the item's id. The value is a local, which is enough
    // because OnGameEvent has returned before it is destroyed.
    static void Repair(QuestComponent& c, int32_t event, const char* item)
    {
        GameEventString id(item);
        Send(c, event, {&id});
    }

    // Declared before m_objects, so it is destroyed after it: the objects are built on this
    // directory's path.
    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
};

// Goes through the flags one at a time. Completion needs the asked flags to be met, and a flag is
// met by its own event for a matching item; the repair count takes no part in it.
TEST_F(ObjectRequirementTest, EachFlagIsMetOnlyByItsOwnMatchingEvent)
{
    EXPECT_TRUE(Make("repair", "{}")->IsComplete()) << "nothing asked";

    auto slot = Make("repair", R"({"require_buy_repair_slot": true})");
    // The bought id is compared by how it begins. "workbench" stops too soon to count as a slot,
    // while "workbenchslot2" carries the slot's number after the beginning and still counts.
    Repair(*slot, QuestComponentRepair::kEventItemBought, "workbench");
    EXPECT_FALSE(slot->IsComplete()) << "a shorter beginning";
    Repair(*slot, QuestComponentRepair::kEventItemBought, "workbenchslot2");
    EXPECT_TRUE(slot->IsComplete());

    // With an id and a type, another item of the type counts too.
    auto both = Make("repair", R"({"item_id": "bag_red", "item_type": "PunchBag", "require_repair_start": true})");
    // The id and the type are alternatives, not conditions to be met together. The trampoline is
    // neither bag_red nor a PunchBag and is ignored; bag_blue has the wrong id but the right type,
    // and that is enough.
    Repair(*both, QuestComponentRepair::kEventRepairStarted, "trampoline");
    EXPECT_FALSE(both->IsComplete());
    Repair(*both, QuestComponentRepair::kEventRepairStarted, "bag_blue");
    EXPECT_TRUE(both->IsComplete());

    // An empty repair queue presets neither a finish nor a speed-up.
    ASSERT_TRUE(ProfileManager::GetProfile()->inventory->repairQueue.empty());
    auto finish = Make("repair", R"({"item_id": "bag_red", "require_repair_finish": true,
                                     "require_speed_repair": true, "required_num_repairs": 3})");
    // Enabling is the moment at which the repair queue can preset flags. With the queue empty both
    // flags stay open, so the two events below are really needed.
    finish->SetEnabled(true);
    EXPECT_FALSE(finish->IsComplete());
    EXPECT_TRUE(finish->HasProgressDisplay());
    Repair(*finish, QuestComponentRepair::kEventRepairFinished, "bag_red");
    EXPECT_FALSE(finish->IsComplete()) << "not sped up yet";
    Repair(*finish, QuestComponentRepair::kEventRepairSpedUp, "bag_red");
    EXPECT_TRUE(finish->IsComplete());
    // The finish and the speed-up each add one to the count, which gives 2 of the 3 asked. The
    // requirement is complete all the same, so progress below 1 does not mean unfinished here.
    EXPECT_FLOAT_EQ(finish->GetCurrentValue(), 2.0f / 3.0f);
    // Activate(false) clears the flags and the count together, so the requirement would have to be
    // earned again from nothing.
    finish->Activate(false);
    EXPECT_FALSE(finish->IsComplete());
    EXPECT_EQ(finish->GetCurrentValue(), 0.0f);
}

// Keeps the split between completion and progress: one matching finish sets the flag and completes
// the requirement, while the bar shows the count over the target, 1 / 3.
TEST_F(ObjectRequirementTest, OneFinishedRepairOfThreeCompletesAtAThird)
{
    auto c = Make("repair", R"({"item_type": "PunchBag", "require_repair_finish": true, "required_num_repairs": 3})");
    EXPECT_EQ(c->GetTargetValue(), 3.0f);
    // The queue is filled after the component was made, so the required item is looked up when
    // asked for. The trampoline comes first but is no PunchBag, so the search passes over it to
    // bag_blue.
    ProfileManager::GetProfile()->inventory->repairQueue = {TavStringT("trampoline"), TavStringT("bag_blue")};
    EXPECT_STREQ(c->GetRequiredItemId().CStr(), "bag_blue") << "the queued item of the type";
    Repair(*c, QuestComponentRepair::kEventRepairFinished, "bag_blue");
    EXPECT_TRUE(c->IsComplete());
    EXPECT_FLOAT_EQ(c->GetCurrentValue(), 1.0f / 3.0f);
}

// ---- Routines

TEST_F(QuestRequirementTest, ARoutineOfTheRightKindMustStartAndSucceed)
{
    // The first argument of a routine event is the kind. Events of kind 5 leave the value at 0, a
    // start of kind 8 alone is not enough when success is asked, and start plus success gives 1.0.
    auto c = Make("routines", R"({"routine_type": 8, "require_succeed_routine": true})");
    GameEventInt other(5);
    GameEventInt eight(8);
    Send(*c, QuestComponentRoutines::kEventStarted, {&other});
    Send(*c, QuestComponentRoutines::kEventSucceeded, {&other});
    EXPECT_FALSE(c->IsComplete());
    EXPECT_EQ(c->GetCurrentValue(), 0.0f);
    Send(*c, QuestComponentRoutines::kEventStarted, {&eight});
    EXPECT_FALSE(c->IsComplete());
    Send(*c, QuestComponentRoutines::kEventSucceeded, {&eight});
    EXPECT_TRUE(c->IsComplete());
    EXPECT_EQ(c->GetCurrentValue(), 1.0f);
    // A met outcome is not final: a later failure of the same kind takes it back, so completion
    // can go from true to false without a reset.
    Send(*c, QuestComponentRoutines::kEventFailed, {&eight});
    EXPECT_FALSE(c->IsComplete()) << "a failure resets the outcome";
}

TEST_F(QuestRequirementTest, ARoutineNameMatchesAnItemOfTheNamedShopCategory)
{
    // The category is what links the two sides: the requirement names "Balls", the events name an
    // item, and the shop tells that ball_red belongs to Balls and bag_red to Bags.
    standins::AddShopItem("Balls", "ball_red", 1, 0);
    standins::AddShopItem("Bags", "bag_red", 1, 0);
    auto c = Make("routines", R"({"routine_type": 3, "require_succeed_routine": true, "require_user_data": "Balls"})");
    GameEventInt kind(3);
    GameEventString bag("bag_red");
    GameEventString ball("ball_red");
    // The kind is right here and only the item is wrong, so this pair of events tests the name
    // filter by itself.
    Send(*c, QuestComponentRoutines::kEventStarted, {&kind, &bag});
    Send(*c, QuestComponentRoutines::kEventSucceeded, {&kind, &bag});
    EXPECT_FALSE(c->IsComplete());
    Send(*c, QuestComponentRoutines::kEventStarted, {&kind, &ball});
    Send(*c, QuestComponentRoutines::kEventSucceeded, {&kind, &ball});
    EXPECT_TRUE(c->IsComplete());
    EXPECT_STREQ(c->GetRequiredItemId().CStr(), "Balls") << "nothing of the category is placed";
    // Once an item of the category stands in the world there is nothing left to point the player
    // to, so the required id turns from the category's name into an empty string.
    standins::PlaceWorldItem("ball_red", true);
    EXPECT_STREQ(c->GetRequiredItemId().CStr(), "");
}

TEST_F(QuestRequirementTest, ARoutineAlreadyRunningWhenEnabledCountsAsStarted)
{
    g_player.placed = true;
    PlayerDirectorFixture& director = g_routines.Get();
    // The routine runs before the components exist and no start event is sent to them. What they
    // know of it can only come from looking at the director when they are enabled.
    director.Run(4);
    auto started = Make("routines", R"({"routine_type": 4})");
    started->SetEnabled(true);
    EXPECT_TRUE(started->IsComplete());
    // Start and result are two steps of equal weight. The running routine meets the first, hence
    // 0.5, and the result still has to come from an event.
    auto result = Make("routines", R"({"routine_type": 4, "require_result1_routine": true})");
    result->SetEnabled(true);
    EXPECT_FALSE(result->IsComplete()) << "a result is still asked for";
    EXPECT_EQ(result->GetCurrentValue(), 0.5f) << "running now";
}

// ---- Time

TEST_F(QuestRequirementTest, AMinimumTimeIsMetFromItsLastSecondOn)
{
    // The clock of the requirement does not run from its creation; ResetTree(true) starts it.
    // Before that it is not complete, however late it is.
    auto c = Make("time", R"({"require_minTime": 60})");
    EXPECT_FALSE(c->IsComplete()) << "not started";
    c->ResetTree(true);
    g_now += 59;
    // The passed 0.1 s does not add to the measured time, which comes from GameTime: the value is
    // 59/60 within 1e-6, and an extra 0.1 s would move it by about 0.0017.
    c->UpdateRequirement(0.1f);
    EXPECT_FALSE(c->IsComplete());
    EXPECT_NEAR(c->GetCurrentValue(), 59.0f / 60.0f, 1e-6f);
    // The bound belongs to the met side: at exactly 60 of 60 seconds the requirement is complete.
    g_now += 1;
    c->UpdateRequirement(0.1f);
    EXPECT_TRUE(c->IsComplete());
    EXPECT_EQ(c->GetCurrentValue(), 1.0f);
}

// A maximum works the other way round from a minimum: it is complete as soon as it starts and
// loses that when the time is over, at 31 s of 30 here. Its value has no steps between, just 1 or
// 0.
TEST_F(QuestRequirementTest, AMaximumTimeHoldsFromTheStartUntilItRunsOut)
{
    auto c = Make("time", R"({"require_maxTime": 30})");
    c->ResetTree(true);
    c->UpdateRequirement(0.1f);
    EXPECT_TRUE(c->IsComplete());
    EXPECT_EQ(c->GetCurrentValue(), 1.0f);
    g_now += 31;
    c->UpdateRequirement(0.1f);
    EXPECT_FALSE(c->IsComplete());
    EXPECT_EQ(c->GetCurrentValue(), 0.0f);
}

// Two equal clocks get the same events at 0 s and 40 s and are read at 70 s. The first counts from
// the second event, 70 - 40 = 30, below 60; the kept one counts from the first event, 70 - 0 = 70,
// and is met.
TEST_F(QuestRequirementTest, AnotherQuestsActivationRestartsTheClockUnlessKept)
{
    auto restarted = Make("time", R"({"require_minTime": 60})");
    auto kept = Make("time", R"({"require_minTime": 60, "dont_reset_on_restart": true})");
    GameEventString quest("Other");
    for (QuestComponent* c : {restarted.get(), kept.get()})
        Send(*c, QuestComponentTime::kEventQuestActivated, {&quest});
    g_now += 40;
    for (QuestComponent* c : {restarted.get(), kept.get()})
        Send(*c, QuestComponentTime::kEventQuestActivated, {&quest});
    g_now += 30;
    for (QuestComponent* c : {restarted.get(), kept.get()})
        c->UpdateRequirement(0.1f);
    EXPECT_FALSE(restarted->IsComplete()) << "30 s since its restart";
    EXPECT_TRUE(kept->IsComplete()) << "70 s since its first start";
}

// ---- UI

const Camera* g_camera = nullptr;

// The photos' camera, the test's.
class PhotoCamera final : public QuestComponentGame {
public:
    // Reads the global at each call, so one static object serves all the UI tests although each
    // fixture has a camera of its own.
    const Camera* GetPhotoCamera() override { return g_camera; }
};

class UiRequirementTest : public QuestRequirementTest {
protected:
    void SetUp() override
    {
        QuestRequirementTest::SetUp();
        m_camera.viewportWidth = 480.0f;
        m_camera.viewportHeight = 320.0f;
        // The 1.5 agrees with the viewport, 480 / 320. The two have to stay in step, as the photo
        // tests reason in pixels of that viewport.
        m_camera.projection.Set(1.0f, 1.5f, 1.0f, 100.0f);
        m_camera.position = Vector4(1.0f, 2.0f, 3.0f, 1.0f);
        m_camera.orientation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
        // Must follow the settings above: the ray in PointAt and the view handed to the component
        // both come from the matrix computed here, which would otherwise not reflect them.
        m_camera.UpdateViewProjection();
        g_camera = &m_camera;
        // Static, because the components keep being handed this pointer after SetUp has returned.
        // The object has no state of its own, so sharing it between tests carries nothing over.
        static PhotoCamera photos;
        QuestComponent::SetGame(&photos);
    }
    // The world point 5 m along the ray through the pixel (x, y); with
    // `behind`, 5 m the other way.
    void PointAt(float x, float y, float out[3], bool behind = false)
    {
        // The ray wants fractions of the viewport, so pixel (240, 160) becomes (0.5, 0.5). Pixels
        // outside the picture are allowed: x = 490 gives about 1.02, a point just beyond the right
        // edge.
        const CameraRay ray = CameraMath::ScreenPointToRay(m_camera.position, m_camera.viewProjection,
                                                           x / m_camera.viewportWidth, y / m_camera.viewportHeight);
        const float along = behind ? -5.0f : 5.0f;
        out[0] = ray.origin.x + ray.direction.x * along;
        out[1] = ray.origin.y + ray.direction.y * along;
        out[2] = ray.origin.z + ray.direction.z * along;
    }
    // Makes the Tumbo present as well as moving it, so a test needs no separate step before its
    // first photo.
    void PlaceTumbo(const float at[3])
    {
        g_player.placed = true;
        for (int i = 0; i < 3; ++i)
            standins::GetFakePlayer().position[i] = at[i];
    }
    // The event has no arguments. The component has to judge the picture from the world and camera
    // as they are at this moment, so subjects must be placed before the call.
    static void Photo(QuestComponent& c) { Send(c, QuestComponentUi::kEventPhotoTaken, {}); }

    Camera m_camera{"Main Camera"};
};

TEST_F(UiRequirementTest, APhotoCountsOnlyWithEverySubjectInsideThePicture)
{
    auto c = Make("ui", R"({"require_take_photo": true, "require_tumbo_in_photo": true})");
    // No Tumbo is placed yet, so the player source answers null. The photo then simply fails to
    // count.
    Photo(*c);
    EXPECT_FALSE(c->IsComplete()) << "no Tumbo at all";
    EXPECT_STREQ(c->GetRequiredItemId().CStr(), "camera");
    struct Row {
        float x, y;
        bool behind;
        bool counts;
        const char* where;
    };
    // Pixel y grows downwards, so -10 lies above the view and 330 below it. The last row aims at
    // the middle pixel but backwards: under a perspective projection such a point lands on the
    // same screen position as one in front, so this row is about depth, not position.
    const Row rows[] = {
        {240, 160, false, true, "in the middle"},
        {470, 310, false, true, "near the lower right corner"},
        {490, 160, false, false, "just beyond the right edge"},
        {240, -10, false, false, "above the view"},
        {240, 330, false, false, "below the view"},
        {240, 160, true, false, "behind the camera"},
    };
    // One component goes through all the rows in order. That is what makes the third row say more
    // than "outside": it follows two good photos, so it also shows that a pass is not kept.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        float at[3];
        PointAt(row.x, row.y, at, row.behind);
        PlaceTumbo(at);
        Photo(*c);
        EXPECT_EQ(c->IsComplete(), row.counts) << "a failing photo clears an earlier pass";
    }
}

// Sets an animal against a placed item: the chicken is put on a ray through pixel (100, 100),
// inside the view, while the item is placed with no position at all and still counts.
TEST_F(UiRequirementTest, AnimalsMustExistAndAPlacedItemCountsAnywhere)
{
    auto chicken = Make("ui", R"({"require_take_photo": true, "require_chicken_in_photo": true})");
    Photo(*chicken);
    EXPECT_FALSE(chicken->IsComplete()) << "no chicken";
    float at[3];
    PointAt(100, 100, at);
    // Created after the first photo on purpose, so that photo is taken in a world without a
    // chicken.
    animaltest::WorldAnimals animals;
    animals.Place("Chicken", at);
    Photo(*chicken);
    EXPECT_TRUE(chicken->IsComplete());

    auto item = Make("ui", R"({"require_take_photo": true, "required_itemID_in_photo": "bag_red"})");
    Photo(*item);
    EXPECT_FALSE(item->IsComplete());
    standins::PlaceWorldItem("bag_red", true);
    Photo(*item);
    EXPECT_TRUE(item->IsComplete());
}

TEST_F(UiRequirementTest, ScreensAndTapsAndTheFocusObject)
{
    // Two flags in one requirement add up: the map alone leaves it open and the belts screen
    // completes it.
    auto screens = Make("ui", R"({"require_access_map": true, "require_access_belts": true})");
    Send(*screens, QuestComponentUi::kEventMapOpened, {});
    EXPECT_FALSE(screens->IsComplete());
    Send(*screens, QuestComponentUi::kEventBeltsOpened, {});
    EXPECT_TRUE(screens->IsComplete());

    TavStringT name("untouched");
    // With nothing to focus on, the call returns false and leaves the caller's string as it was. A
    // caller must go by the return value, since the string may hold an older name.
    EXPECT_FALSE(screens->GetFocusObjectName(name));
    EXPECT_STREQ(name.CStr(), "untouched");
    auto polaroid = Make("ui", R"({"require_tap_polaroid": true})");
    ASSERT_TRUE(polaroid->GetFocusObjectName(name));
    EXPECT_STREQ(name.CStr(), "ST_Polaroid");
    // When both taps are asked, one name has to win, and it is the poster's. The result does not
    // follow the order of the keys, as the polaroid is written first here.
    auto both = Make("ui", R"({"require_tap_polaroid": true, "require_tap_belt_poster": true})");
    ASSERT_TRUE(both->GetFocusObjectName(name));
    EXPECT_STREQ(name.CStr(), "ST_MentorPoster");
}

// ---- Uniform

TEST_F(QuestRequirementTest, UniformEventsAndTheColourWornNow)
{
    ProfileManager::Initialise();
    // A reference into the profile, valid while this profile lives. The colour changes below go
    // through it and reach the component with no event being sent.
    Customisation& worn = *ProfileManager::GetProfile()->customisation;
    auto buy = Make("uniform", R"({"buy_suit_colour": true})");
    GameEventString belt("Belt");
    GameEventString suit("Suit");
    // The event carries what kind of thing was recoloured, and "Belt" does not meet a requirement
    // that asks for a suit's colour.
    Send(*buy, QuestComponentUniform::kEventColourBought, {&belt});
    EXPECT_FALSE(buy->IsComplete()) << "a belt is never bought";
    Send(*buy, QuestComponentUniform::kEventColourBought, {&suit});
    EXPECT_TRUE(buy->IsComplete());

    worn.SetSuitColour(TavStringT("red"));
    // Wearing is read from the profile whenever IsComplete is called and is not remembered: red
    // meets it at once without an event, and the change to blue takes it away again.
    auto wear = Make("uniform", R"({"wear_suit_colour": "red", "open_menu": false})");
    EXPECT_TRUE(wear->IsComplete()) << "already worn";
    worn.SetSuitColour(TavStringT("blue"));
    EXPECT_FALSE(wear->IsComplete()) << "taken off again";
    EXPECT_STREQ(wear->GetRequiredItemId().CStr(), "Outfits") << "no customisable outfit worn";
}


// ---- Locomotion

void PlaceTumboAt(float x, float y, float z)
{
    // Placing and moving are one step here. The fake stays where it was put until the next call,
    // so a component updated later starts from the position last set.
    g_player.placed = true;
    standins::GetFakePlayer().position[0] = x;
    standins::GetFakePlayer().position[1] = y;
    standins::GetFakePlayer().position[2] = z;
}

// A missing type falls back to the general class, but an unknown one is refused: the misspelt
// "wakl" yields no component instead of quietly counting any movement.
TEST_F(QuestRequirementTest, TheLocomotionTypeChoosesTheClass)
{
    struct Row {
        const char* parameters;
        const char* kind; // "any", "walk", "throw" or null: none made
    };
    const Row rows[] = {
        {R"({"locomotion_type": "walk"})", "walk"},
        {R"({"locomotion_type": "throw"})", "throw"},
        {R"({"locomotion_type": "any"})", "any"},
        {R"({"required_metres": 3})", "any"},
        {R"({"locomotion_type": "wakl"})", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.parameters);
        // Builds the component directly and not through Make, because Make reports a failure on
        // null and null is the expected answer of the last row.
        m_documents.push_back(
            Parse(std::string(R"({"id":1,"requirement_type":"locomotion","parameters":)") + row.parameters + "}"));
        std::unique_ptr<QuestComponent> c(
            QuestComponent::CreateComponentFromData(m_documents.back()->GetRoot(), ProfileManager::Source(), g_player,
                                                    g_routines));
        if (!row.kind) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->GetRequirementType(), "locomotion");
        // The three classes report the same requirement type, so only the dynamic type tells them
        // apart. "any" is the remainder: neither a walk nor a throw.
        const std::string kind = dynamic_cast<QuestComponentLocomotionWalk*>(c.get())    ? "walk"
                                 : dynamic_cast<QuestComponentLocomotionThrow*>(c.get()) ? "throw"
                                                                                          : "any";
        EXPECT_EQ(kind, row.kind);
    }
}

// Distance has to lead somewhere. The walker goes 24 * 0.5 = 12 m in a line and is met; the
// shuffler covers nearly 60 m of path but is never more than 0.3 m from its start, and its value
// stays at 0.
TEST_F(QuestRequirementTest, AStraightWalkCountsAndShufflingOnTheSpotDoesNot)
{
    PlaceTumboAt(0, 0, 0);
    auto walk = Make("locomotion", R"({"required_metres": 10})");
    auto shuffle = Make("locomotion", R"({"required_metres": 10})");
    // The first update only notes where the measuring begins and adds no distance, so it has to
    // happen at the origin before the first step.
    walk->UpdateRequirement(0.1f); // starts measuring
    for (int i = 1; i <= 24; ++i) {
        PlaceTumboAt(0.5f * static_cast<float>(i), 0, 0);
        walk->UpdateRequirement(0.1f);
    }
    EXPECT_TRUE(walk->IsComplete()) << "12 m";
    // The value stops at 1.0 although 12 of 10 metres were walked.
    EXPECT_EQ(walk->GetCurrentValue(), 1.0f);

    PlaceTumboAt(0, 0, 0);
    shuffle->UpdateRequirement(0.1f);
    for (int i = 0; i < 200; ++i) {
        PlaceTumboAt(i % 2 ? 0.3f : 0.0f, 0, 0);
        shuffle->UpdateRequirement(0.1f);
    }
    EXPECT_FALSE(shuffle->IsComplete());
    EXPECT_EQ(shuffle->GetCurrentValue(), 0.0f);

    // Zero metres is a valid request but is not met from the outset: measuring must have begun,
    // which takes one update.
    auto none = Make("locomotion", R"({"required_metres": 0})");
    EXPECT_FALSE(none->IsComplete());
    none->UpdateRequirement(0.1f);
    EXPECT_TRUE(none->IsComplete()) << "met on the update that starts measuring";
}

// Runs the same 3 m, reset, 3 m twice. Kept, the distance reaches 3 + 3 = 6 of the 5 m asked;
// cleared, at most the last 3 m can count and the requirement stays open.
TEST_F(QuestRequirementTest, AccumulatedDistanceSurvivesAReset)
{
    for (bool accumulate : {false, true}) {
        SCOPED_TRACE(accumulate);
        PlaceTumboAt(0, 0, 0);
        auto c = Make("locomotion", std::string(R"({"required_metres": 5, "accumulate_distance": )") +
                                        (accumulate ? "true" : "false") + "}");
        auto* locomotion = static_cast<QuestComponentLocomotion*>(c.get());
        c->UpdateRequirement(0.1f);
        PlaceTumboAt(3, 0, 0);
        c->UpdateRequirement(0.1f);
        // Off and on again, as when a quest is dropped and taken up anew. The position is not
        // changed in between, so a difference in distance comes from the reset alone.
        c->ResetTree(false);
        c->ResetTree(true);
        EXPECT_FLOAT_EQ(locomotion->GetDistance(), accumulate ? 3.0f : 0.0f);
        PlaceTumboAt(6, 0, 0);
        c->UpdateRequirement(0.1f);
        EXPECT_EQ(c->IsComplete(), accumulate);
    }
}

TEST_F(QuestRequirementTest, AThrowThatTurnsBackStopsMeasuringAtTheTurn)
{
    PlaceTumboAt(0, 1, 0);
    // Not standing is what makes this a flight: the update below finds the Tumbo off the ground
    // and starts measuring from x = 0.
    standins::GetFakePlayer().standing = false;
    auto c = Make("locomotion", R"({"locomotion_type": "throw", "required_metres": 6})");
    auto* locomotion = static_cast<QuestComponentLocomotion*>(c.get());
    c->UpdateRequirement(0.1f); // leaves the ground
    ASSERT_TRUE(locomotion->IsMeasuring());
    for (int i = 1; i <= 5; ++i) {
        PlaceTumboAt(static_cast<float>(i), 1, 0);
        c->UpdateRequirement(0.1f);
    }
    EXPECT_FLOAT_EQ(locomotion->GetDistance(), 5.0f);
    // From x = 5 back to x = 4 the distance from the start shrinks. The throw ends there and its 5
    // m are dropped, not kept towards the 6 asked, so a later throw has to reach the target by
    // itself.
    PlaceTumboAt(4, 1, 0); // back towards where it came from
    c->UpdateRequirement(0.1f);
    EXPECT_FALSE(locomotion->IsMeasuring());
    EXPECT_EQ(locomotion->GetDistance(), 0.0f);
    EXPECT_FALSE(c->IsComplete());
}

TEST_F(QuestRequirementTest, AWalkCountsOnlyWhileTheTumboWalks)
{
    PlaceTumboAt(0, 0, 0);
    g_player.placed = true;
    PlayerDirectorFixture& director = g_routines.Get();
    // In the recovery routine the Tumbo may move but is not walking, so the 6 m in the loop below
    // must leave the distance at 0 and not even begin a measurement.
    director.Run(QuestComponentLocomotionWalk::kRecoveryRoutine);
    auto c = Make("locomotion", R"({"locomotion_type": "walk", "required_metres": 2})");
    auto* locomotion = static_cast<QuestComponentLocomotion*>(c.get());
    for (int i = 1; i <= 6; ++i) {
        PlaceTumboAt(static_cast<float>(i), 0, 0); // pushed along while recovering
        c->UpdateRequirement(0.1f);
    }
    EXPECT_FALSE(locomotion->IsMeasuring());
    EXPECT_EQ(locomotion->GetDistance(), 0.0f);

    // Now the idle routine, the moving navigator and the standing Tumbo are all set before the
    // next update. Measuring starts at x = 6, so x = 9 gives 3 m and none of the pushed metres
    // slip in.
    director.Run(QuestComponentLocomotionWalk::kIdleRoutine);
    standins::GetFakePlayer().navigatorMoving = true;
    standins::GetFakePlayer().standing = true;
    c->UpdateRequirement(0.1f); // starts measuring here
    for (int i = 7; i <= 9; ++i) {
        PlaceTumboAt(static_cast<float>(i), 0, 0);
        c->UpdateRequirement(0.1f);
    }
    EXPECT_FLOAT_EQ(locomotion->GetDistance(), 3.0f);
    EXPECT_TRUE(c->IsComplete());
}

TEST_F(QuestRequirementTest, DestinationAreasAndHeights)
{
    // The raw string uses the delimiter j because the area's text contains a bracket followed by a
    // quote, which would end a plain raw string too early.
    auto area = Make("locomotion", R"j({"destination": [0, 0, 0, 1], "destination_area": "(4, 0, 2, 0)"})j");
    struct Row {
        float x, z;
        bool inside;
    };
    // The area is 4 by 2, so it reaches 2 along x and 1 along z, with rounded corners. At (1, 0.5)
    // the squared shares are 0.25 + 0.25 = 0.5, inside. At (1.9, 0.9) they are about 0.90 + 0.81 =
    // 1.71, outside, though a rectangle would hold that point. The Tumbo's height of 0.3 does not
    // keep it out.
    for (const Row& row : {Row{1.0f, 0.5f, true}, Row{1.9f, 0.9f, false}, Row{2.1f, 0.0f, false}}) {
        SCOPED_TRACE(row.x);
        PlaceTumboAt(row.x, 0.3f, row.z);
        area->UpdateRequirement(0.1f);
        area->UpdateRequirement(0.1f);
        EXPECT_EQ(area->IsComplete(), row.inside);
    }
    auto below = Make("locomotion", R"({"requires_below_height": 5})");
    below->UpdateRequirement(0.1f);
    // No update follows the move, so the height is read when IsComplete is called. The bound is
    // included: 5.0 is met, 5.1 is not, and the value is 1 or 0 with nothing between.
    PlaceTumboAt(0, 5.0f, 0);
    EXPECT_TRUE(below->IsComplete());
    EXPECT_EQ(below->GetCurrentValue(), 1.0f);
    PlaceTumboAt(0, 5.1f, 0);
    EXPECT_FALSE(below->IsComplete());
    EXPECT_EQ(below->GetCurrentValue(), 0.0f);
}

// ---- Progression, pvp and quest

class StandingRequirementTest : public QuestRequirementTest {
protected:
    void SetUp() override
    {
        // The profile must exist before the quest manager is initialised, since the manager works
        // on it. TearDown goes the other way round.
        QuestRequirementTest::SetUp();
        ProfileManager::Initialise();
        // The quest lists a "quest" requirement reads are the quest manager's
        // view of the profile.
        QuestManager::Initialise(ProfileManager::Source(), g_player, g_routines);
        // An entry's index is the level it leads out of: going by the sums below, level 1 takes
        // 200, level 2 takes 300 and level 3 takes 400. The first entry, 100, belongs to level 0.
        Progression::SetLevelTable({100, 200, 300, 400});
    }
    void TearDown() override
    {
        // The table is shared by the whole program run, so it is emptied again; the level and XP
        // are set anew by the tests that use them.
        Progression::SetLevelTable({});
        QuestManager::Deinitialise();
        QuestRequirementTest::TearDown();
    }
};

TEST_F(StandingRequirementTest, ProgressIsTheShareOfTheLevelsFromTheStartingOne)
{
    Progression::SetLevel(1);
    auto c = Make("progression", R"({"required_level": 4})");
    // Enabling records the level of that moment as the start of the progress, so the level has to
    // be set before this line.
    c->SetEnabled(true);
    EXPECT_EQ(static_cast<QuestComponentProgression*>(c.get())->GetStartingLevel(), 1);
    Progression::SetLevel(2);
    Progression::SetXp(50);
    GameEventInt any(0);
    Send(*c, 0, {&any});
    // (200 + 50) / (200 + 300 + 400), shown in whole tenths.
    EXPECT_FLOAT_EQ(c->GetCurrentValue(), 0.2f);
    EXPECT_FALSE(c->IsComplete());

    // Saved and restored, the starting level still drives the progress.
    TavDictionary saved;
    ASSERT_TRUE(c->SaveState(saved.GetRoot()));
    auto restored = Make("progression", R"({"required_level": 4})");
    // The state is loaded before enabling, and enabling must not overwrite the restored start.
    // Starting anew from level 2 would give 50 / (300 + 400), about 0.07, which shows as 0 and not
    // as 0.2.
    ASSERT_TRUE(restored->LoadState(saved.GetRoot()));
    restored->SetEnabled(true);
    EXPECT_FLOAT_EQ(restored->GetCurrentValue(), 0.2f);

    Progression::SetLevel(5);
    EXPECT_TRUE(Make("progression", R"({"required_level": 5})")->IsComplete()) << "at the level already";
    Progression::SetLevel(4);
    // The table has four entries, so the XP up to level 9 cannot be summed. The requirement then
    // stays open with a value of 0.
    auto beyond = Make("progression", R"({"required_level": 9})");
    beyond->SetEnabled(true);
    EXPECT_FALSE(beyond->IsComplete()) << "past the level table";
    EXPECT_EQ(beyond->GetCurrentValue(), 0.0f);
}

TEST_F(StandingRequirementTest, ALevelUpMustHappenWhileItWatches)
{
    Progression::SetLevel(2);
    auto c = Make("progression", R"({"require_level_up": true})");
    // Being at level 2 already does not count. The flag is set by the level-up event alone, and
    // Activate(false) clears it, so a new activation needs a new level-up.
    c->SetEnabled(true);
    EXPECT_FALSE(c->IsComplete());
    GameEventInt level(3);
    Send(*c, QuestComponentProgression::kEventLevelUp, {&level});
    EXPECT_TRUE(c->IsComplete());
    c->Activate(false);
    EXPECT_FALSE(c->IsComplete()) << "an earlier level-up does not count";
}

TEST_F(StandingRequirementTest, ABeltNeedsTheTumboPvpNeverCompletesAndQuestsMatchInAnyCase)
{
    EXPECT_FALSE(Make("progression", R"({"required_belt": 1})")->IsComplete()) << "no Tumbo wears a belt";
    EXPECT_FALSE(Make("pvp", "{}")->IsComplete());

    // The two ids differ only in the case of their letters, "firstsTeps" and "FirstSteps", and
    // still match.
    auto waiting = Make("quest", R"({"quest_id": "firstsTeps"})");
    EXPECT_FALSE(waiting->IsComplete());
    m_documents.push_back(Parse(R"({"id":"FirstSteps","requirements":[]})"));
    Quest other(m_documents.back()->GetRoot(), m_documents.back()->GetRoot(), ProfileManager::Source(), g_player,
                g_routines);
    // The requirement looks through the resolved list when asked, so adding the quest here
    // completes it with no event.
    QuestManager::ResolvedList().push_back(&other);
    EXPECT_TRUE(waiting->IsComplete());
    EXPECT_EQ(waiting->GetCurrentValue(), 1.0f);
    // The list holds a plain pointer to the local quest, which is destroyed when the test body
    // ends. TearDown deinitialises the manager only after that, so the pointer has to be taken out
    // here.
    QuestManager::ResolvedList().clear();
}


// ---- Animals, ball guns and balloons

TEST_F(QuestRequirementTest, OnlyTheNamedAnimalsProdCounts)
{
    // The event names the animal that was prodded, and the name decides: the squirrel's prod
    // changes nothing, the chicken's completes the requirement.
    auto c = Make("animals", R"({"required_animal": "Chicken", "require_prod": true})");
    GameEventString squirrel("Squirrel");
    GameEventString chicken("Chicken");
    Send(*c, QuestComponentAnimals::kEventProd, {&squirrel});
    EXPECT_FALSE(c->IsComplete());
    Send(*c, QuestComponentAnimals::kEventProd, {&chicken});
    EXPECT_TRUE(c->IsComplete());
}

TEST_F(QuestRequirementTest, ALiftedAnimalMustBeHeldAtTheHeightForTheTime)
{
    // Height and duration are two goals worth half the value each. At 0.75 of 1.5 m the height
    // gives half of its half, 0.25. At 1.6 m it is full, 0.5, and the time held then fills the
    // other half.
    auto c = Make("animals", R"({"required_animal": "Chicken", "require_lift": true,
                                 "required_lift_height": 1.5, "required_lift_duration": 2})");
    const float low[3] = {0, 0.75f, 0};
    animaltest::WorldAnimals animals;
    animals.Place("Chicken", low);
    animals.SetHeld("Chicken", true);
    c->UpdateRequirement(0.1f);
    EXPECT_EQ(c->GetCurrentValue(), 0.25f) << "half the height of two goals";
    const float high[3] = {0, 1.6f, 0};
    animals.Place("Chicken", high);
    // The update that finds the chicken high enough starts the timer and adds no time of its own,
    // so the value is exactly 0.5 here.
    c->UpdateRequirement(0.1f); // the timer starts
    EXPECT_EQ(c->GetCurrentValue(), 0.5f);
    for (int i = 0; i < 10; ++i)
        c->UpdateRequirement(0.1f);
    EXPECT_EQ(c->GetCurrentValue(), 0.75f) << "a second of two held";
    EXPECT_FALSE(c->IsComplete());
    // Eleven steps and not ten: 1.0 + 1.1 = 2.1 s passes the 2 s clearly, so the result does not
    // hang on how sums of 0.1f round.
    for (int i = 0; i < 11; ++i)
        c->UpdateRequirement(0.1f);
    EXPECT_TRUE(c->IsComplete());
    // Once met, the lift is remembered. This differs from the worn colour or the height limit,
    // which are read anew each time.
    animals.SetHeld("Chicken", false);
    c->UpdateRequirement(0.1f);
    EXPECT_TRUE(c->IsComplete()) << "stays met after the drop";
}

TEST_F(QuestRequirementTest, BallGunHitsWithinAFifthOfASecondCountOnce)
{
    EXPECT_TRUE(Make("ballgun", "{}")->IsComplete());
    EXPECT_STREQ(Make("ballgun", "{}")->GetRequiredItemId().CStr(), "BallGun") << "no gun placed";

    auto c = Make("ballgun", R"({"item_id": "gun_a", "require_tumbo_hit_by_balls": 3})");
    GameEventInt kind(0);
    GameEventString a("gun_a");
    GameEventString b("gun_b");
    // The hits fall 0.05 s apart, inside the window of a fifth of a second, so the three count as
    // one. The time comes from the updates, as g_now does not move in this test.
    for (int i = 0; i < 3; ++i) {
        Send(*c, QuestComponentBallGun::kEventHit, {&kind, &a});
        c->UpdateRequirement(0.05f);
    }
    Send(*c, QuestComponentBallGun::kEventHit, {&kind, &b}); // another gun's ball
    EXPECT_FLOAT_EQ(c->GetCurrentValue(), 1.0f / 3.0f);
    // Each wait of 0.25 s is longer than the window, so both hits count and bring the total to 1 +
    // 2 = 3. The wait must come before the hit: the last one was only 0.15 s ago.
    for (int i = 0; i < 2; ++i) {
        c->UpdateRequirement(0.25f);
        Send(*c, QuestComponentBallGun::kEventHit, {&kind, &a});
    }
    EXPECT_TRUE(c->IsComplete());
}

TEST_F(QuestRequirementTest, BalloonsAddedToTheTumboCountNetOfDetachments)
{
    g_player.placed = true;
    auto c = Make("balloon", R"({"required_entity": "Tumbo", "required_added_balloons": 2})");
    GameEventString tumbo("Tumbo");
    GameEventInt limb(1);
    GameEventString red("balloon_red");
    // Balloon events name the holder, the limb and the balloon, in this order. Attaching and
    // detaching differ only in the event id.
    const auto send = [&](int32_t id) { Send(*c, id, {&tumbo, &limb, &red}); };
    send(QuestComponentBalloon::kEventDetached);
    send(QuestComponentBalloon::kEventAttached);
    send(QuestComponentBalloon::kEventDetached);
    // The net count never goes below 0. With a floor the five events run 0, 1, 0, 1, 2 and
    // complete; without it they would run -1, 0, -1, 0, 1 and the two balloons asked would not be
    // reached.
    EXPECT_EQ(c->GetCurrentValue(), 0.0f) << "a detachment at 0 stays 0";
    send(QuestComponentBalloon::kEventAttached);
    EXPECT_FALSE(c->IsComplete());
    send(QuestComponentBalloon::kEventAttached);
    EXPECT_TRUE(c->IsComplete());
}

// The value is the share of the surplus that is gone, so it needs a starting count, and the first
// balloon event takes that. From 4 with a maximum of 0, 2 left gives (4 - 2) / (4 - 0) = 0.5.
TEST_F(QuestRequirementTest, AMaximumOfBalloonsShowsTheShareOfTheSurplusRemoved)
{
    g_player.placed = true;
    auto c = Make("balloon", R"({"required_entity": "Tumbo", "required_maximum_total_balloons": 0})");
    balloontest::SetTiedBalloons(nullptr, "balloon_red", 4);
    EXPECT_EQ(c->GetCurrentValue(), 0.0f) << "before any balloon event";
    GameEventString tumbo("Tumbo");
    GameEventInt limb(0);
    GameEventString red("balloon_red");
    Send(*c, QuestComponentBalloon::kEventDetached, {&tumbo, &limb, &red}); // takes the start count, 4
    // The tied count changes here without an event, and both the value and the completion follow
    // it. Only the starting count is held from the event.
    balloontest::SetTiedBalloons(nullptr, "balloon_red", 2);
    EXPECT_FLOAT_EQ(c->GetCurrentValue(), 0.5f);
    EXPECT_FALSE(c->IsComplete());
    balloontest::SetTiedBalloons(nullptr, "balloon_red", 0);
    EXPECT_TRUE(c->IsComplete());
    // The base teardown has no call for the tied balloons, so the test clears them itself before
    // the next one counts.
    balloontest::ResetTiedBalloons();
}

TEST_F(QuestRequirementTest, PopsCountAnyBalloonAndTheLimbMaskFiltersAttachments)
{
    auto pop = Make("balloon", R"({"require_pop_balloons": 1, "balloon_id": "balloon_red"})");
    // The burst event is sent with no arguments, so there is no colour to compare with balloon_id.
    // The pop counts whatever id the requirement names.
    Send(*pop, QuestComponentBalloon::kEventBurst, {});
    EXPECT_TRUE(pop->IsComplete()) << "a burst of any colour counts";

    auto limbs = Make("balloon", R"({"required_entity": "Tumbo", "required_tumbo_limb": 4, "required_added_balloons": 5})");
    GameEventString tumbo("Tumbo");
    GameEventString red("balloon_red");
    // The limb value is a mask, and 4 has just the bit of limb 2 set, as 1 << 2 = 4. Of the four
    // attachments the first and last are on limb 2, which makes 2 of 5; limb 0 has another bit and
    // -1 has none.
    for (int32_t limb : {2, 0, -1, 2}) {
        GameEventInt at(limb);
        Send(*limbs, QuestComponentBalloon::kEventAttached, {&tumbo, &at, &red});
    }
    EXPECT_FLOAT_EQ(limbs->GetCurrentValue(), 2.0f / 5.0f) << "only limb 2";

    // The requirement names no entity and the holder is unknown. Neither side has a known name,
    // and that must not be taken for a match.
    auto unnamed = Make("balloon", R"({"required_added_balloons": 1})");
    GameEventString stranger("NoSuchThing");
    GameEventInt limb(0);
    Send(*unnamed, QuestComponentBalloon::kEventAttached, {&stranger, &limb, &red});
    EXPECT_EQ(unnamed->GetCurrentValue(), 0.0f) << "an unknown holder matches no empty entity";
}


// ---- Inventory

TEST_F(ObjectRequirementTest, CoinsGainedCountWhateverTheBalance)
{
    // A relative amount is counted from the events and not from the balance: no coins are put into
    // the profile here. 40 + 50 makes 0.9 of the 100, and the last 10 complete it.
    auto c = Make("inventory", R"({"required_type": "Coins", "required_amount_relative": 100})");
    for (int32_t coins : {40, 50}) {
        GameEventInt added(coins);
        Send(*c, QuestComponentInventory::kEventCoinsAdded, {&added});
    }
    EXPECT_FALSE(c->IsComplete());
    EXPECT_FLOAT_EQ(c->GetCurrentValue(), 0.9f);
    GameEventInt added(10);
    Send(*c, QuestComponentInventory::kEventCoinsAdded, {&added});
    EXPECT_TRUE(c->IsComplete());
    // The count stays through a deactivation, unlike the repair flags, which are cleared.
    c->ResetTree(false);
    EXPECT_TRUE(c->IsComplete()) << "the count survives a reset";
}

TEST_F(ObjectRequirementTest, HeldAmountsAndGivingItemsAway)
{
    InventoryManager& inventory = *ProfileManager::GetProfile()->inventory;
    inventory.AddItemToInventory(TavStringT("bag_red"), 3, 0);
    auto held = Make("inventory", R"({"item_id": "bag_red", "required_amount_absolute": 3})");
    // The amount is sampled at an update and the highest one is kept. This update must come before
    // the sale, or the 3 would never be seen and the requirement would stop at 2.
    held->UpdateRequirement(0.1f);
    inventory.RemoveItemFromInventory(TavStringT("bag_red"), 1); // sold one
    held->UpdateRequirement(0.1f);
    EXPECT_TRUE(held->IsComplete()) << "the most held at once";

    auto give = Make("inventory", R"({"item_id": "bag_red", "required_amount_to_remove": 2})");
    // Two bags are left after the sale, just the number to give away. Completing the quest is what
    // takes them; meeting the requirement alone removes nothing.
    give->UpdateRequirement(0.1f);
    ASSERT_TRUE(give->IsComplete());
    give->OnQuestCompleted();
    EXPECT_EQ(inventory.GetItemCount(TavStringT("bag_red"), true), 0) << "2 of the 2 held given away";

    // Held 2 once, now only 1 after selling: not met, and nothing is taken.
    inventory.AddItemToInventory(TavStringT("bag_blue"), 2, 0);
    auto late = Make("inventory", R"({"item_id": "bag_blue", "required_amount_to_remove": 2})");
    late->UpdateRequirement(0.1f);
    inventory.RemoveItemFromInventory(TavStringT("bag_blue"), 1);
    // For giving away, what is held now decides and not the highest amount seen. The check also
    // guards the removal: called all the same, OnQuestCompleted leaves the one bag in place.
    EXPECT_FALSE(late->IsComplete());
    late->OnQuestCompleted();
    EXPECT_EQ(inventory.GetItemCount(TavStringT("bag_blue"), true), 1);
}

TEST_F(ObjectRequirementTest, AfterARestartMakesTheProfileAgainAHeldItemIsCountedInTheNewOne)
{
    auto held = Make("inventory", R"({"item_id": "bag_red", "required_amount_to_remove": 2})");
    ProfileManager::GetProfile()->inventory->AddItemToInventory(TavStringT("bag_red"), 2, 0);
    held->UpdateRequirement(0.1f);
    ASSERT_TRUE(held->IsComplete());

    // The old profile goes; the component, kept, reads no inventory meanwhile.
    ProfileManager::Deinitialise();
    // Between the two profiles there is no inventory to read. The answer is a plain false although
    // the requirement was met a moment ago.
    EXPECT_FALSE(held->IsComplete());
    // The new profile holds none, then one, then both: the requirement reads it.
    ProfileManager::Initialise();
    // Taken afresh, because the earlier inventory went with its profile. The component likewise
    // has to ask its profile source again and may not keep a pointer from before.
    InventoryManager& renewed = *ProfileManager::GetProfile()->inventory;
    EXPECT_FALSE(held->IsComplete());
    renewed.AddItemToInventory(TavStringT("bag_red"), 2, 0);
    EXPECT_TRUE(held->IsComplete());
    held->OnQuestCompleted();
    EXPECT_EQ(renewed.GetItemCount(TavStringT("bag_red"), true), 0) << "given away from the new profile";
}

TEST_F(ObjectRequirementTest, PlacementsCountTheWorldsObjectsWhenEnabledThenEvents)
{
    // Added before the component is enabled, since enabling is when the world's objects of the
    // type are counted. That gives the starting count of 1.
    DynamicObject* first = m_objects->Add({.name = "bag_red", .shopId = "bag_red", .factoryType = "PunchBag"});
    auto c = Make("inventory", R"({"entity_type": "PunchBag", "require_place_in_environment": 2})");
    c->SetEnabled(true);
    auto* inventory = static_cast<QuestComponentInventory*>(c.get());
    EXPECT_EQ(inventory->GetPlacedCount(), 1);
    GameEventString placed("bag_blue");
    Send(*c, QuestComponentInventory::kEventPlaced, {&placed});
    EXPECT_TRUE(c->IsComplete());
    GameEventString destroyed("bag_red");
    // The object itself still stands in the world when this event is sent, yet the placed count
    // falls from 2 to 1: after enabling, the events are counted and the world is not looked
    // through again.
    Send(*c, QuestComponentInventory::kEventDestroyed, {&destroyed});
    EXPECT_EQ(inventory->GetPlacedCount(), 1);
    EXPECT_EQ(inventory->GetRemovedCount(), 1);
    EXPECT_FALSE(c->IsComplete());
    first->Destroy(0);
}

// As with repairs, the item and the kind are alternatives. bag_blue is neither bag_red nor a
// Trampoline; the trampoline has another id but the right kind.
TEST_F(ObjectRequirementTest, WithAnItemAndAKindOnlyAMatchingPurchaseCounts)
{
    auto c = Make("inventory", R"({"item_id": "bag_red", "entity_type": "Trampoline", "require_buy": true})");
    GameEventString unrelated("bag_blue");
    GameEventInt one(1);
    Send(*c, QuestComponentInventory::kEventBought, {&unrelated, &one});
    EXPECT_FALSE(c->IsComplete());
    GameEventString trampoline("trampoline");
    Send(*c, QuestComponentInventory::kEventBought, {&trampoline, &one});
    EXPECT_TRUE(c->IsComplete()) << "an item of the kind";
}

TEST_F(ObjectRequirementTest, TheTenCountersRoundTripAndOddAmountsAreRefused)
{
    auto c = Make("inventory", R"({"item_id": "bag_red", "required_amount_relative": 5, "require_buy": true})");
    GameEventString bag("bag_red");
    GameEventInt three(3);
    // The second argument is the number bought, so one event raises the amount by 3 and not by 1.
    Send(*c, QuestComponentInventory::kEventBought, {&bag, &three});
    TavDictionary saved;
    ASSERT_TRUE(c->SaveState(saved.GetRoot()));
    TavStringT text;
    saved.WriteToString(&text, saved.GetRoot(), 0);
    for (const char* key : {"trade_complete", "buy_complete", "used_comsumable", "item_amount", "item_total",
                            "placed_in_environment", "removed_from_environment", "collisions_with_tumbo",
                            "total_hittable_objects", "required_item_highest_usage_fraction"})
        EXPECT_NE(std::string(text.CStr()).find(std::string("\"") + key + "\""), std::string::npos) << key;
    auto restored = Make("inventory", R"({"item_id": "bag_red", "required_amount_relative": 5, "require_buy": true})");
    ASSERT_TRUE(restored->LoadState(saved.GetRoot()));
    // The 3 bought items come back from the saved state, and the value follows from them alone: 3
    // / 5 = 0.6.
    EXPECT_EQ(static_cast<QuestComponentInventory*>(restored.get())->GetItemAmount(), 3);
    EXPECT_FLOAT_EQ(restored->GetCurrentValue(), 0.6f);

    // Asking for something ever owned without naming an item has nothing to look up, so it is not
    // met, in contrast to an empty repair or ball gun requirement, which is met at once.
    EXPECT_FALSE(Make("inventory", R"({"require_ever_owned": true})")->IsComplete()) << "owned what?";
    EXPECT_STREQ(Make("inventory", R"({"require_total_hittable_objects": 0})")->GetRequiredItemId().CStr(), "Cleanup");
    m_documents.push_back(Parse(R"({"id":1,"requirement_type":"inventory",
                                    "parameters":{"item_id":"bag_red","required_amount_to_remove":-2}})"));
    // A negative amount to remove makes the factory return null. The call bypasses Make, which
    // would report that null as a failure.
    EXPECT_EQ(
        QuestComponent::CreateComponentFromData(m_documents.back()->GetRoot(), ProfileManager::Source(), g_player,
                                                g_routines),
        nullptr);
}

} // namespace questrequirementtests
