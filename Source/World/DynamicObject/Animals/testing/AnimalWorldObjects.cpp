/*
 * Builds a small world that real animals can run in, and takes it down again. The constructor
 * points the file system at a temporary folder, makes the test objects and gives the animal
 * manager a world in which only the held state varies. Placing a kind for the first time writes
 * its spec, creates the animal from it and appends it to the manager; later calls only move it.
 * The held set and the manager's world are global, so instances must not overlap.
 */
#include "AnimalWorldObjects.h"

#include "AnimalManager.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "TavFile.h"
#include "TempDir.h"

#include <set>
#include <string>

namespace animaltest {

namespace {
std::set<const Animal*> g_held;

// No profile, no held items, no drops or audio; an animal is held while the
// test says so.
class HoldingWorld final : public AnimalManager::World {
public:
    int32_t GetOwnedChickens() const override { return -1; }
    int32_t GetOwnedSquirrels() const override { return -1; }
    const char* GetOutfitName() const override { return nullptr; }
    bool IsHeld(const Animal* animal) const override { return g_held.count(animal) != 0; }
    AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody*) override { return nullptr; }
    void DropResourceItem(Animal*, const char*) override {}
    int32_t PlayResourceAudio(int32_t, const char*) override { return 0; }
};
HoldingWorld g_holding;
} // namespace

WorldAnimals::WorldAnimals() : m_temp(std::make_unique<tavtest::TempDir>())
{
    TavFile::SetResourceDirectory(m_temp->Str().c_str());
    TavFile::InitialiseFileSystem();
    m_objects = std::make_unique<worldtest::TestObjects>(m_temp->Path());
    g_held.clear();
    AnimalManager::SetWorld(&g_holding);
}

WorldAnimals::~WorldAnimals()
{
    // The manager lets go first, while the objects, the world and the file system are still there.
    // The temporary folder goes last, since members are destroyed after this body.
    AnimalManager::Deinitialise();
    m_objects.reset();
    AnimalManager::SetWorld(nullptr);
    g_held.clear();
    TavFile::ShutdownFileSystem();
}

Animal* WorldAnimals::Place(const char* kind, const float position[3])
{
    Animal* animal = AnimalManager::FindAnimalByEntity(TavHashId(kind));
    if (!animal) {
        const std::string path = std::string("Media/Objects/Test/") + kind + ".spec";
        worldtest::WriteFile(m_temp->Path(), path.c_str(),
                             std::string(R"({"SCENE_PATH": "Media/Models/)") + kind + R"(.bof", "FactoryType": ")" +
                                 kind + R"(", "PHYSICS_PATH": "Media/Objects/Test/box.json",
                                 "PHYSICS_DATA": {"box": {"Density": 10}}})");
        animal = Animal::Create(path.c_str());
        AnimalManager::Append(animal);
    }
    worldtest::TestObjects::SetPosition(animal, position[0], position[1], position[2]);
    return animal;
}

void WorldAnimals::SetHeld(const char* kind, bool held)
{
    // The set stores the pointer found here, so the kind has to be placed before it can be held.
    const Animal* animal = AnimalManager::FindAnimalByEntity(TavHashId(kind));
    if (held)
        g_held.insert(animal);
    else
        g_held.erase(animal);
}

} // namespace animaltest
