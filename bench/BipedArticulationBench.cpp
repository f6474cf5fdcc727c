// The game's biped articulation (the generated biped standing on the
// Bullet-backed physics layer) stepped through our layer, beside the same
// articulation built on raw Bullet: the same links, masses, inertias, joint
// frames and shapes, the same ground, the same solver passes, with Bullet's
// own spherical motors and limits in place of the layer's drive and limit
// rows. Each start builds the biped, lets the behaviour network stand it for
// a few frames, copies its state into the raw body, then times a window of
// physics steps of each with the drive targets left as the network set them.
//
// Bullet's profile zones split each step into its phases; the counters give
// each phase's share of the step (per cent of the timed step) and, for the
// layer, what the layer adds around Bullet's own step (`layer_own_pct`).

#include "StandingBiped.h"
#include "BipedBenchStart.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Material.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Featherstone/btMultiBody.h>
#include <BulletDynamics/Featherstone/btMultiBodyConstraintSolver.h>
#include <BulletDynamics/Featherstone/btMultiBodyDynamicsWorld.h>
#include <BulletDynamics/Featherstone/btMultiBodyLinkCollider.h>
#include <BulletDynamics/Featherstone/btMultiBodySphericalJointLimit.h>
#include <BulletDynamics/Featherstone/btMultiBodySphericalJointMotor.h>
#include <LinearMath/btQuickprof.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace pp = platform::physics;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 4;   // behaviour frames before the copy
constexpr int kWindow = 15;  // physics steps timed per start
constexpr float kStep = standingbiped::StandingBiped::kStep;
// Bullet passes per kit position iteration for an island holding an
// articulation, as the layer solves it.
constexpr int kArticulationPasses = 5;
constexpr int kWorldIterations = 10;

// ------------------------------------------------------------ phase timing

// Time inside Bullet's profile zones, by zone name, for the single
// simulation step and the zones directly inside it. Fixed tables: recording
// allocates nothing.
struct Phases
{
    static constexpr int kMax = 24;
    struct Zone
    {
        const char* name = nullptr;
        double seconds = 0.0;
    };
    std::array<Zone, kMax> zones{};
    std::array<Clock::time_point, 16> started{};
    std::array<const char*, 16> names{};
    int depth = 0;
    bool on = false;
    double bullet = 0.0;       // all of Bullet's own step
    const char* top = nullptr; // the step's own zone

    void add(const char* name, double seconds)
    {
        for (Zone& z : zones)
        {
            if (z.name == name || (z.name && std::strcmp(z.name, name) == 0))
            {
                z.seconds += seconds;
                return;
            }
            if (!z.name)
            {
                z = {name, seconds};
                return;
            }
        }
    }
    double total(const char* name) const
    {
        for (const Zone& z : zones)
            if (z.name && std::strcmp(z.name, name) == 0)
                return z.seconds;
        return 0.0;
    }
};

Phases g_phases;

void enterZone(const char* name)
{
    Phases& p = g_phases;
    if (p.depth < int(p.started.size()))
    {
        p.started[size_t(p.depth)] = Clock::now();
        p.names[size_t(p.depth)] = name;
    }
    ++p.depth;
}

void leaveZone()
{
    Phases& p = g_phases;
    --p.depth;
    // Depth 0 holds the single simulation step (and the multibodies'
    // gravity), depth 1 the step's phases.
    if (p.on && p.depth >= 0 && p.depth <= 1)
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - p.started[size_t(p.depth)]).count();
        p.add(p.names[size_t(p.depth)], seconds);
        if (p.depth == 0)
        {
            p.bullet += seconds;
            p.top = p.names[0];
        }
    }
}

struct ZoneHooks
{
    btEnterProfileZoneFunc* enterBefore = btGetCurrentEnterProfileZoneFunc();
    btLeaveProfileZoneFunc* leaveBefore = btGetCurrentLeaveProfileZoneFunc();
    ZoneHooks()
    {
        btSetCustomEnterProfileZoneFunc(enterZone);
        btSetCustomLeaveProfileZoneFunc(leaveZone);
    }
    ~ZoneHooks()
    {
        btSetCustomEnterProfileZoneFunc(enterBefore);
        btSetCustomLeaveProfileZoneFunc(leaveBefore);
    }
};

// ------------------------------------------------------------ the raw copy

