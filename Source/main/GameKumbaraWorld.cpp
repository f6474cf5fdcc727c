#include "GameKumbaraWorld.h"

#include "GameWorld.h"
#include "Interactions/InteractionList.h"
#include "Kumbara/KumbaraWorld.h"

#include "platform/physics/Actor.h"

namespace {

class World final : public KumbaraWorld {
public:
    const void* GetTumbo() const override { return GameWorld::GetPlayerCharacter(); }
    int32_t CountInteractionsOnTumbo() const override
    {
        const void* tumbo = GetTumbo();
        return tumbo ? InteractionList::CountInteractionsOn(tumbo) : 0;
    }
    // Game events carry physics actors as they are: the ragdoll's parts are
    // articulation links.
    bool IsArticulationLink(const void* actor) const override
    {
        return actor &&
               static_cast<const platform::physics::Actor*>(actor)->kind() == platform::physics::ActorKind::Link;
    }
    const char* GetName(const void* entity) const override
    {
        return entity && entity == GetTumbo() ? "Tumbo" : "";
    }
};

World g_world;

} // namespace

KumbaraWorld& GameKumbaraWorld::Get()
{
    return g_world;
}
