/*
 * Moves a character's root by the network's trajectory delta, either as plain root motion or
 * through a physics capsule that collides with the scene. Both kinds rotate the character-space
 * delta into the world and write the resulting root back to the network. The capsule kind first
 * works out a wanted displacement, gravity included, then moves by it and gives the network the
 * movement the capsule really made. While the network overrides the controller, the capsule stands
 * aside and the root follows the trajectory after the physics step instead.
 */
#include "CharacterController.h"

#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "Nodes/WorldTransforms.h"
#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/KinetraPhysX3QueryFilterCallback.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/Matrix34.h"

#include "platform/physics/Actor.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cmath>
#include <cstring>

namespace pp = platform::physics;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
// Node definition flags of nodes that drive the body physically.
constexpr uint16_t kPhysicalNodeFlags = 0x60;

pp::Vec3 ToKit(const QMP::Vector3& v)
{
    return pp::Vec3{v.x, v.y, v.z};
}

QMP::Vector3 FromKit(const pp::Vec3& v)
{
    return QMP::Vector3(v.x, v.y, v.z);
}

// What a body can stand on: anything solid but the parts of a physics rig
// (the character's own body among them).
class StandableFilter final : public pp::QueryFilterCallback {
public:
    pp::HitType preFilter(const pp::FilterData&, const pp::Shape& shape, uint16_t) override
    {
        if ((shape.flags() & pp::ShapeFlag::Trigger) ||
            (shape.queryFilterData().word0 & KR::kPhysicsRigPartCollisionType))
            return pp::HitType::None;
        return pp::HitType::Block;
    }
};

QMP::Quat Normalised(const QMP::Quat& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The threshold is held against the squared length, so a quaternion shorter than about 0.00035
    // becomes identity instead of being divided by almost nothing.
    if (lengthSquared < kEpsilon)
        return QMP::Quat::identity();
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return QMP::Quat{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

QMP::Matrix34 PoseMatrix(const QMP::Vector3& position, const QMP::Quat& orientation)
{
    return QMP::Matrix34::createFromQuat(orientation, QMP::Vector3(position.x, position.y, position.z));
}

// The capsule's one shape (null without an actor or shape).
pp::Shape* CapsuleShape(pp::CapsuleController* capsule)
{
    pp::RigidDynamic* actor = capsule ? capsule->actor() : nullptr;
    pp::Shape* shape = nullptr;
    if (!actor || actor->getShapes({&shape, 1}) != 1)
        return nullptr;
    return shape;
}

} // namespace

void CharacterController::SetPosition(const QMP::Vector3& position)
{
    m_position = QMP::Vector3(position.x, position.y, position.z, 0.0f);
    // The previous position moves along, so a placement does not look like movement in the next
    // step.
    m_previousPosition = m_position;
    OnTeleport(m_position);
}

void CharacterController::SetOrientation(const QMP::Quat& orientation)
{
    m_orientation = orientation;
    m_previousOrientation = orientation;
}

// Does not write the network's root; Character::Teleport does that itself after calling this.
void CharacterController::SetPositionAndOrientation(const QMP::Vector3& position, const QMP::Quat& orientation)
{
    SetPosition(position);
    SetOrientation(orientation);
}

void CharacterController::WriteNetworkRoot(bool keepPrevious)
{
    if (m_network)
        m_network->setCharacterWorldRootTransform(PoseMatrix(m_position, m_orientation), keepPrevious);
}

void CharacterController::ResetNetworkRoot()
{
    if (m_network)
        m_network->resetCharacterWorldRootTransform(PoseMatrix(m_position, m_orientation));
}

void KinematicCharacterController::SetNetwork(KR::Network* network)
{
    m_network = network;
    WriteNetworkRoot(false);
}

int32_t KinematicCharacterController::Update(float)
{
    if (!m_network)
        return 1;
    m_deltaTranslation = m_network->getTrajectoryDeltaTranslation();
    m_deltaAttitude = m_network->getTrajectoryDeltaAttitude();
    // Uses the orientation from before this step's turn: a delta of 1 along z with a quarter turn
    // moves 1 along the old facing, and the turn is applied afterwards.
    const QMP::Vector3 displacement = KR::rotateByQuat(m_orientation, m_deltaTranslation);
    m_previousOrientation = m_orientation;
    m_previousPosition = m_position;
    m_orientation = Normalised(m_orientation * m_deltaAttitude);
    m_position = m_position + displacement;
    WriteNetworkRoot(true);
    return 1;
}

void CharacterControllerHitReport::Decay(float dt)
{
    // Expired timers stop at 0 and their slots stay in use. The used bits sit in one 64-bit mask,
    // so kSlots must not exceed 64.
    for (uint32_t i = 0; i < kSlots; ++i)
        if (m_used & (uint64_t(1) << i))
            m_timers[i] = m_timers[i] > dt ? m_timers[i] - dt : 0.0f;
}

bool CharacterControllerHitReport::Touch(const void* object, float seconds)
{
    // A small hash table with linear probing. The shift drops the low address bits, which
    // alignment tends to leave equal: 0x1230 becomes 0x123, or 291, before the modulo.
    const uint32_t start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object) >> 4) % kSlots;
    for (uint32_t probe = 0; probe < kSlots; ++probe) {
        const uint32_t slot = (start + probe) % kSlots;
        const bool used = m_used & (uint64_t(1) << slot);
        if (used && m_keys[slot] == object) {
            m_timers[slot] = seconds;
            return true;
        }
        // An unused slot proves the object is not in the table, which holds because Decay does not
        // free slots. Freeing one in the middle of a probe run would hide the keys behind it.
        if (!used) {
            // At the threshold new objects are refused, while objects already in the table still
            // get their timers renewed above.
            if (m_count >= kThreshold)
                return false;
            m_used |= uint64_t(1) << slot;
            m_keys[slot] = object;
            m_timers[slot] = seconds;
            ++m_count;
            return true;
        }
    }
    return false;
}

