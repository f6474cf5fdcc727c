/*
 * Spawns at most one chicken and one squirrel for the player and keeps the list through which
 * other code finds them. All functions share one file-wide state: the installed world, the
 * settings, the list and a pointer to each of the two animals. SetWorld and then Initialise come
 * first, since the owned chickens are counted through the world. After that SpawnOwnedAnimals,
 * called repeatedly, makes an animal from its object file, gives it character, resource, hat and
 * AI, and appends it. The lookups, resource announcements and quest queries then work on that
 * list, and Remove takes an animal out of it.
 */
#include "AnimalManager.h"

#include "AI/AnimalAiManager.h"
#include "Animal.h"
#include "AnimNetworkIdsChicken.h"
#include "AnimNetworkIdsSquirrel.h"
#include "Character/AnimalCharacter.h"
#include "Chicken/AI/ChickenAiManager.h"
#include "Chicken/AI/ChickenFsm.h"
#include "Squirrel/AI/SquirrelAiManager.h"
#include "Squirrel/AI/SquirrelFsm.h"
#include "GameAnimNetworkTypeManager.h"
#include "JsonHelpers.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A squirrel's hands are made by the game of the moment (none: it holds
// nothing).
class SquirrelHands final : public SquirrelAiManager::HeldItemsMaker {
public:
    // Takes the world pointer by reference, so a world installed or cleared later through SetWorld
    // is seen at the next call without making this object again.
    explicit SquirrelHands(AnimalManager::World*& world) : m_world(world) {}
    AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody* body) override
    {
        return m_world ? m_world->CreateSquirrelHeldItems(body) : nullptr;
    }

private:
    AnimalManager::World*& m_world;
};

// The hands refer to the world member beside them, so a copy of this struct would still follow the
// world of the one it was copied from. Only the single g_state below is used.
struct State {
    AnimalManager::World* world = nullptr; // the game; null: none
    SquirrelHands squirrelHands{world};
    AnimalManager::Settings settings;
    std::vector<Animal*> animals;
    Animal* chicken = nullptr;
    Animal* squirrel = nullptr;
    int32_t chickensAtStart = 0;
    bool chickenFailureLogged = false;
    bool squirrelFailureLogged = false;
};
State g_state;

// Both -1 (no world, or no profile) and 0 fail the ">= 1" test in SpawnOwnedAnimals, so neither
// spawns anything.
int32_t OwnedChickens()
{
    return g_state.world ? g_state.world->GetOwnedChickens() : -1;
}

int32_t OwnedSquirrels()
{
    return g_state.world ? g_state.world->GetOwnedSquirrels() : -1;
}

// Makes the animal of the object file, or logs the first failure of a run
// of failures.
Animal* CreateOrLog(const char* path, bool& logged)
{
    Animal* animal = Animal::Create(path);
    // The flag belongs to the caller, one per species, so a failing chicken does not silence the
    // squirrel's message. With the spawn tried again at each step, an unguarded line would be
    // printed every time.
    if (!animal && !logged) {
        std::fprintf(stderr, "AnimalManager: no animal from %s; its spawn waits\n", path);
        logged = true;
    }
    // A success ends the run of failures, so a later failure is logged again.
    if (animal)
        logged = false;
    return animal;
}

// Null when the type has no network definition; the spawn functions then go on without a
// character. The two ids are handed on as addresses and not as values, because the character reads
// them anew at each reset.
AnimalCharacter* MakeCharacter(int32_t type, const uint16_t* stateMachine, const uint16_t* state)
{
    AnimalCharacter* character = AnimalCharacter::Create(TavKinetra::GetNetworkDefinition(type), 0);
    if (character) {
        character->SetInitialState(stateMachine, state);
        // The network stands in its idle, updated once, before the AI's
        // first request reaches it (a request sent to a network that never
        // ran is lost).
        character->SetInitialNetworkState();
    }
    return character;
}

} // namespace

void AnimalManager::SetWorld(World* world)
{
    g_state.world = world;
}

AnimalManager::Settings AnimalManager::ReadSettings(const TavJSONValue* root)
{
    // Starts out holding the defaults; each call below is given the field that already has its
    // default, so a key that is not found leaves that field as it is.
    Settings s;
    JsonHelpers::GetFloat(root, "CHICKEN_PERFORM_RANDOM_DEED_COOLDOWN_TIME", &s.chickenRandomDeedCooldown);
    JsonHelpers::GetFloat(root, "CHICKEN_PERFORM_RODEO_COOLDOWN_TIME", &s.chickenRodeoCooldown);
    JsonHelpers::GetFloat(root, "CHICKEN_PERFORM_RODEO_DURATION_TIME", &s.chickenRodeoDuration);
    JsonHelpers::GetInt(root, "CHICKEN_PERFORM_SLEEPING_COOLDOWN_TIME", &s.chickenSleepingCooldown);
    JsonHelpers::GetFloat(root, "SQUIRREL_PERFORM_RANDOM_DEED_COOLDOWN_TIME", &s.squirrelRandomDeedCooldown);
    JsonHelpers::GetInt(root, "SQUIRREL_PERFORM_SLEEPING_COOLDOWN_TIME", &s.squirrelSleepingCooldown);
    JsonHelpers::GetFloat(root, "SQUIRREL_PERFORM_TRAINING_COOLDOWN_TIME", &s.squirrelTrainingCooldown);
    return s;
}

