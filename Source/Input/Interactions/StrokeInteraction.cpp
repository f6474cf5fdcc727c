/*
 * Turns a finger held over the Tumbo's head into parameters for its animation network. The
 * constructor requests the stroke and starts the reward timer. Each Update casts the finger's ray
 * at a sphere round the head, calls Finish when the finger is off it, and passes the head's screen
 * position to Stroke, which steers the animation and measures the rubbing. Touch end, End and the
 * destructor all go through StopStroking, which may therefore run more than once for one stroke.
 */
#include "StrokeInteraction.h"

#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "InteractionNetwork.h"
#include "Character/Tumbo/Tumbo.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "GameEvents.h"
#include "TavDevice.h"

#include <algorithm>
#include <cmath>

namespace {

// The top of the head, where the finger rubs.
QMP::Vector3 HeadOf(const Tumbo* tumbo)
{
    return tumbo ? tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition() : QMP::Vector3();
}

QMP::Vector3 PositionOf(const Tumbo* tumbo)
{
    return tumbo ? tumbo->GetRootPosition() : QMP::Vector3();
}

// The ray's point nearest the sphere's centre, when the ray passes within
// the radius in front of its origin; false otherwise.
bool RaySphere(const Vector4& o, const Vector4& d, const QMP::Vector3& c, float r, QMP::Vector3* out)
{
    const QMP::Vector3 origin(o.x, o.y, o.z), dir(d.x, d.y, d.z);
    const float a = dir.dot(dir);
    if (!(a > 0.0f))
        return false;
    const float t = (c - origin).dot(dir) / a;
    if (t < 0.0f)
        return false;
    const QMP::Vector3 p = origin + dir * t;
    if ((p - c).magnitudeSquared() > r * r)
        return false;
    *out = p;
    return true;
}

} // namespace

StrokeInteraction::StrokeInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game)
    : Interaction(touch), tumbo(game.GetPlayer()), m_game(game)
{
    const QMP::Vector3 head = HeadOf(tumbo) - PositionOf(tumbo);
    // The position is sent relative to the root and before the request, so the stroke has a target
    // when it begins.
    InteractionNetwork::SetVector(tumbo, "ControlParameters|Tickle_Position",
                                  QMP::Vector3(head.x, head.y + 0.2f, head.z));
    InteractionNetwork::Request(tumbo, "TumboStroke");
    rewardTimer.SetDuration(kRewardTime);
    rewardTimer.Restart();
}

StrokeInteraction::~StrokeInteraction()
{
    StopStroking();
}

void StrokeInteraction::OnTouchEnded()
{
    StopStroking();
}

void StrokeInteraction::End()
{
    StopStroking();
}

void StrokeInteraction::StopStroking()
{
    // A stroke asked for and not yet begun would begin once the idle takes
    // it, after the Stop that ends it, and play on with no finger.
    if (!m_playing)
        InteractionNetwork::Withdraw(tumbo, "TumboStroke");
    InteractionNetwork::Request(tumbo, "Stop");
}

// Example: 0.135 gives 1, 0.1675 gives 1 - 0.0325 / 0.065 = 0.5, and from 0.2 up to the leave
// distance the factor is 0.
float StrokeInteraction::StrengthFactor(float d)
{
    if (d <= kFullStrengthDistance || d > kLeaveDistance)
        return 1.0f;
    return 1.0f - std::min((d - kFullStrengthDistance) / kFadeDistance, 1.0f);
}

