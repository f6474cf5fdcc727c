#pragma once

#include "platform/physics/Math.h"

#include <cstdint>

namespace platform::physics {

class Scene;

// Concrete kinds of actor.
enum class ActorKind : uint8_t
{
    Static,
    Dynamic,
    Link,
};

namespace ActorFlag {
inline constexpr uint8_t Visualization = 1;
inline constexpr uint8_t DisableGravity = 2;
} // namespace ActorFlag

// Anything placed in a scene. Freed by release(), which also removes it
// from its scene.
class Actor
{
public:
    void* userData = nullptr;

    virtual void release() = 0;
    virtual ActorKind kind() const = 0;
    // Dynamic actors and links.
    bool isRigidBody() const { return kind() != ActorKind::Static; }
    // Null while the actor is in no scene.
    virtual Scene* scene() const = 0;

    // The text is copied.
    virtual void setName(const char* name) = 0;
    virtual const char* name() const = 0;

    virtual Bounds worldBounds() const = 0;

    virtual void setActorFlag(uint8_t flag, bool on) = 0;
    virtual uint8_t actorFlags() const = 0;
    // Stored only: every actor is in group 0.
    virtual void setDominanceGroup(uint8_t group) = 0;
    virtual uint8_t dominanceGroup() const = 0;
    virtual void setOwnerClient(uint8_t client) = 0;
    virtual uint8_t ownerClient() const = 0;
    virtual void setClientBehaviorBits(uint32_t bits) = 0;
    virtual uint32_t clientBehaviorBits() const = 0;

protected:
    virtual ~Actor() = default;
};

class RigidActor;

// Told of each rigid actor whose world bounds may have changed: moved by a
// call (setGlobalPose, a new mass frame) or by a scene's step, or its shapes
// made, released or changed. Links of articulations are not always
// reported: callers must work theirs out afresh each time. For
// callers that keep what they work out from an actor's place between
// frames. One hook per process, called on the thread that moved the actor;
// null (the default): nobody is told.
using ActorMovedHook = void (*)(RigidActor& actor);
void setActorMovedHook(ActorMovedHook hook);

} // namespace platform::physics
