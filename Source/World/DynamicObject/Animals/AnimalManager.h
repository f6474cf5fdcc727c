#pragma once

// The game's animals as a group: the animals' tuning file, the spawning of
// the chicken and the squirrel once the player owns them, the one list of
// every spawned animal (in spawn order) with its lookups, the animals'
// resource items and their winter suit. What it asks of the systems above
// (the profile's owned animals and outfit, the species' AI, the crafting
// item and the resource audio) comes through a world the game installs;
// without one, every answer is "none".

#include "TavHashId.h"

#include <cstdint>
#include <vector>

class Animal;
class AnimalAiManager;
class AnimalBody;
class AnimalHeldItems;
class DynamicObject;
struct TavJSONValue;

namespace AnimalManager {

inline constexpr const char* kSettingsPath = "Media/GlobalData/Animals.json";
inline constexpr const char* kChickenSpec = "Media/Characters/Chicken/Chicken.spec";
inline constexpr const char* kSquirrelSpec = "Media/Characters/Squirrel/Squirrel.spec";
inline constexpr const char* kWinterOutfit = "suittype_winter_santa";
// The chicken's resource, the crafting items' name for it.
inline constexpr const char* kChickenResource = "egg";
inline constexpr const char* kSquirrelResource = "acorn";

// Animals.json: every key optional; a missing or non-number key keeps its
// default.
struct Settings {
    float chickenRandomDeedCooldown = 120.0f;  // CHICKEN_PERFORM_RANDOM_DEED_COOLDOWN_TIME
    float chickenRodeoCooldown = 300.0f;       // CHICKEN_PERFORM_RODEO_COOLDOWN_TIME
    float chickenRodeoDuration = 10.0f;        // CHICKEN_PERFORM_RODEO_DURATION_TIME
    int32_t chickenSleepingCooldown = 1800;    // CHICKEN_PERFORM_SLEEPING_COOLDOWN_TIME
    float squirrelRandomDeedCooldown = 120.0f; // SQUIRREL_PERFORM_RANDOM_DEED_COOLDOWN_TIME
    int32_t squirrelSleepingCooldown = 3600;   // SQUIRREL_PERFORM_SLEEPING_COOLDOWN_TIME
    float squirrelTrainingCooldown = 60.0f;    // SQUIRREL_PERFORM_TRAINING_COOLDOWN_TIME
};

// The settings of a parsed Animals.json object; what it lacks, or holds
// as anything but a number, keeps the default. Null: the defaults.
Settings ReadSettings(const TavJSONValue* root);

// What the manager asks of the systems above the animals: the profile, the
// player's hold, the squirrel's held items, the crafting items and the
// resource audio. The program installs one implementation; tests install
// their own.
class World {
public:
    virtual ~World() = default;

    // The profile's owned counts; -1 without a profile.
    virtual int32_t GetOwnedChickens() const = 0;
    virtual int32_t GetOwnedSquirrels() const = 0;
    // The player character's outfit name; null when none is set.
    virtual const char* GetOutfitName() const = 0;
    // Whether the player holds the animal.
    virtual bool IsHeld(const Animal* animal) const = 0;
    // The held items of a new squirrel's right hand ("rt_palm", slot 1);
    // null: it holds nothing.
    virtual AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody* animal) = 0;
    // A crafting item of that name on the navigation mesh nearest the
    // animal's root.
    virtual void DropResourceItem(Animal* animal, const char* name) = 0;
    // The resource audio of a group for a resource name (0 without one).
    virtual int32_t PlayResourceAudio(int32_t group, const char* name) = 0;
};
// The world the manager asks; null: none (no profile, nothing held, no
// held items, no items dropped, no audio). Not owned; it outlives every
// call that reaches it.
void SetWorld(World* world);

// Reads Animals.json (defaults stand for what it lacks) and the chickens
// owned at start. Answers true.
bool Initialise();
// Forgets the chicken and the squirrel (the world removes the objects).
void Deinitialise();
const Settings& GetSettings();
int32_t GetChickensOwnedAtStart();

// Every world step: an owned animal not spawned yet is made, equipped and
// appended to the list. A spawn whose object file cannot be made is skipped,
// logged once, and tried again on the next step.
void SpawnOwnedAnimals();
// The chicken's character (its network's idle at start), resource and hat,
// then its AI manager, which places it in its own volume.
AnimalAiManager* SpawnChicken(Animal* animal);
// The squirrel's the same way, its resource the acorn.
AnimalAiManager* SpawnSquirrel(Animal* animal);
Animal* GetChicken();
Animal* GetSquirrel();

// The list, in spawn order.
const std::vector<Animal*>& GetAnimals();
void Append(Animal* animal);
// Called by the animal as it goes.
void Remove(Animal* animal);
Animal* FindAnimalByEntity(TavHashId kind);
bool IsAnimal(const DynamicObject* object);
// The first animal producing the resource of that name, or null.
Animal* FindAnimalByName(const char* resourceName);
// The animal produces its resource: acted out by its AI when it takes the
// action over (force 0), else dropped at once with its audio.
int32_t AnnounceResource(Animal* animal, int32_t force);

bool IsWinterSuitWorn();
void UpdateSuit(Animal* animal);

// The quests' view: the root position of the world's animal of a kind
// ("Chicken", "Squirrel"; false, out untouched, when there is none), and
// whether the player holds it.
bool GetAnimalPosition(const char* kind, float outPosition[3]);
bool IsAnimalHeld(const char* kind);

} // namespace AnimalManager