btVector3 toBt(const pp::Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion toBt(const pp::Quat& q) { return {q.x, q.y, q.z, q.w}; }
btTransform toBt(const pp::Transform& t) { return btTransform(toBt(t.q), toBt(t.p)); }

// Diagonal of a body's inertia (principal moments `diagonal` in the frame
// `principal`) seen in `frame`; exact when the frames agree.
btVector3 inertiaIn(const pp::Vec3& diagonal, const pp::Quat& principal, const pp::Quat& frame)
{
    const pp::Quat r = principal.conjugate() * frame;
    const pp::Vec3 axes[3] = {r.rotate({1, 0, 0}), r.rotate({0, 1, 0}), r.rotate({0, 0, 1})};
    btVector3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = diagonal.x * axes[i].x * axes[i].x + diagonal.y * axes[i].y * axes[i].y +
                 diagonal.z * axes[i].z * axes[i].z;
    return out;
}

float combinedFriction(const pp::Material& a, const pp::Material& b)
{
    const pp::CombineMode mode = std::max(a.frictionCombineMode(), b.frictionCombineMode());
    const float x = a.dynamicFriction(), y = b.dynamicFriction();
    switch (mode)
    {
    case pp::CombineMode::Min: return std::min(x, y);
    case pp::CombineMode::Multiply: return x * y;
    case pp::CombineMode::Max: return std::max(x, y);
    default: return 0.5f * (x + y);
    }
}

std::unique_ptr<btCollisionShape> rawShape(const pp::Geometry& g)
{
    if (const auto* s = std::get_if<pp::SphereGeometry>(&g))
        return std::make_unique<btSphereShape>(s->radius);
    if (const auto* c = std::get_if<pp::CapsuleGeometry>(&g))
        return std::make_unique<btCapsuleShapeX>(c->radius, 2.0f * c->halfHeight);
    if (const auto* b = std::get_if<pp::BoxGeometry>(&g))
    {
        auto box = std::make_unique<btBoxShape>(toBt(b->halfExtents));
        box->setMargin(std::min(0.01f, 0.25f * std::min({b->halfExtents.x, b->halfExtents.y, b->halfExtents.z})));
        box->initializePolyhedralFeatures();
        return box;
    }
    return nullptr;
}

// The articulation of a standing biped, rebuilt on raw Bullet from what the
// layer reports: links, frames, masses and shapes, joint drives as Bullet's
// spherical motors (the same position gain per step), joint limits as its
// spherical limits, the state (poses and velocities) as the layer left it.
struct RawBiped
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btMultiBodyConstraintSolver solver;
    btMultiBodyDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape{btVector3(20.0f, 0.5f, 20.0f)};
    btCollisionObject ground;
    std::unique_ptr<btMultiBody> body;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btMultiBodyLinkCollider>> colliders;
    std::vector<std::unique_ptr<btMultiBodyConstraint>> constraints;
    bool built = false;

    explicit RawBiped(const standingbiped::StandingBiped& biped)
    {
        pp::Articulation& articulation = biped.part(0).link()->articulation();
        std::vector<pp::ArticulationLink*> links(articulation.linkCount());
        articulation.getLinks(links);
        const size_t n = links.size();
        auto indexOf = [&](const pp::ArticulationLink* l) {
            return int(std::find(links.begin(), links.end(), l) - links.begin());
        };
        // Parents before children, as the kit creates links.
        std::vector<int> parent(n, -1);
        for (size_t i = 0; i < n; ++i)
        {
            parent[i] = links[i]->parent() ? indexOf(links[i]->parent()) : -1;
            if ((i == 0) != (parent[i] < 0) || parent[i] >= int(i))
                return;
        }
        uint32_t positionIterations = 4, velocityIterations = 1;
        articulation.solverIterationCounts(positionIterations, velocityIterations);
        world.setGravity(toBt(biped.scene->gravity()));
        btContactSolverInfo& info = world.getSolverInfo();
        info.m_numIterations = std::max(kWorldIterations, int(positionIterations) * kArticulationPasses);
        info.m_restitutionVelocityThreshold = 0.2f * biped.physics->tolerances().speed;
        info.m_minimumSolverBatchSize = 0;
        groundShape.setMargin(0.01f);
        groundShape.initializePolyhedralFeatures();
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        ground.setFriction(1.0f);
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);

        // Solver frames: the root's at its centre of mass along its
        // principal axes, each link's at its centre of mass along its joint
        // frame, so that joint positions are the joint frames' relative turn.
        std::vector<pp::Transform> frame(n);
        for (size_t i = 0; i < n; ++i)
        {
            const pp::Transform cMass = links[i]->cMassLocalPose();
            frame[i] = i == 0 ? cMass : pp::Transform{cMass.p, links[i]->inboundJoint()->childPose().q};
        }
        const pp::Transform rootFrame = frame[0];
        body = std::make_unique<btMultiBody>(int(n) - 1, links[0]->mass(),
                                             inertiaIn(links[0]->massSpaceInertia(), rootFrame.q, rootFrame.q), false,
                                             true);
        body->setBaseWorldTransform(toBt(links[0]->globalPose() * rootFrame));
        for (size_t i = 1; i < n; ++i)
        {
            const pp::ArticulationJoint& j = *links[i]->inboundJoint();
            const pp::Transform& fp = frame[size_t(parent[i])];
            const pp::Transform& fc = frame[i];
            const pp::Quat parentJoint = fp.q.conjugate() * j.parentPose().q;
            const pp::Vec3 fromParent = fp.q.rotateInv(j.parentPose().p - fp.p);
            const pp::Vec3 toCentre = fc.q.rotateInv(fc.p - j.childPose().p);
            body->setupSpherical(int(i) - 1, links[i]->mass(),
                                 inertiaIn(links[i]->massSpaceInertia(), links[i]->cMassLocalPose().q, fc.q),
                                 parent[i] - 1, toBt(parentJoint.conjugate()), toBt(fromParent), toBt(toCentre),
                                 true);
        }
        body->finalizeMultiDof();
        for (size_t i = 1; i < n; ++i)
        {
            const pp::ArticulationJoint& j = *links[i]->inboundJoint();
            const pp::Quat q = ((links[size_t(parent[i])]->globalPose() * j.parentPose()).q.conjugate() *
                                (links[i]->globalPose() * j.childPose()).q)
                                   .normalized();
            const btScalar values[4] = {q.x, q.y, q.z, q.w};
            body->setJointPosMultiDof(int(i) - 1, values);
            // A spherical joint's rate is the child's spin over its
            // parent's, in the child's frame.
            const pp::Quat childFrame = (links[i]->globalPose() * frame[i]).q;
            const pp::Vec3 rate = childFrame.rotateInv(links[i]->angularVelocity() -
                                                       links[size_t(parent[i])]->angularVelocity());
            const btScalar rates[3] = {rate.x, rate.y, rate.z};
            body->setJointVelMultiDof(int(i) - 1, rates);
        }
        body->setBaseVel(toBt(links[0]->linearVelocity()));
        body->setBaseOmega(toBt(links[0]->angularVelocity()));
        body->setLinearDamping(0.0f);
        body->setAngularDamping(0.0f);
        body->setMaxAppliedImpulse(1e30f);
        body->setHasSelfCollision(false);
        body->setCanSleep(false);
        world.addMultiBody(body.get());

        btAlignedObjectArray<btQuaternion> scratchQ;
        btAlignedObjectArray<btVector3> scratchM;
        body->forwardKinematics(scratchQ, scratchM);
        for (size_t i = 0; i < n; ++i)
        {
            std::vector<pp::Shape*> linkShapes(links[i]->shapeCount());
            links[i]->getShapes(linkShapes);
            auto compound = std::make_unique<btCompoundShape>();
            float friction = 1.0f;
            for (pp::Shape* s : linkShapes)
            {
                std::unique_ptr<btCollisionShape> shape = rawShape(s->geometry());
                if (!shape)
                    return;
                compound->addChildShape(toBt(frame[i].inverse() * s->localPose()), shape.get());
                shapes.push_back(std::move(shape));
                if (s->material())
                    friction = combinedFriction(*s->material(), *biped.material);
            }
            btCollisionShape* used = compound.get();
            if (compound->getNumChildShapes() == 1)
            {
                const btTransform& child = compound->getChildTransform(0);
                if (child.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(child.getRotation().w()) - 1) < 1e-7f)
                    used = compound->getChildShape(0);
            }
            auto c = std::make_unique<btMultiBodyLinkCollider>(body.get(), int(i) - 1);
            c->setCollisionShape(used);
            c->setFriction(friction);
            c->setWorldTransform(i == 0 ? body->getBaseWorldTransform() : body->getLink(int(i) - 1).m_cachedWorldTransform);
            if (i == 0)
                body->setBaseCollider(c.get());
            else
                body->getLink(int(i) - 1).m_collider = c.get();
            world.addCollisionObject(c.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            colliders.push_back(std::move(c));
            shapes.push_back(std::move(compound));
        }

        for (size_t i = 1; i < n; ++i)
        {
            const pp::ArticulationJoint& j = *links[i]->inboundJoint();
            // The layer's implicit drive moves the joint towards its target
            // at k/(d + h k) of the error per second; Bullet's motor at kp/h.
            const float compliance = std::max(j.internalCompliance(), 1e-3f);
            const float k = j.stiffness() / compliance, d = j.damping() / compliance;
            if (k > 0.0f || d > 0.0f)
            {
                auto motor = std::make_unique<btMultiBodySphericalJointMotor>(body.get(), int(i) - 1, 1e30f);
                motor->setPositionTarget(toBt(j.targetOrientation()), kStep * k / (d + kStep * k));
                motor->setVelocityTarget(toBt(j.targetVelocity()), 1.0f);
                world.addMultiBodyConstraint(motor.get());
                constraints.push_back(std::move(motor));
            }
            if (j.swingLimitEnabled() || j.twistLimitEnabled())
            {
                float sy = 0, sz = 0, lo = 0, hi = 0;
                j.swingLimit(sy, sz);
                j.twistLimit(lo, hi);
                auto limit = std::make_unique<btMultiBodySphericalJointLimit>(
                    body.get(), int(i) - 1, j.swingLimitEnabled() ? sy : SIMD_PI,
                    j.swingLimitEnabled() ? sz : SIMD_PI,
                    j.twistLimitEnabled() ? std::max(std::fabs(lo), std::fabs(hi)) : SIMD_PI, 1e30f);
                world.addMultiBodyConstraint(limit.get());
                constraints.push_back(std::move(limit));
            }
        }
        built = true;
    }
    ~RawBiped()
    {
        for (auto& c : constraints)
            world.removeMultiBodyConstraint(c.get());
        for (auto& c : colliders)
            world.removeCollisionObject(c.get());
        if (body)
            world.removeMultiBody(body.get());
        world.removeCollisionObject(&ground);
    }
    void step() { world.stepSimulation(kStep, 0, kStep); }
    float rootHeight() const { return body->getBasePos().y(); }
};

