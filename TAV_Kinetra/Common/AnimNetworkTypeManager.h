#pragma once

// The game's table of animation-network types: how many there are, where each
// type's bundle lives, and the cache class of each. The engine's bundle loader
// and clip loader read it; the game implements it (one type per character
// kind, the player character's first).

#include <cstdint>

class AnimNetworkCache;

class AnimNetworkTypeManager {
public:
    virtual ~AnimNetworkTypeManager() = default;
    virtual int32_t GetNumTypes() const = 0;
    // The type's folder, ending in '/' (such as "Media/RuntimeNetwork/BumbloTumbo/").
    virtual const char* GetFolder(int32_t type) const = 0;
    // The bundle's file name inside the folder (such as "BumbloTumbo.qmb").
    virtual const char* GetBundleFileName(int32_t type) const = 0;
    // A new cache of the type's class; the definition that asked owns it
    // (deleted with delete). Null: the type has no cache.
    virtual AnimNetworkCache* CreateAnimNetworkCache(int32_t type) = 0;
};
