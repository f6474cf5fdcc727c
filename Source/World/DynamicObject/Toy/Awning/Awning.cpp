#include "Awning/Awning.h"

#include "Entity/Physics/PhysicsEntity.h"

#include "Audio/ObjectAudio.h"
#include "GameEvents.h"
#include "TavHashId.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kSweepIgnoredBit = 0x8;

Awning::BindJoint g_bind = nullptr;
Awning::ApplyCorners g_apply = nullptr;

DynamicObject* AllocateAwning(DynamicObjectSpecification* objectSpec, void*)
{
    return new Awning(objectSpec);
}

struct Struck {
    pp::RigidBody* body;
    pp::Vec3 impactSum;
    float weightSum;
    float maxWeight;
};

} // namespace

void Awning::SetModelHooks(BindJoint bind, ApplyCorners apply)
{
    g_bind = bind;
    g_apply = apply;
}

DynamicObject* Awning::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform)
{
    auto* awning = static_cast<Awning*>(CreateAndInitialise(objectSpec, transform, AllocateAwning, nullptr));
    awning->m_wobbleTime = 0.0f;
    awning->BindCornerJoints();
    return awning;
}

void Awning::RegisterType()
{
    DynamicObject::SetTypeCreator(Type::kAwning, [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                                    const TavDictionaryEntry*) { return Awning::Create(spec, at); });
}

Awning::Awning(DynamicObjectSpecification* objectSpec) : DynamicObject(objectSpec) {}

void Awning::ApplyCollisionGroup()
{
    PhysicsEntity* physics = GetPhysics();
    if (physics) {
        // One frictionless material of the physics the awning was built
        // with: what lands on it slides off instead of sticking.
        const PhysicsBuildContext context = DynamicObject::GetBuildContext();
        pp::Material* frictionless = context.physics ? context.physics->createMaterial(0.0f, 0.0f, 0.0f) : nullptr;
        for (const auto& record : physics->GetActorRecords()) {
            for (const auto& shape : record->shapes) {
                if (!shape->shape)
                    continue;
                if (frictionless)
                    shape->shape->setMaterial(*frictionless);
                pp::FilterData query = shape->shape->queryFilterData();
                query.word1 |= kSweepIgnoredBit;
                shape->shape->setQueryFilterData(query);
                pp::FilterData simulation = shape->shape->simulationFilterData();
                simulation.word1 |= kSweepIgnoredBit;
                shape->shape->setSimulationFilterData(simulation);
            }
        }
    }
    DynamicObject::ApplyCollisionGroup();
}

void Awning::BindCornerJoints()
{
    for (int i = 0; i < kCorners; ++i) {
        Corner& c = m_corners[static_cast<size_t>(i)];
        c = Corner{};
        if (g_bind && !g_bind(this, kCornerNames[i], &c.joint, &c.rest))
            c.joint = -1;
    }
    PhysicsEntity* physics = GetPhysics();
    pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
    pp::Shape* shape = nullptr;
    if (root && root->getShapes(std::span<pp::Shape*>(&shape, 1)) == 1 && shape &&
        shape->kind() == pp::GeometryKind::Box) {
        m_boxPose = shape->localPose();
        m_halfExtents = std::get<pp::BoxGeometry>(shape->geometry()).halfExtents;
        m_hasBox = true;
    }
}

void Awning::DeflectJoints(float weight, const pp::Vec3& impact)
{
    m_wobbleTime = 0.0f;
    for (Corner& c : m_corners) {
        const float dx = impact.x - c.rest.x;
        const float dz = impact.z - c.rest.z;
        const float candidate = kSweep * weight * std::max(0.0f, 1.0f - std::sqrt(dx * dx + dz * dz));
        c.amplitude = std::max(c.amplitude, candidate);
    }
}

bool Awning::StruckRecently(const pp::RigidActor* actor) const
{
    for (int s = 0; s < 2; ++s)
        for (int32_t i = 0; i < m_thrownCount[s]; ++i)
            if (m_thrown[s][static_cast<size_t>(i)] == actor)
                return true;
    return false;
}

