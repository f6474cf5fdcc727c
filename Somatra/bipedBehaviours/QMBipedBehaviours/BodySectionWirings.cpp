/*
 * Connects body section junctions to value and importance pairs held in module blocks, then
 * combines those junctions into the fields a section works with. The buildJunctions methods gather
 * field addresses in Edges and pass them to build, which makes a junction in m_store; the combine
 * methods later read through m_junctions. Building has to come first, and the blocks must stay in
 * place while the junctions are in use. Upper and lower body share buildOwnSources and differ in
 * the limbs they listen to, while the brace chooser takes its states from its owning section.
 */
#include "QMBipedBehaviours/Modules.h"

#include <algorithm>

namespace QMBipedBehaviours {

// Summed support can leave the unit range, so only the value is clamped: a sum of 1.3 is stored as
// 1.0. The importance is kept just as combineSum returns it.
void mergeSupportAmount(const SR::Junction& junction, float& value, float& importance)
{
    importance = junction.combineSum(&value);
    value = std::clamp(value, 0.0f, 1.0f);
}

void makeSpinDirectionUnit(QMP::Vector3& direction)
{
    const float length = direction.magnitude();
    // The negated comparison also catches a NaN length. Zero and denormal lengths take the x axis
    // as well, which keeps the reciprocal below from overflowing.
    if (!(length >= 1.1754944e-38f))
        direction = QMP::Vector3(1.0f, 0.0f, 0.0f);
    else
        direction = direction * (1.0f / length);
}

void BodySectionWiring::build(Junction j, const Edges& edges)
{
    // With no edges the slot in m_junctions stays null. The combine methods take that as "no
    // sources" and leave the target field and its importance as they were.
    if (edges.count == 0)
        return;
    m_junctions[j] = m_store.make(edges.count);
    for (uint32_t i = 0; i < edges.count; ++i)
        m_junctions[j]->setEdge(i, edges.values[i], edges.importances[i]);
}

void BodySectionWiring::buildOwnSources(SR::Module* module)
{
    BodySection* section = static_cast<BodySection*>(module);
    const BodySectionFeedbackInputs* fb = section->block<kBlockFeedbackInputs>();
    const BodySectionOutputs* out = section->block<kBlockOutputs>();
    // These two fields are filled by combineFeedbackInputs, so that has to run before
    // combineFeedbackOutputs takes the largest of them as the section's support amount.
    Edges support;
    support.add(&fb->limbSupportAmount, &fb->limbSupportAmountImportance);
    support.add(&fb->spineSupportAmount, &fb->spineSupportAmountImportance);
    build(feedbackSupportAmount, support);
    Edges rotation;
    // The source lies in the same output block that combineOutputs writes. This works because
    // combineOutputs merges outCombinedRotationRequest before outRotationRequest, so the edge sees
    // the current value and not the previous step's.
    rotation.add(&out->combinedRotationRequest, &out->combinedRotationRequestImportance);
    // The free-fall management's section rotation joins as the second, higher
    // priority edge once its outputs are laid out.
    build(outRotationRequest, rotation);
}

void UpperBodyWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    const MyNetwork* root = static_cast<const MyNetwork*>(owner);
    buildOwnSources(module);
    Edges contact;
    for (int32_t i = 0; i < 2; ++i)
    {
        // Only the address is taken here; the flag itself is read when the junction is combined.
        // The arms' feedback output blocks must therefore exist before this runs.
        const ArmFeedbackOutputs* arm = root->arms(i)->block<kBlockFeedbackOutputs>();
        contact.add(&arm->inContact, &arm->inContactImportance);
    }
    // The head's and the spine's contact flags join once their feedback
    // outputs are laid out, and so do the sources of the other junctions
    // (grab, head, the arms' brace, support, reach-for-world and spin, the
    // spine, the cores and the free-fall management).
    build(inContact, contact);
}

void LowerBodyWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    const MyNetwork* root = static_cast<const MyNetwork*>(owner);
    // Read by combineOutputs for outSpineRotationRequest. UpperBodyWiring does not set it and so
    // runs with the member's initial mode.
    m_spineRotationMode = CombineMode::priority;
    buildOwnSources(module);
    Edges contact;
    for (int32_t i = 0; i < 2; ++i)
    {
        const LegFeedbackOutputs* leg = root->legs(i)->block<kBlockFeedbackOutputs>();
        contact.add(&leg->supported, &leg->supportedImportance);
    }
    // The spine's contact flag joins once its feedback outputs are laid out,
    // like the sources of the other junctions (the legs' brace, support and
    // spin, the spine, the cores, the body frame, the grab and the free-fall
    // management).
    build(inContact, contact);
}

void BodySectionWiring::combineInputs(SR::Module* module)
{
    BodySectionInputs& in = *static_cast<BodySection*>(module)->block<kBlockInputs>();
    if (const SR::Junction* j = m_junctions[inRotationRequest])
        combineJunction(*j, CombineMode::directInput, in.rotationRequest, in.rotationRequestImportance);
    if (const SR::Junction* j = m_junctions[inTranslationRequest])
        combineJunction(*j, CombineMode::directInput, in.translationRequest, in.translationRequestImportance);
}

