/*
 * Makes a punch bag from its object spec, ties its game logic to the physics bodies of the bag,
 * its handle and its stand, and steers them each update. Create reads the spec, builds the object
 * and lets BindBodies find the bodies and reshape the joints; the other methods test the pointers
 * set there before using them. BeginDrag frees the handle from the stand's arm, and EndDrag starts
 * a timed return that Update advances through PlaceMountFrame while UprightStep turns the bag
 * square. Update also damps the bag's velocity and passes swing values to the animation character.
 */
#include "PunchBag/PunchBag.h"
#include "TrainingItemWorld.h"

#include "PunchBag/PunchBagCharacter.h"
#include "PunchBag/PunchBagHittable.h"

#include "BodyMotion.h"
#include "BodyMotionMath.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/ObjectDurability.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "JointControl.h"

#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavHashId.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace pp = platform::physics;

namespace {

using JointControl::Axis;
using JointControl::Motion;

// Index 0 or 1 picks the joint's actor, and the frame returned is in that actor's own space.
// Multiply it by the actor's pose to get a world frame.
pp::Transform FrameOf(const pp::D6Joint& joint, uint32_t index)
{
    float position[3];
    float rotation[4];
    JointControl::GetFrame(joint, index, position, rotation);
    return pp::Transform(pp::Vec3(position[0], position[1], position[2]),
                         pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3]));
}

pp::Vec3 VelocityOf(const pp::RigidDynamic* body)
{
    float v[3];
    BodyMotion::GetLinearVelocity(BodyMotion::ActorOf(body), v);
    return pp::Vec3(v[0], v[1], v[2]);
}

QMP::Vector3 ToVector(const pp::Vec3& v, float w)
{
    return QMP::Vector3(v.x, v.y, v.z, w);
}

// The bag's own damping towards 0.95 from 8 m/s.
float BagSpeedFactor(float s)
{
    // The pieces meet at their ends, so the factor never jumps: 1 up to 1.8 m/s, 0.99 at 2 m/s,
    // 0.95 from 8 m/s. At 5 m/s it is 0.99 - 0.04 * 3 / 6 = 0.97.
    if (s <= 1.8f)
        return 1.0f;
    if (s <= 2.0f)
        return 1.0f - 0.01f * (s - 1.8f) / 0.2f;
    if (s < 8.0f)
        return 0.99f - 0.04f * (s - 2.0f) / 6.0f;
    return 0.95f;
}

DynamicObject* AllocatePunchBag(DynamicObjectSpecification* objectSpec, void* world)
{
    // The untyped pointer must be the TrainingItemWorld that Create passes along; the cast has no
    // check of its own.
    return new PunchBag(objectSpec, *static_cast<TrainingItemWorld*>(world));
}

} // namespace

bool PunchBagData::Load(const TavJSONValue* specRoot, PunchBagData& out)
{
    // Everything is reset and the default names are put in before the section is looked for, so a
    // reused structure carries nothing over from an earlier load, even when this one fails.
    out = PunchBagData{};
    out.bagName.AssignCString(PunchBag::kDefaultBagName);
    out.jointName.AssignCString(PunchBag::kDefaultJointName);
    const TavJSONValue* section = nullptr;
    if (!JsonHelpers::GetObject(specRoot, "PUNCHBAG_DATA", &section)) {
        TavDebug::Printf("PunchBag: no \"PUNCHBAG_DATA\" in the object spec\n");
        return false;
    }
    JsonHelpers::GetString(section, "BagName", &out.bagName);
    JsonHelpers::GetString(section, "JointName", &out.jointName);
    JsonHelpers::GetVector3(section, "ChainOffsetHandle", out.chainOffsetHandle);
    JsonHelpers::GetVector3(section, "ChainOffsetBag", out.chainOffsetBag);
    // The handle is the one entry without a default, so its absence fails the load. The results of
    // the reads above are ignored because those entries are optional.
    if (!JsonHelpers::GetString(section, "HandleName", &out.handleName) || out.handleName.IsEmpty()) {
        TavDebug::Printf("PunchBag: \"PUNCHBAG_DATA\" names no \"HandleName\"\n");
        return false;
    }
    return true;
}

