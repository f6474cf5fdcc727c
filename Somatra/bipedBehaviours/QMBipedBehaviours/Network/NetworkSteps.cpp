// The root module's two step halves around the passes: the update step hands
// every limb module's winning control to the body's limb, the feedback step
// measures the body into the limb modules' limb states. Both run every
// physics step and allocate nothing.

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/LimbControlHandOver.h"

#include "QMBipedBehaviours/Network/NetworkBodyState.h"
#include "QMBipedBehaviours/Reach/ReachForBodyLogic.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/ContactFeedback.h"
#include "SR/Limb.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace QMBipedBehaviours {

namespace {

// --- the update step's view of the limb modules' outputs --------------------

// The limb modules lay their outputs out by name; a module whose outputs do
// not (yet) carry a field leaves the request's default, so a limb no module
// controls gets the default control.
template <class M>
MyNetwork::LimbRequest requestOf(const M* module)
{
    MyNetwork::LimbRequest r;
    if constexpr ((M::kBlockKinds & (1u << kBlockOutputs)) != 0)
    {
        using Outputs = typename M::template Block<kBlockOutputs>;
        const Outputs* o = module ? module->template block<kBlockOutputs>() : nullptr;
        if (!o)
            return r;
        if constexpr (requires { o->limbControl; o->limbControlImportance; })
        {
            r.control = &o->limbControl;
            r.importance = o->limbControlImportance;
        }
        if constexpr (requires { o->endConstraint; o->endConstraintImportance; })
        {
            r.endConstraint = &o->endConstraint;
            r.endConstraintImportance = o->endConstraintImportance;
        }
        if constexpr (requires { o->releaseRequest; })
            r.releaseRequest = o->releaseRequest;
        if constexpr (requires { o->endJointRelaxation; })
            r.endJointWeight = 1.0f - o->endJointRelaxation;
        if constexpr (requires { o->endJointControlled; })
            r.endJointWeight = o->endJointControlled ? 1.0f : 0.01f;
    }
    return r;
}

// The Characteristics interface's body-wide reductions: each kind's value of
// slot 0 (the per-limb slots start at 1), 0 without the block.
struct BodyReductions
{
    float strength = 0.0f;
    float compensation = 0.0f;
    float extra = 0.0f;
};

BodyReductions bodyReductions(const CharacteristicsBehaviourInterface* module)
{
    const CharacteristicsBehaviourInterfaceOutputs* o = module ? module->block<kBlockOutputs>() : nullptr;
    if (!o)
        return {};
    return {o->strengthReduction[0], o->compensationReduction[0], o->extraReduction[0]};
}

void applyEndConstraint(SR::EndConstraint& to, const EndConstraintControl& from)
{
    // The object is the whole shape handle of both object words, never its low word.
    to.setTarget(from.desiredTransform, SR::PhysicsObjectID(endConstraintShapeId(from)));
    to.attachDistance = from.limits[0];
    to.detachDistance = from.limits[1];
    to.lockAngle = from.limits[2];
    to.unlockAngle = from.limits[3];
    to.linearLockMask = from.masks[0];
    to.angularLockMask = from.masks[1];
    to.disableEndCollision = from.flags[0] ? 1 : 0;
    to.stickOnContact = from.flags[1] ? 1 : 0;
    to.orientationSupport = from.flags[2] ? 1 : 0;
    to.enabled = 1;
}

// --- the feedback step's measurements --------------------------------------

// A part's contacts of this step, as one summary: impulse-weighted touched
// velocity, point and normal, and the summed impulse over the step as a
// force.
void measureContact(LimbContact& contact, const SR::PartContactInfo* info, float dt)
{
    contact = LimbContact{};
    QMP::Vector3 normal{1.0f, 0.0f, 0.0f};
    if (info && info->inContact)
    {
        const float inverse = 1.0f / info->totalImpulse;
        contact.touchedVelocity = info->otherVelocitySum * inverse;
        contact.point = info->positionSum * inverse;
        const float length = info->normalSum.magnitude();
        if (length >= std::numeric_limits<float>::min())
            normal = info->normalSum * (1.0f / length);
        contact.force = info->impulseSum * (1.0f / dt);
        contact.inContact = true;
    }
    normal.w = 0.0f;
    contact.normal = normal;
}

// A part's motion taken at `point` and its contact words: the point's
// velocity, the angular velocity, the object last touched and 0 after a
// contact (all bits otherwise).
LimbPartState measurePart(const KR::PhysicsRig::Part* part, const SR::PartContactInfo* info,
                          const QMP::Vector3& point)
{
    const bool inContact = info && info->inContact;
    const int32_t object = info ? int32_t(info->lastOtherObject) : int32_t(SR::kNoPhysicsObject);
    const int32_t tag = inContact ? 0 : -1;
    if (!part)
        return LimbPartState({}, {}, inContact, object, tag);
    const QMP::Vector3 angular = part->getAngVel();
    const QMP::Vector3 velocity = part->getVel() + angular.cross(point - part->getCOMPosition());
    return LimbPartState(velocity, angular, inContact, object, tag);
}

bool anyContact(const SR::Body& body, const SR::Limb& limb, uint32_t first, uint32_t last)
{
    for (uint32_t i = first; i < last; ++i)
        if (const KR::PhysicsRig::Part* part = limb.getPart(i))
            if (const SR::PartContactInfo* info = body.getPartContactInfo(part))
                if (info->inContact)
                    return true;
    return false;
}

QMP::Vector3 rigPartPosition(const SR::Limb& limb, int32_t rigIndex)
{
    const KR::PhysicsRig* rig = limb.getPhysicsRig();
    const KR::PhysicsRig::Part* part = rig && rigIndex >= 0 ? rig->getPart(rigIndex) : nullptr;
    return part ? part->getPosition() : QMP::Vector3{};
}

// Measures one limb into its limb state, every value with its importance;
// the end centre is the caller's, as it needs every limb of the kind.
void measureLimb(SR::Body& body, const SR::Limb& limb, LimbFeedbackInputs& s, float dt)
{
    const uint32_t n = limb.getNumPartsInChain();
    const uint32_t total = limb.getTotalNumParts();
    const KR::PhysicsRig* rig = limb.getPhysicsRig();

    s.inContact = anyContact(body, limb, limb.getNumPartsBeforeBase(), total);
    s.inContactImportance = s.inContact ? 1.0f : 0.0f;
    s.chainInContact = n > 1 && anyContact(body, limb, 0, n - 1);
    s.chainInContactImportance = s.chainInContact ? 1.0f : 0.0f;

    const KR::PhysicsRig::Part* endPart = n > 0 ? limb.getPart(n - 1) : nullptr;
    const KR::PhysicsRig::Part* rootPart = limb.getPart(0);
    const SR::PartContactInfo* endInfo = endPart ? body.getPartContactInfo(endPart) : nullptr;
    const SR::PartContactInfo* rootInfo = rootPart ? body.getPartContactInfo(rootPart) : nullptr;
    s.endContactImportance = -1.0f;
    measureContact(s.endContact, endInfo, dt);
    s.endContactImportance = 1.0f;
    s.rootPartState = measurePart(rootPart, rootInfo, limb.m_rootTransform.translation);
    s.rootPartStateImportance = 1.0f;
    s.endPartState = measurePart(endPart, endInfo, limb.m_endTransform.translation);
    s.endPartStateImportance = 1.0f;

    s.rootTM = limb.m_rootTransform;
    s.rootTMImportance = 1.0f;
    s.endTM = limb.m_endTransform;
    s.endTMImportance = 1.0f;
    s.basePosition = rigPartPosition(limb, int32_t(limb.getBaseIndex()));
    s.basePositionImportance = 1.0f;
    s.endPosition = rigPartPosition(limb, int32_t(limb.getEndIndex()));
    s.endPositionImportance = 1.0f;
    s.midPosition = rigPartPosition(limb, limb.getMidIndex());
    s.midPositionImportance = 1.0f;

    // The centre of mass as a DynamicState: each vector times the mass.
    const float mass = limb.getMass();
    s.centreOfMassState.weightedPosition = limb.getCentreOfMass() * mass;
    s.centreOfMassState.weightedVelocity = limb.getCOMVelocity() * mass;
    s.centreOfMassState.weightedAngularVelocity = limb.getCOMAngularVelocity() * mass;
    s.centreOfMassState.mass = mass;
    s.centreOfMassStateImportance = 1.0f;

    // The reach cone, carried from the root part's frame into the world.
    if (const SR::LimbDef* def = limb.getDefinition())
    {
        QMP::Matrix34 local;
        def->getReachFrame(local);
        const KR::PhysicsRig::Part* root = rig ? rig->getPart(int32_t(limb.getRootIndex())) : nullptr;
        s.reachLimit.frame.multiply(local, root ? root->getTransform() : QMP::Matrix34::identity());
        s.reachLimit.angle = def->getReachAngle();
        s.reachLimit.distance = def->getReachDistance();
        s.reachLimitImportance = 1.0f;
    }

    s.partFlag = limb.m_rootFlag || limb.m_endFlag ? 1.0f : 0.0f;
    s.partFlagImportance = 1.0f;
    // The limb's solve: three values, each with a companion value as its
    // importance; the second and third cannot be negative.
    s.solveValues[0] = limb.m_ikError[0];
    s.solveValues[1] = std::max(0.0f, limb.m_ikError[1]);
    s.solveValues[2] = std::max(0.0f, limb.m_ikError[2]);
    for (int i = 0; i < 3; ++i)
        s.solveValuesImportance[i] = std::clamp(limb.m_ikError[3 + i], 0.0f, 1.0f);
    s.isConstrained = limb.m_endConstraint.joint != nullptr;
    s.isConstrainedImportance = 1.0f;
}

// --- the spine's limb state ----------------------------------------------------

// The spine's block holds fewer values than an arm's or a leg's (no end and
// mid positions, end centre or end constraint); the reach frame with its
// angle and distance is the limb frame the writhe reads. Its stored layout
// packs the records at 4-byte offsets, so they go in through its accessors.
void storeSingle(const LimbFeedbackInputs& m, SpineFeedbackInputs& b)
{
    using V = SpineStateValue;
    b.inContact() = m.inContact;
    b.importanceOf(V::inContact) = m.inContactImportance;
    b.chainInContact() = m.chainInContact;
    b.importanceOf(V::chainInContact) = m.chainInContactImportance;
    b.setEndContact(m.endContact);
    b.importanceOf(V::endContact) = m.endContactImportance;
    b.setRootPartState(m.rootPartState);
    b.importanceOf(V::rootPartState) = m.rootPartStateImportance;
    b.setEndPartState(m.endPartState);
    b.importanceOf(V::endPartState) = m.endPartStateImportance;
    b.setRootTM(m.rootTM);
    b.importanceOf(V::rootTM) = m.rootTMImportance;
    b.setEndTM(m.endTM);
    b.importanceOf(V::endTM) = m.endTMImportance;
    b.setBasePosition(m.basePosition);
    b.importanceOf(V::basePosition) = m.basePositionImportance;
    b.setDynamicState(m.centreOfMassState);
    b.importanceOf(V::dynamicState) = m.centreOfMassStateImportance;
    if (m.reachLimitImportance != 0.0f)
    {
        b.setLimbFrame(m.reachLimit);
        b.importanceOf(V::limbFrame) = m.reachLimitImportance;
    }
    b.partFlag() = m.partFlag;
    b.importanceOf(V::partFlag) = m.partFlagImportance;
    for (uint32_t i = 0; i < 3; ++i)
    {
        b.solveValue(i) = m.solveValues[i];
        b.importanceOf(SpineStateValue(uint32_t(V::solveValue0) + i)) = m.solveValuesImportance[i];
    }
}

// The head's limb state: the arms' and legs' fields it has, with their
// importances.
void storeSingle(const LimbFeedbackInputs& m, HeadFeedbackInputs& b)
{
    b.endContact = m.endContact;
    b.endContactImportance = m.endContactImportance;
    b.endTM = m.endTM;
    b.endTMImportance = m.endTMImportance;
    b.rootTM = m.rootTM;
    b.rootTMImportance = m.rootTMImportance;
    b.centreOfMassState = m.centreOfMassState;
    b.centreOfMassStateImportance = m.centreOfMassStateImportance;
    b.endPartState = m.endPartState;
    b.endPartStateImportance = m.endPartStateImportance;
    b.rootPartState = m.rootPartState;
    b.rootPartStateImportance = m.rootPartStateImportance;
    b.basePosition = m.basePosition;
    b.basePositionImportance = m.basePositionImportance;
    if (m.reachLimitImportance != 0.0f)
    {
        b.reachLimit = m.reachLimit;
        b.reachLimitImportance = m.reachLimitImportance;
    }
    b.partFlag = m.partFlag;
    b.partFlagImportance = m.partFlagImportance;
    for (int i = 0; i < 3; ++i)
    {
        b.solveValues[i] = m.solveValues[i];
        b.solveValuesImportance[i] = m.solveValuesImportance[i];
    }
    b.inContact = m.inContact;
    b.inContactImportance = m.inContactImportance;
    b.chainInContact = m.chainInContact;
    b.chainInContactImportance = m.chainInContactImportance;
}

// Measures a head or spine limb into its block.
template <class B>
void measureSingleLimb(SR::Body& body, const SR::Limb& limb, B& block, float dt)
{
    LimbFeedbackInputs measured;
    measureLimb(body, limb, measured, dt);
    storeSingle(measured, block);
}

} // namespace

