/*
 * Records contact points while the physics step runs and hands them out afterwards. For each point
 * the listener may first add an impulse to a limb of the player character, then stores a record in
 * the world list. BeginStep has to run before a step, to turn the current records into the
 * previous ones, and DispatchContacts after it, to broadcast the current ones and call the
 * entities on both sides. Lists enter themselves in one shared vector, through which a leaving
 * entity is purged from them. Questions about rig parts go to the installed PhysicsContactPlayer;
 * without one, no actor counts as a part.
 */
#include "PhysicsContact.h"
#include "PhysicsContactListener.h"

#include "Character/CharacterEntity.h"
#include "Entity/Entity.h"
#include "GameEvents.h"

#include "PhysX3/PhysicsRigPhysX3ActorData.h"
#include "PhysicsFilter.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pp = platform::physics;

namespace {

// The vector is built on first use, so a list constructed during static initialisation finds it
// ready, and it outlives such a list at exit.
std::vector<PhysicsContactList*>& Lists()
{
    static std::vector<PhysicsContactList*> lists;
    return lists;
}

PhysicsContactList* g_worldList = nullptr;

// Ownership is looked up from the shape at each call and not stored in the record, so RemoveEntity
// must run while the entity's shapes still exist and lead to it.
bool OwnsShape(const Entity* entity, const pp::Shape* shape)
{
    return entity && shape && Entity::FromShape(shape) == entity;
}

// The inequality acts as an exclusive or: an entity touching itself owns both sides and does not
// count, nor does one that owns neither.
bool OwnsExactlyOneSide(const PhysicsContact& contact, const Entity* entity)
{
    return OwnsShape(entity, contact.shapes[0]) != OwnsShape(entity, contact.shapes[1]);
}

bool IsRigActor(const pp::Actor* actor)
{
    return actor && KR::PhysicsRigPhysX3ActorData::getFromActor(actor) != nullptr;
}

// Searching both steps keeps a touch visible for one step after it ends: a contact added in step 5
// is still found during step 6 and is gone once BeginStep opens step 7.
template <typename Predicate>
bool AnyRecord(const TavArray<PhysicsContact>& previous, const TavArray<PhysicsContact>& current, Predicate test)
{
    return std::any_of(previous.begin(), previous.end(), test) || std::any_of(current.begin(), current.end(), test);
}

void RemoveWhere(TavArray<PhysicsContact>& contacts, const Entity* entity)
{
    // Compacts in place. `kept` never passes `i`, so each write lands on a slot already read. Of
    // four records with the second dropped, 2 moves to 1 and 3 to 2, and one PopBack trims the
    // tail.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < contacts.GetCount(); ++i) {
        const PhysicsContact& c = contacts[i];
        if (OwnsShape(entity, c.shapes[0]) || OwnsShape(entity, c.shapes[1]))
            continue;
        contacts[kept++] = c;
    }
    while (contacts.GetCount() > kept)
        contacts.PopBack();
}

} // namespace

PhysicsContact PhysicsContact::Make(const pp::RigidActor* actor0, const pp::Shape* shape0, const pp::RigidActor* actor1,
                                    const pp::Shape* shape1, const pp::Vec3& position, const pp::Vec3& normal,
                                    float impulse, uint16_t pairFlags)
{
    PhysicsContact c;
    c.actors[0] = actor0;
    c.actors[1] = actor1;
    c.shapes[0] = shape0;
    c.shapes[1] = shape1;
    for (int side = 0; side < 2; ++side) {
        const pp::RigidActor* actor = c.actors[side];
        // The check guards the downcast; a static actor skips it and keeps the zero velocity the
        // record starts with.
        if (actor && actor->isRigidBody()) {
            // The velocity the actor came into the step with: after the
            // solver a body that struck is already (nearly) at rest.
            const pp::Vec3 v = static_cast<const pp::RigidBody*>(actor)->linearVelocityBeforeStep();
            c.velocity[side][0] = v.x;
            c.velocity[side][1] = v.y;
            c.velocity[side][2] = v.z;
        }
    }
    c.position[0] = position.x;
    c.position[1] = position.y;
    c.position[2] = position.z;
    c.normal[0] = normal.x;
    c.normal[1] = normal.y;
    c.normal[2] = normal.z;
    c.impulse = impulse;
    c.pairFlags = pairFlags;
    return c;
}

