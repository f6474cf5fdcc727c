/*
 * Records font calls by slot. No slot is remembered, so unloading one that was never loaded is
 * recorded like any other.
 */
#include "GameFonts.h"

#include "StandInRecord.h"

void GameFonts::Initialise()
{
    standins::Record("GameFonts::Initialise");
}

void GameFonts::Deinitialise()
{
    standins::Record("GameFonts::Deinitialise");
}

void GameFonts::LoadFont([[maybe_unused]] int32_t slot, [[maybe_unused]] const char* path)
{
    standins::RecordF("GameFonts::LoadFont", "%d,%s", slot, path);
}

void GameFonts::UnloadFont([[maybe_unused]] int32_t slot)
{
    standins::RecordF("GameFonts::UnloadFont", "%d", slot);
}
