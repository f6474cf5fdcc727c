#pragma once

// The chicken network's cache (network type 4): the animals' shared cache
// over the chicken's tables: 27 node flags that tell the chicken's states
// that an animation began or ended, and 5 trajectory samples of how far and
// how long the walk, run, walk-to-idle and squirrel-ride clips carry it.

#include "AI/AnimalAnimEventHandler.h"

#include <cstdint>

class ChickenAnimEventHandler final : public AnimalAnimEventHandler {
public:
    static constexpr uint32_t kNodeCount = 82;
    static constexpr uint32_t kFlagCount = 27;
    // Trajectory samples: the run and the squirrel ride between their first
    // two duration events, the whole walk cycle, the walk and the walk to
    // idle between their duration events.
    enum Sample : uint32_t {
        kRunSample = 0,
        kSquirrelRideSample = 1,
        kWalkCycleSample = 2,
        kWalkSample = 3,
        kWalkToIdleSample = 4,
        kSampleCount = 5,
    };
    // The node flags, by index.
    enum Flag : uint32_t {
        kConfusedBegin = 0,
        kConfusedEnd,
        kCurlBegin,
        kCurlEnd,
        kFlyAttemptBegin,
        kFlyAttemptEnd,
        kHopBegin,
        kHopEnd,
        kIdle,
        kPaceBegin,
        kPaceEnd,
        kPeckBegin,
        kPeckEnd,
        kPhotoBombBegin,
        kPhotoBombEnd,
        kPokedBegin,
        kPokedEnd,
        kSleepBegin,
        kSleepEnd,
        kSquirrelRideBegin,
        kSquirrelRideEnd,
        kTurnLeftBegin,
        kTurnLeftEnd,
        kTurnRightBegin,
        kTurnRightEnd,
        kUnCurlBegin,
        kUnCurlEnd,
    };

    // The chicken's tables.
    static const Species& GetSpecies();
    ChickenAnimEventHandler() : AnimalAnimEventHandler(GetSpecies()) {}
    // For the network-type manager's factory table.
    static AnimNetworkCache* Create();
};
