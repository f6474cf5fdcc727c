#pragma once

// Where the idle hints point for an object: its type and, for a source hint,
// the point to show (the named actor's shape, or the object itself) and the
// hint's Flash asset.

#include "DynamicObject/ObjectDurability.h"

class DynamicObject;
struct PhysicsShapeRecord;

class HintsComponent {
public:
    struct Target {
        uint8_t type = HintSpec::kNone;
        float position[3] = {};
        const char* assetName = ""; // valid while the component lives
    };

    // Finds the hint shape by actor name when the object spec names one.
    HintsComponent(const HintSpec& spec, DynamicObject& owner);

    // The type always; for a source hint also the position and asset name.
    void GetTargetPosition(Target* out) const;

    const HintSpec& GetSpec() const { return m_spec; }
    const PhysicsShapeRecord* GetShape() const { return m_shape; }

private:
    HintSpec m_spec;
    DynamicObject& m_owner;
    PhysicsShapeRecord* m_shape = nullptr;
};
