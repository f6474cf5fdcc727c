/*
 * Turns upward sweep hits into cloth deflection, body pushes, sounds and events. Create binds the
 * corners and records the root's box after the base initialisation; until a box is known, Update
 * skips the sweep and just lets the cloth swing. Update first goes through the hits, gathering
 * them per body, then pushes each body once, then moves the corners and hands them to the shared
 * model. Two lists of thrown bodies carry over from one step to the next so that a bounce is heard
 * once.
 */
#include "Awning/Awning.h"

#include "Entity/Physics/PhysicsEntity.h"

#include "Audio/ObjectAudio.h"
#include "BodyMotion.h"
#include "BodyMotionMath.h"
#include "GameEvents.h"
#include "SceneQueries.h"
#include "ShapeFilters.h"
#include "TavHashId.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265358979f;
// ApplyCollisionGroup passes this bit for the awning's own shapes and Update sweeps with its
// complement, so both must keep using the same bit.
constexpr uint32_t kSweepIgnoredBit = 0x8;

// Shared by all awnings and not owned. Corners are bound in Create, so an awning made before a
// model is installed keeps its joints at -1 until BindCornerJoints runs again.
Awning::Model* g_model = nullptr;

DynamicObject* AllocateAwning(DynamicObjectSpecification* objectSpec, void*)
{
    return new Awning(objectSpec);
}

// One entry per body, however many of its shapes are hit. Hits weighing 0.25 and 0.75 average to a
// point three quarters of the way to the second, while the push uses the larger weight alone.
struct Struck {
    pp::RigidActor* body;
    pp::Vec3 impactSum;
    float weightSum;
    float maxWeight;
};

} // namespace

void Awning::SetModel(Model* model)
{
    g_model = model;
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
        pp::Material* frictionless = ShapeFilters::CreateFrictionlessMaterial(context);
        for (const auto& record : physics->GetActorRecords()) {
            for (const auto& shape : record->shapes) {
                if (shape->shape)
                    ShapeFilters::SetMaterialAndMaskBits(*shape->shape, frictionless, kSweepIgnoredBit);
            }
        }
    }
    DynamicObject::ApplyCollisionGroup();
}

void Awning::BindCornerJoints()
{
    for (int i = 0; i < kCorners; ++i) {
        Corner& c = m_corners[static_cast<size_t>(i)];
        // A fresh Corner also drops the old amplitude and offset, so binding again stills the
        // cloth.
        c = Corner{};
        if (g_model && !g_model->BindJoint(this, kCornerNames[i], &c.joint, &c.rest))
            c.joint = -1;
    }
    PhysicsEntity* physics = GetPhysics();
    pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
    float position[3];
    float rotation[4];
    float half[3];
    if (root && ShapeFilters::FirstBox(*root, position, rotation, half)) {
        // Kept relative to the root actor; Update multiplies it onto the root's current pose, so
        // the sweep follows an awning that moves.
        m_boxPose = pp::Transform(pp::Vec3(position[0], position[1], position[2]),
                                  pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3]));
        m_halfExtents = pp::Vec3(half[0], half[1], half[2]);
        m_hasBox = true;
    }
}