// ------------------------------------------------------------ the runs

enum class Through
{
    layer,
    rawBullet,
};

template <Through How>
void stepping(benchmark::State& state)
{
    ZoneHooks hooks;
    g_phases = Phases{};
    int64_t steps = 0;
    double timedSeconds = 0.0;
    float endHeight = 0.0f;
    while (state.KeepRunningBatch(kWindow))
    {
        auto biped = std::make_unique<standingbiped::StandingBiped>();
        if (!StartStandingBiped(*biped, kWarmUp))
        {
            state.SkipWithError("the standing biped did not build");
            return;
        }
        std::unique_ptr<RawBiped> raw;
        if (How == Through::rawBullet)
        {
            raw = std::make_unique<RawBiped>(*biped);
            if (!raw->built)
            {
                state.SkipWithError("the raw copy did not build");
                return;
            }
        }
        Clock::duration timed{};
        g_phases.on = true;
        for (int i = 0; i < kWindow; ++i)
        {
            const Clock::time_point t0 = Clock::now();
            if (How == Through::layer)
            {
                biped->scene->simulate(kStep);
                biped->scene->fetchResults(true);
            }
            else
                raw->step();
            timed += Clock::now() - t0;
        }
        g_phases.on = false;
        endHeight = How == Through::layer ? biped->part(0).link()->globalPose().p.y : raw->rootHeight();
        steps += kWindow;
        timedSeconds += std::chrono::duration<double>(timed).count();
        state.SetIterationTime(std::chrono::duration<double>(timed).count());
    }
    if (timedSeconds <= 0.0)
        return;
    // Each phase Bullet names, in per cent of the timed step.
    double phases = 0.0;
    for (const Phases::Zone& z : g_phases.zones)
        if (z.name && z.name != g_phases.top)
        {
            state.counters[std::string(z.name) + " %"] = 100.0 * z.seconds / timedSeconds;
            phases += z.seconds;
        }
    const double bullet = g_phases.bullet;
    state.counters["rest of Bullet's step %"] = 100.0 * (bullet - phases) / timedSeconds;
    state.counters["the layer's own %"] = 100.0 * (timedSeconds - bullet) / timedSeconds;
    state.counters["root_height_end"] = endHeight;
    state.counters["steps"] = double(steps);
}

void BM_BipedArticulationLayer(benchmark::State& state) { stepping<Through::layer>(state); }
void BM_BipedArticulationRawBullet(benchmark::State& state) { stepping<Through::rawBullet>(state); }

} // namespace

BENCHMARK(BM_BipedArticulationRawBullet)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BipedArticulationLayer)->UseManualTime()->Unit(benchmark::kMicrosecond);
