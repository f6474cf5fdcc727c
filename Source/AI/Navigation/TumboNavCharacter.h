#pragma once

// The Tumbo as the navigator sees it: its root pose, its main network's
// flags, events, control parameters and requests (by the main network's
// bound identifiers), its root-motion corrections and its network cache.
// Borrows the Tumbo, which must outlive it.

#include "NavCharacter.h"

class Tumbo;

class TumboNavCharacter final : public NavCharacter {
public:
    explicit TumboNavCharacter(Tumbo& tumbo) : m_tumbo(tumbo) {}

    QMP::Vector3 GetPosition() const override;
    QMP::Quat GetOrientation() const override;
    void SetOrientation(const QMP::Quat& orientation) override;
    bool HasFlag(FlagSet set, uint32_t flag) const override;
    bool HasSampledEvent(int32_t first, int32_t second) const override;
    float GetParameter(Param parameter) const override;
    void SetParameter(Param parameter, float value) override;
    void SendRequest(Request request) override;
    float GetClipSyncEventPosition(Clip clip) const override;
    void ChooseWalkStop(int32_t foot) override;
    void ClearRootMotion() override;
    void SetRootMotion(const QMP::Vector3& offset, float yaw, float duration) override;
    bool IsRootMotionRunning() const override;
    Turning GetTurning() const override;
    const AnimNetworkCache* GetNetworkCache() const override;

private:
    Tumbo& m_tumbo;
};
