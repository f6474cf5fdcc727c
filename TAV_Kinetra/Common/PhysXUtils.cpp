/*
 * Holds the process's single physics object, its materials and one scene in a shared state that
 * the other functions read. CreateSDK has to succeed before CreateScene can do anything, and
 * Simulate then steps that scene and waits for the result. Teardown runs in reverse, with whatever
 * was built on the scene going before the scene and the physics object last. Separately, the
 * cooking functions gather an instance's triangles into flat buffers, cook them into a memory
 * stream and build a mesh from that stream.
 */
#include "PhysXUtils.h"

#include "Tav3dInstance.h"

#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/CharacterController.h"
#include "platform/physics/Cooking.h"
#include "platform/physics/Material.h"
#include "platform/physics/Mesh.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pp = platform::physics;

namespace PhysXUtils {

namespace {

// The kit reports refused input through this; the engine ignores every
// report (the callers check results).
class IgnoreErrors final : public pp::ErrorCallback {
public:
    void reportError(const char*) override {}
};

// Null or false means not made yet, which is what CreateSDK tests before each step. The
// kinetraScene wrapper is owned through new and delete; the kit's own objects are given back with
// release().
struct State {
    pp::Physics* physics = nullptr;
    pp::Cooking* cooking = nullptr;
    bool extensions = false;
    pp::Material* defaultMaterial = nullptr;
    pp::Material* frictionlessMaterial = nullptr;
    pp::ControllerManager* controllerManager = nullptr;
    pp::Scene* scene = nullptr;
    KR::PhysicsScenePhysX3* kinetraScene = nullptr;
    float lastTimeStep = 0.0f;
    float lastLengthTolerance = 0.0f;
};

State s_state;
IgnoreErrors s_errors;
// The runtime's contact-modify callback, for a scene whose game description
// has none.
KR::KinetraPhysX3ContactModifyCallback s_runtimeContactModify;

pp::Material* CreateMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    pp::Material* material = s_state.physics->createMaterial(staticFriction, dynamicFriction, restitution);
    if (material) {
        // Under Multiply a friction of 1 leaves the other surface's value as it is, while 0 brings
        // the product to 0 whatever the other surface has.
        material->setFrictionCombineMode(pp::CombineMode::Multiply);
        material->setRestitutionCombineMode(pp::CombineMode::Multiply);
    }
    return material;
}

// Takes the pointer by reference and nulls it, so a second teardown, such as ShutdownSDK after
// DestroyScene, finds nothing left to release.
template <typename T>
void Release(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

pp::Scene* CreatePxScene(const pp::Vec3& gravity, const PhysXSceneDescription& description)
{
    pp::SceneDesc desc;
    desc.gravity = gravity;
    desc.dispatcherThreads = 1;
    desc.filterShader = description.filterShader ? description.filterShader : KR::kinetraPhysX3FilterShader;
    desc.contactModifyCallback =
        description.contactModifyCallback ? description.contactModifyCallback : &s_runtimeContactModify;
    pp::Scene* scene = s_state.physics->createScene(desc);
    if (!scene)
        return nullptr;
    // Every foreign-object report: trigger, contact, constraint break and
    // scene query.
    scene->setClientBehaviorBits(0, 15);
    return scene;
}

// The triangles of the instance's meshes gathered into the cooking buffers.
// Each mesh's vertices are written at their index plus the base (one past
// the highest vertex written so far), and its indices are stored with the
// base added, so the meshes of several sub-scenes stay apart in one cooked
// mesh. A mesh that would need a vertex slot or an index past the buffers
// refuses the whole instance.
class TriangleCollector {
public:
    // Points are written by slot, so the vector needs its full size at once; indices are appended,
    // so reserving is enough.
    TriangleCollector() : m_points(kCookMaxVertices), m_indices() { m_indices.reserve(kCookMaxIndices); }

    // An instance without sub-instances is read as one sub-instance holding its whole scene. After
    // a refusal the buffers may hold part of the data, so callers must drop the collector.
    bool Collect(const Tav3dInstance& instance)
    {
        if (instance.allSubInstances.empty()) {
            Tav3dSubInstance self;
            self.scene = instance.scene;
            return CollectSub(self);
        }
        for (const Tav3dSubInstance& sub : instance.allSubInstances)
            if (!CollectSub(sub))
                return false;
        return true;
    }

    // A view into the collector's own storage, valid only while the collector lives. It covers the
    // slots up to the highest one used.
    std::span<const pp::Vec3> Points() const { return {m_points.data(), m_base}; }
    std::span<const uint16_t> Indices() const { return m_indices; }

private:
    bool CollectSub(const Tav3dSubInstance& sub)
    {
        Tav3dMeshTriangleReader reader;
        // A sub-instance the reader cannot open adds nothing and does not refuse the rest.
        if (!reader.Begin(&sub))
            return true;
        int32_t stride = 0;
        const float* vertices = reader.GetVertices(&stride);
        const int32_t count = reader.GetTriangleCount();
        bool ok = true;
        uint32_t highest = 0;
        bool any = false;
        if (vertices && count > 0) {
            // Checked for the whole mesh before any index is added, so the appends below stay
            // within the reserved space.
            if (m_indices.size() + 3u * static_cast<uint32_t>(count) > kCookMaxIndices) {
                std::fprintf(stderr, "PhysXUtils: the instance has more than %u triangle indices; not cooked\n",
                             kCookMaxIndices);
                ok = false;
            }
            for (int32_t t = 0; ok && t < count; ++t) {
                int32_t triangle[3];
                reader.GetTriangle(t, triangle);
                for (int32_t index : triangle) {
                    const uint32_t slot = m_base + static_cast<uint32_t>(index);
                    // A negative index would wrap in the unsigned sum, so it is tested on its own,
                    // before any vertex is read.
                    if (index < 0 || slot >= kCookMaxVertices) {
                        std::fprintf(stderr, "PhysXUtils: the instance has more than %u vertices; not cooked\n",
                                     kCookMaxVertices);
                        ok = false;
                        break;
                    }
                    // The stride counts floats, not bytes: with a stride of 8, index 2 reads
                    // floats 16 to 18.
                    const float* position = vertices + static_cast<size_t>(stride) * static_cast<size_t>(index);
                    m_points[slot] = pp::Vec3{position[0], position[1], position[2]};
                    // The narrowing keeps the value only as long as kCookMaxVertices is at most
                    // 65536.
                    m_indices.push_back(static_cast<uint16_t>(slot));
                    highest = std::max(highest, slot);
                    any = true;
                }
            }
        }
        // Reached on refusal too, so each successful Begin gets its End.
        reader.End();
        // If the first mesh uses vertices 0 to 9, the base becomes 10 and index 3 of the next mesh
        // lands in slot 13. A mesh without triangles leaves the base alone.
        if (ok && any)
            m_base = highest + 1;
        return ok;
    }

    std::vector<pp::Vec3> m_points;
    std::vector<uint16_t> m_indices;
    uint32_t m_base = 0;
};

// A memory output stream that grows to the needed size plus 4096 bytes when
// a write does not fit.
class GrowingOutputStream final : public pp::OutputStream {
public:
    uint32_t write(const void* source, uint32_t byteCount) override
    {
        // The vector's size is the room available and m_size the bytes written. A first write of
        // 100 bytes makes room for 4196, so the next 4096 bytes fit without another resize. A
        // resize may move the storage, so take Data() after the last write.
        if (m_size + byteCount > m_data.size())
            m_data.resize(m_size + byteCount + 4096u);
        std::memcpy(m_data.data() + m_size, source, byteCount);
        m_size += byteCount;
        return byteCount;
    }
    std::span<const uint8_t> Data() const { return {m_data.data(), m_size}; }

private:
    std::vector<uint8_t> m_data;
    size_t m_size = 0;
};

} // namespace

void Initialise()
{
    if (CreateSDK())
        ConnectVisualDebugger();
}

void Shutdown()
{
    ShutdownSDK();
}

// Each object is made only if absent, so a repeated call does no harm, and one after a failure
// resumes at the missing object. On 0 the objects already made stay in place until ShutdownSDK.
int32_t CreateSDK()
{
    if (!s_state.physics) {
        s_state.physics = pp::createBulletPhysics(pp::TolerancesScale{1.0f, 1000.0f, 10.0f}, &s_errors);
        if (!s_state.physics)
            return 0;
    }
    if (!s_state.cooking) {
        s_state.cooking = s_state.physics->createCooking(pp::CookingParams{});
        if (!s_state.cooking)
            return 0;
    }
    if (!s_state.extensions) {
        s_state.extensions = s_state.physics->initExtensions();
        if (!s_state.extensions)
            return 0;
    }
    if (!s_state.defaultMaterial) {
        s_state.defaultMaterial = CreateMaterial(1.0f, 1.0f, 0.0f);
        if (!s_state.defaultMaterial)
            return 0;
    }
    if (!s_state.frictionlessMaterial) {
        s_state.frictionlessMaterial = CreateMaterial(0.0f, 0.0f, 0.0f);
        if (!s_state.frictionlessMaterial)
            return 0;
    }
    // The stand-in's controller managers belong to a scene: CreateScene makes
    // the scene's.
    return 1;
}

void ShutdownSDK()
{
    Release(s_state.controllerManager);
    Release(s_state.defaultMaterial);
    Release(s_state.frictionlessMaterial);
    s_state.extensions = false;
    Release(s_state.cooking);
    // The wrapper was constructed on the scene, so it has to go before the scene is released.
    delete s_state.kinetraScene;
    s_state.kinetraScene = nullptr;
    Release(s_state.scene);
    // Last, because the scene, cooking and materials were all created from it.
    Release(s_state.physics);
}

int32_t ConnectVisualDebugger()
{
    return 1;
}

// Does nothing before CreateSDK or while a scene exists; a second description is then ignored, and
// DestroyScene has to come first.
void CreateScene(const PhysXSceneDescription& description)
{
    if (!s_state.physics || s_state.scene)
        return;
    pp::Scene* scene = CreatePxScene(pp::Vec3{0.0f, -9.81f, 0.0f}, description);
    if (!scene)
        return;
    s_state.scene = scene;
    s_state.kinetraScene = new KR::PhysicsScenePhysX3(*scene);
    // Until a step is announced or taken, expect a frame's: a keyframe drive
    // reaches its pose within the step it is told of, and the scene's own
    // 1 s would throw a body a metre a frame.
    s_state.kinetraScene->setNextPhysicsTimeStep(1.0f / 60.0f);
    s_state.controllerManager = pp::createSweepControllerManager(*s_state.physics, *scene);
}

// The wrapper and the controller manager were both built on the scene, so they go first.
// ReleaseScene on its own drops only the scene.
void DestroyScene()
{
    delete s_state.kinetraScene;
    s_state.kinetraScene = nullptr;
    Release(s_state.controllerManager);
    ReleaseScene();
}

void ReleaseScene()
{
    Release(s_state.scene);
}

// Holds for one step only: Simulate replaces the value with its own dt afterwards. Announcing 1/30
// and then simulating 1/60 leaves 1/60 expected for the step after.
void SetNextTimeStep(float dt)
{
    if (s_state.kinetraScene)
        s_state.kinetraScene->setNextPhysicsTimeStep(dt);
}

void Simulate(float dt)
{
    if (!s_state.scene)
        return;
    s_state.lastTimeStep = dt;
    s_state.lastLengthTolerance = s_state.physics->tolerances().length;
    s_state.scene->simulate(dt);
    // Passing true blocks until the step has finished, so callers can read the new poses as soon
    // as Simulate returns.
    s_state.scene->fetchResults(true);
    // The next step is taken to be as long as this one until announced.
    if (s_state.kinetraScene)
        s_state.kinetraScene->setNextPhysicsTimeStep(dt);
}

void PostSimulate(float)
{
}

float GetLastTimeStep()
{
    return s_state.lastTimeStep;
}

float GetLastLengthTolerance()
{
    return s_state.lastLengthTolerance;
}

pp::Physics* GetPhysics()
{
    return s_state.physics;
}

pp::Scene* GetScene()
{
    return s_state.scene;
}

KR::PhysicsScenePhysX3* GetKinetraScene()
{
    return s_state.kinetraScene;
}

pp::ControllerManager* GetControllerManager()
{
    return s_state.controllerManager;
}

pp::Material* GetDefaultMaterial()
{
    return s_state.defaultMaterial;
}

pp::Material* GetFrictionlessMaterial()
{
    return s_state.frictionlessMaterial;
}

// Without a scene the result is 0, which a caller cannot tell apart from a scene with no vertical
// gravity.
float GetGravityY()
{
    return s_state.scene ? s_state.scene->gravity().y : 0.0f;
}

void GetCentreOfMassGlobalPose(const pp::RigidBody& body, pp::Transform& outPose)
{
    // The mass pose is relative to the body, so the body's world pose has to be the left factor.
    outPose = body.globalPose() * body.cMassLocalPose();
}

// The geometry type is only checked against the known kinds; no shape is attached and the actor is
// not added to the scene here. An unknown type gives null.
pp::RigidActor* CreateRigidActor(int32_t geometryType, int32_t dynamic, const pp::Transform& pose, float density)
{
    if (!s_state.physics)
        return nullptr;
    switch (geometryType) {
    case kGeometrySphere:
    case kGeometryCapsule:
    case kGeometryBox:
    case kGeometryCallers:
        break;
    default:
        return nullptr;
    }
    // Only exactly 1 makes a dynamic body; any other value gives a static actor, for which density
    // is unused.
    if (dynamic == 1) {
        pp::RigidDynamic* body = s_state.physics->createRigidDynamic(pose);
        if (body) {
            const float densities[1] = {density};
            body->updateMassAndInertia(densities);
        }
        return body;
    }
    return s_state.physics->createRigidStatic(pose);
}

// outMesh is written only when 1 is returned. An instance that yields no triangles counts as a
// failure.
int32_t CookTriangleMeshFromInstance(const Tav3dInstance& instance, pp::TriangleMesh*& outMesh)
{
    if (!s_state.physics)
        return 0;
    auto collector = std::make_unique<TriangleCollector>();
    if (!collector->Collect(instance) || collector->Indices().empty())
        return 0;
    pp::Cooking* cooking = s_state.physics->createCooking(pp::CookingParams{});
    if (!cooking)
        return 0;
    GrowingOutputStream out;
    const bool cooked = cooking->cookTriangleMesh(collector->Points(), collector->Indices(), out);
    // Released before the result is tested, so both outcomes give the cooking object back.
    cooking->release();
    if (!cooked)
        return 0;
    // Reads from the bytes held by out, which therefore has to stay alive until the mesh is
    // created.
    pp::MemoryInputStream in(out.Data());
    pp::TriangleMesh* mesh = s_state.physics->createTriangleMesh(in);
    if (!mesh)
        return 0;
    outMesh = mesh;
    return 1;
}

int32_t CookConvexMeshFromInstance(const Tav3dInstance& instance, pp::ConvexMesh*& outMesh)
{
    if (!s_state.physics)
        return 0;
    auto collector = std::make_unique<TriangleCollector>();
    if (!collector->Collect(instance) || collector->Points().empty())
        return 0;
    pp::Cooking* cooking = s_state.physics->createCooking(pp::CookingParams{});
    if (!cooking)
        return 0;
    GrowingOutputStream out;
    // Only the points are passed on, so all sub-instances together become one convex hull and the
    // gaps between them are filled. Two separate boxes, for example, give a single solid spanning
    // both.
    const bool cooked = cooking->cookConvexMesh(collector->Points(), out);
    cooking->release();
    if (!cooked)
        return 0;
    pp::MemoryInputStream in(out.Data());
    pp::ConvexMesh* mesh = s_state.physics->createConvexMesh(in);
    if (!mesh)
        return 0;
    outMesh = mesh;
    return 1;
}

} // namespace PhysXUtils
