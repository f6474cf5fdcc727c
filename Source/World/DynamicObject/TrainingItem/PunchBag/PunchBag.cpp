#include "PunchBag/PunchBag.h"
#include "TrainingItemWorld.h"

#include "PunchBag/PunchBagCharacter.h"
#include "PunchBag/PunchBagHittable.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/ObjectDurability.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavHashId.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace pp = platform::physics;

namespace {

pp::RigidDynamic* AsRigidDynamic(pp::RigidActor* actor)
{
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
}

QMP::Vector3 ToVector(const pp::Vec3& v, float w)
{
    return QMP::Vector3(v.x, v.y, v.z, w);
}

// The bag's own damping towards 0.95 from 8 m/s.
float BagSpeedFactor(float s)
{
    if (s <= 1.8f)
        return 1.0f;
    if (s <= 2.0f)
        return 1.0f - 0.01f * (s - 1.8f) / 0.2f;
    if (s < 8.0f)
        return 0.99f - 0.04f * (s - 2.0f) / 6.0f;
    return 0.95f;
}

DynamicObject* AllocatePunchBag(DynamicObjectSpecification* objectSpec, void*)
{
    return new PunchBag(objectSpec);
}

} // namespace

bool PunchBagData::Load(const TavJSONValue* specRoot, PunchBagData& out)
{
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
    if (!JsonHelpers::GetString(section, "HandleName", &out.handleName) || out.handleName.IsEmpty()) {
        TavDebug::Printf("PunchBag: \"PUNCHBAG_DATA\" names no \"HandleName\"\n");
        return false;
    }
    return true;
}

PunchBag::PunchBag(DynamicObjectSpecification* objectSpec) : TrainingItem(objectSpec)
{
    GetLabels().Add(TavHashId("PunchBag").GetId());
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

DynamicObject* PunchBag::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform)
{
    PunchBagData data;
    if (!objectSpec || !PunchBagData::Load(objectSpec->document.GetRoot(), data)) {
        TavDebug::Printf("PunchBag: %s is no punch bag without its data\n", objectSpec ? objectSpec->name.CStr() : "");
        return nullptr;
    }
    auto* bag = static_cast<PunchBag*>(CreateAndInitialise(objectSpec, transform, AllocatePunchBag, nullptr));
    if (!bag->BindBodies()) {
        TavDebug::Printf("PunchBag: the body of %s lacks the handle \"%s\", the bag \"%s\" or the chain \"%s\"\n",
                         objectSpec->name.CStr(), data.handleName.CStr(), data.bagName.CStr(), data.jointName.CStr());
        DynamicObject::Delete(bag);
        return nullptr;
    }
    return bag;
}

bool PunchBag::BindBodies()
{
    PhysicsEntity* physics = GetPhysics();
    if (!physics)
        return false;
    pp::RigidDynamic* bagBody = AsRigidDynamic(physics->FindActorByName(m_data.bagName.CStr()));
    PhysicsActorRecord* handleRecord = physics->FindActorRecord(m_data.handleName.CStr());
    pp::RigidDynamic* handleBody = AsRigidDynamic(handleRecord ? handleRecord->actor : nullptr);
    pp::Joint* joint = physics->FindJointByName(m_data.jointName.CStr());
    if (!bagBody || !handleBody || !joint)
        return false;
    m_bagBody = bagBody;
    m_handleRecord = handleRecord;
    m_handleBody = handleBody;
    m_mount = nullptr;
    for (const auto& record : physics->GetJointRecords()) {
        pp::RigidActor* a0 = nullptr;
        pp::RigidActor* a1 = nullptr;
        if (!record || !record->joint || record->joint == joint)
            continue;
        record->joint->actors(a0, a1);
        if (a0 == handleBody || a1 == handleBody)
            m_mount = static_cast<pp::D6Joint*>(record->joint);
    }
    AppendProperty("PunchBag");

    m_savedAngularDamping = bagBody->angularDamping();
    m_savedLinearDamping = bagBody->linearDamping();
    // The chain: the bag hangs up to its reach below the handle's anchor and
    // turns freely about it.
    auto* chain = static_cast<pp::D6Joint*>(joint);
    for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z})
        chain->setMotion(axis, pp::D6Motion::Limited);
    chain->setLinearLimit(kChainLimit, kChainLimitContact);
    pp::Transform bagFrame = chain->localPose(1);
    bagFrame.p.y -= kChainLimit;
    chain->setLocalPose(1, bagFrame);
    for (pp::D6Axis axis : {pp::D6Axis::Swing1, pp::D6Axis::Swing2, pp::D6Axis::Twist})
        chain->setMotion(axis, pp::D6Motion::Free);
    bagBody->setSleepThreshold(kRestingSleepThreshold);
    handleBody->setSleepThreshold(kRestingSleepThreshold);

    if (HittableObject* hittable = GetHittableObject())
        hittable->SetActor(bagBody);
    m_swingHold = 0.0f;
    if (pp::RigidDynamic* first = AsRigidDynamic(physics->GetRootActor()))
        first->setLinearDamping(1.0f);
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
    const float horizontal = std::sqrt(force[0] * force[0] + force[2] * force[2]);
    m_swingHold = std::max(m_swingHold, std::min(1.0f, horizontal / 1.5f));
}