Entity* PhysicsContact::GetEntity(int32_t side) const
{
    const pp::Shape* shape = shapes[side & 1];
    return shape ? Entity::FromShape(shape) : nullptr;
}

Entity* PhysicsContact::GetOtherEntity(const Entity* entity) const
{
    // The comparison result is already the index of the opposite side: 1 means the entity owns
    // side 0, so side 1 is returned. An entity that owns both sides gets itself back.
    switch (CompareEntity(entity)) {
    case 1:
        return GetEntity(1);
    case 0:
        return GetEntity(0);
    default:
        return nullptr;
    }
}

int32_t PhysicsContact::CompareEntity(const Entity* entity) const
{
    if (OwnsShape(entity, shapes[0]))
        return 1;
    if (OwnsShape(entity, shapes[1]))
        return 0;
    return -1;
}

const pp::RigidActor* PhysicsContact::GetOtherActor(const void* actor) const
{
    if (actors[0] == actor)
        return actors[1];
    if (actors[1] == actor)
        return actors[0];
    return nullptr;
}

uint32_t PhysicsContact::GetShapeGroups(int32_t side) const
{
    const pp::Shape* shape = GetShape(side);
    return shape ? shape->simulationFilterData().word0 : 0;
}

bool PhysicsContact::IsBetweenDifferentBodies() const
{
    if (actors[0] == actors[1])
        return false;
    // Any two rig actors are refused here, even when they belong to separate rigs.
    return !(IsRigActor(actors[0]) && IsRigActor(actors[1]));
}

int32_t PhysicsContact::ClassifyRigPart(const void* actor, int32_t* outLimb, int32_t* outPart)
{
    int32_t limb = -1;
    int32_t part = -1;
    int32_t kind = kNotRigPart;
    // Without an actor or an installed player the defaults stand, so a caller's outputs are still
    // written: -1, -1 and kNotRigPart.
    if (PhysicsContactPlayer* player = PhysicsContacts::GetPlayer(); actor && player)
        kind = player->ClassifyRigPart(actor, &limb, &part);
    if (outLimb)
        *outLimb = limb;
    if (outPart)
        *outPart = part;
    return kind;
}

bool PhysicsContact::IsRigPartOfKind(const void* actor, int32_t kind, int32_t limb, int32_t part)
{
    int32_t ownLimb = -1;
    int32_t ownPart = -1;
    const int32_t own = ClassifyRigPart(actor, &ownLimb, &ownPart);
    // Must come before the kind test: kRigPartAny and kNotRigPart are both 4, so a non-part would
    // otherwise match a request for any kind.
    if (own == kNotRigPart)
        return false;
    return (kind == own || kind == kRigPartAny) && (limb == -1 || limb == ownLimb) && (part == -1 || part == ownPart);
}

bool PhysicsContact::HasRigPart(int32_t kind, int32_t limb, int32_t part) const
{
    return (actors[0] && IsRigPartOfKind(actors[0], kind, limb, part)) || IsRigPartOfKind(actors[1], kind, limb, part);
}

PhysicsContactList::PhysicsContactList()
{
    Lists().push_back(this);
}

PhysicsContactList::~PhysicsContactList()
{
    std::vector<PhysicsContactList*>& lists = Lists();
    // Leaving the set keeps RemoveEntityFromAll from reaching a destroyed list.
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    Clear();
}

bool PhysicsContactList::Add(const PhysicsContact& contact)
{
    return m_current.PushBack(contact);
}

void PhysicsContactList::BeginStep()
{
    // Swapping keeps both arrays' storage, so a steady stream of contacts
    // allocates nothing once the arrays have grown.
    std::swap(m_previous, m_current);
    m_current.Clear();
}

void PhysicsContactList::Clear()
{
    m_previous.Release();
    m_current.Release();
}

bool PhysicsContactList::ContainsActor(const void* actor) const
{
    return AnyRecord(m_previous, m_current, [actor](const PhysicsContact& c) { return c.HasActor(actor); });
}

