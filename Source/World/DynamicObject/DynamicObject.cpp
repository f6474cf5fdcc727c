/*
 * Keeps every live object in one linked list, in order of creation, and runs each from
 * construction to deletion. Destroying only marks an object and takes it out of the scene; it
 * stays listed and goes on updating, so that effects and delayed drops can finish, until
 * DeleteFinished frees it. Queries walk the same list, and a parallel array and a revision number
 * serve callers that want them. Wear is held in a usage record, which contacts lower and the
 * update step checks. Each object also keeps a world to notify, taken from the registered factory
 * or from a shared one that does nothing.
 */
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectWorld.h"

#include "DynamicObject/CustomBehaviour.h"
#include "Projectile/ProjectileComponent.h"
#include "DynamicObject/CustomGrabPoint.h"
#include "DynamicObject/ObjectCap.h"
#include "DynamicObject/Droppable.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"
#include "DynamicObject/GrabbableObject.h"
#include "DynamicObject/HintsComponent.h"
#include "DynamicObject/HittableObject.h"
#include "DynamicObject/NavigationComponent.h"
#include "DynamicObject/ObjectDurability.h"
#include "DynamicObject/PerpetualMotion.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "GameWorld.h"
#include "PhysicsContact.h"

#include "GameEvents.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ProfileSource.h"

#include "TavDictionary.h"
#include "TavHashId.h"
#include "TavJSON.h"

#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pp = platform::physics;

namespace {

// The ends of an intrusive list: the links live in the objects themselves. Head and tail are both
// null when it is empty.
struct ObjectList {
    DynamicObject* head = nullptr;
    DynamicObject* tail = nullptr;
    int32_t count = 0;
};

ObjectList g_list;
// The same objects as an array. The constructor adds to it and Delete removes from it; Unlink
// touches only the list.
TavArray<DynamicObject*> g_array;
int32_t g_serialCounter = 0;
// Goes up when an object is made, destroyed or unlinked, so a caller can compare it with the value
// it saw last.
uint32_t g_registryRevision = 0;
int32_t g_groupIdCounter = 0;
// The group for the next object made. The constructor takes it and sets it back to 0.
int32_t g_nextGroupId = 0;
// The factory whose world the objects made now keep; null: none.
PlainObjectFactory* g_plainFactory = nullptr;

// What objects ask without a plain-object factory: every notice does nothing.
DynamicObjectWorld& NoWorld()
{
    // Built on first use and shared by all objects without a factory, so an object's world pointer
    // need not be checked for null.
    static DynamicObjectWorld none;
    return none;
}

bool Contains(const TavStringT& text, const char* part)
{
    return part && std::strstr(text.CStr(), part) != nullptr;
}

bool Matches(const DynamicObject* object, const char* text)
{
    // A null text is no filter and lets every object through; any other text has to occur
    // somewhere in the properties.
    return !text || Contains(object->GetProperties(), text);
}

InventoryManager* Inventory(const DynamicObject& object)
{
    return object.GetObjectWorld().GetProfileSource().GetInventory();
}

// The inventory entry of the object's shop item; null when none.
InventoryItem* InventoryEntry(const DynamicObject& object)
{
    const DynamicObjectSpecification* spec = object.GetSpecification();
    InventoryManager* inventory = Inventory(object);
    if (!inventory || !spec || spec->shop.id.IsEmpty())
        return nullptr;
    return inventory->GetItem(spec->shop.id);
}

pp::RigidDynamic* AsDynamic(pp::RigidActor* actor)
{
    // Accepts the Dynamic kind alone, while AsBody takes every kind but Static. Velocity can
    // therefore be read from more kinds of actor than it can be set on.
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
}

pp::RigidBody* AsBody(pp::RigidActor* actor)
{
    return actor && actor->kind() != pp::ActorKind::Static ? static_cast<pp::RigidBody*>(actor) : nullptr;
}

} // namespace

// The world is chosen here from the factory registered at this moment, so a factory must be
// registered before its objects are made. Joining at the tail keeps the list in creation order.
DynamicObject::DynamicObject(DynamicObjectSpecification* objectSpec)
    : m_objectSpec(objectSpec), m_hammerspace(new uint8_t[64]()),
      m_world(g_plainFactory ? &g_plainFactory->GetWorld() : &NoWorld())
{
    m_saved = objectSpec && objectSpec->isSerialised ? 1 : 0;
    m_previousObject = g_list.tail;
    if (g_list.tail)
        g_list.tail->m_nextObject = this;
    else
        g_list.head = this;
    g_list.tail = this;
    m_linked = true;
    ++g_list.count;
    g_array.PushBack(this);
    ++g_registryRevision;
    m_serial = g_serialCounter++;
    // Used up by this one object: after SetNextGroupId(5) the next object gets group 5 and the one
    // after it gets 0.
    m_groupId = g_nextGroupId;
    g_nextGroupId = 0;
    // Hashed once, on the first construction, and reused for every later object.
    static const uint32_t kLabel = TavHashId("DynamicObject").GetId();
    GetLabels().Add(kLabel);
    if (objectSpec)
        GetLabels().AddAll(objectSpec->labels);
}