float CharacterControllerHitReport::GetTimer(const void* object) const
{
    for (uint32_t i = 0; i < kSlots; ++i)
        if ((m_used & (uint64_t(1) << i)) && m_keys[i] == object)
            return m_timers[i];
    // -1 means the object has no slot, as opposed to 0, which means its timer has run out.
    return -1.0f;
}

PhysicsCharacterController::~PhysicsCharacterController()
{
    if (m_capsule)
        m_capsule->release();
}

int32_t PhysicsCharacterController::Initialise(KR::Network* network, KR::PhysicsScenePhysX3* scene,
                                               pp::ControllerManager* manager, pp::Material* material, float scale)
{
    m_network = network;
    m_scene = scene;
    m_scale = scale;
    m_manager = manager;
    m_active = 1;
    m_physicalNodes = 0;
    if (network) {
        const KR::NetworkDef* def = network->getNetworkDef();
        for (uint32_t n = 0; n < def->getNumNodeDefs(); ++n) {
            const KR::NodeDef* node = def->getNodeDef(static_cast<uint16_t>(n));
            // One such node is enough to let gravity act on the capsule in
            // ComputeDesiredDisplacement; without one, vertical movement comes from the animation.
            if (node && (node->getNodeFlags() & kPhysicalNodeFlags))
                m_physicalNodes = 1;
        }
    }
    m_up = scene ? scene->getWorldUpDirection() : QMP::Vector3(0.0f, 1.0f, 0.0f);
    // A second call renews the network, scene and scale above but keeps the existing capsule, so 0
    // does not always mean that there is no capsule.
    if (m_capsule || !manager)
        return 0;

    const void* controllerDef = network ? network->getActiveCharacterControllerDef() : nullptr;
    if (controllerDef) {
        m_definition.height = KR::CharacterControllerDef::getHeight(controllerDef) * scale;
        m_definition.radius = KR::CharacterControllerDef::getRadius(controllerDef) * scale;
        m_definition.skinWidth = KR::CharacterControllerDef::getSkinWidth(controllerDef) * scale;
        m_definition.stepHeight = KR::CharacterControllerDef::getStepHeight(controllerDef) * scale;
        m_definition.pushForce = KR::CharacterControllerDef::getMaxPushForce(controllerDef) * scale;
        // An angle does not depend on size, so it is the one value left unscaled.
        m_definition.slopeDegrees = KR::CharacterControllerDef::getMaxSlopeAngle(controllerDef);
    } else {
        m_definition.height = kDefaultHeight * scale;
        m_definition.radius = kDefaultRadius * scale;
        m_definition.skinWidth = kDefaultSkinWidth * scale;
        m_definition.stepHeight = kDefaultStepHeight * scale;
        m_definition.pushForce = kDefaultPushForce * scale;
        m_definition.slopeDegrees = kDefaultSlopeDegrees;
    }
    m_current = m_definition;
    // From the foot, which m_position holds, up to the capsule's centre. Height is the straight
    // part without the caps: skin 0.1, height 1.0 and radius 0.3 give 0.1 + 0.5 + 0.3 = 0.9.
    m_centreOffset = m_up * (m_current.skinWidth + m_current.height * 0.5f + m_current.radius);

    m_hitReport.SetMaxPushForce(m_current.pushForce);
    pp::CapsuleControllerDesc desc;
    desc.position = ToKit(m_position + m_centreOffset);
    desc.upDirection = ToKit(m_up);
    // The limit is given as a cosine, so 45 degrees becomes about 0.707 and a steeper limit a
    // smaller number.
    desc.slopeLimit = std::cos(m_current.slopeDegrees * kDegreesToRadians);
    desc.contactOffset = m_current.skinWidth;
    desc.stepOffset = m_current.stepHeight;
    desc.density = 10.0f;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.radius = m_current.radius;
    desc.height = m_current.height;
    desc.reportCallback = &m_hitReport;
    desc.behaviorCallback = &m_behaviour;
    desc.material = material;
    m_capsule = manager->createController(desc);
    if (!m_capsule)
        return 0;
    if (pp::Shape* shape = CapsuleShape(m_capsule)) {
        const pp::FilterData data{kShapeWord0, kShapeWord1, 0, 0};
        shape->setSimulationFilterData(data);
        shape->setQueryFilterData(data);
    }
    m_kinetraController.setActor(m_capsule->actor());
    ResetNetworkRoot();
    return 1;
}

