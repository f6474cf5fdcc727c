#include "GameRender.h"

#include "StandInRecord.h"

void GameRender::InitialiseAssets()
{
    standins::Record("GameRender::InitialiseAssets");
}

void GameRender::Initialise()
{
    standins::Record("GameRender::Initialise");
}

void GameRender::Deinitialise()
{
    standins::Record("GameRender::Deinitialise");
}

void GameRender::UnloadUnusedAssets()
{
    standins::Record("GameRender::UnloadUnusedAssets");
}

void GameRender::Update([[maybe_unused]] float dt)
{
    standins::RecordF("GameRender::Update", "%g", static_cast<double>(dt));
}

void GameRender::Render()
{
    standins::Record("GameRender::Render");
}