// The parts go in a fixed order, starting with the droppable, which holds a reference to this
// object. Unlinking comes last and does nothing if Delete has already done it.
DynamicObject::~DynamicObject()
{
    m_droppable.reset();
    CustomGrabPointManager::RemoveForObject(this);
    m_customBehaviour.reset();
    m_grabbable.reset();
    m_hittable.reset();
    delete m_physics;
    m_physics = nullptr;
    m_navigation.reset();
    // The record may belong to someone else, so it is let go through the setter and not deleted
    // here.
    SetUsageRecord(nullptr, false);
    m_durability.reset();
    m_hints.reset();
    m_perpetualMotion.reset();
    m_hammerspace.reset();
    Unlink();
}

void DynamicObject::Unlink()
{
    // A second pass would find both neighbours null and so clear head and tail, losing every other
    // object from the list.
    if (!m_linked)
        return;
    if (m_previousObject)
        m_previousObject->m_nextObject = m_nextObject;
    else
        g_list.head = m_nextObject;
    if (m_nextObject)
        m_nextObject->m_previousObject = m_previousObject;
    else
        g_list.tail = m_previousObject;
    // Since the links are cleared here, a loop that may delete the current object has to read its
    // next link beforehand.
    m_nextObject = m_previousObject = nullptr;
    m_linked = false;
    --g_list.count;
    ++g_registryRevision;
}

const char* DynamicObject::GetName() const
{
    return m_objectSpec ? m_objectSpec->name.CStr() : "";
}

const char* DynamicObject::GetSpecificationName() const
{
    return GetName();
}

// Gives an empty string, not null, without a specification, so callers can compare the result
// directly.
const char* DynamicObject::GetShopName() const
{
    return m_objectSpec ? m_objectSpec->shop.id.CStr() : "";
}

// The centre of the world bounds, which can differ from the root actor's own origin;
// GetRootPosition gives that one. Without physics it is the origin.
QMP::Vector3 DynamicObject::GetPosition() const
{
    if (!m_physics)
        return QMP::Vector3(0.0f, 0.0f, 0.0f);
    pp::Vec3 centre;
    pp::Vec3 size;
    m_physics->GetWorldBounds(centre, size);
    return QMP::Vector3(centre.x, centre.y, centre.z);
}

void DynamicObject::GetPositionInto(QMP::Vector3* outPosition) const
{
    *outPosition = GetPosition();
}

QMP::Quat DynamicObject::GetOrientation() const
{
    if (!m_physics)
        return QMP::Quat();
    const pp::Quat q = m_physics->GetRootOrientation();
    return QMP::Quat(q.x, q.y, q.z, q.w);
}

void DynamicObject::GetOrientationInto(QMP::Quat* outOrientation) const
{
    *outOrientation = GetOrientation();
}

void DynamicObject::GetLinearVelocity(QMP::Vector3* outVelocity) const
{
    *outVelocity = QMP::Vector3(0.0f, 0.0f, 0.0f);
    // The output was zeroed first, so an object without physics or with a static root reads as
    // standing still.
    if (pp::RigidBody* body = AsBody(m_physics ? m_physics->GetRootActor() : nullptr)) {
        const pp::Vec3 v = body->linearVelocity();
        *outVelocity = QMP::Vector3(v.x, v.y, v.z);
    }
}

void DynamicObject::SetLinearVelocity(const QMP::Vector3& velocity)
{
    if (pp::RigidDynamic* body = AsDynamic(m_physics ? m_physics->GetRootActor() : nullptr))
        body->setLinearVelocity(pp::Vec3{velocity.x, velocity.y, velocity.z}, true);
}

// Fills x, y and z, with 1 as the fourth component. Without physics the point is the origin.
void DynamicObject::GetRootPosition(float out[4]) const
{
    const pp::Vec3 p = m_physics ? m_physics->GetRootPosition() : pp::Vec3{};
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = 1.0f;
}

