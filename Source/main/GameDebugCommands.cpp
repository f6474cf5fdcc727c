/*
 * Turns opened addresses into debug actions. Install registers one listener for the open-URL
 * event; the listener compares the address with the known commands and calls the matching function
 * here or in the thoughts and balloon wiring. The functions hold no state of their own and can
 * also be called directly.
 */
#include "GameDebugCommands.h"
#include "GameThoughtsWiring.h"

#include "AnimalManager.h"
#include "Character.h"
#include "Collectable.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "GameBalloonWiring.h"
#include "GameSystemOrder.h"
#include "GameWorld.h"

#include "TavAppCallback.h"
#include "TavDictionary.h"

#include <cstring>

namespace {

void OnOpenURL(int32_t, const TavAppCallbackData* data)
{
    if (!data || !data->text)
        return;
    if (std::strcmp(data->text, kDropCoinsCommandURL) == 0)
        GameDebugCommands::DropCoins();
    else if (std::strcmp(data->text, kPlaceCrateCommandURL) == 0)
        GameDebugCommands::PlaceCrate();
    else if (std::strcmp(data->text, kConfirmPlacementCommandURL) == 0)
        GameDebugCommands::ConfirmPlacement();
    else if (std::strcmp(data->text, kThinkCommandURL) == 0)
        GameThoughtsWiring::ThinkNow();
    else if (std::strcmp(data->text, kBalloonsToHandsCommandURL) == 0)
        GameBalloonWiring::BalloonsToHands(GameSystemOrder::Balloons());
    else if (std::strcmp(data->text, kBalloonCrateCommandURL) == 0)
        GameBalloonWiring::CarryCrate(GameSystemOrder::Balloons());
    else if (std::strcmp(data->text, kBalloonAtTapCommandURL) == 0)
        GameBalloonWiring::InflateAtLastTap(GameSystemOrder::Balloons());
    else if (std::strcmp(data->text, kBallGunCommandURL) == 0)
        GameBalloonWiring::PlaceBallGun();
    else if (std::strcmp(data->text, kSnowMachineCommandURL) == 0)
        GameBalloonWiring::PlaceSnowMachine();
    else if (std::strcmp(data->text, kAnnounceEggCommandURL) == 0)
        GameDebugCommands::AnnounceEgg();
}

} // namespace

void GameDebugCommands::Install()
{
    // Removing first keeps a single registration when Install runs twice; otherwise one address
    // could run its command twice.
    TavAppCallback::Remove(kTavAppEventOpenUrl, &OnOpenURL);
    TavAppCallback::Add(kTavAppEventOpenUrl, &OnOpenURL, 2);
}

void GameDebugCommands::Remove()
{
    TavAppCallback::Remove(kTavAppEventOpenUrl, &OnOpenURL);
}

void GameDebugCommands::DropCoins()
{
    // Only x and z are taken from the character. The drop height is measured from the world's
    // zero, not from where the character stands.
    float base[3] = {0.0f, 0.0f, 0.0f};
    if (const Character* player = GameWorld::GetPlayerCharacter()) {
        const QMP::Vector3& p = player->GetRootPosition();
        base[0] = p.x;
        base[2] = p.z;
    }
    TavDictionary settings(nullptr, kTavDictionaryObject);
    settings.AddInt(settings.GetRoot(), Collectable::kCollectValueKey, 5);
    settings.AddFloat(settings.GetRoot(), Collectable::kContactCollectionTimeKey, 1.0f);
    // To the character's right, a little apart, so that each lands on its
    // own and the character does not stand on them.
    for (int i = 0; i < 3; ++i) {
        // With the character at x = 2, z = 1 the coins start at x = 3.2, 3.55 and 3.9, all at
        // height 1.5 and z = 1.3. The offset follows the world's axes, so the character's turn
        // does not change it.
        const float at[3] = {base[0] + 1.2f + 0.35f * static_cast<float>(i), 1.5f, base[2] + 0.3f};
        DynamicObject::CreateFromSpecification(kDroppedCoinsSpec, at, settings.GetRoot());
    }
}

void GameDebugCommands::PlaceCrate()
{
    if (!ObjectPlacementManager::HasSelected())
        ObjectPlacementManager::PlaceNewObject(DynamicObjectSpecification::GetSpecification(kPlacedCrateSpec));
}

void GameDebugCommands::ConfirmPlacement()
{
    if (ObjectPlacementManager::HasSelected())
        ObjectPlacementManager::FinishPlacement();
}

void GameDebugCommands::AnnounceEgg()
{
    AnimalManager::AnnounceResource(AnimalManager::FindAnimalByName(AnimalManager::kChickenResource), 0);
}
