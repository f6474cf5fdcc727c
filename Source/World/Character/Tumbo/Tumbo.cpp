#include "Tumbo.h"
#include "RoutineKind.h"

#include "NotThisCharacter.h"
#include "TumboAudio.h"
#include "TumboHosts.h"
#include "Emotion/EmotionManager_Tumbo.h"
#include "Emotion/InterestDirector.h"
#include "Emotion/ThoughtManager.h"
#include "Emotion/TumboInterestHost.h"

#include "AnimNetworkCache.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "SomatraPool.h"
#include "TavRandom.h"

#include "KR/AttribAddress.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Network.h"
#include "KR/NodeDef.h"
#include "KR/NetworkDef.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/RigPhysicsAccess.h"

#include "Character/CharacterEntity.h"
#include "GameEvents.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorld.h"
#include "PhysXUtils.h"

#include "platform/physics/CharacterController.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/Queries.h"
#include "platform/physics/Scene.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <span>

namespace pp = platform::physics;

namespace {

const char* const kTrackerBones[Tumbo::kNumTrackers] = {
    "Hip",     "spine_hi", "lf_hand_attachment", "rt_hand_attachment", "lf_ankle", "rt_ankle",
    "lf_knee", "rt_knee",  "lf_elbow",           "rt_elbow",           "Cowl",     "head_top"};


// Sampled events the body reacts to (event value, any track).
constexpr int32_t kEventStumble = 53;

// Word 3 of a shape's simulation filter: the character stands on it; and a
// shape that keeps its own marking.
constexpr uint32_t kStoodOnBit = 0x10000000u;
constexpr uint32_t kKeepMarkingBit = 0x10000u;
constexpr uint32_t kMaxShapesCleared = 80;
constexpr uint32_t kMaxShapesMarked = 64;

// The soft-keyframed mode's ankle collision: word 1 of both filters of
// both ankles, and the left ankle's simulation word 1 also carries the
// stood-on bit.
constexpr uint32_t kAnkleBits = 0x30000u;
constexpr uint32_t kMaxAnkleShapes = 32;

// Routine kinds that want to know when the behaviours take the body, and
// the game event that tells them.
constexpr int32_t kEventBehavioursTookBody = 48;

constexpr float kStumbleMagnitude = 0.15f;
constexpr float kStumbleDecay = 10.0f;

QMP::Vector3 UnitOrX(const QMP::Vector3& v)
{
    QMP::Vector3 unit(v.x, v.y, v.z);
    const float length = unit.magnitude();
    if (length < FLT_MIN)
        return QMP::Vector3(1.0f, 0.0f, 0.0f);
    return unit * (1.0f / length);
}

// What QMP::Vector3::normalise makes of v (the same operations, so the same
// bits), kept in registers: the frame's two facing directions are taken
// straight from a rotation, and normalise's read of a vector just stored
// piecewise waits for the stores.
QMP::Vector3 Normalised(QMP::Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) {
        const float inverse = 1.0f / length;
        v.x *= inverse;
        v.y *= inverse;
        v.z *= inverse;
    }
    return v;
}

// The actor's shapes (at most `limit`) into `out`; answers how many.
uint32_t ShapesOf(const pp::RigidActor& actor, std::span<pp::Shape*> out, uint32_t limit)
{
    const uint32_t count = actor.shapeCount() < limit ? actor.shapeCount() : limit;
    return actor.getShapes(out.first(count < out.size() ? count : out.size()), 0);
}

// What the character's thoughts read of it: the mind's routine.
class TumboThinker final : public ThoughtCharacter {
public:
    explicit TumboThinker(const Tumbo& tumbo) : m_tumbo(tumbo) {}
    int32_t CurrentRoutineKind() const override
    {
        const TumboMind* mind = m_tumbo.GetMind();
        return mind ? mind->GetCurrentRoutineKind() : -1;
    }

private:
    const Tumbo& m_tumbo;
};

// What the character's sounds read of it.
class TumboSoundBody final : public TumboAudioBody {
public:
    explicit TumboSoundBody(const Tumbo& tumbo) : m_tumbo(tumbo) {}
    QMP::Vector3 GetPosition() const override { return m_tumbo.GetRootPosition(); }
    QMP::Vector3 GetTrackerPosition(Tracker tracker) const override
    {
        static constexpr int32_t kTrackers[kNumTrackers] = {Tumbo::kTrackerHip, Tumbo::kTrackerLeftAnkle,
                                                            Tumbo::kTrackerRightAnkle, Tumbo::kTrackerCowl};
        return m_tumbo.GetJointTracker(kTrackers[tracker]).GetPosition();
    }
    QMP::Vector3 GetHipVelocity() const override
    {
        return m_tumbo.GetJointTracker(Tumbo::kTrackerHip).GetVelocity();
    }
    QMP::Vector3 GetHeadDirection() const override { return m_tumbo.GetHeadDirection(); }
    bool HasFlag(uint32_t set, uint32_t flag) const override { return m_tumbo.HasFlag(set, flag); }
    float GetControlParameter(const char* name) const override { return m_tumbo.GetControlParameterByName(name); }
    int32_t ClassifyActor(const void* actor, int32_t* outLimb, int32_t* outPart) const override
    {
        int32_t limb = -1;
        int32_t part = -1;
        const int32_t kind = m_tumbo.ClassifyBodyActor(actor, limb, part);
        *outLimb = limb;
        *outPart = part;
        return kind;
    }
    float GetGravityY() const override { return PhysXUtils::GetGravityY(); }

private:
    const Tumbo& m_tumbo;
};

TumboMindFactory* g_mindFactory = nullptr;
Tumbo::Game* g_tumboGame = nullptr;

Tumbo::Game& TumboGameAnswers()
{
    static Tumbo::Game none;
    return g_tumboGame ? *g_tumboGame : none;
}

} // namespace

// --- Creation and destruction.

void Tumbo::SetGame(Game* game)
{
    g_tumboGame = game;
}

void Tumbo::SetMindFactory(TumboMindFactory* factory)
{
    g_mindFactory = factory;
}

Tumbo::Tumbo(AnimNetworkDef* definition, uint32_t animSet)
    : Character(definition, animSet, kFlagPhysicsController | 4u)
{
    m_stumbleThreshold = TavRandom::GlobalGetFloat();
}

Tumbo* Tumbo::Create(AnimNetworkDef* definition, uint32_t animSet)
{
    if (!definition)
        return nullptr;
    Tumbo* tumbo = new Tumbo(definition, animSet);
    if (!tumbo->GetNetworkInstance()) {
        Character::Destroy(tumbo);
        return nullptr;
    }
    tumbo->Initialise();
    return tumbo;
}

void Tumbo::Destroy(Tumbo* tumbo)
{
    Character::Destroy(tumbo);
}

