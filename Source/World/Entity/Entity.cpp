/*
 * Keeps the live entities in an intrusive doubly linked list and finds an entity by kind, physics
 * actor or shape. The constructor links at the tail and the destructor unlinks, so a walk from the
 * head meets the oldest first. The physics lookups follow the userData records back to the owner.
 */
#include "Entity/Entity.h"

#include "Entity/Physics/PhysicsEntity.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

namespace {

struct EntityList {
    Entity* head = nullptr;
    Entity* tail = nullptr;
    int32_t count = 0;
};

// Its members have constant initial values, so the list is ready even for an entity built during
// static initialisation.
EntityList g_entities;

} // namespace

Entity::Entity() : m_labels(new EntityLabel)
{
    m_previous = g_entities.tail;
    if (g_entities.tail)
        g_entities.tail->m_next = this;
    else
        g_entities.head = this;
    g_entities.tail = this;
    ++g_entities.count;
}

Entity::~Entity()
{
    delete m_labels;
    m_labels = nullptr;
    // A missing neighbour means this entity was the head or tail, so that end of the list moves
    // instead.
    if (m_previous)
        m_previous->m_next = m_next;
    else
        g_entities.head = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else
        g_entities.tail = m_previous;
    m_next = m_previous = nullptr;
    --g_entities.count;
}

void Entity::OnContact(const void*, Entity*, int32_t) {}

int32_t Entity::GetTargetPoint(QMP::Vector3* outPoint, bool* outValid)
{
    QMP::Vector3 position = GetPosition();
    position.w = 0.0f;
    if (outPoint)
        *outPoint = position;
    if (outValid)
        *outValid = true;
    return 0;
}

void Entity::RewardUse() {}

void Entity::Hook10() {}

void Entity::LoadState(const TavJSONValue*) {}

void Entity::SaveState(TavDictionaryEntry*) {}

Entity* Entity::FindByKind(uint32_t kind)
{
    for (Entity* entity = g_entities.head; entity; entity = entity->m_next) {
        if (entity->GetKind() == kind)
            return entity;
    }
    return nullptr;
}

Entity* Entity::FromActor(const platform::physics::RigidActor* actor)
{
    if (!actor || !actor->userData)
        return nullptr;
    const auto* record = static_cast<const PhysicsActorRecord*>(actor->userData);
    return record->entity ? record->entity->GetOwner() : nullptr;
}

Entity* Entity::FromShape(const platform::physics::Shape* shape)
{
    if (!shape)
        return nullptr;
    // This bit says which record userData points to; reading it as the wrong type would follow a
    // bogus pointer. Shapes without it are resolved through their actor.
    if (shape->simulationFilterData().word3 & PhysicsEntity::kObjectCollisionBit) {
        if (!shape->userData)
            return nullptr;
        const auto* record = static_cast<const PhysicsShapeRecord*>(shape->userData);
        return record->actor && record->actor->entity ? record->actor->entity->GetOwner() : nullptr;
    }
    return FromActor(shape->actor());
}

Entity* Entity::GetHead()
{
    return g_entities.head;
}

Entity* Entity::GetTail()
{
    return g_entities.tail;
}

int32_t Entity::GetCount()
{
    return g_entities.count;
}
