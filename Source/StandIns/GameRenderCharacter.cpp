/*
 * Records the suit asset named for preloading or wearing; no model is loaded or drawn.
 */
#include "GameRenderCharacter.h"

#include "StandInRecord.h"

void GameRenderCharacter::PreloadSuit([[maybe_unused]] const char* asset)
{
    standins::RecordF("GameRenderCharacter::PreloadSuit", "%s", asset);
}

void GameRenderCharacter::SetSuit([[maybe_unused]] const char* asset)
{
    standins::RecordF("GameRenderCharacter::SetSuit", "%s", asset);
}
