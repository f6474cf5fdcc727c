/*
 * Looks balls up by a linear search of one shared list, so the first of two equal names wins.
 */
#include "BallSpecification.h"

std::vector<BallSpecification>& BallSpecification::GetLoaded()
{
    static std::vector<BallSpecification> loaded;
    return loaded;
}

const BallSpecification* BallSpecification::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    // The result points into the vector, so adding or removing specs can invalidate it.
    for (const BallSpecification& spec : GetLoaded())
        if (spec.name == name)
            return &spec;
    return nullptr;
}
