#pragma once

// The behaviour network's two hit-reaction message presets (where a hit
// lands, its direction, how the character reaches for the wound, plays a
// reflex, loses balance, falls or dies), read from
// "Media/RuntimeNetwork/BumbloTumbo/KinetraMessagePresets.xml" by the main
// network cache's set-up.
//
// File: a top-level "MessagePresets" element; its first child element named
// "Preset" and the element right after it (whatever its name) are presets 0
// and 1. Each preset holds one child element per field, found by exact name
// in any order (extra elements are ignored); the element's text is the
// value: integers and floats are accepted when the text begins with a
// number ("12abc" reads 12), booleans are "true" or "false" in any letter
// case after leading white space.
//
// All or nothing: a file that cannot be read, is not well-formed, lacks the
// "MessagePresets" element, either preset or any field of one, or holds a
// value that is not a number (or not a boolean) is refused whole with an
// error naming the file and the element; both presets keep their values
// (all zero before the first good load).

#include <cstdint>
#include <string>

struct KinetraMessagePreset
{
    int32_t rigPartIndex = 0;
    float hitPointLocal[3] = {};
    float hitNormalLocal[3] = {};
    float hitDirectionLocal[3] = {};
    float hitDirectionWorld[3] = {};
    float sourcePointWorld[3] = {};
    int32_t priority = 0;
    float reachDelay = 0.0f;
    float reachDuration = 0.0f;
    float maxReachSpeed = 0.0f;
    float reflexAnimStart = 0.0f;
    float reflexAnimRampDuration = 0.0f;
    float reflexAnimFullDuration = 0.0f;
    float reflexAnimDerampDuration = 0.0f;
    float reflexAnimMaxWeight = 0.0f;
    float reflexLookDuration = 0.0f;
    float deathTriggerDelay = 0.0f;
    float deathRelaxDuration = 0.0f;
    float shotPartImpactMagnitude = 0.0f;
    float shotBodyImpactMagnitude = 0.0f;
    float shotTorqueMultiplier = 0.0f;
    float shotLiftBoost = 0.0f;
    float shotImpulseYield = 0.0f;
    float impulseYieldDuration = 0.0f;
    float impulseBalanceErrorMagnitude = 0.0f;
    float impulseBalanceErrorDuration = 0.0f;
    float balanceAssistance = 0.0f;
    float impulseLegStrengthReduction = 0.0f;
    float impulseLegStrengthReductionDuration = 0.0f;
    float shotDeathBalanceErrorMagnitude = 0.0f;
    float shotDeathBalanceStrength = 0.0f;
    int32_t reachSku = 0;
    int32_t reflexAnim = 0;
    bool reachSwitch = false;
    bool reflexAnimSwitch = false;
    bool reflexLookSwitch = false;
    bool forcedFalldownSwitch = false;
    float targetTimeBeforeFalldown = 0.0f;
    int32_t targetNumberOfStepsBeforeFalldown = 0;
    bool impulseDirWorldOrLocal = false;
    bool lookAtWoundOrShotSource = false;
    bool deathTrigger = false;
    bool deathTriggerOnHeadshot = false;
};
// The stored record's layout: 53 fields in 188 bytes.
static_assert(sizeof(KinetraMessagePreset) == 188);

class KinetraMessagePresets {
public:
    static constexpr uint32_t kPresetCount = 2;
    static constexpr uint32_t kFieldCount = 53;
    static constexpr const char* kDefaultPath = "Media/RuntimeNetwork/BumbloTumbo/KinetraMessagePresets.xml";

    // Reads the file through the engine's file layer and fills both presets,
    // or (refused) logs why and changes nothing. true when loaded.
    static bool Load(const char* path = kDefaultPath);
    // The same over text already in memory (`size` bytes, NUL not needed);
    // `name` names it in errors. On success `outPresets` holds both presets;
    // on failure it is untouched and `outError` says why.
    static bool Parse(const char* text, size_t size, const char* name, KinetraMessagePreset (&outPresets)[kPresetCount],
                      std::string& outError);

    // Preset 0 or 1; an index past 1 reads preset 1.
    static const KinetraMessagePreset& Get(uint32_t index);
    // Both presets back to zero (tests; the program never unloads them).
    static void Reset();
};
