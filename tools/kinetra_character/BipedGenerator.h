#pragma once

// Turns a character description into the asset writer's JSON description of
// its assets: the rig, its rig-to-animation maps (the entry list that "asa"
// and "mba" clips read and the table that "nsa" and "qsa" clips read), the
// physics rig definition, the character-controller definition, the behaviour
// body definition (limbs "Arm_0", "Arm_1", "Head_0", "Leg_0", "Leg_1",
// "Spine_0": kind by kind, arms, heads, legs, spines) and a minimal
// network definition whose node 0 holds the rig, the physics rig, the
// controller definition and the anim-to-physics map. The generator never
// lays out bytes; kinetra_asset_writer does.

#include "BipedDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KinetraTools {

// Asset identifiers, from the description's idBase.
struct BipedAssetIds
{
    uint32_t rig = 0;
    uint32_t mapEntries = 0; // the map "asa" and "mba" clips use
    uint32_t mapTable = 0;   // the map "nsa" and "qsa" clips use
    uint32_t physicsRig = 0;
    uint32_t controller = 0;
    uint32_t network = 0;
    uint32_t body = 0; // the behaviour body definition
    // The first identifier the motion library may use for its own assets.
    uint32_t firstFree = 0;
};
BipedAssetIds bipedAssetIds(const BipedDescription& description);

// A part's twist axis in its joint's frame: a capsule's own axis, else the way
// to its joint's first child (up when it has none). Its physical joint twists
// about it and swings it within its cone.
CharacterMath::Vec3 twistAxis(const BipedDescription& description, const BipedPart& part);

// The rig joints that animation channels drive, in channel order: every
// joint but the trajectory joint (the trajectory has a channel of its own in
// a clip), or the one joint of a one-joint rig.
std::vector<int32_t> animatedJoints(const BipedDescription& description);

// One JSON value per asset, in identifier order. False with a reason when the
// character cannot be expressed (more neighbour pairs than collision sets).
bool generateBipedAssets(const BipedDescription& description, std::vector<std::string>& outAssets,
                         std::string& outError);

// {"assets": [...], "clips": [...]} from asset and clip JSON values.
std::string composeDescription(const std::vector<std::string>& assets, const std::vector<std::string>& clips);

} // namespace KinetraTools
