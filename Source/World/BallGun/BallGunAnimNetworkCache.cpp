/*
 * Binds the ball gun's identifiers to a loaded network definition, then uses them to sample the
 * root motion and clip lengths of two animations.
 */
#include "BallGun/BallGunAnimNetworkCache.h"

#include "AnimNetworkIdsBallGun.h"

#include "KR/NetworkDef.h"

void BallGunAnimNetworkCache::OnInitialise()
{
    // Cleared before the early return, so losing the definition also drops the durations of an
    // earlier one.
    m_boredDuration = m_cheekyDuration = 0.0f;
    const KR::NetworkDef* definition = GetNetworkDef();
    if (!definition) {
        AnimNetworkIds::UnbindBallGun();
        return;
    }
    AnimNetworkIds::BindBallGun(*definition);
    // Read after the bind above, which must come first.
    const uint32_t bored = AnimNetworkIds::BallGunNode_Bored__70003_BallGun_Bored__70003_BallGun_Bored;
    const uint32_t cheeky = AnimNetworkIds::BallGunNode_Cheeky__70002_BallGun_Cheeky__70002_BallGun_Cheeky;
    // A clip without the two events leaves its entry as sampled so far.
    CacheTrajectoryDeltaBetweenEvents(kBoredSample, bored, 0, 0, 0, 1, 0);
    CacheTrajectoryDeltaBetweenEvents(kCheekySample, cheeky, 0, 0, 0, 1, 0);
    m_boredDuration = GetNodeClipDuration(bored);
    m_cheekyDuration = GetNodeClipDuration(cheeky);
}
