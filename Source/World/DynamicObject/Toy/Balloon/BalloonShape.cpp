/*
 * Turns a balloon's inflation, state and poses into the numbers its drawing needs: blend weights,
 * a specular value, ring visibility and a three-point string. Nothing is remembered here: the flap
 * phase and the string's end belong to the caller, who passes them back in. AdvanceStringEnd moves
 * the end first, then ComputeStringPoints takes that end and adds the sag. Both work out the knot
 * and a tied end afresh through StringEnds.
 */
#include "Balloon/BalloonShape.h"

#include "BodyMotion.h"
#include "JointControl.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

// Neighbouring inflation shapes cross-fade and sum to 1: f = 0.25 gives half initial and half
// medium, f = 0.75 half medium and half large, and anything above 1 stays fully large.
void BalloonShape::ComputeWeights(float f, int32_t state, float dt, float* flapPhase, float out[kTargetCount])
{
    for (int i = 0; i < kTargetCount; ++i)
        out[i] = 0.0f;
    if (f <= 0.0f) {
        out[kInitialInflate] = 1.0f;
    } else if (f < 0.5f) {
        const float a = std::min(1.0f, 2.0f * f);
        out[kInitialInflate] = 1.0f - a;
        out[kMediumInflate] = a;
    } else {
        const float b = std::min(1.0f, 2.0f * f - 1.0f);
        out[kMediumInflate] = 1.0f - b;
        out[kLargeInflate] = b;
    }
    if (state == 2 && flapPhase) {
        *flapPhase += kFlapSpeed * dt;
        const float w = std::sin(*flapPhase);
        // The flap comes on top of the inflation weights and fades out by half inflation: f = 0.1
        // gives k = 0.8, f = 0.5 gives 0. The sine's sign picks the side, so the two sides are
        // never raised together.
        const float k = f < 0.0f ? 1.0f : 1.0f - std::min(1.0f, 2.0f * f);
        if (w > 0.0f)
            out[kLeftDeflate] = w * k;
        else
            out[kRightDeflate] = -w * k;
    }
}

float BalloonShape::Specular(float f)
{
    if (f < Balloon::kMinInflation)
        return 0.0f;
    // Rises from 0.05 at f = 0.3 to 1 at f = 1; f = 0.65 gives 0.525.
    return 0.05f + 0.95f * std::min(1.0f, (f - 0.3f) / 0.7f);
}

bool BalloonShape::RingVisible(int32_t state, Balloon::AttachKind kind)
{
    return state != 2 && (kind == Balloon::kAttachNone || kind == Balloon::kAttachPoint);
}

pp::Vec3 BalloonShape::SagPoint(const pp::Vec3& p0, const pp::Vec3& p2, float l)
{
    const pp::Vec3 mid = (p0 + p2) * 0.5f;
    const pp::Vec3 d = p0 - p2;
    // This also catches l = 0 before the division below, and it keeps |d.y| under h * tau, so a
    // comes out positive.
    if (d.dot(d) >= l * l)
        return mid;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    const float c = std::min(1.0f, h / l);
    // A string hanging straight (no horizontal reach left to sag into, or
    // all of it) is drawn straight.
    if (c >= 1.0f || h <= 0.0f)
        return mid;
    // The string is taken as two straight legs of equal slope tau whose lengths add up to l; a is
    // the horizontal distance from p2 to the low point. With l = 1, h = 0.6 and p0 0.4 above p2,
    // tau is 1.33, a is 0.15 and the drop 0.2, so the legs measure 0.25 and 0.75.
    const float tau = std::tan(std::acos(c));
    const float a = (h - std::fabs(d.y) / tau) * 0.5f;
    const pp::Vec3 u{d.x / h, 0.0f, d.z / h};
    return p2 + u * a - pp::Vec3{0.0f, a * tau, 0.0f};
}

pp::Vec3 BalloonShape::FollowFreeEnd(const pp::Vec3& knot, const pp::Vec3& lastEnd)
{
    const pp::Vec3 target = knot - pp::Vec3{0.0f, kFreeStringLength, 0.0f};
    pp::Vec3 e = lastEnd;
    const pp::Vec3 step = target - e;
    const float gap = step.length();
    // The step is a distance per call, not scaled by time, so calling twice in a frame doubles the
    // end's speed.
    e = gap >= kFreeEndStep ? e + step * (kFreeEndStep / gap) : target;
    const pp::Vec3 reach = e - knot;
    const float r = reach.length();
    // A knot that outruns the step drags its end along: the end is pulled in to string length,
    // keeping its direction from the knot.
    if (r > kFreeStringLength)
        e = knot + reach * (kFreeStringLength / r);
    return e;
}

namespace {

// The knot, and the string's length and end on its holder when the balloon
// is tied (false: it floats free, its end loose).
bool StringEnds(const Balloon& balloon, pp::Vec3* outKnot, pp::Vec3* outTiedEnd, float* outLength)
{
    float position[3];
    float rotation[4];
    *outKnot = BodyMotion::GetPose(balloon.GetBody(), position, rotation)
                   ? pp::Vec3(position[0], position[1], position[2])
                   : balloon.GetSpawnPosition();
    *outLength = BalloonShape::kFreeStringLength;
    // Without both a joint and a holder, outTiedEnd stays unwritten and the caller must supply the
    // end.
    const pp::DistanceJoint* joint = balloon.GetStringJoint();
    if (!joint || !balloon.GetHolderActor())
        return false;
    *outLength = BalloonShape::kTiedStringLength;
    float frame[3];
    float frameTurn[4];
    // The anchor is in the holder's local space, so the finger offsets added to it turn with the
    // hand.
    JointControl::GetFrame(*joint, 0, frame, frameTurn);
    pp::Vec3 anchor(frame[0], frame[1], frame[2]);
    // The string runs from between the fingers, not the hand's origin.
    if (balloon.GetBodyPart() == 0)
        anchor += pp::Vec3{0.08f, -0.02f, 0.07f};
    else if (balloon.GetBodyPart() == 1)
        anchor += pp::Vec3{-0.08f, 0.02f, -0.07f};
    float holder[3];
    float holderTurn[4];
    BodyMotion::GetPose(balloon.GetHolderActor(), holder, holderTurn);
    *outTiedEnd = pp::Transform(pp::Vec3(holder[0], holder[1], holder[2]),
                                pp::Quat(holderTurn[0], holderTurn[1], holderTurn[2], holderTurn[3]))
                      .transform(anchor);
    return true;
}

} // namespace

pp::Vec3 BalloonShape::AdvanceStringEnd(const Balloon& balloon, const pp::Vec3& lastEnd)
{
    pp::Vec3 knot;
    pp::Vec3 tied;
    float l = 0.0f;
    // A tied end is returned as it is; passed back in later, it is where the loose end starts from
    // once the balloon is let go.
    return StringEnds(balloon, &knot, &tied, &l) ? tied : FollowFreeEnd(knot, lastEnd);
}

void BalloonShape::ComputeStringPoints(const Balloon& balloon, const pp::Vec3& stringEnd, pp::Vec3* outP0,
                                       pp::Vec3* outP1, pp::Vec3* outP2)
{
    pp::Vec3 p0;
    pp::Vec3 p2;
    float l = 0.0f;
    if (!StringEnds(balloon, &p0, &p2, &l))
        p2 = stringEnd;
    *outP0 = p0;
    *outP1 = SagPoint(p0, p2, l);
    *outP2 = p2;
}
