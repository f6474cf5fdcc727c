#pragma once

// A small motion model of the character's root in the plane of the ground:
// one frame's trajectory delta gives a constant velocity and turn rate, from
// which the root's displacement and turn after any time are predicted, on a
// straight line when the root does not turn and on a circular arc when it
// does. Used to guess where the root will be when a foot next lands.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {

struct GroundMotionPredictor
{
    QMP::Quat m_frameAttitude;         // turns (0, 1, 0) onto the ground's up
    QMP::Vector3 m_linearVelocity;     // ground frame, per second
    QMP::Vector3 m_angularVelocity;    // ground frame, rotation vector per second
    QMP::Vector3 m_turnCentre;         // ground frame, relative to the start, y = 0
    uint8_t m_turning = 0;             // the motion is an arc

    // The ground frame: the shortest rotation from (0, 1, 0) onto `up`.
    void setFrame(const QMP::Vector3& up);
    // The motion of one frame: world position delta `p` and attitude delta `r`
    // over `dt` seconds. A dt that is not positive gives no motion.
    void setMotion(float dt, const QMP::Vector3& p, const QMP::Quat& r);
    // The displacement and turn (world) after `t` seconds.
    void predict(float t, QMP::Vector3& outPosition, QMP::Quat& outAttitude) const;
};

} // namespace KR