void DynamicObject::OnContact(const void* contact, Entity* other, int32_t)
{
    // Only the player's touch counts; contacts with any other entity neither wear the object nor
    // report a touch.
    if (!contact || !other || other != m_world->GetPlayerEntity())
        return;
    // Asked on every contact, outside the time limit below, so wear does not depend on whether a
    // touch is broadcast.
    if (m_durability && m_durability->OnContact(*static_cast<const PhysicsContact*>(contact)))
        RewardUse();
    // UpdateObject adds the frame time to this timer. After a broadcast, contacts 0.2 and 0.4
    // seconds later stay silent and one at 0.6 seconds is reported.
    if (m_contactTimer > 0.5f) {
        m_contactTimer = 0.0f;
        GameEventString id(GetShopName());
        GameEventPointer object(this);
        GameEvents::Broadcast2(kEventTouched, &id, &object);
    }
}

// The effects come before the reward's own checks, so they are played even when ApplyUsageReward
// gives nothing.
void DynamicObject::RewardUse()
{
    PlayXpEffects();
    ApplyUsageReward();
}

bool DynamicObject::IsSelectedInPlacement() const
{
    return m_world->IsSelectedInPlacement(this);
}

float DynamicObject::UsedPercent() const
{
    return m_usage ? m_usage->GetUsedPercent() : 0.0f;
}

// Takes one unit of usage and returns 1, or returns 0 with nothing changed when the object is
// indestructible, selected in placement or has no usage record.
int32_t DynamicObject::ApplyUsageReward()
{
    if (!m_objectSpec || m_objectSpec->indestructible || IsSelectedInPlacement() || !m_usage)
        return 0;
    // Both old values must be read before the record is lowered: the display needs the percentage
    // before and after, and the xp count starts from the old value.
    const float before = m_usage->GetUsedPercent();
    const int32_t valueBefore = static_cast<int32_t>(m_usage->GetUsageValue());
    // Held at 0: a value of 3 becomes 2, and a value of 0.4 becomes 0 instead of going negative.
    m_usage->SetUsageValue(std::max(0.0f, m_usage->GetUsageValue() - 1.0f));
    const float after = m_usage->GetUsedPercent();
    const int32_t xp = m_usage->CountUsesForHits(1, valueBefore);
    if (xp >= 1) {
        float position[4];
        GetRootPosition(position);
        m_world->AwardXp(xp, position);
    }
    const bool minigame = m_world->IsMinigameActive();
    const bool sold = m_world->HasShopItem(GetShopName());
    // The durability display is only for shop items that can run out, and it stays away during a
    // minigame.
    if (!m_objectSpec->shop.infinite && !minigame && sold)
        m_world->ShowDurability(GetShopName(), before, after);
    return 1;
}

void DynamicObject::LoadState(const TavJSONValue* state)
{
    if (state)
        m_world->LoadRenderEffects(this, state);
    // Render effects have been restored by now. Repairable objects stop here because their usage
    // is set up again by ReattachInventoryUsage, not from this state.
    if (!state || !m_objectSpec || m_objectSpec->shop.repairable)
        return;
    float usage = 0.0f;
    // A missing value or one that is not finite leaves the current usage alone, so a bad number
    // cannot spread into the wear calculations.
    if (TavJSON::GetFloatByName(state, &usage, "Usage") && m_usage && std::isfinite(usage))
        m_usage->SetUsageValue(usage);
}

void DynamicObject::SaveState(TavDictionaryEntry* state)
{
    if (state && m_usage)
        state->dictionary->AddFloat(state, "Usage", m_usage->GetUsageValue());
    if (state)
        m_world->SaveRenderEffects(this, state);
}

bool DynamicObject::IsSaved() const
{
    // A countdown of -1 means none was started. UpdateObject holds a running one at 0 or above, so
    // a worn object stops being saved as soon as its destroy countdown begins.
    return m_objectSpec && m_objectSpec->isSerialised && m_destroyCountdown == -1.0f && !m_destroyed &&
           IsNotEnvironmentProp();
}

bool DynamicObject::IsNotEnvironmentProp() const
{
    return !Contains(m_properties, "EnvironmentProp");
}

void DynamicObject::ApplyForceToAllBodies(const float force[3])
{
    if (!m_physics)
        return;
    // Every dynamic actor gets the same push, and as it is given as an acceleration, heavy and
    // light bodies speed up alike.
    for (const auto& record : m_physics->GetActorRecords())
        if (pp::RigidDynamic* body = AsDynamic(record->actor))
            body->addForce(pp::Vec3{force[0], force[1], force[2]}, pp::ForceMode::Acceleration, true);
}

