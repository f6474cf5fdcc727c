#pragma once

// A point in the world at which things may be aimed, grabbed or placed: a
// point on an object (one of its physics blueprint's hotspot locators), the
// point that follows the player character, or a fixed point of the level.
// Positions are world space, metres, w = 1; each kind refreshes its own in
// UpdatePosition, which the hotspot manager calls once per world step.

#include <cmath>
#include <cstdint>

class Entity;
struct PhysicsActorRecord;
struct PhysicsLocatorRecord;
struct PhysicsShapeRecord;

// Type bits of a hotspot; a query's type mask selects among them.
namespace HotspotType {
inline constexpr uint32_t kThrowTarget = 1;
inline constexpr uint32_t kGrabTarget = 2;
inline constexpr uint32_t kNavigationPoint = 4;
inline constexpr uint32_t kLevelPoint = 8;
} // namespace HotspotType

// Exclusion bits: a query made for one of these kinds skips the hotspots
// that carry its bit.
namespace HotspotExclusion {
inline constexpr uint32_t kPlayerCharacter = 1;
inline constexpr uint32_t kAnimals = 2;
inline constexpr uint32_t kObjects = 4;
} // namespace HotspotExclusion

class Hotspot {
public:
    // `owner` may be null (level points). Priority starts at 0.
    Hotspot(uint32_t type, Entity* owner, uint32_t exclusion);
    virtual ~Hotspot() = default;
    Hotspot(const Hotspot&) = delete;
    Hotspot& operator=(const Hotspot&) = delete;

    virtual void UpdatePosition() = 0;
    // |position x - x| and |position z - z|, the same for every kind; inline
    // because every query asks them of every hotspot.
    float DistanceX(float x) const { return std::fabs(position[0] - x); }
    float DistanceZ(float z) const { return std::fabs(position[2] - z); }

    // The type bits of a locator's kind bits: grab and throw hotspot give
    // both targets, either alone its own, a navigation point without either
    // gives a navigation point; anything else none.
    static uint32_t TypeFromLocatorFlags(uint32_t flags);

    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Entity* owner = nullptr;
    uint32_t type = 0;
    int32_t priority = 0;
    uint32_t exclusion = 0;
};

// An actor locator: its local point through the actor's global pose. The
// records belong to the owner's physics component, which outlives the
// hotspot (the owner's container goes with the owner).
class HotspotActorLocator final : public Hotspot {
public:
    HotspotActorLocator(const PhysicsActorRecord& actor, const PhysicsLocatorRecord& locator, Entity* owner);
    void UpdatePosition() override;

private:
    const PhysicsActorRecord* m_actor;
    const PhysicsLocatorRecord* m_locator;
};

// A shape locator: its local point through the shape's world matrix.
class HotspotShapeLocator final : public Hotspot {
public:
    HotspotShapeLocator(const PhysicsShapeRecord& shape, const PhysicsLocatorRecord& locator, Entity* owner);
    void UpdatePosition() override;

private:
    const PhysicsShapeRecord* m_shape;
    const PhysicsLocatorRecord* m_locator;
};

// Follows a character: its position with z raised by kRaise. Throw and grab
// target.
class CharacterHotspot final : public Hotspot {
public:
    static constexpr float kRaise = 0.2f;
    explicit CharacterHotspot(Entity& character);
    void UpdatePosition() override;
};

// A fixed point (w 1).
class PointHotspot final : public Hotspot {
public:
    PointHotspot(const float point[3], uint32_t type);
    void UpdatePosition() override {}
};
