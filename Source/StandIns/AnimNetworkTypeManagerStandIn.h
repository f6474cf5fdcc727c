#pragma once

// Stand-in for the game's network-type manager until the character's body
// brings the game's network types: one type, the player character's
// ("Media/RuntimeNetwork/BumbloTumbo/BumbloTumbo.qmb"), whose cache sets no
// flags and takes no samples. The change that builds the real manager
// deletes this file.

#include "AnimNetworkTypeManager.h"

class AnimNetworkTypeManagerStandIn final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override;
    const char* GetFolder(int32_t type) const override;
    const char* GetBundleFileName(int32_t type) const override;
    AnimNetworkCache* CreateAnimNetworkCache(int32_t type) override;

    // The program's one instance.
    static AnimNetworkTypeManagerStandIn& Get();
};