PunchBag::PunchBag(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world)
    : TrainingItem(objectSpec, world)
{
    GetLabels().Add(TavHashId("PunchBag").GetId());
    // The result is not tested here: Create has already loaded the same document into a copy of
    // its own and turned back a spec that fails.
    if (objectSpec)
        PunchBagData::Load(objectSpec->document.GetRoot(), m_data);
    m_character = PunchBagCharacter::Create(TavKinetra::GetNetworkDefinition(PunchBagCharacter::kNetworkType));
    if (GetWorld().IsLowEndDevice())
        m_animateEveryFrame = false;
}

PunchBag::~PunchBag()
{
    PunchBagCharacter::Destroy(m_character);
}

DynamicObject* PunchBag::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                               TrainingItemWorld& world)
{
    // This copy serves to reject a bad spec before any object exists, and later to name the parts
    // in the failure message. The bag loads its own m_data in its constructor.
    PunchBagData data;
    if (!objectSpec || !PunchBagData::Load(objectSpec->document.GetRoot(), data)) {
        TavDebug::Printf("PunchBag: %s is no punch bag without its data\n", objectSpec ? objectSpec->name.CStr() : "");
        return nullptr;
    }
    auto* bag = static_cast<PunchBag*>(CreateAndInitialise(objectSpec, transform, AllocatePunchBag, &world));
    // Binding has to follow CreateAndInitialise because it searches the physics entity for named
    // actors and joints. A bag that cannot be bound is deleted here, so the caller gets either a
    // fully bound bag or null.
    if (!bag->BindBodies()) {
        TavDebug::Printf("PunchBag: the body of %s lacks the handle \"%s\", the bag \"%s\" or the chain \"%s\"\n",
                         objectSpec->name.CStr(), data.handleName.CStr(), data.bagName.CStr(), data.jointName.CStr());
        DynamicObject::Delete(bag);
        return nullptr;
    }
    return bag;
}

// Looks up all three parts before storing any of them, so a failed call leaves the members unset.
// It is meant to run once per object: it reads the authored joint frame and damping and then
// changes the joint, so a second run would lower the chain's frame again.
bool PunchBag::BindBodies()
{
    PhysicsEntity* physics = GetPhysics();
    if (!physics)
        return false;
    pp::RigidDynamic* bagBody = BodyMotion::DynamicOf(physics->FindActorByName(m_data.bagName.CStr()));
    PhysicsActorRecord* handleRecord = physics->FindActorRecord(m_data.handleName.CStr());
    pp::RigidDynamic* handleBody = BodyMotion::DynamicOf(handleRecord ? handleRecord->actor : nullptr);
    pp::Joint* joint = physics->FindJointByName(m_data.jointName.CStr());
    if (!bagBody || !handleBody || !joint)
        return false;
    m_bagBody = bagBody;
    m_handleRecord = handleRecord;
    m_handleBody = handleBody;
    m_mount = nullptr;
    // The mount is recognised by what it joins, not by name: a joint other than the chain with the
    // handle on one side. The opposite side is then the stand, so a handle at actor 0 gives
    // m_standSide 1. If several joints match, the last one wins.
    for (const auto& record : physics->GetJointRecords()) {
        pp::RigidActor* a0 = nullptr;
        pp::RigidActor* a1 = nullptr;
        if (!record || !record->joint || record->joint == joint)
            continue;
        JointControl::GetActors(*record->joint, a0, a1);
        if (a0 == BodyMotion::ActorOf(handleBody) || a1 == BodyMotion::ActorOf(handleBody)) {
            m_mount = JointControl::AsD6(record->joint);
            m_standSide = a0 == BodyMotion::ActorOf(handleBody) ? 1 : 0;
            const pp::RigidActor* stand = m_standSide == 0 ? a0 : a1;
            float low[3], high[3];
            if (m_mount && BodyMotion::GetWorldBounds(stand, low, high)) {
                m_armFrame = FrameOf(*m_mount, m_standSide);
                // The middle of the stand's world bounds is taken into the stand's own space,
                // where m_armFrame lives, so that the two can be subtracted.
                const pp::Vec3 middle = BodyMotion::PoseOf(stand).transformInv(
                    pp::Vec3(low[0] + high[0], low[1] + high[1], low[2] + high[2]) * 0.5f);
                // Height is dropped to keep the approach level. With the arm's end at x 0.6 and
                // the middle at x 0.1, both at the same z, the direction is (1, 0, 0). Below a
                // centimetre the direction would be mostly noise, so it becomes zero and the
                // approach point falls on the arm itself.
                const pp::Vec3 out(m_armFrame.p.x - middle.x, 0.0f, m_armFrame.p.z - middle.z);
                m_armOutward = out.length() > 0.01f ? out * (1.0f / out.length()) : pp::Vec3();
            }
        }
    }
    AppendProperty("PunchBag");

    pp::RigidActor* bag = BodyMotion::ActorOf(bagBody);
    // The authored damping is read here so that BeginDrag can put it back.
    m_savedAngularDamping = BodyMotion::GetAngularDamping(bag);
    m_savedLinearDamping = BodyMotion::GetLinearDamping(bag);
    // The chain: the bag hangs up to its reach below the handle's anchor and
    // turns freely about it.
    pp::D6Joint& chain = *JointControl::AsD6(joint);
    JointControl::SetMotions(chain, {Axis::X, Axis::Y, Axis::Z}, Motion::Limited);
    JointControl::SetLinearLimit(chain, kChainLimit, kChainLimitContact);
    float bagFrame[3];
    float bagTurn[4];
    JointControl::GetFrame(chain, 1, bagFrame, bagTurn);
    // Lowering the bag's frame by the full reach makes up for the slack the limit allows. With an
    // upright bag at full stretch, that frame hangs 0.42282 below the handle's anchor, which
    // brings the authored attachment point back level with the anchor.
    bagFrame[1] -= kChainLimit;
    JointControl::SetFrame(chain, 1, bagFrame, bagTurn);
    JointControl::SetMotions(chain, {Axis::Swing1, Axis::Swing2, Axis::Twist}, Motion::Free);
    BodyMotion::SetSleepThreshold(bag, kRestingSleepThreshold);
    BodyMotion::SetSleepThreshold(BodyMotion::ActorOf(handleBody), kRestingSleepThreshold);

    // InitialiseHittableObject pointed the component at the root actor. Hits must now go to the
    // bag's body, while the owner actor stays the root.
    if (HittableObject* hittable = GetHittableObject())
        hittable->SetActor(bag);
    m_swingHold = 0.0f;
    BodyMotion::SetLinearDamping(physics->GetRootActor(), 1.0f);
    m_velocityScale = 1.0f;
    InitialiseObjectUsage();
    return true;
}