// ---------------------------------------------------------------------------
// The update step

void MyNetwork::runUpdateStep(float dt)
{
    runUpdatePass(dt);
    const SR::Character* character = getCharacter();
    SR::Body* body = character ? character->getBody() : nullptr;
    if (!body || !data())
        return;
    if (keepsRigAwake(*character))
        if (KR::PhysicsRig* rig = body->getPhysicsRig())
            rig->disableSleeping();
    const LimbRequest requests[6] = {requestOf(arms(0)), requestOf(arms(1)), requestOf(heads(0)),
                                     requestOf(legs(0)), requestOf(legs(1)), requestOf(spines(0))};
    const BodyReductions reductions = bodyReductions(characteristicsBehaviourInterface());
    const BodyControlModifiers modifiers =
        bodyControlModifiers(reductions.strength, reductions.compensation, reductions.extra);
    applyLimbRequests(*body, requests, modifiers);
    correctBodyLean(*body);
}

bool MyNetwork::keepsRigAwake(const SR::Character& character) const
{
    // Any active behaviour other than Animate (1) and SomatraRagdoll (8)
    // keeps the rig awake; those two do only while their interfaces ask for
    // the ragdoll or an animated pose.
    const SR::Character::BehaviourMap& behaviours = character.getBehaviourMap();
    for (uint32_t slot = 0; slot < behaviours.capacity(); ++slot)
    {
        if (!behaviours.isSlotUsed(slot))
            continue;
        const SR::Behaviour* behaviour = behaviours.entry(slot).value;
        const int32_t id = behaviour ? behaviour->getBehaviourID() : 0;
        if (behaviour && behaviour->getActiveCount() >= 1 && id != 1 && id != 8)
            return true;
    }
    if (const SomatraRagdollBehaviourInterfaceOutputs* ragdoll =
            somatraRagdollBehaviourInterface()->block<kBlockOutputs>())
        if (ragdoll->ragdollFlag && ragdoll->ragdollFlagImportance > 0.0f)
            return true;
    if (const AnimateBehaviourInterfaceOutputs* animate = animateBehaviourInterface()->block<kBlockOutputs>())
        if (animate->poseFlag && animate->poseFlagImportance > 0.0f)
            return true;
    return false;
}

