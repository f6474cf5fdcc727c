#pragma once

// The cache of a network type whose set-up only binds the network's
// identifiers (the punch bag, cherry tree, trampoline, cut-scene character,
// mentor, belt and the four chests): one empty flag set per node of the
// type's name table, and the sample and flag counts its settings give (0 for
// these; the chicken, squirrel and ball gun use the same class with their
// own counts until their systems install caches of their own). Binding
// happens in Initialise; Release does nothing.

#include "AnimNetworkBinding.h"
#include "AnimNetworkCache.h"

#include <cstdint>

struct BoundNetworkCacheSettings
{
    const char* network = "";                                      // for the log
    AnimNetworkIds::AnimBindResult (*bind)(const KR::NetworkDef&) = nullptr;
    uint32_t nodeCount = 0;   // flag sets: the type's node table length
    uint32_t sampleCount = 0;
    uint32_t flagCount = 0;
};

class BoundNetworkCache : public AnimNetworkCache {
public:
    explicit BoundNetworkCache(const BoundNetworkCacheSettings& settings) : m_settings(settings) {}

    uint32_t GetNumNodeFlagSets() const override { return m_settings.nodeCount; }
    uint32_t GetNumJointSamples() const override { return m_settings.sampleCount; }
    uint32_t GetNumFlags() const override { return m_settings.flagCount; }

    const BoundNetworkCacheSettings& GetSettings() const { return m_settings; }
    // What the last binding found (empty before Initialise).
    const AnimNetworkIds::AnimBindResult& GetBindResult() const { return m_bindResult; }

protected:
    void OnInitialise() override;
    void OnRelease() override {}

private:
    BoundNetworkCacheSettings m_settings;
    AnimNetworkIds::AnimBindResult m_bindResult;
};
