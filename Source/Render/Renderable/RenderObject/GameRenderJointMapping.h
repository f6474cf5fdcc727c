#pragma once

// Connects the animation rig that drives a character to the skeleton of a 3D
// instance that draws it. The two hierarchies are matched by joint name once,
// when the mapping is built; every frame Apply copies the rig's local joint
// transforms onto the matching skeleton joints, with no lookups and no
// allocation. Main thread.
//
// A model without a skeleton (an object built of rigid pieces) is driven
// through its nodes instead: a rig joint moves the node of its name, whose
// local rotation and translation it sets, and the nodes below it follow.
//
// A mapping is valid for one (rig, skeleton) pair: whoever swaps the model of
// a renderable destroys the old mapping and builds a new one.

#include <cstdint>
#include <memory>
#include <span>

class AnimNetworkInstance;
class Tav3dDatabase;
class Tav3dInstance;

namespace KR {
struct AnimRigDef;
}

// Local transforms of a rig's joints, indexed by rig joint: translations
// (x, y, z, w) and rotation quaternions (x, y, z, w), four floats each.
struct GameRenderJointPose {
    const float* translations = nullptr;
    const float* rotations = nullptr;
    // Joints held by both arrays.
    uint32_t count = 0;
};

class GameRenderJointMapping {
public:
    struct Entry {
        // The rig joint's name as its rig's name table holds it (not owned:
        // the table outlives the mapping).
        const char* jointName = nullptr;
        // The skeleton joint of that name, -1 when the skeleton has none.
        int32_t boneIndex = -1;
        // Without a skeleton: the instance's node of that name (its index
        // among the instance's sub-instances), -1 when there is none.
        int32_t nodeIndex = -1;
    };

    // A mapping from the rig of the network's animation set to the
    // instance's skeleton, or to its nodes when it has no skeleton. `asset`
    // is the instance's model, passed on and never read. Null, logged, when
    // the network has no rig, the rig no joints or names, or the instance no
    // skeleton and no node of a rig joint's name. Destroy with Destroy.
    static GameRenderJointMapping* Create(const AnimNetworkInstance* network, Tav3dDatabase* asset,
                                          Tav3dInstance* instance);
    static GameRenderJointMapping* Create(const KR::AnimRigDef* rig, Tav3dDatabase* asset, Tav3dInstance* instance);
    // The same from the rig's joint names, in rig joint order (the names
    // must outlive the mapping). Null for no names, no instance, or no
    // skeleton and no node of any of the names.
    static GameRenderJointMapping* CreateFromNames(std::span<const char* const> jointNames,
                                                   Tav3dInstance* instance);
    // Null is ignored.
    static void Destroy(GameRenderJointMapping* mapping);

    // Writes the pose into the instance's skeleton (local rotation and
    // translation of every mapped joint, local-transform flag set, scale
    // untouched) in rig joint order, so of two rig joints naming one
    // skeleton joint the later wins; then recomputes the world transforms.
    // Entries whose bone index lies outside the skeleton (a mapping left
    // from another model) and rig joints beyond the pose are skipped.
    // Without a skeleton the mapped nodes take the local rotation and
    // translation (scale untouched), and the instance's node transforms are
    // recomputed; a node index outside the instance is skipped.
    static void Apply(const GameRenderJointMapping* mapping, Tav3dInstance* instance, const GameRenderJointPose& pose);
    // The pose the network computed last (its local transforms).
    static void Apply(const GameRenderJointMapping* mapping, Tav3dInstance* instance,
                      const AnimNetworkInstance& network);
    // The first rig joint whose entry holds that skeleton joint index, or -1
    // (also for -1 itself and for no mapping).
    static int32_t FindBone(const GameRenderJointMapping* mapping, int32_t boneIndex);

    // Bit of a skeleton joint's flags that marks its local transform as set.
    static constexpr int32_t kLocalTransformSet = 0x2;

    // One entry per rig joint, entry i for rig joint i.
    int32_t count = 0;
    std::unique_ptr<Entry[]> entries;

private:
    static void ApplyToNodes(const GameRenderJointMapping& mapping, Tav3dInstance& instance,
                             const GameRenderJointPose& pose);
};