void MyNetwork::correctBodyLean(SR::Body& body)
{
    const MyNetworkData* d = data();
    const BodyFrameFeedbackOutputs* frame = bodyFrame()->block<kBlockFeedbackOutputs>();
    if (!d || !frame)
        return;
    // The body's weight is carried towards the centre of mass: the support
    // offset is the horizontal way back from the centre of mass over the
    // support polygon's edge to the polygon.
    const QMP::Vector3& v = frame->comOffsetFromSupport;
    QMP::Vector3 offset = (v - d->upDirection * v.dot(d->upDirection)) * -1.0f;
    offset.w = 0.0f;
    SR::GravityCompensation* compensation = body.getGravityCompensation();
    compensation->supportOffset = offset;
}

void MyNetwork::applyLimbRequests(SR::Body& body, const LimbRequest (&requests)[6],
                                  const BodyControlModifiers& modifiers)
{
    const MyNetworkData* d = data();
    if (!d)
        return;
    const int32_t slotLimbs[6] = {d->armLimbIndices[0], d->armLimbIndices[1], d->headLimbIndices[0],
                                  d->legLimbIndices[0], d->legLimbIndices[1], d->spineLimbIndices[0]};
    const LimbControl fallback = defaultLimbControl(d->fallbackStiffness, d->defaultDampingRatio,
                                                    d->fallbackCompensation, d->fallbackDamping);

    // The arm that asks hardest to let go loses its hold; so does every arm
    // that asks for none.
    const float releases[2] = {requests[0].releaseRequest, requests[1].releaseRequest};
    const int32_t releasing = chooseReleasingArm(releases, std::min(d->numArms, 2u));
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        SR::Limb* limb = body.getLimb(slotLimbs[arm]);
        if (!limb)
            continue;
        const LimbRequest& r = requests[arm];
        if (arm == releasing || r.endConstraintImportance == 0.0f || !r.endConstraint)
        {
            // Both flags, or a hold that sticks on contact would outlive
            // the request.
            limb->m_endConstraint.enabled = 0;
            limb->m_endConstraint.stickOnContact = 0;
        }
        else
            applyEndConstraint(limb->m_endConstraint, *r.endConstraint);
    }

    SR::GravityCompensation* compensation = body.getGravityCompensation();
    for (uint32_t slot = 0; slot < 6; ++slot)
    {
        const int32_t index = slotLimbs[slot];
        SR::Limb* limb = body.getLimb(index);
        if (!limb)
            continue;
        const LimbRequest& r = requests[slot];
        const bool controlled = r.control && r.importance != 0.0f;
        LimbHandOverSettings settings;
        settings.uncontrolledDamping = d->fallbackDamping;
        settings.normalStiffness = d->defaultStrength;
        settings.lengthScale = d->lengthScale;
        settings.firstContactFlag = limb->m_rootFlag;
        settings.secondContactFlag = limb->m_endFlag;
        LimbHandOver out;
        handOverLimbControl(controlled ? *r.control : fallback, controlled ? r.importance : 0.0f, fallback, modifiers,
                            settings, out);

        limb->m_effectorA = out.control;
        limb->setPartsShapeValue(out.skinWidth);
        limb->m_weight = r.endJointWeight;
        limb->setJointControlValues(out.jointStiffnessFraction, out.jointControlScale);
        limb->m_rigPartListIndex = out.targetPartIndex;
        if (compensation->limbData && uint32_t(index) < compensation->numLimbs)
        {
            // The limb's share of the weight: its end supports while asked
            // to (or while its root is held), its torques scale with its
            // strength and its joints' load multipliers with its damping
            // scale. The gravity blend stays the body's own.
            SR::GravityCompensation::LimbData& g = compensation->limbData[index];
            g.supporting = out.gravityCompensation > 0.0f ? 1 : 0;
            g.loadFactor = out.dampingScale;
            g.supportWeight = out.strengthRatio;
            g.selfCollision = out.selfCollision ? 1 : 0;
        }
    }
    compensation->rootLimb = d->firstSpineLimbIndex;
}

