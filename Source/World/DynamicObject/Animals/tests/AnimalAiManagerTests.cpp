/*
 * Checks the animal AI manager and the body helpers next to it against a fake animal and world.
 * The fixture gives each test a new manager tied to the animal, and a shared trace in which
 * states, held items and species hooks write lines, so that the order of calls can be compared as
 * a list. Tests set the world's fields directly and then call one method. The last test needs no
 * manager: it works on the animal's pose and body alone, with a new animal and world for each
 * case.
 */
#include "AI/AnimalAiManager.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStates.h"
#include "AnimalTestKit.h"
#include "Scene/Volumes/TargetVolume.h"
#include "TavDictionary.h"
#include "TavString.h"

#include <gtest/gtest.h>

namespace {

class AnimalAiManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        manager = new TestAiManager(&animal, &trace);
    }
    void TearDown() override
    {
        // One test destroys the manager itself and clears the pointer, so this check keeps it from
        // being destroyed twice.
        if (manager)
            manager->Destroy();
    }

    TestAnimal animal;
    TestWorld world;
    AnimalTrace trace;
    TestAiManager* manager = nullptr;
};

TEST_F(AnimalAiManagerTest, RecordsStaySortedAndKeepDuplicateKeys)
{
    const TavHashId a = TavHashId::FromValue(10), b = TavHashId::FromValue(20), c = TavHashId::FromValue(30);
    // The keys go in as 30, 10, 20, 20, so a list that merely appended would fail the order checks
    // below.
    manager->AddBehaviourTimer(c)->SetDuration(3.0f);
    manager->AddBehaviourTimer(a)->SetDuration(1.0f);
    manager->AddBehaviourTimer(b)->SetDuration(2.0f);
    manager->AddBehaviourTimer(b)->SetDuration(2.5f);
    const auto& records = manager->GetBehaviourRecords();
    ASSERT_EQ(records.GetCount(), 4u);
    EXPECT_EQ(records[0].key, a);
    EXPECT_EQ(records[1].key, b);
    // Equal keys keep the order they were added in: the 2.0 timer stays ahead of the 2.5 one.
    EXPECT_FLOAT_EQ(records[1].timer.GetDuration(), 2.0f);
    EXPECT_FLOAT_EQ(records[2].timer.GetDuration(), 2.5f);
    EXPECT_EQ(records[3].key, c);
    for (TavHashId key : {a, b, c}) {
        IntervalTimer* timer = manager->FindBehaviourRecord(key);
        ASSERT_NE(timer, nullptr);
        // Key 20 has two records and the search may land on either, so the test asks only that the
        // timer is one of the stored ones.
        EXPECT_TRUE(timer == &records[0].timer || timer == &records[1].timer || timer == &records[2].timer ||
                    timer == &records[3].timer);
    }
    EXPECT_FLOAT_EQ(manager->FindBehaviourRecord(c)->GetDuration(), 3.0f);
    // 25 falls between stored keys and 5 lies before them all, which covers a search that ends
    // inside the list and one that ends at its front.
    EXPECT_EQ(manager->FindBehaviourRecord(TavHashId::FromValue(25)), nullptr);
    EXPECT_EQ(manager->FindBehaviourRecord(TavHashId::FromValue(5)), nullptr);
    // GetTimer finds, or adds in key order.
    EXPECT_FLOAT_EQ(manager->GetTimer(c)->GetDuration(), 3.0f);
    IntervalTimer* added = manager->GetTimer(TavHashId::FromValue(25));
    ASSERT_NE(added, nullptr);
    // A timer that GetTimer had to add starts without a duration; the caller has to set one.
    EXPECT_FALSE(added->HasDuration());
    EXPECT_EQ(records.GetCount(), 5u);
    // 25 goes in after both records of 20 and pushes 30 to index 4.
    EXPECT_EQ(records[3].key, TavHashId::FromValue(25));
    // A null animal is refused with 0, so callers may request a state without checking first.
    EXPECT_EQ(AnimalAiManager::RequestState(nullptr, 0, 1), 0);
    EXPECT_EQ(AnimalAiManager::RequestSubState(nullptr, 0, 0, 1), 0);
}

