/*
 * Turns a JSON list of named actors into pushes applied on every update. Load fills the entries,
 * the constructor pairs those whose actor qualifies with their records, and Update walks the pairs
 * without another name lookup.
 */
#include "DynamicObject/PerpetualMotion.h"

#include "Entity/Physics/PhysicsEntity.h"

#include "JsonHelpers.h"

#include "TavJSON.h"

#include "platform/physics/RigidDynamic.h"

namespace pp = platform::physics;

void PerpetualMotionData::Load(const TavJSONValue* block, PerpetualMotionData& out)
{
    // Clearing before the checks means a null block, or one without "Actors", leaves the list
    // empty instead of keeping an earlier load's entries.
    out.entries.clear();
    const TavJSONValue* actors = nullptr;
    if (!block || !JsonHelpers::GetArray(block, "Actors", &actors))
        return;
    for (size_t i = 0; i < actors->count; ++i) {
        const TavJSONValue* element = actors->values[i];
        Entry entry;
        JsonHelpers::GetString(element, "Actor", &entry.actorName);
        entry.hasLinearForce = JsonHelpers::GetVector3(element, "LinearForce", entry.linearForce) != 0;
        entry.hasAngularForce = JsonHelpers::GetVector3(element, "AngularForce", entry.angularForce) != 0;
        JsonHelpers::GetBool(element, "ApplyAsForce", &entry.applyAsForce);
        out.entries.push_back(std::move(entry));
    }
}

PerpetualMotionComponent::PerpetualMotionComponent(PhysicsEntity& physics, const PerpetualMotionData& data)
{
    // The pairs hold addresses inside data.entries, so adding, removing or reloading entries later
    // would leave them dangling.
    for (const PerpetualMotionData::Entry& entry : data.entries) {
        PhysicsActorRecord* record = physics.FindActorRecord(entry.actorName.CStr());
        // This kind test is what lets Update cast the actor to RigidDynamic unchecked.
        if (record && record->actor && record->actor->kind() == pp::ActorKind::Dynamic)
            m_pairs.emplace_back(&entry, record);
    }
}

void PerpetualMotionComponent::Update(float)
{
    for (const auto& [entry, record] : m_pairs) {
        auto* body = static_cast<pp::RigidDynamic*>(record->actor);
        const pp::ForceMode mode = entry->applyAsForce ? pp::ForceMode::Force : pp::ForceMode::Acceleration;
        if (entry->hasLinearForce)
            body->addForce(pp::Vec3{entry->linearForce[0], entry->linearForce[1], entry->linearForce[2]}, mode, true);
        if (entry->hasAngularForce)
            body->addTorque(pp::Vec3{entry->angularForce[0], entry->angularForce[1], entry->angularForce[2]}, mode,
                            true);
    }
}
