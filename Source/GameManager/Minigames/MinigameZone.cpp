/*
 * Keeps the active rings in a doubly linked list and animates a ring through three timers:
 * relocation, glide and pulse. Activate resets them and links the zone; in Update the relocation
 * timer asks PickPosition for a new target, the glide timer carries the centre there, and the
 * pulse timer changes just the drawn radius. Containment uses the true radius, so a pulse does not
 * alter what counts as inside. Deactivate and the destructor both go through Unlink, which
 * tolerates a zone that is not listed.
 */
#include "Minigames/MinigameZone.h"

#include "CameraManager.h"
#include "GameWorld.h"
#include "Pathfinder.h"
#include "Progression.h"
#include "PlayerSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The Tumbo's drive state while its physical behaviour moves the body.
constexpr int32_t kPhysicalDrive = 4;
// Zones are placed no further than this in front of the camera, metres.
constexpr float kMaxDepth = 12.0f;
// The scan includes both ends, so 15 steps test up to 16 candidates.
constexpr int32_t kCandidateSteps = 15;

} // namespace

MinigameZone* MinigameZone::s_first = nullptr;
MinigameZone* MinigameZone::s_last = nullptr;
int32_t MinigameZone::s_count = 0;

// A zone destroyed while still listed would leave its neighbours pointing at freed memory.
MinigameZone::~MinigameZone()
{
    Unlink();
}

const float* MinigameZone::GetDefaultColour()
{
    static const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return colour;
}

const float* MinigameZone::GetWarningColour()
{
    static const float colour[4] = {0.9f, 0.3f, 0.2f, 1.0f};
    return colour;
}

void MinigameZone::Link()
{
    if (m_linked)
        return;
    // Joined at the tail, which keeps the list oldest first; activating a listed zone again leaves
    // it in its place.
    m_previous = s_last;
    m_next = nullptr;
    if (s_last)
        s_last->m_next = this;
    else
        s_first = this;
    s_last = this;
    ++s_count;
    m_linked = true;
}

void MinigameZone::Unlink()
{
    if (!m_linked)
        return;
    if (m_previous)
        m_previous->m_next = m_next;
    else
        s_first = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else
        s_last = m_previous;
    // Code that walks the list and deactivates zones must read GetNextActive first, as the link is
    // cleared here.
    m_next = m_previous = nullptr;
    --s_count;
    m_linked = false;
}

void MinigameZone::Activate(const float position[4], float radius, float interval, bool fixed, bool relocateNow)
{
    m_relocateTimer = 0.0f;
    std::copy(position, position + 4, m_centre);
    m_radius = m_shownRadius = radius;
    m_relocateInterval = interval;
    m_fixed = fixed;
    m_active = true;
    if (relocateNow) {
        // PickPosition begins by copying current into out, so it needs a separate buffer rather
        // than the centre for both.
        float picked[4];
        PickPosition(m_centre, m_radius, picked);
        std::copy(picked, picked + 4, m_centre);
    }
    std::copy(m_centre, m_centre + 4, m_moveStart);
    std::copy(m_centre, m_centre + 4, m_moveTarget);
    m_moving = m_pulsing = false;
    m_moveTime = m_pulseTime = 0.0f;
    Link();
}

void MinigameZone::Deactivate()
{
    if (!m_active)
        return;
    m_relocateTimer = 0.0f;
    std::fill(m_centre, m_centre + 4, 0.0f);
    m_active = false;
    Unlink();
}

void MinigameZone::SetCentre(const float point[4])
{
    // A running glide overwrites this at the next Update, because it recomputes the centre from
    // its own start and target.
    std::copy(point, point + 4, m_centre);
}

void MinigameZone::MoveTo(const float point[4])
{
    std::copy(m_centre, m_centre + 4, m_moveStart);
    std::copy(point, point + 4, m_moveTarget);
    m_moveTime = 0.0f;
    m_moving = true;
}

void MinigameZone::StartPulse()
{
    m_pulsing = true;
    m_pulseTime = 0.0f;
}

void MinigameZone::SetColour(const float colour[4])
{
    std::copy(colour, colour + 4, m_colour);
}

void MinigameZone::SetRadius(float radius)
{
    m_radius = m_shownRadius = radius;
    UpdateShownRadius();
}

bool MinigameZone::Contains(const float point[4], float offset, float factor) const
{
    const float dx = m_centre[0] - point[0];
    const float dz = m_centre[2] - point[2];
    // The edge counts as inside: radius 2, factor 1 and offset 0.5 give a reach of 2.5, and a
    // point 2.5 away passes.
    const float reach = m_radius * factor + offset;
    return dx * dx + dz * dz <= reach * reach;
}

// One and a half sine waves of a fraction of the radius over the pulse,
// full for its first half and fading linearly to nothing over the second.
void MinigameZone::UpdateShownRadius()
{
    const float duration = m_pulseDuration;
    const float u = m_pulseTime / duration;
    const float angle = u >= 0.0f ? 3.0f * std::numbers::pi_v<float> * std::min(u, 1.0f) : 0.0f;
    const float k = (m_pulseTime - duration * 0.5f) / (duration - duration * 0.5f);
    const float fade = k >= 0.0f ? 1.0f - std::min(k, 1.0f) : 1.0f;
    // With radius 0.3, duration 0.4 and amplitude 0.05, halfway through the angle is 1.5 pi and
    // the fade still 1, so the ring shows 0.285. At the end the fade is 0 and the true radius
    // shows again.
    m_shownRadius = m_radius + std::sin(angle) * fade * (m_radius * m_pulseAmplitude);
}

