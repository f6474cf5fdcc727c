#include "internal/QueryResults.h"

#include <algorithm>

namespace platform::physics {

bool pickClosest(std::span<const QueryCandidate> candidates, QueryHit& outHit)
{
    const QueryCandidate* best = nullptr;
    for (const QueryCandidate& c : candidates)
        if (!best || c.hit.distance < best->hit.distance)
            best = &c;
    if (best)
        outHit = best->hit;
    return best != nullptr;
}

int32_t assembleMultiple(std::span<const QueryCandidate> candidates, std::span<QueryHit> out, bool& outBlockingHit)
{
    const QueryCandidate* block = nullptr;
    for (const QueryCandidate& c : candidates)
        if (c.type == HitType::Block && (!block || c.hit.distance < block->hit.distance))
            block = &c;
    outBlockingHit = block != nullptr;
    std::vector<const QueryCandidate*> touches;
    for (const QueryCandidate& c : candidates)
        if (c.type == HitType::Touch && (!block || c.hit.distance < block->hit.distance))
            touches.push_back(&c);
    std::stable_sort(touches.begin(), touches.end(),
                     [](const QueryCandidate* a, const QueryCandidate* b) { return a->hit.distance < b->hit.distance; });
    const size_t total = touches.size() + (block ? 1 : 0);
    if (total > out.size())
        return -1;
    size_t n = 0;
    for (const QueryCandidate* t : touches)
        out[n++] = t->hit;
    if (block)
        out[n++] = block->hit;
    return static_cast<int32_t>(n);
}

} // namespace platform::physics
