#pragma once

// The Tumbo the fingers act on: the one InteractionGame's hook names, else
// the world's player character; null without one (or while the world runs
// another kind of character).

#include "InteractionGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameWorld.h"

inline Tumbo* GetPlayerTumbo()
{
    if (InteractionGame::Get().player)
        return InteractionGame::Get().player();
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}