void PunchBag::InitialiseHittableObject()
{
    auto hittable = std::make_unique<PunchBagHittable>(this, GetSpecification() ? &GetSpecification()->hittable : nullptr);
    pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr;
    hittable->SetActor(root);
    hittable->SetOwnerActor(root);
    SetHittableObject(std::move(hittable));
}

void PunchBag::PlayXpEffects()
{
    PlayEffect("Pulse-XP");
}

void PunchBag::ApplyForceToAllBodies(const float force[3])
{
    DynamicObject::ApplyForceToAllBodies(force);
    OnForceApplied(force);
}

void PunchBag::OnForceApplied(const float force[3])
{
    // Only the level part of the push counts. A force of (0.6, 5, 0.45) has a level length of 0.75
    // and gives a hold of 0.5. A weaker push never lowers a hold already there;
    // UpdateSwingAnimation lets it fade.
    const float horizontal = std::sqrt(force[0] * force[0] + force[2] * force[2]);
    m_swingHold = std::max(m_swingHold, std::min(1.0f, horizontal / 1.5f));
}

void PunchBag::BeginDrag()
{
    if (!m_bagBody || !m_handleBody)
        return;
    pp::RigidActor* bag = BodyMotion::ActorOf(m_bagBody);
    pp::RigidActor* handle = BodyMotion::ActorOf(m_handleBody);
    BodyMotion::SetAngularDamping(bag, m_savedAngularDamping);
    BodyMotion::SetLinearDamping(bag, m_savedLinearDamping);
    BodyMotion::SetSleepThreshold(bag, kDraggedSleepThreshold);
    BodyMotion::SetSleepThreshold(handle, kDraggedSleepThreshold);
    // Held by its handle, the bag goes where the finger takes it: the handle
    // comes off the arm.
    if (m_mount && JointControl::GetMotion(*m_mount, Axis::X) == Motion::Locked && !IsHandleReturning()) {
        pp::RigidActor* a0 = nullptr;
        pp::RigidActor* a1 = nullptr;
        JointControl::GetActors(*m_mount, a0, a1);
        if (const pp::RigidActor* stand = a0 == handle ? a1 : a0) {
            m_handleOnArm = BodyMotion::PoseOf(stand).inverse() * BodyMotion::PoseOf(handle);
            m_handleOnArmKnown = true;
        }
    }
    // A return cut short leaves the mount's frame back on the arm.
    m_returnDuration = 0.0f;
    m_uprighting = false;
    if (m_mount) {
        JointControl::SetMotions(*m_mount, {Axis::X, Axis::Y, Axis::Z, Axis::Twist, Axis::Swing1, Axis::Swing2},
                                 Motion::Free);
        // With the return's duration already zeroed, elapsed 0 counts as past the return and
        // selects the arm's frame. Were the duration still set, the same call would select the
        // frame the return set out from. The axes are freed first so that moving the frame does
        // not tug the handle.
        PlaceMountFrame(0.0f);
    }
}

