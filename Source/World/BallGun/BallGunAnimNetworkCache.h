#pragma once

// The ball gun's network cache (network type 8, "Media/RuntimeNetwork/
// BallGun/BallGun.qmb"): made by the network-type manager, initialised when
// the type's definition loads. It binds the ball gun's identifiers and
// caches the root motion and the clip length of its "Bored" and "Cheeky"
// animations, which the ball gun's idle play reads.

#include "AnimNetworkCache.h"

#include <cstdint>

class BallGunAnimNetworkCache final : public AnimNetworkCache {
public:
    static constexpr int32_t kNetworkType = 8;
    // Joint-sample entries: the root motion between the first two duration
    // events (track user data 0) of each clip.
    static constexpr uint32_t kBoredSample = 0;
    static constexpr uint32_t kCheekySample = 1;

    ~BallGunAnimNetworkCache() override = default;

    // Fixed by the ball gun's identifier tables, whatever the definition
    // holds.
    uint32_t GetNumNodeFlagSets() const override { return 34; }
    uint32_t GetNumJointSamples() const override { return 2; }
    uint32_t GetNumFlags() const override { return 0; }

    // Seconds; 0 without the clip.
    float GetBoredDuration() const { return m_boredDuration; }
    float GetCheekyDuration() const { return m_cheekyDuration; }

protected:
    void OnInitialise() override;
    void OnRelease() override {}

private:
    float m_boredDuration = 0.0f;
    float m_cheekyDuration = 0.0f;
};