void Tumbo::Initialise()
{
    // One settling update, then the starting state.
    UpdateNetworkPrePhysics(0.0f);
    UpdateNetworkPostPhysics(0.0f);
    SetInitialNetworkState();

    AnimNetworkInstance* instance = GetNetworkInstance();
    const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
    m_ids.characterDirection = Node("ControlParameters|CharacterDirection");
    // The direction is a vector: a network whose node holds another type
    // would ignore the write every frame, so it is found out once here.
    if (m_ids.characterDirection != KR::kInvalidNodeID) {
        const KR::NodeDef* node = def->getNodeDef(m_ids.characterDirection);
        const KR::OutputCPPin* pin = node && node->getNumOutputCPPins() > 0
                                         ? GetNetworkInstance()->GetNetwork()->getOutputCPPin(m_ids.characterDirection, 0)
                                         : nullptr;
        const KR::AttribData* value = pin ? pin->m_attribDataHandle.m_attribData : nullptr;
        if (!value || value->m_typeID != KR::ATTRIB_TYPE_VECTOR3)
            m_ids.characterDirection = KR::kInvalidNodeID;
    }
    m_ids.physicsExpression = Node("ControlParameters|PhysicsExpression");
    m_ids.trajectorySlide[0] = Node("ControlParameters|TrajectorySlideX");
    m_ids.trajectorySlide[1] = Node("ControlParameters|TrajectorySlideY");
    m_ids.trajectorySlide[2] = Node("ControlParameters|TrajectorySlideZ");
    m_ids.onGroundTime = Node("ControlParameters|OnGroundTime");
    BindBodyMeasures();
    // The animation's own root motion, read after each update.
    m_ids.animationStates = Node("AnimationStates");
    if (m_ids.animationStates != KR::kInvalidNodeID)
        instance->GetNetwork()->addPostUpdateAccess(m_ids.animationStates, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM,
                                                    1, false);
    m_ids.freezeBlend = Message("FreezeBlend");
    m_ids.react = Message("React");
    m_ids.getUp = Message("GetUp");
    InitialiseConsumables();

    for (int32_t i = 0; i < kNumTrackers; ++i)
        m_trackers[i].Bind(instance, kTrackerBones[i]);

    m_collisionChecker.Initialise(KR::getPhysicsRigDef(def, 0));
    m_ankleParts[0] = m_collisionChecker.GetPart(PhysicsRigCollisionChecker::kLeftFoot, 0);
    m_ankleParts[1] = m_collisionChecker.GetPart(PhysicsRigCollisionChecker::kRightFoot, 0);
    BindGetUpDrive();

    m_drive.Initialise(&m_driveOutputs);

    if (const KR::AnimToPhysicsMap* map = KR::getAnimToPhysicsMap(def, 0)) {
        m_numChannels = map->getNumChannels();
        if (m_numChannels > 0) {
            m_channels = new uint8_t[m_numChannels];
            for (uint32_t c = 0; c < m_numChannels; ++c)
                m_channels[c] = 1;
            // The trajectory is not a body part.
            m_channels[0] = 0;
        }
    }
    if (SomatraPool::GetCount() > 0 && !GetSomatraCharacter())
        m_borrowedBody = SomatraPool::Acquire(*this) != nullptr;
    MeasureLimbsOnce();

    m_hosts = std::make_unique<TumboHosts>(*this);
    m_radar = std::make_unique<TumboRadar>(*m_hosts);
    m_radar->Initialise();
    m_emotions = std::make_unique<EmotionManager_Tumbo>(*m_hosts);
    m_emotions->Initialise();
    m_interestHost = std::make_unique<TumboInterestHost>(*this);
    m_interests = std::make_unique<InterestDirector_Tumbo>(*m_interestHost);
    m_interests->Initialise();
    m_thinker = std::make_unique<TumboThinker>(*this);
    m_thoughts = std::make_unique<ThoughtManager>();
    m_thoughts->Initialise(m_thinker.get());
    m_customBehaviour = std::make_unique<TumboCustomBehaviour>(*m_hosts);
    m_audioBody = std::make_unique<TumboSoundBody>(*this);
    m_audio = std::make_unique<TumboAudio>(*m_audioBody);
    m_mindFactory = g_mindFactory;
    if (m_mindFactory)
        m_mind = m_mindFactory->Create(*this);
    Teleport(QMP::Vector3(0.0f, 0.0f, 0.0f), QMP::Quat::identity());
}

Tumbo::~Tumbo()
{
    if (m_mind && m_mindFactory)
        m_mindFactory->Destroy(m_mind);
    m_mind = nullptr;
    m_audio.reset();
    if (m_emotions)
        m_emotions->Shutdown();
    if (m_interests)
        m_interests->Shutdown();
    if (m_thoughts)
        m_thoughts->Shutdown();
    m_drive.Shutdown();
    // The rig may go on to another character: it goes back on its feet.
    if (m_statueToppled)
        if (KR::PhysicsRig* rig = GetNetworkInstance() ? KR::getPhysicsRig(GetNetworkInstance()->GetNetwork()) : nullptr)
            rig->setKnockedOffFeet(false);
    if (GetSomatraCharacter())
        SomatraPool::Release(*this);
    while (m_impulseHead)
        Unlink(m_impulseHead);
    while (Impulse* spare = m_impulseFree) {
        m_impulseFree = spare->next;
        delete spare;
    }
    delete[] m_channels;
}

// --- Character hooks.

void Tumbo::Reset(const QMP::Vector3& position, const QMP::Quat& orientation)
{
    Character::Reset(position, orientation);
    if (m_mind)
        m_mind->Reset();
    if (m_emotions)
        m_emotions->Reset();
    m_drive.Suppress(DriveMode::kAllRequests);
}

void Tumbo::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance)
        return;
    KR::Network* network = instance->GetNetwork();
    const uint16_t animationStates = Node("AnimationStates");
    const uint16_t physicsStates = Node("PhysicsStates|Physics");
    const uint16_t idle = Node("AnimationStates|Idle");
    const uint16_t follow = Node("PhysicsStates|Physics|FollowAnimation");
    if (animationStates != KR::kInvalidNodeID && idle != KR::kInvalidNodeID) {
        network->clearStateMachineRequestConditions(animationStates);
        network->setStateMachineTargetState(animationStates, idle);
    }
    if (physicsStates != KR::kInvalidNodeID && follow != KR::kInvalidNodeID) {
        network->clearStateMachineRequestConditions(physicsStates);
        network->setStateMachineTargetState(physicsStates, follow);
    }
    instance->Update();
}

void Tumbo::UpdatePhysicsBody()
{
    // Without the type's flag table the flags say nothing: the body keeps
    // what it borrowed.
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const AnimNetworkCache* cache = instance ? instance->GetDefinition()->GetCache() : nullptr;
    if (!cache || cache->GetNumFlags() == 0)
        return;
    const bool wanted = HasFlag(AnimNetworkInstance::kAllFlags, PHYSICS_ACTIVE) ||
                        HasFlag(AnimNetworkInstance::kAllFlags, SOMATRA_ACTIVE);
    if (wanted && !GetSomatraCharacter()) {
        SomatraPool::Acquire(*this);
        MeasureLimbsOnce();
    }
    else if (!wanted && GetSomatraCharacter())
        SomatraPool::Release(*this);
}

void Tumbo::Update(float dt)
{
    Step(dt, true);
}

void Tumbo::UpdateOwnStep(float dt)
{
    Step(dt, false);
}

void Tumbo::Step(float dt, bool withSystems)
{
    if (dt > 0.0f) {
        PostUpdate(dt);
        UpdateStatue();
        ProcessQueuedImpulses(dt);
        if (withSystems) {
            if (m_mind)
                m_mind->Update(dt);
            m_interests->Update(dt);
            m_emotions->Update(dt);
            m_thoughts->Update(dt);
            NoteStatueContacts();
            m_radar->Update(dt);
        }
    }
    if (m_knockedFor > 0.0f) {
        m_drive.Request(DriveMode::Bit(DriveStateMachine::kDriveSomatra));
        m_knockedFor -= dt;
    }
    m_drive.Update(GetFlagSet(AnimNetworkInstance::kAllFlags));
    if (dt > 0.0f && withSystems) {
        // The world's player sounds through the world's character entity,
        // which the world makes after the character.
        if (!m_audio->IsInitialised() && GameWorld::GetPlayerCharacter() == this)
            if (CharacterEntity* entity = CharacterEntity::GetWorldEntity()) {
                AttachAudio(entity->GetAudio());
                TumboAudio::SetPlayerAudio(m_audio.get());
            }
        m_audio->Update(dt);
    }
}

void Tumbo::AttachAudio(ObjectAudio& audio)
{
    m_audio->Initialise(audio, GetNetworkInstance());
}

