#pragma once

#include "platform/physics/Queries.h"

#include <cstdint>

namespace QMBipedBehaviours {

inline constexpr uint32_t kMaxSceneProbeHits = 500;

// Working memory for one query, kept between steps so that probing never
// allocates.
struct SceneProbeScratch
{
    platform::physics::QueryHit hits[kMaxSceneProbeHits];
    struct Candidate
    {
        float score;
        uint32_t hit;
    } candidates[kMaxSceneProbeHits];
};

} // namespace QMBipedBehaviours
