/*
 * Handles three kinds of touch that need little state. The deflect swipe arms itself in its
 * constructor, averages the finger's movement in Update and makes one attempt to fire, either from
 * Update when the swipe is quick, long or about to leave the screen, or from the destructor when
 * the finger lifts first. The high five and the ground tap do their work in their constructors.
 * The sphere test at the top serves both the hands and the head.
 */
#include "SwipeInteractions.h"

#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "Character/Tumbo/Tumbo.h"

#include "AIDirector.h"
#include "Routines/PlayerRoutines.h"
#include "AIRoutine.h"
#include "GameEvents.h"
#include "Routine_HighFive.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

float Length4(const Vector4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

} // namespace

bool RayHitsSphere(const InteractionRay& ray, float cx, float cy, float cz, float radius)
{
    const float ox = cx - ray.origin.x, oy = cy - ray.origin.y, oz = cz - ray.origin.z;
    const float t = ox * ray.direction.x + oy * ray.direction.y + oz * ray.direction.z;
    const float c2 = ox * ox + oy * oy + oz * oz;
    // Pythagoras gives the squared distance from the centre to the ray's line, which needs a unit
    // direction. With the centre at (3, 0, 4) from the origin and a direction along z, t is 4, c2
    // is 25 and d2 is 9, a hit for radius 3 or more. A negative t counts only when the origin is
    // inside the sphere.
    const float d2 = c2 - t * t;
    return d2 <= radius * radius && (t >= 0.0f || c2 <= radius * radius);
}

bool RayHitsTumboHead(const Tumbo* tumbo, const InteractionRay& ray)
{
    if (!tumbo)
        return false;
    const QMP::Vector3 head = tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition();
    return RayHitsSphere(ray, head.x, head.y, head.z, kTumboHeadRadius);
}

// --- The deflect swipe.

DeflectSwipeInteraction::DeflectSwipeInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game)
    : Interaction(touch), m_game(game)
{
    start[0] = currentPosition.x;
    start[1] = currentPosition.y;
    meanMovement = frameMovement;
    samples = 1;
    // Arming is decided here alone, so a touch that starts elsewhere does not arm by moving into
    // the zone.
    armed = currentPosition.y > 0.65f && std::fabs(currentPosition.x - 0.5f) < 0.25f;
}

DeflectSwipeInteraction::~DeflectSwipeInteraction()
{
    // Two samples mean that Update has given meanVelocity its first value.
    if (armed && m_game.GetActiveMinigame() == kMinigameDeflect && samples >= 2)
        Fire();
}

float DeflectSwipeInteraction::Power(float speed)
{
    float p = speed > kSpeedThreshold ? (speed - kSpeedThreshold) / (kFastReference - kSpeedThreshold)
                                      : (speed - kSpeedThreshold) / (kSpeedThreshold - kSlowReference);
    // Squaring with the sign kept flattens the curve near the threshold: speed 0.0055 gives 0.5
    // and then 0.25, and 0.0025 gives -0.25.
    p = std::clamp(p, -1.0f, 1.0f);
    return p * std::fabs(p);
}

bool DeflectSwipeInteraction::Aim(float* outAngle, float* outPower) const
{
    const Vector4& m = meanMovement;
    const float length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    const Vector4 aim = length > 0.0f ? Vector4(m.x / length, m.y / length, m.z / length, m.w / length)
                                      : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // Screen y grows downwards, so a large aim.y points down; the outputs are then left unset.
    // Otherwise a swipe straight up gives angle 0 and an aim.x of 0.5 gives 1/6.
    if (aim.y > kDownwardAim)
        return false;
    *outAngle = std::asin(std::clamp(aim.x, -1.0f, 1.0f)) / kPi;
    *outPower = Power(Length4(meanVelocity));
    return true;
}

void DeflectSwipeInteraction::Fire()
{
    float angle = 0.0f, power = 0.0f;
    if (Aim(&angle, &power))
        m_game.FireDeflectProjectile(angle, power);
}

