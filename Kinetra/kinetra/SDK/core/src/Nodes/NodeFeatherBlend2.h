#pragma once

// The FeatherBlend2 node's queuing functions: two children blended like
// Blend2, each channel by the node's blend weight (semantic 25, kept by the
// Blend2 connection updates) times that channel's bone weight from the
// definition (semantic 33, one array per animation set). The trajectory tasks
// also take the rig of the network's root node for the animation set, for its
// trajectory bone. The Opt forms pass child 0 through when the blend weight is
// below 1e-4 (never at the upper end, whatever the mode).

#include "Nodes/NodeBlend2.h"

#include <span>

namespace KR {

// The FeatherBlend2 and FeatherBlend2Opt queuing functions by registered name.
std::span<const NamedQueuingFn> featherBlend2QueuingFns();

} // namespace KR
