/*
 * Connects the upper and lower body sections, and the cores and brace chooser they own, to the
 * blocks they read from. The buildJunctions methods gather pointers to values and their
 * importances into junctions, and the combine methods later merge each junction into a field of
 * the module's own block. Requests from limbs, head and spine enter the section's feedback inputs,
 * pass from there to the cores and the chooser, and the cores' results leave through the section's
 * outputs. Because junctions hold pointers, the blocks must stay at their addresses after
 * building, and a source must be filled before the merge that reads it. The section's merges skip
 * a junction that was not built, so both sections can share the same combine methods.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Balance/BodySectionWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Balance/CoreBlocks.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

#include <algorithm>

namespace QMBipedBehaviours {

// Limbs carry the body together, so their amounts are added rather than averaged. The sum can pass
// full support, hence the clamp: a sum of 1.3 is stored as 1, while 0.7 stays as it is. The
// importance is the junction's own and is not clamped.
void mergeSupportAmount(const SR::Junction& junction, float& value, float& importance)
{
    importance = junction.combineSum(&value);
    value = std::clamp(value, 0.0f, 1.0f);
}

// Scales the direction in place, so (0, 3, 4) with length 5 becomes (0, 0.6, 0.8). A vector with
// no usable length becomes the x axis.
void makeSpinDirectionUnit(QMP::Vector3& direction)
{
    const float length = direction.magnitude();
    // The bound is the smallest normal float, which keeps 1 / length finite. The test is negated
    // so that a not-a-number length, for which every comparison is false, also takes the fixed
    // direction.
    if (!(length >= 1.1754944e-38f))
        direction = QMP::Vector3(1.0f, 0.0f, 0.0f);
    else
        direction = direction * (1.0f / length);
}

// Turns the gathered edges into one junction, keeping the order in which they were added as the
// edge index. That order matters wherever the junction is merged by priority.
void BodySectionWiring::build(Junction j, const Edges& edges)
{
    // With no edges the slot is left alone and nothing is taken from the store; the combine
    // methods test the slot before they merge.
    if (edges.count == 0)
        return;
    m_junctions[j] = m_store.make(edges.count);
    for (uint32_t i = 0; i < edges.count; ++i)
        m_junctions[j]->setEdge(i, edges.values[i], edges.importances[i]);
}

// Builds the junctions whose sources lie inside the section itself, its feedback inputs and its
// two cores' outputs, which are the same for both sections.
void BodySectionWiring::buildOwnSources(SR::Module* module)
{
    BodySection* section = static_cast<BodySection*>(module);
    const BodySectionFeedbackInputs* fb = section->block<kBlockFeedbackInputs>();
    // These edges read fields that combineFeedbackInputs writes, so that merge has to run before
    // combineFeedbackOutputs for the published support to be current.
    Edges support;
    support.add(&fb->limbSupportAmount, &fb->limbSupportAmountImportance);
    support.add(&fb->spineSupportAmount, &fb->spineSupportAmountImportance);
    build(feedbackSupportAmount, support);
    // The cores' requests out.
    const RotateCoreOutputs* rotate = section->rotate()->block<kBlockOutputs>();
    const PositionCoreOutputs* position = section->position()->block<kBlockOutputs>();
    Edges spineTranslation, translation, combined;
    spineTranslation.add(&position->translationRequestForSpine, &position->translationRequestForSpineImportance);
    build(outSpineTranslationRequest, spineTranslation);
    // The share the core hands to the limbs and the request it publishes itself are two edges of
    // one average, so neither replaces the other.
    translation.add(&position->translationRequestForLimbs, &position->translationRequestForLimbsImportance);
    translation.add(&position->translationRequest, &position->translationRequestImportance);
    build(outTranslationRequest, translation);
    combined.add(&rotate->rotationRequestForLimbs, &rotate->rotationRequestForLimbsImportance);
    combined.add(&rotate->rotationRequest, &rotate->rotationRequestImportance);
    build(outCombinedRotationRequest, combined);
}

// Joins the section's combined rotation with a free-fall rotation. The two sections differ only in
// which fall fields they pass in, so each calls this at the end of its own build.
void BodySectionWiring::buildRotationRequest(SR::Module* module, const RotationRequest* fallRotation,
                                             const float* fallImportance)
{
    // The first edge points back into the section's own output block: its value is the result of
    // another merge in combineOutputs, which therefore has to come first.
    const BodySectionOutputs* out = static_cast<BodySection*>(module)->block<kBlockOutputs>();
    Edges rotation;
    rotation.add(&out->combinedRotationRequest, &out->combinedRotationRequestImportance);
    // Added second so that the fall's rotation ranks over the combined one in the priority merge,
    // the same order the lower body uses for its balance rotation.
    rotation.add(fallRotation, fallImportance);
    build(outRotationRequest, rotation);
}

// The owner must be the root network, since the sources are reached through its head, spine, arms,
// hazard management and grab; the cast does not check this.
void UpperBodyWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    const MyNetwork* root = static_cast<const MyNetwork*>(owner);
    buildOwnSources(module);
    const Head& head = *root->heads(0);
    const SpineFeedbackOutputs* spine = root->spines(0)->block<kBlockFeedbackOutputs>();

    // The grab's body requests are the section's inputs. The arms' spin
    // directions join once their outputs are laid out.
    const GrabOutputs* grab = root->hazardManagement()->grab()->block<kBlockOutputs>();
    Edges grabRotation, grabTranslation;
    grabRotation.add(&grab->bodyRotation, &grab->bodyRotationImportance);
    grabTranslation.add(&grab->bodyTranslation, &grab->bodyTranslationImportance);
    build(inRotationRequest, grabRotation);
    build(inTranslationRequest, grabTranslation);
    // The limb rotation junction ends up with nine edges: the head's point, avoid and dodge, then
    // two each from the arms' braces, world reaches and supports. The translation junction gets
    // four: dodge, avoid and the two world reaches. Both are averaged, so an edge's place gives it
    // no precedence.
    Edges rotations, translations;
    const HeadPointFeedbackOutputs* point = head.point()->block<kBlockFeedbackOutputs>();
    const HeadChestRequests* avoid = head.avoid()->block<kBlockFeedbackOutputs>();
    const HeadChestRequests* dodge = head.dodge()->block<kBlockFeedbackOutputs>();
    rotations.add(&point->rotationRequest, &point->rotationRequestImportance);
    rotations.add(&avoid->rotationRequest, &avoid->rotationRequestImportance);
    rotations.add(&dodge->rotationRequest, &dodge->rotationRequestImportance);
    translations.add(&dodge->translationRequest, &dodge->translationRequestImportance);
    translations.add(&avoid->translationRequest, &avoid->translationRequestImportance);
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbBraceFeedbackOutputs* brace = root->arms(i)->brace()->block<kBlockFeedbackOutputs>();
        rotations.add(&brace->rotationRequest, &brace->rotationRequestImportance);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const ArmReachForWorldFeedbackOutputs* world = root->arms(i)->reachForWorld()->block<kBlockFeedbackOutputs>();
        rotations.add(&world->chestRotationRequest, &world->chestRotationRequestImportance);
        translations.add(&world->chestTranslationRequest, &world->chestTranslationRequestImportance);
    }
    Edges support, braceEnds;
    // One edge list per arm, not a shared one, because the states are kept apart: element i has to
    // stay arm i's all the way to the chooser's selection flags.
    Edges braceStates[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbSupportFeedbackOutputs* limbSupport = root->arms(i)->support()->block<kBlockFeedbackOutputs>();
        rotations.add(&limbSupport->rotationRequest, &limbSupport->rotationRequestImportance);
        // Collected apart from the spine's support because the arms' amounts are summed, and only
        // that sum is compared with the spine's.
        support.add(&limbSupport->bodySupportAmount, &limbSupport->bodySupportAmountImportance);
        const LimbBraceFeedbackOutputs* brace = root->arms(i)->brace()->block<kBlockFeedbackOutputs>();
        braceStates[i].add(&brace->braceState, &brace->braceStateImportance);
        braceEnds.add(&brace->endPosition, &brace->endPositionImportance);
    }
    build(limbRotationRequest, rotations);
    build(limbTranslationRequest, translations);

    Edges spineRotation, spineTranslation, spineSupport;
    spineRotation.add(&spine->chestRotationRequest, &spine->chestRotationRequestImportance);
    spineTranslation.add(&spine->chestTranslationRequest, &spine->chestTranslationRequestImportance);
    spineSupport.add(&spine->chestSupportTotal, &spine->chestSupportTotalImportance);
    build(spineRotationRequest, spineRotation);
    build(spineTranslationRequest, spineTranslation);
    build(spineSupportAmount, spineSupport);
    build(limbSupportAmount, support);

    // Four edges, the head, two arms and the spine, merged so that one true flag is enough to mark
    // the section as in contact.
    Edges contact;
    const HeadFeedbackOutputs* headOut = head.block<kBlockFeedbackOutputs>();
    contact.add(&headOut->inContact, &headOut->inContactImportance);
    for (int32_t i = 0; i < 2; ++i)
    {
        const ArmFeedbackOutputs* arm = root->arms(i)->block<kBlockFeedbackOutputs>();
        contact.add(&arm->inContact, &arm->inContactImportance);
    }
    contact.add(&spine->inContact, &spine->inContactImportance);
    build(inContact, contact);
    build(braceState0, braceStates[0]);
    build(braceState1, braceStates[1]);
    build(braceEndCentre, braceEnds);

    const RotateCoreOutputs* rotate = static_cast<BodySection*>(module)->rotate()->block<kBlockOutputs>();
    // A single source here, whereas the lower body adds a second one and so needs its own merge
    // mode.
    Edges spineOut;
    spineOut.add(&rotate->rotationRequestForSpine, &rotate->rotationRequestForSpineImportance);
    build(outSpineRotationRequest, spineOut);

    const FreeFallManagementOutputs* fall = root->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    buildRotationRequest(module, &fall->upperBodyRotation, &fall->upperBodyRotationImportance);
}

// Unlike the upper body, this builds no junctions for the section inputs or for a limb translation
// request, so the shared merges leave those fields untouched. The owner must again be the root
// network.
void LowerBodyWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    const MyNetwork* root = static_cast<const MyNetwork*>(owner);
    // The lower body's spine rotation junction has two edges, and this mode makes combineOutputs
    // rank them instead of treating them as a single direct source.
    m_spineRotationMode = CombineMode::priority;
    buildOwnSources(module);
    const SpineFeedbackOutputs* spine = root->spines(0)->block<kBlockFeedbackOutputs>();

    // The legs' spin directions join once their outputs are laid out.
    Edges rotations, support, braceEnds;
    Edges braceStates[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbBraceFeedbackOutputs* brace = root->legs(i)->brace()->block<kBlockFeedbackOutputs>();
        rotations.add(&brace->rotationRequest, &brace->rotationRequestImportance);
        braceStates[i].add(&brace->braceState, &brace->braceStateImportance);
        braceEnds.add(&brace->endPosition, &brace->endPositionImportance);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbSupportFeedbackOutputs* limbSupport = root->legs(i)->support()->block<kBlockFeedbackOutputs>();
        rotations.add(&limbSupport->rotationRequest, &limbSupport->rotationRequestImportance);
        support.add(&limbSupport->bodySupportAmount, &limbSupport->bodySupportAmountImportance);
    }
    build(limbRotationRequest, rotations);

    Edges spineRotation, spineTranslation, spineSupport;
    spineRotation.add(&spine->pelvisRotationRequest, &spine->pelvisRotationRequestImportance);
    spineTranslation.add(&spine->pelvisTranslationRequest, &spine->pelvisTranslationRequestImportance);
    spineSupport.add(&spine->pelvisSupportTotal, &spine->pelvisSupportTotalImportance);
    build(spineRotationRequest, spineRotation);
    build(spineTranslationRequest, spineTranslation);
    build(spineSupportAmount, spineSupport);
    build(limbSupportAmount, support);

    Edges contact;
    for (int32_t i = 0; i < 2; ++i)
    {
        const LegFeedbackOutputs* leg = root->legs(i)->block<kBlockFeedbackOutputs>();
        // A leg counts towards contact through its supported flag, where the arms supply their
        // inContact flag.
        contact.add(&leg->supported, &leg->supportedImportance);
    }
    contact.add(&spine->inContact, &spine->inContactImportance);
    build(inContact, contact);
    build(braceState0, braceStates[0]);
    build(braceState1, braceStates[1]);
    build(braceEndCentre, braceEnds);

    // The body frame's balance rotation over the core's.
    const RotateCoreOutputs* rotate = static_cast<BodySection*>(module)->rotate()->block<kBlockOutputs>();
    const BodyFrameOutputs* frame = root->bodyFrame()->block<kBlockOutputs>();
    Edges spineOut;
    spineOut.add(&rotate->rotationRequestForSpine, &rotate->rotationRequestForSpineImportance);
    // Has to stay the second edge: swapping the two would let the core's share outrank the balance
    // rotation.
    spineOut.add(&frame->balanceRotationRequest, &frame->balanceRotationRequestImportance);
    build(outSpineRotationRequest, spineOut);

    // The grab's up direction, passed on.
    const GrabOutputs* grab = root->hazardManagement()->grab()->block<kBlockOutputs>();
    Edges up;
    up.add(&grab->upDirection, &grab->upDirectionImportance);
    build(outUpDirection, up);

    const FreeFallManagementOutputs* fall = root->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    buildRotationRequest(module, &fall->lowerBodyRotation, &fall->lowerBodyRotationImportance);
}

// Takes effect for the upper body, whose build makes both junctions. The cores read these fields
// as the second edge of their own requests, so this merge has to come before theirs.
void BodySectionWiring::combineInputs(SR::Module* module)
{
    BodySectionInputs& in = *static_cast<BodySection*>(module)->block<kBlockInputs>();
    if (const SR::Junction* j = m_junctions[inRotationRequest])
        combineJunction(*j, CombineMode::directInput, in.rotationRequest, in.rotationRequestImportance);
    if (const SR::Junction* j = m_junctions[inTranslationRequest])
        combineJunction(*j, CombineMode::directInput, in.translationRequest, in.translationRequestImportance);
}

// Fills the block that the cores, the chooser and the section's own support output read, so it
// must run before their merges.
void BodySectionWiring::combineFeedbackInputs(SR::Module* module)
{
    BodySectionFeedbackInputs& fb = *static_cast<BodySection*>(module)->block<kBlockFeedbackInputs>();
    // A slot without a junction leaves both the value and its importance as they were; nothing is
    // cleared here.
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
    // Handled outside the common merge because the limb amounts are summed and then limited to
    // 0..1.
    if (m_junctions[limbSupportAmount])
        mergeSupportAmount(*m_junctions[limbSupportAmount], fb.limbSupportAmount, fb.limbSupportAmountImportance);
    merge(inContact, CombineMode::anyTrue, fb.inContact, fb.inContactImportance);
    // Indexing by braceState0 + k relies on braceState0 and braceState1 being neighbours in the
    // enumeration. The merge writes the state and returns the importance, which stays 0 for a limb
    // the chooser should not count.
    for (uint32_t k = 0; k < 2; ++k)
        if (const SR::Junction* j = m_junctions[braceState0 + k])
            fb.braceStatesImportance[k] = j->combineDirectInput(&fb.braceStates[k]);
    // The two limbs' end positions give their midpoint when both weigh the same: ends at x = 0.2
    // and x = 0.6 give 0.4.
    merge(braceEndCentre, CombineMode::average, fb.braceEndCentre, fb.braceEndCentreImportance);
    merge(sharedSpinDirection, CombineMode::average, fb.sharedSpinDirection, fb.sharedSpinDirectionImportance);
    // Unit length even when no limb spins: the spin modules read a direction.
    makeSpinDirectionUnit(fb.sharedSpinDirection);
}

// Reads the cores' outputs, so the cores must have updated first. The order of the merges below
// matters too, as one of them reads a field that another writes.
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
    // Must precede the outRotationRequest merge, whose first edge is this very field; in the other
    // order the limbs would get the previous combined rotation.
    merge(outCombinedRotationRequest, CombineMode::average, out.combinedRotationRequest,
          out.combinedRotationRequestImportance);
    // The mode is a member because the sections differ here: the lower body sets priority so that
    // the balance rotation goes over the core's share.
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

// The owner here is the body section, not the root network. Both junctions are made without
// condition, so the combine methods below use them with no null test.
void RotateCoreWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const BodySection* section = static_cast<BodySection*>(owner);
    const BodySectionFeedbackInputs* fb = section->block<kBlockFeedbackInputs>();
    const BodySectionInputs* in = section->block<kBlockInputs>();
    m_request = m_store.make(2);
    m_request->setEdge(0, &fb->limbRotationRequest, &fb->limbRotationRequestImportance);
    // The section's own request, which for the upper body is the grab's turn, comes second so that
    // it ranks over the limbs' mean in the priority merge.
    m_request->setEdge(1, &in->rotationRequest, &in->rotationRequestImportance);
    m_spineRequest = m_store.make(1);
    m_spineRequest->setEdge(0, &fb->spineRotationRequest, &fb->spineRotationRequestImportance);
}

void RotateCoreWiring::combineInputs(SR::Module* module)
{
    RotateCoreInputs& in = *static_cast<RotateCore*>(module)->block<kBlockInputs>();
    combineJunction(*m_request, CombineMode::priority, in.rotationRequest, in.rotationRequestImportance);
}

// The spine's request goes to a separate block instead of joining the limbs' junction, so the core
// can tell the two sides apart and share between them.
void RotateCoreWiring::combineFeedbackInputs(SR::Module* module)
{
    RotateCoreFeedbackInputs& fb = *static_cast<RotateCore*>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_spineRequest, CombineMode::directInput, fb.spineRotationRequest,
                    fb.spineRotationRequestImportance);
}

// Mirrors the rotate core's wiring for translations. In the lower body neither source of the first
// junction is fed by the section's wiring, so there only the spine's request brings data in.
void PositionCoreWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const BodySection* section = static_cast<BodySection*>(owner);
    const BodySectionFeedbackInputs* fb = section->block<kBlockFeedbackInputs>();
    const BodySectionInputs* in = section->block<kBlockInputs>();
    m_request = m_store.make(2);
    m_request->setEdge(0, &fb->limbTranslationRequest, &fb->limbTranslationRequestImportance);
    m_request->setEdge(1, &in->translationRequest, &in->translationRequestImportance);
    m_spineRequest = m_store.make(1);
    m_spineRequest->setEdge(0, &fb->spineTranslationRequest, &fb->spineTranslationRequestImportance);
}

// Reads the section's inputs and its feedback inputs, so both must be merged before this runs.
void PositionCoreWiring::combineInputs(SR::Module* module)
{
    PositionCoreInputs& in = *static_cast<PositionCore*>(module)->block<kBlockInputs>();
    combineJunction(*m_request, CombineMode::priority, in.translationRequest, in.translationRequestImportance);
}

void PositionCoreWiring::combineFeedbackInputs(SR::Module* module)
{
    PositionCoreFeedbackInputs& fb = *static_cast<PositionCore*>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_spineRequest, CombineMode::directInput, fb.spineTranslationRequest,
                    fb.spineTranslationRequestImportance);
}

// Takes the states from the section's merged copy, not from the limbs, and keeps index k as limb k
// so that the chooser's flags match the arms or legs.
void BraceChooserWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const BodySectionFeedbackInputs* section = static_cast<BodySection*>(owner)->block<kBlockFeedbackInputs>();
    for (uint32_t k = 0; k < 2; ++k)
    {
        m_braceStates[k] = m_store.make(1);
        m_braceStates[k]->setEdge(0, &section->braceStates[k], &section->braceStatesImportance[k]);
    }
}

// The importances copied here decide how many limbs the chooser scores: importances of 1 and 0
// score limb 0 alone, while a second one that is not 0 scores both. The section's feedback inputs
// have to be merged first, or the chooser works on old states.
void BraceChooserWiring::combineFeedbackInputs(SR::Module* module)
{
    BraceChooserFeedbackInputs& fb = *static_cast<BraceChooser*>(module)->block<kBlockFeedbackInputs>();
    for (uint32_t k = 0; k < 2; ++k)
        fb.braceStatesImportance[k] = m_braceStates[k]->combineDirectInput(&fb.braceStates[k]);
}

} // namespace QMBipedBehaviours
