/*
 * Matches rig joints to the joints or nodes of a model by name once, then copies poses across by
 * index. Both Create overloads reduce their source to a list of joint names and end in
 * CreateFromNames, which fills one entry per rig joint. Apply looks at the instance it is given to
 * choose between the skeleton and the node path, and the position of an entry doubles as the
 * position in the pose arrays.
 */
#include "GameRenderJointMapping.h"

#include "AnimNetworkInstance.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "TavDebug.h"

#include <vector>

GameRenderJointMapping* GameRenderJointMapping::Create(const AnimNetworkInstance* network,
                                                       [[maybe_unused]] Tav3dDatabase* asset, Tav3dInstance* instance)
{
    if (!network || !network->GetRig()) {
        TavDebug::Printf("joint mapping: the animation network has no rig");
        return nullptr;
    }
    return Create(network->GetRig(), asset, instance);
}

GameRenderJointMapping* GameRenderJointMapping::Create(const KR::AnimRigDef* rig, [[maybe_unused]] Tav3dDatabase* asset,
                                                       Tav3dInstance* instance)
{
    // Names are only gathered here; the mapping keeps the rig's own text.
    const std::vector<const char*> names = AnimNetworkInstance::RigJointNames(rig);
    if (names.empty()) {
        TavDebug::Printf("joint mapping: the rig has no joints or no joint names");
        return nullptr;
    }
    return CreateFromNames(names, instance);
}

// Entries are made for unmatched names too, because dropping one would shift every later joint
// against the pose.
GameRenderJointMapping* GameRenderJointMapping::CreateFromNames(std::span<const char* const> jointNames,
                                                                Tav3dInstance* instance)
{
    if (jointNames.empty()) {
        TavDebug::Printf("joint mapping: no rig joints");
        return nullptr;
    }
    if (!instance) {
        TavDebug::Printf("joint mapping: no model instance");
        return nullptr;
    }
    // A null skeleton selects matching by node. The choice is not recorded in the mapping: Apply
    // tests its own instance again, so both instances should be of the same kind.
    const Tav3dSkeletonInstance* skeleton = instance->skeletonInstance;
    auto* mapping = new GameRenderJointMapping;
    mapping->count = static_cast<int32_t>(jointNames.size());
    mapping->entries = std::make_unique<Entry[]>(jointNames.size());
    bool anyNode = false;
    for (size_t i = 0; i < jointNames.size(); ++i) {
        Entry& entry = mapping->entries[i];
        entry.jointName = jointNames[i];
        if (skeleton) {
            // A joint without a name keeps index -1 and is passed over when posing.
            entry.boneIndex = entry.jointName ? skeleton->FindJoint(entry.jointName) : -1;
        } else if (const Tav3dSubInstance* node = entry.jointName ? instance->FindSubScene(entry.jointName) : nullptr) {
            // Pointer difference turns the node into its position in the array. An index, unlike
            // the pointer, can be used on another instance of the same model.
            entry.nodeIndex = static_cast<int32_t>(node - instance->allSubInstances.data());
            anyNode = true;
        }
    }
    // With a skeleton, a mapping is returned even if no name matched; Apply then moves no joint.
    if (!skeleton && !anyNode) {
        TavDebug::Printf("joint mapping: the model instance has no skeleton and no node of a rig joint's name");
        delete mapping;
        return nullptr;
    }
    return mapping;
}

void GameRenderJointMapping::Destroy(GameRenderJointMapping* mapping)
{
    delete mapping;
}

void GameRenderJointMapping::Apply(const GameRenderJointMapping* mapping, Tav3dInstance* instance,
                                   const GameRenderJointPose& pose)
{
    if (!mapping || !instance)
        return;
    if (!instance->skeletonInstance) {
        ApplyToNodes(*mapping, *instance, pose);
        return;
    }
    Tav3dSkeletonInstance& skeleton = *instance->skeletonInstance;
    const int32_t jointCount = static_cast<int32_t>(skeleton.joints.size());
    // If either array is missing the pose counts as empty. Otherwise the shorter side sets the
    // limit: 30 entries against 25 posed joints copy 25.
    const int32_t posed = pose.translations && pose.rotations ? static_cast<int32_t>(pose.count) : 0;
    const int32_t count = mapping->count < posed ? mapping->count : posed;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bone = mapping->entries[static_cast<size_t>(i)].boneIndex;
        if (bone < 0 || bone >= jointCount)
            continue;
        Tav3dJointInstance& joint = skeleton.joints[static_cast<size_t>(bone)];
        // Four floats per joint, so rig joint 3 starts at float 12 in both arrays.
        const float* rotation = pose.rotations + 4 * i;
        const float* translation = pose.translations + 4 * i;
        for (int c = 0; c < 4; ++c) {
            joint.rotation[c] = rotation[c];
            joint.translation[c] = translation[c];
        }
        // Added with OR so that the joint's other flag bits survive.
        joint.flags |= kLocalTransformSet;
    }
    // Runs even when no joint was copied, so local changes made to the skeleton beforehand, such
    // as the face pose, still reach the world transforms.
    skeleton.UpdateWorldTransforms();
}

void GameRenderJointMapping::ApplyToNodes(const GameRenderJointMapping& mapping, Tav3dInstance& instance,
                                          const GameRenderJointPose& pose)
{
    const int32_t nodeCount = static_cast<int32_t>(instance.allSubInstances.size());
    const int32_t posed = pose.translations && pose.rotations ? static_cast<int32_t>(pose.count) : 0;
    const int32_t count = mapping.count < posed ? mapping.count : posed;
    // Tracks whether any node was written, so that an empty pose or a mapping without usable nodes
    // costs no transform update.
    bool moved = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = mapping.entries[static_cast<size_t>(i)].nodeIndex;
        if (index < 0 || index >= nodeCount)
            continue;
        Tav3dSubInstance& node = instance.allSubInstances[static_cast<size_t>(index)];
        const float* rotation = pose.rotations + 4 * i;
        const float* translation = pose.translations + 4 * i;
        // Nodes take x, y and z; the fourth float of the translation is left out here, while
        // skeleton joints take all four.
        for (int c = 0; c < 3; ++c)
            node.translation[c] = translation[c];
        for (int c = 0; c < 4; ++c)
            node.rotation[c] = rotation[c];
        moved = true;
    }
    if (moved)
        instance.UpdateSubInstanceTransforms();
}

void GameRenderJointMapping::Apply(const GameRenderJointMapping* mapping, Tav3dInstance* instance,
                                   const AnimNetworkInstance& network)
{
    // The pose borrows the network's arrays for the length of this call and copies nothing itself.
    GameRenderJointPose pose;
    pose.translations = network.GetLocalPositions();
    pose.rotations = network.GetLocalOrientations();
    pose.count = network.GetBoneCount();
    Apply(mapping, instance, pose);
}

int32_t GameRenderJointMapping::FindBone(const GameRenderJointMapping* mapping, int32_t boneIndex)
{
    // Negative indices are turned away because unmatched entries hold -1 and would otherwise be
    // found. If two rig joints share a skeleton joint this returns the first, although Apply lets
    // the last one win.
    if (!mapping || boneIndex < 0)
        return -1;
    for (int32_t i = 0; i < mapping->count; ++i)
        if (mapping->entries[static_cast<size_t>(i)].boneIndex == boneIndex)
            return i;
    return -1;
}
