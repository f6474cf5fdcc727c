/*
 * Drives one walk or run from standing start to stop as a small state machine over the animation
 * network's flags. Each update first rebuilds the frame (pose, current segment, stop point,
 * steering direction) and then runs the handler of the current phase, which reads those members.
 * On the last segment the current point is not the path's end but a point pulled back by the
 * travel of the stop animation; m_target keeps the real end. Moving advances the path's nextPoint,
 * and the frame built on the next update picks that up.
 */
#include "NavLocomotionController.h"

#include "AnimationStateFlag.h"
#include "ClipSampleLookups.h"
#include "NavPath.h"

#include <algorithm>
#include <cmath>

namespace nav_locomotion_internal {

constexpr float kPi = 3.1415927f;

QMP::Vector3 Flat(const QMP::Vector3& v)
{
    return QMP::Vector3(v.x, 0.0f, v.z, 0.0f);
}

} // namespace nav_locomotion_internal

using namespace nav_locomotion_internal;

void NavLocomotionController::OnStart()
{
    // The order of the tests is the priority: a fixed walk stays a walk even on a 120 m path, and
    // hiding overrides both. With no flag set, a short path keeps a character that is already
    // jogging in its jog. The gait then holds for the whole move.
    const uint32_t flags = m_path ? m_path->moveFlags : 0u;
    if (flags & kHide)
        m_gait = kRunning;
    else if (flags & kFixedWalk)
        m_gait = kWalk;
    else if (flags & kRun)
        m_gait = kRunning;
    else if (m_path && m_path->length >= kRunLength)
        m_gait = kRunning;
    else if (Has(NavCharacter::kUnion, JOGGING))
        m_gait = kRunning;
    else
        m_gait = kWalk;
    m_phase = 0;
    m_stopDisplacement = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
}

void NavLocomotionController::Update(float dt)
{
    if (!m_path || m_path->pointCount <= 0)
        return;
    // Has to come first: it refreshes m_position, which the length update and the phase handlers
    // read.
    PrepareFrame();
    m_path->UpdateSquaredLength(m_position);
    switch (m_phase) {
    case 0:
        Starting(dt);
        break;
    case 1:
        Moving(dt);
        break;
    case 2:
        Stopping();
        break;
    default:
        break;
    }
}