void DynamicObject::PlayXpEffects()
{
    // The renderer plays "Pulse-XP", "Anim-XP" and "Particle-XP"; the count
    // shows that they were asked for.
    ++m_xpEffectsPlayed;
    for (const char* name : {"Pulse-XP", "Anim-XP", "Particle-XP"})
        m_world->SetEffectActive(this, name, 1);
}

void DynamicObject::PlayEffect(const char* name)
{
    // The renderable plays the effect once it exists; until then the count
    // and the last name show what was asked for.
    ++m_effectsPlayed;
    m_lastEffect = TavStringT(name ? name : "");
    if (name)
        m_world->SetEffectActive(this, name, 1);
}

void DynamicObject::PlayObjectAnimation(const char* name)
{
    // As with effects, the renderable starts it once it exists.
    m_lastObjectAnimation = TavStringT(name ? name : "");
}

// Called by Destroy and again by Delete, so an object that goes through both is announced twice.
void DynamicObject::TellRemoved()
{
    m_world->OnObjectRemoved(this);
}

// Marks the object destroyed and detaches it, but frees nothing. Returns 1 the first time and 0
// for an object that is already destroyed, is indestructible or has no specification.
int32_t DynamicObject::Destroy(int32_t broadcast)
{
    if (!m_objectSpec || m_objectSpec->indestructible || m_destroyed)
        return 0;
    // Listeners get the shop id where there is one and the specification's name otherwise.
    const TavStringT& name = m_objectSpec->shop.id.IsEmpty() ? m_objectSpec->name : m_objectSpec->shop.id;
    // Set before the broadcast, so a listener that calls Destroy on this object again gets 0 and
    // does not start a second round.
    m_destroyed = 1;
    ++g_registryRevision;
    if (broadcast == 1) {
        GameEventString value(name);
        GameEvents::Broadcast1(kEventDestroyed, &value);
    }
    // Only a worn-out object starts its drop delay and plays this sound. One destroyed for another
    // reason, such as leaving the world box, drops nothing.
    if (m_usage && m_usage->IsUsedUp()) {
        if (m_droppable)
            m_droppable->OnObjectDestroyed();
        ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Destroy"), 0);
    }
    PlayDestroyEffects();
    TellRemoved();
    // Done now and not left to Delete, because the object can stay in the list for some time while
    // its effects play.
    EntityWaypointManager::RemoveEntity(*this);
    CustomGrabPointManager::RemoveForObject(this);
    if (HotspotManager* manager = GetHotspots().GetManager())
        manager->UnregisterContainer(&GetHotspots());
    return 1;
}

void DynamicObject::ApplyCollisionGroup()
{
    if (m_physics)
        m_physics->OrFilterWord3(GetCollisionGroup());
}

void DynamicObject::EnablePhysicsFlag(float)
{
    // Setting a bit that is already set changes nothing, so UpdateObject can call this on every
    // update of a destroyed object.
    if (m_physics)
        m_physics->OrFilterWord0(1);
}

// True clears bit 0x10 in each shape's second filter word and false sets it: 0x13 becomes 0x03,
// and 0x03 becomes 0x13.
void DynamicObject::SetShapeFilterFlag10(bool clear)
{
    if (!m_physics)
        return;
    for (const auto& record : m_physics->GetActorRecords()) {
        pp::RigidActor* actor = record ? record->actor : nullptr;
        if (!actor)
            continue;
        pp::Shape* shapes[32] = {};
        const uint32_t count = actor->getShapes(shapes);
        for (uint32_t i = 0; i < count; ++i) {
            // The filter data is a copy, so it has to be written back; the other words return as
            // they were read.
            pp::FilterData data = shapes[i]->simulationFilterData();
            data.word1 = clear ? (data.word1 & ~0x10u) : (data.word1 | 0x10u);
            shapes[i]->setSimulationFilterData(data);
        }
    }
}

// An indestructible object never counts as used up, whatever its record says.
bool DynamicObject::IsUsedUp() const
{
    return m_usage && m_objectSpec && !m_objectSpec->indestructible && m_usage->IsUsedUp();
}

void DynamicObject::PlayDestroyEffects()
{
    // Out of the scene at once, so nothing collides with the object while its destroy effect
    // plays.
    SetPhysicsInScene(false);
    // A used-up object spins away in a burst of sparkles, so that a player
    // sees it wore out; anything else shrinks out of sight.
    const bool usedUp = m_usage && m_usage->IsUsedUp();
    for (const char* name : {usedUp ? "Anim-DestroySpin" : "Anim-DestroyShrink", "Particle-Destroy"})
        m_world->SetEffectActive(this, name, 1);
}

