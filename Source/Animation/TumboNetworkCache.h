#pragma once

// The cache of the player character's main network (network type 0): one
// 32-byte flag set per node of the main network's name table carrying the
// animation-state flags (AnimationStateFlag.h), 229 clip samples taken at
// load time, the locomotion turn radii, the fighting speeds, the strike data
// of the punch-bag moves and deflect specials, and the six deflect palm
// targets. Built once when the main bundle loads (the network-type manager
// makes it, the definition initialises it on the start-up worker), read-only
// afterwards, freed when the bundle is unloaded.
//
// How the character reaches it: the main definition's cache,
//   TumboNetworkCache::FromDefinition(TavKinetra::GetNetworkDefinition(0))
// and the running network's flag sets through its AnimNetworkInstance
// (HasFlag(set, flag)); the instance ORs the flag sets of its active nodes
// from this cache after every update.
//
// Samples (base accessors GetCachedJointPosition / Orientation /
// SampleTime, index 1-228; entry 0 and every sample whose clip, event or
// joint the network lacks read zero):
//   root displacement: position = change of the root position in the frame
//   of the root at the first time, orientation = change of attitude, time =
//   the window's length in seconds;
//   joint pose: the joint's position and orientation in character space,
//   time = the clip time it was taken at.
// Mirrored samples have x of the position and the whole quaternion negated.

#include "AnimNetworkCache.h"

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimNetworkDef;

// One strike of a punch-bag move, from its clip (or its jump-variation clip).
struct MoveStrikeData
{
    QMP::Vector3 strikeOffset;     // striking joint at the hit plus the root's move up to it, character space, m
    QMP::Quat rootOrientation;     // the root's change of attitude from the clip's first event to the hit
    float hitTime = 0.0f;          // seconds from the clip's start
    float hitWindowLength = 0.0f;  // length of the hit-window event, as the track stores it (a fraction of the clip)
};

// A deflect special's strike point.
struct SpecialStrikePoint
{
    QMP::Vector3 position; // the joint (or the midpoint of both joints), character space, m
    float hitTime = 0.0f;  // seconds from the clip's start
};

// The right-hand deflect clips' palm positions at their hit moments.
struct DeflectPalmTargets
{
    static constexpr uint32_t kCount = 6;
    // "rt_middle_a" of, in order: VeryBumbloDeflect_Bottom_R, _BottomFront,
    // _Mid_R, _Front_R_v2, _TopCorner_R, _Top_R_v2. Zero where absent.
    QMP::Vector3 positions[kCount];
    // The six hit times summed and multiplied by 0.1667 (slightly more than
    // their mean: six equal times T give 1.0002 T).
    float meanHitTime = 0.0f;
};

class TumboNetworkCache final : public AnimNetworkCache {
public:
    static constexpr uint32_t kNodeCount = 3684;   // the main network's name table
    static constexpr uint32_t kSampleCount = 229;  // entry 0 unused
    static constexpr uint32_t kFlagCount = 134;
    static constexpr float kWalkTurnRate = 4.712389f;   // 3π/2 rad/s
    static constexpr float kJogTurnRate = 6.2831855f;   // 2π rad/s

    // The first sample of each group (see the sample table in the source).
    enum SampleIndex : uint32_t {
        kSampleTurnOnSpot = 1,         // 1-10
        kSampleStepTurn = 11,          // 11-40
        kSampleWalkToIdleLF = 41,      // 41-50
        kSampleWalkToIdleRF = 51,      // 51-60
        kSampleWalkToIdleLFPlant = 61, // 61-70
        kSampleWalkToIdleRFPlant = 71, // 71-80
        kSampleJogToIdleLF = 81,       // 81-90
        kSampleJogToIdleRF = 91,       // 91-100
        kSampleJogToHideRF = 101,      // 101-104
        kSampleJogToHideLF = 105,      // 105-108
        kSampleJogCutTurn = 109,       // 109-124
        kSampleInvestigate = 125,      // 125-127
        kSampleSpin = 128,             // 128-129
        kSampleDeflect = 130,          // 130-140
        kSampleSkilledPunch = 141,     // 141-151
        kSampleSkilledChop = 152,      // 152-162
        kSampleSkilledBlock = 163,     // 163-173
        kSampleFightingAction = 174,   // 174-191
        kSampleSway = 192,             // 192-193
        kSampleKumbaraPoses = 194,     // 194-228
    };

