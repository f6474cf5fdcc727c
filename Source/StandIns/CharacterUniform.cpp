/*
 * Records an outfit request with its four numbers in argument order, and changes no outfit.
 */
#include "CharacterUniform.h"

#include "StandInRecord.h"

void CharacterUniform::RequestOutfit([[maybe_unused]] int32_t outfit, [[maybe_unused]] int32_t a,
                                     [[maybe_unused]] int32_t b, [[maybe_unused]] int32_t c)
{
    standins::RecordF("CharacterUniform::RequestOutfit", "%d,%d,%d,%d", outfit, a, b, c);
}
