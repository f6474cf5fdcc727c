// The high-place routine's edge search at its worst: a character on a
// platform wider than the search reaches, so the forward ray finds nothing
// and all 1000 down rays hit the top; against a plain baseline in the same
// run: the same 1001 rays cast straight on the physics layer's scene. The
// routine reaches the scene through the object world it is handed, as in the
// program (a virtual call and the ray's filter per ray). Goal: at most 1.1x.

#include "ObjectRoutineWorld.h"
#include "Routines/Routine_OnHighPlace.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"

#include <benchmark/benchmark.h>

namespace {

using namespace platform::physics;

// A 40 m square platform 1.7 m high.
struct Stage {
    Stage()
    {
        physics = createBulletPhysics();
        scene = physics->createScene({});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        RigidStatic* top = physics->createRigidStatic(Transform{Vec3{0.0f, 0.85f, 0.0f}});
        top->createShape(BoxGeometry{{20.0f, 0.85f, 20.0f}}, *material);
        scene->addActor(*top);
    }
    ~Stage()
    {
        scene->release();
        material->release();
        physics->release();
    }
    Physics* physics = nullptr;
    Scene* scene = nullptr;
    Material* material = nullptr;
};

class Everything final : public QueryFilterCallback {
public:
    HitType preFilter(const FilterData&, const Shape& shape, uint16_t) override
    {
        return shape.actor() ? HitType::Block : HitType::None;
    }
};

// The scene's rays as the program's world casts them.
class SceneWorld final : public ObjectRoutineWorld {
public:
    explicit SceneWorld(Scene& scene) : m_scene(scene)
    {
        m_filter.flags = QueryFlag::Static | QueryFlag::Dynamic | QueryFlag::PreFilter;
    }
    bool CastRay(const QMP::Vector3& from, const QMP::Vector3& d, float length, float* out) const override
    {
        QueryHit hit;
        if (!m_scene.raycastSingle(Vec3(from.x, from.y, from.z), Vec3(d.x, d.y, d.z), length, HitFlag::Distance, hit,
                                   m_filter, &m_callback))
            return false;
        *out = hit.distance;
        return true;
    }

private:
    Scene& m_scene;
    QueryFilter m_filter;
    mutable Everything m_callback;
};

void BM_EdgeSearchWorstCase(benchmark::State& state)
{
    Stage stage;
    SceneWorld world(*stage.scene);
    const QMP::Vector3 start(0.0f, 1.7f, 0.0f, 1.0f);
    const QMP::Vector3 forward(0.0f, 0.0f, 1.0f, 0.0f);
    QMP::Vector3 edge;
    for (auto _ : state) {
        const bool found = OnHighPlaceState_WalkToEdge::FindEdge(world, start, forward, &edge);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_EdgeSearchWorstCase);

void BM_RawRays(benchmark::State& state)
{
    Stage stage;
    Everything callback;
    QueryFilter filter;
    filter.flags = QueryFlag::Static | QueryFlag::Dynamic | QueryFlag::PreFilter;
    for (auto _ : state) {
        QueryHit hit;
        const bool ahead = stage.scene->raycastSingle(Vec3(0.0f, 1.85f, 0.15f), Vec3(0.0f, 0.0f, 1.0f), 10.0f,
                                                      HitFlag::Distance, hit, filter, &callback);
        benchmark::DoNotOptimize(ahead);
        int hits = 0;
        for (int i = 0; i < 1000; ++i) {
            const Vec3 from(0.0f, 1.85f, 0.15f + 0.01f * static_cast<float>(i));
            hits += stage.scene->raycastSingle(from, Vec3(0.0f, -1.0f, 0.0f), 0.3f, HitFlag::Distance, hit, filter,
                                               &callback)
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_RawRays);

} // namespace

