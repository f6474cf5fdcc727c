#include "RoutineCharacter.h"

#include "AIDirector.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/NotThisCharacter.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboRadar.h"
#include "CharacterController.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Entity.h"
#include "PhysXUtils.h"

#include "KR/AttribAddress.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

namespace pp = platform::physics;

namespace {

RoutineCharacter* g_override = nullptr;
RoutineGame* g_game = nullptr;

class TumboCharacter final : public RoutineCharacter {
public:
    explicit TumboCharacter(Tumbo& tumbo) : m_tumbo(tumbo) {}

    QMP::Vector3 GetPosition() const override
    {
        QMP::Vector3 p = m_tumbo.GetRootPosition();
        p.w = 1.0f;
        return p;
    }
    QMP::Vector3 GetForward() const override
    {
        QMP::Vector3 f = m_tumbo.GetFacing();
        f.y = 0.0f;
        f.w = 0.0f;
        const float m = f.magnitudeSquared();
        return m > 1e-12f ? f * (1.0f / std::sqrt(m)) : QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    }
    QMP::Vector3 GetJointPosition(int32_t tracker) const override
    {
        return m_tumbo.GetJointTracker(tracker).GetPosition();
    }
    QMP::Vector3 GetJointVelocity(int32_t tracker) const override
    {
        return m_tumbo.GetJointTracker(tracker).GetVelocity();
    }
    QMP::Quat GetJointOrientation(int32_t tracker) const override
    {
        return m_tumbo.GetJointTracker(tracker).GetOrientation();
    }
    bool HasFlag(uint32_t set, uint32_t flag) const override { return m_tumbo.HasFlag(set, flag); }
    void SendRequest(const char* name, bool set) override { m_tumbo.SendRequest(name, set); }
    void SetControlParameter(const char* name, float value) override { m_tumbo.SetControlParameterByName(name, value); }
    float GetControlParameter(const char* name) const override { return m_tumbo.GetControlParameterByName(name); }
    void SetControlParameterVector(const char* name, const QMP::Vector3& value) override
    {
        const uint16_t node = Node(name);
        if (node != KR::kInvalidNodeID)
            m_tumbo.GetNetworkInstance()->SetControlParameterVector3(node, value);
    }
    QMP::Vector3 GetControlParameterVector(const char* name) const override
    {
        const uint16_t node = Node(name);
        float v[4] = {};
        if (node != KR::kInvalidNodeID)
            m_tumbo.GetNetworkInstance()->GetControlParameterVector4(node, v);
        return QMP::Vector3(v[0], v[1], v[2], v[3]);
    }
    void SetStateMachineTarget(const char* machine, const char* state) override
    {
        const uint16_t m = Node(machine);
        const uint16_t s = Node(state);
        if (m == KR::kInvalidNodeID || s == KR::kInvalidNodeID)
            return;
        KR::Network* network = m_tumbo.GetNetworkInstance()->GetNetwork();
        network->clearStateMachineRequestConditions(m);
        network->setStateMachineTargetState(m, s);
    }
    bool StandsOnShape() const override { return m_tumbo.GetGroundShape() != nullptr; }
    bool StandsOnClimbable() const override
    {
        const pp::Shape* shape = m_tumbo.GetGroundShape();
        const Entity* owner = shape ? Entity::FromActor(shape->actor()) : nullptr;
        const auto* object = dynamic_cast<const DynamicObject*>(owner);
        return object && object->GetSpecification() && object->GetSpecification()->climbable;
    }
    bool CastDown(const QMP::Vector3& from, float length, float* outDistance, uint32_t groupBit) const override
    {
        const pp::Scene* scene = PhysXUtils::GetScene();
        if (!scene)
            return false;
        const SR::Character* body = m_tumbo.GetSomatraCharacter();
        const pp::RigidActor* capsule = nullptr;
        const CharacterController* base = m_tumbo.GetController();
        if (base && (m_tumbo.GetFlags() & Character::kFlagPhysicsController)) {
            const auto* controller = static_cast<const PhysicsCharacterController*>(base);
            capsule = controller->GetCapsule() ? controller->GetCapsule()->actor() : nullptr;
        }
        NotThisCharacter callback(body ? body->getBody() : nullptr, capsule, groupBit);
        pp::QueryFilter filter;
        filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
        pp::QueryHit hit;
        if (!scene->raycastSingle(pp::Vec3(from.x, from.y, from.z), pp::Vec3(0.0f, -1.0f, 0.0f), length,
                                  pp::HitFlag::Distance, hit, filter, &callback))
            return false;
        if (outDistance)
            *outDistance = hit.distance;
        return true;
    }
    bool CastDownOnBody(const QMP::Vector3& from, float length) const override
    {
        const pp::Scene* scene = PhysXUtils::GetScene();
        if (!scene)
            return false;
        const SR::Character* body = m_tumbo.GetSomatraCharacter();
        NotThisCharacter callback(body ? body->getBody() : nullptr, nullptr, 0);
        pp::QueryFilter filter;
        filter.flags = pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
        pp::QueryHit hit;
        return scene->raycastSingle(pp::Vec3(from.x, from.y, from.z), pp::Vec3(0.0f, -1.0f, 0.0f), length,
                                    pp::HitFlag::Distance, hit, filter, &callback);
    }
    float GetGravityY() const override { return PhysXUtils::GetGravityY(); }
    float GetSceneKineticEnergy() const override { return m_tumbo.GetRadar().GetSceneKineticEnergy(); }
    QMP::Vector3 GetCentreOfMassVelocity() const override { return m_tumbo.GetJointTracker(Tumbo::kTrackerHip).GetVelocity(); }
    float GetEffectTime(int32_t effect) const override
    {
        return effect >= 0 && effect < Tumbo::kNumConsumableEffects ? m_tumbo.GetConsumableTimeLeft(effect + 1) : 0.0f;
    }
    void ApplyImpulse(const QMP::Vector3& direction, float magnitude) override
    {
        m_tumbo.ApplyImpulse(direction, magnitude, Tumbo::kWholeBody);
    }
    int32_t FindNearbyShapes(const QMP::Vector3& centre, float radius, NearbyShape* out,
                             int32_t capacity) const override
    {
        const pp::Scene* scene = PhysXUtils::GetScene();
        if (!scene || capacity <= 0)
            return 0;
        const SR::Character* body = m_tumbo.GetSomatraCharacter();
        NotThisCharacter callback(body ? body->getBody() : nullptr, Capsule(), 0);
        pp::QueryFilter filter;
        filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
        std::array<pp::QueryHit, kMaxNearbyShapes> hits;
        const size_t room = std::min(hits.size(), static_cast<size_t>(capacity));
        const pp::Transform pose(pp::Vec3(centre.x, centre.y, centre.z));
        int32_t found = scene->overlapMultiple(pp::SphereGeometry{radius}, pose, std::span(hits.data(), room), filter,
                                               &callback);
        // A full buffer reports -1: the hits it holds still count.
        if (found < 0)
            found = static_cast<int32_t>(room);
        int32_t count = 0;
        for (int32_t i = 0; i < found; ++i) {
            if (!hits[static_cast<size_t>(i)].shape)
                continue;
            const pp::Bounds b = hits[static_cast<size_t>(i)].shape->worldBounds();
            const pp::Vec3 half = (b.maximum - b.minimum) * 0.5f;
            out[count].centre = QMP::Vector3(0.5f * (b.minimum.x + b.maximum.x), 0.5f * (b.minimum.y + b.maximum.y),
                                             0.5f * (b.minimum.z + b.maximum.z), 1.0f);
            out[count].halfDiagonal = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
            ++count;
        }
        return count;
    }
    bool HasPhysicalBody() const override { return Rig() != nullptr; }
    void PlaceBody(const QMP::Vector3& position) override
    {
        // The body is what lands there: the root goes where it puts the
        // hips at the point, however far the falling body has left it.
        const CharacterController* controller = m_tumbo.GetController();
        if (!controller)
            return;
        const QMP::Vector3 root(controller->GetPosition().x, controller->GetPosition().y, controller->GetPosition().z);
        const QMP::Vector3 hip = m_tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        QMP::Vector3 to = position + (root - hip);
        to.w = 1.0f;
        m_tumbo.SetBodyTransform(to, QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f));
    }
    void RollBody(const QMP::Vector3& axis, bool pushBack) override
    {
        const KR::PhysicsRig* rig = Rig();
        if (!rig)
            return;
        // The arms stay free to brace the roll.
        static constexpr const char* kArmParts[] = {"lf_clavicle", "lf_hand", "lf_elbow", "lf_upArm",
                                                    "rt_clavicle", "rt_hand", "rt_elbow", "rt_upArm"};
        int32_t arms[std::size(kArmParts)];
        for (size_t i = 0; i < std::size(kArmParts); ++i)
            arms[i] = rig->getDef()->getPartIndexFromName(kArmParts[i], false);
        const QMP::Vector3 back(0.0f, 0.0f, -kRollPushBack, 0.0f);
        Tumbo::PartSpin spin;
        spin.full = kRollAcceleration;
        spin.fade = kRollAcceleration;
        spin.fadeSpeed = kRollFadeSpeed;
        spin.skip = arms;
        spin.skipCount = static_cast<int32_t>(std::size(arms));
        spin.push = pushBack ? &back : nullptr;
        m_tumbo.SpinRigidParts(axis, spin);
    }

private:
    static constexpr size_t kMaxNearbyShapes = 128;
    static constexpr float kRollAcceleration = 800.0f;
    static constexpr float kRollFadeSpeed = 6.0f;
    static constexpr float kRollPushBack = 3.0f;

