#include "GameTumboWiring.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameWorld.h"

namespace {

bool g_installed = false;

Character* CreateTumbo(AnimNetworkDef& definition)
{
    return Tumbo::Create(&definition, 0);
}

void DestroyTumbo(Character* player)
{
    Tumbo::Destroy(static_cast<Tumbo*>(player));
}

void BeforePhysics(Character& player, float step)
{
    static_cast<Tumbo&>(player).StepBeforePhysics(step);
}

void AfterPhysics(Character& player, float step)
{
    static_cast<Tumbo&>(player).StepAfterPhysics(step);
}

} // namespace

void GameTumboWiring::Install()
{
    const GameWorld::PlayerHooks hooks{CreateTumbo, DestroyTumbo, BeforePhysics, AfterPhysics};
    GameWorld::SetPlayerHooks(&hooks);
    g_installed = true;
}

Tumbo* GameTumboWiring::GetTumbo()
{
    return g_installed ? static_cast<Tumbo*>(GameWorld::GetPlayerCharacter()) : nullptr;
}
