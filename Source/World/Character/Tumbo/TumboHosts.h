#pragma once

// TumboHosts: the player character as its radar, emotions and custom
// behaviour see it (network flags and parameters, the drive state machine,
// the physics rig, the scene, its mind). The network's identifiers are
// resolved once, and the proximity query's hit buffer is sized once, so a
// frame allocates nothing.

#include "Emotion/Emotion.h"
#include "TumboCustomBehaviour.h"
#include "TumboRadar.h"

#include <cstdint>
#include <vector>

class Tumbo;

namespace platform::physics {
struct QueryHit;
} // namespace platform::physics

class TumboHosts final : public RadarHost, public EmotionHost, public CustomBehaviourHost {
public:
    // The most shapes the proximity query reports.
    static constexpr uint32_t kMaxProximityHits = 500;

    explicit TumboHosts(Tumbo& character);
    ~TumboHosts() override;

    // Shared by the three.
    bool HasUnionFlag(uint32_t flag) const override;
    void SetControlParameter(const char* name, float value) override;
    int32_t GetCurrentRoutineKind() const override;

    // RadarHost.
    float GetControlParameter(const char* name) const override;
    bool IsRootMotionRunning() const override;
    void SetIgnoreMasks(uint32_t contactIgnore, int32_t grabIgnore) override;
    float GetSceneKineticEnergy() const override;
    uint32_t CountNearbyShapes() override;
    int32_t GetDriveState() const override;
    void RequestDrive(uint32_t bits) override;
    float GetLimbMeanSpeed(int32_t limb) const override;
    Entity* GetStandingObject() const override;
    void SetObjectIgnored(Entity* object, bool ignored) override;
    void SetObjectTracked(Entity* object, bool tracked) override;

    // CustomBehaviourHost.
    void RequestStopCurrentRoutine() override;
    bool HasMainFlag(uint32_t flag) const override;
    void SendRequest(const char* name) override;

private:
    Tumbo& m_character;
    std::vector<platform::physics::QueryHit> m_hits;
    bool m_hitCapLogged = false;
};
