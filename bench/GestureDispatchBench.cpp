// The gesture dispatch of ten holds in one frame, over the shipped Tumbo
// standing in the physics scene among 50 dynamic objects: five fingers on
// objects (each found by the object pick, snapped to its grab point and
// given an object drag with its joint) and five on the Tumbo's body (each
// found by the limb pick and given a character grab), against ten plain
// scene ray casts along the same fingers' rays in the same run. Goal: within
// 5 times the ray casts.
//
// The camera is a pinhole at (0, 1.5, 8) looking at the plane z = 0; the
// picks answer as the camera's do (the nearest hit actor with an entity's
// record; the body part the ray strikes most head-on).

#include "Tumbo.h"

#include "BipedWorld.h"
#include "CameraUtilities.h"
#include "GameAnimNetworkTypeManager.h"
#include "Interactions/BalloonInteraction.h"
#include "Interactions/CharacterGrabInteraction.h"
#include "Interactions/GestureDispatch.h"
#include "Interactions/Interaction.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/InteractionGame.h"
#include "Interactions/InteractionList.h"
#include "Routines/PlayerRoutines.h"
#include "PhysXUtils.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"
#include "PhysX3/PhysicsRigPhysX3.h"
#include "TempDir.h"
#include "TestObjects.h"
#include "TouchManager.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "platform/physics/Queries.h"
#include "platform/physics/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace pp = platform::physics;

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kObjects = 50;
constexpr int kHolds = 10;
const pp::Vec3 kEye(0.0f, 1.5f, 8.0f);

class MainTypes final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override { return 1; }
    const char* GetFolder(int32_t) const override { return "Media/RuntimeNetwork/BumbloTumbo/"; }
    const char* GetBundleFileName(int32_t) const override { return "BumbloTumbo.qmb"; }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t type) override
    {
        return m_game.CreateAnimNetworkCache(type);
    }

private:
    GameAnimNetworkTypeManager m_game;
};

// Pixel (x, y) of a 1000 x 1000 screen looks at ((x - 500) / 100, 1.5 - (y -
// 500) / 100, 0).
pp::Vec3 RayDirection(float x, float y)
{
    const pp::Vec3 at((x - 500.0f) / 100.0f, 1.5f - (y - 500.0f) / 100.0f, 0.0f);
    const pp::Vec3 d = at - kEye;
    return d * (1.0f / d.length());
}

Vector4 PixelOf(const pp::Vec3& p)
{
    const float t = kEye.z / (kEye.z - p.z);
    const pp::Vec3 at = kEye + (p - kEye) * t;
    return Vector4(at.x * 100.0f + 500.0f, (1.5f - at.y) * 100.0f + 500.0f, 0.0f, 0.0f);
}

struct Scene {
    MainTypes types;
    tavtest::TempDir temp;
    AnimNetworkDef* definition = nullptr;
    pp::RigidActor* ground = nullptr;
    Tumbo* tumbo = nullptr;
    std::unique_ptr<worldtest::TestObjects> objects;
    std::vector<DynamicObject*> placed;
    // The body as the limb pick sees it.
    pp::RigidActor* actors[64] = {};
    CameraUtilities::LimbParts limbs[8];
    uint32_t limbCount = 0;
    std::vector<Vector4> fingers;