// Each actor is checked against the wanted state first, so asking twice is harmless. With no
// engine scene, adding leaves the actors out.
void DynamicObject::SetPhysicsInScene(bool add)
{
    if (!m_physics)
        return;
    for (const auto& record : m_physics->GetActorRecords()) {
        pp::RigidActor* actor = record->actor;
        if (!actor)
            continue;
        if (add && !actor->scene()) {
            pp::Scene* scene = PhysicsBuildContext::FromEngine().scene;
            if (scene)
                scene->addActor(*actor);
        } else if (!add && actor->scene()) {
            // Grabbing is switched off before the actor leaves the scene; the adding branch does
            // not touch this setting.
            for (const auto& shape : record->shapes)
                shape->SetGrabbable(false);
            actor->scene()->removeActor(*actor);
        }
    }
}

void DynamicObject::GetWorldBounds(float outMin[3], float outMax[3]) const
{
    pp::Vec3 centre;
    // The negative size gives an object without physics an inverted box: around a centre of 0, min
    // is 1e8 and max is -1e8. Merging such a box into a larger one adds nothing.
    pp::Vec3 size{-2.0e8f, -2.0e8f, -2.0e8f};
    if (m_physics)
        m_physics->GetWorldBounds(centre, size);
    const float c[3] = {centre.x, centre.y, centre.z};
    const float s[3] = {size.x, size.y, size.z};
    for (int i = 0; i < 3; ++i) {
        outMin[i] = c[i] - s[i] * 0.5f;
        outMax[i] = c[i] + s[i] * 0.5f;
    }
}

float DynamicObject::GetTotalMass() const
{
    float total = 0.0f;
    if (!m_physics)
        return total;
    pp::RigidActor* actors[32];
    const uint32_t count = m_physics->GetActors(actors);
    // Only the first entries, up to the returned count, are filled in. Static actors are skipped
    // as they have no body mass.
    for (uint32_t i = 0; i < count; ++i)
        if (pp::RigidBody* body = AsBody(actors[i]))
            total += body->mass();
    return total;
}

// Registry and queries.

const TavArray<DynamicObject*>& DynamicObject::GetAllObjects()
{
    // This is the live array, so it changes as objects are made or deleted, and it still holds
    // destroyed objects that wait for deletion.
    return g_array;
}

uint32_t DynamicObject::GetRegistryRevision()
{
    return g_registryRevision;
}

DynamicObject* DynamicObject::GetHead()
{
    return g_list.head;
}

int32_t DynamicObject::GetCount()
{
    return g_list.count;
}

// Compares addresses and never reads through the argument, so it can be asked about a pointer
// whose object may be gone.
bool DynamicObject::Exists(const DynamicObject* object)
{
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (o == object)
            return true;
    return false;
}

// Appends to the output without clearing it, in creation order. Destroyed objects are left out, a
// null name finds nothing and a null text does not filter.
void DynamicObject::FindAllBySpecName(std::vector<DynamicObject*>* out, const char* name, const char* text)
{
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (!o->m_destroyed && name && std::strcmp(o->GetName(), name) == 0 && Matches(o, text))
            out->push_back(o);
}

void DynamicObject::FindAllByFactoryType(std::vector<DynamicObject*>* out, const char* type, const char* text)
{
    // The specification is checked before its type is read; an object without one has no factory
    // type to match.
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (!o->m_destroyed && o->m_objectSpec && type &&
            std::strcmp(o->m_objectSpec->factoryType.CStr(), type) == 0 && Matches(o, text))
            out->push_back(o);
}

void DynamicObject::FindAllByFactoryType(const char* type, std::vector<DynamicObject*>* out)
{
    FindAllByFactoryType(out, type, nullptr);
}

int32_t DynamicObject::CountByFactoryType(const char* type, const char* text)
{
    std::vector<DynamicObject*> found;
    FindAllByFactoryType(&found, type, text);
    return static_cast<int32_t>(found.size());
}

int32_t DynamicObject::CountBySpecName(const char* name)
{
    int32_t count = 0;
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (!o->m_destroyed && name && std::strcmp(o->GetName(), name) == 0)
            ++count;
    return count;
}

// Returns the oldest match. Unlike CountBySpecName it does not skip destroyed objects, so the
// result may be one that is waiting for deletion.
DynamicObject* DynamicObject::FindBySpecName(const char* name)
{
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (name && std::strcmp(o->GetName(), name) == 0)
            return o;
    return nullptr;
}

DynamicObject* DynamicObject::FindByItemId(const char* id)
{
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (id && std::strcmp(o->GetShopName(), id) == 0)
            return o;
    return nullptr;
}