void NavLocomotionController::PrepareFrame()
{
    const NavPath& path = *m_path;
    RefreshFrame(false);
    m_target = path.end;
    m_facing = path.facing;
    const int32_t last = path.pointCount - 1;
    const int32_t n = std::min(path.nextPoint, last);

    // A very short segment next: once close to the point kept from the last
    // update, steer for the point after it (the path's index stays). The
    // end has no point after it: a path replanned from where the character
    // stands is one short segment onto the end, and looking past it would
    // leave the approach without a direction, the stop placed for no
    // approach at all.
    int32_t from = -1;
    int32_t to = -1;
    // Only two segments are candidates for looking past: the first one, while heading for point 1
    // of a longer path, and the last one, while heading for the point before the end.
    if (n == 1 && last > 1) {
        from = 0;
        to = 1;
    } else if (n + 1 == last) {
        from = n;
        to = last;
    }
    bool lookPast = false;
    if (from >= 0) {
        const float segment = std::sqrt(NavMath::HorizontalDistanceSquared(path.points[from], path.points[to]));
        const float shortest = Running() ? 1.0f : 0.5f;
        const float near = Running() ? 2.0f : 1.0f;
        // m_current still holds the point chosen by the previous update here; it is overwritten
        // below. When running, a 0.8 m segment is looked past once that point is less than 2 m
        // away.
        lookPast = segment < shortest && NavMath::HorizontalDistanceSquared(m_position, m_current) < near * near;
    }
    int32_t currentIndex = n;
    if (lookPast) {
        currentIndex = std::min(n + 1, last);
        m_previous = path.points[n];
    } else {
        m_previous = n > 0 ? path.points[n - 1] : m_position;
    }
    m_current = path.points[currentIndex];
    m_following = path.points[std::min(currentIndex + 1, last)];
    m_endFlag = (path.pointFlags[currentIndex] & NavPath::kPointEnd) != 0;

    QMP::Vector3 segment = m_current - m_previous;
    float segmentLength = std::sqrt(segment.dot(segment));
    QMP::Vector3 u = segmentLength > 0.0f ? segment * (1.0f / segmentLength) : QMP::Vector3();
    float bound = segmentLength;
    if (m_endFlag) {
        // The approach's direction in its own frame, and the stop's foot.
        const QMP::Vector3 uSide(u.z, 0.0f, -u.x, 0.0f);
        // Same sign rule as SignedAngleTo, but measured from the approach direction instead of the
        // character's forward: approaching along +Z with a facing of +X gives -90.
        float approach = std::acos(std::clamp(u.dot(m_facing), -1.0f, 1.0f)) * (180.0f / kPi);
        if (uSide.dot(m_facing) > 0.0f)
            approach = -approach;
        // Set before StopDisplacement, which samples a clip displacement for this angle.
        m_facingAngle = SignedAngleTo(m_facing);
        StopDisplacement(u, approach);
        segment = m_current - m_previous;
        segmentLength = std::sqrt(segment.dot(segment));
        // Both ends were moved back by the same amount, so u still holds. The extra half metre
        // lets the look-ahead point lie beyond the stop point, so there is still a direction to
        // steer in close to it.
        bound = segmentLength + 0.5f;
    }
    // The look-ahead point is 0.7 m further along the segment than the character's projection onto
    // it. A projection of 2 m on a 5 m segment gives 2.7 m; on a 2.5 m segment it is held at 2.5
    // m, or stays 2.7 m if that segment is the last.
    const float s = std::min(std::fabs(u.dot(m_position - m_previous) + 0.7f), bound);
    m_lookAhead = m_previous + u * s;
    m_steering = NavMath::HorizontalDirection(m_position, m_lookAhead);
}

void NavLocomotionController::StopDisplacement(const QMP::Vector3& u, float approachAngle)
{
    const NavCharacter& character = Character();
    // Foot 0 also stands when none of the cases below applies.
    m_foot = 0;
    if (Has(NavCharacter::kUnion, TO_LOCOMOTION)) {
        m_foot = character.GetParameter(NavCharacter::Param::AngleOut) > 0.0f ? 1 : 0;
    } else if (!Running() && Has(NavCharacter::kUnion, WALKING)) {
        const float sync = character.GetClipSyncEventPosition(NavCharacter::Clip::Walk);
        // A missing sync position (-1) falls outside the range and picks foot 1; the jog's test
        // below does the same.
        m_foot = (sync >= 0.1f && sync <= 1.1f) ? 0 : 1;
    } else if (Running() && Has(NavCharacter::kSource, CUT_TURN)) {
        m_foot = Has(NavCharacter::kSource, CUT_TURN_LF) ? 0 : 1;
    } else if (Running() && Has(NavCharacter::kUnion, JOGGING)) {
        m_foot = character.GetClipSyncEventPosition(NavCharacter::Clip::Jog) > 1.0f ? 0 : 1;
    }

    QMP::Vector3 a;
    QMP::Vector3 b;
    QMP::Vector3 c;
    if (const AnimNetworkCache* cache = character.GetNetworkCache()) {
        // Samples a and b are the stop on either foot at the approach angle and serve to place the
        // stop point. Sample c is for the leading foot and, except when hiding, for the angle from
        // the character's present forward; Moving uses it to predict where the stop ends.
        const int32_t other = 1 - m_foot;
        if (m_path->IsHideMove()) {
            ClipSampleLookups::GetJogToHideDisplacement(*cache, m_foot, approachAngle, a);
            ClipSampleLookups::GetJogToHideDisplacement(*cache, other, approachAngle, b);
            c = a;
        } else if (!Running()) {
            ClipSampleLookups::GetWalkToIdleDisplacement(*cache, m_foot, approachAngle, a);
            ClipSampleLookups::GetWalkToIdleDisplacement(*cache, other, approachAngle, b);
            ClipSampleLookups::GetWalkToIdleDisplacement(*cache, m_foot, m_facingAngle, c);
        } else {
            ClipSampleLookups::GetJogToIdleDisplacement(*cache, m_foot, approachAngle, a);
            ClipSampleLookups::GetJogToIdleDisplacement(*cache, other, approachAngle, b);
            ClipSampleLookups::GetJogToIdleDisplacement(*cache, m_foot, m_facingAngle, c);
        }
    }
    m_stopDisplacement = c;
    // The stop starts its mean forward travel before the end.
    const float travel = (a.z + b.z) * 0.5f;
    // Averaging both feet keeps the stop point in place when the leading foot changes between
    // updates. Forward travels of 1.0 m and 1.4 m move it back by 1.2 m.
    m_previous = m_previous - u * travel;
    m_current = m_current - u * travel;
}

