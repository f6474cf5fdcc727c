// The animal object, its character and the animal manager on real world
// objects built on a recording physics.

#include "AI/AnimalAiManager.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmState.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "AnimalTestKit.h"
#include "Character/AnimalCharacter.h"
#include "Chicken/AI/ChickenAiManager.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TestObjects.h"
#include "WorldFixtures.h"


#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>

namespace pp = platform::physics;

namespace {

// Relative to the resource directory, which SetUp points at the temporary one. The same strings go
// into each spec's PHYSICS_PATH.
constexpr const char* kSpherePhysics = "Media/Objects/Test/sphere.json";
constexpr const char* kBoxPhysics = "Media/Objects/Test/box.json";

// What the tests let the player own and wear, and what the manager did in return. Counts of -1
// mean that there is no profile, which differs from owning 0.
struct Owner {
    int32_t chickens = -1;
    int32_t squirrels = -1;
    const char* outfit = nullptr;
    // Drops are appended, so two drops of an egg would read "eggegg" and not pass for one.
    std::string dropped;
    // A recognisable answer: when AnnounceResource returns 7, the value came from the audio call.
    int32_t audioAnswer = 7;
};
// Global because the world object reads it on every call. SetUp replaces it, so nothing carries
// over between tests.
Owner g_owner;

// The owner's counts, outfit, drops and audio answer; nothing is held and a
// squirrel holds nothing.
class OwnerWorld final : public AnimalManager::World {
public:
    int32_t GetOwnedChickens() const override { return g_owner.chickens; }
    int32_t GetOwnedSquirrels() const override { return g_owner.squirrels; }
    const char* GetOutfitName() const override { return g_owner.outfit; }
    bool IsHeld(const Animal*) const override { return false; }
    AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody*) override { return nullptr; }
    void DropResourceItem(Animal*, const char* name) override { g_owner.dropped += name; }
    // Any group but 1 gets -1, so asking for the wrong group cannot yield the expected 7.
    int32_t PlayResourceAudio(int32_t group, const char*) override { return group == 1 ? g_owner.audioAnswer : -1; }
};
OwnerWorld g_ownerWorld;

// Builds real animals from spec files written into a temporary resource directory, with physics
// that logs its calls. Tests get an animal from MakeAnimal or let the manager spawn it, then
// inspect the animal and its root actor.
class AnimalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory is named before the file system starts. Test files are written under the
        // same root, which is what lets the "Media/..." paths resolve.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        DynamicObject::InitialiseSystem();
        // A 40 cm sphere lifted 10 cm off the actor's origin.
        worldtest::WriteFile(m_temp.Path(), kSpherePhysics,
                             R"({"Name": "sphere", "Joints": [], "Shapes": [{"Name": "body", "Type": "sphere",
                                 "Size": [40, 40, 40], "Position": [0, 10, 0]}]})");
        g_owner = Owner();
        AnimalManager::SetWorld(&g_ownerWorld);
    }
    void TearDown() override
    {
        // The manager shuts down while the objects and its world hook are still there. The file
        // system goes last, after everything that was loaded through it.
        AnimalManager::Deinitialise();
        m_objects.reset();
        AnimalManager::SetWorld(nullptr);
        TavFile::ShutdownFileSystem();
    }

    // An animal object file at the path: the sphere body (or the test box).
    void WriteAnimalSpec(const char* path, const char* factoryType, const char* extra = "", bool sphere = true)
    {
        // The extra text lands just before the closing brace, so it must start with a comma, as in
        // `, "HatPath": "..."`. The key under PHYSICS_DATA is "sphere" or "box", in step with the
        // physics file chosen.
        std::string text = std::string(R"({"SCENE_PATH": "Media/Models/)") + factoryType +
                           R"(.bof", "FactoryType": ")" + factoryType + R"(", "PHYSICS_PATH": ")" +
                           (sphere ? kSpherePhysics : kBoxPhysics) + R"(", "PHYSICS_DATA": {")" +
                           (sphere ? "sphere" : "box") + R"(": {"Density": 10}})" + extra + "}";
        worldtest::WriteFile(m_temp.Path(), path, text);
    }
    Animal* MakeAnimal(const char* factoryType = "Chicken", const char* extra = "", bool sphere = true)
    {
        // The counter gives every animal its own file, such as Chicken1.spec and then
        // Squirrel2.spec, so a later spec with other extras never overwrites an earlier one.
        const std::string path = std::string("Media/Objects/Test/") + factoryType + std::to_string(++m_specs) + ".spec";
        WriteAnimalSpec(path.c_str(), factoryType, extra, sphere);
        return Animal::Create(path.c_str());
    }
    // Fetches only the first shape, through a span of one. The result stays null if the actor has
    // no shape, and callers use it unchecked, so it suits only animals built with a body.
    static pp::Shape* RootShape(const Animal* animal)
    {
        pp::Shape* shape = nullptr;
        animal->GetPhysics()->GetRootActor()->getShapes(std::span<pp::Shape*>(&shape, 1), 0);
        return shape;
    }

    // Declared before m_objects and so destroyed after it: the directory outlasts the objects made
    // from its files.
    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    int m_specs = 0;
};

