#include "GameTumboWiring.h"

#include "AIDirector.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "GameWorld.h"
#include "TumboNavCharacter.h"

#include <memory>

namespace {

bool g_installed = false;

// The Tumbo's navigator, for the Tumbo's life: made on first use, let go
// with the Tumbo. The AI director reaches it through its own accessor.
struct Navigation {
    Tumbo* tumbo = nullptr;
    std::unique_ptr<TumboNavCharacter> character;
    std::unique_ptr<CharacterNavigator> navigator;
};
Navigation g_navigation;

void ReleaseNavigator()
{
    if (!g_navigation.navigator)
        return;
    if (AIDirector::GetNavigator() == g_navigation.navigator.get())
        AIDirector::SetNavigator(nullptr);
    g_navigation.navigator->Stop();
    g_navigation.navigator->ReleaseControllers();
    g_navigation.navigator.reset();
    g_navigation.character.reset();
    g_navigation.tumbo = nullptr;
}

Character* CreateTumbo(AnimNetworkDef& definition)
{
    return Tumbo::Create(&definition, 0);
}

void DestroyTumbo(Character* player)
{
    if (g_navigation.tumbo == player)
        ReleaseNavigator();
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

CharacterNavigator* GameTumboWiring::GetNavigator()
{
    Tumbo* tumbo = GetTumbo();
    if (!tumbo)
        return nullptr;
    if (g_navigation.tumbo != tumbo) {
        ReleaseNavigator();
        g_navigation.tumbo = tumbo;
        g_navigation.character = std::make_unique<TumboNavCharacter>(*tumbo);
        g_navigation.navigator = std::make_unique<CharacterNavigator>(g_navigation.character.get());
        g_navigation.navigator->InitialiseControllers(GameWorld::GetNavHeightMap());
        AIDirector::SetNavigator(g_navigation.navigator.get());
    }
    return g_navigation.navigator.get();
}

void GameTumboWiring::UpdateNavigator(float dt)
{
    // Only a running move is stepped, as a routine steps it.
    CharacterNavigator* navigator = GetNavigator();
    if (navigator && navigator->GetState() == CharacterNavigator::kMoving) {
        navigator->Update(dt);
        navigator->UpdateController();
    }
}