bool NavLocomotionController::IdlesForTheWalk() const
{
    return Has(NavCharacter::kMain, IDLE_IDLE) || Has(NavCharacter::kMain, IDLE_VARIANT) ||
           Has(NavCharacter::kMain, TIRED_IDLE) || Has(NavCharacter::kMain, BORED_IDLE);
}

void NavLocomotionController::Starting(float dt)
{
    NavCharacter& character = Character();
    // A walk asked for while a variant plays sets off as from the plain idle:
    // waiting for the variant's clip to end kept a tapped walk standing for
    // seconds.
    if (IdlesForTheWalk()) {
        // Already on the target and facing the right way: the move is done without playing a
        // start.
        if (NavMath::IsWithinDistanceAndFacing(m_position, m_forward, m_target, m_facing, 0.1f, 10.0f)) {
            m_phase = 3;
            return;
        }
        character.SendRequest(Running() ? NavCharacter::Request::Run : NavCharacter::Request::Walk);
        // The start turns onto AngleOut by its own steps, set again while
        // the idle lasts.
        character.SetParameter(NavCharacter::Param::AngleOut, SignedAngleTo(m_steering));
    } else if (HasMainOrDestination(FIGHTING) || HasMainOrDestination(HIDE)) {
        character.SendRequest(NavCharacter::Request::Stop);
    } else if (Running() && HasMainOrDestination(WALKING)) {
        character.SendRequest(NavCharacter::Request::Run);
    } else if (!Running() && HasMainOrDestination(JOGGING)) {
        character.SendRequest(NavCharacter::Request::Walk);
    } else if (Has(NavCharacter::kUnion, TO_IDLE) && !HasMainOrDestination(WALKING)) {
        character.SendRequest(NavCharacter::Request::Walk);
    } else if (Has(NavCharacter::kMain, LOCOMOTION) || Has(NavCharacter::kUnion, TO_LOCOMOTION)) {
        // Reached only when none of the requests above is due, so a gait that differs from the
        // wanted one is changed first. Moving runs in the same update, so no frame passes without
        // steering.
        m_phase = 1;
        Moving(dt);
    }
}

