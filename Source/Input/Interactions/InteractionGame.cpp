/*
 * Finds the player as the world's player character, null unless it is a Tumbo.
 */
#include "InteractionGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameWorld.h"

Tumbo* InteractionGame::World::GetPlayer() const
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}
