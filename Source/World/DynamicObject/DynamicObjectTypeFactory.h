#pragma once

// DynamicObjectTypeFactory: what makes the objects of the factory types it
// is registered for (DynamicObject::SetTypeFactory), holding what those
// objects ask of the systems above the world, which it hands each object as
// it makes it. Main thread.

class DynamicObject;
class DynamicObjectSpecification;
struct TavDictionaryEntry;

namespace platform::physics {
struct Transform;
}

class DynamicObjectTypeFactory {
public:
    // Takes itself out of the type table for every type it is still
    // registered for, so that the table never holds a factory that is gone.
    virtual ~DynamicObjectTypeFactory();

    // Makes the object of the object file at the transform, running the
    // creation template itself; null refuses the object file, and the
    // factory makes the plain object instead.
    virtual DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                                  const TavDictionaryEntry* settings) = 0;
};
