#include "GameRenderable.h"

#include "StandInLog.h"

void GameRenderable::DestroyAll()
{
    standins::Record("GameRenderable::DestroyAll");
}
