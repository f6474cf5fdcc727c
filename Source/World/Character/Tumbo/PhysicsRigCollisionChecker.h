#pragma once

// PhysicsRigCollisionChecker: the player character's physics-rig part
// indices grouped by body region, looked up once by exact part name. A part
// the rig lacks stays -1 (the generated biped has no "neck", "spine_mid",
// "lf_clavicle" or "rt_clavicle"); users skip those entries.

#include <cstdint>

namespace KR {
struct PhysicsRigDef;
}

class PhysicsRigCollisionChecker {
public:
    enum Group : int32_t {
        kHead = 0,   // "neck", "head"
        kTrunk,      // "Hip", "spine_low", "spine_mid", "spine_hi", "lf_clavicle", "rt_clavicle", "rt_upArm", "lf_upArm"
        kLeftHand,   // "lf_hand"
        kRightHand,  // "rt_hand"
        kLeftLeg,    // "lf_knee", "lf_upLeg"
        kRightLeg,   // "rt_knee", "rt_upLeg"
        kLeftFoot,   // "lf_ankle"
        kRightFoot,  // "rt_ankle"
        kNumGroups
    };
    static constexpr int32_t kMaxGroupParts = 8;
    static constexpr int32_t kNoPart = -1;
    static constexpr float kDefaultTolerance = 0.05f;

    // Every part -1 until Initialise.
    PhysicsRigCollisionChecker() { Initialise(nullptr); }

    // Fills every group from the rig definition (null: every part -1).
    void Initialise(const KR::PhysicsRigDef* rigDef);

    int32_t GetGroupSize(Group group) const;
    // The part index of entry `index` of the group; -1 when the rig lacks
    // the part or the entry is out of range.
    int32_t GetPart(Group group, int32_t index) const;
    // The part names of a group, in entry order (GetGroupSize of them).
    static const char* const* GetGroupPartNames(Group group);
    // The ten head and trunk parts again, head first.
    const int32_t* GetHeadAndTrunkParts() const { return m_headAndTrunk; }

    float GetTolerance(int32_t which) const { return m_tolerances[which == 0 ? 0 : 1]; }

private:
    int32_t m_parts[kNumGroups][kMaxGroupParts] = {};
    float m_tolerances[2] = {kDefaultTolerance, kDefaultTolerance};
    int32_t m_headAndTrunk[10] = {};
};
