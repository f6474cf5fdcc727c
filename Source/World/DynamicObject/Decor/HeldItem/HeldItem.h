#pragma once

// A small prop a character pulls out of nowhere and carries at a joint: it
// grows in over 0.1 s, follows its attach joint with its own offset and
// orientation while held (outside the physics scene), and once released is
// put into the scene where the hand left it and falls; its removal
// countdown then decides how long it stays. It shrinks away over 0.1 s when
// told to. Main thread only.

#include "Decor.h"

class HeldItem final : public Decor {
public:
    static constexpr float kGrowTime = 0.1f;
    static constexpr float kShrinkTime = 0.1f;
    // Word 1 of a shape's filter data: the categories a held item can be
    // kept out of.
    static constexpr uint32_t kCharacterCategory = 0x10;
    static constexpr uint32_t kSharedCategory = 0x08;
    static constexpr uint32_t kMaxShapes = 32;

    // What a held item asks of the game, implemented by the program: the
    // character's radar ignores the object and does not track it (ignored
    // true), or takes it back. Left as it is the radar is not told.
    class Game {
    public:
        virtual ~Game() = default;
        virtual void SetRadarIgnored(const DynamicObject* /*object*/, bool /*ignored*/) {}
    };
    // The game (not owned; it outlives its use); null: the answer above.
    static void SetGame(Game* game);

    explicit HeldItem(DynamicObjectSpecification* objectSpec);

    // The creation template, then no removal countdown, scale 0, growing,
    // and the actors out of the physics scene.
    static HeldItem* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform);
    // Destroys the item when it is still a live object (null or an item
    // already deleted is ignored).
    static void DestroyIfAllowed(HeldItem* item);

    // The attach joint's world position (x, y, z) and rotation (x, y, z, w).
    void SetAttachTransform(const float position[3], const float rotation[4]);
    // Lets go: removal countdown (0 goes at the next object update, negative
    // keeps it), full size, the actors back in the scene at the held pose.
    void Release(float countdown);
    void StartShrink() { m_shrinkTimer = kShrinkTime; }
    // Keeps the item out of the character's category when characterFlag is
    // 0 and out of the shared one when sharedFlag is 0 (in both filter
    // data of every shape of a dynamic root actor, the other bits kept),
    // else lets it back in; the radar ignores it unless radarValue is 1.
    void SetCollisionMode(int32_t characterFlag, int32_t radarValue, int32_t sharedFlag);

    // Where the item shows while held: rotation attach x held orientation,
    // position attach + (held offset turned by the attach rotation) x scale.
    void GetHeldPose(float outPosition[3], float outRotation[4]) const;

    void Update(float dt) override;
    // An item that shrank away vanishes without removal effects.
    void PlayDestroyEffects() override;

    bool IsHeld() const { return m_held != 0; }
    float GetScale() const { return m_scale; }
    // Shrunk to nothing: its manager destroys it.
    bool HasShrunkAway() const { return m_scale <= 0.0f && m_growTimer <= 0.0f; }

private:
    uint8_t m_held = 1;
    float m_heldOffset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_heldOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_attachPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_attachRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_scale = 0.0f;
    float m_growTimer = kGrowTime;
    float m_shrinkTimer = 0.0f;
};
