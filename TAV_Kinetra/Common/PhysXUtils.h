#pragma once

// PhysXUtils: the engine's owner of the physics kit. It makes the kit's global
// objects once, the game's one physics scene with its wrapper for the
// animation runtime, steps that scene, and offers the helpers the game uses
// to build actors, cook meshes from 3D model instances and read poses.
//
// All state is module-level and there is exactly one scene. Calls come from
// the main thread, or (scene creation and destruction, cooking) from the
// Initialise Game and Deinitialise Game workers while the main thread does
// not step; nothing here is locked.

#include "platform/physics/Filtering.h"
#include "platform/physics/Math.h"

#include <cstdint>

class Tav3dInstance;

namespace platform::physics {
class ContactModifyCallback;
class ControllerManager;
class ConvexMesh;
class Cooking;
class Material;
class Physics;
class RigidActor;
class RigidBody;
class Scene;
class TriangleMesh;
} // namespace platform::physics

namespace KR {
class PhysicsScenePhysX3;
}

// What the game gives for its scene. Empty fields take the animation
// runtime's filter shader and contact-modify callback; nothing else of the
// game's description is used.
struct PhysXSceneDescription {
    platform::physics::FilterShader filterShader = nullptr;
    platform::physics::ContactModifyCallback* contactModifyCallback = nullptr;
};

namespace PhysXUtils {

// Geometry types CreateRigidActor accepts (the kit's numbering).
enum : int32_t { kGeometrySphere = 0, kGeometryCapsule = 2, kGeometryBox = 3, kGeometryCallers = 5 };

// The cooking buffers: 10922 positions and 32768 16-bit indices.
inline constexpr uint32_t kCookMaxVertices = 10922;
inline constexpr uint32_t kCookMaxIndices = 32768;

// CreateSDK, then (when it succeeded) ConnectVisualDebugger. A failed start
// leaves the objects null; the caller goes on.
void Initialise();
// ShutdownSDK.
void Shutdown();

// Makes each kit object that does not exist yet: the physics object
// (tolerances length 1, mass 1000, speed 10), the cooking object, the
// extensions, the default material (friction 1, 1, restitution 0) and the
// frictionless one (0, 0, 0), both combining by multiplication. 1 when all
// exist, 0 at the first failure. Calling it again makes nothing new.
int32_t CreateSDK();
// Releases the controller manager, both materials, the cooking object, the
// scene (with its runtime wrapper) and the physics object, in that order.
// Safe to repeat.
void ShutdownSDK();
// The kit build in use has no visual debugger: 1 at once.
int32_t ConnectVisualDebugger();

// The one scene: gravity (0, -9.81, 0), one dispatcher worker, the game's
// filter shader and contact-modify callback or the runtime's, client 0's
// behaviour bits 15, and its runtime wrapper (world up (0, 1, 0)) and its
// character-controller manager. Without the kit, with an invalid
// description, or while a scene exists, nothing is made.
void CreateScene(const PhysXSceneDescription& description = {});
// Destroys the runtime wrapper and the controller manager, then releases the
// scene (ReleaseScene). Safe without a scene.
void DestroyScene();
void ReleaseScene();

// Tells the animation physics the length of the coming sub-step before the
// characters' networks hand their poses to their rigs (a keyframe drive
// gives velocities that reach the pose within it).
void SetNextTimeStep(float dt);
// One physics sub-step of dt seconds, complete when the call returns.
void Simulate(float dt);
void PostSimulate(float dt);
// The dt of the last Simulate and the length tolerance read with it.
float GetLastTimeStep();
float GetLastLengthTolerance();

platform::physics::Physics* GetPhysics();
platform::physics::Scene* GetScene();
KR::PhysicsScenePhysX3* GetKinetraScene();
// The scene's controller manager (null without a scene).
platform::physics::ControllerManager* GetControllerManager();
platform::physics::Material* GetDefaultMaterial();
platform::physics::Material* GetFrictionlessMaterial();
// The scene's gravity along y (0 without a scene).
float GetGravityY();

// The body's global pose composed with its centre-of-mass local pose.
void GetCentreOfMassGlobalPose(const platform::physics::RigidBody& body, platform::physics::Transform& outPose);

// A rigid actor at `pose` without shapes (the caller adds them, with
// GetDefaultMaterial or its own). Geometry types 0, 2, 3 and 5 only; any
// other, or no kit, gives null. dynamic 1: a rigid dynamic whose mass and
// inertia follow `density` once its shapes exist; otherwise a rigid static.
// Freed by the actor's release().
platform::physics::RigidActor* CreateRigidActor(int32_t geometryType, int32_t dynamic,
                                                const platform::physics::Transform& pose, float density);

// Cooks the triangles of every mesh of the instance's sub-scenes (the
// instance's own mesh when it has none) into one mesh. 1 with the mesh in
// `outMesh` (freed by its release()); 0 with `outMesh` untouched when there
// is no kit, the instance has no triangles or more than kCookMaxVertices
// vertices or kCookMaxIndices indices (reported on standard error), or the
// cook fails.
int32_t CookTriangleMeshFromInstance(const Tav3dInstance& instance, platform::physics::TriangleMesh*& outMesh);
int32_t CookConvexMeshFromInstance(const Tav3dInstance& instance, platform::physics::ConvexMesh*& outMesh);

} // namespace PhysXUtils