void MinigameZone::ApplyLevelScaling()
{
    if (!m_levelScaling)
        return;
    // With both scalings on, level 25 gives f = 0.5: a base radius of 2.2 becomes 1.925 and a base
    // interval of 16 becomes 12. From level 50 on they stay at 1.65 and 8.
    const float share = static_cast<float>(Progression::GetLevel()) / 50.0f;
    const float f = share >= 0.0f ? std::min(share, 1.0f) : 0.0f;
    float radius = m_baseRadius;
    if (m_scaleRadius)
        radius *= 1.0f - 0.25f * f;
    if (radius != m_radius) {
        m_radius = m_shownRadius = radius;
        UpdateShownRadius();
    }
    m_relocateInterval = m_scaleInterval ? m_baseInterval * (1.0f - 0.5f * f) : m_baseInterval;
}

void MinigameZone::Update(float dt, const PlayerSource& player)
{
    // While the Tumbo is flung about the zone waits: it will not move away
    // in the last second before the Tumbo is back on its feet.
    if (player.GetDriveState() == kPhysicalDrive)
        m_relocateTimer = std::min(m_relocateTimer, m_relocateInterval - 1.0f);
    else
        m_relocateTimer += dt;

    if (!m_fixed && m_relocateTimer >= m_relocateInterval) {
        // The overshoot is carried over, so uneven frames do not stretch the intervals.
        m_relocateTimer -= m_relocateInterval;
        std::copy(m_centre, m_centre + 4, m_moveStart);
        PickPosition(m_centre, m_radius, m_moveTarget);
        m_moving = true;
        m_moveTime = 0.0f;
    }

    if (m_moving) {
        m_moveTime += dt;
        if (m_moveTime >= m_moveDuration) {
            m_moveTime = m_moveDuration;
            m_moving = false;
        }
        const float u = m_moveTime / m_moveDuration;
        const float pi = std::numbers::pi_v<float>;
        // Half a sine wave eases both ends: a quarter of the time covers about 0.15 of the way,
        // and u = 1 gives 1, which lands on the target.
        const float ease = u >= 0.0f ? 0.5f + 0.5f * std::sin(pi * std::min(u, 1.0f) - pi * 0.5f) : 0.0f;
        for (int i = 0; i < 4; ++i)
            m_centre[i] = m_moveStart[i] + (m_moveTarget[i] - m_moveStart[i]) * ease;
    }

    if (m_pulsing) {
        m_pulseTime += dt;
        if (m_pulseTime >= m_pulseDuration) {
            m_pulseTime = m_pulseDuration;
            m_pulsing = false;
        }
        UpdateShownRadius();
    }
}

namespace {

bool SecondaryWallDistance(const float point[3], float outPoint[3], float* outDistance)
{
    const Pathfinder* pathfinder = Pathfinder::GetCurrent();
    return pathfinder && pathfinder->GetNearestPointDistanceSecondary(point, outPoint, outDistance) == 1;
}

} // namespace

void MinigameZone::PickPosition(const float current[4], float radius, float out[4])
{
    std::copy(current, current + 4, out);

    float camera[3] = {};
    float heading = 0.0f;
    float fieldOfView = 0.0f;
    CameraManager::GetPlacementView(camera, &heading, &fieldOfView);
    float forward[2] = {std::sin(heading), std::cos(heading)};
    const float length = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1]);
    if (length > 0.0f && std::isfinite(length)) {
        forward[0] /= length;
        forward[1] /= length;
    } else {
        forward[0] = forward[1] = 0.0f;
    }

    const float toX = current[0] - camera[0];
    const float toZ = current[2] - camera[2];
    const float depth = forward[0] * toX + forward[1] * toZ;
    // With radius 2.2, a depth of 15 becomes 9.8 and a depth of 1 becomes 2.2.
    const float distance = std::min(kMaxDepth - radius, std::max(radius, depth));
    const float centre[3] = {camera[0] + forward[0] * distance, camera[1], camera[2] + forward[1] * distance};

    // Half the view's width at the zone's depth.
    const float halfWidth = std::tan(fieldOfView * 0.5f) * depth;
    const float left[2] = {forward[1], -forward[0]};
    float ends[2][3] = {{centre[0] + left[0] * halfWidth, centre[1], centre[2] + left[1] * halfWidth},
                        {centre[0] - left[0] * halfWidth, centre[1], centre[2] - left[1] * halfWidth}};
    float boundsMin[3];
    float boundsMax[3];
    if (GameWorld::GetLevelBounds(boundsMin, boundsMax)) {
        // The inner max keeps the upper limit from falling below the lower one, for which
        // std::clamp is undefined.
        for (auto& end : ends)
            for (int i = 0; i < 3; ++i)
                end[i] = std::clamp(end[i], boundsMin[i], std::max(boundsMin[i], boundsMax[i]));
    }

    // Scan from the far edge opposite the zone, so it crosses the view.
    const float side = forward[1] * toX - forward[0] * toZ;
    // ends[0] lies on the side where this value is positive, so a zone there starts the scan at
    // ends[1].
    const bool fromFar = side >= 0.0f;
    for (int32_t step = 0; step <= kCandidateSteps; ++step) {
        const int32_t i = fromFar ? kCandidateSteps - step : step;
        const float t = static_cast<float>(i) / static_cast<float>(kCandidateSteps);
        float candidate[3];
        for (int axis = 0; axis < 3; ++axis)
            candidate[axis] = ends[0][axis] + (ends[1][axis] - ends[0][axis]) * t;
        float nearest[3];
        float wallDistance = 0.0f;
        // The candidate sits at camera height; the walkable point found for it is what gets
        // returned, and out[3] keeps current's value.
        if (SecondaryWallDistance(candidate, nearest, &wallDistance) && wallDistance >= radius) {
            std::copy(nearest, nearest + 3, out);
            return;
        }
    }
}
