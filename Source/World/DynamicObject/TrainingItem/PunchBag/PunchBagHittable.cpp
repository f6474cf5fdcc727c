/*
 * Predicts the swing of the hanging bag as a pendulum of fixed length and answers step-indexed hit
 * questions from the result. UpdateMotion refills the table from the live physics state, through
 * PredictSwing and then PredictSwingFrom. The const queries read it through PredictedSample, whose
 * null sends them to an answer without prediction. Offsets are relative to the hanging point and
 * velocities to the handle, so both must be supplied in those terms.
 */
#include "PunchBag/PunchBagHittable.h"
#include "TrainingItemWorld.h"

#include "BodyMotion.h"
#include "PunchBag/PunchBag.h"
#include "SceneQueries.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

pp::Vec3 ToVec(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z};
}

QMP::Vector3 ToVector(const pp::Vec3& v, float w)
{
    return QMP::Vector3(v.x, v.y, v.z, w);
}

// The frame of a bag moving along `velocity` at `offset` below its pivot.
void BuildPose(const pp::Vec3& offset, const pp::Vec3& velocity, QMP::Vector3 outPose[4])
{
    const pp::Vec3 f = velocity.normalized();
    const pp::Vec3 up = (-offset).normalized();
    // When the motion is within about 1.8 degrees of the line to the pivot, the cross product with
    // up would nearly vanish and leave no usable side axis, so world z stands in for up.
    const pp::Vec3 reference = std::fabs(f.dot(up)) > 0.9995f ? pp::Vec3{0.0f, 0.0f, 1.0f} : up;
    const pp::Vec3 side = reference.cross(f).normalized();
    outPose[0] = ToVector(side, 0.0f);
    outPose[1] = ToVector(f.cross(side), 0.0f);
    outPose[2] = ToVector(f, 0.0f);
    outPose[3] = QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
}

// Takes the part of v along p out of v.
pp::Vec3 WithoutRadial(const pp::Vec3& v, const pp::Vec3& p, float pp2)
{
    // Example: p (0, -2, 0) and v (1, 3, 0) give p.v = -6 and pp2 = 4, so p * -1.5 = (0, 3, 0) is
    // taken off and (1, 0, 0) remains. A zero p has no direction to remove, and the test also
    // avoids dividing by zero.
    return pp2 > 0.0f ? v - p * (p.dot(v) / pp2) : v;
}

} // namespace

PunchBagHittable::PunchBagHittable(PunchBag* owner, const HittableData* data)
    : HittableObject(owner, data), m_bag(owner)
{
    // This capacity also sets the length of the prediction, since UpdateMotion asks for as many
    // samples as the table can hold.
    m_table.Reserve(kSampleCount);
}

PunchBagHittable::~PunchBagHittable() = default;

float PunchBagHittable::SpeedFactor(float s)
{
    // The pieces are linear and meet at their ends: 1 up to 1.8, 0.99 at 2, 0.8 from 8. A speed of
    // 5 gives 0.99 - 0.19 * 3 / 6 = 0.895.
    if (s <= 1.8f)
        return 1.0f;
    if (s <= 2.0f)
        return 1.0f - 0.01f * (s - 1.8f) / 0.2f;
    if (s < 8.0f)
        return 0.99f - 0.19f * (s - 2.0f) / 6.0f;
    return 0.8f;
}

QMP::Vector3 PunchBagHittable::GetCentreOfMass() const
{
    return m_bag ? m_bag->GetHangingPoint() : HittableObject::GetCentreOfMass();
}

const SwingSample* PunchBagHittable::PredictedSample(int32_t step) const
{
    if (!m_bag || m_table.GetCount() == 0)
        return nullptr;
    // A filled table is not enough, because UpdateMotion fills it whether or not the bag is held.
    if (!m_bag->GetWorld().IsBeingInteractedWith(m_bag))
        return nullptr;
    // A negative step reads the observed state and a step past the end reads the last sample. The
    // empty table was ruled out above, so the upper bound cannot fall below 0.
    const uint32_t index = static_cast<uint32_t>(std::clamp<int32_t>(step, 0, int32_t(m_table.GetCount()) - 1));
    return &m_table[index];
}

QMP::Vector3 PunchBagHittable::GetTargetPoint(int32_t step) const
{
    const SwingSample* sample = PredictedSample(step);
    if (!sample)
        return GetBoundsCentre();
    const QMP::Vector3 centre = GetCentreOfMass();
    // The offset is added to the hanging point as it is now; the point's own movement over the
    // steps is not predicted.
    return QMP::Vector3(centre.x + sample->offset.x, centre.y + sample->offset.y, centre.z + sample->offset.z,
                        centre.w);
}

PhysicsMatrix PunchBagHittable::GetPartTransform(int32_t step) const
{
    const SwingSample* sample = PredictedSample(step);
    if (!sample)
        return GetCentreOfMassTransform();
    PhysicsMatrix matrix;
    for (int row = 0; row < 4; ++row) {
        matrix.m[row][0] = sample->pose[row].x;
        matrix.m[row][1] = sample->pose[row].y;
        matrix.m[row][2] = sample->pose[row].z;
        matrix.m[row][3] = sample->pose[row].w;
    }
    return matrix;
}

