/*
 * Turns fixed tables of part names into rig part indices. Initialise does every name lookup and
 * stores the results by group and entry; the getters then read those results or the tables and
 * never touch the rig definition again, so another rig needs another Initialise.
 */
#include "PhysicsRigCollisionChecker.h"

#include "PhysicsLayer/PhysicsRigDef.h"

namespace {

const char* const kHeadNames[] = {"neck", "head"};
const char* const kTrunkNames[] = {"Hip",         "spine_low",   "spine_mid", "spine_hi",
                                   "lf_clavicle", "rt_clavicle", "rt_upArm",  "lf_upArm"};
const char* const kLeftHandNames[] = {"lf_hand"};
const char* const kRightHandNames[] = {"rt_hand"};
const char* const kLeftLegNames[] = {"lf_knee", "lf_upLeg"};
const char* const kRightLegNames[] = {"rt_knee", "rt_upLeg"};
const char* const kLeftFootNames[] = {"lf_ankle"};
const char* const kRightFootNames[] = {"rt_ankle"};

struct GroupNames {
    const char* const* names;
    int32_t count;
};

template <int32_t N>
constexpr GroupNames Names(const char* const (&names)[N])
{
    return {names, N};
}

// Indexed by Group value, so the order here must be the enum's.
constexpr GroupNames kGroups[PhysicsRigCollisionChecker::kNumGroups] = {
    Names(kHeadNames),    Names(kTrunkNames),    Names(kLeftHandNames), Names(kRightHandNames),
    Names(kLeftLegNames), Names(kRightLegNames), Names(kLeftFootNames), Names(kRightFootNames)};

} // namespace

void PhysicsRigCollisionChecker::Initialise(const KR::PhysicsRigDef* rigDef)
{
    for (int32_t g = 0; g < kNumGroups; ++g) {
        // The whole row is reset because most groups name fewer than eight parts: kHead fills
        // entries 0 and 1, and 2 to 7 stay kNoPart.
        for (int32_t i = 0; i < kMaxGroupParts; ++i)
            m_parts[g][i] = kNoPart;
        for (int32_t i = 0; i < kGroups[g].count; ++i)
            m_parts[g][i] = rigDef ? rigDef->getPartIndexFromName(kGroups[g].names[i], false) : kNoPart;
    }
    // The 2 and 8 here are the lengths of the head and trunk tables. Missing parts keep their
    // place: without "neck" entry 0 is -1, "head" is still entry 1 and "Hip" entry 2.
    for (int32_t i = 0; i < 2; ++i)
        m_headAndTrunk[i] = m_parts[kHead][i];
    for (int32_t i = 0; i < 8; ++i)
        m_headAndTrunk[2 + i] = m_parts[kTrunk][i];
}

int32_t PhysicsRigCollisionChecker::GetGroupSize(Group group) const
{
    return group >= 0 && group < kNumGroups ? kGroups[group].count : 0;
}

int32_t PhysicsRigCollisionChecker::GetPart(Group group, int32_t index) const
{
    if (index < 0 || index >= GetGroupSize(group))
        return kNoPart;
    return m_parts[group][index];
}

const char* const* PhysicsRigCollisionChecker::GetGroupPartNames(Group group)
{
    return group >= 0 && group < kNumGroups ? kGroups[group].names : nullptr;
}