// ---- The animal object

TEST_F(AnimalTest, ANewAnimalCarriesItsFactoryKindTheAnimalLabelAndItsOwnCollisionGroup)
{
    Animal* chicken = MakeAnimal("Chicken");
    ASSERT_NE(chicken, nullptr);
    EXPECT_EQ(chicken->GetKind(), TavHashId("Chicken"));
    EXPECT_TRUE(chicken->HasLabel(TavHashId("Animal")));
    EXPECT_TRUE(chicken->HasLabel(TavHashId("DynamicObject")));
    EXPECT_FALSE(chicken->IsNotEnvironmentProp());
    EXPECT_EQ(chicken->GetCollisionGroup(), 0x500000u);
    EXPECT_TRUE(chicken->IsSaved()) << "an animal is saved though it is no environment prop";
    // A spec that does not exist gives null rather than an empty animal.
    EXPECT_EQ(Animal::Create("Media/Objects/Test/none.spec"), nullptr);
}

// The half extents are 0.1 although the body is a sphere of radius 0.2, so the box is not derived
// from the collision shape. It still refers to the physics root actor.
TEST_F(AnimalTest, TheHittableObjectIsASmallFixedBox)
{
    Animal* chicken = MakeAnimal();
    const HittableObject* hittable = chicken->GetHittableObject();
    ASSERT_NE(dynamic_cast<const AnimalHittableObject*>(hittable), nullptr);
    EXPECT_FLOAT_EQ(hittable->GetCachedLocalHalfExtents().x, 0.1f);
    EXPECT_FLOAT_EQ(hittable->GetCachedLocalHalfExtents().y, 0.1f);
    EXPECT_EQ(hittable->GetActor(), chicken->GetPhysics()->GetRootActor());
}

TEST_F(AnimalTest, BothTouchesAreAnsweredUntilTheirSwitchesAreCleared)
{
    Animal* chicken = MakeAnimal();
    EXPECT_TRUE(chicken->AcceptsInteraction(Animal::kInteractionProd));
    EXPECT_TRUE(chicken->AcceptsInteraction(Animal::kInteractionDrag));
    // Only the two known interactions are answered; another number is refused even with both
    // switches on.
    EXPECT_FALSE(chicken->AcceptsInteraction(2));
    // The switches are read at each question, so a change counts at once without an Update.
    // Setting one again brings back that touch.
    chicken->canBeProdded = 0;
    chicken->canBeDragged = 0;
    EXPECT_FALSE(chicken->AcceptsInteraction(Animal::kInteractionProd));
    EXPECT_FALSE(chicken->AcceptsInteraction(Animal::kInteractionDrag));
    chicken->canBeDragged = 1;
    EXPECT_TRUE(chicken->AcceptsInteraction(Animal::kInteractionDrag));
}