// ---------------------------------------------------------------------------
// The feedback step

void MyNetwork::runFeedbackStep(float dt)
{
    const SR::Character* character = getCharacter();
    SR::Body* body = character ? character->getBody() : nullptr;
    if (body && data() && dt != 0.0f)
    {
        refreshBodyState(*body);
        // The lower body asks for its limbs' contact nearest its up
        // direction; the upper body's outputs carry no such request, so its
        // query stays unasked.
        const BodySectionOutputs& lower = *lowerBody()->block<kBlockOutputs>();
        m_sectionContacts[1].request = lower.upDirection;
        m_sectionContacts[1].requestWeight = lower.upDirectionImportance;
        measureLimbs(*body, dt);
        carryReachForBodyTargets(*this, *body);
    }
    runFeedbackPass(dt);
}

void MyNetwork::measureLimbs(SR::Body& body, float dt)
{
    const MyNetworkData* d = data();
    if (!d || dt == 0.0f)
        return;

    // Arms, then legs, each kind's end centre the mean of its ends.
    struct Kind
    {
        int32_t firstSlot;
        uint32_t count;
        const int32_t* limbIndices;
    };
    const Kind paired[2] = {{0, std::min(d->numArms, 2u), d->armLimbIndices},
                            {3, std::min(d->numLegs, 2u), d->legLimbIndices}};
    for (const Kind& kind : paired)
    {
        QMP::Vector3 endSum;
        LimbFeedbackInputs* states[2] = {};
        uint32_t measured = 0;
        for (uint32_t i = 0; i < kind.count; ++i)
        {
            const SR::Limb* limb = body.getLimb(kind.limbIndices[i]);
            SR::Module* module = m_children[32 + kind.firstSlot + int32_t(i)];
            if (!limb || !module)
                continue;
            LimbFeedbackInputs* state = kind.firstSlot == 0
                                            ? static_cast<Arm*>(module)->block<kBlockFeedbackInputs>()
                                            : static_cast<Leg*>(module)->block<kBlockFeedbackInputs>();
            if (!state)
                continue;
            measureLimb(body, *limb, *state, dt);
            endSum = endSum + limb->m_endTransform.translation;
            states[measured++] = state;
        }
        if (measured == 0)
            continue;
        QMP::Vector3 centre = endSum * (1.0f / float(measured));
        centre.w = 0.0f;
        for (uint32_t i = 0; i < measured; ++i)
        {
            states[i]->endCentre = centre;
            states[i]->endCentreImportance = 1.0f;
        }
    }

    if (d->numSpines > 0)
        if (const SR::Limb* limb = body.getLimb(d->spineLimbIndices[0]))
            if (SpineFeedbackInputs* fb = spines(0)->block<kBlockFeedbackInputs>())
            {
                measureSingleLimb(body, *limb, *fb, dt);
                // The spine's support amount: full while a leg or the spine
                // itself touches or is held, else the spine's gravity-compensation
                // value of this step's hand-over.
                float support = limb->m_rootFlag || limb->m_endFlag ? 1.0f : 0.0f;
                for (uint32_t i = 0; i < std::min(d->numLegs, 2u); ++i)
                    if (const SR::Limb* leg = body.getLimb(d->legLimbIndices[i]))
                        if (leg->m_rootFlag || leg->m_endFlag)
                            support = 1.0f;
                const SR::GravityCompensation* compensation = body.getGravityCompensation();
                const int32_t index = d->spineLimbIndices[0];
                if (support == 0.0f && compensation->limbData && uint32_t(index) < compensation->numLimbs)
                    support = compensation->limbData[index].supporting ? 1.0f : 0.0f;
                fb->supportAmount() = support;
                fb->importanceOf(SpineStateValue::supportAmount) = 1.0f;
            }
    if (d->numHeads > 0)
        if (const SR::Limb* limb = body.getLimb(d->headLimbIndices[0]))
            if (HeadFeedbackInputs* fb = heads(0)->block<kBlockFeedbackInputs>())
                measureSingleLimb(body, *limb, *fb, dt);

    findSectionContacts(body, dt);
}