    // Whatever writes strike data into the game's punch-bag moves and
    // deflect specials (they live above this library): told at the end of
    // set-up, before the palm targets, with the cache to compute from.
    class StrikeDataTarget {
    public:
        virtual ~StrikeDataTarget() = default;
        virtual void WriteStrikeData(const TumboNetworkCache& cache) = 0;
    };
    // Not owned; it outlives its installation. Null: no moves and no
    // specials (the default).
    static void SetStrikeDataTarget(StrikeDataTarget* target);

    // Where set-up loads the message presets from (an engine path). The
    // default is the main bundle's folder's "KinetraMessagePresets.xml".
    static void SetMessagePresetsPath(const char* path);
    static const char* GetMessagePresetsPath();

    // The main definition's cache; null for null or a definition whose
    // cache is not this class.
    static const TumboNetworkCache* FromDefinition(const AnimNetworkDef* definition);

    uint32_t GetNumNodeFlagSets() const override { return kNodeCount; }
    uint32_t GetNumJointSamples() const override { return kSampleCount; }
    uint32_t GetNumFlags() const override { return kFlagCount; }
    const char* GetFlagName(uint32_t flag) const override;
    const char* GetEventTrackName(uint32_t index) const override;

    // Metres per radian: the walk and jog clips' mean ground speed (x and z
    // over the whole clip, per second) divided by their turn rates.
    float GetWalkTurnRadius() const { return m_walkTurnRadius; }
    float GetWalkTurnRate() const { return m_walkTurnRate; }
    float GetJogTurnRadius() const { return m_jogTurnRadius; }
    float GetJogTurnRate() const { return m_jogTurnRate; }
    // m/s: the four shuffle clips' ground distances over their summed
    // durations; the fighting jog clip's ground speed.
    float GetFightShuffleSpeed() const { return m_fightShuffleSpeed; }
    float GetFightJogSpeed() const { return m_fightJogSpeed; }

    const DeflectPalmTargets& GetDeflectPalmTargets() const { return m_palmTargets; }

    // Strike data of the clip "AnimationStates|Fighting|Fighting|Action|" +
    // `clipPath` with `joint` striking. false (out untouched) when the node
    // is missing or the clip cannot be sampled.
    bool ComputeMoveStrikeData(const char* clipPath, const char* joint, MoveStrikeData& out) const;
    // Strike point of "AnimationStates|Routines|Deflect|Deflect|SpecialRight|"
    // + `clipPath`: `joint` at the hit, or the midpoint with `secondJoint`
    // when that is not null. false (out untouched) when it cannot be taken.
    bool ComputeSpecialStrikePoint(const char* clipPath, const char* joint, const char* secondJoint,
                                   SpecialStrikePoint& out) const;

    // Mean ground speed of a clip node (x and z distance of its root motion
    // from 0 to its duration, over the duration); 0 without a clip.
    float GetClipGroundSpeed(uint32_t node) const;

    // The node paths set-up needed that the definition lacks (their id is
    // 0xFFFF) or whose id lies outside the flag sets or the definition, each
    // once, in the order met. Their flags and samples are skipped; the list
    // is logged once at load.
    const std::vector<std::string>& GetSkippedNodePaths() const { return m_skippedNodePaths; }

protected:
    void OnInitialise() override;
    void OnRelease() override;

private:
    // The bound node id of a main table entry, or 0xFFFF when the
    // definition lacks it or it does not lie below both the flag sets and
    // the definition's node count (Noted: the path is listed as skipped).
    uint32_t UsableNode(uint32_t tableIndex) const;
    uint32_t UsableNodeNoted(uint32_t tableIndex);
    uint32_t NodeByPath(const char* path) const;
    uint32_t NodeByPathNoted(const char* path);
    void SetUpSamples();
    void SetUpSpeeds();
    void SetUpPalmTargets();

    float m_walkTurnRadius = 0.0f;
    float m_walkTurnRate = 0.0f;
    float m_jogTurnRadius = 0.0f;
    float m_jogTurnRate = 0.0f;
    float m_fightShuffleSpeed = 0.0f;
    float m_fightJogSpeed = 0.0f;
    DeflectPalmTargets m_palmTargets;
    std::vector<std::string> m_skippedNodePaths;
};