    const KR::PhysicsRig* Rig() const
    {
        const AnimNetworkInstance* instance = m_tumbo.GetNetworkInstance();
        const SR::Character* character = m_tumbo.GetSomatraCharacter();
        if (!instance || !character || !character->getBody())
            return nullptr;
        return KR::getPhysicsRig(instance->GetNetwork());
    }
    const pp::RigidActor* Capsule() const
    {
        const CharacterController* base = m_tumbo.GetController();
        if (!base || !(m_tumbo.GetFlags() & Character::kFlagPhysicsController))
            return nullptr;
        const auto* controller = static_cast<const PhysicsCharacterController*>(base);
        return controller->GetCapsule() ? controller->GetCapsule()->actor() : nullptr;
    }

    uint16_t Node(const char* name) const { return m_tumbo.Node(name); }

    Tumbo& m_tumbo;
};

// No character: it stands at the origin and the director's senses give the
// union flags.
class NoCharacter final : public RoutineCharacter {
public:
    explicit NoCharacter(AIDirector& director) : m_director(director) {}
    QMP::Vector3 GetPosition() const override { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    QMP::Vector3 GetForward() const override { return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f); }
    QMP::Vector3 GetJointPosition(int32_t) const override { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    QMP::Vector3 GetJointVelocity(int32_t) const override { return QMP::Vector3(); }
    QMP::Quat GetJointOrientation(int32_t) const override { return QMP::Quat::identity(); }
    bool HasFlag(uint32_t set, uint32_t flag) const override
    {
        return set == AnimNetworkInstance::kAllFlags && m_director.GetSenses().HasUnionFlag(flag);
    }
    void SendRequest(const char*, bool) override {}
    void SetControlParameter(const char*, float) override {}
    float GetControlParameter(const char*) const override { return 0.0f; }
    void SetControlParameterVector(const char*, const QMP::Vector3&) override {}
    QMP::Vector3 GetControlParameterVector(const char*) const override { return QMP::Vector3(); }
    void SetStateMachineTarget(const char*, const char*) override {}
    bool StandsOnShape() const override { return false; }
    bool StandsOnClimbable() const override { return false; }
    bool CastDown(const QMP::Vector3&, float, float*, uint32_t) const override { return false; }
    bool CastDownOnBody(const QMP::Vector3&, float) const override { return false; }
    float GetGravityY() const override { return -9.81f; }
    float GetSceneKineticEnergy() const override { return 0.0f; }
    QMP::Vector3 GetCentreOfMassVelocity() const override { return QMP::Vector3(); }
    float GetEffectTime(int32_t) const override { return 0.0f; }
    void ApplyImpulse(const QMP::Vector3&, float) override {}

private:
    AIDirector& m_director;
};

} // namespace

std::unique_ptr<RoutineCharacter> RoutineCharacter::For(AIDirector& director)
{
    if (Tumbo* tumbo = director.GetCharacter())
        return std::make_unique<TumboCharacter>(*tumbo);
    return std::make_unique<NoCharacter>(director);
}

void RoutineCharacter::SetOverride(RoutineCharacter* character)
{
    g_override = character;
}

RoutineCharacter* RoutineCharacter::GetOverride()
{
    return g_override;
}

void RoutineGame::Install(RoutineGame* game)
{
    g_game = game;
}

RoutineGame* RoutineGame::Get()
{
    return g_game;
}
