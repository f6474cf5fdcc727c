#pragma once

// The cut scenes' figures: animated characters with no AI, no physics body
// and no navigation, each drawn from its own instance of a model's
// "ENVIRONMENT" scene. The scene that shows them (the belt ceremony, the
// comparison scene) creates them, sets their control parameters and their
// placement, updates and draws them every frame and destroys them when it
// ends.
//
// NISCharacter is the generic figure (the ceremony's mentor and belt) with
// a joint mapping of its own from its network's rig to its model's bones.
// The Tumbo's copy is NISTumbo (NISTumbo.h). Main thread.

#include "Character.h"

#include "TavMatrix.h"

#include <cstdint>

class AnimNetworkDef;
class GameRenderJointMapping;
class Tav3dDatabase;
class Tav3dInstance;

class NISCharacter : public Character {
public:
    static constexpr const char* kSceneName = "ENVIRONMENT";

    // A figure of the network in the model: null, with a message, for a
    // model without an "ENVIRONMENT" scene (nothing to draw, map or place).
    // A network that cannot run leaves the figure standing still. Destroy
    // with Destroy.
    static NISCharacter* Create(AnimNetworkDef* definition, Tav3dDatabase* database);
    // The scene instance, then the character. Null is ignored.
    static void Destroy(NISCharacter* character);

    // Clears the request conditions of the network's top state machine (its
    // "mainNetwork" entry) and sets it to that same state, then settles the
    // network (no physics).
    void SetInitialNetworkState() override;

    // One frame: the network's update around an empty physics step, then the
    // rig's pose onto the model. It is also the character's frame hook, so
    // the engine's per-frame call lands here.
    void Update(float dt) override;
    // A float control parameter of the network (a node identifier).
    void SetControlParameter(uint16_t node, float value);
    // The model at the placement, in the game's shadow set on shadow map 1.
    void Render();
    // The rig bone "Hip" from the network's last world pose, w = 1; (0, 0, 0,
    // 1) without a network or such a bone.
    void GetHipPosition(float out[4]) const;

    // The placement (rows: the axes, then the position), the identity at
    // creation; the scene that shows the figure writes it.
    void SetTransform(const float matrix[16]);
    const float* GetTransform() const { return &m_transform.rows[0][0]; }
    Tav3dInstance* GetInstance() const { return m_instance; }
    const GameRenderJointMapping* GetJointMapping() const { return m_mapping; }

    // The hip of a network's last world pose (shared with NISTumbo).
    static void HipOf(const Character& character, float out[4]);
    // The placement into the instance, shadow map `shadowMap` of the game's
    // shadow set, then the instance drawn (shared with NISTumbo).
    static void RenderInstance(Tav3dInstance* instance, const TavMatrix& placement, int32_t shadowMap);

protected:
    NISCharacter(AnimNetworkDef* definition, Tav3dInstance* instance);
    ~NISCharacter() override;

private:
    Tav3dInstance* m_instance = nullptr;
    TavMatrix m_transform;
    GameRenderJointMapping* m_mapping = nullptr;
};
