#pragma once

struct TavJSONValue;

// An object spec's "HITTABLE_DATA".
struct HittableData {
    // The character's hit-an-object routine may aim at the object.
    bool isHittable = true;
    // With isHittable: bumping into the angry character makes it hit the
    // object.
    bool collisionAngersTumbo = true;

    // Reads each key only when present and boolean; null keeps the defaults.
    static HittableData Load(const TavJSONValue* block);
};