TEST_F(AnimalAiManagerTest, PlacingInitialisesOnceWithOrWithoutAVolume)
{
    animal.rootPosition = QMP::Vector3(7.0f, 7.0f, 7.0f);
    // No volume is set yet: the animal keeps its position, but the species is still initialised.
    manager->PlaceInOwnTargetVolume();
    EXPECT_EQ(manager->initialiseCalls, 1);
    EXPECT_FLOAT_EQ(animal.rootPosition.x, 7.0f);

    TargetVolume* volume = TargetVolume::Create();
    volume->pose.position = Vector4(10.0f, 0.0f, 20.0f, 0.0f);
    // A quarter turn about y: the sine and cosine of 45 degrees are both 0.7071.
    volume->pose.rotation = Quaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    volume->bounds.min = Vector4(-1.0f, 0.0f, -1.0f, 0.0f);
    volume->bounds.max = Vector4(1.0f, 0.0f, 1.0f, 0.0f);
    manager->ownVolume = volume;
    manager->PlaceInOwnTargetVolume();
    EXPECT_EQ(manager->initialiseCalls, 2);
    // The spot inside the volume is not fixed, so the check allows for its size: a corner lies at
    // most the square root of 2, about 1.41, from the centre.
    EXPECT_NEAR(animal.rootPosition.x, 10.0f, 1.5f);
    EXPECT_NEAR(animal.rootPosition.z, 20.0f, 1.5f);
    // Character and root have to agree after placing, or the next pose copy between them would
    // move the animal.
    EXPECT_FLOAT_EQ(animal.characterPosition.x, animal.rootPosition.x);
    EXPECT_FLOAT_EQ(animal.characterPosition.w, 1.0f);
    EXPECT_FLOAT_EQ(animal.characterOrientation.y, 0.70710678f);
    EXPECT_FLOAT_EQ(animal.rootOrientation.w, 0.70710678f);
    delete volume;
}

TEST_F(AnimalAiManagerTest, UpdateRunsRecordsMachineHeldItemsThenSpecies)
{
    IntervalTimer* running = manager->AddBehaviourTimer(TavHashId("PerformRandomDeedCooldown"));
    // Only this timer is started. The other stays at zero through the update, which shows that
    // records advance only while they run.
    running->Start();
    IntervalTimer* idle = manager->AddBehaviourTimer(TavHashId("PerformRodeoCooldown"));
    manager->Update(0.5f);
    // With neither a machine nor held items, the update goes straight on to the species.
    EXPECT_EQ(trace, (AnimalTrace{"species update"}));
    EXPECT_FLOAT_EQ(manager->FindBehaviourRecord(TavHashId("PerformRandomDeedCooldown"))->GetElapsed(), 0.5f);
    EXPECT_FLOAT_EQ(idle->GetElapsed(), 0.0f);

    manager->machine = AnimalFsm::Create("Top", &animal);
    manager->machine->SetStateCount(1);
    manager->machine->AddState(0, new RecordingState("S0", manager->machine, &trace));
    // A result of 0 keeps the state running, so no exit line gets into the expected trace.
    static_cast<RecordingState*>(manager->machine->GetState(0))->updateResult = 0;
    manager->machine->RequestState(0, 1);
    manager->heldItems = new TestHeldItems(&trace);
    trace.clear();
    manager->Update(0.5f);
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "update S0", "held update", "species update"}));

    // Destruction ends the machine, then the held items, then the species.
    trace.clear();
    manager->Destroy();
    // Cleared so that TearDown leaves the destroyed manager alone.
    manager = nullptr;
    EXPECT_EQ(trace, (AnimalTrace{"exit S0>null", "held destroy", "deinitialise"}));
    // The manager also takes itself off the animal, which would otherwise keep a dangling pointer.
    EXPECT_EQ(animal.aiManager, nullptr);
}

