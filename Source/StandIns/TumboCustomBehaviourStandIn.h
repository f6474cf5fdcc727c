#pragma once

// The Tumbo's custom behaviours as the callers that cannot reach the
// character see them: each call records itself (StandInRecord.h) and, once
// the program has installed the way to the player's own custom behaviour,
// also asks it. The change that lets those callers reach the character
// deletes this file.

#include <cstdint>

namespace TumboCustomBehaviourStandIn {
// The player's custom behaviour (animation index, delay in seconds, check).
using PlayAnimationFn = void (*)(int32_t animation, float delay, int32_t check);
void SetForwarding(PlayAnimationFn playAnimation);
void PlayAnimation(int32_t animation, int32_t a, int32_t b);
} // namespace TumboCustomBehaviourStandIn