void Tumbo::PostUpdate(float dt)
{
    UpdateJointTrackers(dt);

    // The way the hips face, flat on the ground, unless a projectile
    // reaction is leaving (it steers the body itself).
    QMP::Vector3 direction = m_trackers[kTrackerHip].GetOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f));
    direction.y = 0.0f;
    if (direction.magnitudeSquared() > 0.0f)
        direction = Normalised(direction);
    else
        direction = QMP::Vector3();
    if (!HasFlag(AnimNetworkInstance::kSourceFlags, PROJECTILE_REACT)) {
        const uint16_t node = m_ids.characterDirection;
        if (node != KR::kInvalidNodeID)
            GetNetworkInstance()->SetControlParameterVector3(node, direction);
    }

    // The network's on-ground time (seconds on the ground, negative in the
    // air) is what the character controller reports to the network; no node
    // of the compiled network turns the report into the parameter, so the
    // character copies it in for the routines and interactions reading it.
    // The network's controller record (every network has one), found once
    // a frame for the on-ground time and the react triggers.
    const KR::AttribDataCharacterController* controllerRecord = nullptr;
    if (m_ids.onGroundTime != KR::kInvalidNodeID) {
        const KR::Network* network = GetNetworkInstance()->GetNetwork();
        controllerRecord = network->getCharacterControllerAttrib();
        if (const KR::AttribDataCharacterController* controller = controllerRecord) {
            const uint32_t bits = controller->m_stateValue;
            float seconds = 0.0f;
            std::memcpy(&seconds, &bits, sizeof(seconds));
            // Out of action the controller does not carry the body and
            // reports nothing: the body is on the ground while its hips lie
            // low over it (the recovery rolls only a body on the ground).
            const bool lying = HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION) && AreHipsLow();
            m_lyingTime = lying ? m_lyingTime + dt : 0.0f;
            if (seconds == 0.0f && lying)
                seconds = m_lyingTime;
            GetNetworkInstance()->SetControlParameterFloat(m_ids.onGroundTime, seconds);
        }
    }

    UpdateBodyMeasures(dt);

    UpdateStateAndConsumables(dt);

    // Only this character writes it: a value already there is not written
    // again.
    const float expression = HasFlag(AnimNetworkInstance::kAllFlags, USEPHYSICSFACE) ? 1.0f : 0.0f;
    if (expression != m_physicsExpression) {
        SetParameterId(m_ids.physicsExpression, expression);
        m_physicsExpression = expression;
    }
    if (HasFlag(AnimNetworkInstance::kAllFlags, BLENDBACK))
        SendRequestId(m_ids.freezeBlend, true);
    UpdateStumble();
    UpdateReactTriggers(controllerRecord, dt);
    m_customBehaviour->Update(dt);
}

void Tumbo::MeasureLimbs(const SR::Body& body, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    const SR::BodyDef* def = body.getDefinition();
    const KR::PhysicsRig* rig = body.getPhysicsRig();
    const KR::PhysicsRigDef* rigDef = rig ? rig->getDef() : nullptr;
    if (!def || !rigDef)
        return;
    const uint32_t limbs[3] = {0u, def->m_numArms + def->m_numHeads,
                               def->m_numArms + def->m_numHeads + def->m_numLegs};
    for (int32_t which = 0; which < 3; ++which) {
        if (limbs[which] >= def->getNumLimbs())
            continue;
        const SR::LimbDef* limb = def->getLimbDef(limbs[which]);
        if (!limb)
            continue;
        // The limb's chain lists its rig parts from the root to the end.
        float length = 0.0f;
        const int32_t parts = static_cast<int32_t>(rigDef->getNumParts());
        const uint32_t chain = limb->m_numPartsInChain;
        for (uint32_t i = 0; i + 1 < chain; ++i) {
            const int32_t a = static_cast<int32_t>(limb->m_partIndices[i]);
            const int32_t b = static_cast<int32_t>(limb->m_partIndices[i + 1]);
            if (a >= parts || b >= parts)
                continue;
            const int32_t joint = rig->findJointBetweenParts(a, b);
            if (joint < 0)
                continue;
            const KR::PhysicsRigJointRecord* record = rigDef->getJoint(static_cast<uint32_t>(joint));
            length += record->getParentFrame().translation.magnitude() + record->getChildFrame().translation.magnitude();
        }
        out[which] = length;
    }
}

int32_t Tumbo::ClassifyBodyActor(const void* actor, int32_t& outLimb, int32_t& outPart) const
{
    outLimb = -1;
    outPart = -1;
    const SR::Character* character = GetSomatraCharacter();
    const SR::Body* body = character ? character->getBody() : nullptr;
    if (!body || !actor)
        return 4;
    return body->getLimbAndPartForActor(static_cast<const pp::Actor*>(actor), outLimb, outPart);
}

bool Tumbo::IsRigPartShape(const pp::Shape* shape, const char* partName) const
{
    const SR::Character* character = GetSomatraCharacter();
    const SR::Body* body = character ? character->getBody() : nullptr;
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    const KR::PhysicsRigDef* def = rig ? rig->getDef() : nullptr;
    if (!shape || !def)
        return false;
    const int32_t part = def->getPartIndexFromName(partName, false);
    return part >= 0 && shape->actor() && shape->actor() == body->getPhysicsRigPartActor(part);
}

void Tumbo::MeasureLimbsOnce()
{
    // The body's proportions never change: measured from the first body
    // held, and kept.
    const SR::Character* character = GetSomatraCharacter();
    if (character && character->getBody() && m_limbLengths[0] == 0.0f && m_limbLengths[1] == 0.0f &&
        m_limbLengths[2] == 0.0f)
        MeasureLimbs(*character->getBody(), m_limbLengths);
}

void Tumbo::UpdateJointTrackers(float dt)
{
    JointTracker::UpdateAll(m_trackers, kNumTrackers, GetNetworkInstance(), dt);
    m_trackersUpdated = true;
}

QMP::Vector3 Tumbo::GetHeadDirection() const
{
    // The head top tracker's orientation changes only in the trackers'
    // update, so this is what that update would have found.
    if (!m_trackersUpdated)
        return QMP::Vector3();
    const QMP::Vector3 head =
        m_trackers[kTrackerHeadTop].GetOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f));
    return head.magnitudeSquared() > 0.0f ? Normalised(head) : head;
}

bool Tumbo::IsStumble(const AnimSampledEventList& events, float threshold)
{
    float weight = 0.0f;
    return events.Find(-1, kEventStumble, &weight) && weight > threshold;
}

void Tumbo::UpdateStumble()
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance || !IsStumble(instance->GetSampledEvents(), m_stumbleThreshold))
        return;
    m_stumbleThreshold = TavRandom::GlobalGetFloat();
    m_reactPending = true;
    const KR::PhysicsRig* rig = KR::getPhysicsRig(instance->GetNetwork());
    const QMP::Vector3 velocity = UnitOrX(rig ? rig->calculateCOMVelocity() : QMP::Vector3());
    ApplyImpulseOverTime(QMP::Vector3(velocity.x, 0.0f, velocity.z), kStumbleMagnitude * TavRandom::GlobalGetFloat(),
                         kStumbleDecay, kWholeBody);
}

bool Tumbo::AreHipsLow() const
{
    const pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene)
        return false;
    NotThisCharacter callback(GetSomatraCharacter() ? GetSomatraCharacter()->getBody() : nullptr, nullptr);
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    const QMP::Vector3& p = m_trackers[kTrackerHip].GetPosition();
    pp::QueryHit hit;
    return scene->raycastSingle(pp::Vec3(p.x, p.y, p.z), pp::Vec3(0.0f, -1.0f, 0.0f), kLyingHipHeight,
                                pp::HitFlag::Distance, hit, filter, &callback);
}