void Awning::DeflectJoints(float weight, const pp::Vec3& impact)
{
    // Restarts the swing at its lowest point, for all corners at once. The strike fades with
    // horizontal distance and reaches nothing at 1 unit: weight 0.5 landing 0.4 from a corner
    // gives 0.3 * 0.5 * 0.6 = 0.09. Taking the larger value keeps a weak strike from damping a
    // strong swing.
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
    const pp::Scene* scene = SceneQueries::SceneOf(root);
    const pp::Transform world = root ? BodyMotion::PoseOf(root) * m_boxPose : pp::Transform();
    const pp::Vec3 up = world.q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
    // This step's thrown bodies start empty; last step's are kept.
    m_thrownCount[0] = 0;
    if (scene && m_hasBox) {
        std::array<SweepHit, kMaxHits> hits;
        std::array<Struck, kMaxStruck> struck;
        int32_t struckCount = 0;
        const float half[3] = {m_halfExtents.x, m_halfExtents.y, m_halfExtents.z};
        const float at[3] = {world.p.x, world.p.y, world.p.z};
        const float turn[4] = {world.q.x, world.q.y, world.q.z, world.q.w};
        const float along[3] = {up.x, up.y, up.z};
        const int32_t count = SceneQueries::SweepBoxAll(*scene, half, at, turn, along, kSweep, ~kSweepIgnoredBit, hits);
        for (int32_t h = 0; h < count; ++h) {
            const SweepHit& sweep = hits[static_cast<size_t>(h)];
            const pp::Vec3 hitPosition(sweep.position[0], sweep.position[1], sweep.position[2]);
            pp::RigidActor* actor = sweep.actor;
            if (!actor || actor == root)
                continue;
            // Weight falls from 1 at contact to 0 at the end of the sweep, so a distance of 0.15
            // gives 0.5. Skipping zero weights below also keeps weightSum positive for the later
            // division.
            const float w = std::min(1.0f, 1.0f - sweep.distance / kSweep);
            if (!(w > 0.0f))
                continue;
            // The corners' rest positions are the model's: the impact is
            // measured in the awning's own space.
            DeflectJoints(w, BodyMotion::PoseOf(root).transformInv(hitPosition));
            if (!BodyMotion::IsBody(actor))
                continue;
            pp::RigidActor* body = actor;
            Struck* entry = nullptr;
            for (int32_t i = 0; i < struckCount; ++i)
                if (struck[static_cast<size_t>(i)].body == body)
                    entry = &struck[static_cast<size_t>(i)];
            if (entry) {
                entry->impactSum += hitPosition * w;
                entry->weightSum += w;
                entry->maxWeight = std::max(entry->maxWeight, w);
            } else if (struckCount < kMaxStruck) {
                // A hit adds at most one entry and the hit buffer holds 128, so the 256 slots do
                // not run out.
                struck[static_cast<size_t>(struckCount++)] = Struck{body, hitPosition * w, w, w};
            }
            float v[3];
            BodyMotion::GetBodyLinearVelocity(body, v);
            if (pp::Vec3(v[0], v[1], v[2]).dot(up) > 0.0f) {
                // Must be asked before the body joins this step's list, or it would find itself
                // there and no bounce would sound. A body still moving outwards on the next step
                // is found in the previous list and stays silent.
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
            if (!BodyMotion::IsKinematic(s.body)) {
                // Ranges from just above 50 for a distant hit to 100 at contact.
                const pp::Vec3 push = up * (kPushPerWeight * s.maxWeight + kPushBase);
                float mass[3];
                BodyMotion::GetMassCentre(s.body, mass);
                const pp::Vec3 centre(mass[0], mass[1], mass[2]);
                // The lever arm from the mass centre crossed with the push: an off-centre impact
                // tumbles the body, one in line with the centre along the up axis adds no spin.
                const pp::Vec3 spin = (impact - centre).cross(push);
                const float linear[3] = {push.x, push.y, push.z};
                const float angular[3] = {spin.x, spin.y, spin.z};
                BodyMotion::Accelerate(s.body, linear, angular);
            }
            // Kinematic bodies get this event too, although they were not pushed.
            GameEventPointer actor(s.body);
            GameEventPointer self(this);
            GameEvents::Broadcast2(kEventBounced, &actor, &self);
        }
    }
    // Wobble: a fresh strike pushes the corners down, then they swing at
    // 2 Hz and die away.
    const float c = -std::cos(2.0f * kPi * kWobbleHz * m_wobbleTime);
    // The offset is taken before the decay, and the decay counts steps, not seconds: about half
    // the amplitude is left after 14 steps.
    for (Corner& corner : m_corners) {
        corner.offset = corner.amplitude * c;
        corner.amplitude *= kDecay;
    }
    // Advanced after use, so the step of a strike shows the full downward deflection at time zero.
    m_wobbleTime += dt;
    if (g_model)
        g_model->ApplyCorners(this, m_corners, up);
    // This step's thrown bodies become the previous step's.
    m_thrown[1] = m_thrown[0];
    m_thrownCount[1] = m_thrownCount[0];
}
