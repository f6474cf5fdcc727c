/*
 * Describes a single network type, with the same folder, bundle and empty cache whatever index is
 * passed.
 */
#include "AnimNetworkTypeManagerStandIn.h"

#include "AnimNetworkCache.h"

#include "KR/NetworkDef.h"

namespace {

// One flag set per node, none set; no joint samples.
class EmptyCache final : public AnimNetworkCache {
public:
    uint32_t GetNumNodeFlagSets() const override
    {
        // Without a network definition the count is 0.
        return GetNetworkDef() ? GetNetworkDef()->getNumNodeDefs() : 0;
    }
    uint32_t GetNumJointSamples() const override { return 0; }
    uint32_t GetNumFlags() const override { return 0; }

protected:
    void OnInitialise() override {}
    void OnRelease() override {}
};

} // namespace

int32_t AnimNetworkTypeManagerStandIn::GetNumTypes() const
{
    return 1;
}

const char* AnimNetworkTypeManagerStandIn::GetFolder(int32_t) const
{
    return "Media/RuntimeNetwork/BumbloTumbo/";
}

const char* AnimNetworkTypeManagerStandIn::GetBundleFileName(int32_t) const
{
    return "BumbloTumbo.qmb";
}

AnimNetworkCache* AnimNetworkTypeManagerStandIn::CreateAnimNetworkCache(int32_t)
{
    // Every call makes a new cache, and nothing here keeps or deletes it.
    return new EmptyCache();
}

AnimNetworkTypeManagerStandIn& AnimNetworkTypeManagerStandIn::Get()
{
    // Built on the first call and shared by all callers until the program ends.
    static AnimNetworkTypeManagerStandIn instance;
    return instance;
}
