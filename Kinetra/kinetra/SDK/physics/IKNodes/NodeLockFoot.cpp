/*
 * Holds a foot in place while a footstep event is active and eases it back to the animation
 * afterwards, bending the leg with the two-bone solver; floor and toe height limits are applied in
 * the same pass. A queue function binds the parameters, and lockFootTask unpacks them, creates the
 * state on first use and calls subTaskLockFootTransforms. That state carries the character frame
 * and the last input and output points from one frame to the next, so each solve builds on the one
 * before unless time is absolute. nodeLockFootUpdateConnections may overwrite the stored character
 * frame, which has to happen before the solve reads it.
 */
#include "IKNodes/NodeLockFoot.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Assert.h"
#include "QMRU/TwoBoneIK.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

using iknodes::PosQuat;
using QMRU::GeomUtils::compose;

namespace {

constexpr uint32_t kTaskTransforms = 61;
constexpr uint32_t kTaskTrajectoryDeltaAndTransforms = 67;
constexpr uint32_t kFlagsPersistentState =
    TPARAM_FLAG_OUTPUT | TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED | TPARAM_FLAG_OPTIONAL;
constexpr float kQuatThreshold = 1.1920929e-7f;
// Below this squared length a vector counts as having no direction, which keeps the divisions by
// its length away from zero.
constexpr float kTinyLengthSquared = 1.1754944e-38f;

// Samples of 1 - e^-x at x = 0, 1, 2, 3, 4 and 5; lockFootDecay interpolates between neighbours.
constexpr float kDecayTable[6] = {0.0f, 0.632f, 0.86466f, 0.9502f, 0.98168f, 0.99326f};

// An index other than 0 or 1 selects z, so callers keep the axis within 0 to 2.
float& component(QMP::Vector3& v, uint32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
float component(const QMP::Vector3& v, uint32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

QMP::Vector3 unitAxis(uint32_t axis)
{
    QMP::Vector3 v(0, 0, 0, 0);
    component(v, axis) = 1.0f;
    return v;
}

float dot3(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

QMP::Vector3 cross3(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// A vector too short to have a direction yields the x axis, so callers always get something to
// rotate towards.
QMP::Vector3 normalisedOrX(const QMP::Vector3& v)
{
    const float l2 = dot3(v, v);
    if (l2 < kTinyLengthSquared)
        return {1, 0, 0, 0};
    const float inv = 1.0f / std::sqrt(l2);
    return {v.x * inv, v.y * inv, v.z * inv, 0.0f};
}

QMP::Quat forRotation(const QMP::Vector3& from, const QMP::Vector3& to)
{
    QMP::Quat q;
    q.forRotation(from, to);
    return q;
}

// The ball joint's turn about k that lifts the toe by delta, as tan of half
// the angle (0 when the pivot is degenerate).
float toeLiftTangent(float delta, float a, float b)
{
    // Turning by angle h changes the height by a (cos h - 1) + b sin h. Setting that to delta and
    // writing t = tan(h / 2) gives (delta + 2a) t^2 - 2b t + delta = 0; A and B are its first two
    // coefficients.
    const float A = delta + 2.0f * a;
    const float B = -2.0f * b;
    // At the greatest reachable lift the discriminant is exactly 0, so rounding could push it
    // below; the clamp keeps the square root real.
    const float disc = std::max(0.0f, B * B - 4.0f * A * delta);
    const float sign = B < 0.0f ? -1.0f : 1.0f;
    // Giving the root the sign of B adds two terms of like sign, which avoids cancellation. The
    // two solutions are then delta / q and q / A.
    const float q = -0.5f * (B + sign * std::sqrt(disc));
    const bool qUsable = std::fabs(q) >= 1e-6f;
    const bool aUsable = std::fabs(A) >= 1e-6f;
    // With both divisors degenerate there is no usable turn.
    if (!qUsable && !aUsable)
        return 0.0f;
    float root1 = qUsable ? delta / q : 0.0f;
    float root2 = aUsable ? q / A : 0.0f;
    if (!qUsable)
        root1 = root2;
    if (!aUsable)
        root2 = root1;
    // The smaller root is the shorter turn. With a = 0, b = 0.1 and delta = 0.05, q is 0.1866 and
    // the roots are 0.268 and 3.73; 0.268 is tan 15 degrees, a 30 degree turn, and 0.1 sin 30 is
    // the wanted 0.05.
    return std::fabs(root1) < std::fabs(root2) ? root1 : root2;
}

} // namespace

float lockFootDecay(float x)
{
    // A NaN or negative x counts as 0.
    const uint32_t whole = x > 0.0f ? uint32_t(std::min(std::floor(x), 4.0f)) : 0u;
    // For x = 1.5 this blends 0.632 and 0.86466 half and half to 0.748. Since whole stops at 4, f
    // exceeds 1 beyond x = 5 and the last segment is extrapolated, until the cap at 1 takes hold
    // near x = 5.6.
    const float f = x > 0.0f ? x - float(whole) : 0.0f;
    return std::min(1.0f, kDecayTable[whole] * (1.0f - f) + kDecayTable[whole + 1] * f);
}

// Turns a speed s into the share of the gap to close in this step. With dt = 1/60 and s = 0.5 the
// argument is 0.5 / 0.75 = 0.667 and the share 0.42; s = 0 closes nothing. Returning early for s
// >= 1 avoids the division by zero at 1.
float lockFootCatchUpAlpha(float dt, float s)
{
    if (s >= 1.0f)
        return 1.0f;
    return lockFootDecay(60.0f * dt * s / (1.0f - s * s));
}

bool AttribDataLockFootSetup::locate(AttribData* attrib, uint32_t size)
{
    // The size is tested first, so the axis index is read only when the block is large enough to
    // hold it.
    if (size < sizeof(AttribDataLockFootSetup) || static_cast<AttribDataLockFootSetup*>(attrib)->m_upAxisIndex > 2)
        return false;
    return AttribData::locate(attrib, size);
}
void AttribDataLockFootSetup::dislocate(AttribData*) {}

bool AttribDataLockFootChain::locate(AttribData* attrib, uint32_t size)
{
    return size >= sizeof(AttribDataLockFootChain) && AttribData::locate(attrib, size);
}
void AttribDataLockFootChain::dislocate(AttribData*) {}

// Allocates a state that starts out tracking the animation. The timers are not set here: the first
// solve runs with hasPrevious false and resets them itself.
AttribData* AttribDataLockFootState::create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator)
{
    AttribData* attrib = createAttrib(outHandle, allocator, {sizeof(AttribDataLockFootState), 16}, kTypeID, 0);
    if (!attrib)
        return nullptr;
    auto* state = static_cast<AttribDataLockFootState*>(attrib);
    const uint16_t transformType = ATTRIB_TYPE_TRANSFORM;
    // The type ID is copied as bytes into the start of the embedded frame's header.
    std::memcpy(state->m_characterFrameHeader, &transformType, sizeof(transformType));
    state->m_characterFramePosition = QMP::Vector3(0, 0, 0, 0);
    state->m_characterFrameAttitude = QMP::Quat::identity();
    state->m_inputPoint = QMP::Vector3(0, 0, 0, 0);
    state->m_inputOrientation = QMP::Quat::identity();
    state->m_outputPoint = QMP::Vector3(0, 0, 0, 0);
    state->m_outputOrientation = QMP::Quat::identity();
    state->m_tracking = 1;
    return attrib;
}

bool AttribDataLockFootState::locate(AttribData* attrib, uint32_t size)
{
    return size >= sizeof(AttribDataLockFootState) && AttribData::locate(attrib, size);
}
void AttribDataLockFootState::dislocate(AttribData*) {}

// Works in a locking frame in which the character moves by its trajectory delta, so a point held
// constant there stays put while the body travels on. The order is: advance the frame, find the
// animated foot, update the output point, apply the floor, solve the leg, lift the toe, store the
// state. A null weight takes the setup's default, and null events mean no footstep.
void subTaskLockFootTransforms(const QMP::DataBuffer& input, const QMP::Vector3& deltaPosition,
                               const QMP::Quat& deltaAttitude, const float* ikWeightInput,
                               const float* swivelWeightInput, const AttribDataLockFootSetup& setup,
                               const AttribDataLockFootChain& chain, const AnimRigDef& rig,
                               const SampledDurationEventsBuffer* events, float dt, bool absoluteTime,
                               AttribDataLockFootState& state, bool hasPrevious, QMP::DataBuffer& output)
{
    const float ikWeight = ikWeightInput ? *ikWeightInput : setup.m_defaultIkWeight;
    const float swivelWeight = swivelWeightInput ? *swivelWeightInput : setup.m_defaultSwivelOrientationWeight;
    const uint32_t up = std::min(setup.m_upAxisIndex, 2u);

    const bool footstepActive = events && events->findEventByUserData(0, chain.m_footstepEventID) != kNotFound;
    // True on the first frame of a footstep only: active states of no, yes, yes give no, yes, no.
    bool footstepStarted = footstepActive && !(state.m_footstepWasActive & 1);
    state.m_footstepStarted = footstepStarted;
    PosQuat F{state.m_characterFramePosition, state.m_characterFrameAttitude};

    // Without a previous state, or after a jump in time, the stored points do not connect to this
    // frame. Everything restarts in tracking mode, and an active footstep counts as just started
    // whatever the old flag said.
    if (!hasPrevious || absoluteTime)
    {
        state.m_inputPoint = state.m_outputPoint = QMP::Vector3(0, 0, 0, 0);
        state.m_inputOrientation = state.m_outputOrientation = QMP::Quat::identity();
        state.m_tracking = 1;
        footstepStarted = footstepActive;
        state.m_footstepStarted = footstepStarted;
        state.m_twistReleaseStarted = 0;
        state.m_orientationLockTime = state.m_catchUpTime = state.m_twistReleaseTime = 0.0f;
        // Keeps the timers below from advancing by a step that did not follow on from the last
        // one.
        dt = 0.0f;
        F = {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};
    }

    // The attitude is a running product over many frames, so it is renormalised each time to stop
    // rounding errors from building up.
    PosQuat C{F.t + F.q.rotateVector(deltaPosition), iknodes::normalisedOrIdentity(F.q * deltaAttitude)};
    iknodes::copyBuffer(output, input);

    const int32_t root = int32_t(chain.m_rootJointIndex);
    const int32_t mid = int32_t(chain.m_midJointIndex);
    const int32_t end = int32_t(chain.m_endJointIndex);
    if (!iknodes::isChannel(rig, output, root) || !iknodes::isChannel(rig, output, mid) ||
        !iknodes::isChannel(rig, output, end))
    {
        // A chain that names no leg keeps the animation.
        output.calculateFullFlag();
        return;
    }

    if (!(setup.m_trackWorldTransform & 1) && footstepStarted)
    {
        // The locking frame restarts at the character root.
        const QMP::Quat Cc = C.q.conjugate();
        // Both stored points move into the new frame together, which preserves the gap between
        // them. With C at (5, 0, 0) and unturned, an output point of (5.2, 0, 0) becomes (0.2, 0,
        // 0). This must come before P is built from C.
        state.m_inputPoint = Cc.rotateVector(state.m_inputPoint - C.t);
        state.m_inputOrientation = Cc * state.m_inputOrientation;
        state.m_outputPoint = Cc.rotateVector(state.m_outputPoint - C.t);
        state.m_outputOrientation = Cc * state.m_outputOrientation;
        C = {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};
    }

    // P is the frame the leg's root joint hangs from, in locking space; the solver's target is
    // later brought back into it.
    const PosQuat P = compose(C, iknodes::parentFrame(rig, output, root));
    PosQuat joints[4];
    joints[0] = iknodes::readLocalFilled(rig, output, uint32_t(root));
    joints[1] = iknodes::readLocalFilled(rig, output, uint32_t(mid));
    joints[2] = iknodes::readLocalFilled(rig, output, uint32_t(end));
    const PosQuat E = compose(compose(compose(P, joints[0]), joints[1]), joints[2]);
    const bool useBall = (chain.m_useBallJoint & 1) && iknodes::isJoint(rig, int32_t(chain.m_ballJointIndex));
    // The locked point is the ball joint if one is used, otherwise the end joint itself with a
    // zero offset. Slot 3 carries that offset, so the solver aims the same point.
    const QMP::Vector3 b =
        useBall ? iknodes::readLocal(rig, output, chain.m_ballJointIndex).t : QMP::Vector3(0, 0, 0, 0);
    joints[3] = {b, QMP::Quat::identity()};
    QMP::Vector3 I = E.t + E.q.rotateVector(b);
    I.w = 0.0f;
    const QMP::Quat Iq = E.q;

    if (!hasPrevious)
    {
        // On the very first frame there is no gap to close, so input and output begin equal.
        state.m_inputPoint = state.m_outputPoint = I;
        state.m_inputOrientation = state.m_outputOrientation = Iq;
    }

    // Catch-up.
    if ((!footstepActive || footstepStarted) && !(state.m_tracking & 1))
    {
        // The output rides on the new input, and only last frame's gap shrinks: a gap of 0.10 with
        // alpha 0.42 leaves 0.058. The animation's own movement therefore passes through without
        // lag.
        const float alpha = lockFootCatchUpAlpha(dt, chain.m_catchUpSpeed);
        const float fourth = state.m_outputPoint.w;
        state.m_outputPoint = I + (state.m_outputPoint - state.m_inputPoint) * (1.0f - alpha);
        state.m_outputPoint.w = fourth;
        const QMP::Quat D = Iq * state.m_inputOrientation.conjugate();
        state.m_outputOrientation = iknodes::fastSlerp(QMP::Quat::identity(), D, alpha) *
                                    iknodes::fastSlerp(state.m_outputOrientation, Iq, alpha);
        const QMP::Vector3 gap = I - state.m_outputPoint;
        // Squared lengths are compared, which saves a square root. Once close enough, the branch
        // below snaps the output onto the input in the same frame.
        if (dot3(gap, gap) < chain.m_catchUpDistance * chain.m_catchUpDistance)
            state.m_tracking = 1;
        state.m_catchUpTime += dt;
    }
    else
    {
        state.m_catchUpTime = 0.0f;
    }
    if (state.m_tracking & 1)
    {
        // On the first frame of a lock this captures the point to hold. On later frames of the
        // footstep neither this nor the catch-up runs, so the captured point stays.
        state.m_outputPoint = I;
        state.m_outputOrientation = Iq;
    }
    if (footstepActive)
    {
        // Has to follow the copy above: cleared earlier, the lock would hold an older point. With
        // tracking off, the leg solve further down runs.
        state.m_tracking = 0;
        // Unless the vertical is locked as well, the height keeps following the animation and only
        // the horizontal position is held.
        if (!(setup.m_lockVertical & 1))
            component(state.m_outputPoint, up) = component(I, up);
    }
    const bool lockOrientation = chain.m_lockOrientation & 1;
    if (!lockOrientation)
        state.m_outputOrientation = Iq;

    // Floor.
    QMP::Quat Q = Iq;
    if (chain.m_clampToFloor & 1)
    {
        if (component(state.m_outputPoint, up) < chain.m_lockedPointMinHeight)
        {
            // Raising the point takes the foot off the animation, so tracking ends even without a
            // footstep; otherwise the solve would be skipped and the raise lost.
            component(state.m_outputPoint, up) = chain.m_lockedPointMinHeight;
            state.m_tracking = 0;
            state.m_catchUpTime = 0.0f;
        }
        if (useBall)
        {
            const QMP::Vector3 toBall = Iq.rotateVector(b);
            // With the ball joint as locked point, the end joint sits at the output point minus
            // the turned offset, and needs a height check of its own.
            const QMP::Vector3 endPoint = state.m_outputPoint - toBall;
            const float h = component(endPoint, up);
            if (h < chain.m_endJointMinHeight)
            {
                state.m_tracking = 0;
                state.m_catchUpTime = 0.0f;
                if (!lockOrientation)
                {
                    // With a free orientation the whole foot moves up: an end joint at 0.05 with a
                    // minimum of 0.08 raises the locked point by 0.03.
                    component(state.m_outputPoint, up) += chain.m_endJointMinHeight - h;
                }
                else
                {
                    // Pivot the foot about the locked point instead.
                    QMP::Vector3 lifted = endPoint;
                    component(lifted, up) = chain.m_endJointMinHeight;
                    Q = forRotation(toBall, state.m_outputPoint - lifted) * Iq;
                }
            }
        }
    }

    // While tracking, the copied pose already places the foot at the output, so no solve is
    // needed.
    if (!(state.m_tracking & 1))
    {
        if (lockOrientation)
        {
            state.m_orientationLockTime += dt;
            // Levels the foot: L turns it so that its level axis lies in the horizontal plane. An
            // axis pointing straight up or down has no horizontal part and falls back to x.
            const QMP::Vector3 v = Q.rotateVector(chain.m_footLevelAxis);
            QMP::Vector3 h = v;
            component(h, up) = 0.0f;
            h = normalisedOrX(h);
            QMP::Quat L = forRotation(v, h) * Q;
            // During catch-up the levelling fades out again, back towards Q.
            if (state.m_catchUpTime > 0.0f)
                L = iknodes::fastSlerp(L, Q, lockFootDecay(10.0f * state.m_catchUpTime));
            // Levelling comes in gradually: 0.1 s on the timer gives a share of 0.632, 0.5 s gives
            // 0.993.
            const QMP::Quat faded = iknodes::fastSlerp(Q, L, lockFootDecay(10.0f * state.m_orientationLockTime));
            // The turn from the levelled attitude to the one put out last. Keeping only its part
            // about the up axis retains the old heading but not the old tilt, so G is level like
            // faded and faces the way the foot was held.
            const QMP::Quat held = state.m_outputOrientation * faded.conjugate();
            QMP::Quat Tw(0, 0, 0, held.w);
            if (up == 0)
                Tw.x = held.x;
            else if (up == 1)
                Tw.y = held.y;
            else
                Tw.z = held.z;
            Tw.normalise(kQuatThreshold);
            const QMP::Quat G = Tw * faded;
            QMP::Quat result;
            // The tolerance is compared with |Tw.w|, the cosine of half the twist, so larger
            // values are stricter: 0.966 allows about 30 degrees. At 1 or more the heading is
            // never held.
            if (chain.m_twistTolerance >= 1.0f)
            {
                result = faded;
            }
            else if ((state.m_twistReleaseStarted & 1) && std::fabs(Tw.w) > chain.m_twistTolerance)
            {
                state.m_twistReleaseTime = 0.0f;
                result = G;
            }
            else
            {
                // Eases the heading from the held one to the animated one. The flag is set only
                // after more than 0.5 s here, when the blend is nearly complete; from then on a
                // twist within tolerance is held and restarts the timer.
                state.m_twistReleaseTime += dt;
                result = iknodes::fastSlerp(G, faded, lockFootDecay(10.0f * state.m_twistReleaseTime));
                state.m_twistReleaseStarted = state.m_twistReleaseTime > 0.5f;
            }
            state.m_outputOrientation = result;
        }

        QMRU::TwoBoneIK::Params params;
        params.hingeAxis = chain.m_hingeAxis;
        params.usePoleAlignment = false;
        params.poleWeight = 1.0f;
        params.useEndEffectorAxis = false;
        params.endEffectorAxisWeight = 1.0f;
        params.endEffectorOrientationWeight = 1.0f;
        params.swivelOrientationWeight = swivelWeight;
        params.swivelAngle = 0.0f;
        params.maxReachFraction = chain.m_reachLimit;
        params.useHingeLimits = true;
        // The joints are local to P, so the target is expressed relative to P as well.
        const QMP::Quat Pc = P.q.conjugate();
        PosQuat target{Pc.rotateVector(state.m_outputPoint - P.t), Pc * state.m_outputOrientation};
        target.t.w = state.m_outputPoint.w;
        PosQuat solved[4] = {joints[0], joints[1], joints[2], joints[3]};
        QMRU::TwoBoneIK::solve(params, solved, target, nullptr);
        const int32_t chainJoints[3] = {root, mid, end};
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The solution is blended with the animated attitude by the IK weight. The result also
            // goes into joints, because the toe step has to start from the foot as actually posed.
            QMP::Quat* q = output.getPosQuatChannelQuat(uint32_t(chainJoints[i]));
            *q = iknodes::fastSlerp(*q, solved[i].q, ikWeight);
            joints[i].q = *q;
        }
    }

    // Toe.
    const int32_t ball = int32_t(chain.m_ballJointIndex);
    const int32_t toe = int32_t(chain.m_toeJointIndex);
    // The ball has to be a channel because it is written; the toe is only read, so being a joint
    // is enough. This step runs while tracking too.
    if ((chain.m_fixToe & 1) && iknodes::isChannel(rig, output, ball) && iknodes::isJoint(rig, toe))
    {
        const PosQuat ballLocal = iknodes::readLocalFilled(rig, output, uint32_t(ball));
        // Recomputed rather than taken from E, since the solve may have moved the end joint.
        const PosQuat endFrame = compose(compose(compose(P, joints[0]), joints[1]), joints[2]);
        const PosQuat ballFrame = compose(endFrame, ballLocal);
        const QMP::Vector3 toeLocal = iknodes::readLocal(rig, output, uint32_t(toe)).t;
        const QMP::Vector3 toePoint = ballFrame.t + ballFrame.q.rotateVector(toeLocal);
        if (component(toePoint, up) < chain.m_toeMinHeight)
        {
            const QMP::Vector3& k = chain.m_ballPivotAxis;
            // The ball's turn is applied in the end joint's frame, so the up direction is brought
            // there.
            const QMP::Vector3 U = endFrame.q.conjugate().rotateVector(unitAxis(up));
            const QMP::Vector3 v = ballLocal.q.rotateVector(toeLocal);
            // Only the part of the toe offset square to the pivot axis moves when the ball turns;
            // the part along k stays. Here n and m span the plane of that circle, and k has to be
            // of unit length.
            const QMP::Vector3 along = k * dot3(k, v);
            const QMP::Vector3 across = v - along;
            const float r = std::sqrt(dot3(across, across));
            const QMP::Vector3 n = dot3(across, across) < kTinyLengthSquared ? QMP::Vector3(1, 0, 0, 0)
                                                                             : across * (1.0f / r);
            const QMP::Vector3 m = cross3(k, n);
            const float a = r * dot3(n, U);
            const float bb = r * dot3(m, U);
            // The toe's height over the ball can reach at most sqrt(a^2 + bb^2) and is a now, so
            // the lift is capped at the difference. With a = -0.02 and bb = 0.1 that is about
            // 0.122.
            const float delta =
                std::min(chain.m_toeMinHeight - component(toePoint, up), std::sqrt(a * a + bb * bb) - a);
            const float t = toeLiftTangent(delta, a, bb);
            // With t the tangent of half the angle, (k t, 1) is the turn's quaternion up to scale;
            // normalising completes it.
            const QMP::Quat turn = iknodes::normalisedOrIdentity(QMP::Quat(k.x * t, k.y * t, k.z * t, 1.0f));
            QMP::Quat* q = output.getPosQuatChannelQuat(uint32_t(ball));
            *q = iknodes::fastSlerp(ballLocal.q, turn * ballLocal.q, ikWeight);
        }
    }

    // Stored last, because the catch-up above still needs the previous input to measure the gap.
    state.m_characterFramePosition = C.t;
    state.m_characterFrameAttitude = C.q;
    state.m_inputPoint = I;
    state.m_inputOrientation = Iq;
    state.m_footstepWasActive = footstepActive;
    output.calculateFullFlag();
}

namespace {

template <uint32_t TaskID, uint16_t Semantic>
Task* queueLockFoot(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                    TaskParameter* dependentParameter)
{
    // The plain variant binds the trajectory delta as an extra slot 1, which shifts every later
    // slot by k. The other variant has no such slot and reads the delta from channel 0 of the
    // pose.
    constexpr bool kWithDelta = Semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
    constexpr uint32_t k = kWithDelta ? 1 : 0;
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(TaskID, nodeID, 10 + k, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    const uint16_t animSet = iknodes::nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    iknodes::dependentInput(task, net, 0, child, Semantic);
    if (kWithDelta)
        iknodes::dependentInput(task, net, 1, child, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM);
    iknodes::bindInputCP(task, 1 + k, nodeDef, net, 0, ATTRIB_SEMANTIC_CP_FLOAT, true);
    iknodes::bindInputCP(task, 2 + k, nodeDef, net, 1, ATTRIB_SEMANTIC_CP_FLOAT, true);
    iknodes::definitionInput(task, 3 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 4 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    iknodes::definitionInput(task, 5 + k, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);

    // Footstep events come from the child whose pose is being corrected, the time step from the
    // active parent.
    TaskParameter* events = &task->m_params[6 + k];
    events->init(ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, child, nodeID, TPARAM_FLAG_INPUT, frame, kAnySet,
                 kLifespanFrameOnly);
    addDependency(task, net, events);
    TaskParameter* time = &task->m_params[7 + k];
    time->init(ATTRIB_SEMANTIC_UPDATE_TIME_POS, net->getActiveParentNodeID(nodeID), nodeID, TPARAM_FLAG_INPUT, frame,
               kAnySet, kLifespanFrameOnly);
    addDependency(task, net, time);

    // Both input and output, and optional: before the first solve there is no state, and the task
    // creates it in this slot.
    TaskParameter* state = &task->m_params[8 + k];
    state->init(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kFlagsPersistentState, frame, kAnySet,
                kLifespanPermanent);
    AttribAddress address;
    address.m_owningNodeID = nodeID;
    address.m_targetNodeID = kAnyTarget;
    address.m_semantic = ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE;
    address.m_animSetIndex = kAnySet;
    address.m_validFrame = frame;
    if (NodeBinEntry* entry = net->findAttribDataBinEntry(address))
    {
        // An existing state is handed on and stamped with the current frame.
        // nodeLockFootUpdateConnections looks it up next time under the frame before.
        state->m_attribDataHandle = entry->m_attribDataHandle;
        entry->m_lifespan = kLifespanPermanent;
        entry->m_address.m_validFrame = frame;
    }
    iknodes::frameOutput(task, net, 9 + k, nodeID, Semantic);
    return task;
}

// k must be the value the queueing variant used: 1 with a separate delta slot, 0 without.
void lockFootTask(Dispatcher::TaskParameters* p, uint32_t k)
{
    const auto* in = inputAttrib<AttribDataTransformBuffer>(p, 0);
    const auto* ikWeight = inputAttrib<AttribDataFloat>(p, 1 + k);
    const auto* swivel = inputAttrib<AttribDataFloat>(p, 2 + k);
    const auto* setup = inputAttrib<AttribDataLockFootSetup>(p, 3 + k);
    const auto* chain = inputAttrib<AttribDataLockFootChain>(p, 4 + k);
    const AnimRigDef* rig = iknodes::rigOf(inputAttrib<AttribData>(p, 5 + k));
    const auto* events = inputAttrib<AttribDataSampledEvents>(p, 6 + k);
    const auto* time = inputAttrib<AttribDataUpdatePlaybackPos>(p, 7 + k);
    QMP_ASSERT(in && setup && chain && rig, "a lock-foot task lacks its pose, setup, chain or rig");

    auto* state = inputAttrib<AttribDataLockFootState>(p, 8 + k);
    // Noted before the state is created, since afterwards a new state and an old one look alike.
    // Registering the new one as output makes it available to the next frame.
    const bool hasPrevious = state != nullptr;
    if (!state)
    {
        AttribDataHandle handle;
        state = static_cast<AttribDataLockFootState*>(
            AttribDataLockFootState::create(handle, *p->getOutputAllocator(8 + k)));
        QMP_ASSERT(state, "out of memory for a lock-foot state");
        p->registerOutput(8 + k, handle);
    }
    const QMP::DataBuffer* input = in->m_transformBuffer.get();
    // Sized by the rig's bone count rather than by the input's length.
    auto* out = static_cast<AttribDataTransformBuffer*>(
        p->createOutputAttribTransformBuffer(9 + k, rig->getNumBones()));
    QMP::Vector3 deltaPosition(0, 0, 0, 0);
    QMP::Quat deltaAttitude = QMP::Quat::identity();
    if (k == 1)
    {
        if (const auto* delta = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 1))
        {
            deltaPosition = delta->m_deltaPos;
            deltaAttitude = delta->m_deltaAtt;
        }
    }
    else if (input->getLength() > 0)
    {
        deltaPosition = *input->getPosQuatChannelPos(0);
        deltaAttitude = *input->getPosQuatChannelQuat(0);
    }
    subTaskLockFootTransforms(*input, deltaPosition, deltaAttitude, ikWeight ? &ikWeight->m_value : nullptr,
                              swivel ? &swivel->m_value : nullptr, *setup, *chain, *rig,
                              events ? events->m_curveBuffer.get() : nullptr, time ? time->m_value : 0.0f,
                              time && (time->m_isAbsolute & 1), *state, hasPrevious, *out->m_transformBuffer.get());
}

} // namespace

// Refreshes the two weights, then the stored character frame, then the child's connections.
uint16_t nodeLockFootUpdateConnections(NodeDef* nodeDef, Network* net)
{
    for (uint32_t c = 0; c < 2 && c < nodeDef->getNumInputCPConnections(); ++c)
    {
        const InputCPConnection* connection = nodeDef->getInputCPConnection(uint8_t(c));
        if (connection->m_sourceNodeID != kInvalidNodeID)
            net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    }
    const uint16_t nodeID = nodeDef->getNodeID();
    const auto* setup =
        static_cast<const AttribDataLockFootSetup*>(nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0));
    const uint32_t frame = net->getCurrentFrameNo();
    // The test for frame > 0 keeps the unsigned frame - 1 from wrapping around.
    if (setup && (setup->m_trackWorldTransform & 1) && frame > 0)
    {
        NodeBinEntry* entry =
            net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, frame - 1);
        NodeBinEntry* cc =
            net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, kAnyTarget, kValidAllFrames);
        if (entry && entry->m_attribDataHandle.m_attribData && cc)
        {
            // Replaces the accumulated frame with the character's actual world transform, so the
            // next solve adds its delta to that and a lock holds in world space.
            auto* state = static_cast<AttribDataLockFootState*>(entry->m_attribDataHandle.m_attribData);
            const PosQuat world = iknodes::worldTransformOf(cc->m_attribDataHandle.m_attribData);
            state->m_characterFramePosition = world.t;
            state->m_characterFrameAttitude = world.q;
        }
    }
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    if (child != kInvalidNodeID)
        net->updateNodeInstanceConnections(child, iknodes::nodeAnimSet(net, nodeID));
    return nodeID;
}

Task* nodeLockFootQueueLockFootTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    return queueLockFoot<kTaskTransforms, ATTRIB_SEMANTIC_TRANSFORM_BUFFER>(nodeDef, queue, net, dependentTask,
                                                                            dependentParameter);
}

Task* nodeLockFootQueueLockFootTrajectoryDeltaAndTransformsBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter)
{
    return queueLockFoot<kTaskTrajectoryDeltaAndTransforms, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER>(
        nodeDef, queue, net, dependentTask, dependentParameter);
}

void TaskLockFootTransforms(Dispatcher::TaskParameters* parameters)
{
    lockFootTask(parameters, 1);
}

void TaskLockFootTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters)
{
    lockFootTask(parameters, 0);
}

} // namespace KR