TEST_F(AnimalAiManagerTest, SaveAndLoadUnderItsOwnObject)
{
    TavDictionary empty;
    // Without a machine there is nothing to load, which is fine; without the
    // object it is not.
    EXPECT_FALSE(manager->LoadFromChild(empty.GetRoot()));
    manager->machine = AnimalFsm::Create("Top", &animal);
    manager->machine->SetStateCount(1);
    manager->machine->AddState(0, AnimalFsmStates::CreatePlainState("P", manager->machine));
    TavDictionary dictionary;
    manager->SaveIntoChild(dictionary.GetRoot());
    TavStringT text;
    dictionary.ToString(&text, dictionary.GetRoot(), 1);
    // A plain state has nothing of its own to save, yet it still writes an empty object, so the
    // array keeps one entry per state.
    EXPECT_STREQ(text.CStr(), R"({"AnimalAiManager":{"Fsm":{"FsmStates":[{}]}}})");
    EXPECT_TRUE(manager->LoadFromChild(dictionary.GetRoot()));
    // Here the manager's object exists but has no "Fsm" in it; with a machine waiting to be
    // loaded, that is a failure.
    TavDictionary noFsm;
    noFsm.AddObject(noFsm.GetRoot(), "AnimalAiManager");
    EXPECT_FALSE(manager->LoadFromChild(noFsm.GetRoot()));
}

TEST_F(AnimalAiManagerTest, FindNearestObjectSkipsDestroyedObjects)
{
    TestEntity near, middle, far;
    near.position = QMP::Vector3(1.0f, 0.0f, 0.0f);
    middle.position = QMP::Vector3(0.0f, 0.0f, -2.0f);
    far.position = QMP::Vector3(5.0f, 0.0f, 0.0f);
    near.destroyed = true;
    // The distances are 5, 1 and 2. The nearest is destroyed, so the one at 2 wins although it
    // comes last in the list.
    const AnimalWorldEntity* list[] = {&far, &near, &middle};
    EXPECT_EQ(AnimalAiManager::FindNearestObject(&animal, list, 3), &middle);
    middle.destroyed = true;
    far.destroyed = true;
    EXPECT_EQ(AnimalAiManager::FindNearestObject(&animal, list, 3), nullptr);
    EXPECT_EQ(AnimalAiManager::FindNearestObject(&animal, list, 0), nullptr);
    // Equal distances: the earlier one.
    TestEntity left, right;
    left.position = QMP::Vector3(-1.0f, 0.0f, 0.0f);
    right.position = QMP::Vector3(1.0f, 0.0f, 0.0f);
    // Both lie at distance 1, so a later entry has to be strictly nearer to replace an earlier
    // one.
    const AnimalWorldEntity* tie[] = {&right, &left};
    EXPECT_EQ(AnimalAiManager::FindNearestObject(&animal, tie, 2), &right);
}

TEST_F(AnimalAiManagerTest, FindHabitatNeedsTheAnimalsKind)
{
    TestEntity otherHabitat, ownHabitat, plain;
    otherHabitat.labels = {TavHashId("Habitat"), TavHashId("Squirrel")};
    ownHabitat.labels = {TavHashId("Habitat"), animal.GetKind()};
    plain.labels = {animal.GetKind()};
    // One entity has the kind without "Habitat", the other has "Habitat" with another kind;
    // neither may match, as both labels are needed on the same entity.
    world.entities = {&plain, &otherHabitat};
    EXPECT_EQ(AnimalAiManager::FindHabitat(&animal), nullptr);
    world.entities.push_back(&ownHabitat);
    EXPECT_EQ(AnimalAiManager::FindHabitat(&animal), &ownHabitat);
}

TEST_F(AnimalAiManagerTest, SeveralBalloonsMeansMoreThanOne)
{
    for (int32_t count : {0, 1, 2, 3}) {
        world.balloons = count;
        EXPECT_EQ(AnimalBody::HasSeveralBalloons(&animal), count > 1) << count;
    }
}