    Scene()
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        if (TavKinetra::LoadNetworkDefinitions(types) != 0 || !(definition = TavKinetra::GetNetworkDefinition(0)))
            return;
        ground = kinetratesting::CreateGround();
        SomatraPool::Initialise(PhysXUtils::GetKinetraScene(), definition, definition->GetCharacterDef(), nullptr, 1);
        tumbo = Tumbo::Create(definition, 0);
        for (int i = 0; tumbo && i < 60; ++i) {
            tumbo->StepBeforePhysics(kStep);
            PhysXUtils::Simulate(kStep);
            tumbo->StepAfterPhysics(kStep);
        }
        // The objects' specs are written into a folder of the bench's own.
        TavFile::SetResourceDirectory(temp.Str().c_str());
        objects = std::make_unique<worldtest::TestObjects>(temp.Path(), PhysicsBuildContext::FromEngine());
        worldtest::TestSpec box;
        box.name = "ST_Box";
        objects->Register(box);
        for (int i = 0; i < kObjects; ++i) {
            DynamicObject* object = objects->Add(box);
            worldtest::TestObjects::SetPosition(object, -4.5f + float(i % 10), 2.5f + float(i / 10) * 0.8f,
                                                -1.0f - float(i % 3));
            placed.push_back(object);
        }
        ReadBody();
        for (int i = 0; i < kHolds / 2; ++i)
            fingers.push_back(PixelOf(placed[static_cast<size_t>(i * 7)]->GetPhysics()->GetRootPosition()));
        for (int limb = 0; limb < kHolds / 2; ++limb) {
            const SR::Limb* l = tumbo->GetSomatraCharacter()->getBody()->getLimb(limb);
            const QMP::Vector3 p = l->getPart(l->getTotalNumParts() - 1)->getPosition();
            fingers.push_back(PixelOf(pp::Vec3(p.x, p.y, p.z)));
        }
        InstallHooks();
    }
    ~Scene()
    {
        TouchManager::Deinitialise();
        InteractionList::Shutdown();
        objects.reset();
        DynamicObject::DestroyAll();
        Tumbo::Destroy(tumbo);
        if (definition)
            SomatraPool::Shutdown(definition->GetCharacterDef());
        if (ground)
            ground->release();
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    void ReadBody()
    {
        const SR::Body* body = tumbo->GetSomatraCharacter()->getBody();
        uint32_t used = 0;
        limbCount = std::min(body->getNumLimbs(), 8u);
        for (uint32_t i = 0; i < limbCount; ++i) {
            const SR::Limb* limb = body->getLimb(static_cast<int32_t>(i));
            const uint32_t first = used;
            for (uint32_t j = 0; j < limb->getTotalNumParts() && used < 64; ++j) {
                auto* part = static_cast<KR::PhysicsRigPhysX3::PartPhysX3*>(limb->getPart(j));
                actors[used++] = part ? part->m_actor : nullptr;
            }
            limbs[i].parts = std::span<pp::RigidActor* const>(actors + first, used - first);
        }
    }
    void InstallHooks();
};

Scene* g_scene = nullptr;

// The scene's camera as the interactions see it: a fixed eye, the Tumbo's
// limbs under a pixel, and the scene's objects by a ray.
class SceneView final : public InteractionCamera::View {
public:
    bool ScreenToWorldRay(float x, float y, Vector4* o, Vector4* d) override
    {
        const pp::Vec3 r = RayDirection(x, y);
        *o = Vector4(kEye.x, kEye.y, kEye.z, 1.0f);
        *d = Vector4(r.x, r.y, r.z, 0.0f);
        return true;
    }
    bool RaycastFromScreen(float, float, Vector4*) override { return false; }
    bool GetPosition(Vector4* out) override
    {
        *out = Vector4(kEye.x, kEye.y, kEye.z, 1.0f);
        return true;
    }
    bool AddFrameTarget(CameraFrameTargetRecord*, MarginBounds*) override { return false; }
    bool RemoveFrameTarget(CameraFrameTargetRecord*) override { return false; }
    bool GetTouchedLimb(float x, float y, InteractionCamera::TouchedLimb* out) override
    {
        const pp::Vec3 r = RayDirection(x, y);
        CameraRay ray;
        ray.origin = Vector4(kEye.x, kEye.y, kEye.z, 1.0f);
        ray.direction = Vector4(r.x, r.y, r.z, 0.0f);
        const QMP::Vector3& root = g_scene->tumbo->GetRootPosition();
        CameraUtilities::TouchedLimb limb;
        if (!CameraUtilities::GetTouchedLimb(ray, Vector4(root.x, root.y, root.z, 1.0f),
                                             std::span<const CameraUtilities::LimbParts>(g_scene->limbs,
                                                                                         g_scene->limbCount),
                                             nullptr, nullptr, &limb))
            return false;
        out->limbIndex = limb.limbIndex;
        out->partIndex = limb.partIndex;
        out->headSpot = limb.headSpot;
        out->hitPoint = limb.hitPoint;
        return true;
    }
    void* PickObject(float x, float y, int32_t, InteractionCamera::ObjectPick* out) override
    {
        pp::QueryHit hits[32];
        bool blocking = false;
        pp::QueryFilter filter;
        filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic;
        int32_t count = PhysXUtils::GetScene()->raycastMultiple(kEye, RayDirection(x, y), 182.0f,
                                                                pp::HitFlag::Default, hits, blocking, filter);
        if (count < 0)
            count = 32;
        const pp::QueryHit* best = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            auto* record = hits[i].actor ? static_cast<PhysicsActorRecord*>(hits[i].actor->userData) : nullptr;
            if (record && record->entity && (!best || hits[i].distance < best->distance))
                best = &hits[i];
        }
        if (!best)
            return nullptr;
        auto* record = static_cast<PhysicsActorRecord*>(best->actor->userData);
        out->hitPoint = Vector4(best->position.x, best->position.y, best->position.z, 1.0f);
        out->actorRecord = record;
        out->shapeRecord = best->shape ? best->shape->userData : nullptr;
        return record->entity->GetOwner();
    }
    bool WorldToScreenPixels(const Vector4& p, Vector4* out) override
    {
        *out = PixelOf(pp::Vec3(p.x, p.y, p.z));
        return true;
    }
    float GetViewportHeight() override { return 0.0f; }
    bool CreateInteraction(ExtendedTouchEvent*) override { return false; }
    bool FrameHeld(CameraFrameTargetRecord*, const void*) override { return false; }
    bool FramePoint(CameraFrameTargetRecord*, const Vector4&) override { return false; }
};