bool AnimalManager::Initialise()
{
    TavJSON document;
    // A file that cannot be loaded gives the same result as one without keys: the plain defaults.
    g_state.settings = JsonHelpers::LoadFile(kSettingsPath, &document, 0, nullptr) ? ReadSettings(document.GetRoot())
                                                                                   : Settings();
    // Turns the -1 of a missing world or profile into 0. The count is taken once here, so chickens
    // gained later do not change what a chicken's AI is told about the start.
    g_state.chickensAtStart = std::max(OwnedChickens(), 0);
    return true;
}

// The list, the settings and the world stay as they are; animals leave the list through Remove.
// With the two pointers cleared, a later SpawnOwnedAnimals makes an owned animal anew.
void AnimalManager::Deinitialise()
{
    g_state.chicken = nullptr;
    g_state.squirrel = nullptr;
}

const AnimalManager::Settings& AnimalManager::GetSettings()
{
    return g_state.settings;
}

int32_t AnimalManager::GetChickensOwnedAtStart()
{
    return g_state.chickensAtStart;
}

// The stored pointers decide whether a spawn is due, so owning three chickens still gives one
// chicken in the world. Counts are asked again at each call, which is how an animal gained during
// play appears.
void AnimalManager::SpawnOwnedAnimals()
{
    if (!g_state.chicken && OwnedChickens() >= 1) {
        if (Animal* animal = CreateOrLog(kChickenSpec, g_state.chickenFailureLogged)) {
            // Stored before the spawn, so GetChicken already answers while the AI is being set up.
            // The list gets the animal only afterwards, so IsAnimal and the find functions do not
            // know it until it is fully equipped.
            g_state.chicken = animal;
            SpawnChicken(animal);
            Append(animal);
        }
    }
    if (!g_state.squirrel && OwnedSquirrels() >= 1) {
        if (Animal* animal = CreateOrLog(kSquirrelSpec, g_state.squirrelFailureLogged)) {
            g_state.squirrel = animal;
            SpawnSquirrel(animal);
            Append(animal);
        }
    }
}

// Without a network the chicken still gets its resource, hat and AI manager; only the character is
// left out. The chicken pointer and the list are the caller's work.
AnimalAiManager* AnimalManager::SpawnChicken(Animal* animal)
{
    if (!animal)
        return nullptr;
    if (AnimalCharacter* character = MakeCharacter(GameAnimNetworkTypeManager::kChicken, &AnimNetworkIds::ChickenNode_5,
                                                   &AnimNetworkIds::ChickenNode_Idle__20001_Idle))
        animal->SetCharacter(character);
    else
        std::fprintf(stderr, "AnimalManager: the chicken's network is missing; it stands still\n");
    animal->SetResourceName(kChickenResource);
    animal->AttachHat();
    // The values are copied as they stand now, so a settings file read again later does not reach
    // a manager that is already made.
    ChickenAiManager::Settings settings;
    settings.randomDeedCooldown = g_state.settings.chickenRandomDeedCooldown;
    settings.rodeoCooldown = g_state.settings.chickenRodeoCooldown;
    settings.rodeoDuration = g_state.settings.chickenRodeoDuration;
    settings.sleepingCooldown = g_state.settings.chickenSleepingCooldown;
    settings.chickensOwnedAtStart = g_state.chickensAtStart;
    // Create has placed the chicken in its own volume by the time it returns; the entrance is
    // requested after that, on the manager's finished machine.
    ChickenAiManager* manager = ChickenAiManager::Create(animal, settings);
    // A new chicken comes in first; its behaviour follows from there.
    AnimalAiManager::RequestState(manager->machine, ChickenFsm::kEntrance, 1);
    return manager;
}