TEST_F(AnimalAiManagerTest, BehaviourTimerNeedsANameAndATimer)
{
    // -1 means no timer. The name alone is not enough: the world must also have a timer of that
    // name.
    EXPECT_EQ(manager->FindBehaviourTimer(), -1);
    manager->behaviourTimerName = "Testbird sleep";
    EXPECT_EQ(manager->FindBehaviourTimer(), -1);
    world.timerName = "Testbird sleep";
    EXPECT_NE(manager->FindBehaviourTimer(), -1);
}

TEST_F(AnimalAiManagerTest, InteractionsSetAndClearTouched)
{
    manager->BeginInteraction();
    EXPECT_EQ(manager->touched, 1);
    manager->EndInteraction();
    EXPECT_EQ(manager->touched, 0);
    // The manager put itself on the animal when it was constructed, and interactions leave that
    // link as it was.
    EXPECT_EQ(animal.aiManager, manager);
}

} // namespace

// An animated pose within the character's reach (half its bounds' wider
// side, 0.3, plus the animal's sphere, 0.1) is moved straight out to it
// before the body follows; one outside it, or without a character, stays.
TEST(AnimalKeepOut, APoseWithinTheCharactersReachIsMovedOutToIt)
{
    TestEntity character;
    character.boundsCentre = QMP::Vector3(1.0f, 0.5f, 2.0f);
    character.boundsSize = QMP::Vector3(0.6f, 1.0f, 0.4f);
    struct Case {
        QMP::Vector3 at;
        bool moved;
        QMP::Vector3 expected;
    };
    // The reach is 0.4 around (1, 2). The first pose is 0.2 away in x and goes out to 1.4; the
    // second is 0.1 away in z and goes out to 1.6; the third, 0.5 away, is left alone.
    const Case cases[] = {
        {QMP::Vector3(1.2f, 0.0f, 2.0f, 1.0f), true, QMP::Vector3(1.4f, 0.0f, 2.0f, 1.0f)},
        {QMP::Vector3(1.0f, 0.0f, 1.9f, 1.0f), true, QMP::Vector3(1.0f, 0.0f, 1.6f, 1.0f)},
        {QMP::Vector3(1.5f, 0.0f, 2.0f, 1.0f), false, QMP::Vector3(1.5f, 0.0f, 2.0f, 1.0f)},
        // Right at the centre: out behind the animal (facing +z).
        {QMP::Vector3(1.0f, 0.0f, 2.0f, 1.0f), true, QMP::Vector3(1.0f, 0.0f, 1.6f, 1.0f)},
    };
    for (const Case& c : cases) {
        TestAnimal animal;
        TestWorld world;
        world.character = &character;
        animal.world = &world;
        animal.sphereRadius = 0.1f;
        animal.SetCharacterPosition(c.at);
        EXPECT_EQ(AnimalBody::KeepOutOfCharacter(&animal), c.moved) << c.at.x << " " << c.at.z;
        // The pose is corrected before it is applied. The other way round, the body would be put
        // inside the character for a frame.
        AnimalBody::ApplyAnimatedPose(&animal);
        EXPECT_NEAR(animal.GetCharacterPosition().x, c.expected.x, 1e-4f) << c.at.x << " " << c.at.z;
        EXPECT_NEAR(animal.GetCharacterPosition().z, c.expected.z, 1e-4f) << c.at.x << " " << c.at.z;
        EXPECT_NEAR(animal.GetPhysicsRootPosition().x, c.expected.x, 1e-4f) << "the body follows the moved pose";
        EXPECT_NEAR(animal.GetPhysicsRootPosition().z, c.expected.z, 1e-4f) << "the body follows the moved pose";
    }
    TestAnimal alone;
    TestWorld empty;
    alone.world = &empty;
    alone.sphereRadius = 0.1f;
    // This is the spot where the character stood above, so only its absence can explain the false
    // result.
    alone.SetCharacterPosition(QMP::Vector3(1.0f, 0.0f, 2.0f, 1.0f));
    EXPECT_FALSE(AnimalBody::KeepOutOfCharacter(&alone));
}