void PunchBag::EndDrag()
{
    if (!m_bagBody || !m_handleBody)
        return;
    if (pp::D6Joint* chain = GetChainJoint())
        JointControl::SetMotions(*chain, {Axis::Swing1, Axis::Swing2, Axis::Twist}, Motion::Free);
    BodyMotion::SetSleepThreshold(BodyMotion::ActorOf(m_bagBody), kRestingSleepThreshold);
    BodyMotion::SetSleepThreshold(BodyMotion::ActorOf(m_handleBody), kRestingSleepThreshold);
    ReturnHandle();
}

float PunchBag::HandleLegDuration(float distance, float acceleration)
{
    // An eased leg (3u² - 2u³) of d metres in T seconds speeds up at most
    // 6 d / T².
    return std::max(std::sqrt(6.0f * std::max(distance, 0.0f) / acceleration), kShortestHandleLeg);
}

void PunchBag::ReturnHandle()
{
    // Let go, the handle is carried back onto the arm: the mount locks again
    // with its frame on the stand where the handle is now, and that frame
    // then moves back along the path to the arm, the bag hanging on below.
    if (!m_mount || !m_handleBody || JointControl::GetMotion(*m_mount, Axis::X) == Motion::Locked)
        return;
    const pp::Transform handleSide = FrameOf(*m_mount, 1 - m_standSide);
    // This is the handle's side of the mount expressed in the stand's space. Using it as the
    // stand's frame makes both frames coincide at the start, so locking the joint causes no jolt.
    m_returnFrom = StandPose().inverse() * BodyMotion::PoseOf(BodyMotion::ActorOf(m_handleBody)) * handleSide;
    m_returnFrom.q = m_returnFrom.q.normalized();
    m_returnElapsed = 0.0f;
    // From 1 m straight out, the handle travels 0.55 m to the approach point in about 0.91 s and
    // the last 0.45 m in about 1.34 s. From nearer than kArmApproach there is a single leg, and
    // m_firstLeg equals the whole duration.
    const bool far = (m_returnFrom.p - m_armFrame.p).length() > kArmApproach;
    m_approach = far ? m_armFrame.p + m_armOutward * kArmApproach : m_armFrame.p;
    m_firstLeg = HandleLegDuration((m_approach - m_returnFrom.p).length(), kHandleReturnAcceleration);
    m_returnDuration =
        m_firstLeg + (far ? HandleLegDuration((m_armFrame.p - m_approach).length(), kArmApproachAcceleration) : 0.0f);
    // The frame must be in place before the axes lock; locked against the arm's frame, the handle
    // would be snapped across the gap at once.
    PlaceMountFrame(0.0f);
    JointControl::SetMotions(*m_mount, {Axis::X, Axis::Y, Axis::Z, Axis::Twist, Axis::Swing1, Axis::Swing2},
                             Motion::Locked);
    m_uprighting = true;
    m_uprightingTime = 0.0f;
    BodyMotion::WakeUp(BodyMotion::ActorOf(m_handleBody));
}

pp::Transform PunchBag::StandPose() const
{
    if (!m_mount)
        return pp::Transform();
    pp::RigidActor* a0 = nullptr;
    pp::RigidActor* a1 = nullptr;
    JointControl::GetActors(*m_mount, a0, a1);
    return BodyMotion::PoseOf(m_standSide == 0 ? a0 : a1);
}

