#pragma once

#include "platform/physics/Filtering.h"
#include "platform/physics/Math.h"
#include "platform/physics/Queries.h"

#include <cstdint>

namespace platform::physics {

class Actor;
class CapsuleController;
class Physics;
class Material;
class RigidActor;
class RigidDynamic;
class Scene;
class Shape;

namespace ControllerCollision {
inline constexpr uint8_t Sides = 1;
inline constexpr uint8_t Up = 2;
inline constexpr uint8_t Down = 4;
} // namespace ControllerCollision

namespace ControllerBehavior {
inline constexpr uint8_t RideOnObject = 1;  // moves with the object it stands on
inline constexpr uint8_t Slide = 2;         // slides off it even where walkable
} // namespace ControllerBehavior

struct ControllerShapeHit
{
    CapsuleController* controller = nullptr;
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    Vec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;       // of the motion that hit
    float length = 0.0f;  // of that motion
    int32_t triangleIndex = -1;
};

// Told about every shape the controller's sweeps touch during move().
class ControllerHitReport
{
public:
    virtual ~ControllerHitReport() = default;
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    // optional: nothing in the game reacts to this hit; ignored
    virtual void onControllerHit(CapsuleController& /*self*/, CapsuleController& /*other*/) {}
    // optional: nothing in the game reacts to this hit; ignored
    virtual void onObstacleHit(CapsuleController& /*self*/) {}
};

// Asked how the controller treats a shape it stands on.
class ControllerBehaviorCallback
{
public:
    virtual ~ControllerBehaviorCallback() = default;
    virtual uint8_t flagsFor(const Shape& shape, const Actor& actor) = 0;
};

// An upright capsule: `height` is the distance between the centres of its
// end spheres, `position` its centre.
struct CapsuleControllerDesc
{
    Vec3 position;
    Vec3 upDirection{0.0f, 1.0f, 0.0f};
    float slopeLimit = 0.707f;    // cosine of the steepest walkable slope
    float contactOffset = 0.1f;   // skin kept between the capsule and what it touches
    float stepOffset = 0.5f;      // highest step climbed
    float density = 10.0f;        // of the kinematic actor
    float scaleCoeff = 0.8f;      // kinematic actor size / controller size
    float volumeGrowth = 1.5f;    // recorded
    float radius = 0.5f;
    float height = 1.0f;
    ControllerHitReport* reportCallback = nullptr;
    ControllerBehaviorCallback* behaviorCallback = nullptr;
    Material* material = nullptr;  // required
    void* userData = nullptr;
};

// What move() sweeps against: query data (null: no word test), the
// static/dynamic flags and a pre-filter (asked when the flags hold
// QueryFlag::PreFilter).
struct ControllerFilters
{
    const FilterData* filterData = nullptr;
    QueryFilterCallback* filterCallback = nullptr;
    uint16_t filterFlags = QueryFlag::Static | QueryFlag::Dynamic | QueryFlag::PreFilter;
};

struct ControllerState
{
    uint8_t collisionFlags = 0;  // of the last move
    Shape* touchedShape = nullptr;  // stood on after the last move
    RigidActor* touchedActor = nullptr;
};

// A character moved by displacement: climbs steps up to the step offset,
// walks slopes up to the slope limit and slides down steeper ones, keeps
// its skin, rides what it stands on. Its kinematic capsule actor follows it
// so bodies collide with it. Made by ControllerManager::createController;
// freed by release() (with its actor).
class CapsuleController
{
public:
    void* userData = nullptr;

    virtual void release() = 0;
    // Moves by `displacement` (m) over `elapsed` seconds; sub-moves shorter
    // than minDistance stop. Returns ControllerCollision bits.
    virtual uint8_t move(const Vec3& displacement, float minDistance, float elapsed,
                         const ControllerFilters& filters) = 0;
    // Teleports the centre; no collision.
    virtual bool setPosition(const Vec3& centre) = 0;
    virtual Vec3 position() const = 0;
    // The bottom of the capsule (plus skin) along −up.
    virtual Vec3 footPosition() const = 0;
    virtual void setRadius(float radius) = 0;
    virtual float radius() const = 0;
    virtual void setHeight(float height) = 0;
    virtual float height() const = 0;
    // Changes the height keeping the foot where it is.
    virtual void resize(float height) = 0;
    virtual void setStepOffset(float offset) = 0;
    virtual float stepOffset() const = 0;
    virtual void setContactOffset(float offset) = 0;
    virtual float contactOffset() const = 0;
    virtual void setSlopeLimit(float cosine) = 0;
    virtual float slopeLimit() const = 0;
    virtual void setUpDirection(const Vec3& up) = 0;
    virtual Vec3 upDirection() const = 0;
    virtual RigidDynamic* actor() const = 0;
    virtual void state(ControllerState& out) const = 0;

protected:
    virtual ~CapsuleController() = default;
};

// Made by Physics::createControllerManager; freed by release(), which frees
// its controllers.
class ControllerManager
{
public:
    virtual void release() = 0;
    // Null for a bad description (no material, non-positive sizes).
    virtual CapsuleController* createController(const CapsuleControllerDesc& desc) = 0;
    virtual uint32_t controllerCount() const = 0;
    virtual CapsuleController* controller(uint32_t index) const = 0;

protected:
    virtual ~ControllerManager() = default;
};

// The controllers of any physics' scene, built on its sweeps.
ControllerManager* createSweepControllerManager(Physics& physics, Scene& scene);

} // namespace platform::physics
