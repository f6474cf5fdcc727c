/*
 * Connects the individual behaviours to the engine: it creates and owns their definitions, exposes
 * attributes as plain parameter arrays, and turns animation input into limb end transforms. Array
 * lengths can be checked against a table of per-behaviour needs, so that an update does not read
 * past the end of an array. That table and the definition slots share one order, and a behaviour
 * ID is the position in it plus one.
 */
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "KR/AttribDataTypes.h"
#include "SR/AttribDataBehaviour.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"

#include <algorithm>
#include <iterator>

namespace QMBipedBehaviours {

namespace {
// Indexed by behaviour ID minus one, so the order matters: ID 1 finds the Animate entry and ID 25
// the Writhe entry. A behaviour inserted here must take the same position in the
// BipedBehaviourDefs constructor, or lengths would be checked against another behaviour's needs.
constexpr BehaviourParamNeeds kNeeds[] = {
    AnimateBehaviourData::kParamNeeds,
    ArmsBraceBehaviourData::kParamNeeds,
    ArmsPlacementBehaviourData::kParamNeeds,
    ArmsWindmillBehaviourData::kParamNeeds,
    BalanceBehaviourData::kParamNeeds,
    BalancePoserBehaviourData::kParamNeeds,
    CharacteristicsBehaviourData::kParamNeeds,
    SomatraRagdollBehaviourData::kParamNeeds,
    EyesBehaviourData::kParamNeeds,
    FreeFallBehaviourData::kParamNeeds,
    HazardAwarenessBehaviourData::kParamNeeds,
    HeadAvoidBehaviourData::kParamNeeds,
    HeadDodgeBehaviourData::kParamNeeds,
    HoldBehaviourData::kParamNeeds,
    HoldActionBehaviourData::kParamNeeds,
    IdleAwakeBehaviourData::kParamNeeds,
    LegsPedalBehaviourData::kParamNeeds,
    LookBehaviourData::kParamNeeds,
    ObserveBehaviourData::kParamNeeds,
    ProtectBehaviourData::kParamNeeds,
    ReachForBodyBehaviourData::kParamNeeds,
    ReachForWorldBehaviourData::kParamNeeds,
    ShieldBehaviourData::kParamNeeds,
    ShieldActionBehaviourData::kParamNeeds,
    WritheBehaviourData::kParamNeeds,
};
} // namespace

namespace {
// Either table may be null, which leaves that half of the view at null with count 0. Nothing is
// copied: the view points at the tables' own values and must not outlive them.
BehaviourParamArrays arraysOf(const KR::AttribDataArray* ints, const KR::AttribDataArray* floats)
{
    BehaviourParamArrays arrays;
    if (ints)
    {
        arrays.ints = ints->values<int32_t>();
        // The count is forced to 0 when there are no values, so a reader that checks the count
        // never follows a null pointer.
        arrays.numInts = arrays.ints ? ints->m_numValues : 0;
    }
    if (floats)
    {
        arrays.floats = floats->values<float>();
        arrays.numFloats = arrays.floats ? floats->m_numValues : 0;
    }
    return arrays;
}
} // namespace

BehaviourParamArrays controlParamArrays(const KR::AttribData* attrib)
{
    // The type ID has to match before the static_cast below, which does no checking itself. A null
    // or differently typed attribute yields an empty view.
    if (!attrib || attrib->m_typeID != SR::kAttribTypeBehaviourState)
        return {};
    const auto* state = static_cast<const SR::AttribDataBehaviourState*>(attrib);
    return arraysOf(state->m_ints, state->m_floats);
}

BehaviourParamArrays messageParamArrays(const KR::AttribData* attrib)
{
    if (!attrib || attrib->m_typeID != SR::kAttribTypeBehaviourParameters)
        return {};
    const auto* params = static_cast<const SR::AttribDataBehaviourParameters*>(attrib);
    return arraysOf(params->getTable(SR::AttribDataBehaviourParameters::kIntDefaults),
                    params->getTable(SR::AttribDataBehaviourParameters::kFloatDefaults));
}

// Limbs that cannot be computed keep whatever transform the pose already held, while the weight is
// written on every call, even without a body or transforms.
void fillPoseFromInput(BodyPoseData& pose, const SR::AnimationInputRecord& input, const SR::Body* body)
{
    const SR::BodyDef* def = body ? body->getDefinition() : nullptr;
    if (def && input.transforms && input.numTransforms > 0)
    {
        uint32_t limbs = def->m_numArms + def->m_numHeads + def->m_numLegs + def->m_numSpines;
        // The smallest of three limits, so neither the definition's limbs nor the pose's array is
        // overrun: counts adding up to 6 with room for only 5 transforms process 5 limbs.
        limbs = std::min({limbs, def->getNumLimbs(), uint32_t(std::size(pose.limbEndTransforms))});
        // The conversion cannot turn a negative count into a huge one, because the condition above
        // admits only counts over 0.
        const uint32_t numTransforms = uint32_t(input.numTransforms);
        for (uint32_t n = 0; n < limbs; ++n)
        {
            const SR::LimbDef* limb = def->getLimbDef(n);
            if (limb && limb->m_rootIndex < numTransforms && limb->m_endIndex < numTransforms)
                limb->computeEndTransform(pose.limbEndTransforms[n], input.transforms);
        }
    }
    pose.poseWeight = input.isConnected ? 1.0f : 0.0f;
}

const BehaviourParamNeeds* getBehaviourParamNeeds(int32_t behaviourID)
{
    // IDs start at 1, so 0 and negative values are rejected before the subtraction can index ahead
    // of the table.
    if (behaviourID < 1 || behaviourID > int32_t(sizeof(kNeeds) / sizeof(kNeeds[0])))
        return nullptr;
    return &kNeeds[behaviourID - 1];
}

// Arrays longer than needed are accepted: a need of 3 passes with 3 or 4 elements and fails with
// 2. An ID outside the table never fits.
bool behaviourParamsFit(int32_t behaviourID, uint32_t numControlInts, uint32_t numControlFloats,
                        uint32_t numMessageInts, uint32_t numMessageFloats)
{
    const BehaviourParamNeeds* needs = getBehaviourParamNeeds(behaviourID);
    return needs && numControlInts >= needs->controlInts && numControlFloats >= needs->controlFloats
           && numMessageInts >= needs->messageInts && numMessageFloats >= needs->messageFloats;
}

// Each slot owns its definition until the destructor deletes it.
BipedBehaviourDefs::BipedBehaviourDefs()
{
    m_defs[0] = new AnimateBehaviourDef();
    m_defs[1] = new ArmsBraceBehaviourDef();
    m_defs[2] = new ArmsPlacementBehaviourDef();
    m_defs[3] = new ArmsWindmillBehaviourDef();
    m_defs[4] = new BalanceBehaviourDef();
    m_defs[5] = new BalancePoserBehaviourDef();
    m_defs[6] = new CharacteristicsBehaviourDef();
    m_defs[7] = new SomatraRagdollBehaviourDef();
    m_defs[8] = new EyesBehaviourDef();
    m_defs[9] = new FreeFallBehaviourDef();
    m_defs[10] = new HazardAwarenessBehaviourDef();
    m_defs[11] = new HeadAvoidBehaviourDef();
    m_defs[12] = new HeadDodgeBehaviourDef();
    m_defs[13] = new HoldBehaviourDef();
    m_defs[14] = new HoldActionBehaviourDef();
    m_defs[15] = new IdleAwakeBehaviourDef();
    m_defs[16] = new LegsPedalBehaviourDef();
    m_defs[17] = new LookBehaviourDef();
    m_defs[18] = new ObserveBehaviourDef();
    m_defs[19] = new ProtectBehaviourDef();
    m_defs[20] = new ReachForBodyBehaviourDef();
    m_defs[21] = new ReachForWorldBehaviourDef();
    m_defs[22] = new ShieldBehaviourDef();
    m_defs[23] = new ShieldActionBehaviourDef();
    m_defs[24] = new WritheBehaviourDef();
}

bool BipedBehaviourDefs::isComplete() const
{
    for (const SR::BehaviourDef* def : m_defs)
        if (!def)
            return false;
    return true;
}

// The index is tested before it is decremented, which lets an unsigned counter end cleanly: three
// slots would be visited as 2, 1, 0. Deleting a null slot does nothing.
BipedBehaviourDefs::~BipedBehaviourDefs()
{
    // Definitions last to first, as they were made first to last.
    for (uint32_t i = kNumBehaviourDefs; i-- > 0;)
        delete m_defs[i];
}

} // namespace QMBipedBehaviours