// Labels are compared by hash, and destroyed objects are included here and in FindAllWithLabel.
DynamicObject* DynamicObject::FindFirstWithLabel(uint32_t hash)
{
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (o->GetLabels().Contains(hash))
            return o;
    return nullptr;
}

void DynamicObject::FindAllWithLabel(uint32_t hash, std::vector<DynamicObject*>* out)
{
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (o->GetLabels().Contains(hash))
            out->push_back(o);
}

void DynamicObject::FindAllWithLabel(const char* label, std::vector<DynamicObject*>* out)
{
    if (label)
        FindAllWithLabel(TavHashId(label).GetId(), out);
}

int32_t DynamicObject::CountDestructibleObjects()
{
    int32_t count = 0;
    for (uint32_t i = 0; i < g_array.GetCount(); ++i) {
        const DynamicObject* o = g_array[i];
        // The same conditions under which Destroy would act: not yet destroyed, with a
        // specification, and not indestructible.
        if (!o->m_destroyed && o->m_objectSpec && !o->m_objectSpec->indestructible)
            ++count;
    }
    return count;
}

// Life cycle.

void DynamicObject::InitialiseSystem()
{
    // Serials and group ids start over, so they are unique only since the last call. Objects
    // already in the list are left as they are.
    g_serialCounter = 0;
    g_groupIdCounter = 0;
    g_nextGroupId = 0;
    ObjectCap::Load();
}

void DynamicObject::UpdateAll(float dt)
{
    for (DynamicObject* o = g_list.head; o;) {
        // Read before the update. Objects made during the pass join at the tail and are updated in
        // it too, unless the last object made them, as the loop then already holds null.
        DynamicObject* next = o->m_nextObject;
        UpdateObject(o, dt);
        o = next;
    }
}

