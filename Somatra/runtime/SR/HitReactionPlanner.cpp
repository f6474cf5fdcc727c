/*
 * Keeps a short list of hits sorted by priority and, once per step, turns it into the body's
 * reaction: impulse, leg strength, reach, balance, look, reflex animation, falldown and death. The
 * front hit and its parameters drive the longer reactions, while the newest hit drives the impulse
 * and the passing balance error. The update ages the list, takes in a new hit, computes the
 * outputs and expires old hits last, and later stages overwrite outputs of earlier ones, so their
 * order matters. Geometry comes through a body view that also answers when there is no body.
 */
#include "SR/HitReactionPlanner.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Limb.h"

#include "platform/physics/RigidActor.h"

#include <algorithm>
#include <cstdint>

namespace SR {

namespace {

// The smallest normal float: a vector shorter than this is treated as having no direction.
constexpr float kTiny = 1.1754944e-38f;

// Shared by all planners in the program, so two bodies never hold the same ID between resets.
int32_t gLastHitID = 0;

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A zero vector gives the X axis instead of a division by zero, so callers get a unit direction
// even from zero gravity or a collapsed triangle.
QMP::Vector3 normalisedOrX(const QMP::Vector3& v)
{
    const float l = v.magnitude();
    return l < kTiny ? QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f) : v * (1.0f / l);
}

// Without an actor the point is returned as it is, as if it were already in world space.
QMP::Vector3 transformPointByActorPose(const platform::physics::RigidActor* actor, const QMP::Vector3& p)
{
    if (!actor)
        return {p.x, p.y, p.z, 0.0f};
    const platform::physics::Vec3 w = actor->globalPose().transform({p.x, p.y, p.z});
    return {w.x, w.y, w.z, 0.0f};
}

// Applies only the rotation of the pose: a direction must not pick up the actor's position.
QMP::Vector3 rotateVectorByActorPose(const platform::physics::RigidActor* actor, const QMP::Vector3& v)
{
    if (!actor)
        return {v.x, v.y, v.z, 0.0f};
    const platform::physics::Vec3 w = actor->globalPose().q.rotate({v.x, v.y, v.z});
    return {w.x, w.y, w.z, 0.0f};
}

bool regionIn(int32_t region, std::initializer_list<int32_t> set)
{
    return std::find(set.begin(), set.end(), region) != set.end();
}

// a + b without overflow: the step deadlines add outside counts.
int32_t saturatingAdd(int32_t a, int32_t b)
{
    // The sum is made in 64 bits, where two 32-bit values cannot overflow, and then clamped:
    // INT32_MAX + 5 stays INT32_MAX instead of wrapping to a negative deadline that would be met
    // at once.
    const int64_t s = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

} // namespace

// This and the queries below fall back to a neutral value when there is no body, or no definition
// or limb to ask: zero counts, type none, a false side, a default position. The planner can
// therefore call them without checking first.
uint32_t BodyHitView::getNumLimbs() const
{
    return m_body ? m_body->getNumLimbs() : 0;
}

uint32_t BodyHitView::getNumArms() const
{
    return m_body && m_body->getDefinition() ? m_body->getDefinition()->m_numArms : 0;
}

uint32_t BodyHitView::getNumHeads() const
{
    return m_body && m_body->getDefinition() ? m_body->getDefinition()->m_numHeads : 0;
}

int32_t BodyHitView::getLimbType(uint32_t limb) const
{
    const Limb* l = m_body ? m_body->getLimb(int32_t(limb)) : nullptr;
    return l ? l->getType() : kHitLimbTypeNone;
}

uint32_t BodyHitView::getLimbBaseIndex(uint32_t limb) const
{
    const Limb* l = m_body ? m_body->getLimb(int32_t(limb)) : nullptr;
    return l ? l->getBaseIndex() : 0;
}

uint32_t BodyHitView::getLimbTotalNumParts(uint32_t limb) const
{
    const Limb* l = m_body ? m_body->getLimb(int32_t(limb)) : nullptr;
    return l ? l->getTotalNumParts() : 0;
}

bool BodyHitView::isLimbOnPositiveSide(uint32_t limb) const
{
    const Limb* l = m_body ? m_body->getLimb(int32_t(limb)) : nullptr;
    return l && l->isOnPositiveSide();
}

bool BodyHitView::isLimbOnNegativeSide(uint32_t limb) const
{
    const Limb* l = m_body ? m_body->getLimb(int32_t(limb)) : nullptr;
    return l && l->isOnNegativeSide();
}

QMP::Vector3 BodyHitView::getLimbBasePosition(uint32_t limb) const
{
    const Limb* l = m_body ? m_body->getLimb(int32_t(limb)) : nullptr;
    return l ? l->getBasePartTransform().translation : QMP::Vector3();
}

// The fallback is 1, not 0, because the planner divides by half of this value.
float BodyHitView::getTimeScale() const
{
    return m_body ? m_body->getTimeScale() : 1.0f;
}

// A trapezoid over time: 0 before start, up to peak during rampIn, level for hold, down to 0
// during rampOut. With start 0.1, rampIn 0, hold 0.7, rampOut 0.3 and peak 1, the fade begins at
// 0.8 and t = 0.95 gives 1 - 0.15 / 0.3 = 0.5. The end, here 1.1, already counts as outside.
float hitEnvelope(float t, float start, float peak, float rampIn, float hold, float rampOut)
{
    if (t < start || t >= start + rampIn + hold + rampOut)
        return 0.0f;
    float factor = 1.0f;
    // A ramp of length 0 is skipped, which avoids dividing by zero and makes that edge a sharp
    // step.
    if (rampOut > 0.0f && t >= start + rampIn + hold)
        factor = 1.0f + clampf((start + rampIn + hold - t) / rampOut, -1.0f, 0.0f);
    else if (rampIn > 0.0f && t < start + rampIn)
        factor = clampf((t - start) / rampIn, 0.0f, 1.0f);
    return peak * factor;
}

// The first ID is 1, so a positive value in a reach slot means taken and -1 means free.
int32_t nextHitID()
{
    return ++gLastHitID;
}

// Numbering starts again at 1, so an ID still held in a hit list or reach slot could match a new
// hit. Call this only when none are held.
void resetHitIDs()
{
    gLastHitID = 0;
}

// Keeps the list in falling priority, with a newer hit ahead of older ones of equal priority: a 3
// added to 5, 3, 3 lands at index 1. Returns the index, or -1 when the list is full and every hit
// in it outranks the new one.
int32_t HitReactionPlanner::insertHit(const HitRecord& hit)
{
    int32_t at = 0;
    while (at < m_numHits && m_hits[at].m_priority > hit.m_priority)
        ++at;
    if (at == m_numHits && m_numHits == kMaxHits)
        return -1;
    // In a full list the shift starts at the last place, so the lowest-ranked hit is overwritten.
    // Going from the back keeps each record from being overwritten before it has moved.
    const int32_t last = std::min(m_numHits, kMaxHits - 1);
    for (int32_t i = last; i > at; --i)
        m_hits[i] = m_hits[i - 1];
    m_hits[at] = hit;
    // The ID is given only once the hit is stored, so a refused hit uses up none.
    m_hits[at].m_hitID = nextHitID();
    m_numHits = std::min(m_numHits + 1, kMaxHits);
    return at;
}

// Searching for the -1 of a free reach slot finds nothing, because stored IDs are positive. The
// update relies on this to treat a free slot and a vanished hit alike.
int32_t HitReactionPlanner::findHit(int32_t hitID) const
{
    for (int32_t i = 0; i < m_numHits; ++i)
        if (m_hits[i].m_hitID == hitID)
            return i;
    return -1;
}

// Closes the gap by shifting, not by moving the last hit in, because the list must stay sorted by
// priority.
void HitReactionPlanner::removeHit(int32_t index)
{
    if (index < 0 || index >= m_numHits)
        return;
    for (int32_t i = index; i + 1 < m_numHits; ++i)
        m_hits[i] = m_hits[i + 1];
    --m_numHits;
}

void HitReactionPlanner::ageHits(float dt)
{
    for (int32_t i = 0; i < m_numHits; ++i)
        m_hits[i].m_age += dt;
}

void HitReactionPlanner::expireHits()
{
    // Runs backwards because removal shifts later hits down: those have been checked already, so
    // none is skipped. The test is strict, so even a hit of duration 0 survives the step that took
    // it in, where its age is 0.
    for (int32_t i = m_numHits - 1; i >= 0; --i)
        if (m_hits[i].m_age > m_hits[i].m_duration)
            removeHit(i);
}

// Tells which side of the torso the hit point lies on. The triangle from the base of the limb
// after the arms to the two leg bases gives a plane, and the point's projection is tested against
// its edges. Inside the triangle the sign of the distance decides; past one of the two upper
// edges, a plane through that edge and the nearby arm base decides instead.
bool HitReactionPlanner::sideFlag(const HitRecord& hit) const
{
    const HitBodyView& body = *m_body;
    const uint32_t arms = body.getNumArms();
    const uint32_t firstLeg = arms + body.getNumHeads();
    // The test needs two arms and two legs; any other body gets false.
    if (firstLeg + 1 >= body.getNumLimbs() || arms < 2)
        return false;
    const QMP::Vector3 a = body.getLimbBasePosition(arms);
    uint32_t l = firstLeg, r = firstLeg + 1;
    // Puts the leg on the positive side into r, whatever the limb order. The arms get the same
    // treatment, with g on the positive side. Swapping either pair would turn the normals over and
    // invert the answer.
    if (body.isLimbOnPositiveSide(firstLeg))
        std::swap(l, r);
    uint32_t f = 0, g = 1;
    if (body.isLimbOnPositiveSide(0))
        std::swap(f, g);
    const QMP::Vector3 L = body.getLimbBasePosition(l);
    const QMP::Vector3 R = body.getLimbBasePosition(r);
    const QMP::Vector3 F = body.getLimbBasePosition(f);
    const QMP::Vector3 G = body.getLimbBasePosition(g);

    const QMP::Vector3 n = normalisedOrX((L - a).cross(R - a));
    const QMP::Vector3 p = transformPointByActorPose(hit.m_actor, hit.m_hitPointLocal);
    const float d = n.dot(p - a);
    const QMP::Vector3 q = p - n * d;
    const float e0 = n.dot((a - q).cross(L - q));
    const float e1 = n.dot((L - q).cross(R - q));
    const float e2 = n.dot((R - q).cross(a - q));
    // Each bit marks an edge the projection lies beyond: 1 for a-L, 2 for L-R, 4 for R-a. With a =
    // (0,1,0), L = (-1,0,0), R = (1,0,0) and the point (1,1,0), e0 = 1, e1 = 2 and e2 = -1, so the
    // code is 4 and the arm base G is used. Points below the leg edge or past a corner fall to the
    // default.
    const int32_t code = 4 * (e2 < 0.0f) + 2 * (e1 < 0.0f) + (e0 < 0.0f);
    switch (code)
    {
    case 0:
        return d >= 0.0f;
    case 4:
        return (p - a).dot((R - a).cross(G - a)) >= 0.0f;
    case 1:
        return (p - a).dot((F - a).cross(L - a)) >= 0.0f;
    default:
        return false;
    }
}

int32_t HitReactionPlanner::classifyRegion(const HitRecord& hit) const
{
    // The range checks come first because the casts below would turn a negative index into a huge
    // one.
    if (!m_body || hit.m_limbIndex < 0 || hit.m_partIndex < 0 || hit.m_limbType < 0 || hit.m_limbType > 3 ||
        uint32_t(hit.m_limbIndex) >= m_body->getNumLimbs())
        return kHitRegionUnclassified;
    const uint32_t limb = uint32_t(hit.m_limbIndex);
    const uint32_t part = uint32_t(hit.m_partIndex);
    const uint32_t last = m_body->getLimbTotalNumParts(limb) - 1;
    switch (hit.m_limbType)
    {
    // The base part is tested before the last one, so a limb of a single part gives 10, not 12.
    case 0:
        if (part == m_body->getLimbBaseIndex(limb))
            return 10;
        return part == last ? 12 : 11;
    case 1:
        return part == last ? 9 : 8;
    case 2:
    {
        // The side moves the region up by 3: the last part is 0 or 3, a middle part 1 or 4, part 0
        // is 2 or 5.
        const bool side = sideFlag(hit);
        if (part == 0)
            return side ? 5 : 2;
        if (part == last)
            return side ? 3 : 0;
        return side ? 4 : 1;
    }
    default:
        return part == last ? 6 : 7;
    }
}

void HitReactionPlanner::freeReachSlot(int32_t slot)
{
    m_reachWeight[slot] = 0.0f;
    m_reachHitID[slot] = -1;
}

void HitReactionPlanner::reset()
{
    m_numHits = 0;
    for (HitRecord& h : m_hits)
        h.m_priority = 0;
    m_reachHitID[0] = m_reachHitID[1] = -1;
    m_impulsePending = false;
    m_reachActive[0] = m_reachActive[1] = false;
    m_stateCode = kStateNone;
    m_legStrength[0] = m_legStrength[1] = 1.0f;
    m_dying = m_relaxing = m_deathTrigger = false;
    m_deathTimer = 0.0f;
    m_falldownArmed = false;
    m_falldownImpulseApplied = false;
    // Deadlines count only once a falldown is armed, and arming overwrites both, so these are just
    // distant placeholders.
    m_deadlineTime = 3.4028235e38f;
    m_deadlineSteps = 65535;
    m_steadyTimer = 0.0f;
    m_input2 = m_input3 = m_input4 = 0.0f;
    m_input5 = 0;
    m_lookAtWound = true;
    m_latestHit.clear();
}

void HitReactionPlanner::update(float dt, bool newHit, const HitRecord& incoming, const HitParameters& incomingParams)
{
    const float timeScale = m_body ? m_body->getTimeScale() : 1.0f;
    // A reference to the front place, not a copy: when step 2 puts a new hit there, head means
    // that hit for the rest of the step. T and L follow their members in the same way.
    HitRecord& head = m_hits[0];
    const HitParameters& T = m_headParams;
    const HitParameters& L = m_latestParams;

    // 1. Ageing.
    if (m_numHits > 0)
    {
        // Ageing comes before the intake, so a new hit has age 0 throughout its first step.
        ageHits(dt);
        m_latestHit.m_age += dt;
        if (m_impulsePending)
            m_currentHit.m_age += dt;
        // Only the front hit is classified, and not before the step after its arrival. A hit that
        // moves up to the front later gets its region then.
        if (head.m_age > 0.0f && head.m_region == kHitRegionUnclassified)
            head.m_region = classifyRegion(head);
    }

    // 2. Taking in a new hit.
    bool taken = false;
    bool newHead = false;
    if (newHit)
    {
        HitRecord hit = incoming;
        // The limb type is looked up from the body, replacing whatever the record carried, and a
        // hit on no known limb is dropped.
        if (hit.m_limbIndex < 0 || !m_body || uint32_t(hit.m_limbIndex) >= m_body->getNumLimbs())
            hit.m_limbType = kHitLimbTypeNone;
        else
            hit.m_limbType = m_body->getLimbType(uint32_t(hit.m_limbIndex));
        if (hit.m_limbType != kHitLimbTypeNone)
        {
            hit.m_age = 0.0f;
            hit.m_region = kHitRegionUnclassified;
            const int32_t at = insertHit(hit);
            if (at >= 0)
            {
                taken = true;
                // Copied back from the list so that the copy carries the ID the insertion gave it.
                m_latestHit = m_hits[at];
                m_latestParams = incomingParams;
                if (at == 0)
                {
                    // A hit queued behind the front one leaves these alone, so it cannot change a
                    // reaction already running.
                    m_headParams = incomingParams;
                    newHead = true;
                }
            }
        }
    }

    // 3. The impulse a new hit delivers.
    if (taken)
    {
        // The impulse follows the newest accepted hit even when a hit of higher priority stays in
        // front.
        m_currentHit = m_latestHit;
        m_partMagnitude = L.m_shotPartImpactMagnitude;
        m_bodyMagnitude = L.m_shotBodyImpactMagnitude;
        m_torqueMultiplier = L.m_shotTorqueMultiplier;
        m_liftBoost = L.m_shotLiftBoost;
        const QMP::Vector3 up = normalisedOrX(-m_gravity);
        const QMP::Vector3& direction = m_latestHit.m_hitDirectionWorld;
        const float d = up.dot(direction);
        QMP::Vector3 lift;
        if (d > 0.0f && L.m_shotLiftBoost > d * L.m_shotPartImpactMagnitude)
            lift = up * (L.m_shotLiftBoost - d);
        m_bodyImpulse = lift + direction * L.m_shotBodyImpactMagnitude;
        m_impulsePending = true;
    }

    // 4. Death and the state code.
    if (m_deathOnHeadshot && m_numHits > 0 && head.m_age > 0.0f && (head.m_region == 6 || head.m_region == 7))
        m_deathTrigger = true;
    // The trigger step only sets m_dying; the timer starts counting in the next one.
    if (m_numHits > 0 && m_dying)
    {
        m_deathTimer += dt;
        if (m_deathTimer < T.m_deathTriggerDelay)
            m_relaxing = false;
        else
        {
            m_relaxing = true;
            // Strength falls linearly from 1 to 0 after the delay: with a delay of 0.5 and a relax
            // duration of 1, a timer of 1.0 gives about 0.5. The added 0.001 prevents a division
            // by zero when the duration is 0.
            m_balanceStrength =
                1.0f - clampf((m_deathTimer - T.m_deathTriggerDelay) / (T.m_deathRelaxDuration + 0.001f), 0.0f, 1.0f);
            // Death needs both the strength gone and m_input3 above its threshold. The return
            // skips the later stages, so their outputs keep the values of the previous step.
            if (m_balanceStrength < 0.001f && m_input3 > m_deadThreshold)
            {
                m_stateCode = kStateDead;
                return;
            }
        }
    }
    else if (m_numHits > 0 && m_deathTrigger)
    {
        m_deathTimer = 0.0f;
        m_dying = true;
    }
    else if (m_input3 > m_fallenThreshold)
        m_stateCode = kStateFallen;
    else if (m_numHits == 0 && !m_dying && !(m_input3 > 0.0f))
    {
        // The time must be unbroken: one step at or below the threshold starts it again from 0.
        m_steadyTimer = m_input2 > m_steadyThreshold ? m_steadyTimer + dt : 0.0f;
        if (m_steadyTimer > m_steadyTime)
        {
            m_stateCode = kStateSteady;
            m_latestHit.clear();
        }
    }

    // 5. Leg strengths.
    float legSum[2] = {0.0f, 0.0f};
    // Reductions on the same leg add up, each for its own duration: 0.7 and 0.6 together exceed 1,
    // and the clamp below makes the strength 0.
    for (int32_t i = 0; i < m_numHits; ++i)
    {
        const HitRecord& h = m_hits[i];
        if (h.m_age >= h.m_legStrengthReductionDuration)
            continue;
        for (int k = 0; k < 2; ++k)
            if (h.m_limbIndex == m_legLimb[k])
                legSum[k] += h.m_legStrengthReduction;
    }
    m_legStrength[0] = clampf(1.0f - legSum[0], 0.0f, 1.0f);
    m_legStrength[1] = clampf(1.0f - legSum[1], 0.0f, 1.0f);

    // 6. Reach.
    m_reachActive[0] = m_reachActive[1] = false;
    if (!T.m_reachSwitch)
    {
        for (int32_t s = 0; s < 2; ++s)
            if (m_reachHitID[s] > 0)
                freeReachSlot(s);
    }
    else
    {
        // A new front hit takes the reach over from the old one, and a slot whose hit has expired
        // is released.
        for (int32_t s = 0; s < 2; ++s)
            if (m_reachHitID[s] >= 1 && (newHead || findHit(m_reachHitID[s]) < 0))
                freeReachSlot(s);
        if (findHit(m_reachHitID[0]) < 0 && findHit(m_reachHitID[1]) < 0)
        {
            // An unclassified hit is not in the set, so no reach starts before the region is
            // known, nor once the death delay has run out.
            if (m_numHits > 0 && regionIn(head.m_region, {0, 1, 2, 6, 7, 8, 10, 11, 12}) &&
                head.m_age > T.m_reachDelay && m_deathTimer < T.m_deathTriggerDelay)
            {
                // An unknown skew (a negative one) reaches with slot 0.
                const int32_t first = T.m_reachSku == 1 ? 1 : 0;
                const int32_t last = T.m_reachSku >= 2 ? 1 : first;
                for (int32_t s = first; s <= last; ++s)
                {
                    // Raised only in the step that starts the reach, since both flags are cleared
                    // before each pass.
                    m_reachActive[s] = true;
                    m_reachHit[s] = head;
                    m_reachWeight[s] = 1.0f;
                    m_maxReachSpeed[s] = T.m_maxReachSpeed;
                    m_reachHitID[s] = head.m_hitID;
                }
            }
        }
        // The fade-out takes at most half of the reach. With a time scale of 1, a duration of 2
        // gives m = 0.5, so the weight is 1 until 1.5 after the delay and 0 at 2; a duration of
        // 0.6 gives m = 0.3.
        const float m = std::min(T.m_reachDuration * 0.5f, timeScale * 0.5f);
        for (int32_t s = 0; s < 2; ++s)
        {
            const int32_t at = findHit(m_reachHitID[s]);
            if (at >= 0)
                m_reachWeight[s] =
                    hitEnvelope(m_hits[at].m_age, T.m_reachDelay, 1.0f, 0.0f, T.m_reachDuration - m, m);
        }
    }

    // 7. Impulse yield.
    m_impulseYield = 1.0f;
    // Hits do not stack here: each recent one yields the same value from the front hit's
    // parameters, so one is enough for the full effect.
    for (int32_t i = 0; i < m_numHits; ++i)
        if (m_hits[i].m_age < T.m_impulseYieldDuration)
            m_impulseYield = std::min(m_impulseYield, 1.0f - T.m_shotImpulseYield);

    // 8. Balance.
    if (m_dying)
    {
        const QMP::Vector3 direction = T.m_impulseDirWorldOrLocal
                                           ? head.m_hitDirectionWorld
                                           : rotateVectorByActorPose(head.m_actor, head.m_hitDirectionLocal);
        // Unlike the passing error below, this one does not fade with age.
        m_balanceError = direction * T.m_shotDeathBalanceErrorMagnitude;
        // Once relaxing, the falling strength from step 4 must stand, so it is not overwritten.
        if (!m_relaxing)
            m_balanceStrength = T.m_shotDeathBalanceStrength;
    }
    else if (m_latestHit.m_limbType < kHitLimbTypeNone && m_latestHit.m_age < L.m_impulseBalanceErrorDuration)
    {
        const float duration = L.m_impulseBalanceErrorDuration;
        const QMP::Vector3 direction =
            T.m_impulseDirWorldOrLocal ? m_latestHit.m_hitDirectionWorld
                                       : rotateVectorByActorPose(m_latestHit.m_actor, m_latestHit.m_hitDirectionLocal);
        // Full size for the first half of the duration, then a linear fade: with a duration of
        // 0.4, an age of 0.3 gives half the magnitude.
        m_balanceError = direction * (L.m_impulseBalanceErrorMagnitude *
                                      hitEnvelope(m_latestHit.m_age, 0.0f, 1.0f, 0.0f, duration * 0.5f, duration * 0.5f));
        m_balanceStrength = 1.0f;
    }
    else
    {
        m_balanceError = QMP::Vector3();
        m_balanceStrength = 1.0f;
        m_balanceAssistance[0] = m_balanceAssistance[1] = 0.0f;
    }
    if (!m_dying)
    {
        if (m_latestHit.m_actor && m_stateCode == kStateNone)
            m_balanceAssistance[0] = m_balanceAssistance[1] = T.m_balanceAssistance;
    }
    else
        m_balanceAssistance[0] = m_balanceAssistance[1] = 0.0f;

    // 9. Look.
    m_lookAt = QMP::Vector3();
    m_lookWeight = 0.0f;
    if (T.m_reflexLookSwitch && m_numHits > 0)
    {
        // The wound point is transformed anew each step, so the gaze follows the moving actor.
        // Hits in the other regions, or not yet classified, look at the source of the hit.
        if (head.m_age > 0.0f && regionIn(head.m_region, {0, 1, 2, 8, 9, 10, 11, 12}) && m_lookAtWound)
            m_lookAt = transformPointByActorPose(head.m_actor, head.m_hitPointLocal);
        else
            m_lookAt = head.m_sourcePointWorld;
        const float m = std::min(T.m_reflexLookDuration * 0.5f, timeScale * 0.5f);
        m_lookWeight = hitEnvelope(head.m_age, 0.0f, 1.0f, 0.0f, T.m_reflexLookDuration - m, m);
    }

    // 10. Reflex animation.
    m_reflexAnim = T.m_reflexAnim;
    // With a start of 0.1, a ramp of 0.2 and a maximum weight of 0.8, an age of 0.2 gives 0.8 *
    // 0.5 = 0.4.
    m_reflexAnimWeight = T.m_reflexAnimSwitch
                             ? hitEnvelope(head.m_age, T.m_reflexAnimStart, T.m_reflexAnimMaxWeight,
                                           T.m_reflexAnimRampDuration, T.m_reflexAnimFullDuration,
                                           T.m_reflexAnimDerampDuration)
                             : 0.0f;

    // 11. Forced falldown.
    if (taken && L.m_forcedFalldownSwitch)
    {
        // Deadlines are absolute: with m_input4 at 3.0 and a target of 1.5, the fall is due at
        // 4.5.
        const float deadlineTime = m_input4 + L.m_targetTimeBeforeFalldown;
        const int32_t deadlineSteps = saturatingAdd(m_input5, L.m_targetNumberOfStepsBeforeFalldown);
        if (!m_falldownArmed)
        {
            m_falldownArmed = true;
            m_falldownImpulseApplied = false;
            m_falldownTimer = 0.0f;
            m_deadlineTime = deadlineTime;
            m_deadlineSteps = deadlineSteps;
        }
        else
        {
            // A further hit can only bring the fall forward, never put it off.
            m_deadlineTime = std::min(m_deadlineTime, deadlineTime);
            m_deadlineSteps = std::min(m_deadlineSteps, deadlineSteps);
        }
        m_falldownDirection = L.m_impulseDirWorldOrLocal
                                  ? rotateVectorByActorPose(m_latestHit.m_actor, m_latestHit.m_hitDirectionLocal)
                                  : m_latestHit.m_hitDirectionWorld;
    }
    if (m_falldownArmed)
    {
        // Either deadline is enough, and both act one step early: with dt 0.02 and a deadline of
        // 4.5, the fall begins once m_input4 reaches 4.48. The 64-bit subtraction cannot wrap even
        // when the step deadline is INT32_MIN.
        if (m_input4 >= m_deadlineTime - dt || int64_t(m_input5) >= int64_t(m_deadlineSteps) - 1)
        {
            m_balanceAssistance[0] = m_balanceAssistance[1] = 0.0f;
            m_balanceError = m_falldownDirection * m_falldownBalanceError;
            // The push is given once per arming and replaces any impulse that step 3 prepared in
            // this step. The timer then measures the time since the push.
            if (!m_falldownImpulseApplied)
            {
                m_partMagnitude = 0.0f;
                m_bodyMagnitude = m_falldownImpulse;
                m_torqueMultiplier = 0.0f;
                m_liftBoost = 0.0f;
                m_bodyImpulse = m_falldownDirection * m_falldownImpulse;
                m_impulsePending = true;
                m_falldownImpulseApplied = true;
                m_falldownTimer = 0.0f;
            }
            else
                m_falldownTimer += dt;
            const float half = timeScale * 0.5f;
            float legs = 0.0f;
            if (m_falldownTimer < half)
            {
                const float x = m_falldownTimer / half;
                // The divisor is the start of the series for e^x, so the legs weaken much like an
                // exponential decay: 1 at the push, about 0.62 at x = 0.5, near 0.4 as x
                // approaches 1, then 0. This replaces the strengths from step 5.
                legs = 1.0f / (1.0f + x + x * x * 0.5f);
            }
            m_legStrength[0] = m_legStrength[1] = legs;
        }
        else if (!m_falldownImpulseApplied)
            m_balanceError = m_falldownDirection * m_preFalldownBalanceError;
    }

    // 12. Nothing expires while the character is dying.
    if (!m_dying && !m_deathTrigger)
        expireHits();
}

} // namespace SR
