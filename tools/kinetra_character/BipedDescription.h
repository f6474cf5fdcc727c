#pragma once

// The readable description of a character (a biped, or a one-bone object):
// its joints with names, parents and offsets, its physical parts with shape,
// size, density and material, the physical joints between them with limits
// and drives, its limbs and its character-controller capsule. SCHEMA.md
// beside this file lists every key. Reading is strict: a fault refuses the
// whole description with the file, the JSON path and the reason.

#include "CharacterMath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KinetraTools {

enum class BipedShapeKind : uint32_t
{
    Sphere = 0,
    Box = 1,
    Capsule = 2,
};

struct BipedJoint
{
    std::string name;
    int32_t parent = -1;               // index into BipedDescription::joints; -1 for the root
    CharacterMath::Vec3 offset;        // from the parent, in the parent's frame (metres, after scaling)
    CharacterMath::Quat rotation;      // bind rotation relative to the parent
};

struct BipedMaterial
{
    std::string name;
    double staticFriction = 0.8;
    double dynamicFriction = 0.7;
    double restitution = 0.1;
    // Sticking contacts keep the point friction first held (soles: a foot
    // pressed into the ground by its drives does not creep). Off elsewhere:
    // kept points let a body lying in a heap sink.
    bool strongFriction = false;
};

// One physical part, on one joint: its shape in the joint's frame.
struct BipedPart
{
    int32_t joint = 0;
    BipedShapeKind shape = BipedShapeKind::Capsule;
    double radius = 0;                      // sphere, capsule
    double height = 0;                      // capsule cylinder, full height
    CharacterMath::Vec3 halfExtents;        // box
    CharacterMath::Vec3 centre;             // in the joint's frame
    CharacterMath::Vec3 axis{0, 1, 0};      // capsule axis in the joint's frame
    double density = 1000;                  // kg/m^3
    int32_t material = 0;
    double mass = 0;                        // density x volume, kg

    double volume() const;
};

// The physical joint that attaches a part to the part of its nearest
// ancestor joint.
struct BipedPhysicalJoint
{
    int32_t childPart = 0;
    int32_t parentPart = 0;
    bool limited = true;
    double twistLow = 0, twistHigh = 0; // radians, about the bone
    double swing1 = 0, swing2 = 0;      // radians, cone half angles
    double stiffness = 0;
    double damping = 0;
};

enum class BipedLimbType : uint32_t
{
    Arm = 0,
    Head = 1,
    Leg = 2,
    Spine = 3,
};

struct BipedLimb
{
    BipedLimbType type = BipedLimbType::Arm;
    int32_t root = 0; // joint indices
    int32_t end = 0;
    std::string side; // "left", "right" or "centre"
    // Joint index -> rotation relative to the bind rotation.
    std::map<int32_t, CharacterMath::Quat> defaultPose, curledPose, extendedPose;
};

struct BipedController
{
    double height = 0, radius = 0, skinWidth = 0.001, stepHeight = 0, maxPushForce = 5, maxSlopeAngle = 45;
};

// A read description, resolved: joints in depth-first order (parents before
// children, children in the order the description lists them), names unique,
// every length scaled to the wanted height.
struct BipedDescription
{
    std::string name;
    double height = 0;
    uint32_t idBase = 100;
    std::vector<BipedJoint> joints;
    int32_t trajectory = 0;
    int32_t root = 0;
    std::vector<BipedMaterial> materials;
    std::vector<BipedPart> parts; // in joint order
    std::vector<BipedPhysicalJoint> physicalJoints;
    std::vector<BipedLimb> limbs;
    bool hasController = false;
    BipedController controller;

    int32_t findJoint(const std::string& jointName) const;
    // Bind-pose transforms in the character's frame (the trajectory joint's).
    void bindWorld(std::vector<CharacterMath::Vec3>& outPositions, std::vector<CharacterMath::Quat>& outRotations) const;
};

// Reads a description. `fileName` only names the file in messages. False with
// "FILE: $.json.path: reason" on the first fault; `out` is then left empty.
bool readBipedDescription(const std::string& json, const std::string& fileName, BipedDescription& out,
                          std::string& outError);

} // namespace KinetraTools
