#pragma once

// The Hit operator's reaction planner: the hits a character has received,
// kept in a priority list, turned each update into reach, look, reflex
// animation, balance, leg strength, impulse, falldown and death decisions.
// Times are seconds and advance by the step the operator passes in.

#include "QMP/Vector3.h"

#include <cstdint>

namespace platform::physics {
class RigidActor;
}

namespace SR {

class Body;

// Limb types as the limb definitions give them.
inline constexpr int32_t kHitLimbTypeNone = 4;
// Body regions of a hit; 13 until classified.
inline constexpr int32_t kHitRegionUnclassified = 13;

// One hit: what the message said, where on the body it landed and how long
// it lasts. Points, normals and directions marked local are in the hit
// part's frame.
struct HitRecord
{
    QMP::Vector3 m_hitPointLocal;
    QMP::Vector3 m_hitNormalLocal;
    QMP::Vector3 m_hitDirectionLocal;
    QMP::Vector3 m_hitDirectionWorld;
    QMP::Vector3 m_sourcePointWorld;
    const platform::physics::RigidActor* m_actor = nullptr;
    int32_t m_limbIndex = -1;
    int32_t m_partIndex = -1;
    int32_t m_rigPartIndex = -1;
    int32_t m_limbType = kHitLimbTypeNone;
    int32_t m_region = kHitRegionUnclassified;
    float m_age = 0.0f;
    float m_duration = 0.0f;
    int32_t m_priority = 0;
    float m_legStrengthReduction = 0.0f;
    float m_legStrengthReductionDuration = 0.0f;
    int32_t m_hitID = 0;

    void clear() { *this = HitRecord(); }
};

// What a hit asks of the reaction, in message order.
struct HitParameters
{
    float m_reachDelay = 0.0f;
    float m_reachDuration = 0.0f;
    float m_maxReachSpeed = 0.0f;
    float m_reflexAnimStart = 0.0f;
    float m_reflexAnimRampDuration = 0.0f;
    float m_reflexAnimFullDuration = 0.0f;
    float m_reflexAnimDerampDuration = 0.0f;
    float m_reflexAnimMaxWeight = 0.0f;
    float m_reflexLookDuration = 0.0f;
    float m_deathTriggerDelay = 0.0f;
    float m_deathRelaxDuration = 0.0f;
    float m_shotPartImpactMagnitude = 0.0f;
    float m_shotBodyImpactMagnitude = 0.0f;
    float m_shotTorqueMultiplier = 0.0f;
    float m_shotLiftBoost = 0.0f;
    float m_shotImpulseYield = 0.0f;
    float m_impulseYieldDuration = 0.0f;
    float m_impulseBalanceErrorMagnitude = 0.0f;
    float m_impulseBalanceErrorDuration = 0.0f;
    float m_balanceAssistance = 0.0f;
    float m_impulseLegStrengthReduction = 0.0f;
    float m_impulseLegStrengthReductionDuration = 0.0f;
    float m_shotDeathBalanceErrorMagnitude = 0.0f;
    float m_shotDeathBalanceStrength = 0.0f;
    float m_targetTimeBeforeFalldown = 0.0f;
    int32_t m_reachSku = 0; // 0: slot 0; 1: slot 1; 2 or more: both
    int32_t m_reflexAnim = 0;
    int32_t m_targetNumberOfStepsBeforeFalldown = 0;
    bool m_reachSwitch = false;
    bool m_reflexAnimSwitch = false;
    bool m_reflexLookSwitch = false;
    bool m_forcedFalldownSwitch = false;
    bool m_impulseDirWorldOrLocal = false;
};

// What the planner needs to know of the character's body. Limb indices are
// body-definition indices: arms first, then heads, legs and spines.
class HitBodyView
{
public:
    virtual ~HitBodyView() = default;
    virtual uint32_t getNumLimbs() const = 0;
    virtual uint32_t getNumArms() const = 0;
    virtual uint32_t getNumHeads() const = 0;
    // 0 and 1 the paired limbs, 2 spine, 3 head, 4 none.
    virtual int32_t getLimbType(uint32_t limb) const = 0;
    virtual uint32_t getLimbBaseIndex(uint32_t limb) const = 0;
    virtual uint32_t getLimbTotalNumParts(uint32_t limb) const = 0;
    virtual bool isLimbOnPositiveSide(uint32_t limb) const = 0;
    virtual bool isLimbOnNegativeSide(uint32_t limb) const = 0;
    // World position of the limb's base part.
    virtual QMP::Vector3 getLimbBasePosition(uint32_t limb) const = 0;
    virtual float getTimeScale() const = 0;
};

// The view over a behaviour body.
class BodyHitView final : public HitBodyView
{
public:
    explicit BodyHitView(const Body* body = nullptr) : m_body(body) {}
    void setBody(const Body* body) { m_body = body; }
    const Body* getBody() const { return m_body; }

