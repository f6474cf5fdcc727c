/*
 * Drives one character's network through a frame cut in two around the physics step, and moves the
 * character's root with a controller chosen at construction. The pre-physics half runs the queue
 * to the character controller's stop, steps the controller, and runs on to the physics stop. The
 * post-physics half finishes the queue and computes world transforms from the controller's pose,
 * after which velocities and facing are read back. The network, controller and debug interface are
 * destroyed with the character, while the behaviour character and its network are just borrowed.
 */
#include "Character.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "PhysXUtils.h"

#include "KR/Dispatcher.h"
#include "KR/InstanceDebugInterface.h"
#include "KR/Network.h"
#include "KR/Task.h"
#include "Nodes/WorldTransforms.h"
#include "PhysX3/PhysicsRigPhysX3.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/Matrix34.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/DebugControls.h"
#include "SR/Limb.h"
#include "SR/Module.h"
#include "platform/physics/RigidActor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
// A frame has a handful of external stops; a runaway queue is cut off.
constexpr int32_t kMaxUpdateCalls = 64;

// Runs the network's queue until it stops in front of `stopTask` (after the
// runtime ran it) or finishes. Answers the last state; a finished frame is
// not run again.
int32_t RunUntil(KR::Network& network, uint32_t stopTask)
{
    int32_t state = network.getLastUpdateState();
    if (state == KR::Network::UPDATE_STATE_COMPLETE)
        return state;
    // If the cap is reached, the caller gets the last state, which is not COMPLETE.
    for (int32_t i = 0; i < kMaxUpdateCalls; ++i) {
        KR::Task* stopped = nullptr;
        state = network.update(&stopped);
        if (state == KR::Network::UPDATE_STATE_COMPLETE)
            break;
        // A stop at another task does not end the loop; the next pass calls update again and
        // carries on past it.
        if (stopped && stopped->m_taskid == stopTask)
            break;
    }
    return state;
}

} // namespace

Character::Character(AnimNetworkDef* definition, uint32_t animSet, uint32_t flags)
    : m_type(definition ? definition->GetTypeIndex() : 0), m_flags(flags)
{
    const bool physical = (flags & kFlagPhysicsController) != 0;
    if (physical)
        m_controller = new PhysicsCharacterController();
    else
        m_controller = new KinematicCharacterController();
    // The controller has to exist first, because the network is created with its interface. It is
    // also made when the network fails, so m_controller is set either way.
    m_network = AnimNetworkInstance::create(definition, animSet, m_controller->GetControllerInterface());
    if (m_network && m_network->GetInstanceID() >= 0) {
        m_debugInterface = new KR::InstanceDebugInterface();
        m_debugInterface->init(static_cast<uint32_t>(m_network->GetInstanceID()), m_network->GetNetwork(), nullptr);
    }
    if (m_network) {
        if (physical)
            static_cast<PhysicsCharacterController*>(m_controller)
                ->Initialise(m_network->GetNetwork(), PhysXUtils::GetKinetraScene(), PhysXUtils::GetControllerManager(),
                             PhysXUtils::GetDefaultMaterial(), 1.0f);
        else
            static_cast<KinematicCharacterController*>(m_controller)->SetNetwork(m_network->GetNetwork());
    }
    // Comes after Initialise so that a physics capsule already exists and is placed along with the
    // root.
    m_controller->SetPositionAndOrientation(QMP::Vector3(0.0f, 0.0f, 0.0f), QMP::Quat::identity());
}

Character::~Character()
{
    delete m_controller;
    AnimNetworkInstance::Destroy(m_network);
    if (m_debugInterface) {
        // A behaviour network still lent (not given back before the end)
        // must not keep the interface.
        if (m_somatraNetwork && m_somatraNetwork->getDebugInterface() == m_debugInterface)
            m_somatraNetwork->setDebugInterface(nullptr);
        m_debugInterface->term();
        delete m_debugInterface;
    }
}

void Character::Destroy(Character* character)
{
    if (!character)
        return;
    // Called before the delete, while the derived object is still whole, so an override of
    // Shutdown runs. From the destructor the call would reach the base version.
    character->Shutdown();
    delete character;
}

void Character::Reset(const QMP::Vector3&, const QMP::Quat&)
{
}

