#pragma once

// The level's static collision: one static actor at the identity pose that
// carries every shape of the level's collision file ("Shapes", each read as
// a physics shape blueprint), tagged by its name: floors, the fourth wall,
// grabbable and braceable surfaces and awnings get their filter words, and
// the surfaces the character may grab are entered into the grabbable set.
//
// Created when the world is populated (the Initialise Game worker) and
// released at its tear-down; main thread otherwise.

#include "platform/physics/Filtering.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TavJSONValue;

namespace platform::physics {
class Material;
class Physics;
class RigidActor;
class Scene;
class Shape;
} // namespace platform::physics

class LevelCollision {
public:
    // What a shape's name makes of it.
    struct Tagging {
        platform::physics::FilterData words{0x10002, 0, 0, 0x10000};
        bool grabbable = false;
        bool fourthWall = false;
    };
    // The first of "Floor", "FourthWall", "Grabbable", "Braceable" (each
    // also all lower case) that the name contains decides; "Awning" (or
    // "awning") anywhere adds 0x80000 to word 0 whatever matched.
    static Tagging TagByName(const char* name);

    // Builds the actor from the parsed collision file and adds it to the
    // scene (when given). Null, and nothing made, when the document has no
    // "Shapes" array or an empty one. A shape the physics refuses is left
    // out. A fourth wall sets `ioFourthWallDepth` to its local z minus its
    // half extent along z. Release with the destructor.
    static std::unique_ptr<LevelCollision> Load(const TavJSONValue* root, platform::physics::Physics& physics,
                                                platform::physics::Scene* scene,
                                                platform::physics::Material& material, float* ioFourthWallDepth);

    // Takes every shape it registered out of the grabbable set (freeing the
    // records), then releases the actor.
    ~LevelCollision();
    LevelCollision(const LevelCollision&) = delete;
    LevelCollision& operator=(const LevelCollision&) = delete;

    platform::physics::RigidActor* GetActor() const { return m_actor; }
    // The shapes entered into the grabbable set, in file order.
    const std::vector<platform::physics::Shape*>& GetRegisteredShapes() const { return m_registered; }

private:
    LevelCollision() = default;

    platform::physics::RigidActor* m_actor = nullptr;
    std::vector<platform::physics::Shape*> m_registered;
    std::vector<uint32_t*> m_records;
};