bool Tumbo::AreAnklesSupported() const
{
    constexpr float kAnkleRayLength = 0.35f;
    const pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene)
        return false;
    const SR::Character* character = GetSomatraCharacter();
    const pp::RigidActor* capsule = nullptr;
    const CharacterController* base = GetController();
    if (base && (GetFlags() & kFlagPhysicsController)) {
        const auto* controller = static_cast<const PhysicsCharacterController*>(base);
        capsule = controller->GetCapsule() ? controller->GetCapsule()->actor() : nullptr;
    }
    NotThisCharacter callback(character ? character->getBody() : nullptr, capsule);
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    for (const int32_t tracker : {kTrackerLeftAnkle, kTrackerRightAnkle}) {
        const QMP::Vector3& p = m_trackers[tracker].GetPosition();
        pp::QueryHit hit;
        if (!scene->raycastSingle(pp::Vec3(p.x, p.y, p.z), pp::Vec3(0.0f, -1.0f, 0.0f), kAnkleRayLength,
                                  pp::HitFlag::Distance, hit, filter, &callback))
            return false;
    }
    return true;
}

bool Tumbo::ShowsStandingState(const uint8_t* mainFlags)
{
    if (!mainFlags)
        return false;
    const auto has = [mainFlags](uint32_t flag) { return (mainFlags[flag / 8] >> (flag % 8)) & 1; };
    // A get-up's or a fall's own phases are the recovery's; the press-ups'
    // plank lies inside the idle, its body low on purpose.
    for (const uint32_t flag : {GETUP_SK, GETUP_HK, FREEFALL, BLENDBACK, OUT_OF_ACTION, PRESSUP})
        if (has(flag))
            return false;
    for (const uint32_t flag : {LOCOMOTION, TO_LOCOMOTION, IDLE, IDLE_IDLE, TO_IDLE})
        if (has(flag))
            return true;
    return false;
}

float Tumbo::BodyLeanDegrees() const
{
    const QMP::Vector3& hip = m_trackers[kTrackerHip].GetPosition();
    const QMP::Vector3& head = m_trackers[kTrackerHeadTop].GetPosition();
    const float across = std::hypot(head.x - hip.x, head.z - hip.z);
    return std::atan2(across, head.y - hip.y) * (180.0f / 3.1415927f);
}

void Tumbo::UpdateReactTriggers(const KR::AttribDataCharacterController* record, float dt)
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    // Only the soft drive lets a blow knock the body over while it plays an
    // animation on its feet; the hard drives hold it to the animation.
    const bool soft = HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_SK);
    const bool leans = BodyLeanDegrees() > kKnockedOverDegrees;
    // On its knees and hands the scrubbing leans some 72 degrees on purpose,
    // and the press-ups' plank lies nearly flat: not a fall, whichever drive
    // holds it.
    const bool onAllFours =
        HasFlag(AnimNetworkInstance::kMainFlags, SCRUB_FLOOR) || HasFlag(AnimNetworkInstance::kAllFlags, PRESSUP);
    // Laid down under a hard drive: lying where the animation stands.
    const bool laidDown = leans && !soft && HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION) &&
                          !HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION) &&
                          ShowsStandingState(GetFlagSet(AnimNetworkInstance::kMainFlags)) && AreHipsLow();
    m_knockedOverTime = (soft && leans && !onAllFours) || laidDown ? m_knockedOverTime + dt : 0.0f;
    if (m_knockedOverTime >= kKnockedOverSeconds) {
        m_knockedFor = kKnockedFor;
        m_knockedOverTime = 0.0f;
    }
    if (instance && !m_reactPending) {
        const KR::Network* network = instance->GetNetwork();
        ReactInputs in;
        in.followAnimation = HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION);
        in.idleIdle = HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE);
        in.backflip = HasFlag(AnimNetworkInstance::kAllFlags, BACKFLIP);
        if (!record)
            record = network->getCharacterControllerAttrib();
        in.onGround = (record->m_onGround & 1) != 0;
        std::memcpy(&in.characterState, &record->m_stateValue, sizeof(in.characterState));
        if (CharacterController* controller = GetController()) {
            const auto* controllerInterface = controller->GetControllerInterface();
            in.controllerState1 = controllerInterface && controllerInterface->getRequestedState() == 1;
            in.liftedByBody = controller->WasLifted();
        }
        in.onNonGroundBody = m_standingBody && m_standingBody != GameWorld::GetGroundActor();
        if (in.onNonGroundBody) {
            const auto* record = static_cast<const PhysicsActorRecord*>(m_standingBody->userData);
            const Entity* object = record && record->entity ? record->entity->GetOwner() : nullptr;
            in.onPlacedObject = object && TumboGameAnswers().IsBeingPlaced(object);
        }
        m_reactPending = WantsReact(in, [this] { return AreAnklesSupported(); });
    }
    if (!m_reactPending)
        return;
    SendRequestId(m_ids.react, true);
    m_reactPending = false;
}

// --- The world's step.

void Tumbo::UpdateRootMotion(float dt)
{
    QMP::Vector3 offset;
    float yaw = 0.0f;
    m_rootMotion.Step(dt, offset, yaw);
    m_rootMotionStep = QMP::Vector3(offset.x, 0.0f, offset.z, 0.0f);
    CharacterController* controller = GetController();
    if (!controller)
        return;
    if (yaw != 0.0f) {
        QMP::Quat turn;
        turn.setYRotation(-yaw);
        controller->SetOrientation(controller->GetOrientation() * turn);
    }
    const float inverse = dt > 0.0f ? 1.0f / dt : 0.0f;
    const QMP::Vector3 slide = controller->GetOrientation().conjugate().rotateVector(offset * inverse);
    SetParameterId(m_ids.trajectorySlide[0], slide.x);
    SetParameterId(m_ids.trajectorySlide[1], slide.y);
    SetParameterId(m_ids.trajectorySlide[2], slide.z);
}

void Tumbo::CarryBodyByRootMotion()
{
    constexpr float kCarryTeleportDistance = 0.25f;
    constexpr float kCarryDriftDamping = 0.3f;
    constexpr float kStopDriftDamping = 0.9f;
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const CharacterController* controller = GetController();
    KR::Network* network = instance ? instance->GetNetwork() : nullptr;
    KR::PhysicsRig* rig = network ? KR::getPhysicsRig(network) : nullptr;
    const bool carriedStep = m_carryNextRootStep;
    m_carryNextRootStep = false;
    if (!rig || !controller || network->getCharacterControllerOverride() != 1 ||
        !HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION))
        return;
    const bool walking = HasFlag(AnimNetworkInstance::kAllFlags, LOCOMOTION) ||
                         HasFlag(AnimNetworkInstance::kAllFlags, TO_LOCOMOTION) ||
                         HasFlag(AnimNetworkInstance::kAllFlags, TO_IDLE) ||
                         HasFlag(AnimNetworkInstance::kAllFlags, SHUFFLING);
    // The navigator's corrections go with a walk, its stop and a step; in
    // the idle nothing of the body's would take them. A step's correction
    // moves the character itself, its trajectory as well as its body (the
    // step's clip goes nowhere), and runs to its end: it comes with the
    // step's last frames, and the blend back to idle would otherwise drop
    // all but the first share of it. (A tenth of a millimetre a step is no
    // correction to carry on: moving the standing body for it would only
    // disturb its balance.)
    constexpr float kCarriedStep = 1.0e-4f;
    const bool moving = m_rootMotionStep.x * m_rootMotionStep.x + m_rootMotionStep.z * m_rootMotionStep.z >
                        kCarriedStep * kCarriedStep;
    m_carryingCorrection =
        moving && (HasFlag(AnimNetworkInstance::kAllFlags, SHUFFLING) || m_carryingCorrection);
    QMP::Vector3 carry = walking || m_carryingCorrection || carriedStep ? m_rootMotionStep
                                                                        : QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_carryingCorrection || carriedStep)
        SlideTrajectory(m_rootMotionStep);
    bool animated = false;
    if (QMP::Vector3 world; AnimationRootStep(*network, *controller, &world)) {
        carry = carry + world;
        animated = world.x * world.x + world.z * world.z > 0.0f;
    }
    // The turn since the last step about the root, unless the root was
    // placed elsewhere meanwhile (a teleport takes the body with it).
    const QMP::Vector3 root = controller->GetPosition();
    QMP::Quat turn = QMP::Quat::identity();
    if (m_hasCarriedPose) {
        const QMP::Vector3 moved = root - m_carriedPosition;
        if (moved.x * moved.x + moved.z * moved.z < kCarryTeleportDistance * kCarryTeleportDistance) {
            turn = controller->GetOrientation() * m_carriedOrientation.conjugate();
            turn.normalise();
        }
    }
    const bool turns = std::fabs(turn.w) < 1.0f - 1e-7f;
    if (!(carry.x * carry.x + carry.z * carry.z > 0.0f) && !turns && !walking)
        return;
    // The carried body keeps the pace it is carried at: what its legs add
    // on the ground as it goes would build up into a run and topple it, and
    // once the stride stops it comes to rest where it was put.
    QMP::Vector3 drift = rig->calculateCOMVelocity() * (animated ? kCarryDriftDamping : kStopDriftDamping);
    drift = QMP::Vector3(drift.x, 0.0f, drift.z, 0.0f);
    for (uint32_t i = 0; i < rig->getNumParts(); ++i) {
        KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(i));
        if (!part)
            continue;
        part->setVel(part->getVel() - drift);
        QMP::Matrix34 transform = part->getTransform();
        if (turns) {
            const QMP::Vector3 offset = transform.translation - root;
            transform.xAxis = turn.rotateVector(transform.xAxis);
            transform.yAxis = turn.rotateVector(transform.yAxis);
            transform.zAxis = turn.rotateVector(transform.zAxis);
            transform.translation = root + turn.rotateVector(offset);
            part->setVel(turn.rotateVector(part->getVel()));
            part->setAngVel(turn.rotateVector(part->getAngVel()));
        }
        transform.translation = transform.translation + carry;
        part->setTransform(transform);
    }
}