void Character::UpdatePhysicsBody()
{
}

void Character::Shutdown()
{
}

void Character::Update(float)
{
}

void Character::SpareHook()
{
}

QMP::Vector3 Character::AxisAngle(const QMP::Quat& q)
{
    const QMP::Vector3 v(q.x, q.y, q.z);
    const float length = v.magnitude();
    // A tiny vector part would make the division below blow up, and rounding can push |w| past 1;
    // both count as no rotation.
    if (length < kEpsilon || std::fabs(q.w) >= 1.0f)
        return QMP::Vector3();
    // The two branches give q and -q the same result, the shorter turn. A quarter turn about y is
    // (0, 0.7071, 0, 0.7071): length 0.7071, angle 1.5708, result (0, 1.5708, 0). With all four
    // signs flipped the angle is -1.5708, and the result is again (0, 1.5708, 0).
    const float angle = q.w >= 0.0f ? 2.0f * std::atan2(length, q.w) : -2.0f * std::atan2(length, -q.w);
    return v * (angle / length);
}

void Character::Teleport(const QMP::Vector3& position, const QMP::Quat& orientation)
{
    SetInitialNetworkState();
    // Must come before the controller is placed: CarryBodyTo measures the move from the
    // controller's old pose.
    CarryBodyTo(position, orientation);
    m_controller->SetPositionAndOrientation(position, orientation);
    if (m_network) {
        KR::Network* network = m_network->GetNetwork();
        network->setCharacterWorldRootTransform(QMP::Matrix34::createFromQuat(orientation, position), false);
        network->setCharacterControllerInterface(m_controller->GetControllerInterface());
        m_network->ComputeWorldTransforms(position, orientation);
    }
    Reset(position, orientation);
    // Runs the network halves directly, so this adds no step of the rig or the behaviour
    // character. The root position, velocities and facing kept here change at the next
    // UpdatePostPhysics, not now.
    UpdateNetworkPrePhysics(0.0f);
    UpdateNetworkPostPhysics(0.0f);
}

// A body in the scene goes with its character, rigidly: left where it
// was, the drive following the animation would haul it across to the new
// place at full speed, and let go on the way it would fly on.
void Character::CarryBodyTo(const QMP::Vector3& position, const QMP::Quat& orientation)
{
    KR::PhysicsRig* rig = m_controller->GetPhysicsRig();
    if (!rig || rig->getRefCount() <= 0)
        return;
    const QMP::Vector3 from = m_controller->GetPosition();
    // The world-space rotation from the old orientation to the new one: undo the old, then apply
    // the new.
    QMP::Quat turn = orientation * m_controller->GetOrientation().conjugate();
    turn.normalise();
    for (uint32_t i = 0; i < rig->getNumParts(); ++i) {
        KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(i));
        if (!part)
            continue;
        const QMP::Matrix34 tm = part->getTransform();
        // Each part keeps its offset from the root, turned with it. For a move from (0,0,0) to
        // (10,0,0) with a half turn about y, a part at (1,2,0) has offset (1,2,0), which turns to
        // (-1,2,0), so it lands at (9,2,0).
        const QMP::Vector3 at = position + turn.rotateVector(tm.translation - from);
        QMP::Quat attitude = turn * tm.toQuat();
        attitude.normalise();
        part->setTransform(QMP::Matrix34::createFromQuat(attitude, QMP::Vector3(at.x, at.y, at.z, 0.0f)));
        // Velocities turn with the body, so a part moving forwards still moves forwards relative
        // to the new heading, at the same speed.
        part->setVel(turn.rotateVector(part->getVel()));
        part->setAngVel(turn.rotateVector(part->getAngVel()));
    }
}

int32_t Character::UpdateNetworkPrePhysics(float dt)
{
    if (!m_network)
        return KR::Network::UPDATE_STATE_COMPLETE;
    KR::Network& network = *m_network->GetNetwork();
    network.startUpdate(dt, false, true, true, true);
    RunUntil(network, KR::TaskNetworkUpdateCharacterControllerID);
    if (m_flags & kFlagPhysicsController)
        static_cast<PhysicsCharacterController*>(m_controller)
            ->GetKinetraController()
            .setRayCastScene(PhysXUtils::GetKinetraScene());
    // Steps even if the first run completed the frame without meeting the controller's stop; the
    // second run then returns at once.
    m_controller->Update(dt);
    return RunUntil(network, KR::TaskNetworkUpdatePhysicsID);
}