void Awning::Update(float dt)
{
    PhysicsEntity* physics = GetPhysics();
    pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
    const pp::Scene* scene = root ? root->scene() : nullptr;
    const pp::Transform world = root ? root->globalPose() * m_boxPose : pp::Transform();
    const pp::Vec3 up = world.q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
    // This step's thrown bodies start empty; last step's are kept.
    m_thrownCount[0] = 0;
    if (scene && m_hasBox) {
        std::array<pp::QueryHit, kMaxHits> hits;
        std::array<Struck, kMaxStruck> struck;
        int32_t struckCount = 0;
        pp::QueryFilter filter;
        filter.data.word0 = ~kSweepIgnoredBit;
        bool blocking = false;
        int32_t count = scene->sweepMultiple(pp::BoxGeometry{m_halfExtents}, world, up, kSweep,
                                             pp::HitFlag::Default | pp::HitFlag::InitialOverlap, hits, blocking,
                                             filter);
        if (count < 0)
            count = kMaxHits;
        for (int32_t h = 0; h < count; ++h) {
            const pp::QueryHit& hit = hits[static_cast<size_t>(h)];
            pp::RigidActor* actor = hit.actor;
            if (!actor || actor == root)
                continue;
            const float w = std::min(1.0f, 1.0f - hit.distance / kSweep);
            if (!(w > 0.0f))
                continue;
            // The corners' rest positions are the model's: the impact is
            // measured in the awning's own space.
            DeflectJoints(w, root->globalPose().transformInv(hit.position));
            if (!actor->isRigidBody())
                continue;
            auto* body = static_cast<pp::RigidBody*>(actor);
            Struck* entry = nullptr;
            for (int32_t i = 0; i < struckCount; ++i)
                if (struck[static_cast<size_t>(i)].body == body)
                    entry = &struck[static_cast<size_t>(i)];
            if (entry) {
                entry->impactSum += hit.position * w;
                entry->weightSum += w;
                entry->maxWeight = std::max(entry->maxWeight, w);
            } else if (struckCount < kMaxStruck) {
                struck[static_cast<size_t>(struckCount++)] = Struck{body, hit.position * w, w, w};
            }
            const pp::Vec3 v = body->linearVelocity();
            if (v.dot(up) > 0.0f) {
                if (!StruckRecently(actor)) {
                    ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Bounce"), 0);
                    ++m_bounceSounds;
                }
                bool thisStep = false;
                for (int32_t i = 0; i < m_thrownCount[0]; ++i)
                    thisStep = thisStep || m_thrown[0][static_cast<size_t>(i)] == actor;
                if (!thisStep && m_thrownCount[0] < kMaxStruck)
                    m_thrown[0][static_cast<size_t>(m_thrownCount[0]++)] = actor;
            }
        }
        for (int32_t i = 0; i < struckCount; ++i) {
            const Struck& s = struck[static_cast<size_t>(i)];
            const pp::Vec3 impact = s.impactSum * (1.0f / s.weightSum);
            const bool kinematic = s.body->kind() == pp::ActorKind::Dynamic &&
                                   static_cast<pp::RigidDynamic*>(s.body)->isKinematic();
            if (!kinematic) {
                const pp::Vec3 push = up * (kPushPerWeight * s.maxWeight + kPushBase);
                const pp::Vec3 centre = s.body->globalPose().transform(s.body->cMassLocalPose().p);
                s.body->addForce(push, pp::ForceMode::Acceleration);
                s.body->addTorque((impact - centre).cross(push), pp::ForceMode::Acceleration);
            }
            GameEventPointer actor(s.body);
            GameEventPointer self(this);
            GameEvents::Broadcast2(kEventBounced, &actor, &self);
        }
    }
    // Wobble: a fresh strike pushes the corners down, then they swing at
    // 2 Hz and die away.
    const float c = -std::cos(2.0f * kPi * kWobbleHz * m_wobbleTime);
    for (Corner& corner : m_corners) {
        corner.offset = corner.amplitude * c;
        corner.amplitude *= kDecay;
    }
    m_wobbleTime += dt;
    if (g_apply)
        g_apply(this, m_corners, up);
    // This step's thrown bodies become the previous step's.
    m_thrown[1] = m_thrown[0];
    m_thrownCount[1] = m_thrownCount[0];
}
