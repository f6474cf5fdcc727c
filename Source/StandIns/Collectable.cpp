#include "Collectable.h"

#include "StandInLog.h"

void Collectable::CollectAll()
{
    standins::Record("Collectable::CollectAll");
}
