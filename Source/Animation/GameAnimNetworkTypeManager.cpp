/*
 * Maps a network type's index to the place of its bundle and to a new cache, all from one constant
 * table whose rows follow the order of the Type enum. Lookups check the index first and answer an
 * empty string or null when it is out of range. A cache comes from an installed factory if there
 * is one, otherwise from the built-in choice, so a factory has to be set before the loader asks
 * for that type. Resetting the identifiers walks the same table and touches no cache.
 */
#include "GameAnimNetworkTypeManager.h"

#include "AnimNetworkIdsBallGun.h"
#include "AnimNetworkIdsBelt.h"
#include "AnimNetworkIdsBumbloTumboNIS.h"
#include "AnimNetworkIdsCherryTree.h"
#include "AnimNetworkIdsChest001.h"
#include "AnimNetworkIdsChest002.h"
#include "AnimNetworkIdsChest003.h"
#include "AnimNetworkIdsChest004.h"
#include "AnimNetworkIdsChicken.h"
#include "AnimNetworkIdsMain.h"
#include "AnimNetworkIdsMentor.h"
#include "AnimNetworkIdsSandbag.h"
#include "AnimNetworkIdsSquirrel.h"
#include "AnimNetworkIdsTrampoline.h"
#include "BoundNetworkCache.h"
#include "TumboNetworkCache.h"

#include <new>

using namespace AnimNetworkIds;

namespace {



// One row per type. BoundNetworkCache keeps its own copy of the settings, and unbind is called
// without a null check, so a row must supply it.
struct TypeEntry
{
    const char* folder;
    const char* file;
    BoundNetworkCacheSettings bound; // unused for the main character
    void (*unbind)();
};

// Indexed directly by type, so a row's position is its type number: the ball gun must stay at
// index 8. A surplus row fails to compile, but a missing one would be filled with null pointers,
// which UnbindAll would call.
const TypeEntry kTypes[GameAnimNetworkTypeManager::kTypeCount] = {
    {"Media/RuntimeNetwork/BumbloTumbo/", "BumbloTumbo.qmb",
     {}, UnbindMain},
    {"Media/RuntimeNetwork/Sandbag/", "Sandbag.qmb",
     {.network = "Sandbag", .bind = BindSandbag, .nodeCount = 20}, UnbindSandbag},
    {"Media/RuntimeNetwork/CherryTree/", "CherryTree.qmb",
     {.network = "CherryTree", .bind = BindCherryTree, .nodeCount = 7}, UnbindCherryTree},
    {"Media/RuntimeNetwork/Trampoline/", "Trampoline.qmb",
     {.network = "Trampoline", .bind = BindTrampoline, .nodeCount = 30}, UnbindTrampoline},
    {"Media/RuntimeNetwork/Chicken/", "Chicken.qmb",
     {.network = "Chicken", .bind = BindChicken, .nodeCount = 82, .sampleCount = 5, .flagCount = 27}, UnbindChicken},
    {"Media/RuntimeNetwork/Squirrel/", "Squirrel.qmb",
     {.network = "Squirrel", .bind = BindSquirrel, .nodeCount = 117, .sampleCount = 3, .flagCount = 30},
     UnbindSquirrel},
    {"Media/RuntimeNetwork/BumbloTumboNIS/", "BumbloTumboNIS.qmb",
     {.network = "BumbloTumboNIS", .bind = BindBumbloTumboNIS, .nodeCount = 18}, UnbindBumbloTumboNIS},
    {"Media/RuntimeNetwork/Mentor/", "Mentor.qmb",
     {.network = "Mentor", .bind = BindMentor, .nodeCount = 18}, UnbindMentor},
    {"Media/RuntimeNetwork/BallGun/", "BallGun.qmb",
     {.network = "BallGun", .bind = BindBallGun, .nodeCount = 34, .sampleCount = 2}, UnbindBallGun},
    {"Media/RuntimeNetwork/Belt/", "Belt.qmb",
     {.network = "Belt", .bind = BindBelt, .nodeCount = 10}, UnbindBelt},
    {"Media/RuntimeNetwork/Chest_001/", "Chest_001.qmb",
     {.network = "Chest001", .bind = BindChest001, .nodeCount = 2}, UnbindChest001},
    {"Media/RuntimeNetwork/Chest_002/", "Chest_002.qmb",
     {.network = "Chest002", .bind = BindChest002, .nodeCount = 2}, UnbindChest002},
    {"Media/RuntimeNetwork/Chest_003/", "Chest_003.qmb",
     {.network = "Chest003", .bind = BindChest003, .nodeCount = 2}, UnbindChest003},
    {"Media/RuntimeNetwork/Chest_004/", "Chest_004.qmb",
     {.network = "Chest004", .bind = BindChest004, .nodeCount = 2}, UnbindChest004},
};

bool ValidType(int32_t type)
{
    return type >= 0 && type < GameAnimNetworkTypeManager::kTypeCount;
}

} // namespace

const char* GameAnimNetworkTypeManager::GetFolder(int32_t type) const
{
    return ValidType(type) ? kTypes[type].folder : "";
}

const char* GameAnimNetworkTypeManager::GetBundleFileName(int32_t type) const
{
    return ValidType(type) ? kTypes[type].file : "";
}

AnimNetworkCache* GameAnimNetworkTypeManager::CreateAnimNetworkCache(int32_t type)
{
    if (!ValidType(type))
        return nullptr;
    // An installed factory wins over both defaults below, the main character's included.
    if (m_factories[type])
        return m_factories[type]();
    // Row 0 has empty settings, so the main character must branch off here; a BoundNetworkCache
    // built from them would bind nothing and report zero counts.
    if (type == kMainCharacter)
        return new TumboNetworkCache();
    return new BoundNetworkCache(kTypes[type].bound);
}

void GameAnimNetworkTypeManager::SetCacheFactory(int32_t type, CacheFactory factory)
{
    // Affects only caches created afterwards; an index out of range is ignored.
    if (ValidType(type))
        m_factories[type] = factory;
}

void GameAnimNetworkTypeManager::UnbindAll()
{
    // Goes by the table, so types with an installed factory are reset as well.
    for (const TypeEntry& entry : kTypes)
        entry.unbind();
}
