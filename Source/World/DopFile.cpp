/*
 * Saves dynamic objects into an "ITEMS" array and creates them again from one. Each element holds
 * the object's name, root pose, group id, one state per physics actor and whatever the object
 * itself adds. Loading finds the object specification by name, creates the object at the saved
 * pose, then puts back its group id, its actors and its own state, in that order. A counter marks
 * the time during which a load is running.
 */
#include "DopFile.h"

#include "DopFileItem.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"

#include "platform/physics/RigidDynamic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace {

// Null for a missing, static or kinematic actor. Saving and restoring both use this test, so
// velocities are read from and written to the same kind of body.
pp::RigidDynamic* MovingBody(pp::RigidActor* actor)
{
    if (!actor || actor->kind() != pp::ActorKind::Dynamic)
        return nullptr;
    auto* body = static_cast<pp::RigidDynamic*>(actor);
    return body->isKinematic() ? nullptr : body;
}

// Runs on an object that already exists and matches the saved states to its actors by name, not by
// position in the list. A state whose name is empty or unknown to the object is skipped.
void RestoreActors(DynamicObject& object, const DopFileItem& item)
{
    PhysicsEntity* physics = object.GetPhysics();
    if (!physics)
        return;
    for (const DopFileActorState& state : item.physics) {
        PhysicsActorRecord* record = state.actor.IsEmpty() ? nullptr : physics->FindActorRecord(state.actor.CStr());
        pp::RigidActor* actor = record ? record->actor : nullptr;
        if (!actor || actor->kind() == pp::ActorKind::Static)
            continue;
        actor->setGlobalPose(pp::Transform(pp::Vec3{state.position[0], state.position[1], state.position[2]},
                                           pp::Quat(state.rotation[0], state.rotation[1], state.rotation[2],
                                                    state.rotation[3])
                                               .normalized()),
                             true);
        // A kinematic actor has received its pose above but gets no velocities.
        if (pp::RigidDynamic* body = MovingBody(actor)) {
            body->setLinearVelocity(
                pp::Vec3{state.linearVelocity[0], state.linearVelocity[1], state.linearVelocity[2]}, true);
            body->setAngularVelocity(
                pp::Vec3{state.angularVelocity[0], state.angularVelocity[1], state.angularVelocity[2]}, true);
        }
    }
}

} // namespace

// Returns the number of objects created. 0 stands for a missing path and an unreadable file as
// well as for a file that yields no objects.
int32_t DopFile::LoadFile(const char* path, const LoadSettings& settings)
{
    if (!path || !*path)
        return 0;
    TavJSON document;
    if (!document.LoadFile(path))
        return 0;
    return LoadEntities(document, settings);
}

namespace {
// A count and not a flag, so loads may nest: when an inner load ends, 2 drops to 1 and IsRestoring
// stays true until the outer one ends too.
int g_restoring = 0;
struct Restoring {
    Restoring() { ++g_restoring; }
    ~Restoring() { --g_restoring; }
};
} // namespace

bool DopFile::IsRestoring()
{
    return g_restoring > 0;
}

int32_t DopFile::LoadEntities(const TavJSON& document, const LoadSettings& settings)
{
    // It needs a name: an unnamed temporary would be destroyed at the end of this statement. As a
    // local it lowers the count on every way out, including the early return below.
    const Restoring restoring;
    const TavJSONValue* items = nullptr;
    const char* itemsPath[] = {"ITEMS", nullptr};
    if (!TavJSON::GetArray(document.GetRoot(), &items, itemsPath))
        return 0;
    int32_t created = 0;
    DopFileItem item;
    TavStringT message;
    for (size_t i = 0; i < items->count; ++i) {
        // The item is reused, so it is reset first; otherwise a group id or actor states of the
        // previous element could carry over to one that has none.
        item = DopFileItem{};
        if (!DopFileItem::Read(items->values[i], item, &message)) {
            // An element without a name simply matches no object file.
            if (!item.name.IsEmpty())
                std::fprintf(stderr, "%s\n", message.CStr());
            continue;
        }
        DynamicObjectSpecification* found = DynamicObjectSpecification::FindByName(item.name.CStr());
        if (!found)
            continue;
        // A null or empty filter lets everything pass. Otherwise the text may occur anywhere in
        // the properties, so "cart" also accepts "cartwheel". Filtered elements never reach
        // GetSpecification.
        if (settings.nameFilter && *settings.nameFilter &&
            !std::strstr(found->properties.CStr(), settings.nameFilter))
            continue;
        DynamicObjectSpecification* objectSpec = DynamicObjectSpecification::GetSpecification(found->path.CStr());
        if (!objectSpec)
            continue;
        pp::Transform pose(pp::Vec3{item.position[0], item.position[1], item.position[2]},
                           pp::Quat(item.rotation[0], item.rotation[1], item.rotation[2], item.rotation[3]).normalized());
        // The given transform is applied on top of the saved pose: with a pure shift of (10, 0,
        // 0), an object saved at (1, 0, 0) is created at (11, 0, 0).
        if (settings.transform)
            pose = *settings.transform * pose;
        // Set ahead of the creation it is meant for. An id stored in the element is assigned
        // afterwards and takes precedence.
        if (settings.hasGroupId)
            DynamicObject::SetNextGroupId(settings.groupId);
        DynamicObject* object = DynamicObject::CreateFromSpecification(objectSpec, pose);
        if (item.hasGroupId)
            object->SetGroupId(item.groupId);
        RestoreActors(*object, item);
        // The object reads its own data from the same element, after its actors have been put
        // back, so what it sets here has the last word.
        object->LoadState(items->values[i]);
        if (settings.created)
            settings.created->push_back(object);
        ++created;
    }
    return created;
}

