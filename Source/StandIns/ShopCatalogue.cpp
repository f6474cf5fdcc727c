/*
 * Answers whether the shop was updated from the settable shopUpdated flag.
 */
#include "ShopCatalogue.h"

#include "StandInRecord.h"

bool ShopCatalogue::WasUpdated()
{
    return standins::GetAnswers().shopUpdated;
}
