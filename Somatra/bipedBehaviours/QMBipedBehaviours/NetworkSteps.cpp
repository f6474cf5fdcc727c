// The root module's two step halves around the passes: the update step hands
// every limb module's winning control to the body's limb, the feedback step
// measures the body into the limb modules' limb states. Both run every
// physics step and allocate nothing.

#include "QMBipedBehaviours/Modules.h"

#include "QMBipedBehaviours/NetworkBodyState.h"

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

// Word `i` of the Characteristics interface's block, 0 when the block is
// shorter.
float characteristicsValue(const CharacteristicsBehaviourInterface* module, uint32_t i)
{
    using Outputs = CharacteristicsBehaviourInterface::Block<kBlockOutputs>;
    const Outputs* o = module ? module->block<kBlockOutputs>() : nullptr;
    if (!o || (i + 1) * sizeof(float) > sizeof(Outputs))
        return 0.0f;
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(o) + i * sizeof(float), sizeof(float));
    return value;
}

void applyEndConstraint(SR::EndConstraint& to, const EndConstraintControl& from)
{
    to.setTarget(from.desiredTransform, SR::PhysicsObjectID(from.objectIds[0]));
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

void put(float* words, const QMP::Vector3& v)
{
    words[0] = v.x;
    words[1] = v.y;
    words[2] = v.z;
    words[3] = v.w;
}

void put(float* words, const QMP::Matrix34& m) { std::memcpy(words, static_cast<const void*>(&m), sizeof(m)); }

void putInt(float* word, int32_t value) { std::memcpy(word, &value, sizeof(value)); }

// A part's contacts of this step, as one summary: impulse-weighted touched
// velocity, point and normal, and the summed impulse over the step as a
// force.
void putContact(float* words, bool& inContact, const SR::PartContactInfo* info, float dt)
{
    std::fill(words, words + 16, 0.0f);
    QMP::Vector3 normal{1.0f, 0.0f, 0.0f};
    inContact = false;
    if (info && info->inContact)
    {
        const float inverse = 1.0f / info->totalImpulse;
        put(words + 0, info->otherVelocitySum * inverse);
        put(words + 4, info->positionSum * inverse);
        const float length = info->normalSum.magnitude();
        if (length >= std::numeric_limits<float>::min())
            normal = info->normalSum * (1.0f / length);
        put(words + 12, info->impulseSum * (1.0f / dt));
        inContact = true;
    }
    normal.w = 0.0f;
    put(words + 8, normal);
}

// A part's motion taken at `point` and its contact words: the point's
// velocity, the angular velocity, the object last touched and 0 after a
// contact (all bits otherwise).
void putPartState(float* words, bool& inContact, const KR::PhysicsRig::Part* part, const SR::PartContactInfo* info,
                  const QMP::Vector3& point)
{
    std::fill(words, words + 10, 0.0f);
    inContact = info && info->inContact;
    putInt(words + 8, info ? int32_t(info->lastOtherObject) : int32_t(SR::kNoPhysicsObject));
    putInt(words + 9, inContact ? 0 : -1);
    if (!part)
        return;
    const QMP::Vector3 angular = part->getAngVel();
    const QMP::Vector3 velocity = part->getVel() + angular.cross(point - part->getCOMPosition());
    put(words + 0, velocity);
    put(words + 4, angular);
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

// Where each value of a limb state lies in its block. The arms' and legs'
// blocks hold every value; the head's and spine's hold fewer (no end and mid
// positions, end centre or end constraint), their transforms before their
// centre of mass, and for the spine the reach frame with its angle and
// distance is the limb frame the writhe reads.
struct LimbStateLayout
{
    float* endContact;
    bool* endContactInContact;
    float* centreOfMass; // a DynamicState: weighted position, velocity, angular velocity, mass
    float* endTM;
    float* rootTM;
    float* endPartState;
    bool* endPartInContact;
    float* rootPartState;
    bool* rootPartInContact;
    float* basePosition;
    float* endPosition;    // null for the head and spine
    float* midPosition;    // null for the head and spine
    float* endCentre;      // null for the head and spine
    float* reachLimit;     // frame, angle, distance
    float* partFlag;       // then one unused word, then the three solve values
    bool* isConstrained;   // null for the head and spine
    bool* inContact;
    bool* chainInContact;
    float* importances;
};

template <class B>
LimbStateLayout pairedLayout(B& b)
{
    return {b.m0,      &b.m1,      b.m2,      b.m3,      b.m3 + 16, b.m3 + 32, &b.m4,     b.m5,      &b.m6,       b.m7,
            b.m7 + 4,  b.m7 + 8,   b.m7 + 12, b.m7 + 16, b.m8,      &b.m9[0],  &b.m9[1],  &b.m9[2],  b.m10};
}

template <class B>
LimbStateLayout singleLayout(B& b)
{
    return {b.m0,      &b.m1,   b.m2 + 32, b.m2,    b.m2 + 16, b.m3,     &b.m4,    b.m5,     &b.m6,  b.m7,
            nullptr,   nullptr, nullptr, b.m7 + 4,  b.m8,      nullptr,  &b.m9[0], &b.m9[1], b.m10};
}

// The importance slots of the two layouts, in the order of the values.
struct ImportanceSlots
{
    int endContact, centreOfMass, endTM, rootTM, endPartState, rootPartState, basePosition, endPosition, midPosition,
        endCentre, reachLimit, partFlag, solveValues, isConstrained, inContact, chainInContact;
};
constexpr ImportanceSlots kPairedSlots{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 18};
constexpr ImportanceSlots kSingleSlots{0, 3, 1, 2, 4, 5, 6, -1, -1, -1, 7, 8, 10, -1, 13, 14};

void measureLimb(SR::Body& body, const SR::Limb& limb, const LimbStateLayout& s, const ImportanceSlots& slot,
                 float dt)
{
    float* imp = s.importances;
    const uint32_t n = limb.getNumPartsInChain();
    const uint32_t total = limb.getTotalNumParts();
    const KR::PhysicsRig* rig = limb.getPhysicsRig();

    *s.inContact = anyContact(body, limb, limb.getNumPartsBeforeBase(), total);
    imp[slot.inContact] = *s.inContact ? 1.0f : 0.0f;
    *s.chainInContact = n > 1 && anyContact(body, limb, 0, n - 1);
    imp[slot.chainInContact] = *s.chainInContact ? 1.0f : 0.0f;

    const KR::PhysicsRig::Part* endPart = n > 0 ? limb.getPart(n - 1) : nullptr;
    const KR::PhysicsRig::Part* rootPart = limb.getPart(0);
    const SR::PartContactInfo* endInfo = endPart ? body.getPartContactInfo(endPart) : nullptr;
    const SR::PartContactInfo* rootInfo = rootPart ? body.getPartContactInfo(rootPart) : nullptr;
    imp[slot.endContact] = -1.0f;
    putContact(s.endContact, *s.endContactInContact, endInfo, dt);
    imp[slot.endContact] = 1.0f;
    putPartState(s.rootPartState, *s.rootPartInContact, rootPart, rootInfo, limb.m_rootTransform.translation);
    imp[slot.rootPartState] = 1.0f;
    putPartState(s.endPartState, *s.endPartInContact, endPart, endInfo, limb.m_endTransform.translation);
    imp[slot.endPartState] = 1.0f;

    put(s.rootTM, limb.m_rootTransform);
    imp[slot.rootTM] = 1.0f;
    put(s.endTM, limb.m_endTransform);
    imp[slot.endTM] = 1.0f;
    put(s.basePosition, rigPartPosition(limb, int32_t(limb.getBaseIndex())));
    imp[slot.basePosition] = 1.0f;
    if (s.endPosition)
    {
        put(s.endPosition, rigPartPosition(limb, int32_t(limb.getEndIndex())));
        imp[slot.endPosition] = 1.0f;
        put(s.midPosition, rigPartPosition(limb, limb.getMidIndex()));
        imp[slot.midPosition] = 1.0f;
    }

    // The centre of mass as a DynamicState: each vector times the mass.
    const float mass = limb.getMass();
    put(s.centreOfMass + 0, limb.getCentreOfMass() * mass);
    put(s.centreOfMass + 4, limb.getCOMVelocity() * mass);
    put(s.centreOfMass + 8, limb.getCOMAngularVelocity() * mass);
    s.centreOfMass[12] = mass;
    imp[slot.centreOfMass] = 1.0f;

    // The reach cone, carried from the root part's frame into the world.
    if (const SR::LimbDef* def = limb.getDefinition())
    {
        QMP::Matrix34 local, world;
        def->getReachFrame(local);
        const KR::PhysicsRig::Part* root = rig ? rig->getPart(int32_t(limb.getRootIndex())) : nullptr;
        world.multiply(local, root ? root->getTransform() : QMP::Matrix34::identity());
        put(s.reachLimit, world);
        s.reachLimit[16] = def->getReachAngle();
        s.reachLimit[17] = def->getReachDistance();
        imp[slot.reachLimit] = 1.0f;
    }

    s.partFlag[0] = limb.m_rootFlag || limb.m_endFlag ? 1.0f : 0.0f;
    imp[slot.partFlag] = 1.0f;
    // The limb's solve: three values, each with a companion value as its
    // importance; the second and third cannot be negative.
    s.partFlag[2] = limb.m_ikError[0];
    s.partFlag[3] = std::max(0.0f, limb.m_ikError[1]);
    s.partFlag[4] = std::max(0.0f, limb.m_ikError[2]);
    for (int i = 0; i < 3; ++i)
        imp[slot.solveValues + i] = std::clamp(limb.m_ikError[3 + i], 0.0f, 1.0f);
    if (s.isConstrained)
    {
        *s.isConstrained = limb.m_endConstraint.joint != nullptr;
        imp[slot.isConstrained] = 1.0f;
    }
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
    // Any active behaviour other than Animate (1) and SomatraRagdoll (8)
    // keeps the rig awake.
    const SR::Character::BehaviourMap& behaviours = character->getBehaviourMap();
    for (uint32_t slot = 0; slot < behaviours.capacity(); ++slot)
    {
        if (!behaviours.isSlotUsed(slot))
            continue;
        const SR::Behaviour* behaviour = behaviours.entry(slot).value;
        const int32_t id = behaviour ? behaviour->getBehaviourID() : 0;
        if (behaviour && behaviour->getActiveCount() >= 1 && id != 1 && id != 8)
        {
            if (KR::PhysicsRig* rig = body->getPhysicsRig())
                rig->disableSleeping();
            break;
        }
    }
    const LimbRequest requests[6] = {requestOf(arms(0)), requestOf(arms(1)), requestOf(heads(0)),
                                     requestOf(legs(0)), requestOf(legs(1)), requestOf(spines(0))};
    const CharacteristicsBehaviourInterface* characteristics = characteristicsBehaviourInterface();
    const BodyControlModifiers modifiers =
        bodyControlModifiers(characteristicsValue(characteristics, 0), characteristicsValue(characteristics, 7),
                             characteristicsValue(characteristics, 14));
    applyLimbRequests(*body, requests, modifiers);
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
        measureLimbs(*body, dt);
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
        float* centres[2] = {};
        float* centreImportances[2] = {};
        uint32_t measured = 0;
        for (uint32_t i = 0; i < kind.count; ++i)
        {
            const SR::Limb* limb = body.getLimb(kind.limbIndices[i]);
            SR::Module* module = m_children[32 + kind.firstSlot + int32_t(i)];
            if (!limb || !module)
                continue;
            LimbStateLayout layout{};
            if (kind.firstSlot == 0)
            {
                ArmFeedbackInputs* fb = static_cast<Arm*>(module)->block<kBlockFeedbackInputs>();
                if (!fb)
                    continue;
                layout = pairedLayout(*fb);
            }
            else
            {
                LegFeedbackInputs* fb = static_cast<Leg*>(module)->block<kBlockFeedbackInputs>();
                if (!fb)
                    continue;
                layout = pairedLayout(*fb);
            }
            measureLimb(body, *limb, layout, kPairedSlots, dt);
            endSum = endSum + limb->m_endTransform.translation;
            centres[measured] = layout.endCentre;
            centreImportances[measured] = layout.importances + kPairedSlots.endCentre;
            ++measured;
        }
        if (measured == 0)
            continue;
        QMP::Vector3 centre = endSum * (1.0f / float(measured));
        centre.w = 0.0f;
        for (uint32_t i = 0; i < measured; ++i)
        {
            put(centres[i], centre);
            *centreImportances[i] = 1.0f;
        }
    }

    if (d->numSpines > 0)
        if (const SR::Limb* limb = body.getLimb(d->spineLimbIndices[0]))
            if (SpineFeedbackInputs* fb = spines(0)->block<kBlockFeedbackInputs>())
                measureLimb(body, *limb, singleLayout(*fb), kSingleSlots, dt);
    if (d->numHeads > 0)
        if (const SR::Limb* limb = body.getLimb(d->headLimbIndices[0]))
            if (HeadFeedbackInputs* fb = heads(0)->block<kBlockFeedbackInputs>())
                measureLimb(body, *limb, singleLayout(*fb), kSingleSlots, dt);
}

} // namespace QMBipedBehaviours
