#pragma once

// The Tumbo the fingers act on: the one InteractionGame's world names (the
// world's player character unless it says otherwise); null without one (or
// while the world runs another kind of character).

#include "InteractionGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameWorld.h"

inline Tumbo* GetPlayerTumbo()
{
    return InteractionGame::Get().GetPlayer();
}
