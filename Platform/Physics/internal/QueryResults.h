#pragma once

// Private to PlatformPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformPhysics
#error "an internal header of PlatformPhysics: include its public headers instead"
#endif

#include "platform/physics/Queries.h"

#include <span>
#include <vector>

namespace platform::physics {

struct QueryCandidate
{
    QueryHit hit;
    HitType type = HitType::Block;
};

// The closest candidate, touches counting as blocks.
bool pickClosest(std::span<const QueryCandidate> candidates, QueryHit& outHit);
// Touches nearer than the closest block sorted by distance, then the block;
// -1 when out is too small, which then holds the nearest that fit.
int32_t assembleMultiple(std::span<const QueryCandidate> candidates, std::span<QueryHit> out, bool& outBlockingHit);

} // namespace platform::physics