namespace {

// The height of the floor under `at` (the character's root), the body's own
// shapes ignored: false when there is none within a few metres.
bool FloorUnder(const AnimNetworkInstance* instance, const QMP::Vector3& at, float* outHeight)
{
    constexpr float kLift = 0.1f;
    constexpr float kReach = 4.0f;
    const KR::PhysicsRig* rig = instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
    const KR::PhysicsScene* scene = rig ? rig->getScene() : nullptr;
    if (!scene)
        return false;
    const QMP::Vector3 start(at.x, at.y + kLift, at.z, 0.0f);
    const QMP::Vector3 floor = scene->getFloorPositionBelow(start, rig, kLift + kReach);
    if (!(start.y - floor.y < kLift + kReach - 1e-4f))
        return false;
    *outHeight = floor.y;
    return true;
}

} // namespace

void Tumbo::HoldSeat()
{
    // Seated in the meditation the hard drive holds the body on its pose,
    // clear of the floor, and nothing moves it: its root stays where it sat.
    // Left to follow the body, as the root of a body on its feet does, it
    // would walk off by the fraction of a millimetre the body misses its
    // pose by each step: centimetres over the meditation. A push, a grab or
    // the end of the meditation lets it go; a character placed elsewhere
    // meanwhile sits where it was put.
    constexpr float kPlacedDistance = 0.25f;
    CharacterController* controller = HeldInFullBodyPose(MEDITATE_IDLE);
    if (!controller) {
        m_seatHeld = false;
        return;
    }
    const QMP::Vector3 at = controller->GetPosition();
    const float movedX = at.x - m_seat.x;
    const float movedZ = at.z - m_seat.z;
    if (!m_seatHeld || movedX * movedX + movedZ * movedZ > kPlacedDistance * kPlacedDistance) {
        // The seat is on the floor under the body, whatever height the root
        // has reached: a seat taken at the root's own height would hold a
        // body lifted off the floor (by a push, or a pose that stands it up)
        // up in the air, and each time it is taken again it would be higher.
        float floor = 0.0f;
        if (!FloorUnder(GetNetworkInstance(), at, &floor)) {
            m_seatHeld = false;
            return;
        }
        m_seat = QMP::Vector3(at.x, floor, at.z, 0.0f);
        m_seatHeld = true;
    }
    // The height too is the seat's: the root reset to the controller's own
    // height each step lifts the body's target with it, the controller then
    // follows the body up, and the two climb together off the floor.
    PlaceRootAt(*controller, QMP::Vector3(m_seat.x, m_seat.y, m_seat.z, 0.0f));
}

void Tumbo::HoldGuard()
{
    // Bobbing in the deflect guard the full-body drive holds the body on its
    // pose about the root, and the ankles do not touch the floor in that
    // drive: the root, left to follow the body, walks off by whatever the
    // body misses the bobbing pose by, the same way each bob, and the feet
    // slide with it (from some stances centimetres in a few seconds, a
    // hand's breadth in a quarter of a minute). It follows the body within
    // a centimetre of where the guard's own root motion (its shuffle back to
    // the spot) has it, and no farther. A deflection, a hit or the end of the
    // guard lets it go; a character placed elsewhere meanwhile is held where
    // it was put.
    constexpr float kLeash = 0.01f;
    constexpr float kPlacedDistance = 0.25f;
    CharacterController* controller = HeldInFullBodyPose(DEFLECT_IDLE);
    if (!controller) {
        m_guardHeld = false;
        return;
    }
    const QMP::Vector3 at = controller->GetPosition();
    const AnimNetworkInstance* instance = GetNetworkInstance();
    KR::Network* network = instance ? instance->GetNetwork() : nullptr;
    if (QMP::Vector3 world; m_guardHeld && network && AnimationRootStep(*network, *controller, &world))
        m_guardSpot = m_guardSpot + world;
    const float dx = at.x - m_guardSpot.x;
    const float dz = at.z - m_guardSpot.z;
    const float off = std::sqrt(dx * dx + dz * dz);
    if (!m_guardHeld || off > kPlacedDistance) {
        m_guardSpot = QMP::Vector3(at.x, 0.0f, at.z, 0.0f);
        m_guardHeld = true;
        return;
    }
    if (!(off > kLeash))
        return;
    // The height stays the root's own: on its feet the root is set on the
    // floor under the body after each step.
    const float keep = kLeash / off;
    PlaceRootAt(*controller, QMP::Vector3(m_guardSpot.x + dx * keep, at.y, m_guardSpot.z + dz * keep, 0.0f));
}

bool Tumbo::AnimationRootStep(KR::Network& network, const CharacterController& controller, QMP::Vector3* outWorld) const
{
    if (m_ids.animationStates == KR::kInvalidNodeID)
        return false;
    const KR::NodeBinEntry* entry =
        network.getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, m_ids.animationStates,
                                          KR::kAnyTarget, network.getCurrentFrameNo(), KR::kAnySet);
    const auto* delta =
        entry ? static_cast<const KR::AttribDataTrajectoryDeltaTransform*>(entry->m_attribDataHandle.m_attribData)
              : nullptr;
    if (!delta || delta->m_typeID != KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM || delta->m_filteredOut)
        return false;
    const QMP::Vector3 world = controller.GetOrientation().rotateVector(delta->m_deltaPos);
    *outWorld = QMP::Vector3(world.x, 0.0f, world.z, 0.0f);
    return true;
}

CharacterController* Tumbo::HeldInFullBodyPose(uint32_t stateFlag)
{
    CharacterController* controller = GetController();
    return controller && HasFlag(AnimNetworkInstance::kAllFlags, stateFlag) &&
                   HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_HK_FULLBODY)
               ? controller
               : nullptr;
}

void Tumbo::PlaceRootAt(CharacterController& controller, const QMP::Vector3& spot)
{
    controller.SetPosition(spot);
    if (AnimNetworkInstance* instance = GetNetworkInstance())
        instance->GetNetwork()->resetCharacterWorldRootTransform(
            QMP::Matrix34::createFromQuat(controller.GetOrientation(), spot));
}

void Tumbo::RecordCarriedPose()
{
    if (const CharacterController* controller = GetController()) {
        m_carriedPosition = controller->GetPosition();
        m_carriedOrientation = controller->GetOrientation();
        m_hasCarriedPose = true;
    }
}

