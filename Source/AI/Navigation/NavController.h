#pragma once

// A movement controller turns the navigator's path into requests and
// control-parameter values for the character's animation network, so that
// the authored walk, jog, step, stop, turn and shuffle animations carry the
// character along it. One object of each kind lives in the navigator's
// NavResourceContainer and is reused for every move of its kind. Main
// thread only; nothing allocates.
//
// Angles sent to the network are in degrees from the character's forward
// axis, negative towards its +X side.

#include "NavCharacter.h"

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

class NavResourceContainer;
struct NavPath;

class NavController {
public:
    enum Kind : int32_t { kLocomotion = 0, kStrafe = 1, kShuffle = 2 };

    explicit NavController(NavResourceContainer& owner) : m_owner(owner) {}
    virtual ~NavController() = default;
    NavController(const NavController&) = delete;
    NavController& operator=(const NavController&) = delete;

    virtual int32_t GetKind() const = 0;
    virtual bool IsFinished() const = 0;
    virtual bool CanReplan() const = 0;
    virtual void OnStart() = 0;
    // dt in seconds.
    virtual void Update(float dt) = 0;
    virtual void OnStop() {}
    virtual void PostCharacterUpdate() {}

    // Binds the navigator's path (kept by reference until Stop) and makes
    // the controller ready.
    virtual void Init(NavPath& path);
    void Start();
    void Stop();

    bool IsReady() const { return m_ready; }
    bool IsActive() const { return m_active; }
    const NavPath* GetPath() const { return m_path; }

protected:
    NavCharacter& Character() const;
    // Position, forward axis (+Z turned by the orientation) and side axis
    // (+X turned); `flatten` drops their heights.
    void RefreshFrame(bool flatten);
    // Degrees from the forward axis to a direction, negative when it lies
    // towards the side axis.
    float SignedAngleTo(const QMP::Vector3& direction) const;
    // What an authored step or stop left over, carried as root motion over
    // `duration`: the rest of the way onto the target and the rest of the
    // turn to the facing (a blend of the network's motions lands near,
    // not on, them). False while other root motion still runs.
    bool SettleOntoTarget(float duration);
    bool Has(NavCharacter::FlagSet set, uint32_t flag) const { return Character().HasFlag(set, flag); }
    bool HasMainOrDestination(uint32_t flag) const
    {
        return Has(NavCharacter::kMain, flag) || Has(NavCharacter::kDestination, flag);
    }

    NavResourceContainer& m_owner;
    bool m_ready = false;
    bool m_active = false;
    NavPath* m_path = nullptr;
    QMP::Vector3 m_position;
    QMP::Vector3 m_forward;
    QMP::Vector3 m_side;
    QMP::Vector3 m_target;
    QMP::Vector3 m_facing;
};

namespace NavMath {
// Unit vector in the ground plane from `from` to `to`; zero when they
// coincide.
QMP::Vector3 HorizontalDirection(const QMP::Vector3& from, const QMP::Vector3& to);
float HorizontalDistanceSquared(const QMP::Vector3& a, const QMP::Vector3& b);
// Wraps degrees into [-180, 180).
float WrapDegrees(float degrees);
// Closer than `distance` in the ground plane and the forward axis within
// `degrees` of the (unit) direction.
bool IsWithinDistanceAndFacing(const QMP::Vector3& position, const QMP::Vector3& forward, const QMP::Vector3& point,
                               const QMP::Vector3& direction, float distance, float degrees);
} // namespace NavMath