// The fingers act on the scene's Tumbo, seen through the scene's camera; the
// Tumbo has no director (the dispatch is measured, not the routines).
class SceneGame final : public InteractionGame::World {
public:
    Tumbo* GetPlayer() const override { return g_scene->tumbo; }
    const PlayerRoutines& GetRoutines() const override { return PlayerRoutines::None(); }
    InteractionCamera::View& GetCamera() override { return m_view; }

private:
    SceneView m_view;
};
SceneGame s_game;

void Scene::InstallHooks()
{
    g_scene = this;
}

void BM_DispatchTenHolds(benchmark::State& state)
{
    Scene scene;
    if (!scene.tumbo) {
        state.SkipWithError("the player bundle did not load");
        return;
    }
    int64_t built = 0, grabs = 0;
    InteractionBalloons::World noBalloons;
    GestureDispatch dispatch(s_game, noBalloons);
    for (auto _ : state) {
        for (int i = 0; i < kHolds; ++i) {
            auto* finger = new ExtendedTouchEvent();
            finger->touchId = static_cast<uintptr_t>(i + 1);
            finger->gestureState = ExtendedTouchEvent::kGestureHold;
            finger->currentPixelPosition = scene.fingers[static_cast<size_t>(i)];
            finger->startPixelPosition = finger->currentPixelPosition;
            TouchManager::AddExtendedTouchEvent(finger);
            built += dispatch.CreateInteractionFromHoldGesture(finger) ? 1 : 0;
        }
        state.PauseTiming();
        for (auto* node = InteractionList::GetActiveList().GetHead(); node; node = node->next)
            grabs += dynamic_cast<CharacterGrabInteraction*>(node->item) ? 1 : 0;
        InteractionList::EndAll();
        TouchManager::Deinitialise();
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["built per frame"] = static_cast<double>(built) / frames;
    state.counters["grabs per frame"] = static_cast<double>(grabs) / frames;
}
BENCHMARK(BM_DispatchTenHolds)->Unit(benchmark::kMicrosecond);

// Baseline: a single scene ray cast along each of the same ten rays.
void BM_TenSceneRayCasts(benchmark::State& state)
{
    Scene scene;
    if (!scene.tumbo) {
        state.SkipWithError("the player bundle did not load");
        return;
    }
    pp::Scene* physics = PhysXUtils::GetScene();
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic;
    for (auto _ : state) {
        for (int i = 0; i < kHolds; ++i) {
            const Vector4& p = scene.fingers[static_cast<size_t>(i)];
            pp::QueryHit hit;
            benchmark::DoNotOptimize(
                physics->raycastSingle(kEye, RayDirection(p.x, p.y), 182.0f, pp::HitFlag::Default, hit, filter));
        }
    }
}
BENCHMARK(BM_TenSceneRayCasts)->Unit(benchmark::kMicrosecond);

} // namespace