void Tumbo::UpdateSupportState()
{
    UpdateStandingBody();
    if (m_mind)
        m_mind->UpdateSupport();
}

void Tumbo::DriveAllParts()
{
    // The behaviour character forgets after each step which parts its
    // behaviours drive: every mapped part but the trajectory's, said again
    // before each step.
    SR::Character* body = GetSomatraCharacter();
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const KR::NetworkDef* def = instance ? instance->GetDefinition()->GetNetworkDef() : nullptr;
    const KR::PhysicsRigDef* rigDef = def ? KR::getPhysicsRigDef(def, 0) : nullptr;
    const KR::AnimToPhysicsMap* map = def ? KR::getAnimToPhysicsMap(def, 0) : nullptr;
    if (body && rigDef && map && m_channels && map->getNumChannels() == m_numChannels)
        body->updateBodyOutputFlags(m_channels, *rigDef, *map);
}

void Tumbo::BindGetUpDrive()
{
    // The hips and the head: the first part of the trunk and of the head
    // group the rig has.
    const auto first = [this](PhysicsRigCollisionChecker::Group group) {
        for (int32_t i = 0; i < m_collisionChecker.GetGroupSize(group); ++i)
            if (const int32_t part = m_collisionChecker.GetPart(group, i); part >= 0)
                return part;
        return int32_t(PhysicsRigCollisionChecker::kNoPart);
    };
    m_getUpDrive.Bind(first(PhysicsRigCollisionChecker::kTrunk), first(PhysicsRigCollisionChecker::kHead));
    // Nothing in the network asks for the clip's pose (the balance under
    // the phase reads it once), so the Tumbo does, whenever it plays, and
    // keeps it past the update: the lift reads the last update's pose. It
    // is the hard phase's pose, the ordinary get-up's or the fast one's, and
    // the soft phase's, which the steadying of a body on its feet follows.
    const auto keepPose = [this](const char* path) {
        const uint16_t node = Node(path);
        if (node != KR::kInvalidNodeID) {
            KR::AttribAddress address;
            address.m_owningNodeID = node;
            address.m_semantic = KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
            address.m_targetNodeID = KR::kAnyTarget;
            GetNetworkInstance()->GetNetwork()->keepRequestedOutput(address);
            GetNetworkInstance()->GetNetwork()->addPostUpdateAccess(node, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1,
                                                                    false);
        }
        return node;
    };
    m_ids.getUpPose = keepPose("PhysicsStates|Physics|GetUp|GetUpAnimations|Switch6");
    m_ids.steadyingPose = keepPose("PhysicsStates|Physics|GetUp|GetUpAnimations|Switch3");
}

void Tumbo::DriveGetUp(float dt)
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    KR::Network* network = instance ? instance->GetNetwork() : nullptr;
    KR::PhysicsRig* rig = network ? KR::getPhysicsRig(network) : nullptr;
    if (!rig)
        return;
    const bool hard =
        HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK) || HasFlag(AnimNetworkInstance::kMainFlags, BLENDBACK);
    // The soft phase leaves a lying body to its balance, but a body still on
    // its feet under the standing clip is steadied from its first step: left
    // to its balance until the hard phase, a poke's push folded its trunk
    // over its hips and sank its chest (to the ground from a stance with one
    // foot ahead, however light the push).
    const bool soft = !hard && HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK);
    const uint16_t node = hard ? m_ids.getUpPose : m_ids.steadyingPose;
    const QMP::DataBuffer* pose = nullptr;
    if ((hard || soft) && node != KR::kInvalidNodeID) {
        const KR::NodeBinEntry* entry = network->getAttribDataNodeBinEntry(
            KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, node, KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
        const auto* buffer =
            entry ? static_cast<const KR::AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData) : nullptr;
        if (buffer && buffer->m_typeID == KR::ATTRIB_TYPE_TRANSFORM_BUFFER)
            pose = buffer->m_transformBuffer.get();
    }
    const GetUpDrive::Phase phase = hard ? GetUpDrive::Phase::kHard : soft ? GetUpDrive::Phase::kSoft
                                                                          : GetUpDrive::Phase::kNone;
    GetUpDrive::After after = GetUpDrive::After::kHandingOver;
    if (HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION))
        after = GetUpDrive::After::kFollows;
    else if (HasFlag(AnimNetworkInstance::kAllFlags, NO_ANIMATION))
        after = GetUpDrive::After::kLetGo; // from the reaction's first step on
    m_getUpDrive.Step(*rig, phase, after, pose, dt);
}

void Tumbo::LimitScrambleSpins()
{
    // Lying on its side, the body is asked by the drive to turn onto the
    // scramble's pose at tens of rad/s; the articulation slows such spins
    // only after its solve and leaves behind the velocity it gave the rest
    // of the body to balance them, which slid the body metres along the
    // ground or threw it.
    if (!HasFlag(AnimNetworkInstance::kMainFlags, TICKLE_GETUP))
        return;
    const AnimNetworkInstance* instance = GetNetworkInstance();
    KR::Network* network = instance ? instance->GetNetwork() : nullptr;
    if (KR::PhysicsRig* rig = network ? KR::getPhysicsRig(network) : nullptr)
        rig->limitAngularVelocities(GetUpDrive::kMaxSpin);
}

void Tumbo::StepBeforePhysics(float dt)
{
    if (!(dt > 0.0f))
        return;
    UpdateRootMotion(dt);
    CarryBodyByRootMotion();
    DriveAllParts();
    UpdatePrePhysics(dt);
    LimitScrambleSpins();
    DriveGetUp(dt);
    SoftenPushedJoints();
    UpdateSupportState();
}

void Tumbo::SoftenPushedJoints()
{
    const float grip = m_getUpDrive.GetGrip();
    const SR::Character* behaviour = GetSomatraCharacter();
    const SR::Body* body = behaviour ? behaviour->getBody() : nullptr;
    KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    const SR::RigPhysicsAccess* access = SR::getRigPhysicsAccess();
    if (m_pushedPart < 0 || grip >= 1.0f || !rig || !access || !m_getUpDrive.IsDriving()) {
        if (grip >= 1.0f)
            m_pushedPart = -1;
        return;
    }
    // From the pushed part back to the body's root, one joint at a time (a
    // rig lists no part's joint twice; the count bounds a malformed one).
    int32_t part = m_pushedPart;
    for (uint32_t steps = 0; steps < rig->getNumJoints(); ++steps) {
        KR::PhysicsRig::Joint* above = nullptr;
        for (uint32_t j = 0; j < rig->getNumJoints() && !above; ++j) {
            KR::PhysicsRig::Joint* joint = rig->getJoint(static_cast<int32_t>(j));
            if (joint && joint->getChildPartIndex() == part)
                above = joint;
        }
        if (!above)
            break;
        access->setJointStiffness(*above, access->getJointStiffness(*above) * grip);
        part = above->getParentPartIndex();
    }
}

void Tumbo::StepAfterPhysics(float dt)
{
    if (dt > 0.0f)
        UpdatePostPhysics(dt);
    HoldSeat();
    HoldGuard();
    RecordCarriedPose();
    UpdateIfTimePassed(dt);
}

// --- Impulses.

uint32_t Tumbo::ApplyImpulse(const QMP::Vector3& direction, float magnitude, int32_t part)
{
    QMP::Vector3 unit(direction.x, direction.y, direction.z);
    unit.normalise();
    ApplyImpulseOverTime(unit, magnitude, 0.0f, part);
    return m_impulseCount;
}

void Tumbo::ApplyImpulseOverTime(const QMP::Vector3& direction, float magnitude, float decay, int32_t part)
{
    Impulse* record = m_impulseFree;
    if (record) {
        m_impulseFree = record->next;
        *record = Impulse{};
    } else {
        record = new Impulse;
    }
    record->part = part;
    record->magnitude = magnitude;
    record->decay = decay;
    record->queued = magnitude;
    record->direction = QMP::Vector3(direction.x, direction.y, direction.z);
    record->previous = m_impulseTail;
    if (m_impulseTail)
        m_impulseTail->next = record;
    else
        m_impulseHead = record;
    m_impulseTail = record;
    ++m_impulseCount;
}