// The first four steps are for living objects only. The rest also run for destroyed ones, which
// need their drop timer and the time since destruction to move on.
void DynamicObject::UpdateObject(DynamicObject* object, float dt)
{
    DynamicObjectSpecification* spec = object->m_objectSpec;
    if (!object->m_destroyed) {
        // 1. The countdown destroys on the update after the one that
        // reached 0.
        if (object->m_destroyCountdown > 0.0f)
            object->m_destroyCountdown = std::max(0.0f, object->m_destroyCountdown - dt);
        else if (object->m_destroyCountdown == 0.0f)
            object->Destroy(1);
        // 2. Used up: reported once per use-up, however long the destroy
        // lifespan keeps the object.
        ObjectUsage* usage = object->m_usage;
        // Destroyed is tested again because the countdown just above may have destroyed the object
        // in this same update.
        if (!object->m_destroyed && usage && spec && !spec->indestructible && !object->IsSelectedInPlacement() &&
            usage->IsUsedUp()) {
            // Without this flag the event would go out, and the inventory's broken count would
            // rise, on every update of the destroy lifespan.
            if (!object->m_usedUpReported) {
                object->m_usedUpReported = true;
                GameEventString id(spec->shop.id);
                GameEvents::Broadcast1(kEventUsedUp, &id);
                if (InventoryItem* entry = InventoryEntry(*object)) {
                    ++entry->timesBroken;
                    if (spec->shop.repairable)
                        entry->SetBroken(true, 0);
                }
            }
            if (spec->lives.destroyLifespan > 0.0f) {
                // Started only if none is running, as a restart on each update would keep it from
                // ever reaching 0. With a lifespan of 0 or less the object is destroyed at once.
                if (object->m_destroyCountdown < 0.0f)
                    object->m_destroyCountdown = spec->lives.destroyLifespan;
            } else {
                object->Destroy(1);
            }
        } else if (usage && usage->GetUsageValue() > 0.0f) {
            // Usage above 0 means the object was restored, so wearing out again will be reported
            // again.
            object->m_usedUpReported = false;
        }
        // 3. The custom behaviour's step.
        if (object->m_customBehaviour)
            object->m_customBehaviour->Update(dt);
        // 4. Placement clearance: lifted onto the player's hip box and pushed
        // away until the two are apart on x or z.
        float hip[3];
        if (object->m_placementClearance && !object->m_destroyed && !object->IsSelectedInPlacement() &&
            object->m_physics && object->m_world->GetPlayerHipPosition(hip)) {
            pp::Vec3 c;
            pp::Vec3 s;
            object->m_physics->GetWorldBounds(c, s);
            // Compares two spans by centre and full width; spans that just touch count as apart. A
            // span of width 0.6 at 1.0 starts at 0.7 and is clear of one of width 0.4 at 0, which
            // ends at 0.2.
            const auto apart = [](float c0, float s0, float c1, float e1) {
                return c0 + s0 * 0.5f <= c1 - e1 * 0.5f || c0 - s0 * 0.5f >= c1 + e1 * 0.5f;
            };
            // A gap on one horizontal axis is enough. The flag is then cleared, so the object is
            // not pushed again when the player later walks up to it.
            if (apart(c.x, s.x, hip[0], kHipExtents[0]) || apart(c.z, s.z, hip[2], kHipExtents[2])) {
                object->m_placementClearance = 0;
            } else {
                float nx = c.x - hip[0];
                float nz = c.z - hip[2];
                const float length = std::sqrt(nx * nx + nz * nz);
                // With the object exactly over the hip there is no direction to push in; the check
                // avoids dividing by 0 and leaves only the lift.
                if (length > 0.0f) {
                    nx /= length;
                    nz /= length;
                } else {
                    nx = nz = 0.0f;
                }
                // Brings the object's underside to the top of the hip box. With the hip at 1.0, a
                // box height of 0.4 and an object of height 0.6 at 1.1, the target is 1.5 and the
                // lift 0.4.
                const float lift = (hip[1] + kHipExtents[1] * 0.5f + s.y * 0.5f) - c.y;
                // The lift is made in one step, while the sideways push is scaled by the frame
                // time to 10 units a second.
                object->m_physics->MoveBy(pp::Vec3{nx * dt * 10.0f, lift, nz * dt * 10.0f});
            }
        }
    }
    // 5. The type's own work.
    object->Update(dt);
    if (object->m_destroyed) {
        // IsReadyForDeletion compares this time with its limit, so it must keep growing while the
        // object lingers.
        object->m_destroyedTime += dt;
        object->EnablePhysicsFlag(object->m_destroyedTime);
    }
    object->m_contactTimer += dt;
    object->UpdateAudio(dt);
    if (object->m_navigation)
        object->m_navigation->Update(dt);
    if (object->m_durability)
        object->m_durability->Update(dt);
    if (object->m_perpetualMotion)
        object->m_perpetualMotion->Update(dt);
    // 14. A throw is bent onto a hotspot when one is near its line.
    if (object->m_thrown) {
        // Cleared at once, so each throw is corrected a single time, whether or not a hotspot is
        // found.
        object->m_thrown = 0;
        QMP::Vector3 velocity;
        object->GetLinearVelocity(&velocity);
        const QMP::Vector3 position = object->GetPosition();
        const float p[4] = {position.x, position.y, position.z, 1.0f};
        const float v[4] = {velocity.x, velocity.y, velocity.z, 1.0f};
        float correction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        HotspotManager* manager = GameWorld::GetHotspotManager();
        // Only a result of 1 changes the velocity, and the correction is added to the throw
        // instead of replacing it.
        if (manager && manager->QueryHotspots(p, v, &object->GetHotspots(), correction) == 1)
            object->SetLinearVelocity(
                QMP::Vector3(velocity.x + correction[0], velocity.y + correction[1], velocity.z + correction[2]));
    }
    // 15. A drop whose delay has passed.
    if (object->m_droppable)
        object->m_droppable->Update(dt);
    // 16. The world box.
    if (object->m_physics && object->m_physics->GetRootActor()) {
        const pp::Vec3 p = object->m_physics->GetRootPosition();
        const float at[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            // One axis outside the box is enough, hence the break. Destroy refuses indestructible
            // and already destroyed objects, so this can be reached again on later updates.
            if (at[i] > kWorldBoxMax[i] || at[i] < kWorldBoxMin[i]) {
                object->Destroy(1);
                break;
            }
        }
    }
}

bool DynamicObject::IsReadyForDeletion(const DynamicObject* object)
{
    if (!object->m_destroyed)
        return false;
    // An upper limit: past this time the object goes even if an animation is still marked as
    // playing.
    if (object->m_destroyedTime > kDeleteAfter)
        return true;
    // Without an effect set nothing else keeps it once no object animation
    // plays.
    return !object->m_animationPlaying;
}

void DynamicObject::DeleteFinished()
{
    for (DynamicObject* o = g_list.head; o;) {
        // Delete frees the object and clears its links, so the next one must be known first.
        DynamicObject* next = o->m_nextObject;
        if (IsReadyForDeletion(o))
            Delete(o);
        o = next;
    }
}

