/*
 * Turns a species' request row into a new AnimationRequest, returned by value.
 */
#include "AnimalSpecies.h"

#include "AnimationRequest.h"

AnimationRequest AnimalRequestRow::Make() const
{
    AnimationRequest request;
    request.SetRequest(id ? *id : -1);
    request.SetFlags(beginFlag, endFlag);
    return request;
}