void Tumbo::Unlink(Impulse* record)
{
    if (record->previous)
        record->previous->next = record->next;
    else
        m_impulseHead = record->next;
    if (record->next)
        record->next->previous = record->previous;
    else
        m_impulseTail = record->previous;
    --m_impulseCount;
    record->previous = nullptr;
    record->next = m_impulseFree;
    m_impulseFree = record;
}

bool Tumbo::IsRigPart(int32_t part) const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const KR::PhysicsRig* rig = instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
    return rig && part >= 0 && static_cast<uint32_t>(part) < rig->getNumParts() && rig->getPart(part);
}

void Tumbo::ApplyImpulseToPart(const QMP::Vector3& direction, float magnitude, int32_t part)
{
    if (!IsRigPart(part))
        return;
    KR::PhysicsRig* rig = KR::getPhysicsRig(GetNetworkInstance()->GetNetwork());
    // Written as the part's velocity, the change would be the whole body's:
    // the solver keeps the joints by moving every part with it.
    const QMP::Vector3 unit = UnitOrX(direction);
    rig->receiveImpulse(part, QMP::Vector3(), unit, magnitude, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, true, true);
    // The get-up's drive gives way to the push rather than cancel it.
    m_getUpDrive.Yield();
    m_pushedPart = part;
    if (std::fabs(magnitude) >= kKnockSpeed)
        m_knockedFor = kKnockedFor;
}

void Tumbo::ApplyImpulseToAllParts(const QMP::Vector3& direction, float magnitude)
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    KR::PhysicsRig* rig = instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
    const int32_t parts = rig ? static_cast<int32_t>(rig->getNumParts()) : 0;
    const QMP::Vector3 change = UnitOrX(direction) * magnitude;
    if (parts > 0)
        NoteStatuePush(kWholeBody, change, magnitude);
    for (int32_t part = 0; part < parts; ++part) {
        KR::PhysicsRig::Part* rigPart = rig->getPart(part);
        if (!rigPart)
            continue;
        QMP::Vector3 velocity = rigPart->getVel() + change;
        velocity.w = 0.0f;
        rigPart->setVel(velocity);
    }
    // As for a push on one part: the steadying's drive gives way to a shove
    // of the whole body (a ball's blow) rather than cancel it.
    if (parts > 0) {
        m_getUpDrive.Yield();
        m_pushedPart = -1;
    }
    if (parts > 0 && std::fabs(magnitude) >= kKnockSpeed)
        m_knockedFor = kKnockedFor;
}

void Tumbo::ProcessQueuedImpulses(float dt)
{
    QMP::Vector3 wholeBody;
    bool sawWholeBody = false;
    for (Impulse* record = m_impulseHead; record;) {
        Impulse* next = record->next;
        if (record->part == kWholeBody) {
            wholeBody = wholeBody + record->direction * record->magnitude;
            sawWholeBody = true;
        } else if (record->decay <= 0.0f || !(record->queued > 0.0f)) {
            NoteStatuePush(record->part, record->direction, record->magnitude);
            ApplyImpulseToPart(record->direction, record->magnitude, record->part);
        } else {
            const float left = std::max(0.0f, record->magnitude - record->decay * dt);
            const float share = (record->magnitude * record->magnitude - left * left) / record->queued;
            // The knock is the whole impulse's, not its first share's.
            if (record->magnitude == record->queued && record->queued >= kKnockSpeed && IsRigPart(record->part))
                m_knockedFor = kKnockedFor;
            // A statue tips or stands by the whole push too.
            if (record->magnitude == record->queued)
                NoteStatuePush(record->part, record->direction, record->queued);
            if (share > 0.0f)
                ApplyImpulseToPart(record->direction, share, record->part);
        }
        record->magnitude -= record->decay * dt;
        if (record->magnitude <= 0.0f || record->decay <= 0.0f)
            Unlink(record);
        record = next;
    }
    if (m_interacted) {
        m_interacted = false;
        AimThrow(wholeBody);
    }
    if (sawWholeBody) {
        const float length = wholeBody.magnitude();
        if (length > 0.0f)
            ApplyImpulseToAllParts(wholeBody, length);
    }
}

void Tumbo::AimThrow(const QMP::Vector3& wholeBody)
{
    // The body just let go flies at its centre of mass's velocity plus what
    // this frame adds to all of it; a throw target near its landing may bend
    // that flight onto itself.
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const KR::PhysicsRig* rig = instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
    const HotspotManager* hotspots = m_hotspots ? m_hotspots : GameWorld::GetHotspotManager();
    if (!rig || !hotspots)
        return;
    const QMP::Vector3 throwVelocity = rig->calculateCOMVelocity() + wholeBody;
    const QMP::Vector3& hip = m_trackers[kTrackerHip].GetPosition();
    const float position[4] = {hip.x, hip.y, hip.z, 1.0f};
    const float velocity[4] = {throwVelocity.x, throwVelocity.y, throwVelocity.z, 1.0f};
    float correction[4] = {};
    if (hotspots->QueryHotspots(position, velocity, GameWorld::GetPlayerHotspots(), correction) != 1)
        return;
    const QMP::Vector3 change(correction[0], correction[1], correction[2]);
    ApplyImpulseToAllParts(change, change.magnitude());
}

void Tumbo::SetBodyTransform(const QMP::Vector3& position, const QMP::Quat& orientation)
{
    CharacterController* controller = GetController();
    if (!controller)
        return;
    // The rig's parts are the body a player sees and touches: they go with
    // the root and come to rest there. Placing the controller alone would
    // leave them where they stood, and the next step would pull the root
    // back to them.
    const QMP::Vector3 to(position.x, position.y, position.z);
    const QMP::Vector3 offset = to - QMP::Vector3(controller->GetPosition().x, controller->GetPosition().y,
                                                  controller->GetPosition().z);
    controller->SetPositionAndOrientation(to, orientation);
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance)
        return;
    if (KR::PhysicsRig* rig = KR::getPhysicsRig(instance->GetNetwork())) {
        for (uint32_t i = 0; i < rig->getNumParts(); ++i) {
            KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(i));
            QMP::Matrix34 placed = part->getTransform();
            placed.translation = placed.translation + offset;
            part->setTransform(placed);
            part->setVel(QMP::Vector3());
            part->setAngVel(QMP::Vector3());
        }
    }
    instance->GetNetwork()->resetCharacterWorldRootTransform(QMP::Matrix34::createFromQuat(orientation, to));
    instance->ComputeWorldTransforms(to, orientation);
}

void Tumbo::GetHipPositionAndExtents(QMP::Vector3& outPosition, QMP::Vector3& outExtents) const
{
    outPosition = m_trackers[kTrackerHip].GetPosition();
    outExtents = QMP::Vector3(0.5f, 2.0f, 1.5f, 0.0f);
}

float Tumbo::GetTorsoUprightness() const
{
    QMP::Vector3 up = m_trackers[kTrackerSpineHi].GetPosition() - m_trackers[kTrackerHip].GetPosition();
    const float length = up.magnitude();
    return length > 0.0f ? up.y / length : 0.0f;
}

bool Tumbo::IsOnGround() const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return instance && m_ids.onGroundTime != KR::kInvalidNodeID &&
           instance->GetControlParameterFloat(m_ids.onGroundTime) > 0.0f;
}

// --- Support.

void Tumbo::UpdateStandingBody()
{
    pp::Shape* groundShape = nullptr;
    bool capsule = false;
    CharacterController* base = GetController();
    if (base && (GetFlags() & kFlagPhysicsController)) {
        const auto* controller = static_cast<const PhysicsCharacterController*>(base);
        if (controller->IsSupported())
            groundShape = controller->GetGroundShape();
        capsule = controller->IsTouchingDown();
    }
    SetGroundShape(groundShape, capsule);
}

