#pragma once

#include <cstdint>

namespace platform::physics {

// How two shapes' coefficients combine; when the two differ the larger mode
// wins. Numbers are stored in assets: keep them.
enum class CombineMode : uint8_t
{
    Average = 0,
    Min = 1,
    Multiply = 2,
    Max = 3,
};

namespace MaterialFlag {
inline constexpr uint16_t DisableStrongFriction = 2;
// This layer's own, off by default: a sticking contact of a shape with this
// material keeps the point where friction first held it for as long as the
// friction stays inside its cone, so a foot pressed into the ground through
// its joint drives does not creep. Kept points are not replaced by newer,
// deeper ones: a heap of bodies at rest would sink into the ground with it.
inline constexpr uint16_t AnchorFriction = 0x100;
} // namespace MaterialFlag

// Made by Physics::createMaterial; freed by release() (the layer keeps it
// alive until no shape uses it).
class Material
{
public:
    virtual void release() = 0;

    virtual void setStaticFriction(float value) = 0;
    virtual float staticFriction() const = 0;
    virtual void setDynamicFriction(float value) = 0;
    virtual float dynamicFriction() const = 0;
    virtual void setRestitution(float value) = 0;
    virtual float restitution() const = 0;
    virtual void setFrictionCombineMode(CombineMode mode) = 0;
    virtual CombineMode frictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(CombineMode mode) = 0;
    virtual CombineMode restitutionCombineMode() const = 0;
    virtual void setFlag(uint16_t flag, bool on) = 0;
    virtual uint16_t flags() const = 0;

protected:
    virtual ~Material() = default;
};

// The coefficient two materials give a contact.
float combineCoefficients(float a, CombineMode modeA, float b, CombineMode modeB);

} // namespace platform::physics