bool PhysicsContactList::ContainsEntity(const Entity* entity) const
{
    return AnyRecord(m_previous, m_current,
                     [entity](const PhysicsContact& c) { return OwnsExactlyOneSide(c, entity); });
}

bool PhysicsContactList::HasRigContact(int32_t kind, int32_t limb, int32_t part) const
{
    return AnyRecord(m_previous, m_current,
                     [=](const PhysicsContact& c) { return c.HasRigPart(kind, limb, part); });
}

// Tells whether the touch already existed before a given contact. With nothing matching in the
// previous step and `before` pointing at the first matching record of the current one, the answer
// is false, so that contact is the first touch.
bool PhysicsContactList::IsTouchingRigPart(const PhysicsContact* before, const void* actor, int32_t kind, int32_t limb,
                                           int32_t part) const
{
    auto touches = [=](const PhysicsContact& c) {
        return c.HasActor(actor) && PhysicsContact::IsRigPartOfKind(c.GetOtherActor(actor), kind, limb, part);
    };
    if (std::any_of(m_previous.begin(), m_previous.end(), touches))
        return true;
    for (const PhysicsContact& c : m_current) {
        // Compared by address, so `before` must point into m_current, as FindCurrent's result
        // does. The address of a copy never matches, and the whole step would be searched.
        if (&c == before)
            break;
        if (touches(c))
            return true;
    }
    return false;
}

void PhysicsContactList::RemoveEntity(const Entity* entity)
{
    if (!entity)
        return;
    RemoveWhere(m_previous, entity);
    RemoveWhere(m_current, entity);
}

bool PhysicsContactList::ContainsPair(const TavArray<PhysicsContact>& contacts, const void* actor, const Entity* entity)
{
    for (const PhysicsContact& c : contacts)
        for (int side = 0; side < 2; ++side) {
            if (c.actors[side] != actor)
                continue;
            const Entity* other = c.GetEntity(1 - side);
            // Parts of the player character's body may have no entity on their shape, so the
            // actor's owner is asked instead. With a null `entity` this is skipped, and a side
            // without a shape entity matches at once.
            if (!other && entity)
                other = PhysicsContacts::OwnerOf(c.actors[1 - side]);
            if (other == entity)
                return true;
        }
    return false;
}

// The pointer leads into the array itself and holds only until the list next changes. Among
// identical records the earliest is returned.
const PhysicsContact* PhysicsContactList::FindCurrent(const PhysicsContact& copy) const
{
    for (const PhysicsContact& c : m_current)
        if (std::memcmp(&c, &copy, sizeof(PhysicsContact)) == 0)
            return &c;
    return nullptr;
}

void PhysicsContactListener::onContactPoint(const pp::Actor* actor0, const pp::Actor* actor1, const pp::Shape* shape0,
                                            const pp::Shape* shape1, const QMP::Vector3& position,
                                            const QMP::Vector3& normal, float impulse, float,
                                            const uint16_t& pairFlags)
{
    // The kit reports only rigid actors in contact pairs.
    const auto* rigid0 = static_cast<const pp::RigidActor*>(actor0);
    const auto* rigid1 = static_cast<const pp::RigidActor*>(actor1);
    PhysicsContactPlayer* player = PhysicsContacts::GetPlayer();
    // Tries each side as the rig. `continue` moves on to the other side, while `break` ends only
    // the search for a limb impulse; the contact is recorded below in either case.
    for (int side = 0; side < 2 && player; ++side) {
        const pp::RigidActor* rig = side == 0 ? rigid0 : rigid1;
        const pp::RigidActor* other = side == 0 ? rigid1 : rigid0;
        const pp::Shape* otherShape = side == 0 ? shape1 : shape0;
        if (!IsRigActor(rig) || !otherShape ||
            !(otherShape->simulationFilterData().word3 & PhysicsFilter::kGroupObject))
            continue;
        // A projectile in flight hurts through its own hit, not as a push.
        if (player->IsLiveProjectile(other))
            break;
        // A fixed object does not push: the impulse is the Tumbo's own feet
        // pressing on what it walks onto (the sleeping bag's edge), which
        // would otherwise knock it over as a blow.
        if (other && other->kind() == pp::ActorKind::Static)
            break;
        int32_t limb = -1;
        // Parts of rigs other than the player character's classify as kNotRigPart and add nothing,
        // and neither does an object the player is holding.
        if (PhysicsContact::ClassifyRigPart(rig, &limb, nullptr) != kNotRigPart &&
            !(other && player->IsHeldActor(other)))
            player->AddLimbImpulse(limb, impulse);
        break;
    }
    if (g_worldList)
        g_worldList->Add(PhysicsContact::Make(rigid0, shape0, rigid1, shape1,
                                              pp::Vec3{position.x, position.y, position.z},
                                              pp::Vec3{normal.x, normal.y, normal.z}, impulse, pairFlags));
}

