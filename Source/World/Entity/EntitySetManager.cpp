/*
 * Holds the sets in one process-wide list that Load fills from parsed JSON and the lookups scan
 * from the front. Initialise only reads the file and hands its root to Load, which appends, so
 * loading twice without Deinitialise between lists every entry twice. Each set is its own
 * allocation: a pointer from FindSet or GetSet survives later appends, but not Deinitialise.
 */
#include "Entity/EntitySetManager.h"

#include "JsonHelpers.h"

#include "TavJSON.h"

#include <cstring>

namespace {

std::vector<std::unique_ptr<EntitySet>>& Sets()
{
    // Built on the first call, so it does not depend on the order of static initialisation.
    static std::vector<std::unique_ptr<EntitySet>> sets;
    return sets;
}

} // namespace

void EntitySetManager::Initialise(const char* path)
{
    TavJSON file;
    if (!JsonHelpers::LoadFile(path, &file, 0, "No Sets array in the sets list file?"))
        return;
    Load(file.GetRoot());
}

void EntitySetManager::Load(const TavJSONValue* root)
{
    const TavJSONValue* sets = nullptr;
    if (!JsonHelpers::GetArray(root, "Sets", &sets))
        return;
    for (size_t i = 0; i < sets->count; ++i) {
        auto set = std::make_unique<EntitySet>();
        JsonHelpers::GetString(sets->values[i], "SCENE_PATH", &set->scenePath);
        JsonHelpers::GetString(sets->values[i], "SHOPPING_DATA", &set->id);
        Sets().push_back(std::move(set));
    }
}

void EntitySetManager::Deinitialise()
{
    std::vector<std::unique_ptr<EntitySet>>& sets = Sets();
    for (std::unique_ptr<EntitySet>& set : sets)
        set.reset();
    sets.clear();
    // Clearing keeps the vector's capacity; this asks for that storage back too.
    sets.shrink_to_fit();
}

const EntitySet* EntitySetManager::FindSet(const char* id)
{
    if (!id)
        return nullptr;
    for (const std::unique_ptr<EntitySet>& set : Sets()) {
        if (std::strcmp(set->id.CStr(), id) == 0)
            return set.get();
    }
    return nullptr;
}

int32_t EntitySetManager::GetCount()
{
    return static_cast<int32_t>(Sets().size());
}

const EntitySet* EntitySetManager::GetSet(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return Sets()[static_cast<size_t>(index)].get();
}
