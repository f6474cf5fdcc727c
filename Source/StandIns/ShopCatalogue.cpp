#include "ShopCatalogue.h"

#include "StandInLog.h"

bool ShopCatalogue::WasUpdated()
{
    return standins::GetAnswers().shopUpdated;
}