QMP::Vector3 PhysicsCharacterController::Gravity() const
{
    return m_scene ? m_scene->getGravity() : QMP::Vector3();
}

QMP::Vector3 PhysicsCharacterController::NormalisedGravity() const
{
    QMP::Vector3 g = Gravity();
    // Normalising a zero vector would divide by zero; the callers need a unit vector, so without
    // gravity they get a fixed axis.
    if (g.magnitudeSquared() == 0.0f)
        return QMP::Vector3(1.0f, 0.0f, 0.0f);
    g.normalise();
    return g;
}

bool PhysicsCharacterController::Overridden() const
{
    return m_network && m_network->getCharacterControllerOverride() == 1;
}

void PhysicsCharacterController::SetControllerShapeEnabled(bool enabled)
{
    if (pp::Shape* shape = CapsuleShape(m_capsule)) {
        shape->setFlag(pp::ShapeFlag::Simulation, enabled);
        shape->setFlag(pp::ShapeFlag::SceneQuery, enabled);
    }
}

void PhysicsCharacterController::ResizeCapsule(float radiusScale, float heightScale)
{
    if (!m_capsule)
        return;
    const float oldRadius = m_current.radius;
    const float oldHeight = m_current.height;
    // Scales apply to the stored definition, not to the current size, so asking for 0.5 in every
    // step gives half size, not a capsule that keeps shrinking.
    m_current.radius = m_definition.radius * radiusScale;
    m_current.skinWidth = m_definition.skinWidth * radiusScale;
    m_current.height = m_definition.height * heightScale;
    m_current.stepHeight = m_definition.stepHeight * heightScale;
    m_centreOffset = m_up * (m_current.skinWidth + m_current.height * 0.5f + m_current.radius);
    if (m_current.radius == oldRadius && m_current.height == oldHeight)
        return;
    m_capsule->setRadius(m_current.radius);
    m_capsule->setHeight(m_current.height);
    m_capsule->setContactOffset(m_current.skinWidth);
    m_capsule->setStepOffset(m_current.stepHeight);
    // The foot stays: the centre moves by the change of radius and half the
    // change of height.
    const QMP::Vector3 centre = FromKit(m_capsule->position()) +
                                m_up * ((m_current.radius - oldRadius) + 0.5f * (m_current.height - oldHeight));
    // OnTeleport expects the foot and adds the offset again, hence the subtraction. Halving a
    // height of 1.0 lowers the centre by 0.25: with skin 0.1 and radius 0.3 it goes from 0.9 to
    // 0.65, equal to the new offset, so the foot stays at 0.
    OnTeleport(centre - m_centreOffset);
}

