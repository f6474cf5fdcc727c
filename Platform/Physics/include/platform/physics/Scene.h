#pragma once

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"

#include <cstdint>
#include <span>

namespace platform::physics {

class Actor;
class Aggregate;
class Articulation;
class ContactModifyCallback;
class Physics;
class SimulationEventCallback;

// Everything a scene is made with. Margins and thresholds derive from the
// physics' tolerances.
struct SceneDesc
{
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    FilterShader filterShader = defaultFilterShader;
    const void* filterShaderData = nullptr;  // copied
    uint32_t filterShaderDataSize = 0;
    ContactModifyCallback* contactModifyCallback = nullptr;
    SimulationEventCallback* simulationEventCallback = nullptr;  // for client 0
    uint32_t dispatcherThreads = 1;  // recorded; the step runs on the calling thread
};

namespace ActorTypeFlag {
inline constexpr uint16_t Static = 1;
inline constexpr uint16_t Dynamic = 2;
} // namespace ActorTypeFlag

// Clients own actors; an actor is seen by queries and reports of another
// client only when its client behaviour bits hold this bit.
namespace ClientBehavior {
inline constexpr uint32_t VisibleToForeignClients = 8;
} // namespace ClientBehavior

// A simulated world. Made by Physics::createScene; freed by release(),
// which removes (not frees) its actors.
class Scene
{
public:
    virtual void release() = 0;
    virtual Physics& physics() const = 0;

    // False when the actor is already in a scene.
    virtual bool addActor(Actor& actor) = 0;
    virtual void removeActor(Actor& actor) = 0;
    // False when already in a scene or empty.
    virtual bool addArticulation(Articulation& articulation) = 0;
    virtual void removeArticulation(Articulation& articulation) = 0;
    virtual bool addAggregate(Aggregate& aggregate) = 0;
    virtual void removeAggregate(Aggregate& aggregate) = 0;
    virtual uint32_t actorCount(uint16_t typeFlags) const = 0;
    // Actors in the order added; copies [start, start + out.size()).
    virtual uint32_t getActors(uint16_t typeFlags, std::span<Actor*> out, uint32_t start = 0) const = 0;

    // One step of dt seconds, entirely inside this call: the shader and the
    // modify callback run in it. Reports wait for fetchResults. A step
    // longer than 1 s is reported and cut to 1 s. A body (or articulation)
    // the step leaves with a non-finite number is reported and put back
    // where it was after the last step, at rest and asleep.
    virtual void simulate(float dt) = 0;
    // Delivers the step's contact reports; true when a step had finished.
    virtual bool fetchResults(bool block = true) = 0;

    // m/s²; more than 1e4 is reported and refused.
    virtual void setGravity(const Vec3& gravity) = 0;
    virtual Vec3 gravity() const = 0;
    virtual FilterShader filterShader() const = 0;
    virtual std::span<const uint8_t> filterShaderData() const = 0;
    virtual void setContactModifyCallback(ContactModifyCallback* callback) = 0;
    virtual ContactModifyCallback* contactModifyCallback() const = 0;
    virtual void setSimulationEventCallback(SimulationEventCallback* callback, uint8_t client = 0) = 0;
    virtual SimulationEventCallback* simulationEventCallback(uint8_t client = 0) const = 0;
    virtual void setClientBehaviorBits(uint8_t client, uint32_t bits) = 0;
    virtual uint32_t clientBehaviorBits(uint8_t client) const = 0;
    virtual uint32_t dispatcherThreads() const = 0;

    // Queries. Directions are unit vectors; distances in metres. Single
    // forms return the closest hit (touches count as blocks). Multiple forms
    // return touches nearer than the closest block, sorted by distance, with
    // the block last; -1 when `outHits` is too small, which then holds the
    // nearest that fit; without a pre-filter every hit is a touch.
    virtual bool raycastSingle(const Vec3& origin, const Vec3& unitDir, float distance, uint16_t hitFlags,
                               QueryHit& outHit, const QueryFilter& filter = {},
                               QueryFilterCallback* callback = nullptr, uint8_t client = 0) const = 0;
    virtual int32_t raycastMultiple(const Vec3& origin, const Vec3& unitDir, float distance, uint16_t hitFlags,
                                    std::span<QueryHit> outHits, bool& outBlockingHit, const QueryFilter& filter = {},
                                    QueryFilterCallback* callback = nullptr, uint8_t client = 0) const = 0;
    // Sweeps take spheres, capsules and boxes. With HitFlag::InitialOverlap
    // shapes overlapping the start pose are hits at distance 0 with normal
    // −unitDir and the InitialOverlap flag; otherwise they are skipped.
    virtual bool sweepSingle(const Geometry& geometry, const Transform& pose, const Vec3& unitDir, float distance,
                             uint16_t hitFlags, QueryHit& outHit, const QueryFilter& filter = {},
                             QueryFilterCallback* callback = nullptr, uint8_t client = 0) const = 0;
    virtual int32_t sweepMultiple(const Geometry& geometry, const Transform& pose, const Vec3& unitDir,
                                  float distance, uint16_t hitFlags, std::span<QueryHit> outHits,
                                  bool& outBlockingHit, const QueryFilter& filter = {},
                                  QueryFilterCallback* callback = nullptr, uint8_t client = 0) const = 0;
    // Every shape overlapping the geometry (touch or block); -1 when
    // `outHits` is too small.
    virtual int32_t overlapMultiple(const Geometry& geometry, const Transform& pose, std::span<QueryHit> outHits,
                                    const QueryFilter& filter = {}, QueryFilterCallback* callback = nullptr,
                                    uint8_t client = 0) const = 0;

protected:
    virtual ~Scene() = default;
};

} // namespace platform::physics