void DopFile::SaveEntities(std::span<DynamicObject* const> objects, TavDictionary& dictionary)
{
    // The placed objects are saved every main-game frame: one item, its
    // actor states and their names are kept from object to object and from
    // call to call (on each thread that saves), so that a warm save does not
    // allocate.
    static thread_local DopFileItem item;
    // States an object with fewer actors left over, their names' buffers
    // with them, for the next object with more.
    static thread_local std::vector<DopFileActorState> spare;
    // The array is added even when there is nothing to save. Null objects leave no element in it.
    TavDictionaryEntry* items = dictionary.AddArray(dictionary.GetRoot(), "ITEMS");
    for (DynamicObject* object : objects) {
        if (!object)
            continue;
        item.name.AssignCString(object->GetName());
        // The item still holds the previous object's pose. An object without physics is written at
        // the origin with no rotation, where w = 1.
        item.position[0] = item.position[1] = item.position[2] = 0.0f;
        item.rotation[0] = item.rotation[1] = item.rotation[2] = 0.0f;
        item.rotation[3] = 1.0f;
        size_t states = 0;
        PhysicsEntity* physics = object->GetPhysics();
        if (physics) {
            const pp::Vec3 p = physics->GetRootPosition();
            const pp::Quat q = physics->GetRootOrientation();
            item.position[0] = p.x;
            item.position[1] = p.y;
            item.position[2] = p.z;
            item.rotation[0] = q.x;
            item.rotation[1] = q.y;
            item.rotation[2] = q.z;
            item.rotation[3] = q.w;
            const auto& records = physics->GetActorRecords();
            // Grows the list to one state per actor, taking spare states first. Going from 2
            // actors to 5 with two spares reuses both and makes one new state.
            while (item.physics.size() < records.size()) {
                if (spare.empty()) {
                    item.physics.emplace_back();
                } else {
                    item.physics.push_back(std::move(spare.back()));
                    spare.pop_back();
                }
            }
            for (const auto& record : records) {
                DopFileActorState& state = item.physics[states++];
                state.actor = record->name;
                // Three position values, then the quaternion with w last. A record with neither a
                // saved pose nor an actor is written with this identity pose and zero velocity.
                float pose[7] = {0, 0, 0, 0, 0, 0, 1};
                float velocity[6] = {};
                if (object->GetSavedActorPose(*record, pose)) {
                    // Saved at rest where it belongs: no velocity.
                } else if (pp::RigidActor* actor = record->actor) {
                    const pp::Transform global = actor->globalPose();
                    const pp::Quat r = global.q.normalized();
                    const float read[7] = {global.p.x, global.p.y, global.p.z, r.x, r.y, r.z, r.w};
                    std::copy(std::begin(read), std::end(read), pose);
                    if (pp::RigidDynamic* body = MovingBody(actor)) {
                        const pp::Vec3 v = body->linearVelocity();
                        const pp::Vec3 w = body->angularVelocity();
                        const float rates[6] = {v.x, v.y, v.z, w.x, w.y, w.z};
                        std::copy(std::begin(rates), std::end(rates), velocity);
                    }
                }
                // All four parts are written each time, because a reused state still holds another
                // actor's numbers.
                std::copy(pose, pose + 3, state.position);
                std::copy(pose + 3, pose + 7, state.rotation);
                std::copy(velocity, velocity + 3, state.linearVelocity);
                std::copy(velocity + 3, velocity + 6, state.angularVelocity);
            }
        }
        // Surplus states must go, or they would be written as actors of this object. For an object
        // without physics, states is 0 and the whole list moves to the spares.
        while (item.physics.size() > states) {
            spare.push_back(std::move(item.physics.back()));
            item.physics.pop_back();
        }
        item.groupId = object->GetGroupId();
        // The head creates the element that the object then adds its own state to; the group id is
        // written last.
        TavDictionaryEntry* element = item.WriteHead(dictionary, items, physics != nullptr);
        object->SaveState(element);
        item.WriteGroupId(dictionary, element);
    }
}

void DopFile::GetSavedObjects(std::vector<DynamicObject*>& out)
{
    // Walks the linked list of all objects and appends to out without clearing it, so entries the
    // caller already had stay in front.
    for (DynamicObject* object = DynamicObject::GetHead(); object; object = object->GetNextObject())
        if (object->IsSaved())
            out.push_back(object);
}