// The result uses m_armFrame rather than the mount's current frame, so during a return it already
// gives the final orientation, not one that shifts with the handle. The conjugates serve as
// inverses, which holds for unit quaternions.
bool PunchBag::GetSquareTurn(pp::Quat& out) const
{
    const pp::D6Joint* chain = GetChainJoint();
    if (!chain || !m_mount || !m_handleBody)
        return false;
    const pp::Quat standTurn = StandPose().q;
    // Stand, arm frame, back through the handle's side of the mount to the
    // handle, then through the chain's two frames to the bag.
    out = (standTurn * m_armFrame.q * FrameOf(*m_mount, 1 - m_standSide).q.conjugate() * FrameOf(*chain, 0).q *
           FrameOf(*chain, 1).q.conjugate())
              .normalized();
    return true;
}

float PunchBag::GetTurnFromSquare() const
{
    pp::Quat square;
    if (!m_bagBody || !GetSquareTurn(square))
        return 0.0f;
    const pp::Quat turn = (BodyMotion::PoseOf(BodyMotion::ActorOf(m_bagBody)).q * square.conjugate()).normalized();
    // A quaternion and its negative are the same orientation, so the absolute value picks the
    // shorter turn, from 0 to pi. A w of 0.866 or -0.866 both give about 1.05 radians. The cap
    // keeps rounding from pushing acos out of its domain.
    return 2.0f * std::acos(std::min(1.0f, std::fabs(turn.w)));
}

void PunchBag::UprightStep(float dt)
{
    pp::Quat square;
    if (!m_bagBody || !GetSquareTurn(square)) {
        m_uprighting = false;
        return;
    }
    m_uprightingTime += dt;
    pp::RigidActor* bag = BodyMotion::ActorOf(m_bagBody);
    pp::Quat turn = (BodyMotion::PoseOf(bag).q * square.conjugate()).normalized();
    // Flipping the sign keeps the angle at pi or less, so the spring turns the bag the short way
    // round.
    if (turn.w < 0.0f)
        turn = pp::Quat(-turn.x, -turn.y, -turn.z, -turn.w);
    // The turn as a rotation vector (world axes): axis times angle.
    const float s = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z);
    const float angle = 2.0f * std::atan2(s, turn.w);
    const pp::Vec3 error = s > 1e-6f ? pp::Vec3(turn.x, turn.y, turn.z) * (angle / s) : pp::Vec3();
    const pp::Vec3 spin = BodyMotion::SpinOf(bag);
    // Both angle and spin must be small, since a bag passing through square at speed would carry
    // on past it. The time limit runs from the let-go, but neither test can end the spring while
    // the handle is still returning.
    if (!IsHandleReturning() &&
        ((angle < kUprightAngle && spin.dot(spin) < kUprightTurnSpeed * kUprightTurnSpeed) ||
         m_uprightingTime >= kLongestUprighting)) {
        m_uprighting = false;
        return;
    }
    // The error points from square to the present turn, hence the minus sign. At 0.5 radians with
    // no spin, a step of 1/60 s adds about 0.33 rad/s back towards square. Changing the velocity
    // directly keeps the bag's mass out of it.
    const pp::Vec3 next = spin + (error * -kUprightStiffness - spin * kUprightDamping) * dt;
    const float v[3] = {next.x, next.y, next.z};
    BodyMotion::SetAngularVelocity(bag, v, true);
}

void PunchBag::PlaceMountFrame(float elapsed)
{
    if (!m_mount)
        return;
    // The curve has zero slope at both ends, so each leg starts and stops gently. A quarter of the
    // way through its time, a leg has covered 0.0625 * 2.5, about 16 percent of its distance.
    const auto ease = [](float u) {
        u = std::clamp(u, 0.0f, 1.0f);
        return u * u * (3.0f - 2.0f * u);
    };
    // Past the return (or none): on the arm.
    pp::Vec3 p = m_armFrame.p;
    pp::Quat q = m_armFrame.q;
    if (elapsed < m_returnDuration) {
        const bool first = elapsed < m_firstLeg;
        const float e = first ? ease(elapsed / m_firstLeg)
                              : ease((elapsed - m_firstLeg) / std::max(m_returnDuration - m_firstLeg, 1e-6f));
        // The first leg runs to the approach point and the second from there to the arm. All the
        // turning happens in the first leg; during the second, q keeps the arm's orientation set
        // above.
        p = first ? m_returnFrom.p + (m_approach - m_returnFrom.p) * e : m_approach + (m_armFrame.p - m_approach) * e;
        if (first) {
            // The turn by the shorter way round.
            const pp::Quat& a = m_returnFrom.q;
            pp::Quat b = m_armFrame.q;
            // A negative dot product means the two quaternions lie on opposite halves of the
            // sphere. Negating one keeps its orientation but makes the blend take the short side,
            // and normalising afterwards restores unit length.
            if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
                b = pp::Quat(-b.x, -b.y, -b.z, -b.w);
            q = pp::Quat(a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e, a.w + (b.w - a.w) * e)
                    .normalized();
        }
    }
    const float position[3] = {p.x, p.y, p.z};
    const float rotation[4] = {q.x, q.y, q.z, q.w};
    // Only the stand's side is moved. The handle's side keeps its frame, which is what lets a
    // locked mount carry the handle along.
    JointControl::SetFrame(*m_mount, m_standSide, position, rotation);
}

