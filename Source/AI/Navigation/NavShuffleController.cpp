/*
 * Follows the path in fighting stance by setting animation parameters and sending requests. Each
 * Update advances the path's next point, finds a look-ahead point to steer by and refreshes the
 * remaining length; Steer then uses these to choose between a turn, a lunge and a shuffle. Steer
 * reads the shuffle amount and direction back from the character and eases them, so they carry
 * over from one update to the next.
 */
#include "NavShuffleController.h"

#include "AnimationStateFlag.h"
#include "NavPath.h"

#include <algorithm>
#include <cmath>

void NavShuffleController::Update(float)
{
    if (!m_path || m_path->pointCount <= 0)
        return;
    NavPath& path = *m_path;
    RefreshFrame(false);
    m_target = path.end;
    m_facing = path.facing;
    const int32_t last = path.pointCount - 1;

    // Advance past points closer than 0.5 m (summed along the way).
    float sum = NavMath::HorizontalDistanceSquared(m_position, path.points[std::min(path.nextPoint, last)]);
    // The sum is of squares: with the character and the points 0.3 m apart in a row it goes 0.09,
    // 0.18, 0.27, so two points are passed. The last point is never passed.
    while (path.nextPoint < last && sum < 0.25f) {
        ++path.nextPoint;
        sum += NavMath::HorizontalDistanceSquared(path.points[path.nextPoint - 1], path.points[path.nextPoint]);
    }
    const int32_t n = std::min(path.nextPoint, last);
    // Before the first point there is no earlier one, so the segment starts at the character.
    m_previous = n > 0 ? path.points[n - 1] : m_position;
    m_current = path.points[n];
    m_following = path.points[std::min(n + 1, last)];
    m_endFlag = (path.pointFlags[n] & NavPath::kPointEnd) != 0;

    QMP::Vector3 segment = m_current - m_previous;
    const float segmentLength = std::sqrt(segment.dot(segment));
    const QMP::Vector3 u = segmentLength > 0.0f ? segment * (1.0f / segmentLength) : QMP::Vector3();
    // Aims 0.75 m beyond the character's projection on the segment, but not past its end: on a 2 m
    // segment, 0.5 m along gives 1.25 and 1.5 m along gives 2. A zero-length segment leaves the
    // look-ahead at m_previous.
    const float s = std::min(std::fabs(u.dot(m_position - m_previous) + 0.75f), segmentLength);
    m_lookAhead = m_previous + u * s;
    m_steering = NavMath::HorizontalDirection(m_position, m_lookAhead);

    // Must come before Steer, which takes its remaining distance from squaredLength, and after
    // nextPoint has moved.
    path.UpdateSquaredLength(m_position);
    if (m_phase == 0)
        Steer();
}