// The sphere follows 0.72 of the pose's radius: radius and offset scale,
// the mass is made again from the density. A box, or a radius that is not
// positive, is left alone.
TEST_F(AnimalTest, TheCollisionSphereKeepsItsShareOfThePoseRadius)
{
    Animal* chicken = MakeAnimal();
    // The file's size of 40 is a diameter in centimetres, hence a radius of 0.2 m. Index 1 has no
    // shape and reads as 0.
    EXPECT_FLOAT_EQ(chicken->GetCollisionSphereRadius(0), 0.2f);
    EXPECT_FLOAT_EQ(chicken->GetCollisionSphereRadius(1), 0.0f);
    chicken->Update(0.02f);
    EXPECT_FLOAT_EQ(chicken->GetCollisionSphereRadius(0), 0.2f) << "no pose radius yet";

    // Cleared so that the mass update counted below can only come from this one resize.
    m_objects->Physics().clearLog();
    chicken->SetPoseBoundingRadius(0.5f);
    chicken->Update(0.02f);
    // 0.72 * 0.5 = 0.36, a growth of 1.8 times. The shape's lift grows by the same factor, from
    // 0.1 to 0.18, so the sphere keeps its proportions about the actor's origin.
    EXPECT_NEAR(chicken->GetCollisionSphereRadius(0), 0.36f, 1e-6f);
    EXPECT_NEAR(RootShape(chicken)->localPose().p.y, 0.1f * 0.36f / 0.2f, 1e-6f);
    EXPECT_EQ(m_objects->Physics().logMatching("updateMassAndInertia").size(), 1u);
    // The pose radius sets a target size, not a factor to apply on every step; scaling by 1.8
    // again would give 0.648.
    chicken->Update(0.02f);
    EXPECT_NEAR(chicken->GetCollisionSphereRadius(0), 0.36f, 1e-6f) << "a steady pose keeps the size";

    // NAN is listed because it fails every comparison: a test for "zero or less" alone would let
    // it through and spoil the radius.
    for (const float radius : {0.0f, -1.0f, NAN}) {
        chicken->SetPoseBoundingRadius(radius);
        chicken->Update(0.02f);
        EXPECT_NEAR(chicken->GetCollisionSphereRadius(0), 0.36f, 1e-6f) << radius;
    }
    // The direct call refuses a zero or infinite factor as well, since neither would leave a
    // usable sphere.
    chicken->ScaleCollisionSphere(0.0f);
    chicken->ScaleCollisionSphere(INFINITY);
    EXPECT_NEAR(chicken->GetCollisionSphereRadius(0), 0.36f, 1e-6f);

    Animal* boxed = MakeAnimal("Squirrel", "", false);
    // Taken as a copy, so it still holds the old extents after the steps below. std::get would
    // throw if the shape were not a box.
    const pp::Geometry before = RootShape(boxed)->geometry();
    boxed->SetPoseBoundingRadius(0.5f);
    boxed->Update(0.02f);
    boxed->ScaleCollisionSphere(2.0f);
    EXPECT_EQ(std::get<pp::BoxGeometry>(RootShape(boxed)->geometry()).halfExtents,
              std::get<pp::BoxGeometry>(before).halfExtents);
}

