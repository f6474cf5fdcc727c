/*
 * Answers what the entity and contact sounds ask about the world by passing each question on to
 * the physics scene, the shapes' filter data, the rig, the entities or the world's contact list.
 * Install makes the one object that does this in the caller's slot and gives EntityAudio its
 * address, so the slot has to stay filled while sounds may ask. SoundOf turns a physics contact
 * into the sounds' own form and leaves a pointer to the contact in it; IsTouchingRigPart later
 * uses that pointer to find the contact in the list again.
 */
#include "GameAudioWorld.h"

#include "Audio/EntityAudio.h"
#include "Character/Tumbo/TumboAudio.h"
#include "GameWorld.h"
#include "PhysicsContact.h"
#include "Entity/Entity.h"
#include "GameWorldSpec.h"
#include "PhysXUtils.h"
#include "SceneQueries.h"
#include "ShapeFilters.h"

#include <vector>

namespace GameAudioWorld {

namespace {

class World final : public AudioWorld, public CompositionPart {
public:
    const platform::physics::Shape* FindShapeBelow(const float point[3], float length, uint32_t word3) const override
    {
        const platform::physics::Scene* scene = PhysXUtils::GetScene();
        if (!scene)
            return nullptr;
        // The caller chooses word3 alone; the other words stay as CollisionFilterWords makes them.
        CollisionFilterWords filter;
        filter.word3 = word3;
        // The direction has unit length, so length is a distance in world units: from a height of
        // 2 with length 3 the ray ends at height -1.
        const float down[3] = {0.0f, -1.0f, 0.0f};
        return SceneQueries::RaycastFirstShape(*scene, point, down, length, filter);
    }
    const platform::physics::RigidActor* GetShapeActor(const platform::physics::Shape* shape) const override
    {
        return shape ? ShapeFilters::ActorOf(*shape) : nullptr;
    }
    bool HasShapeRecord(const platform::physics::Shape* shape) const override
    {
        return shape && ShapeFilters::UserDataOf(*shape);
    }
    uint32_t GetShapeGroupWord(const platform::physics::Shape* shape) const override
    {
        return shape ? ShapeFilters::SimulationWord3(*shape) : 0;
    }
    float GetGravityY() const override { return PhysXUtils::GetGravityY(); }
    const platform::physics::RigidActor* GetGroundActor() const override { return GameWorld::GetGroundActor(); }
    bool IsRigPart(const platform::physics::RigidActor* actor) const override
    {
        // Every class but kNotRigPart counts, whichever part of the rig it is.
        return PhysicsContact::ClassifyRigPart(actor, nullptr, nullptr) != kNotRigPart;
    }
    ObjectAudio* GetPlayerAudio() const override
    {
        const TumboAudio* audio = TumboAudio::GetPlayerAudio();
        return audio ? audio->GetObjectAudio() : nullptr;
    }
    ObjectAudio* GetEntityAudio(const platform::physics::RigidActor* actor) const override
    {
        Entity* entity = Entity::FromActor(actor);
        return entity ? &entity->GetAudio() : nullptr;
    }
    const void* GetEntity(const platform::physics::RigidActor* actor) const override
    {
        return PhysicsContacts::OwnerOf(actor);
    }
    ObjectAudio* GetShapeAudio(const platform::physics::Shape* shape) const override
    {
        Entity* entity = Entity::FromShape(shape);
        return entity ? &entity->GetAudio() : nullptr;
    }
    const AudioEventList* GetLevelObjectAudio() const override { return GameWorldSpec::GetCurrentObjectAudio(); }
    std::span<const AudioContact> GetPreviousContacts() const override
    {
        // The span returned views this buffer, so it holds only until the next call, which clears
        // and refills it. With no world list it is empty.
        m_previous.clear();
        if (const PhysicsContactList* list = PhysicsContacts::GetWorldList())
            for (const PhysicsContact& contact : list->GetPrevious())
                m_previous.push_back(SoundOf(contact));
        return m_previous;
    }
    bool IsTouchingRigPart(const platform::physics::RigidActor* actor, const AudioContact& before) const override
    {
        const PhysicsContactList* list = PhysicsContacts::GetWorldList();
        if (!list)
            return false;
        // The contact event hands out a copy of the step's record: the
        // search stops at the record itself.
        const auto* copy = static_cast<const PhysicsContact*>(before.record);
        // A contact without a record gives a null own, and the search then has no record to stop
        // at.
        const PhysicsContact* own = copy ? list->FindCurrent(*copy) : nullptr;
        return list->IsTouchingRigPart(own, actor, kRigPartAny, -1, -1);
    }
    bool ContainsPair(const platform::physics::RigidActor* a, const platform::physics::RigidActor* b) const override
    {
        const PhysicsContactList* list = PhysicsContacts::GetWorldList();
        // The pair is looked up by a's actor and b's owner, not by two actors.
        return list && PhysicsContactList::ContainsPair(list->GetCurrent(), a, PhysicsContacts::OwnerOf(b));
    }

private:
    // Kept between steps so that reading the records allocates nothing once
    // the list has been its longest.
    mutable std::vector<AudioContact> m_previous;
};

} // namespace

// The vectors and flags are copied, but record is the address of the contact passed in: it must
// not be followed once that contact has gone or moved.
AudioContact SoundOf(const PhysicsContact& contact)
{
    AudioContact sound;
    sound.record = &contact;
    for (int side = 0; side < 2; ++side) {
        // AudioContact holds plain pointers where the contact has const ones; the cast changes the
        // type and nothing else.
        sound.actors[side] = const_cast<platform::physics::RigidActor*>(contact.actors[side]);
        sound.shapes[side] = const_cast<platform::physics::Shape*>(contact.shapes[side]);
        for (int i = 0; i < 3; ++i)
            sound.velocities[side][i] = contact.velocity[side][i];
    }
    for (int i = 0; i < 3; ++i)
        sound.normal[i] = contact.normal[i];
    sound.pairFlags = contact.pairFlags;
    return sound;
}

void Install(CompositionPartPtr& slot)
{
    EntityAudio::SetWorld(&MadePart<World>(slot));
}

} // namespace GameAudioWorld