void NavLocomotionController::Moving(float dt)
{
    using P = NavCharacter::Param;
    NavCharacter& character = Character();
    NavPath& path = *m_path;

    // Stop where the authored stop will carry the character onto the end.
    if (m_endFlag) {
        const float d2 = NavMath::HorizontalDistanceSquared(m_current, m_position);
        // True once the character has passed the stop point, which catches a frame that stepped
        // over the 5 cm circle. It counts only within 3 m of the point.
        const bool behind = (m_current - m_position).dot(m_current - m_previous) < 0.0f;
        if (d2 <= 0.0025f || (d2 < 9.0f && behind)) {
            bool requested = false;
            if (path.IsHideMove()) {
                if (Has(NavCharacter::kMain, LOCOMOTION)) {
                    character.SendRequest(NavCharacter::Request::Hide);
                    requested = true;
                }
            } else if (Has(NavCharacter::kUnion, LOCOMOTION)) {
                // The walk's stop plays the steps for the foot it was placed
                // by, the one the walk is on now.
                if (!Running() && !Has(NavCharacter::kUnion, TO_IDLE))
                    character.ChooseWalkStop(m_foot);
                character.SendRequest(NavCharacter::Request::Stop);
                requested = true;
            }
            if (requested) {
                character.SetParameter(P::AngleIn, m_facingAngle);
                m_phase = 2;
                // What the stop animation will miss by: the target minus the predicted end. With
                // the target 1.2 m straight ahead and a stop that travels 1.1 m, 0.1 m is left and
                // is spread over 0.4 s.
                QMP::Vector3 correction =
                    m_target - (m_position + m_forward * m_stopDisplacement.z + m_side * m_stopDisplacement.x);
                correction.y = 0.0f;
                correction.w = 0.0f;
                character.ClearRootMotion();
                // The walk's and the jog's stops blend their turns about
                // AngleIn and turn the character to the facing themselves.
                // The scramble into hiding is one clip whatever AngleIn says,
                // and does not turn: there the correction turns the character
                // to the facing over the same time.
                const float turn = path.IsHideMove() ? m_facingAngle * (kPi / 180.0f) : 0.0f;
                character.SetRootMotion(correction, turn, 0.4f);
            }
            // Also taken when the network could not accept the stop yet; the phase is then still 1
            // and the next update tries again.
            return;
        }
    }
    // While a cut turn is the destination, the clip does the turning; going on would steer against
    // it and could use up another corner.
    if (!(Has(NavCharacter::kUnion, LOCOMOTION) || Has(NavCharacter::kUnion, TO_LOCOMOTION)) ||
        Has(NavCharacter::kDestination, CUT_TURN))
        return;

    const NavCharacter::Turning turning = character.GetTurning();
    bool cutTurnDue = false;
    if (!m_endFlag) {
        bool skipCorner = false;
        if (Running() && Has(NavCharacter::kUnion, JOGGING)) {
            const QMP::Vector3 toFollowing = NavMath::HorizontalDirection(m_current, m_following);
            const float a = SignedAngleTo(toFollowing);
            const AnimNetworkCache* cache = character.GetNetworkCache();
            if (std::fabs(a) >= 45.0f && cache) {
                QMP::Vector3 turn;
                ClipSampleLookups::GetCutTurnDisplacement(*cache, a, turn);
                QMP::Quat yaw;
                yaw.setYRotation(std::atan2(m_forward.x, m_forward.z));
                // Where the cut turn would leave the character if it began now: the clip's
                // displacement turned by the present heading.
                const QMP::Vector3 predicted = m_position + yaw.rotateVector(turn);
                const QMP::Vector3 offset = Flat(predicted - m_current);
                const float segmentLength = std::sqrt(NavMath::HorizontalDistanceSquared(m_current, m_following));
                const float along = offset.dot(toFollowing);
                const bool roomLeft = segmentLength - along > 0.75f;
                if (roomLeft) {
                    // Distance of that landing point from the next segment's line. Jogging along
                    // +Z to a corner at z = 10 with the next segment along +X, a landing at z =
                    // 9.97 is 0.03 m off and the turn is due; at z = 9.47 it is 0.53 m short, so
                    // the corner is held for a later update.
                    const float across = std::fabs(offset.x * toFollowing.z - offset.z * toFollowing.x);
                    const bool onLine = across <= 0.05f;
                    const bool near = NavMath::HorizontalDistanceSquared(m_current, m_position) < 6.25f;
                    if (onLine && near) {
                        m_steering = toFollowing;
                        ++path.nextPoint;
                        cutTurnDue = true;
                    } else if (Flat(m_forward).dot(offset) < 0.0f) {
                        skipCorner = true;
                    }
                }
            }
        }
        if (!cutTurnDue && !skipCorner) {
            const float radius = Running() ? turning.jogRadius : turning.walkRadius;
            const QMP::Vector3 v = NavMath::HorizontalDirection(m_current, m_following);
            const QMP::Vector3 side = Flat(m_side);
            const QMP::Vector3 n = side.dot(v) > 0.0f ? side : side * -1.0f;
            // Centre of the circle the character would walk at its gait's turning radius, on the
            // side the next segment leads to. Once that circle reaches the segment's line, turning
            // can begin: with a 1 m radius and a right-angled corner, that is 1 m before it.
            const QMP::Vector3 centre = m_position + n * radius;
            // The foot of the perpendicular from the circle's centre onto the
            // next segment's line.
            const QMP::Vector3 toCentre = Flat(centre - m_current);
            const QMP::Vector3 foot = m_current + v * toCentre.dot(v);
            // Coinciding points give a zero direction, and there is no line to turn onto.
            const bool hasSegment = v.x != 0.0f || v.z != 0.0f;
            if (hasSegment && NavMath::HorizontalDistanceSquared(m_current, m_position) < 9.0f &&
                NavMath::HorizontalDistanceSquared(foot, centre) <= radius * radius)
                ++path.nextPoint;
        }
    }

    if (path.moveFlags & kFixedWalk) {
        character.SetParameter(P::LocomotionSpeed, 0.0f);
    } else {
        // Straight-line distance, not path length. The pieces join up: 15 m and more gives 1, 11.5
        // m 0.75, 8 m 0.5, 5 m 0.25, and 2 m or less 0.
        const float d = std::sqrt(NavMath::HorizontalDistanceSquared(m_position, m_target));
        float speed = 0.0f;
        if (d >= 15.0f)
            speed = 1.0f;
        else if (d > 8.0f)
            speed = 0.5f + 0.5f * (d - 8.0f) / 7.0f;
        else if (d > 2.0f)
            speed = 0.5f * (d - 2.0f) / 6.0f;
        const float current = character.GetParameter(P::LocomotionSpeed);
        // Closes a fifth of the gap per update, so the parameter does not jump: from 0 towards 1
        // it goes 0.2, then 0.36.
        character.SetParameter(P::LocomotionSpeed, current + (speed - current) * 0.2f);
    }

    // While the start is still blending in without LOCOMOTION set, the character is turned only on
    // frames that sample this event.
    if (Has(NavCharacter::kUnion, LOCOMOTION) || character.HasSampledEvent(45, 45)) {
        const float s = SignedAngleTo(m_steering) * (kPi / 180.0f);
        if (cutTurnDue) {
            character.SendRequest(NavCharacter::Request::CutTurn);
            character.SetParameter(P::AngleOut, s * (180.0f / kPi));
        } else {
            // The most the heading may change this update: at 4.712389 radians per second and a dt
            // of 0.02 s, about 0.094 radians or 5.4 degrees.
            const float limit = (Running() ? turning.jogRate : turning.walkRate) * dt;
            // Subtracted because the two signs run opposite ways: heading grows from +Z towards
            // +X, while SignedAngleTo is negative on that side.
            float heading = std::atan2(m_forward.x, m_forward.z) - std::clamp(s, -limit, limit);
            heading = std::fmod(heading, 2.0f * kPi);
            if (heading < 0.0f)
                heading += 2.0f * kPi;
            QMP::Quat orientation;
            orientation.setYRotation(heading);
            character.SetOrientation(orientation);
        }
    }
}

// Waits for the requested animation to finish the move. Hiding is done as soon as HIDE shows up in
// the union set. A normal stop that reaches idle ends only when SettleOntoTarget succeeds, so the
// correction started in Moving runs out first and the remainder is then carried over 0.2 s.
void NavLocomotionController::Stopping()
{
    const bool hide = m_path->IsHideMove();
    // The network's jog stop waits for the request once more in its own
    // state (the walk's plays to its end): it is held until the character is
    // back in its idle.
    if (!hide && Has(NavCharacter::kUnion, TO_IDLE))
        Character().SendRequest(NavCharacter::Request::Stop);
    if (!hide && Has(NavCharacter::kMain, WALKING))
        return;
    if (Has(NavCharacter::kMain, LOCOMOTION))
        m_phase = 3;
    else if (hide && Has(NavCharacter::kUnion, HIDE))
        m_phase = 3;
    else if (!hide && Has(NavCharacter::kMain, IDLE) && SettleOntoTarget(0.2f))
        m_phase = 3;
}
