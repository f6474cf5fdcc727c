#pragma once

// The object the renderer and the input code look through: a pose, a lens,
// the size of the view it renders into and the combined view-projection
// matrix. Every frame it runs its controllers and its state machine in three
// passes (Update). The position, orientation and velocity are public state:
// controllers, states and the camera manager write them directly.

#include "CameraGeometry.h"
#include "CameraProjection.h"
#include "TavLinkedList.h"
#include "TavMatrix.h"

#include <cstdint>

class CameraController;
class CameraFsm;
class TavMemoryId;

class Camera {
public:
    // The "Camera" memory id, made on first use and kept for the process:
    // cameras, machines, states, rules and controllers are allocated with it.
    static TavMemoryId* GetMemoryId();
    // Allocates and constructs a camera, then OnCreate. Destroy with Destroy.
    static Camera* Create(const char* name);

    // Unlinked, active, no machine, no controllers, identity pose, default
    // lens; the viewport size is read and the matrix built. `name` is not
    // copied.
    explicit Camera(const char* name);
    // Unlinks the controllers (without deleting them) and the camera link.
    virtual ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    virtual void OnCreate() {}
    // Disables (when active), detaches and deletes every controller.
    virtual void DestroyControllers();
    // First pass: PreUpdate on every controller, the machine, then Update on
    // the active controllers.
    virtual void UpdateControllersAndFsm(float dt);
    // Second pass: Apply on the active controllers.
    virtual void ApplyControllers(float dt);
    // Third pass: LateUpdate on the active controllers, then the viewport
    // size and the view-projection matrix.
    virtual void PostUpdate(float dt);
    virtual void OnStart() {}
    virtual void OnStop() {}
    virtual void OnTap([[maybe_unused]] const Vector4& position) {}

    // Releases the machine, deletes the controllers, then the camera.
    void Destroy();
    // Appends (the camera now owns it) and attaches; added inactive.
    void AddController(CameraController* controller);
    // Detaches and unlinks; not deleted, keeps its active flag.
    void RemoveController(CameraController* controller);
    // Active; OnStart; Initialise on every controller; the machine is reset
    // and its state 0 queued.
    void Start();
    // Shutdown on every controller; the machine is reset; OnStop; inactive.
    void Stop();
    // The three passes in order. The active flag is not consulted.
    void Update(float dt);
    void HandleTap(const Vector4& position) { OnTap(position); }

    // Copies every field of the lens.
    void SetProjection(const CameraProjection& inProjection);
    // Field of view in degrees; aspect from the viewport size.
    void SetPerspective(float fieldOfViewDegrees, float nearDistance, float farDistance);
    // Radians.
    void SetFieldOfView(float fieldOfView);
    void UpdateViewProjection();
    // 0 inside, 1 outside, 2 crossing the camera's frustum.
    int TestBoxInView(const Aabb& box) const;
    // The size of the bound colour target, else the bound depth buffer, else
    // the screen; the aspect follows.
    void RefreshViewportSize();
    // A world point as a row vector (x, y, z, 1) times the result gives clip
    // coordinates for a camera at p with orientation q looking along q's
    // forward.
    static void ComputeViewProjection(const Vector4& p, const Quaternion& q, const CameraProjection& projection,
                                      TavMatrix* out);

    const char* GetName() const { return m_name; }

    TavLinkedListNode<Camera> cameraLink{this};
    uint8_t active = 1;
    // Owned: destroyed with the camera.
    CameraFsm* fsm = nullptr;
    // Owned: deleted with the camera.
    TavLinkedList<CameraController> controllers{this};
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    CameraProjection projection;
    TavMatrix viewProjection;
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion orientation;
    // World units per second; written by the controllers, never by the
    // camera itself.
    Vector4 velocity;

private:
    const char* m_name;
};
