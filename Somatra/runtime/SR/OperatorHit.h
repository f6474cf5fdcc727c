#pragma once

// The Hit operator node: hit messages (message type 101) in, the 26 control
// signals of the character's hit reaction out, and the impulses the hit
// delivers handed to the physics rig. The reaction itself is planned by
// HitReactionPlanner.
//
// Input pins: 0 look at the wound (bool), 1 death trigger (bool), 2 and 3
// floats and 4 a time (float) and 5 a step count (int) reporting the
// character's state. Output pins: 0, 1 reach slot active; 2, 3 limb and 4, 5
// part of each slot (-1 when inactive); 6, 7 hit point and 8, 9 hit normal
// (part frame) of each active slot; 10, 11 reach weights; 12, 13 maximum
// reach speeds; 14 impulse yield; 15 look-at point (written while 16 is
// above 0); 16 look weight; 17 balance strength; 18 balance error; 19, 20
// balance assistance; 21, 22 leg strengths; 23 reflex animation; 24 its
// weight; 25 the reaction state (0.15, 0.25, 0.35, 0.45 for none, steady,
// fallen, dead).

#include "SR/HitMessage.h"
#include "SR/HitReactionPlanner.h"

#include "KR/AttribData.h"

#include <cstdint>

namespace KR {
class Network;
class NodeDef;
struct Message;
} // namespace KR

namespace SR {

class Character;

inline constexpr uint16_t kAttribTypeOperatorHitDef = 98;
inline constexpr uint16_t kAttribTypeOperatorHitState = 99;
inline constexpr uint16_t kOperatorHitNumOutputs = 26;

// Type 98, stored.
struct AttribDataOperatorHitDef : KR::AttribData
{
    float m_steadyThreshold;         // 16
    float m_steadyTime;              // 20
    float m_fallenThreshold;         // 24
    float m_deadThreshold;           // 28
    float m_preFalldownBalanceError; // 32: for the reference character
    float m_falldownBalanceError;    // 36
    float m_falldownImpulse;         // 40
    uint8_t m_flag;                  // 44: kept, not read

    static constexpr uint32_t kStoredSize = 45;
    static bool locate(KR::AttribData* attrib, uint32_t size);
};

// Type 99, run time only.
struct AttribDataOperatorHitState : KR::AttribData
{
    uint32_t m_lastUpdateFrame;
    bool m_hitPending;
    HitRecord m_incomingHit;
    HitParameters m_incomingParams;
    HitReactionPlanner m_planner;
    BodyHitView m_bodyView;
    Character* m_character;
};

// The reaction state's published value for a state code.
inline float hitReactionStateValue(int32_t code)
{
    return 0.15f + 0.1f * float(code);
}

// The planner's tuning from the definition, scaled to a body with the given
// scales (balance errors by L/T, the falldown impulse by L M / T).
void applyHitTuning(HitReactionPlanner& planner, const AttribDataOperatorHitDef& def, const Body::Scales& scales);

// Takes a hit for the node: the message scaled for the body into a copy,
// located on the body, kept as the incoming hit until the next update.
void receiveHit(AttribDataOperatorHitState& state, const HitMessage& message, const Body* body,
                const AttribDataOperatorHitDef* def, uint32_t currentFrame);

void nodeOperatorHitInitInstance(KR::NodeDef* nodeDef, KR::Network* net);
// 1 for a hit message taken; 0 (nothing changed) for a message that is not
// a well-formed hit message or a node without its state.
uint32_t nodeOperatorHitMessageHandler(const KR::Message* message, uint16_t nodeID, KR::Network* net);
KR::AttribData* nodeOperatorHitOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net);

} // namespace SR