QMP::Vector3 PunchBagHittable::GetHorizontalHitDirection(int32_t step, const QMP::Vector3& a,
                                                         const QMP::Vector3& b) const
{
    const QMP::Vector3 base = HittableObject::GetHorizontalHitDirection(step, a, b);
    const SwingSample* sample = PredictedSample(step);
    if (!sample)
        return base;
    const float ux = sample->velocity.x;
    const float uz = sample->velocity.z;
    const float h = std::sqrt(ux * ux + uz * uz);
    if (!(h > 0.0f))
        return base;
    // Blends from the base direction to the bag's direction of motion by horizontal speed: none up
    // to 0.5, half at 0.75, all from 1.
    const float k = std::clamp(2.0f * (h - 0.5f), 0.0f, 1.0f);
    const float rx = base.x + (ux / h - base.x) * k;
    const float rz = base.z + (uz / h - base.z) * k;
    const float r = std::sqrt(rx * rx + rz * rz);
    // Opposite directions blended half and half cancel out, so callers can receive a zero vector
    // instead of a unit one.
    if (!(r > 0.0f))
        return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    return QMP::Vector3(rx / r, 0.0f, rz / r, 0.0f);
}

QMP::Vector3 PunchBagHittable::GetBoundsCentre() const
{
    if (!m_actor)
        return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const WorldBox bounds = SceneQueries::ActorBounds(*m_actor);
    // The limits give an inverted box a finite centre: a huge minimum and a hugely negative
    // maximum become 1e8 and -1e8, whose midpoint is 0.
    const pp::Vec3 lo{std::min(bounds.minimum[0], 1e8f), std::min(bounds.minimum[1], 1e8f),
                      std::min(bounds.minimum[2], 1e8f)};
    const pp::Vec3 hi{std::max(bounds.maximum[0], -1e8f), std::max(bounds.maximum[1], -1e8f),
                      std::max(bounds.maximum[2], -1e8f)};
    return ToVector(lo + (hi - lo) * 0.5f, 1.0f);
}

QMP::Vector3 PunchBagHittable::GetLocalHalfExtents() const
{
    return QMP::Vector3(0.28f, 0.5f, 0.28f, 0.0f);
}

void PunchBagHittable::UpdateMotion(float dt)
{
    if (!m_bag)
        return;
    PredictSwing(dt, pp::Vec3{}, ToVec(m_bag->GetHandleVelocity()), m_table.GetCapacity(), m_table);
}

void PunchBagHittable::PredictSwing(float dt, const pp::Vec3& extra, const pp::Vec3& handleVelocity, uint32_t count,
                                    TavArray<SwingSample>& table) const
{
    table.Clear();
    const pp::RigidActor* bag = m_bag ? BodyMotion::ActorOf(m_bag->GetBagActor()) : nullptr;
    if (!bag)
        return;
    const float gravityY = BodyMotion::SceneGravityY(bag, -9.81f);
    const pp::Vec3 offset = ToVec(m_bag->GetBagPosition()) - ToVec(m_bag->GetHangingPoint());
    // The handle's velocity is taken out here and also passed on, because the damping below needs
    // the bag's full velocity again.
    const pp::Vec3 velocity = ToVec(m_bag->GetBagVelocity()) - handleVelocity;
    PredictSwingFrom(dt, gravityY, BodyMotion::GetLinearDamping(bag), offset, velocity, extra, handleVelocity, count, table);
}

void PunchBagHittable::PredictSwingFrom(float dt, float gravityY, float linearDamping, const pp::Vec3& offset,
                                        const pp::Vec3& velocity, const pp::Vec3& extra,
                                        const pp::Vec3& handleVelocity, uint32_t count, TavArray<SwingSample>& table)
{
    table.Clear();
    // Keeps every PushBack within the storage already reserved.
    count = std::min(count, table.GetCapacity());
    if (count == 0)
        return;
    SwingSample first;
    first.offset = ToVector(offset, 0.0f);
    first.velocity = ToVector(velocity, 0.0f);
    // The observed step gets the same frame as the predicted ones, so the
    // first step's answer is a frame too.
    BuildPose(offset, velocity, first.pose);
    table.PushBack(first);
    // The drive below divides by dt, so without a positive step the table keeps just the observed
    // sample.
    if (!(dt > 0.0f))
        return;
    const float length = offset.length();
    // The extra velocity is spread over one step, which turns it into an acceleration.
    const pp::Vec3 drive = pp::Vec3{0.0f, gravityY, 0.0f} - extra * (1.0f / dt);
    pp::Vec3 p = offset;
    pp::Vec3 v = velocity;
    for (uint32_t i = 1; i < count; ++i) {
        const float pp2 = p.dot(p);
        const pp::Vec3 radial = pp2 > 0.0f ? p * (p.dot(drive) / pp2) : pp::Vec3{};
        const pp::Vec3 tangential = drive - radial;
        const pp::Vec3 vt = WithoutRadial(v, p, pp2);
        // Two dampings act: the tangential velocity itself, at a rate of 1 per second, and the
        // actor's linear damping on the velocity including the handle's.
        const pp::Vec3 a = tangential - vt - (v + handleVelocity) * linearDamping;
        pp::Vec3 next = v + a * dt;
        next = next * SpeedFactor(next.length());
        // The damping term can bring back a part along the chain, so it is removed after the step
        // as well.
        next = WithoutRadial(next, p, pp2);
        const pp::Vec3 moved = p + next * dt;
        const float movedLength = moved.length();
        // A straight step along the tangent lengthens the chain: from length 2, a move of 0.1
        // gives about 2.0025. Scaling back to the starting length stops that from building up over
        // the steps.
        const pp::Vec3 nextOffset = movedLength > 0.0f ? moved * (length / movedLength) : pp::Vec3{};
        SwingSample sample;
        sample.offset = ToVector(nextOffset, 0.0f);
        sample.velocity = ToVector(next, 0.0f);
        BuildPose(nextOffset, next, sample.pose);
        table.PushBack(sample);
        p = nextOffset;
        v = next;
    }
}