bool PunchBag::GetSavedActorPose(const PhysicsActorRecord& record, float outPose[7]) const
{
    // The record is compared by address, so the handle alone gets a substitute pose. On false,
    // outPose is left untouched.
    if (&record != m_handleRecord || !m_mount || !m_handleBody)
        return false;
    if (JointControl::GetMotion(*m_mount, Axis::X) == Motion::Locked && !IsHandleReturning())
        return false;
    const pp::Transform standPose = StandPose();
    // Where it rested on the arm; without that, where the mount's two frames
    // coincide on the arm (the stand side's frame taken back through the
    // handle side's).
    const pp::Transform handle =
        m_handleOnArmKnown ? standPose * m_handleOnArm
                           : standPose * m_armFrame * FrameOf(*m_mount, 1 - m_standSide).inverse();
    const pp::Quat q = handle.q.normalized();
    // The order is position x, y, z and then the quaternion x, y, z, w.
    const float pose[7] = {handle.p.x, handle.p.y, handle.p.z, q.x, q.y, q.z, q.w};
    std::copy(std::begin(pose), std::end(pose), outPose);
    return true;
}

pp::D6Joint* PunchBag::GetChainJoint() const
{
    return GetPhysics() ? JointControl::AsD6(GetPhysics()->FindJointByName(m_data.jointName.CStr())) : nullptr;
}

PhysicsShapeRecord* PunchBag::GetBagShape() const
{
    PhysicsActorRecord* record = GetPhysics() ? GetPhysics()->FindActorRecord(m_data.bagName.CStr()) : nullptr;
    return record && !record->shapes.empty() ? record->shapes.front().get() : nullptr;
}

QMP::Vector3 PunchBag::GetBagPosition() const
{
    // The first shape's position is preferred, then the body's origin, and the world origin when
    // no body is bound.
    const PhysicsShapeRecord* shape = GetBagShape();
    if (!shape)
        return m_bagBody ? ToVector(BodyMotion::PoseOf(BodyMotion::ActorOf(m_bagBody)).p, 1.0f)
                         : QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    return ToVector(GetPhysics()->GetWorldPosition(*shape), 1.0f);
}

QMP::Vector3 PunchBag::GetHangingPoint() const
{
    const pp::D6Joint* chain = GetChainJoint();
    if (!chain || !m_handleBody)
        return GetBagPosition();
    // The anchor is fixed to the handle, so this point moves with the handle and not with the
    // bag's swing.
    return ToVector(BodyMotion::PoseOf(BodyMotion::ActorOf(m_handleBody)).transform(FrameOf(*chain, 0).p), 1.0f);
}

QMP::Vector3 PunchBag::GetBagVelocity() const
{
    return m_bagBody ? ToVector(VelocityOf(m_bagBody), 0.0f) : QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
}

QMP::Vector3 PunchBag::GetHandleVelocity() const
{
    return m_handleBody ? ToVector(VelocityOf(m_handleBody), 1.0f) : QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
}

float PunchBag::DampingTarget(float speed, float characterDistanceSquared)
{
    const float f = BagSpeedFactor(speed);
    // The constants are squared distances: 4 is 2 m, and 4 + 3.5625 is 2.75 m squared. Full
    // damping applies within 2 m and none beyond 2.75 m. At 8 m/s and a squared distance of
    // 5.78125, t is 0.5 and the result 0.975.
    const float t = std::clamp((characterDistanceSquared - 4.0f) / 3.5625f, 0.0f, 1.0f);
    return f + (1.0f - f) * t;
}

