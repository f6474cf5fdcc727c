#include "QMBipedBehaviours/Balance/BodySectionLogic.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

void chooseBraces(const BraceChooserFeedbackInputs& in, float totalMass, BraceChooserOutputs& out)
{
    uint32_t n = 0;
    if (in.braceStatesImportance[1] != 0.0f)
        n = 2;
    else if (in.braceStatesImportance[0] != 0.0f)
        n = 1;
    else
        return;

    float limbsMass = 0.0f;
    QMP::Vector3 weightedOffset(0.0f, 0.0f, 0.0f);
    for (uint32_t j = 0; j < n; ++j)
    {
        limbsMass += in.braceStates[j].limbMass;
        weightedOffset = weightedOffset + in.braceStates[j].offsetRotation * in.braceStates[j].limbMass;
    }
    // A limb on its brace line scores infinitely high and is always chosen;
    // the scores are compared, never stored, so the infinities (and the not-
    // a-number of a limb on its line with no offset overall, which is not
    // chosen) go no further.
    float scores[2] = {};
    float best = -1.0f;
    for (uint32_t j = 0; j < n; ++j)
    {
        scores[j] = weightedOffset.magnitude() / (totalMass - limbsMass) / in.braceStates[j].offsetRotation.magnitude()
                    + 1.0f;
        if (scores[j] > best)
            best = scores[j];
    }
    const float bar = 0.4f * best;
    for (uint32_t j = 0; j < n; ++j)
    {
        out.braceSelected[j] = bar <= scores[j];
        out.braceSelectedImportance[j] = 1.0f;
    }
}

void BraceChooser::update(float, KR::InstanceDebugInterface*)
{
    const SR::Module* section = m_owner;
    const MyNetworkData& network = *static_cast<const MyNetwork*>(section->getOwner())->data();
    chooseBraces(*block<kBlockFeedbackInputs>(), network.totalMass, *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
