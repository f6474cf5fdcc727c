#pragma once

// The hit message (message type 101) that the game sends to Hit operator
// nodes: a shot, a punch or a thrown object, with the reaction it asks for.
// 188 bytes, little-endian. Magnitudes are given for the reference character
// and scaled to the receiving character on arrival.

#include "SR/Body.h"
#include "SR/HitReactionPlanner.h"

#include <cstdint>
#include <span>

namespace SR {

inline constexpr uint32_t kMessageTypeHit = 101;

struct HitMessage
{
    int32_t m_rigPartIndex;                          // 0
    float m_hitPointLocal[3];                        // 4
    float m_hitNormalLocal[3];                       // 16
    float m_hitDirectionLocal[3];                    // 28
    float m_hitDirectionWorld[3];                    // 40
    float m_sourcePointWorld[3];                     // 52
    int32_t m_priority;                              // 64
    float m_reachDelay;                              // 68
    float m_reachDuration;                           // 72
    float m_maxReachSpeed;                           // 76
    float m_reflexAnimStart;                         // 80
    float m_reflexAnimRampDuration;                  // 84
    float m_reflexAnimFullDuration;                  // 88
    float m_reflexAnimDerampDuration;                // 92
    float m_reflexAnimMaxWeight;                     // 96
    float m_reflexLookDuration;                      // 100
    float m_deathTriggerDelay;                       // 104
    float m_deathRelaxDuration;                      // 108
    float m_shotPartImpactMagnitude;                 // 112
    float m_shotBodyImpactMagnitude;                 // 116
    float m_shotTorqueMultiplier;                    // 120
    float m_shotLiftBoost;                           // 124
    float m_shotImpulseYield;                        // 128
    float m_impulseYieldDuration;                    // 132
    float m_impulseBalanceErrorMagnitude;            // 136
    float m_impulseBalanceErrorDuration;             // 140
    float m_balanceAssistance;                       // 144
    float m_impulseLegStrengthReduction;             // 148
    float m_impulseLegStrengthReductionDuration;     // 152
    float m_shotDeathBalanceErrorMagnitude;          // 156
    float m_shotDeathBalanceStrength;                // 160
    int32_t m_reachSku;                              // 164
    int32_t m_reflexAnim;                            // 168
    uint8_t m_reachSwitch;                           // 172
    uint8_t m_reflexAnimSwitch;                      // 173
    uint8_t m_reflexLookSwitch;                      // 174
    uint8_t m_forcedFalldownSwitch;                  // 175
    float m_targetTimeBeforeFalldown;                // 176
    int32_t m_targetNumberOfStepsBeforeFalldown;     // 180
    uint8_t m_impulseDirWorldOrLocal;                // 184
    uint8_t m_lookAtWoundOrShotSource;               // 185
    uint8_t m_deathTrigger;                          // 186
    uint8_t m_deathTriggerOnHeadshot;                // 187
};
static_assert(sizeof(HitMessage) == 188);

// Reads a hit message from its bytes. False (out untouched) when the bytes
// are fewer than 188, the rig part index is negative, or a float is not
// finite.
bool parseHitMessage(std::span<const uint8_t> bytes, HitMessage& out);

// The message scaled to a character with the given scales, as a copy: the
// speeds and balance errors by L/T, the impact magnitudes by L M / T. The
// caller's message is never changed, so a message sent to several nodes, or
// sent again, is scaled once for each receiver.
HitMessage scaleHitMessage(const HitMessage& message, const Body::Scales& scales);

// The message's hit parameters, and its hit record without the body lookup
// (actor, limb and part stay none; duration is the longest of its effects).
HitParameters hitParametersFromMessage(const HitMessage& message);
HitRecord hitRecordFromMessage(const HitMessage& message);

} // namespace SR
