#pragma once

// The Tumbo's cut-scene copy: the belt ceremony's Tumbo and the comparison
// scene's two figures. It plays the cut-scene network on an instance of the
// world Tumbo's suit model, posed through the world Tumbo's joint mapping,
// dressed in the player's uniform colours as they are when it draws (so a
// change of customisation shows at once), with its pupils enlarged. Main
// thread.

#include "Character.h"
#include "Customisation.h"

#include "TavMatrix.h"

#include <cstdint>

class AnimNetworkDef;
class GameRenderJointMapping;
class Tav3dDatabase;
class Tav3dInstance;

class NISTumbo : public Character {
public:
    static constexpr uint16_t kNoNode = 0xFFFF;
    static constexpr float kPupilScale[3] = {1.2f, 1.2f, 1.0f};

    // A copy of the network in the model: null, with a message, for a model
    // without an "ENVIRONMENT" scene. Destroy with Destroy.
    static NISTumbo* Create(Tav3dDatabase* database, AnimNetworkDef* definition, uint32_t flags);
    // The scene instance, then the character. Null is ignored.
    static void Destroy(NISTumbo* tumbo);

    // The state the network starts in, both ids or neither.
    void SetInitialState(uint16_t stateMachineNode, uint16_t targetState)
    {
        m_initialStateMachineNode = stateMachineNode;
        m_initialTargetState = targetState;
    }
    // With both ids set: clears the target state's request conditions, sets
    // the machine's target state and settles the network (no physics).
    // Otherwise the network is left as it is.
    void SetInitialNetworkState() override;

    // One frame: the network's update around an empty physics step, the rig's
    // pose onto the model through the world Tumbo's joint mapping (the
    // mapping of the current suit, whose model this copy draws), then the
    // pupils scaled (a model without pupil joints keeps its eyes). It is
    // also the character's frame hook.
    void Update(float dt) override;
    // "ControlParameters|startAnim".
    void SetControlParameter(float value);
    // "ControlParameters|startAnim" and "ControlParameters|endAnim".
    void SetControlParameters(float start, float end);
    // The player's current uniform colours onto the materials, then the
    // model at the placement, in the game's shadow set on shadow map 0.
    void Render();
    // The rig bone "Hip" from the network's last world pose, w = 1.
    void GetHipPosition(float out[4]) const;

    void SetTransform(const float matrix[16]);
    const float* GetTransform() const { return &m_transform.rows[0][0]; }
    Tav3dInstance* GetInstance() const { return m_instance; }
    // The uniform colours copied from the world Tumbo at creation (suit,
    // belt, headband).
    const UniformColour& GetSuit() const { return m_suit; }
    const UniformColour& GetBelt() const { return m_belt; }
    const UniformColour& GetHeadband() const { return m_headband; }

    // The joint mapping a copy poses its model through; null: the world
    // Tumbo's character renderer's. For tests that have no world Tumbo.
    static void SetJointMappingOverride(const GameRenderJointMapping* mapping);

private:
    NISTumbo(AnimNetworkDef* definition, uint32_t flags, Tav3dInstance* instance);
    ~NISTumbo() override = default;

    uint16_t m_initialStateMachineNode = kNoNode;
    uint16_t m_initialTargetState = kNoNode;
    Tav3dInstance* m_instance = nullptr;
    TavMatrix m_transform;
    UniformColour m_suit;
    UniformColour m_belt;
    UniformColour m_headband;
};
