#pragma once

// The squirrel network's cache (network type 5): the animals' shared cache
// over the squirrel's tables: 30 node flags that tell the squirrel's states
// that an animation began or ended, and 3 trajectory samples of how far and
// how long the run and run-to-idle clips carry it.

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
