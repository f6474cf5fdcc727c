// The routine kinds that have a class of their own.

#include "RoutineFactory.h"

#include "Routine_Sneeze.h"

Routine* RoutineFactory::CreateOwn(AIDirector& director, int32_t kind)
{
    switch (kind) {
    case RoutineKind::kSneeze:
        return new Routine_Sneeze(director);
    case RoutineKind::kYoga:
        return new Routine_Yoga(director);
    default:
        return nullptr;
    }
}