void PunchBag::BeginDrag()
{
    if (!m_bagBody || !m_handleBody)
        return;
    m_bagBody->setAngularDamping(m_savedAngularDamping);
    m_bagBody->setLinearDamping(m_savedLinearDamping);
    m_bagBody->setSleepThreshold(kDraggedSleepThreshold);
    m_handleBody->setSleepThreshold(kDraggedSleepThreshold);
    // Held by its handle, the bag goes where the finger takes it: the handle
    // comes off the arm.
    if (m_mount && m_mount->motion(pp::D6Axis::X) == pp::D6Motion::Locked && !IsHandleReturning()) {
        pp::RigidActor* a0 = nullptr;
        pp::RigidActor* a1 = nullptr;
        m_mount->actors(a0, a1);
        if (const pp::RigidActor* stand = a0 == m_handleBody ? a1 : a0) {
            m_handleOnArm = stand->globalPose().inverse() * m_handleBody->globalPose();
            m_handleOnArmKnown = true;
        }
    }
    if (m_mount)
        for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z, pp::D6Axis::Twist, pp::D6Axis::Swing1,
                                pp::D6Axis::Swing2})
            m_mount->setMotion(axis, pp::D6Motion::Free);
    m_handleReturnTime = 0.0f;
}

void PunchBag::EndDrag()
{
    if (!m_bagBody || !m_handleBody)
        return;
    if (pp::D6Joint* chain = GetChainJoint())
        for (pp::D6Axis axis : {pp::D6Axis::Swing1, pp::D6Axis::Swing2, pp::D6Axis::Twist})
            chain->setMotion(axis, pp::D6Motion::Free);
    m_bagBody->setSleepThreshold(kRestingSleepThreshold);
    m_handleBody->setSleepThreshold(kRestingSleepThreshold);
    ReturnHandle();
}

void PunchBag::ReturnHandle()
{
    // Let go, the handle is drawn back onto the arm, slowly enough that the
    // bag swings home on its chain rather than being flung.
    if (m_mount && m_handleBody && m_mount->motion(pp::D6Axis::X) != pp::D6Motion::Locked) {
        for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z, pp::D6Axis::Twist, pp::D6Axis::Swing1,
                                pp::D6Axis::Swing2})
            m_mount->setMotion(axis, pp::D6Motion::Locked);
        m_mount->setErrorReduction(kHandleReturnRate);
        m_handleReturnTime = kHandleReturnTime;
        m_handleBody->wakeUp();
    }
}

bool PunchBag::GetSavedActorPose(const PhysicsActorRecord& record, float outPose[7]) const
{
    if (&record != m_handleRecord || !m_mount || !m_handleBody)
        return false;
    if (m_mount->motion(pp::D6Axis::X) == pp::D6Motion::Locked && !IsHandleReturning())
        return false;
    pp::RigidActor* a0 = nullptr;
    pp::RigidActor* a1 = nullptr;
    m_mount->actors(a0, a1);
    const bool handleFirst = a0 == m_handleBody;
    const pp::RigidActor* stand = handleFirst ? a1 : a0;
    const pp::Transform standPose = stand ? stand->globalPose() : pp::Transform();
    // Where it rested on the arm; without that, where the mount's two frames
    // coincide (the stand side's frame taken back through the handle side's).
    const pp::Transform handle =
        m_handleOnArmKnown ? standPose * m_handleOnArm
                           : standPose * m_mount->localPose(handleFirst ? 1 : 0) *
                                 m_mount->localPose(handleFirst ? 0 : 1).inverse();
    const pp::Quat q = handle.q.normalized();
    const float pose[7] = {handle.p.x, handle.p.y, handle.p.z, q.x, q.y, q.z, q.w};
    std::copy(std::begin(pose), std::end(pose), outPose);
    return true;
}

pp::D6Joint* PunchBag::GetChainJoint() const
{
    return GetPhysics() ? static_cast<pp::D6Joint*>(GetPhysics()->FindJointByName(m_data.jointName.CStr())) : nullptr;
}

PhysicsShapeRecord* PunchBag::GetBagShape() const
{
    PhysicsActorRecord* record = GetPhysics() ? GetPhysics()->FindActorRecord(m_data.bagName.CStr()) : nullptr;
    return record && !record->shapes.empty() ? record->shapes.front().get() : nullptr;
}