// Setting a velocity moves only; stopping stills both the motion and the
// spin.
TEST_F(AnimalTest, StoppingZeroesBothVelocitiesWhileSettingOneSetsOnlyTheLinear)
{
    Animal* chicken = MakeAnimal();
    auto* body = static_cast<pp::RigidDynamic*>(chicken->GetPhysics()->GetRootActor());
    // The spin is set on the actor itself, so it can be seen to survive SetLinearVelocity and to
    // end only with StopMoving.
    body->setAngularVelocity(pp::Vec3{0.0f, 3.0f, 0.0f}, true);
    chicken->SetLinearVelocity(QMP::Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(body->linearVelocity(), (pp::Vec3{1.0f, 0.0f, 2.0f}));
    EXPECT_EQ(body->angularVelocity(), (pp::Vec3{0.0f, 3.0f, 0.0f}));
    AnimalActorMotion motion;
    ASSERT_TRUE(chicken->GetFirstActorMotion(motion));
    EXPECT_TRUE(motion.dynamic);
    EXPECT_FLOAT_EQ(motion.linearVelocity.z, 2.0f);
    chicken->StopMoving();
    EXPECT_EQ(body->linearVelocity(), (pp::Vec3{}));
    EXPECT_EQ(body->angularVelocity(), (pp::Vec3{}));
}

TEST_F(AnimalTest, TheHatComesOnlyFromMediaAndShowsOnlyInTheWinterSuit)
{
    Animal* bare = MakeAnimal();
    // Without a HatPath in the spec, attaching fails and leaves the animal bare.
    EXPECT_FALSE(bare->AttachHat());
    EXPECT_FALSE(bare->HasHat());

    // In turn: a path climbing out at the start, an absolute one, one that begins with Media but
    // climbs out later, and one under another folder. The third shows that matching the prefix is
    // not enough.
    for (const char* path : {"../Media/Hat.bof", "/etc/Hat.bof", "Media/../../Hat.bof", "Models/Hat.bof"}) {
        Animal* refused = MakeAnimal("Chicken", (std::string(R"(, "HatPath": ")") + path + "\"").c_str());
        EXPECT_FALSE(refused->AttachHat()) << path;
        EXPECT_FALSE(refused->HasHat()) << path;
    }

    Animal* hatted = MakeAnimal("Chicken", R"(, "HatPath": "Media/Characters/Chicken/Hat.bof")");
    ASSERT_TRUE(hatted->AttachHat());
    EXPECT_STREQ(hatted->GetHatPath(), "Media/Characters/Chicken/Hat.bof");
    // UpdateSuit asks the world for the outfit each time it is called, so a change to
    // g_owner.outfit shows only after the next call. A null outfit leaves the hat hidden.
    AnimalManager::UpdateSuit(hatted);
    EXPECT_FALSE(hatted->IsHatVisible()) << "no outfit";
    g_owner.outfit = "suittype_summer";
    AnimalManager::UpdateSuit(hatted);
    EXPECT_FALSE(hatted->IsHatVisible());
    // The outfit name says more than winter, yet gives the plain suit name SuitWinter, and that is
    // what shows the hat.
    g_owner.outfit = "suittype_winter_santa";
    AnimalManager::UpdateSuit(hatted);
    EXPECT_STREQ(hatted->GetSuitName(), "SuitWinter");
    EXPECT_TRUE(hatted->IsHatVisible());
    AnimalManager::UpdateSuit(bare);
    EXPECT_STREQ(bare->GetSuitName(), "SuitWinter") << "the suit is kept without a hat";
    EXPECT_FALSE(bare->IsHatVisible());
}

TEST_F(AnimalTest, TheSavedStateNamesTheSpecAndHoldsTheMachineUnderTheManager)
{
    Animal* chicken = MakeAnimal();
    TavDictionary bare;
    // Saved before a manager exists, so the record holds the name but no AnimalAiManager entry. It
    // is used again at the end as a record with that part absent.
    chicken->SaveAnimalState(bare.GetRoot());
    EXPECT_NE(TavDictionaryEntry::GetEntry(bare.GetRoot(), "Name", 1), nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(bare.GetRoot(), "AnimalAiManager", 1), nullptr);
    EXPECT_TRUE(chicken->LoadAnimalState(bare.GetRoot())) << "nothing to load without a manager";

    auto* manager = new TestAiManager(chicken);
    // Set before Initialise so that the manager has a machine to save; this is the "Fsm" entry
    // looked for below.
    manager->buildSpecies = true;
    manager->Initialise();
    EXPECT_EQ(chicken->aiManager, manager);
    TavDictionary saved;
    chicken->SaveAnimalState(saved.GetRoot());
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(saved.GetRoot(), "AnimalAiManager", 1);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(TavDictionaryEntry::GetEntry(child, "Fsm", 1), nullptr);
    EXPECT_TRUE(chicken->LoadAnimalState(saved.GetRoot()));
    // The same record loaded while there was no manager. With one in place its entry is required,
    // so the load now reports failure.
    EXPECT_FALSE(chicken->LoadAnimalState(bare.GetRoot())) << "a manager without its record";
}

// ---- The animal manager

TEST_F(AnimalTest, AnimalsJsonWithOnlyTheRodeoDurationKeepsTheOtherDefaults)
{
    AnimalManager::Initialise();
    // Copied by value, so these defaults stay as they are when the manager is initialised again
    // below.
    const AnimalManager::Settings defaults = AnimalManager::GetSettings();
    EXPECT_FLOAT_EQ(defaults.chickenRandomDeedCooldown, 120.0f);
    EXPECT_EQ(defaults.squirrelSleepingCooldown, 3600);

    // One key is valid and one holds text instead of a number. The bad one must fall back to its
    // own default of 60 without costing the good one its 25.5.
    worldtest::WriteFile(m_temp.Path(), AnimalManager::kSettingsPath,
                         R"({"CHICKEN_PERFORM_RODEO_DURATION_TIME": 25.5,
                             "SQUIRREL_PERFORM_TRAINING_COOLDOWN_TIME": "soon"})");
    // Set before Initialise, because that is when the count owned at the start is taken.
    g_owner.chickens = 2;
    AnimalManager::Initialise();
    const AnimalManager::Settings& s = AnimalManager::GetSettings();
    EXPECT_FLOAT_EQ(s.chickenRodeoDuration, 25.5f);
    EXPECT_FLOAT_EQ(s.chickenRandomDeedCooldown, 120.0f);
    EXPECT_FLOAT_EQ(s.chickenRodeoCooldown, 300.0f);
    EXPECT_EQ(s.chickenSleepingCooldown, 1800);
    EXPECT_FLOAT_EQ(s.squirrelRandomDeedCooldown, 120.0f);
    EXPECT_EQ(s.squirrelSleepingCooldown, 3600);
    EXPECT_FLOAT_EQ(s.squirrelTrainingCooldown, 60.0f) << "not a number";
    EXPECT_EQ(AnimalManager::GetChickensOwnedAtStart(), 2);

    // The text is cut off in the middle of a key. The duration returns to 10 and not to the 25.5
    // read before, so each Initialise starts from the defaults.
    worldtest::WriteFile(m_temp.Path(), AnimalManager::kSettingsPath, "{\"CHICKEN_PERF");
    AnimalManager::Initialise();
    EXPECT_FLOAT_EQ(AnimalManager::GetSettings().chickenRodeoDuration, 10.0f) << "an unreadable file: defaults";
}

