/*
 * Splits one body section's motion requests between its limbs and its spine, in the same way for
 * rotations and translations. On update each core reads its own input and feedback-input blocks,
 * fetches the support amounts from the section that owns it, and hands everything to one shared
 * template that fills three request and importance pairs. On feedback the spine's request is
 * passed on with its importance, and the support amounts play no part.
 */
#include "QMBipedBehaviours/Balance/CoreBlocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"

#include <algorithm>

namespace QMBipedBehaviours {

namespace {

template <class Request>
void distribute(const Request& limbs, float limbsImportance, const Request& spine, float spineImportance,
                const CoreDistribution& d, Request& fromSpine, Request& forLimbs, Request& forSpine,
                float& fromSpineImportance, float& forLimbsImportance, float& forSpineImportance)
{
    const float a = d.limbSupportAmount;
    const float b = d.spineSupportAmount;
    fromSpine = spine;
    fromSpineImportance = spineImportance;
    forLimbs = limbs;
    forLimbsImportance = limbsImportance * std::max(a, 1.0f - b);
    forSpine = limbs;
    forSpineImportance = limbsImportance * std::max(b, 1.0f - a);
}

// The owning section's support amounts, once its feedback-input record
// names them; until then the limbs' request goes to both in full.
template <class T>
CoreDistribution distributionFrom(const T* record)
{
    // Both amounts start at 0, which makes each weight max(0, 1 - 0) = 1.
    CoreDistribution d;
    // The test depends on T, so a record type lacking either field drops the read instead of
    // failing to compile.
    if constexpr (requires(const T& t) {
                      t.limbSupportAmount;
                      t.spineSupportAmount;
                  })
    {
        if (record)
        {
            d.limbSupportAmount = record->limbSupportAmount;
            d.spineSupportAmount = record->spineSupportAmount;
        }
    }
    return d;
}

// A null section, block set or record ends in the same default distribution. The cast relies on
// Record being looked up with the same block index that getBlock is given, so change the two
// together.
CoreDistribution sectionDistribution(SR::Module* section)
{
    ModuleBlocks* blocks = section ? blocksOf(section) : nullptr;
    using Record = BlockRecord<BodySection, kBlockFeedbackInputs>::type;
    return distributionFrom(blocks ? static_cast<const Record*>(blocks->getBlock(kBlockFeedbackInputs)) : nullptr);
}

} // namespace

void updateRotateCore(const RotateCoreInputs& in, const RotateCoreFeedbackInputs& fb, const CoreDistribution& d,
                      RotateCoreOutputs& out)
{
    distribute(in.rotationRequest, in.rotationRequestImportance, fb.spineRotationRequest,
               fb.spineRotationRequestImportance, d, out.rotationRequest, out.rotationRequestForLimbs,
               out.rotationRequestForSpine, out.rotationRequestImportance, out.rotationRequestForLimbsImportance,
               out.rotationRequestForSpineImportance);
}

void updatePositionCore(const PositionCoreInputs& in, const PositionCoreFeedbackInputs& fb,
                        const CoreDistribution& d, PositionCoreOutputs& out)
{
    distribute(in.translationRequest, in.translationRequestImportance, fb.spineTranslationRequest,
               fb.spineTranslationRequestImportance, d, out.translationRequest, out.translationRequestForLimbs,
               out.translationRequestForSpine, out.translationRequestImportance,
               out.translationRequestForLimbsImportance, out.translationRequestForSpineImportance);
}

void feedbackRotateCore(const RotateCoreFeedbackInputs& fb, RotateCoreFeedbackOutputs& out)
{
    out.rotationRequest = fb.spineRotationRequest;
    out.rotationRequestImportance = fb.spineRotationRequestImportance;
}

void feedbackPositionCore(const PositionCoreFeedbackInputs& fb, PositionCoreFeedbackOutputs& out)
{
    out.translationRequest = fb.spineTranslationRequest;
    out.translationRequestImportance = fb.spineTranslationRequestImportance;
}

void RotateCore::update(float, KR::InstanceDebugInterface*)
{
    updateRotateCore(*block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), sectionDistribution(m_owner),
                     *block<kBlockOutputs>());
}
void RotateCore::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackRotateCore(*block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}
void PositionCore::update(float, KR::InstanceDebugInterface*)
{
    updatePositionCore(*block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), sectionDistribution(m_owner),
                       *block<kBlockOutputs>());
}
void PositionCore::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackPositionCore(*block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