void DynamicObject::Delete(DynamicObject* object)
{
    if (!object)
        return;
    // Comes first, while the object is whole and still listed, because a due drop reads its
    // position and plays effects and sound on it.
    if (object->m_droppable)
        object->m_droppable->OnObjectDeleted();
    object->Hook28();
    // Unlinked first, so the rest of the removal sees the registry without it.
    object->Unlink();
    // Runs from the end, so a removal does not shift entries that are still to be checked.
    for (uint32_t i = g_array.GetCount(); i-- > 0;)
        if (g_array[i] == object)
            g_array.RemoveAt(i);
    object->TellRemoved();
    // Pointers held by other systems must be gone before the memory is freed.
    DetachFromSystems(object);
    delete object;
}

void DynamicObject::DestroyAll()
{
    // Takes the head anew each time, so an object dropped during a deletion joins the list and is
    // deleted by the same loop.
    while (g_list.head)
        Delete(g_list.head);
    // Objects deleted without Delete leave nothing behind either.
    g_array.Release();
    ++g_registryRevision;
}

void DynamicObject::DetachFromSystems(DynamicObject* object)
{
    PhysicsContacts::RemoveEntityFromAll(object);
    ProjectileComponent::DestroyAllFor(object);
    // Destroy has made this call and the next one already, but an object deleted directly, as by
    // DestroyAll, never went through it.
    EntityWaypointManager::RemoveEntity(*object);
    CustomGrabPointManager::RemoveForObject(object);
}

// Destroys the removable objects whose factory type is not in the keep list and tells whether
// there were any. Null entries in the list are ignored.
bool DynamicObject::RemoveAllPlacedObjects(std::span<const char* const> keepTypes)
{
    bool any = false;
    for (DynamicObject* o = g_list.head; o;) {
        DynamicObject* next = o->m_nextObject;
        const DynamicObjectSpecification* spec = o->m_objectSpec;
        const bool kept = spec && std::any_of(keepTypes.begin(), keepTypes.end(), [spec](const char* type) {
                              return type && std::strcmp(spec->factoryType.CStr(), type) == 0;
                          });
        if (!kept && o->m_removable && o->Destroy(1)) {
            any = true;
            // Unused items go back to the inventory: one that wore even slightly is not returned,
            // nor are repairable or infinite ones. Reading the object is still valid, as Destroy
            // has only marked it.
            if (spec && !spec->shop.id.IsEmpty() && !spec->shop.repairable && !spec->shop.infinite && o->m_usage &&
                o->m_usage->GetUsedPercent() <= 0.0f) {
                if (InventoryManager* inventory = Inventory(*o))
                    inventory->AddItemToInventory(spec->shop.id, 1, 1);
            }
        }
        o = next;
    }
    return any;
}

void DynamicObject::DetachInventoryUsage()
{
    // Repairable objects that do not own their record let go of it; those that own one keep it.
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject)
        if (o->m_objectSpec && o->m_objectSpec->shop.repairable && !o->m_ownsUsage)
            o->SetUsageRecord(nullptr, false);
}

void DynamicObject::ReattachInventoryUsage()
{
    for (DynamicObject* o = g_list.head; o; o = o->m_nextObject) {
        if (!o->m_objectSpec || !o->m_objectSpec->shop.repairable)
            continue;
        // The old record is dropped first in every case, even an owned one, and then the usage is
        // set up from scratch.
        o->SetUsageRecord(nullptr, false);
        o->InitialiseObjectUsage();
    }
}

int32_t DynamicObject::AllocateGroupId()
{
    // Skips 0, which is what objects without a group get from the constructor. The first id after
    // InitialiseSystem is 1.
    if (++g_groupIdCounter == 0)
        ++g_groupIdCounter;
    return g_groupIdCounter;
}

void DynamicObject::SetNextGroupId(int32_t id)
{
    g_nextGroupId = id;
}

void DynamicObject::ForgetObjectWorld()
{
    // The shared world outlives any factory, so later notices from this object still have
    // somewhere to go.
    m_world = &NoWorld();
}

PlainObjectFactory::~PlainObjectFactory()
{
    Unregister();
}

void PlainObjectFactory::Register()
{
    // The latest registration wins. Objects made earlier keep the world they were given.
    g_plainFactory = this;
}

void PlainObjectFactory::Unregister()
{
    // Another factory may have registered since, and that one must stay. The objects of this
    // factory's world are moved off it in either case, as they may outlive it.
    if (g_plainFactory == this)
        g_plainFactory = nullptr;
    // The linked objects are the ones alive.
    for (DynamicObject* object = g_list.head; object; object = object->GetNextObject())
        if (&object->GetObjectWorld() == &m_world)
            object->ForgetObjectWorld();
}

const ProfileSource& DynamicObjectWorld::GetProfileSource() const
{
    // The default for a world without a profile; a world that has one overrides this.
    return ProfileSource::None();
}