void NavShuffleController::Steer()
{
    using P = NavCharacter::Param;
    NavCharacter& character = Character();
    const NavPath& path = *m_path;
    const bool variant = (path.moveFlags & kShuffleVariant) != 0;
    const float amount = character.GetParameter(P::ShuffleAmount);
    const float direction = character.GetParameter(P::ShuffleDirection);
    const float expertise = character.GetParameter(P::Expertise);
    const bool mirrored = character.GetParameter(P::MirrorFightingStance) > 0.0f;

    const float f = SignedAngleTo(m_facing);
    const bool steering = m_steering.x != 0.0f || m_steering.z != 0.0f;
    float l = steering ? SignedAngleTo(m_steering) : 0.0f;
    if (mirrored)
        l = -l;
    const float r = std::sqrt(std::max(path.squaredLength, 0.0f));

    // Turn on the spot when barely moving and facing too far off; an expert
    // tolerates more before turning.
    const float threshold = expertise >= 0.0f ? 30.0f + 60.0f * std::min(expertise, 1.0f) : 30.0f;
    // The threshold runs from 30 to 90 degrees; expertise 0.5 gives 60.
    if (amount <= 0.2f && std::fabs(f) >= threshold) {
        // The request is not repeated while the turn plays, but the return still holds back the
        // shuffle.
        if (!Has(NavCharacter::kUnion, FIGHTING_TURNING)) {
            character.SetParameter(P::AngleIn, mirrored ? -f : f);
            character.SendRequest(NavCharacter::Request::Turn);
        }
        return;
    }
    // Lunge at a point behind within reach.
    if (!Has(NavCharacter::kUnion, FIGHTING_LUNGING) && amount < 0.4f && f < 30.0f && std::fabs(l) > 120.0f &&
        r > 0.6f && r < 2.0f) {
        character.SetParameter(P::LungeHeading, l);
        character.SendRequest(NavCharacter::Request::Lunge);
        return;
    }
    if (!HasMainOrDestination(FIGHTING_IDLE)) {
        if (Has(NavCharacter::kMain, FIGHTING_PUNCH))
            character.SetParameter(P::ShuffleAmount, 0.2f);
        return;
    }

    // Target amount by remaining distance; the pieces meet at their borders. Without the variant,
    // 0.3 m gives 0.32 and 1.75 m gives 0.7; from 2 m on it is 1. The variant gives 0 up to 0.1 m,
    // so it stops a little earlier.
    float t = 0.0f;
    if (r > 1.5f) {
        t = 0.4f + 0.6f * std::min(2.0f * (r - 1.5f), 1.0f);
    } else if (!variant) {
        if (r >= 0.4f)
            t = 0.4f;
        else if (r > 0.15f)
            t = 0.2f + 0.8f * (r - 0.15f);
        else if (r > 0.0f)
            t = 0.2f * r / 0.15f;
    } else {
        if (r >= 0.5f)
            t = 0.4f;
        else if (r > 0.35f)
            t = 0.2f + 0.2f * (r - 0.35f) / 0.15f;
        else if (r > 0.1f)
            t = 0.8f * (r - 0.1f);
    }
    // A sharp change of heading slows the step towards 0.2: no effect up to 45 degrees, half at
    // 67.5, full from 90.
    if (t > 0.2f) {
        const float delta = NavMath::WrapDegrees(l - direction);
        const float g = std::clamp((std::fabs(delta) - 45.0f) / 45.0f, 0.0f, 1.0f);
        t = t + (0.2f - t) * g;
    }
    if (Has(NavCharacter::kUnion, FIGHTING_PUNCH))
        t = std::min(0.2f, t);
    if (t < 1.0f)
        t = std::min(expertise, t);
    // The share of the gap closed per call, whatever the frame time: from 0.2 towards 0.4 the
    // first call gives 0.21. Falling is faster than rising.
    const float rate = t > amount ? 0.05f : (variant ? 0.2f : 0.1f);
    const float newAmount = amount + (t - amount) * rate;

    character.ClearRootMotion();
    if (character.HasSampledEvent(-1, 41)) {
        // The push peaks at 0.2 for a target of 0.4 and is zero up to 0.05 and from 0.5 on, so
        // only small steps get one.
        float p = 0.0f;
        if (t > 0.05f && t <= 0.4f)
            p = 0.2f * (t - 0.05f) / 0.35f;
        else if (t > 0.4f && t < 0.5f)
            p = 0.2f - 0.2f * (t - 0.4f) / 0.1f;
        const QMP::Vector3 offset = m_steering * (p * expertise);
        // Converted to radians, held to 36 degrees either way, then scaled from half to full by
        // expertise.
        const float yaw = std::clamp(f * (3.1415927f / 180.0f), -0.628319f, 0.628319f) * (0.5f + 0.5f * expertise);
        character.SetRootMotion(offset, yaw, 0.2f);
    }

    const float k = std::clamp((newAmount - 0.05f) / 0.15f, 0.0f, 1.0f);
    // The larger the step, the less its direction may swing in one call: 270 degrees up to amount
    // 0.05, down to 60 at 0.2, or 10 for the variant.
    float limit = variant ? 270.0f - 260.0f * k : 270.0f - 210.0f * k;
    // Near the end the limit shrinks with the amount: half at 0.37, nothing at 0.04 or below,
    // which freezes the direction.
    if (r < 0.5f && !character.HasSampledEvent(0, 0))
        limit *= 1.0f - std::clamp((0.7f - newAmount) / 0.66f, 0.0f, 1.0f);
    const float newDirection = NavMath::WrapDegrees(direction + std::clamp(l - direction, -limit, limit));
    character.SetParameter(P::ShuffleAmount, newAmount);
    character.SetParameter(P::ShuffleDirection, newDirection);
}
