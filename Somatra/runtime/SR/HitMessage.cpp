/*
 * Turns the raw bytes of a hit message into the planner's types. A receiver parses first, which
 * rejects short or non-finite input, then scales the parsed message to its own body, and only then
 * derives the parameters and the record, because those two copy magnitudes exactly as they find
 * them. Each function works from its arguments alone and returns or fills a fresh value, so one
 * parsed message can serve several bodies.
 */
#include "SR/HitMessage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace SR {

namespace {

// The fourth component is set to 0, so it adds nothing to later vector arithmetic.
QMP::Vector3 vec(const float v[3])
{
    return {v[0], v[1], v[2], 0.0f};
}

} // namespace

bool parseHitMessage(std::span<const uint8_t> bytes, HitMessage& out)
{
    // The copy below swaps no bytes, so a big-endian build has to stop here instead of reading
    // scrambled numbers.
    static_assert(std::endian::native == std::endian::little, "hit messages are read in place as little-endian");
    // A longer buffer is accepted and its extra bytes are ignored.
    if (bytes.size() < sizeof(HitMessage))
        return false;
    HitMessage message;
    // Copying, rather than casting the pointer, keeps this valid for a buffer of any alignment.
    std::memcpy(&message, bytes.data(), sizeof(HitMessage));
    // A negative part index would pass an "is it below the count" test.
    if (message.m_rigPartIndex < 0)
        return false;
    // Every float field, by its byte offset: none may carry a non-number
    // into the body's impulses and balance.
    for (uint32_t offset = 4; offset < sizeof(HitMessage); offset += 4)
    {
        // These offsets hold integers or packed switch bytes, whose bit patterns may look like a
        // NaN: an integer of -1 does, and would make a good message fail. The loop starts at 4
        // because offset 0 is the integer part index. A change to the struct's layout must be
        // matched here.
        if (offset == 64 || offset == 164 || offset == 168 || offset == 172 || offset == 180 || offset == 184)
            continue;
        float f;
        std::memcpy(&f, bytes.data() + offset, sizeof(f));
        if (!std::isfinite(f))
            return false;
    }
    out = message;
    return true;
}

// With a length scale of 2, a mass scale of 3 and a time scale of 0.5, speeds grow by 2 / 0.5 = 4
// and impulses by 2 * 3 / 0.5 = 12. Durations and plain ratios, such as the torque multiplier,
// stay as sent. The time scale must not be 0.
HitMessage scaleHitMessage(const HitMessage& message, const Body::Scales& scales)
{
    HitMessage scaled = message;
    const float speed = scales.lengthScale / scales.timeScale;
    const float impulse = scales.lengthScale * scales.massScale / scales.timeScale;
    scaled.m_maxReachSpeed *= speed;
    scaled.m_shotLiftBoost *= speed;
    scaled.m_impulseBalanceErrorMagnitude *= speed;
    scaled.m_shotDeathBalanceErrorMagnitude *= speed;
    scaled.m_shotPartImpactMagnitude *= impulse;
    scaled.m_shotBodyImpactMagnitude *= impulse;
    return scaled;
}

HitParameters hitParametersFromMessage(const HitMessage& m)
{
    HitParameters p;
    p.m_reachDelay = m.m_reachDelay;
    p.m_reachDuration = m.m_reachDuration;
    p.m_maxReachSpeed = m.m_maxReachSpeed;
    p.m_reflexAnimStart = m.m_reflexAnimStart;
    p.m_reflexAnimRampDuration = m.m_reflexAnimRampDuration;
    p.m_reflexAnimFullDuration = m.m_reflexAnimFullDuration;
    p.m_reflexAnimDerampDuration = m.m_reflexAnimDerampDuration;
    p.m_reflexAnimMaxWeight = m.m_reflexAnimMaxWeight;
    p.m_reflexLookDuration = m.m_reflexLookDuration;
    p.m_deathTriggerDelay = m.m_deathTriggerDelay;
    p.m_deathRelaxDuration = m.m_deathRelaxDuration;
    p.m_shotPartImpactMagnitude = m.m_shotPartImpactMagnitude;
    p.m_shotBodyImpactMagnitude = m.m_shotBodyImpactMagnitude;
    p.m_shotTorqueMultiplier = m.m_shotTorqueMultiplier;
    p.m_shotLiftBoost = m.m_shotLiftBoost;
    p.m_shotImpulseYield = m.m_shotImpulseYield;
    p.m_impulseYieldDuration = m.m_impulseYieldDuration;
    p.m_impulseBalanceErrorMagnitude = m.m_impulseBalanceErrorMagnitude;
    p.m_impulseBalanceErrorDuration = m.m_impulseBalanceErrorDuration;
    p.m_balanceAssistance = m.m_balanceAssistance;
    p.m_impulseLegStrengthReduction = m.m_impulseLegStrengthReduction;
    p.m_impulseLegStrengthReductionDuration = m.m_impulseLegStrengthReductionDuration;
    p.m_shotDeathBalanceErrorMagnitude = m.m_shotDeathBalanceErrorMagnitude;
    p.m_shotDeathBalanceStrength = m.m_shotDeathBalanceStrength;
    p.m_targetTimeBeforeFalldown = m.m_targetTimeBeforeFalldown;
    p.m_reachSku = m.m_reachSku;
    p.m_reflexAnim = m.m_reflexAnim;
    p.m_targetNumberOfStepsBeforeFalldown = m.m_targetNumberOfStepsBeforeFalldown;
    // The switches are whole bytes in the message, so any nonzero value counts as on.
    p.m_reachSwitch = m.m_reachSwitch != 0;
    p.m_reflexAnimSwitch = m.m_reflexAnimSwitch != 0;
    p.m_reflexLookSwitch = m.m_reflexLookSwitch != 0;
    p.m_forcedFalldownSwitch = m.m_forcedFalldownSwitch != 0;
    p.m_impulseDirWorldOrLocal = m.m_impulseDirWorldOrLocal != 0;
    return p;
}

HitRecord hitRecordFromMessage(const HitMessage& m)
{
    HitRecord r;
    r.m_hitPointLocal = vec(m.m_hitPointLocal);
    r.m_hitNormalLocal = vec(m.m_hitNormalLocal);
    r.m_hitDirectionLocal = vec(m.m_hitDirectionLocal);
    r.m_hitDirectionWorld = vec(m.m_hitDirectionWorld);
    r.m_sourcePointWorld = vec(m.m_sourcePointWorld);
    r.m_rigPartIndex = m.m_rigPartIndex;
    r.m_priority = m.m_priority;
    r.m_legStrengthReduction = m.m_impulseLegStrengthReduction;
    r.m_legStrengthReductionDuration = m.m_impulseLegStrengthReductionDuration;
    // An effect that is switched off counts as lasting 0.
    r.m_duration = std::max({m.m_impulseBalanceErrorDuration,
                             m.m_reachSwitch ? m.m_reachDelay + m.m_reachDuration : 0.0f,
                             m.m_reflexLookSwitch ? m.m_reflexLookDuration : 0.0f,
                             m.m_reflexAnimSwitch ? m.m_reflexAnimStart + m.m_reflexAnimRampDuration +
                                                        m.m_reflexAnimFullDuration + m.m_reflexAnimDerampDuration
                                                  : 0.0f});
    return r;
}

} // namespace SR
