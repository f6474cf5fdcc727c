#include "GameAudioWorld.h"

#include "Audio/EntityAudio.h"
#include "Character/Tumbo/TumboAudio.h"
#include "GameWorld.h"
#include "PhysicsContact.h"
#include "Entity/Entity.h"
#include "GameWorldSpec.h"
#include "PhysXUtils.h"

namespace GameAudioWorld {

namespace {

class World final : public AudioWorld {
public:
    platform::physics::Scene* GetScene() const override { return PhysXUtils::GetScene(); }
    float GetGravityY() const override { return PhysXUtils::GetGravityY(); }
    const platform::physics::RigidActor* GetGroundActor() const override { return GameWorld::GetGroundActor(); }
    bool IsRigPart(const platform::physics::RigidActor* actor) const override
    {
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
        return Entity::FromActor(actor);
    }
    ObjectAudio* GetShapeAudio(const platform::physics::Shape* shape) const override
    {
        Entity* entity = Entity::FromShape(shape);
        return entity ? &entity->GetAudio() : nullptr;
    }
    const AudioEventList* GetLevelObjectAudio() const override { return GameWorldSpec::GetCurrentObjectAudio(); }
    std::span<const AudioContact> GetPreviousContacts() const override { return {}; }
    bool IsTouchingRigPart(const platform::physics::RigidActor*, const AudioContact&) const override
    {
        return false;
    }
    bool ContainsPair(const platform::physics::RigidActor*, const platform::physics::RigidActor*) const override
    {
        return false;
    }
};

} // namespace

AudioWorld& Get()
{
    static World world;
    return world;
}

} // namespace GameAudioWorld