void PhysicsCharacterController::OnTeleport(const QMP::Vector3& position)
{
    if (m_capsule)
        m_capsule->setPosition(ToKit(position + m_centreOffset));
}

int32_t PhysicsCharacterController::Update(float dt)
{
    ComputeDesiredDisplacement(dt);
    MoveBy(m_worldDisplacement, dt);
    return 1;
}

void PhysicsCharacterController::ComputeDesiredDisplacement(float dt)
{
    if (Overridden()) {
        SetControllerShapeEnabled(false);
        // Makes the first step after the override put the capsule back. Until then
        // PostPhysicsUpdate moves the root.
        m_active = 0;
        return;
    }
    float radiusScale = 1.0f;
    float heightScale = 1.0f;
    bool collide = true;
    m_kinetraController.getRequestedProperties(radiusScale, heightScale, collide);
    // Written as a negation so that NaN is replaced too; a test for <= 0 would let it through.
    if (!(radiusScale > 0.0f))
        radiusScale = 1.0f;
    if (!(heightScale > 0.0f))
        heightScale = 1.0f;
    ResizeCapsule(radiusScale, heightScale);
    m_kinetraController.enableCollision(collide);
    if (!m_active) {
        // The root travelled without the capsule during the override. The capsule must catch up
        // before its shape is enabled, or it would collide at the place where it was left.
        OnTeleport(m_position);
        SetControllerShapeEnabled(true);
        m_active = 1;
    }
    if (m_network) {
        m_deltaTranslation = m_network->getTrajectoryDeltaTranslation();
        m_deltaAttitude = m_network->getTrajectoryDeltaAttitude();
    }
    QMP::Vector3 displacement = KR::rotateByQuat(m_orientation, m_deltaTranslation * m_scale);
    m_previousOrientation = m_orientation;
    m_orientation = Normalised(m_orientation * m_deltaAttitude);
    m_timeStep = dt;
    const QMP::Vector3 gravity = Gravity();
    if (m_kinetraController.getRequestedState() == 1) {
        const QMP::Vector3 g = NormalisedGravity();
        m_verticalVelocity = g * (g.dot(displacement) * dt);
        m_groundContactTime = 0.0f;
        // The request is used up here, and gravity is left out of the step that serves it.
        m_kinetraController.setRequestedState(0);
    } else if (m_physicalNodes && gravity.magnitudeSquared() != 0.0f) {
        // Velocity first, then displacement by the new velocity: from rest with gravity -10 and a
        // step of 0.1, the velocity becomes -1 and the drop is 0.1. MoveBy clears the velocity on
        // the ground, so it does not build up while standing.
        m_verticalVelocity = m_verticalVelocity + gravity * dt;
        displacement = displacement + m_verticalVelocity * dt;
    }
    m_worldDisplacement = displacement;
}

