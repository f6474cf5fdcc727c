#pragma once

// The squirrel network's cache (network type 5): binds the squirrel's
// identifiers, marks the nodes whose appearance tells the squirrel's states
// that an animation began or ended (30 flags), and caches how far and how
// long the run and run-to-idle clips carry the squirrel (3 trajectory
// samples). Before every flag write the node id is checked: an id the
// binding left unresolved (0xFFFF), or one at or past the definition's node
// count, is skipped and listed, so a network lacking a flagged node loses
// that flag and nothing else; the list is logged once per load.

#include "AI/AnimalAnimEventHandler.h"

#include <cstdint>

class SquirrelAnimEventHandler final : public AnimalAnimEventHandler {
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

    // The squirrel's tables.
    static const Species& GetSpecies();
    SquirrelAnimEventHandler() : AnimalAnimEventHandler(GetSpecies()) {}
    // For the network-type manager's factory table.
    static AnimNetworkCache* Create();
    // The node path that carries a flag; "" past the table.
    static const char* GetFlagNodePath(uint32_t flag);
};