void DeflectSwipeInteraction::Update(float dt)
{
    if (m_game.GetActiveMinigame() != kMinigameDeflect) {
        armed = false;
        return;
    }
    if (!armed)
        return;
    const Vector4 m = frameMovement;
    const Vector4 scaled(m.x * dt, m.y * dt, m.z * dt, m.w * dt);
    if (samples == 1)
        meanVelocity = scaled;
    else
        meanVelocity = Vector4(0.5f * meanVelocity.x + 0.5f * scaled.x, 0.5f * meanVelocity.y + 0.5f * scaled.y,
                               0.5f * meanVelocity.z + 0.5f * scaled.z, 0.5f * meanVelocity.w + 0.5f * scaled.w);
    const float n = static_cast<float>(samples);
    ++samples;
    meanMovement = Vector4((n * meanMovement.x + m.x) / (n + 1.0f), (n * meanMovement.y + m.y) / (n + 1.0f),
                           (n * meanMovement.z + m.z) / (n + 1.0f), (n * meanMovement.w + m.w) / (n + 1.0f));
    const bool leaving =
        std::fabs(currentPosition.x + m.x) > 1.0f || std::fabs(currentPosition.y + m.y) > 1.0f;
    if (!leaving) {
        const float v = Length4(meanVelocity);
        // Compares this movement with the running mean that already includes it. A steady swipe
        // gives 1, while a jump from s to 2s gives 2 / 1.5 = 1.33 and waits, so a fast swipe fires
        // once it stops speeding up.
        const float r = v > 0.0f ? Length4(m) * dt / v : 0.0f;
        const bool quick = v > 0.0f && r <= 1.2f && v > 0.05f;
        const float sx = currentPosition.x - start[0], sy = currentPosition.y - start[1];
        if (!quick && !(std::sqrt(sx * sx + sy * sy) > kFireDistance))
            return;
    }
    Fire();
    // Disarmed even when the aim pointed down and nothing was fired, so the destructor does not
    // try again.
    armed = false;
    samples = 0;
}

// --- The high five.

HighFiveInteraction::HighFiveInteraction(const ExtendedTouchEvent& touch, const InteractionRay& inRay,
                                         InteractionGame::World& game)
    : RayInteraction(touch, inRay)
{
    const Tumbo* tumbo = game.GetPlayer();
    if (!tumbo)
        return;
    const QMP::Vector3 left = tumbo->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition();
    const QMP::Vector3 right = tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition();
    // The hands are tested separately, so one touch can report both.
    if (RayHitsSphere(ray, left.x, left.y, left.z, kHandRadius))
        Routine_HighFive::SetHandHit(0);
    if (RayHitsSphere(ray, right.x, right.y, right.z, kHandRadius))
        Routine_HighFive::SetHandHit(1);
}

// --- The ground tap.

GroundTapInteraction::GroundTapInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game)
    : Interaction(touch)
{
    Vector4 hit;
    if (!game.GetCamera().RaycastFromScreen(currentPixelPosition.x, currentPixelPosition.y, &hit))
        return;
    // While skating, the tap only sets the glide target: no move request and no game event follow.
    if (game.GetRoutines().GetCurrentRoutineKind() == RoutineKind::kSkating) {
        game.SetSkatingTarget(hit);
        return;
    }
    const float target[3] = {hit.x, hit.y, hit.z};
    const float facing[3] = {0.0f, 0.0f, 1.0f};
    if (AIDirector* director = AIDirector::Of(game.GetPlayer()))
        director->RequestMoveTo(QMP::Vector3(hit.x, hit.y, hit.z), QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f), true,
                                100.0f, 60.0f);
    else
        game.GetRoutines().RequestMoveTo(target, facing, true, 100.0f);
    GameEventFloat x(currentPixelPosition.x);
    GameEventFloat y(currentPixelPosition.y);
    GameEvents::Broadcast2(kEventGroundTapped, &x, &y);
}