QMP::Vector3 PunchBag::GetBagPosition() const
{
    const PhysicsShapeRecord* shape = GetBagShape();
    if (!shape)
        return m_bagBody ? ToVector(m_bagBody->globalPose().p, 1.0f) : QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    return ToVector(GetPhysics()->GetWorldPosition(*shape), 1.0f);
}

QMP::Vector3 PunchBag::GetHangingPoint() const
{
    const pp::D6Joint* chain = GetChainJoint();
    if (!chain || !m_handleBody)
        return GetBagPosition();
    return ToVector(m_handleBody->globalPose().transform(chain->localPose(0).p), 1.0f);
}

QMP::Vector3 PunchBag::GetBagVelocity() const
{
    return m_bagBody ? ToVector(m_bagBody->linearVelocity(), 0.0f) : QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
}

QMP::Vector3 PunchBag::GetHandleVelocity() const
{
    return m_handleBody ? ToVector(m_handleBody->linearVelocity(), 1.0f) : QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
}

float PunchBag::DampingTarget(float speed, float characterDistanceSquared)
{
    const float f = BagSpeedFactor(speed);
    const float t = std::clamp((characterDistanceSquared - 4.0f) / 3.5625f, 0.0f, 1.0f);
    return f + (1.0f - f) * t;
}

void PunchBag::Update(float dt)
{
    if (!m_bagBody)
        return;
    const pp::Vec3 v = m_bagBody->linearVelocity();
    const TrainingItemWorld& world = GetWorld();
    const bool held = world.IsBeingInteractedWith(this);
    const int32_t balloons = world.CountAttachedBalloons(this);
    float target = 1.0f;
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
    m_velocityScale += 0.3f * (target - m_velocityScale);
    // Setting the velocity wakes the bag every step: its high sleep threshold
    // would otherwise stop it at the slow end of a swing.
    m_bagBody->setLinearVelocity(v * m_velocityScale, true);
    if (m_handleReturnTime > 0.0f) {
        m_handleReturnTime -= dt;
        if (m_handleReturnTime <= 0.0f && m_mount)
            m_mount->setErrorReduction(0.0f);
    }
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
    const pp::Vec3 local = m_bagBody->globalPose().q.rotateInv(m_bagBody->linearVelocity());
    const float h = std::sqrt(local.x * local.x + local.z * local.z);
    if (!(h > 0.0f)) {
        m_swingAngle = 0.0f;
        m_swingAmount = 0.0f;
    } else {
        m_swingAngle = std::atan2(-local.x / h, local.z / h) * 180.0f / 3.14159265f;
        const float fresh = std::clamp((h - 0.1f) / 5.9f, 0.0f, 1.0f);
        const float rest = std::clamp((0.5f - h) / 0.4f, 0.0f, 1.0f);
        m_swingHold = 0.9f * m_swingHold * (1.0f - rest);
        m_swingAmount = std::max(fresh, m_swingHold);
    }
    if (m_character)
        m_character->SetSwing(m_swingAngle, m_swingAmount);
}

pp::Vec3 PunchBag::ChainMiddle(const pp::Vec3& a, const pp::Vec3& b)
{
    const pp::Vec3 d = a - b;
    if (d.dot(d) >= kChainLength * kChainLength)
        return (a + b) * 0.5f;
    const float hd = std::sqrt(d.x * d.x + d.z * d.z);
    const float dv = std::fabs(d.y);
    const float c = std::min(1.0f, hd / kChainLength);
    const float slope = std::tan(std::acos(c));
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
    record->joint->actors(a0, a1);
    const pp::Transform pose0 = a0 ? a0->globalPose() : pp::Transform();
    const pp::Transform pose1 = a1 ? a1->globalPose() : pp::Transform();
    const pp::Vec3 handleOffset{m_data.chainOffsetHandle[0], m_data.chainOffsetHandle[1], m_data.chainOffsetHandle[2]};
    const pp::Vec3 bagOffset{m_data.chainOffsetBag[0], m_data.chainOffsetBag[1], m_data.chainOffsetBag[2]};
    outUpper = pose0.transform(record->joint->localPose(0).p + handleOffset);
    outLower = pose1.transform(record->joint->localPose(1).p + bagOffset);
    outMiddle = ChainMiddle(outUpper, outLower);
    return true;
}

void PunchBag::GetBagTarget(float outPoint[4], const DynamicObject* object)
{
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

bool PunchBag::OverrideHint(HintSpec& spec, bool loaded) const
{
    // Holding the bag is what the hint teaches; it points at the shape the
    // object's own hint named.
    spec = HintSpec(HintSpec::kSource, "mc_hold_pulse", loaded ? spec.shapeName.CStr() : "");
    return true;
}
