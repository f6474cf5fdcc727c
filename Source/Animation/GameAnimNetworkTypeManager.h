#pragma once

// The game's fourteen animation-network types: where each type's bundle
// lies and which cache it gets. The program's one manager is handed to the
// engine's bundle loader in the "Initialise Game" state (after the training
// objects and deflect data are loaded, before the world is populated); the
// loader asks for the types in index order, so the main character's cache
// (type 0) is built first.
//
//   #  type                folder under Media/RuntimeNetwork/  cache
//   0  main character      BumbloTumbo/BumbloTumbo.qmb         TumboNetworkCache
//   1  punch bag           Sandbag/Sandbag.qmb                 bound, 20 nodes
//   2  cherry tree         CherryTree/CherryTree.qmb           bound, 7 nodes
//   3  trampoline          Trampoline/Trampoline.qmb           bound, 30 nodes
//   4  chicken             Chicken/Chicken.qmb                 the animals' (82 nodes, 5 samples, 27 flags)
//   5  squirrel            Squirrel/Squirrel.qmb               the animals' (117 nodes, 3 samples, 30 flags)
//   6  cut-scene character BumbloTumboNIS/BumbloTumboNIS.qmb   bound, 18 nodes
//   7  mentor              Mentor/Mentor.qmb                   bound, 18 nodes
//   8  ball gun            BallGun/BallGun.qmb                 the ball gun's (34 nodes, 2 samples)
//   9  belt                Belt/Belt.qmb                       bound, 10 nodes
//  10-13 chests 1-4        Chest_00N/Chest_00N.qmb             bound, 2 nodes
//
// The chicken's, squirrel's and ball gun's caches belong to systems above
// this library: each installs its factory (SetCacheFactory); until then the
// type gets a bound cache with that type's counts.

#include "AnimNetworkTypeManager.h"

#include <cstdint>

class GameAnimNetworkTypeManager final : public AnimNetworkTypeManager {
public:
    enum Type : int32_t {
        kMainCharacter = 0,
        kPunchBag = 1,
        kCherryTree = 2,
        kTrampoline = 3,
        kChicken = 4,
        kSquirrel = 5,
        kCutSceneCharacter = 6,
        kMentor = 7,
        kBallGun = 8,
        kBelt = 9,
        kChest1 = 10,
        kChest2 = 11,
        kChest3 = 12,
        kChest4 = 13,
        kTypeCount = 14,
    };

    using CacheFactory = AnimNetworkCache* (*)();

    int32_t GetNumTypes() const override { return kTypeCount; }
    // The table's strings; "" for a type outside 0-13.
    const char* GetFolder(int32_t type) const override;
    const char* GetBundleFileName(int32_t type) const override;
    // A new cache of the type's class (the caller owns it, freed with
    // delete); null for a type outside 0-13.
    AnimNetworkCache* CreateAnimNetworkCache(int32_t type) override;

    // Replaces the type's cache class (null restores the default). For the
    // systems whose caches live above this library: the chicken, the
    // squirrel and the ball gun.
    void SetCacheFactory(int32_t type, CacheFactory factory);

    // Resets every type's identifiers to missing (requests -1, nodes
    // 0xFFFF). Called before the manager is handed to the loader, so a type
    // whose bundle or animations fail to load reads as missing rather than
    // as node 0 or a previous run's binding, and every binding starts from
    // reset.
    void UnbindAll();

private:
    CacheFactory m_factories[kTypeCount] = {};
};