void PunchBag::Update(float dt)
{
    if (!m_bagBody)
        return;
    const pp::Vec3 v = VelocityOf(m_bagBody);
    const TrainingItemWorld& world = GetWorld();
    const bool held = world.IsBeingInteractedWith(this);
    const int32_t balloons = world.CountAttachedBalloons(this);
    float target = 1.0f;
    // Extra damping is sought only while the bag is held or carries at least three balloons.
    // Otherwise the target stays 1 and the scale drifts back to leaving the velocity alone.
    if (held || balloons >= 3) {
        // Without a character the bag is as good as far from it.
        float distanceSquared = 1e30f;
        float character[3];
        if (world.GetMainCharacterPosition(character)) {
            const QMP::Vector3 pivot = GetHangingPoint();
            const float dx = pivot.x - character[0], dy = pivot.y - character[1], dz = pivot.z - character[2];
            distanceSquared = dx * dx + dy * dy + dz * dz;
        }
        target = DampingTarget(v.length(), distanceSquared);
    }
    // Each call closes 30 percent of the gap, whatever dt is: from 1 towards 0.95 it goes 0.985,
    // then 0.9745. The scale multiplies the velocity every step, so its effect compounds; ten
    // steps at 0.95 leave about 60 percent of the speed.
    m_velocityScale += 0.3f * (target - m_velocityScale);
    // Setting the velocity wakes the bag every step: its high sleep threshold
    // would otherwise stop it at the slow end of a swing.
    const pp::Vec3 scaled = v * m_velocityScale;
    const float next[3] = {scaled.x, scaled.y, scaled.z};
    BodyMotion::SetLinearVelocity(BodyMotion::ActorOf(m_bagBody), next, true);
    if (IsHandleReturning()) {
        m_returnElapsed += dt;
        // The frame is placed before the duration is cleared. On the last step the elapsed time
        // has reached the duration, so the frame lands exactly on the arm however long the step
        // was.
        PlaceMountFrame(m_returnElapsed);
        if (m_returnElapsed >= m_returnDuration)
            m_returnDuration = 0.0f;
    }
    // This follows the return so that UprightStep sees its end in the same step and may then
    // finish too.
    if (m_uprighting)
        UprightStep(dt);
    if (m_animateEveryFrame)
        UpdateSwingAnimation();
    // A low-end device poses the bag once.
    if (m_character && (!m_characterPosed || m_animateEveryFrame)) {
        m_character->UpdatePrePhysics(dt);
        m_character->UpdatePostPhysics(dt);
        m_character->UpdateIfTimePassed(dt);
        m_characterPosed = true;
    }
}

void PunchBag::UpdateSwingAnimation()
{
    if (!m_bagBody)
        return;
    // Taking the velocity into the bag's own frame makes the angle relative to the way the bag
    // faces, not to the world.
    const pp::Vec3 local = BodyMotion::PoseOf(BodyMotion::ActorOf(m_bagBody)).q.rotateInv(VelocityOf(m_bagBody));
    const float h = std::sqrt(local.x * local.x + local.z * local.z);
    // Written as a negation so that a NaN speed also lands here and gives zeros. The held swing is
    // not faded in this branch.
    if (!(h > 0.0f)) {
        m_swingAngle = 0.0f;
        m_swingAmount = 0.0f;
    } else {
        // Motion along the bag's own +z gives 0 degrees and along +x gives -90.
        m_swingAngle = std::atan2(-local.x / h, local.z / h) * 180.0f / 3.14159265f;
        // The fresh amount rises from 0 at 0.1 m/s to 1 at 6 m/s; 3.05 m/s gives 0.5.
        const float fresh = std::clamp((h - 0.1f) / 5.9f, 0.0f, 1.0f);
        const float rest = std::clamp((0.5f - h) / 0.4f, 0.0f, 1.0f);
        // The hold loses a tenth per call, and more as the bag slows: at 0.3 m/s rest is 0.5, so
        // only 45 percent remains. At 0.1 m/s or less it is wiped out.
        m_swingHold = 0.9f * m_swingHold * (1.0f - rest);
        m_swingAmount = std::max(fresh, m_swingHold);
    }
    if (m_character)
        m_character->SetSwing(m_swingAngle, m_swingAmount);
}