void Character::UpdateNetworkPostPhysics(float dt)
{
    if (!m_network)
        return;
    KR::Network& network = *m_network->GetNetwork();
    RunUntil(network, KR::TaskNetworkUpdateRootID);
    if (m_trajectorySlide.x != 0.0f || m_trajectorySlide.y != 0.0f || m_trajectorySlide.z != 0.0f) {
        // The trajectory is in the character's frame.
        const QMP::Vector3 local = KR::rotateByQuat(m_controller->GetOrientation().conjugate(), m_trajectorySlide);
        // Added before PostPhysicsUpdate, which reads the trajectory back from the network when
        // the controller is overridden. Later, the slide would miss that movement.
        network.setTrajectoryDeltaTranslation(network.getTrajectoryDeltaTranslation() + local);
        // Cleared so that it counts once. A slide still pending at a Teleport is used up by its
        // zero step.
        m_trajectorySlide = QMP::Vector3();
    }
    if (m_flags & kFlagPhysicsController) {
        m_controller->PostPhysicsUpdate(dt);
        network.setCharacterControllerInterface(m_controller->GetControllerInterface());
    }
    RunUntil(network, KR::kFrameNever);
    m_network->ResetTemporaryAllocator();
    // Takes the controller's pose after PostPhysicsUpdate, so movement made there shows in this
    // frame's world transforms.
    m_network->ComputeWorldTransforms(m_controller->GetPosition(), m_controller->GetOrientation());
}

void Character::UpdatePrePhysics(float dt)
{
    if (!m_network)
        return;
    KR::Network* network = m_network->GetNetwork();
    KR::PhysicsRig* rig = KR::getPhysicsRig(network);
    // The rig's nodes run inside the network's update: they see this step.
    if (rig)
        rig->setTimeStep(dt);
    UpdateNetworkPrePhysics(dt);
    if (m_somatraCharacter) {
        // Asked after the network's update, since that can change which nodes are active. With no
        // such node the behaviour character is told to skip, rather than simply not being called.
        if (network->hasActiveNodeWithFlag8())
            m_somatraCharacter->prePhysicsStep(dt);
        else
            m_somatraCharacter->skipPhysicsStep();
    }
    if (rig)
        rig->updatePrePhysics(dt);
}

void Character::UpdatePostPhysics(float dt)
{
    if (!m_network)
        return;
    KR::Network* network = m_network->GetNetwork();
    // The rig and the behaviour character take their post-physics turn before the network finishes
    // its frame, so its remaining tasks run after both.
    if (KR::PhysicsRig* rig = KR::getPhysicsRig(network)) {
        rig->setTimeStep(dt);
        rig->updatePostPhysics(dt);
    }
    if (m_somatraCharacter && network->hasActiveNodeWithFlag8())
        m_somatraCharacter->postPhysicsStep(dt);
    UpdateNetworkPostPhysics(dt);

    m_rootPosition = m_controller->GetPosition();
    m_rootPosition.w = 1.0f;
    m_rootOrientation = m_controller->GetOrientation();
    if (dt > 0.0f) {
        // Displacement over time: with no rotation, a delta of (0, 0, 0.05) m in 0.02 s gives (0,
        // 0, 2.5) m/s. A zero step takes the other branch, which avoids the division and reports
        // standing still.
        m_linearVelocity = KR::rotateByQuat(m_rootOrientation, m_controller->GetDeltaTranslation()) * (1.0f / dt);
        m_angularVelocity = AxisAngle(m_controller->GetDeltaAttitude()) * (1.0f / dt);
    } else {
        m_linearVelocity = QMP::Vector3();
        m_angularVelocity = QMP::Vector3();
    }
    m_facing = KR::rotateByQuat(m_rootOrientation, QMP::Vector3(0.0f, 0.0f, 1.0f));
    m_network->UpdateActiveNodeFlags();
    m_network->UpdateSampledEvents();
}

void Character::UpdateIfTimePassed(float dt)
{
    if (dt > 0.0f)
        Update(dt);
}

