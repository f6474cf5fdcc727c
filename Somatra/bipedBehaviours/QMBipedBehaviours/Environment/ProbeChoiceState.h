#pragma once

#include <cstdint>

namespace QMBipedBehaviours {

// What the probe choice remembers outside the stored blocks (the module
// holds it): the object the last trajectory probe went for (a re-probe of it
// waits, its hit time counting one and a half times) and how many random
// probes were asked for.
struct ProbeChoiceState
{
    uint64_t lastProbedShape = 0;
    bool hasLastProbed = false;
    uint32_t randomProbeCount = 0;
};

} // namespace QMBipedBehaviours