void BodySectionWiring::combineFeedbackInputs(SR::Module* module)
{
    BodySectionFeedbackInputs& fb = *static_cast<BodySection*>(module)->block<kBlockFeedbackInputs>();
    // The generic value parameter lets one lambda serve vectors, amounts and flags. A null
    // junction leaves both fields untouched, so a value the module wrote itself survives.
    const auto merge = [this](Junction j, CombineMode mode, auto& value, float& importance) {
        if (m_junctions[j])
            combineJunction(*m_junctions[j], mode, value, importance);
    };
    merge(limbRotationRequest, CombineMode::average, fb.limbRotationRequest, fb.limbRotationRequestImportance);
    merge(limbTranslationRequest, CombineMode::average, fb.limbTranslationRequest,
          fb.limbTranslationRequestImportance);
    merge(spineRotationRequest, CombineMode::directInput, fb.spineRotationRequest,
          fb.spineRotationRequestImportance);
    merge(spineTranslationRequest, CombineMode::directInput, fb.spineTranslationRequest,
          fb.spineTranslationRequestImportance);
    merge(spineSupportAmount, CombineMode::directInput, fb.spineSupportAmount, fb.spineSupportAmountImportance);
    // Kept out of the merge lambda because limb support adds up instead of being averaged: two
    // limbs that sum to 1.0 count as full support.
    if (m_junctions[limbSupportAmount])
        mergeSupportAmount(*m_junctions[limbSupportAmount], fb.limbSupportAmount, fb.limbSupportAmountImportance);
    merge(inContact, CombineMode::anyTrue, fb.inContact, fb.inContactImportance);
    // Adding k to braceState0 needs the two brace junctions to be neighbours in the Junction
    // enumeration.
    for (uint32_t k = 0; k < 2; ++k)
        if (const SR::Junction* j = m_junctions[braceState0 + k])
            fb.braceStatesImportance[k] = j->combineDirectInput(&fb.braceStates[k]);
    merge(braceEndCentre, CombineMode::average, fb.braceEndCentre, fb.braceEndCentreImportance);
    merge(sharedSpinDirection, CombineMode::average, fb.sharedSpinDirection, fb.sharedSpinDirectionImportance);
    // Unit length even when no limb spins: the spin modules read a direction.
    makeSpinDirectionUnit(fb.sharedSpinDirection);
}

void BodySectionWiring::combineOutputs(SR::Module* module)
{
    BodySectionOutputs& out = *static_cast<BodySection*>(module)->block<kBlockOutputs>();
    const auto merge = [this](Junction j, CombineMode mode, auto& value, float& importance) {
        if (m_junctions[j])
            combineJunction(*m_junctions[j], mode, value, importance);
    };
    merge(outSpineTranslationRequest, CombineMode::directInput, out.spineTranslationRequest,
          out.spineTranslationRequestImportance);
    merge(outTranslationRequest, CombineMode::average, out.translationRequest, out.translationRequestImportance);
    // Must stay ahead of outRotationRequest below, whose edge reads this combined request.
    merge(outCombinedRotationRequest, CombineMode::average, out.combinedRotationRequest,
          out.combinedRotationRequestImportance);
    merge(outSpineRotationRequest, m_spineRotationMode, out.spineRotationRequest,
          out.spineRotationRequestImportance);
    merge(outUpDirection, CombineMode::directInput, out.upDirection, out.upDirectionImportance);
    merge(outRotationRequest, CombineMode::priority, out.rotationRequest, out.rotationRequestImportance);
}

void BodySectionWiring::combineFeedbackOutputs(SR::Module* module)
{
    BodySectionFeedbackOutputs& out = *static_cast<BodySection*>(module)->block<kBlockFeedbackOutputs>();
    if (m_junctions[feedbackSupportAmount])
        combineJunction(*m_junctions[feedbackSupportAmount], CombineMode::largestValue, out.supportAmount,
                        out.supportAmountImportance);
}

void BraceChooserWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const BodySectionFeedbackInputs* section = static_cast<BodySection*>(owner)->block<kBlockFeedbackInputs>();
    for (uint32_t k = 0; k < 2; ++k)
    {
        // Both junctions are made unconditionally with a single edge, which is why
        // combineFeedbackInputs can use them without a null test, provided this has run.
        m_braceStates[k] = m_store.make(1);
        m_braceStates[k]->setEdge(0, &section->braceStates[k], &section->braceStatesImportance[k]);
    }
}

void BraceChooserWiring::combineFeedbackInputs(SR::Module* module)
{
    BraceChooserFeedbackInputs& fb = *static_cast<BraceChooser*>(module)->block<kBlockFeedbackInputs>();
    for (uint32_t k = 0; k < 2; ++k)
        fb.braceStatesImportance[k] = m_braceStates[k]->combineDirectInput(&fb.braceStates[k]);
}

} // namespace QMBipedBehaviours