void Character::RefreshNodeFlags()
{
    if (m_network)
        m_network->UpdateActiveNodeFlags();
    UpdatePhysicsBody();
}

namespace {

// The behaviour network's module class names (each once, beside its owner's)
// and the behaviour runtime's debug control names, for a debugging front end.
void GiveDebugNames(KR::InstanceDebugInterface& debugInterface, SR::RootModule& behaviourNetwork)
{
    constexpr uint32_t kMaxModules = 64;
    constexpr uint32_t kNameWidth = 64;
    char names[kMaxModules * kNameWidth] = {};
    char ownerNames[kMaxModules * kNameWidth] = {};
    uint32_t count = 0;
    behaviourNetwork.collectModuleNames(names, ownerNames, kNameWidth, count, kMaxModules);
    const char* nameTable[kMaxModules];
    const char* ownerTable[kMaxModules];
    // Makes pointer tables out of fixed-width rows: the name of module 2 starts at names + 128.
    // The pointers lead into stack buffers that end with this function.
    for (uint32_t i = 0; i < count; ++i) {
        nameTable[i] = names + i * kNameWidth;
        ownerTable[i] = ownerNames + i * kNameWidth;
    }
    debugInterface.setModuleNames(count, nameTable, ownerTable);

    const char* controlTable[32];
    uint32_t controls = 0;
    // A null name is passed over without using up a table slot, so the table has no holes.
    for (uint32_t i = 0; i < SR::getNumDebugControls() && controls < 32; ++i)
        if (const char* name = SR::getDebugControlName(i))
            controlTable[controls++] = name;
    debugInterface.setControlNames(controls, controlTable);
}

} // namespace

void Character::SetSomatraCharacter(SR::Character* character, SR::RootModule* behaviourNetwork)
{
    // A pooled behaviour network outlives this character: it must not keep
    // this character's debug interface once given back.
    if (m_somatraNetwork && m_somatraNetwork != behaviourNetwork && m_debugInterface &&
        m_somatraNetwork->getDebugInterface() == m_debugInterface)
        m_somatraNetwork->setDebugInterface(nullptr);
    m_somatraCharacter = character;
    m_somatraNetwork = behaviourNetwork;
    // The pointers are stored above even if one is null; just the debug hookup needs all three.
    if (!character || !behaviourNetwork || !m_debugInterface)
        return;
    // The debug interface keeps the names it is given once: later attaches
    // lend the same pooled network.
    if (!m_debugNamesGiven) {
        m_debugNamesGiven = true;
        GiveDebugNames(*m_debugInterface, *behaviourNetwork);
    }
    // Done at every attach, unlike the names, because giving the network back clears it.
    behaviourNetwork->setDebugInterface(m_debugInterface);
}

int32_t Character::GetBodyLimbActors(std::span<platform::physics::RigidActor*> actors,
                                     std::span<uint32_t> partsPerLimb) const
{
    const SR::Body* body = m_somatraCharacter ? m_somatraCharacter->getBody() : nullptr;
    if (!body)
        return -1;
    const uint32_t limbs = std::min<uint32_t>(body->getNumLimbs(), static_cast<uint32_t>(partsPerLimb.size()));
    size_t used = 0;
    for (uint32_t i = 0; i < limbs; ++i) {
        const SR::Limb* limb = body->getLimb(static_cast<int32_t>(i));
        const size_t first = used;
        const uint32_t parts = limb ? limb->getTotalNumParts() : 0;
        // When `actors` runs out, the part counts shrink to what was written: three limbs of 4
        // parts with room for 10 give 4, 4 and 2. A null limb counts 0 parts.
        for (uint32_t j = 0; j < parts && used < actors.size(); ++j) {
            auto* part = static_cast<KR::PhysicsRigPhysX3::PartPhysX3*>(limb->getPart(j));
            platform::physics::RigidActor* actor = part ? part->m_actor : nullptr;
            // A part that is no link still takes a slot, so the actors stay in step with the part
            // counts.
            actors[used++] = actor && actor->kind() == platform::physics::ActorKind::Link ? actor : nullptr;
        }
        partsPerLimb[i] = static_cast<uint32_t>(used - first);
    }
    return static_cast<int32_t>(limbs);
}