PhysicsContactList* PhysicsContacts::CreateWorldList()
{
    // A second call returns the existing list with its records untouched.
    if (!g_worldList)
        g_worldList = new PhysicsContactList();
    return g_worldList;
}

void PhysicsContacts::DestroyWorldList()
{
    delete g_worldList;
    // Resetting the pointer turns the other world-list calls into no-ops and lets CreateWorldList
    // make a new list later.
    g_worldList = nullptr;
}

PhysicsContactList* PhysicsContacts::GetWorldList()
{
    return g_worldList;
}

void PhysicsContacts::ClearWorldList()
{
    if (g_worldList)
        g_worldList->Clear();
}

void PhysicsContacts::BeginStep()
{
    if (g_worldList)
        g_worldList->BeginStep();
}

void PhysicsContacts::DispatchContacts()
{
    if (!g_worldList)
        return;
    const TavArray<PhysicsContact>& contacts = g_worldList->GetCurrent();
    // A listener may remove an entity (and so records) while this runs: walk
    // by index against the live count.
    for (uint32_t i = 0; i < contacts.GetCount(); ++i) {
        // Works on a copy because a listener may remove or shift records in the array. Receivers
        // get a pointer to this local, good only during the call; FindCurrent leads from it back
        // to the stored record.
        PhysicsContact contact = contacts[i];
        GameEventPointer value(&contact);
        GameEvents::Broadcast1(GameEvents::kPhysicsContact, &value);
        // Owners are looked up after the broadcast, so they reflect what its listeners changed.
        Entity* e0 = PhysicsContacts::OwnerOf(contact.actors[0]);
        Entity* e1 = PhysicsContacts::OwnerOf(contact.actors[1]);
        // Also covers two sides without an owner (null equals null) and two parts of the same
        // character: the event has gone out, but no entity is called.
        if (e0 == e1)
            continue;
        // The last argument is the receiver's own side, so an entity can index the record's
        // actors, shapes and velocities with it.
        if (e0)
            e0->OnContact(&contact, e1, 0);
        if (e1)
            e1->OnContact(&contact, e0, 1);
    }
}

Entity* PhysicsContacts::OwnerOf(const pp::RigidActor* actor)
{
    if (Entity* entity = Entity::FromActor(actor))
        return entity;
    // Being a rig actor is not enough: the installed player must also recognise the part, so a
    // part of another rig that has no entity of its own gives null.
    if (IsRigActor(actor) && PhysicsContact::ClassifyRigPart(actor, nullptr, nullptr) != kNotRigPart)
        return CharacterEntity::GetWorldEntity();
    return nullptr;
}

bool PhysicsContacts::IsRigPartActor(const pp::RigidActor* actor)
{
    return IsRigActor(actor);
}

void PhysicsContacts::RemoveEntityFromAll(const Entity* entity)
{
    for (PhysicsContactList* list : Lists())
        list->RemoveEntity(entity);
}

PhysicsContactListener& PhysicsContacts::GetListener()
{
    static PhysicsContactListener listener;
    return listener;
}

namespace {
PhysicsContactPlayer* g_contactPlayer = nullptr;
} // namespace

void PhysicsContacts::SetPlayer(PhysicsContactPlayer* player)
{
    g_contactPlayer = player;
}

PhysicsContactPlayer* PhysicsContacts::GetPlayer()
{
    return g_contactPlayer;
}

// Leaves the outputs alone, so the -1 defaults set by PhysicsContact::ClassifyRigPart remain.
int32_t PhysicsContactPlayer::ClassifyRigPart(const void*, int32_t*, int32_t*)
{
    return kNotRigPart;
}
