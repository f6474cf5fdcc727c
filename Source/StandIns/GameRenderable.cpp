/*
 * Records the request to destroy all; nothing is freed here.
 */
#include "GameRenderable.h"

#include "StandInRecord.h"

void GameRenderable::DestroyAll()
{
    standins::Record("GameRenderable::DestroyAll");
}