void PhysicsCharacterController::MoveBy(const QMP::Vector3& requested, float dt)
{
    m_worldDisplacement = requested;
    if (!m_capsule)
        return;
    const pp::FilterData moveData{kShapeWord0, m_collideWithGroup1 ? kMoveWord1 : kMoveWord1WithoutGroup1, 0, 0};
    // The runtime's pre-filter, no rig ignored by identifier; the parts of
    // every physics rig are passed over (the character's own body stands
    // inside its capsule).
    KR::KinetraPhysX3QueryFilterCallback preFilter(0, KR::kPhysicsRigPartCollisionType, -1);
    pp::ControllerFilters filters;
    filters.filterData = &moveData;
    filters.filterCallback = &preFilter;
    filters.filterFlags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;

    m_previousPosition = m_position;
    const bool overridden = Overridden();
    QMP::Vector3 displacement = m_worldDisplacement;
    // Needs a live rig as well: an overridden controller without one still goes through the
    // colliding branch below.
    if (overridden && m_physicsRig && m_physicsRig->getRefCount() > 0) {
        // The rig simulates the body: the capsule only follows, out of the way.
        SetControllerShapeEnabled(false);
        m_position = m_position + displacement;
        m_capsule->setPosition(ToKit(m_position + m_centreOffset));
        m_touchingDown = 0;
        m_touchingDownLastStep = 0;
        m_groundContactTime = 0.0f;
        m_achievedMovement = 1;
        // The capsule stands aside, so its move reports no ground; what
        // holds the body up is still what the character stands on.
        FindGroundUnderRig();
    } else {
        m_rigSupported = 0;
        SetControllerShapeEnabled(true);
        if (m_touchingDown) {
            const QMP::Vector3 across = displacement - m_up * m_up.dot(displacement);
            // Pushes a grounded capsule down as far as the steepest allowed slope could fall over
            // this distance, so it keeps contact when walking downhill: 0.1 m across at 45 degrees
            // adds 0.1 m down. Without it the capsule would leave the ground at each step.
            m_slopeStick = m_up * (-across.magnitude() * std::tan(m_current.slopeDegrees * kDegreesToRadians));
            displacement = displacement + m_slopeStick;
        }
        m_hitReport.SetMaxPushForce(m_current.pushForce);
        m_hitReport.SetTimeStep(dt);
        // The timers age before the move, so contacts touched during it start with their full
        // time.
        m_hitReport.Decay(dt);
        const QMP::Vector3 before = FromKit(m_capsule->position());
        // What it stood on: a body that rose since carries it up in this move.
        const pp::RigidActor* standingOn = m_state.touchedActor;
        const uint8_t collisions = m_capsule->move(ToKit(displacement), 1e-8f, dt, filters);
        m_capsule->state(m_state);
        m_lifted = 0;
        const auto isDynamic = [](const pp::RigidActor* actor) {
            return actor && actor->kind() == pp::ActorKind::Dynamic;
        };
        if (isDynamic(m_state.touchedActor) || isDynamic(standingOn)) {
            // How much higher the capsule ended than it was asked to. Asked for -0.1 and moved
            // +0.15, it rose 0.25; that is over the 0.1 allowed, so it is lowered by 0.25, back to
            // the height asked for.
            const float rose = m_up.dot(FromKit(m_capsule->position()) - before) - m_up.dot(displacement);
            if (rose > 0.1f) {
                m_capsule->setPosition(ToKit(FromKit(m_capsule->position()) - m_up * rose));
                m_lifted = 1;
            }
        }
        m_touchingDownLastStep = m_touchingDown;
        m_touchingDown = (collisions & pp::ControllerCollision::Down) ? 1 : 0;
        // Positive values count time on the ground, negative ones time in the air, and a change
        // starts from 0. With steps of 0.02, landing gives 0, then 0.02, then 0.04; leaving the
        // ground gives 0, then -0.02.
        if (m_touchingDown && m_touchingDownLastStep)
            m_groundContactTime += dt;
        else if (!m_touchingDown && !m_touchingDownLastStep)
            m_groundContactTime -= dt;
        else
            m_groundContactTime = 0.0f;
        // The ground ended in this move, so the extra downward push met nothing. It is taken back,
        // or walking off an edge would begin with a sudden drop.
        if (m_active && m_touchingDownLastStep && !m_touchingDown)
            m_capsule->setPosition(ToKit(FromKit(m_capsule->position()) - m_slopeStick));
        m_position = FromKit(m_capsule->position()) - m_centreOffset;
        m_achievedMovement = 1;
        if (m_touchingDown) {
            const QMP::Vector3 actual = m_position - m_previousPosition;
            const QMP::Vector3 actualAcross = actual - m_up * m_up.dot(actual);
            const QMP::Vector3 wantedAcross = m_worldDisplacement - m_up * m_up.dot(m_worldDisplacement);
            // A squared distance: the move counts as not achieved when the horizontal result is
            // over 0.01 m off, as against a wall. Height is ignored, and in the air this test is
            // not made.
            if ((actualAcross - wantedAcross).magnitudeSquared() > 0.0001f)
                m_achievedMovement = 0;
        }
    }
    if (m_network) {
        uint32_t bits = 0;
        // Hands over the float's bit pattern, not its value converted to an integer, so a reader
        // has to copy the bits back into a float.
        std::memcpy(&bits, &m_groundContactTime, sizeof(bits));
        m_network->setCharacterStateValue(bits);
        m_network->setCharacterOnGround(static_cast<uint8_t>(m_achievedMovement));
    }
    if (!overridden) {
        const QMP::Vector3 actual = m_position - m_previousPosition;
        const QMP::Vector3 g = NormalisedGravity();
        // Falling further than the animation asked is carried into the next step as speed: 0.02 m
        // extra along gravity in 0.02 s gives 1 m/s. Otherwise the speed is dropped, so a blocked
        // fall does not keep gaining.
        if (m_physicalNodes && g.dot(actual) > g.dot(m_deltaTranslation)) {
            const QMP::Vector3 residual = actual - m_deltaTranslation;
            m_verticalVelocity = dt > 0.0f ? g * (g.dot(residual) / dt) : residual;
        } else {
            m_verticalVelocity = QMP::Vector3();
        }
        if (m_active && m_touchingDown)
            m_verticalVelocity = QMP::Vector3();
        // Must use the orientation from before this step's turn, the one the delta was rotated
        // into the world with; the new one would give a sideways error whenever the character
        // turns.
        m_deltaTranslation = KR::rotateByQuat(m_previousOrientation.conjugate(), actual);
        // The rest of the network's frame works from where the capsule went.
        if (m_network)
            m_network->setTrajectoryDeltaTranslation(m_deltaTranslation);
        ResetNetworkRoot();
    }
    // An overridden ComputeDesiredDisplacement returns without setting this, so the zero left here
    // keeps the capsule from repeating the last move.
    m_worldDisplacement = QMP::Vector3();
}