// Follows the chicken's steps, with two differences: the maker of held items is passed on when a
// world is installed, and no entrance state is requested here. The maker lives in the file-wide
// state, so the pointer stays valid as long as the program runs.
AnimalAiManager* AnimalManager::SpawnSquirrel(Animal* animal)
{
    if (!animal)
        return nullptr;
    if (AnimalCharacter* character = MakeCharacter(GameAnimNetworkTypeManager::kSquirrel, &AnimNetworkIds::SquirrelNode_6,
                                                   &AnimNetworkIds::SquirrelNode_Idle__30001_Idle))
        animal->SetCharacter(character);
    else
        std::fprintf(stderr, "AnimalManager: the squirrel's network is missing; it stands still\n");
    animal->SetResourceName(kSquirrelResource);
    animal->AttachHat();
    SquirrelAiManager::Settings settings;
    settings.randomDeedCooldown = g_state.settings.squirrelRandomDeedCooldown;
    settings.trainingCooldown = g_state.settings.squirrelTrainingCooldown;
    settings.sleepingCooldown = g_state.settings.squirrelSleepingCooldown;
    // A squirrel spawned without a world holds nothing.
    if (g_state.world)
        settings.heldItems = &g_state.squirrelHands;
    return SquirrelAiManager::Create(animal, settings);
}

Animal* AnimalManager::GetChicken()
{
    return g_state.chicken;
}

Animal* AnimalManager::GetSquirrel()
{
    return g_state.squirrel;
}

const std::vector<Animal*>& AnimalManager::GetAnimals()
{
    return g_state.animals;
}

// Null and animals already listed are ignored, so an animal appears once at most and a second call
// does no harm.
void AnimalManager::Append(Animal* animal)
{
    if (animal && !IsAnimal(animal))
        g_state.animals.push_back(animal);
}

// The others keep their spawn order. Clearing the matching pointer also lets SpawnOwnedAnimals
// make a replacement at its next call if the player still owns one. An animal that is not listed
// changes nothing in the list.
void AnimalManager::Remove(Animal* animal)
{
    std::erase(g_state.animals, animal);
    if (g_state.chicken == animal)
        g_state.chicken = nullptr;
    if (g_state.squirrel == animal)
        g_state.squirrel = nullptr;
}

// With several animals of one kind, the one spawned first is found.
Animal* AnimalManager::FindAnimalByEntity(TavHashId kind)
{
    for (Animal* animal : g_state.animals)
        if (animal->GetKind() == kind)
            return animal;
    return nullptr;
}

// Compares addresses only and does not look into the object, so any dynamic object may be asked
// about; null answers false.
bool AnimalManager::IsAnimal(const DynamicObject* object)
{
    return object && std::find(g_state.animals.begin(), g_state.animals.end(), object) != g_state.animals.end();
}

Animal* AnimalManager::FindAnimalByName(const char* resourceName)
{
    if (!resourceName)
        return nullptr;
    // Needs a resource name on each listed animal, since strcmp takes no null; the spawn functions
    // set one before the animal is appended.
    for (Animal* animal : g_state.animals)
        if (std::strcmp(animal->GetResourceName(), resourceName) == 0)
            return animal;
    return nullptr;
}

// With force 0 the AI is asked first, and a nonzero answer from it ends the call without an item
// or audio from here. An answer of 0, a missing AI manager or any other force value leads to the
// direct drop, whose result is that of the audio.
int32_t AnimalManager::AnnounceResource(Animal* animal, int32_t force)
{
    if (!animal)
        return 0;
    if (animal->aiManager && force == 0)
        if (const int32_t answer = animal->aiManager->RequestResourceAction())
            return answer;
    if (!g_state.world)
        return 0;
    g_state.world->DropResourceItem(animal, animal->GetResourceName());
    return g_state.world->PlayResourceAudio(1, animal->GetResourceName());
}

// The whole outfit name must match, letter case included; no world or no outfit counts as not
// worn.
bool AnimalManager::IsWinterSuitWorn()
{
    const char* outfit = g_state.world ? g_state.world->GetOutfitName() : nullptr;
    return outfit && std::strcmp(outfit, kWinterOutfit) == 0;
}

// The outfit is looked up at the moment of the call and not watched, so a change of outfit shows
// on the animal only when this is called again.
void AnimalManager::UpdateSuit(Animal* animal)
{
    if (animal)
        animal->SetSuitName(IsWinterSuitWorn() ? Animal::kWinterSuit : "");
}

// The kind is hashed and matched against the list. The array is written only once an animal is
// found, so a caller must check the answer before using the position.
bool AnimalManager::GetAnimalPosition(const char* kind, float outPosition[3])
{
    const Animal* animal = kind ? FindAnimalByEntity(TavHashId(kind)) : nullptr;
    if (!animal)
        return false;
    const QMP::Vector3 position = animal->GetPhysicsRootPosition();
    outPosition[0] = position.x;
    outPosition[1] = position.y;
    outPosition[2] = position.z;
    return true;
}

// Without a world nothing counts as held, even when an animal of that kind is listed.
bool AnimalManager::IsAnimalHeld(const char* kind)
{
    const Animal* animal = kind ? FindAnimalByEntity(TavHashId(kind)) : nullptr;
    return animal && g_state.world && g_state.world->IsHeld(animal);
}