// Models a slack chain as a V of two straight sides with equal slope and a total length of
// kChainLength. The second point must be the lower one, because the drop is measured from it.
// Anchors at or beyond the chain's length give the plain midpoint.
pp::Vec3 PunchBag::ChainMiddle(const pp::Vec3& a, const pp::Vec3& b)
{
    const pp::Vec3 d = a - b;
    if (d.dot(d) >= kChainLength * kChainLength)
        return (a + b) * 0.5f;
    const float hd = std::sqrt(d.x * d.x + d.z * d.z);
    const float dv = std::fabs(d.y);
    const float c = std::min(1.0f, hd / kChainLength);
    const float slope = std::tan(std::acos(c));
    // Level anchors 0.21 apart give c 0.6 and slope 4/3, so w is 0.105 and the drop 0.14; each
    // side is then 0.175, half the chain. A height difference shifts the lowest point towards the
    // lower anchor.
    const float w = (hd - (slope > 0.0f ? dv / slope : 0.0f)) * 0.5f;
    const pp::Vec3 n = hd > 0.0f ? pp::Vec3{d.x / hd, 0.0f, d.z / hd} : pp::Vec3{};
    return b + n * w - pp::Vec3{0.0f, w * slope, 0.0f};
}

bool PunchBag::GetChainCurve(pp::Vec3& outUpper, pp::Vec3& outMiddle, pp::Vec3& outLower) const
{
    const PhysicsJointRecord* record = GetPhysics() ? GetPhysics()->FindJointRecord(m_data.jointName.CStr()) : nullptr;
    if (!record || !record->joint)
        return false;
    pp::RigidActor* a0 = nullptr;
    pp::RigidActor* a1 = nullptr;
    JointControl::GetActors(*record->joint, a0, a1);
    const pp::Transform pose0 = BodyMotion::PoseOf(a0);
    const pp::Transform pose1 = BodyMotion::PoseOf(a1);
    const pp::Vec3 handleOffset{m_data.chainOffsetHandle[0], m_data.chainOffsetHandle[1], m_data.chainOffsetHandle[2]};
    const pp::Vec3 bagOffset{m_data.chainOffsetBag[0], m_data.chainOffsetBag[1], m_data.chainOffsetBag[2]};
    float frame0[3];
    float frame1[3];
    float turn[4];
    JointControl::GetFrame(*record->joint, 0, frame0, turn);
    JointControl::GetFrame(*record->joint, 1, frame1, turn);
    // The offsets are added before the transform, so they lie in each body's own axes and turn
    // with it. The bag's frame here is the one BindBodies lowered, so its offset counts from
    // there.
    outUpper = pose0.transform(pp::Vec3(frame0[0], frame0[1], frame0[2]) + handleOffset);
    outLower = pose1.transform(pp::Vec3(frame1[0], frame1[1], frame1[2]) + bagOffset);
    outMiddle = ChainMiddle(outUpper, outLower);
    return true;
}

void PunchBag::GetBagTarget(float outPoint[4], const DynamicObject* object)
{
    // The cast yields null for a null object and for other types. A punch bag with no bound body
    // is treated like any other object below.
    if (const auto* bag = dynamic_cast<const PunchBag*>(object); bag && bag->m_bagBody) {
        const QMP::Vector3 point = bag->GetHangingPoint();
        outPoint[0] = point.x;
        outPoint[1] = point.y;
        outPoint[2] = point.z;
        outPoint[3] = 1.0f;
        return;
    }
    if (object)
        object->GetRootPosition(outPoint);
    else
        outPoint[0] = outPoint[1] = outPoint[2] = 0.0f, outPoint[3] = 1.0f;
}

const void* PunchBag::GetBagActor(const DynamicObject* object)
{
    if (const auto* bag = dynamic_cast<const PunchBag*>(object); bag && bag->m_bagBody)
        return bag->m_bagBody;
    return object && object->GetPhysics() ? static_cast<const void*>(object->GetPhysics()->GetRootActor()) : nullptr;
}

// Returns true whether or not a hint was loaded; without one, the shape name is left empty.
bool PunchBag::OverrideHint(HintSpec& spec, bool loaded) const
{
    // Holding the bag is what the hint teaches; it points at the shape the
    // object's own hint named.
    spec = HintSpec(HintSpec::kSource, "mc_hold_pulse", loaded ? spec.shapeName.CStr() : "");
    return true;
}