    uint32_t getNumLimbs() const override;
    uint32_t getNumArms() const override;
    uint32_t getNumHeads() const override;
    int32_t getLimbType(uint32_t limb) const override;
    uint32_t getLimbBaseIndex(uint32_t limb) const override;
    uint32_t getLimbTotalNumParts(uint32_t limb) const override;
    bool isLimbOnPositiveSide(uint32_t limb) const override;
    bool isLimbOnNegativeSide(uint32_t limb) const override;
    QMP::Vector3 getLimbBasePosition(uint32_t limb) const override;
    float getTimeScale() const override;

private:
    const Body* m_body;
};

// 0 before `start` and from start + rampIn + hold + rampOut on; otherwise
// `peak` ramped in over rampIn and out over rampOut (the fall-off wins).
float hitEnvelope(float t, float start, float peak, float rampIn, float hold, float rampOut);

// The program-wide hit-ID counter: every hit that enters any Hit node's
// list takes the next value, the first being 1. Reset for tests.
int32_t nextHitID();
void resetHitIDs();

class HitReactionPlanner
{
public:
    static constexpr int32_t kMaxHits = 10;

    enum StateCode : int32_t
    {
        kStateNone = 0,
        kStateSteady = 1,
        kStateFallen = 2,
        kStateDead = 3,
    };

    // Empties the list and returns every decision to rest (see the fields).
    void reset();
    // Classifies and takes in a new hit when `newHit`, then decides.
    void update(float dt, bool newHit, const HitRecord& incoming, const HitParameters& incomingParams);

    // List operations. Insert keeps the list sorted by priority, highest
    // first, a new hit in front of older ones of equal priority; a full list
    // drops its last entry for a hit that sorts before it and refuses one
    // that does not. Answers the index, or -1.
    int32_t insertHit(const HitRecord& hit);
    int32_t findHit(int32_t hitID) const;
    void removeHit(int32_t index);
    void ageHits(float dt);
    void expireHits();
    // Region 0..12 of the hit by its limb type and part; 13 when it cannot
    // be told.
    int32_t classifyRegion(const HitRecord& hit) const;

    // Which limbs the first and second leg are (the hit's own limb indices
    // are compared with them for the leg strengths).
    void setLegLimbs(int32_t first, int32_t second)
    {
        m_legLimb[0] = first;
        m_legLimb[1] = second;
    }

    // Planner state.
    HitRecord m_currentHit;
    HitRecord m_reachHit[2];
    QMP::Vector3 m_bodyImpulse;
    float m_partMagnitude = 0.0f;
    float m_bodyMagnitude = 0.0f;
    float m_torqueMultiplier = 0.0f;
    float m_liftBoost = 0.0f;
    float m_reachWeight[2] = {0.0f, 0.0f};
    float m_maxReachSpeed[2] = {0.0f, 0.0f};
    float m_impulseYield = 1.0f;
    QMP::Vector3 m_balanceError;
    float m_balanceStrength = 1.0f;
    float m_balanceAssistance[2] = {0.0f, 0.0f};
    QMP::Vector3 m_lookAt;
    float m_lookWeight = 0.0f;
    int32_t m_reflexAnim = 0;
    float m_reflexAnimWeight = 0.0f;
    int32_t m_stateCode = kStateNone;
    float m_legStrength[2] = {1.0f, 1.0f};
    bool m_impulsePending = false;
    bool m_reachActive[2] = {false, false};
    int32_t m_numHits = 0;
    HitRecord m_hits[kMaxHits];
    HitParameters m_latestParams; // L
    HitParameters m_headParams;   // T
    HitRecord m_latestHit;

    // The operator's state the planner reads and keeps.
    QMP::Vector3 m_gravity;
    QMP::Vector3 m_falldownDirection;
    const HitBodyView* m_body = nullptr;
    float m_deathTimer = 0.0f;
    float m_steadyTimer = 0.0f;
    float m_input2 = 0.0f;
    float m_input3 = 0.0f;
    float m_input4 = 0.0f; // a time
    int32_t m_input5 = 0;  // a step count
    bool m_falldownArmed = false;
    bool m_falldownImpulseApplied = false;
    float m_falldownTimer = 0.0f;
    float m_deadlineTime = 3.4028235e38f;
    int32_t m_deadlineSteps = 65535;
    float m_preFalldownBalanceError = 0.0f;
    float m_falldownBalanceError = 0.0f;
    float m_falldownImpulse = 0.0f;
    float m_steadyThreshold = 0.0f;
    float m_fallenThreshold = 0.0f;
    float m_deadThreshold = 0.0f;
    float m_steadyTime = 0.0f;
    int32_t m_reachHitID[2] = {-1, -1};
    int32_t m_legLimb[2] = {-1, -1};
    bool m_newHit = false;
    bool m_dying = false;
    bool m_relaxing = false;
    bool m_deathTrigger = false;
    bool m_deathOnHeadshot = false;
    bool m_lookAtWound = true;
    bool m_definitionFlag = false;

private:
    bool sideFlag(const HitRecord& hit) const;
    void freeReachSlot(int32_t slot);
};

} // namespace SR