void StrokeInteraction::Update(float dt)
{
    // The stroke's state is entered from the idle: a Tumbo that was still
    // finishing a step on its spot when the finger came down takes it once
    // the step ends.
    if (!m_playing && tumbo) {
        if (tumbo->HasFlag(AnimNetworkInstance::kAllFlags, STROKING))
            m_playing = true;
        else
            InteractionNetwork::Request(tumbo, "TumboStroke");
    }
    const QMP::Vector3 head = HeadOf(tumbo);
    const Vector4 h(head.x, head.y, head.z, 1.0f);
    Vector4 pixels(0.0f, 0.0f, 0.0f, 0.0f);
    m_game.GetCamera().WorldToScreenPixels(h, &pixels);

    float factor = 1.0f;
    Vector4 origin, direction;
    QMP::Vector3 p;
    if (m_game.GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &origin, &direction) &&
        RaySphere(origin, direction, head, kHeadSphereRadius, &p)) {
        const float d = std::hypot(p.x - head.x, p.y - head.y);
        if (d > kLeaveDistance)
            Finish();
        factor = StrengthFactor(d);
        // Half a metre back from the head along the ray, then made relative to the root like the
        // constructor's first position.
        const QMP::Vector3 back = p - QMP::Vector3(direction.x, direction.y, direction.z) * 0.5f - PositionOf(tumbo);
        InteractionNetwork::SetVector(tumbo, "ControlParameters|Tickle_Position", back);
    } else {
        Finish();
    }
    const float width = static_cast<float>(TavDevice::GetScreenWidth());
    const float height = static_cast<float>(TavDevice::GetScreenHeight());
    Stroke(dt, width > 0.0f ? pixels.x / width : 0.0f, height > 0.0f ? pixels.y / height : 0.0f, factor, h);
}

float StrokeInteraction::Stroke(float dt, float hx, float hy, float factor, const Vector4& headPosition)
{
    const float tx = currentPosition.x, ty = currentPosition.y;
    // Both targets run from -1 to 1. Sideways, a finger level with the head gives 0 and one 0.05
    // to its left gives 1. In height, 0.05 above the head gives -1, 0.075 gives 0 and 0.1 gives 1.
    const float r = 2.0f * std::clamp((hx - tx + 0.05f) / 0.1f, 0.0f, 1.0f) - 1.0f;
    const float b = 2.0f * std::clamp((hy - ty - 0.05f) / 0.05f, 0.0f, 1.0f) - 1.0f;
    const float lr = InteractionNetwork::GetFloat(tumbo, "ControlParameters|StrokeLR");
    const float fb = InteractionNetwork::GetFloat(tumbo, "ControlParameters|StrokeFB");
    // The step is per update, not per second: going from -1 to 1 takes seven updates.
    InteractionNetwork::SetFloat(tumbo, "ControlParameters|StrokeLR",
                                 lr + std::clamp(r - lr, -kParameterStep, kParameterStep));
    InteractionNetwork::SetFloat(tumbo, "ControlParameters|StrokeFB",
                                 fb + std::clamp(b - fb, -kParameterStep, kParameterStep));

    const Vector4& f = frameMovement;
    const float m = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z + f.w * f.w);
    const float c = m - previousMovementLength;
    // This takes the change of the change in movement length, so a finger at rest or gliding
    // evenly lets the activity decay. Lengths alternating between 0 and 0.01 change by +0.01 and
    // -0.01, which differ by 0.02, and the activity settles towards 0.02.
    strokeActivity = 0.95f * strokeActivity + 0.05f * std::fabs(c - previousMovementChange);
    previousMovementLength = m;
    previousMovementChange = c;
    // Activity of 0.005 or less gives 0, 0.0125 gives 0.5 and 0.02 or more gives 1, before the
    // distance factor.
    const float strength = std::clamp((strokeActivity - 0.005f) / 0.015f, 0.0f, 1.0f) * factor;
    InteractionNetwork::SetFloat(tumbo, "ControlParameters|StrokeStrength", strength);

    // The timer advances only in updates with some strength, so a pause holds the count without
    // resetting it.
    if (rewardTimer.IsRunning() && strength > 0.0f) {
        rewardTimer.Update(dt);
        if (rewardTimer.HasElapsed()) {
            rewardTimer.Stop();
            const float at[3] = {headPosition.x, headPosition.y, headPosition.z};
            m_game.AwardInvestigatory(at, true, 1);
            GameEventString name("Tumbo");
            GameEvents::Broadcast1(kEventStroked, &name);
        }
    }
    return strength;
}
