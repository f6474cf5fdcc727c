/*
 * Reads two flags over defaults of true, so a spec has to switch either one off explicitly.
 */
#include "DynamicObject/HittableData.h"

#include "JsonHelpers.h"

HittableData HittableData::Load(const TavJSONValue* block)
{
    HittableData data;
    if (block) {
        JsonHelpers::GetBool(block, "IsHittable", &data.isHittable);
        JsonHelpers::GetBool(block, "CollisionAngersTumbo", &data.collisionAngersTumbo);
    }
    return data;
}
