/*
 * Keeps positions and held flags in two maps keyed by animal kind, which the SetStandIn functions
 * fill and the queries read. Lifecycle and announce calls only leave a record, and
 * FindAnimalByName answers null for any name. ResetStandIn has to empty both maps, or one test's
 * animals would show up in the next.
 */
#include "AnimalManager.h"

#include "StandInRecord.h"

#include <array>
#include <map>
#include <string>

namespace {
std::map<std::string, std::array<float, 3>> g_animals;
std::map<std::string, bool> g_held;
}

void AnimalManager::Initialise()
{
    standins::Record("AnimalManager::Initialise");
}

void AnimalManager::Deinitialise()
{
    standins::Record("AnimalManager::Deinitialise");
}

void* AnimalManager::FindAnimalByName([[maybe_unused]] const char* resourceName)
{
    standins::RecordF("AnimalManager::FindAnimalByName", "%s", resourceName);
    return nullptr;
}

void AnimalManager::AnnounceResource([[maybe_unused]] void* animal, [[maybe_unused]] bool skipAction)
{
    standins::RecordF("AnimalManager::AnnounceResource", "%d", skipAction ? 1 : 0);
}

bool AnimalManager::GetAnimalPosition(const char* kind, float outPosition[3])
{
    // A null kind takes the end iterator, so it answers false like an unknown kind and never
    // reaches the std::string key.
    const auto it = kind ? g_animals.find(kind) : g_animals.end();
    if (it == g_animals.end())
        return false;
    for (int i = 0; i < 3; ++i)
        outPosition[i] = it->second[i];
    return true;
}

void AnimalManager::SetStandInAnimal(const char* kind, const float position[3])
{
    g_animals[kind] = {position[0], position[1], position[2]};
}

bool AnimalManager::IsAnimalHeld(const char* kind)
{
    const auto it = kind ? g_held.find(kind) : g_held.end();
    // The flag alone is not enough: "Chicken" marked held but never placed still answers false.
    return it != g_held.end() && it->second && g_animals.count(kind) != 0;
}

void AnimalManager::SetStandInAnimalHeld(const char* kind, bool held)
{
    g_held[kind] = held;
}

void AnimalManager::ResetStandIn()
{
    g_animals.clear();
    g_held.clear();
}
