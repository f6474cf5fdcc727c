#pragma once

// What the navigator and its movement controllers see of the character they
// move: its pose, its animation network's state flags, sampled events,
// control parameters and requests, its root-motion corrections and the
// main network cache's turning figures and clip samples. The Tumbo's
// adapter (TumboNavCharacter) implements it over the real network; tests
// implement it with a scripted network.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

class AnimNetworkCache;

class NavCharacter {
public:
    enum class Param : uint8_t {
        AngleIn,
        AngleOut,
        LocomotionSpeed,
        StrafeAngle,
        StrafeDistance,
        ShuffleAmount,
        ShuffleDirection,
        Expertise,
        MirrorFightingStance,
        LungeHeading,
        kCount
    };
    enum class Request : uint8_t { Walk, Run, Stop, CutTurn, Hide, Strafe, Turn, Lunge, kCount };
    // The walk and jog clips whose sync-event positions pick the leading
    // foot.
    enum class Clip : uint8_t { Walk, Jog };
    // The network's four state-flag sets.
    enum FlagSet : uint8_t { kMain = 0, kDestination = 1, kSource = 2, kUnion = 3 };
    // Metres per radian and radians per second of the walk and the jog.
    struct Turning {
        float walkRadius = 1.0f;
        float walkRate = 4.712389f;
        float jogRadius = 1.5f;
        float jogRate = 6.2831855f;
    };

    virtual QMP::Vector3 GetPosition() const = 0;
    virtual QMP::Quat GetOrientation() const = 0;
    // Through the character controller (current and previous orientation).
    virtual void SetOrientation(const QMP::Quat& orientation) = 0;

    virtual bool HasFlag(FlagSet set, uint32_t flag) const = 0;
    // An event sampled this frame with the two user values (-1: any).
    virtual bool HasSampledEvent(int32_t first, int32_t second) const = 0;
    virtual float GetParameter(Param parameter) const = 0;
    virtual void SetParameter(Param parameter, float value) = 0;
    // Sent with the set status.
    virtual void SendRequest(Request request) = 0;
    // The clip node's sync-event position, -1 when it has none.
    virtual float GetClipSyncEventPosition(Clip clip) const = 0;
    // The walk's next stop starts on `foot` (0 left): the network plays the
    // stops for that foot planted, the ones the stop was placed by. Asked
    // for just before the stop's request.
    virtual void ChooseWalkStop(int32_t foot) = 0;

    virtual void ClearRootMotion() = 0;
    virtual void SetRootMotion(const QMP::Vector3& offset, float yaw, float duration) = 0;
    virtual bool IsRootMotionRunning() const = 0;

    virtual Turning GetTurning() const = 0;
    // The main network cache the clip lookups read; null: every
    // displacement is zero.
    virtual const AnimNetworkCache* GetNetworkCache() const = 0;

protected:
    ~NavCharacter() = default;
};
