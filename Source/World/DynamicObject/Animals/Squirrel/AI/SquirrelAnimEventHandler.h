#pragma once

// The squirrel network's cache (network type 5): binds the squirrel's
// identifiers, marks the nodes whose appearance tells the squirrel's states
// that an animation began or ended (30 flags), and caches how far and how
// long the run and run-to-idle clips carry the squirrel (3 trajectory
// samples). Before every flag write the node id is checked: an id the
// binding left unresolved (0xFFFF), or one at or past the definition's node
// count, is skipped and listed, so a network lacking a flagged node loses
// that flag and nothing else; the list is logged once per load.

#include "AnimNetworkCache.h"

#include <cstdint>
#include <string>
#include <vector>

class SquirrelAnimEventHandler final : public AnimNetworkCache {
public:
    static constexpr uint32_t kNodeCount = 117;
    static constexpr uint32_t kFlagCount = 30;
    // Trajectory samples: the whole run cycle, the run between its duration
    // events 0 and 1, the run to idle between its events 1 and 2.
    enum Sample : uint32_t {
        kRunCycleSample = 0,
        kRunSample = 1,
        kRunToIdleSample = 2,
        kSampleCount = 3,
    };
    // The node flags, by index.
    enum Flag : uint32_t {
        kBounceBegin = 0,
        kBounceEnd,
        kBoxBegin,
        kBoxEnd,
        kConfusedBegin,
        kConfusedEnd,
        kCurlBegin,
        kCurlEnd,
        kDeflectBegin,
        kDeflectEnd,
        kHopBegin,
        kHopEnd,
        kIdle,
        kIdleVariation,
        kOfferItemBegin,
        kOfferItemEnd,
        kPaceBegin,
        kPaceEnd,
        kPokedBegin,
        kPokedEnd,
        kRideChickenBegin,
        kRideChickenEnd,
        kSleepBegin,
        kSleepEnd,
        kTurnLeftBegin,
        kTurnLeftEnd,
        kTurnRightBegin,
        kTurnRightEnd,
        kUnCurlBegin,
        kUnCurlEnd,
    };

    // For the network-type manager's factory table.
    static AnimNetworkCache* Create();

    uint32_t GetNumNodeFlagSets() const override { return kNodeCount; }
    uint32_t GetNumJointSamples() const override { return kSampleCount; }
    uint32_t GetNumFlags() const override { return kFlagCount; }
    // "BounceBegin" ... "UnCurlEnd"; "" past the table.
    const char* GetFlagName(uint32_t flag) const override;
    const char* GetEventTrackName(uint32_t index) const override;
    // The node path that carries a flag; "" past the table.
    static const char* GetFlagNodePath(uint32_t flag);

    // The length of a sample's position change over all four components,
    // and its time; 0 for a sample out of range.
    float GetSampleDistance(uint32_t sample) const;
    float GetSampleTime(uint32_t sample) const;

    // The node paths whose flags were skipped at the last load.
    const std::vector<std::string>& GetSkippedNodePaths() const { return m_skipped; }

protected:
    void OnInitialise() override;
    void OnRelease() override {}

private:
    std::vector<std::string> m_skipped;
};
