/*
 * Records each animation request and then hands it to an installed function, if there is one.
 * Until SetForwarding is called, requests are only recorded.
 */
#include "TumboCustomBehaviourStandIn.h"

#include "StandInRecord.h"

namespace {
TumboCustomBehaviourStandIn::PlayAnimationFn g_playAnimation = nullptr;
} // namespace

void TumboCustomBehaviourStandIn::SetForwarding(PlayAnimationFn playAnimation)
{
    // Replaces the earlier function; null stops the forwarding.
    g_playAnimation = playAnimation;
}

void TumboCustomBehaviourStandIn::PlayAnimation(int32_t animation, int32_t a, int32_t b)
{
    // Recorded under the name TumboCustomBehaviour uses, so the record reads the same whichever of
    // the two was called.
    standins::RecordF("TumboCustomBehaviour::PlayAnimation", "%d,%d,%d", animation, a, b);
    if (g_playAnimation)
        g_playAnimation(animation, static_cast<float>(a), b);
}