void PhysicsCharacterController::FindGroundUnderRig()
{
    m_rigSupported = 0;
    // Cleared before the early returns, so a failed search reports no ground instead of what was
    // touched earlier.
    m_state.touchedShape = nullptr;
    m_state.touchedActor = nullptr;
    if (!m_scene || !m_physicsRig)
        return;
    bool found = false;
    QMP::Vector3 lowest;
    float lowestHeight = 0.0f;
    for (uint32_t i = 0; i < m_physicsRig->getNumParts(); ++i) {
        const KR::PhysicsRig::Part* part = m_physicsRig->getPart(static_cast<int32_t>(i));
        if (!part)
            continue;
        const QMP::Vector3 p = part->getPosition();
        const float height = m_up.dot(p);
        // Lowest along the up direction, not along a fixed axis, so it holds for whichever up the
        // scene uses.
        if (!found || height < lowestHeight) {
            found = true;
            lowest = p;
            lowestHeight = height;
        }
    }
    const float reach = m_current.stepHeight;
    if (!found || !(reach > 0.0f))
        return;
    StandableFilter callback;
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    pp::QueryHit hit;
    // The ray starts one step height above the lowest part and ends one below it: for a part at
    // 0.1 and a step height of 0.3 it runs from 0.4 down to -0.2. Starting above still finds the
    // floor when the part has sunk into it slightly.
    if (!m_scene->getPhysXScene().raycastSingle(ToKit(lowest + m_up * reach), ToKit(m_up * -1.0f), 2.0f * reach,
                                                pp::HitFlag::Distance, hit, filter, &callback))
        return;
    m_state.touchedShape = hit.shape;
    // Fills the same state a capsule move would, so the next colliding MoveBy takes this actor as
    // what the character stood on.
    m_state.touchedActor = hit.actor;
    m_rigSupported = 1;
}

void PhysicsCharacterController::PostPhysicsUpdate(float dt)
{
    // Without an override MoveBy has already moved the root in this frame, and applying the
    // trajectory here would count it twice.
    if (!m_network || !Overridden())
        return;
    m_deltaTranslation = m_network->getTrajectoryDeltaTranslation();
    m_deltaAttitude = m_network->getTrajectoryDeltaAttitude();
    const QMP::Vector3 movement = KR::rotateByQuat(m_orientation, m_deltaTranslation);
    m_previousPosition = m_position;
    m_position = m_position + movement;
    m_orientation = Normalised(m_orientation * m_deltaAttitude);
    ResetNetworkRoot();
    if (dt > 0.0f) {
        const QMP::Vector3 g = NormalisedGravity();
        // Keeps the speed along gravity for when the capsule takes over again: 0.04 m down in 0.02
        // s leaves 2 m/s. A zero step keeps the earlier value.
        m_verticalVelocity = g * (g.dot(movement) / dt);
    }
}
