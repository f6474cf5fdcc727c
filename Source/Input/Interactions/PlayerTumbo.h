#pragma once

// The world's player character as the Tumbo the interactions grab and prod;
// null without one (or while the world runs another kind of character).

#include "GameWorld.h"
#include "Character/Tumbo/Tumbo.h"

inline Tumbo* GetPlayerTumbo()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}
