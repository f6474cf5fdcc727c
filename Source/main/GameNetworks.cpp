#include "GameNetworks.h"
#include "GameSystemOrder.h"

#include "AnimNetworkInstance.h"
#include "AnimRegistry.h"
#include "BallGun/BallGunAnimNetworkCache.h"
#include "Chicken/AI/ChickenAnimEventHandler.h"
#include "Squirrel/AI/SquirrelAnimEventHandler.h"
#include "GameAnimNetworkTypeManager.h"
#include "GameWorld.h"
#include "PhysXUtils.h"
#include "PhysicsFilter.h"
#include "Character.h"
#include "SomatraPool.h"
#include "TavDebug.h"
#include "TavKinetra.h"

#include <cstdio>
#include <cstdlib>

namespace GameNetworks {

namespace {

AnimNetworkCache* CreateBallGunCache()
{
    return new BallGunAnimNetworkCache();
}

} // namespace

void CreatePhysicsScene()
{
    // The game's own collision rules: which shape pairs collide and are
    // reported, and how the body's contacts are eased while the solver runs.
    TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
}

void LoadGameNetworkDefinitions(GameAnimNetworkTypeManager& types)
{
    // Every type's identifiers start from reset, so a type whose bundle
    // fails to load reads as missing, never as a previous run's binding.
    types.UnbindAll();
    // The chicken's states read their flags and samples from its own cache.
    types.SetCacheFactory(GameAnimNetworkTypeManager::kChicken, ChickenAnimEventHandler::Create);
    types.SetCacheFactory(GameAnimNetworkTypeManager::kSquirrel, SquirrelAnimEventHandler::Create);
    // The ball gun's idle plays its bored and cheeky clips for their length,
    // which its own cache reads.
    types.SetCacheFactory(GameAnimNetworkTypeManager::kBallGun, CreateBallGunCache);
    LoadNetworkDefinitions(types);
}

void LoadNetworkDefinitions(AnimNetworkTypeManager& types)
{
    // Failures of other types are reported by the loader; the game goes on
    // without them. A quit during the loading ends it between two bundles;
    // the game is then released, never started, and may lack any of them.
    const std::atomic<bool>& stop = GameSystemOrder::LoadingStopRequest();
    TavKinetra::LoadNetworkDefinitions(types, &stop);
    if (stop.load(std::memory_order_acquire))
        return;
    if (types.GetNumTypes() < 1 || !TavKinetra::GetNetworkDefinition(0)) {
        std::fprintf(stderr,
                     "error: The player character's network bundle <%s%s> is missing or failed to load; the game "
                     "cannot start.\n",
                     types.GetNumTypes() > 0 ? types.GetFolder(0) : "", types.GetNumTypes() > 0 ? types.GetBundleFileName(0) : "");
        std::fflush(stderr);
        std::abort();
    }
    for (const TavKinetra::NetworkDefinitionEntry& entry : TavKinetra::GetNetworkDefinitions())
        if (entry.definition)
            TavDebug::Printf("Network type %d (%s): %u nodes\n", entry.typeIndex,
                             types.GetBundleFileName(entry.typeIndex),
                             entry.definition->GetNodeCount());
    TavDebug::Printf("Animation clips loaded: %u\n", TavKinetra::GetAnimRegistry().GetCount());
}

void UnloadNetworkDefinitions()
{
    TavKinetra::UnloadNetworkDefinitions();
}

void InitialiseBehaviourPool(int32_t count)
{
    AnimNetworkDef* player = TavKinetra::GetNetworkDefinition(0);
    if (!player || !PhysXUtils::GetKinetraScene())
        return;
    SomatraPool::Initialise(PhysXUtils::GetKinetraScene(), player, player->GetCharacterDef(), OnNetworkStateChange,
                            count);
}

void ShutdownBehaviourPool()
{
    AnimNetworkDef* player = TavKinetra::GetNetworkDefinition(0);
    SomatraPool::Shutdown(player ? player->GetCharacterDef() : nullptr);
}

void OnNetworkStateChange(KR::Network* network)
{
    Character* player = GameWorld::GetPlayerCharacter();
    if (player && player->GetNetworkInstance() && player->GetNetworkInstance()->GetNetwork() == network)
        player->RefreshNodeFlags();
}

} // namespace GameNetworks
