#pragma once

#include "platform/physics/Filtering.h"
#include "platform/physics/Math.h"

#include <cstdint>
#include <span>

namespace platform::physics {

class RigidActor;
class Shape;

struct ContactPoint
{
    Vec3 position;
    float separation = 0.0f;  // negative when penetrating
    Vec3 normal;              // from shape 1 towards shape 0
    Vec3 impulse;             // applied along the normal this step, N s
};

namespace ContactPairFlag {
inline constexpr uint16_t RemovedShape0 = 1;
inline constexpr uint16_t RemovedShape1 = 2;
// The two actors touch for the first time this step (no pair of their
// shapes touched in the step before).
inline constexpr uint16_t ActorPairHasFirstTouch = 4;
} // namespace ContactPairFlag

// One touching shape pair in a report. Points are borrowed for the
// duration of the callback.
struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    uint16_t flags = 0;
    PairFlags events = 0;  // PairFlag::TouchFound or TouchPersists
    const ContactPoint* points = nullptr;
    uint32_t pointCount = 0;

    // Copies up to out.size() points; returns how many.
    uint32_t extractContacts(std::span<ContactPoint> out) const
    {
        const uint32_t n = pointCount < out.size() ? pointCount : static_cast<uint32_t>(out.size());
        for (uint32_t i = 0; i < n; ++i)
            out[i] = points[i];
        return n;
    }
};

namespace ContactPairHeaderFlag {
inline constexpr uint16_t RemovedActor0 = 1;
inline constexpr uint16_t RemovedActor1 = 2;
} // namespace ContactPairHeaderFlag

struct ContactPairHeader
{
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0;
};

// Receives contact reports during Scene::fetchResults.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    virtual void onContact(const ContactPairHeader& header, std::span<const ContactPair> pairs) = 0;
};

// One modifiable contact.
struct ModifiableContact
{
    Vec3 point;
    Vec3 normal;  // from shape 1 towards shape 0
    float separation = 0.0f;
    float maxImpulse = 3.402823466e38f;
};

// The contacts of one pair, open for change inside the modify callback.
class ContactSet
{
public:
    ContactSet() = default;
    ContactSet(ModifiableContact* contacts, uint32_t count) : m_contacts(contacts), m_count(count) {}

    uint32_t size() const { return m_count; }
    Vec3 point(uint32_t i) const { return m_contacts[i].point; }
    Vec3 normal(uint32_t i) const { return m_contacts[i].normal; }
    float separation(uint32_t i) const { return m_contacts[i].separation; }
    // A larger separation slows the push-out of a penetration.
    void setSeparation(uint32_t i, float separation) { m_contacts[i].separation = separation; }
    float maxImpulse(uint32_t i) const { return m_contacts[i].maxImpulse; }
    // 0 drops the contact for this step.
    void setMaxImpulse(uint32_t i, float impulse) { m_contacts[i].maxImpulse = impulse; }

private:
    ModifiableContact* m_contacts = nullptr;
    uint32_t m_count = 0;
};

struct ContactModifyPair
{
    const RigidActor* actors[2] = {nullptr, nullptr};
    const Shape* shapes[2] = {nullptr, nullptr};
    Transform transforms[2];
    ContactSet contacts;
};

// Runs inside Scene::simulate, before the solver, for pairs whose shader
// set PairFlag::Modify.
class ContactModifyCallback
{
public:
    virtual ~ContactModifyCallback() = default;
    virtual void onContactModify(std::span<ContactModifyPair> pairs) = 0;
};

} // namespace platform::physics