void Tumbo::AddHandHold(const pp::RigidActor* held)
{
    if (!held)
        return;
    for (const pp::RigidActor*& slot : m_handHeld) {
        if (!slot) {
            slot = held;
            return;
        }
    }
}

void Tumbo::RemoveHandHold(const pp::RigidActor* held)
{
    for (const pp::RigidActor*& slot : m_handHeld) {
        if (held && slot == held) {
            slot = nullptr;
            return;
        }
    }
}

void Tumbo::ClearHandHolds()
{
    for (const pp::RigidActor*& slot : m_handHeld)
        slot = nullptr;
}

bool Tumbo::HoldsInHands(const pp::RigidActor* actor) const
{
    if (!actor)
        return false;
    for (const pp::RigidActor* slot : m_handHeld)
        if (slot == actor)
            return true;
    return false;
}

void Tumbo::SetGroundShape(pp::Shape* groundShape, bool mark)
{
    m_groundShape = groundShape;
    pp::RigidActor* candidate = m_groundShape ? m_groundShape->actor() : nullptr;
    const bool marks = mark && candidate && candidate->kind() == pp::ActorKind::Dynamic;
    if (candidate == m_standingBody && marks == m_standingBodyMarked)
        return;
    pp::Shape* shapes[kMaxShapesCleared];
    if (m_standingBody && m_standingBodyMarked) {
        const uint32_t count = ShapesOf(*m_standingBody, shapes, kMaxShapesCleared);
        for (uint32_t i = 0; i < count; ++i) {
            pp::FilterData data = shapes[i]->simulationFilterData();
            data.word3 &= ~kStoodOnBit;
            shapes[i]->setSimulationFilterData(data);
        }
    }
    m_standingBody = candidate;
    m_standingBodyMarked = marks;
    if (!marks)
        return;
    const uint32_t count = ShapesOf(*candidate, shapes, kMaxShapesMarked);
    for (uint32_t i = 0; i < count; ++i) {
        pp::FilterData data = shapes[i]->simulationFilterData();
        if (data.word3 & kKeepMarkingBit)
            continue;
        data.word3 |= kStoodOnBit;
        shapes[i]->setSimulationFilterData(data);
    }
}

void Tumbo::ForgetStandingBody(const pp::RigidActor* actor)
{
    if (!actor || actor != m_standingBody)
        return;
    m_groundShape = nullptr;
    m_standingBody = nullptr;
    m_standingBodyMarked = false;
}

void Tumbo::SetAnkleCollision(bool on)
{
    const SR::Character* character = GetSomatraCharacter();
    const SR::Body* body = character ? character->getBody() : nullptr;
    if (!body || (m_ankleBitsOn == (on ? 1 : 0) && m_ankleBody == body))
        return;
    m_ankleBitsOn = on ? 1 : 0;
    m_ankleBody = body;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t part = m_ankleParts[side];
        pp::RigidActor* actor = part >= 0 ? body->getPhysicsRigPartActor(part) : nullptr;
        if (!actor)
            continue;
        const uint32_t simulationBits = side == 0 ? (kAnkleBits | kStoodOnBit) : kAnkleBits;
        pp::Shape* shapes[kMaxAnkleShapes];
        const uint32_t count = ShapesOf(*actor, shapes, kMaxAnkleShapes);
        for (uint32_t i = 0; i < count; ++i) {
            pp::FilterData simulation = shapes[i]->simulationFilterData();
            pp::FilterData query = shapes[i]->queryFilterData();
            simulation.word1 = on ? (simulation.word1 | simulationBits) : (simulation.word1 & ~simulationBits);
            query.word1 = on ? (query.word1 | kAnkleBits) : (query.word1 & ~kAnkleBits);
            shapes[i]->setSimulationFilterData(simulation);
            shapes[i]->setQueryFilterData(query);
        }
    }
}

void Tumbo::DriveOutputs::SendRequest(const char* request)
{
    m_tumbo.SendRequest(request, true);
}

void Tumbo::DriveOutputs::EnteredSomatra()
{
    // A deflection, or a punch bag in play, hears that the behaviours now
    // drive the body.
    const int32_t kind = TumboGameAnswers().CurrentRoutineKind();
    const bool punching = kind == RoutineKind::kPunchBag && TumboGameAnswers().IsPunchBagInPlay();
    if (kind == RoutineKind::kDeflect || punching)
        GameEvents::Broadcast(kEventBehavioursTookBody, nullptr, 0);
}

void Tumbo::DriveOutputs::SetAnkleCollision(bool on)
{
    m_tumbo.SetAnkleCollision(on);
}

// --- Landing.

void Tumbo::AddLandingContact(const QMP::Vector3& position, float weight)
{
    m_landing.weightedPosition = m_landing.weightedPosition + position * weight;
    m_landing.totalWeight += weight;
    ++m_landing.contacts;
}

// --- The network.

const char* Tumbo::GetTrackerBoneName(int32_t index)
{
    return index >= 0 && index < kNumTrackers ? kTrackerBones[index] : nullptr;
}

uint16_t Tumbo::Node(const char* name) const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const KR::NetworkDef* def = instance ? instance->GetDefinition()->GetNetworkDef() : nullptr;
    if (!def || !name)
        return KR::kInvalidNodeID;
    return static_cast<uint16_t>(
        m_nodeNames.Find(name, [def](const char* text) -> uint32_t { return def->getNodeIDFromNodeName(text); }));
}

uint32_t Tumbo::Message(const char* name) const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const KR::NetworkDef* def = instance ? instance->GetDefinition()->GetNetworkDef() : nullptr;
    if (!def || !name)
        return KR::NetworkDef::kMessageIDNotFound;
    return m_messageNames.Find(name, [def](const char* text) { return def->getMessageIDFromMessageName(text); });
}

int32_t Tumbo::SendRequest(const char* name, bool set)
{
    return SendRequestId(Message(name), set);
}

int32_t Tumbo::SendRequestId(uint32_t message, bool set)
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance || message == KR::NetworkDef::kMessageIDNotFound)
        return 0;
    if (set && message == m_ids.getUp && StandsInItsAnimation())
        return 0;
    return instance->BroadcastRequest(message, set);
}

bool Tumbo::StandsInItsAnimation() const
{
    // The torso within about 25 degrees of the vertical.
    constexpr float kUprightTorso = 0.9f;
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const KR::PhysicsRig* rig = instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
    return rig && HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION) && !m_getUpDrive.Lies(*rig) &&
           GetTorsoUprightness() >= kUprightTorso;
}

void Tumbo::SetControlParameterByName(const char* name, float value)
{
    SetParameterId(Node(name), value);
}

void Tumbo::SetParameterId(uint16_t node, float value)
{
    if (node == KR::kInvalidNodeID || !GetNetworkInstance())
        return;
    // Each setter leaves a parameter of another type alone.
    GetNetworkInstance()->SetControlParameterFloat(node, value);
    GetNetworkInstance()->SetControlParameterBool(node, value != 0.0f);
}

void Tumbo::SetControlParameterVector3ByName(const char* name, const QMP::Vector3& value)
{
    const uint16_t node = Node(name);
    if (node != KR::kInvalidNodeID && GetNetworkInstance())
        GetNetworkInstance()->SetControlParameterVector3(node, value);
}

void Tumbo::SetControlParameterIntByName(const char* name, int32_t value)
{
    const uint16_t node = Node(name);
    if (node != KR::kInvalidNodeID && GetNetworkInstance())
        GetNetworkInstance()->SetControlParameterInt(node, value);
}

float Tumbo::GetControlParameterByName(const char* name) const
{
    const uint16_t node = Node(name);
    if (node == KR::kInvalidNodeID)
        return 0.0f;
    // Each getter answers 0 for a parameter of another type.
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return instance->GetControlParameterFloat(node) + static_cast<float>(instance->GetControlParameterInt(node));
}
