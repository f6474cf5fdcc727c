#pragma once

// A plain decoration object, and the base of the decor family (held items,
// and the courtyard's fixed features): never pushed downwards by whole-body
// forces, otherwise as any object.

#include "DynamicObject/DynamicObject.h"

class Decor : public DynamicObject {
public:
    using DynamicObject::DynamicObject;

    // The creation template with a plain decor object.
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec,
                                 const platform::physics::Transform& transform, const TavDictionaryEntry* settings);

    // A downward force is turned upward (its y made non-negative).
    void ApplyForceToAllBodies(const float force[3]) override;
    void Update(float) override {}
};
