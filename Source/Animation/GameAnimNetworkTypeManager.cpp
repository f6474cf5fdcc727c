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



struct TypeEntry
{
    const char* folder;
    const char* file;
    BoundNetworkCacheSettings bound; // unused for the main character
    void (*unbind)();
};

const TypeEntry kTypes[GameAnimNetworkTypeManager::kTypeCount] = {
    {"Media/RuntimeNetwork/BumbloTumbo/", "BumbloTumbo.qmb", {}, UnbindMain},
    {"Media/RuntimeNetwork/Sandbag/", "Sandbag.qmb", {"Sandbag", BindSandbag, 20, 0, 0}, UnbindSandbag},
    {"Media/RuntimeNetwork/CherryTree/", "CherryTree.qmb", {"CherryTree", BindCherryTree, 7, 0, 0},
     UnbindCherryTree},
    {"Media/RuntimeNetwork/Trampoline/", "Trampoline.qmb", {"Trampoline", BindTrampoline, 30, 0, 0},
     UnbindTrampoline},
    {"Media/RuntimeNetwork/Chicken/", "Chicken.qmb", {"Chicken", BindChicken, 82, 5, 27}, UnbindChicken},
    {"Media/RuntimeNetwork/Squirrel/", "Squirrel.qmb", {"Squirrel", BindSquirrel, 117, 3, 30}, UnbindSquirrel},
    {"Media/RuntimeNetwork/BumbloTumboNIS/", "BumbloTumboNIS.qmb",
     {"BumbloTumboNIS", BindBumbloTumboNIS, 18, 0, 0}, UnbindBumbloTumboNIS},
    {"Media/RuntimeNetwork/Mentor/", "Mentor.qmb", {"Mentor", BindMentor, 18, 0, 0}, UnbindMentor},
    {"Media/RuntimeNetwork/BallGun/", "BallGun.qmb", {"BallGun", BindBallGun, 34, 2, 0}, UnbindBallGun},
    {"Media/RuntimeNetwork/Belt/", "Belt.qmb", {"Belt", BindBelt, 10, 0, 0}, UnbindBelt},
    {"Media/RuntimeNetwork/Chest_001/", "Chest_001.qmb", {"Chest001", BindChest001, 2, 0, 0}, UnbindChest001},
    {"Media/RuntimeNetwork/Chest_002/", "Chest_002.qmb", {"Chest002", BindChest002, 2, 0, 0}, UnbindChest002},
    {"Media/RuntimeNetwork/Chest_003/", "Chest_003.qmb", {"Chest003", BindChest003, 2, 0, 0}, UnbindChest003},
    {"Media/RuntimeNetwork/Chest_004/", "Chest_004.qmb", {"Chest004", BindChest004, 2, 0, 0}, UnbindChest004},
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
    if (m_factories[type])
        return m_factories[type]();
    if (type == kMainCharacter)
        return new TumboNetworkCache();
    return new BoundNetworkCache(kTypes[type].bound);
}

void GameAnimNetworkTypeManager::SetCacheFactory(int32_t type, CacheFactory factory)
{
    if (ValidType(type))
        m_factories[type] = factory;
}

void GameAnimNetworkTypeManager::UnbindAll()
{
    for (const TypeEntry& entry : kTypes)
        entry.unbind();
}

GameAnimNetworkTypeManager& GameAnimNetworkTypeManager::Get()
{
    static GameAnimNetworkTypeManager manager;
    return manager;
}