void MyNetwork::findSectionContacts(SR::Body& body, float dt)
{
    SectionContact* sections[2] = {&m_sectionContacts[0], &m_sectionContacts[1]};
    // Like a feedback input, an answer lasts one step.
    for (SectionContact* s : sections)
        s->contactWeight = 0.0f;
    if (!(sections[0]->requestWeight > 0.0f) && !(sections[1]->requestWeight > 0.0f))
        return;
    // Legs serve the lower body, every other limb the upper body; each
    // section takes the touching part whose normal lies nearest its
    // requested direction.
    const SR::PartContactInfo* best[2] = {};
    float bestDistance[2] = {1e10f, 1e10f};
    for (uint32_t i = 0; i < body.getNumLimbs(); ++i)
    {
        const SR::Limb* limb = body.getLimb(int32_t(i));
        if (!limb)
            continue;
        const uint32_t section = limb->getType() == SR::LimbDef::kTypeLeg ? 1u : 0u;
        if (!(sections[section]->requestWeight > 0.0f))
            continue;
        float distance = 0.0f;
        const SR::PartContactInfo* info = limb->findPartClosestToDirection(sections[section]->request, distance);
        if (info && distance < bestDistance[section])
        {
            bestDistance[section] = distance;
            best[section] = info;
        }
    }
    for (uint32_t section = 0; section < 2; ++section)
    {
        if (!best[section])
            continue;
        SectionContact& s = *sections[section];
        s.contactWeight = -1.0f;
        measureContact(s.contact, best[section], dt);
        s.contactWeight = 1.0f;
    }
}

} // namespace QMBipedBehaviours