// A squirrel-only owner gets only the squirrel; the chicken bought later
// joins after it.
TEST_F(AnimalTest, OwnedAnimalsSpawnOnceInOwnershipOrder)
{
    AnimalManager::Initialise();
    WriteAnimalSpec(AnimalManager::kSquirrelSpec, "Squirrel");
    WriteAnimalSpec(AnimalManager::kChickenSpec, "Chicken");
    // The counts are still -1 here, so nothing spawns even though both spec files are in place.
    AnimalManager::SpawnOwnedAnimals();
    EXPECT_TRUE(AnimalManager::GetAnimals().empty()) << "no profile";

    g_owner.chickens = 0;
    g_owner.squirrels = 1;
    // Called twice because spawning must be repeatable: an animal already present is not made
    // again.
    AnimalManager::SpawnOwnedAnimals();
    AnimalManager::SpawnOwnedAnimals();
    ASSERT_EQ(AnimalManager::GetAnimals().size(), 1u);
    Animal* squirrel = AnimalManager::GetSquirrel();
    EXPECT_EQ(AnimalManager::GetAnimals()[0], squirrel);
    EXPECT_EQ(AnimalManager::GetChicken(), nullptr);

    // The squirrel keeps index 0 and the chicken is appended, so the list follows the order in
    // which the animals came to be owned.
    g_owner.chickens = 1;
    AnimalManager::SpawnOwnedAnimals();
    AnimalManager::SpawnOwnedAnimals();
    ASSERT_EQ(AnimalManager::GetAnimals().size(), 2u);
    Animal* chicken = AnimalManager::GetChicken();
    EXPECT_EQ(AnimalManager::GetAnimals()[1], chicken);
    // Spawning also gives the animal the manager of its species, whose machine already exists
    // before the first step.
    ASSERT_NE(dynamic_cast<ChickenAiManager*>(chicken->aiManager), nullptr);
    EXPECT_STREQ(chicken->aiManager->machine->GetName(), "Chicken");
    // A spawned chicken's first step enters its entrance.
    chicken->aiManager->machine->Update(0.02f);
    ASSERT_NE(chicken->aiManager->machine->GetCurrentState(), nullptr);
    EXPECT_STREQ(chicken->aiManager->machine->GetCurrentState()->GetName(), "Entrance");
    EXPECT_STREQ(chicken->GetResourceName(), "egg");
    EXPECT_EQ(chicken->GetCharacter(), nullptr) << "no chicken network in this test";

    EXPECT_EQ(AnimalManager::FindAnimalByEntity(TavHashId("Chicken")), chicken);
    EXPECT_EQ(AnimalManager::FindAnimalByEntity(TavHashId("Squirrel")), squirrel);
    // Lookup by entity goes by the hash of the factory type, and an unknown one gives null. Lookup
    // by name uses the resource name and needs all of it, so "eg" does not find "egg".
    EXPECT_EQ(AnimalManager::FindAnimalByEntity(TavHashId("Goat")), nullptr);
    EXPECT_EQ(AnimalManager::FindAnimalByName("egg"), chicken);
    EXPECT_EQ(AnimalManager::FindAnimalByName("eg"), nullptr);
    EXPECT_TRUE(AnimalManager::IsAnimal(chicken));

    // Filled with 9s first, so a call that reported success without writing would be noticed.
    float position[3] = {9.0f, 9.0f, 9.0f};
    worldtest::TestObjects::SetPosition(chicken, 1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(AnimalManager::GetAnimalPosition("Chicken", position));
    EXPECT_FLOAT_EQ(position[2], 3.0f);
    EXPECT_FALSE(AnimalManager::IsAnimalHeld("Chicken")) << "no hold hook";

    // Deleted through DynamicObject and not through the manager, which must still drop it from the
    // list and from its squirrel lookup.
    DynamicObject::Delete(squirrel);
    EXPECT_EQ(AnimalManager::GetAnimals().size(), 1u) << "a deleted animal leaves the list";
    EXPECT_EQ(AnimalManager::GetSquirrel(), nullptr);
    EXPECT_FALSE(AnimalManager::GetAnimalPosition("Squirrel", position));
}

// An object file that cannot be made skips the spawn, says so once, and
// is tried again on every step.
TEST_F(AnimalTest, AChickenWhoseSpecCannotBeMadeIsNotSpawnedAndIsLoggedOnce)
{
    // No spec file is written in this test, so every attempt to make the chicken fails.
    AnimalManager::Initialise();
    g_owner.chickens = 1;
    testing::internal::CaptureStderr();
    // Three steps make three attempts; the message must still appear only once in the captured
    // log.
    for (int i = 0; i < 3; ++i)
        AnimalManager::SpawnOwnedAnimals();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(AnimalManager::GetAnimals().empty());
    EXPECT_EQ(AnimalManager::GetChicken(), nullptr);
    size_t count = 0;
    // Counts the message by searching on from one character past each hit until nothing more is
    // found.
    for (size_t at = log.find("AnimalManager: no animal"); at != std::string::npos;
         at = log.find("AnimalManager: no animal", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << log;
    EXPECT_EQ(DynamicObject::GetCount(), 0) << "nothing half made";
}

// With force the item drops at once even while the manager would act it
// out; without, the manager's answer stands when it takes the action over.
TEST_F(AnimalTest, AnnouncingAResourceDropsAtOnceWithForce)
{
    Animal* chicken = MakeAnimal();
    // The resource name is what gets dropped, so it has to be set before anything is announced.
    chicken->SetResourceName("egg");
    EXPECT_EQ(AnimalManager::AnnounceResource(chicken, 0), 7) << "no manager: dropped, the audio's answer";
    EXPECT_EQ(g_owner.dropped, "egg");

    auto* manager = new TestAiManager(chicken);
    manager->buildSpecies = true;
    manager->Initialise();
    g_owner.dropped.clear();
    // The manager's answer is left open here. Only an answer other than 0 or the audio's 7 is
    // taken to mean that it took the action over, and then nothing may have dropped yet.
    const int32_t answer = AnimalManager::AnnounceResource(chicken, 0);
    if (answer != 0 && answer != 7)
    {
        EXPECT_EQ(g_owner.dropped, "") << "the manager acts it out";
    }
    g_owner.dropped.clear();
    // The manager is still in place, so the 7 and the dropped egg show that force goes past it.
    EXPECT_EQ(AnimalManager::AnnounceResource(chicken, 1), 7);
    EXPECT_EQ(g_owner.dropped, "egg");
}

// ---- The character

TEST_F(AnimalTest, WithoutANetworkThereIsNoCharacterAndThePoseIsTheAnimalsOwn)
{
    EXPECT_EQ(AnimalCharacter::Create(nullptr, 0), nullptr);
    Animal* chicken = MakeAnimal();
    EXPECT_EQ(chicken->GetCharacter(), nullptr);
    EXPECT_EQ(chicken->GetNetworkCache(), nullptr);
    EXPECT_FALSE(chicken->IsNodeFlagSet(0));
    // The position goes in with a w of 0 and is read back with 1, so the stored pose is a proper
    // point whatever the caller passed.
    AnimalBody::SetCharacterPose(chicken, QMP::Vector3(1.0f, 2.0f, 3.0f, 0.0f), QMP::Quat::identity());
    EXPECT_FLOAT_EQ(chicken->GetCharacterPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(chicken->GetCharacterPosition().w, 1.0f);
    // Carries the stored pose over to the physics root, which is why its height then reads 2.
    AnimalBody::ApplyAnimatedPose(chicken);
    EXPECT_FLOAT_EQ(chicken->GetPhysicsRootPosition().y, 2.0f);
    // Facing a point 1 m east turns +Z onto +X.
    const QMP::Vector3 forward = AnimalForward(chicken->GetTargetRotation(QMP::Vector3(2.0f, 2.0f, 3.0f)));
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    // Nothing is checked afterwards; the step only has to get through without a character.
    chicken->Update(0.02f);
}

} // namespace
