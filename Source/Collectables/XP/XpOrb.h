#pragma once

// An experience orb: bursts out of an object where experience was earned,
// flies up and sideways, homes in on the player character and vanishes with
// a burst when it reaches it. The orb carries the amount it stands for;
// collecting it pays nothing by itself. Orbs spawned as a group share one
// seeking sound and one wind-down timer, which the "xpOrbs" flow event waits
// on.
//
// A homing orb that has not reached the character after kHomingTimeout
// seconds of flight is collected where it is, so the flow event always
// finishes. Main thread only.

#include "Collectable.h"

#include <cstdint>
#include <vector>

// What the orbs ask of the systems above them; the program installs one,
// tests their own. Here there is no player to home on, and no flow event or
// flash: that is what the orbs see when no world is installed.
class XpOrbWorld {
public:
    virtual ~XpOrbWorld() = default;

    // The player character's "Hip" and "Cowl" joint positions; false
    // without a player.
    virtual bool GetPlayerTargets(float[3], float[3]) const { return false; }
    // Pushes the flow event that spawns a group when it starts.
    virtual void PushXpFlowEvent(const float[4], const float[4], int32_t) {}
    // The flash of the character's suit when an orb reaches it.
    virtual void FlashSuit() {}
};

class XpOrb final : public Collectable {
public:
    static constexpr const char* kSpecPath = "Media/Objects/Collectables/XpOrb/XpOrb.spec";
    static constexpr const char* kTokenSpecPath = "Media/Objects/Collectables/XpToken/XpToken.spec";
    static constexpr float kCollectDelay = 0.35f;
    static constexpr float kHomingTimeout = 6.0f;
    static constexpr float kSeekingWindDown = 2.0f;
    static constexpr int32_t kGroupSize = 6;
    static constexpr int32_t kScaleLimit = 20000;
    static constexpr float kMinimumScale = 0.5f;
    static constexpr float kDefaultColour[4] = {45.0f / 255.0f, 212.0f / 255.0f, 233.0f / 255.0f, 1.0f};

    explicit XpOrb(DynamicObjectSpecification* objectSpec);
    ~XpOrb() override;

    // The factory's creator (the scale 1.0).
    static DynamicObject* CreateFromFactory(DynamicObjectSpecification* objectSpec,
                                            const platform::physics::Transform& transform,
                                            const TavDictionaryEntry* settings);
    // The creation template, then the first sphere shape scaled, and a
    // start along the launch direction at 5 m/s.
    static XpOrb* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                         float scale);
    // No damping, one upward and sideways push, homing on.
    static void Launch(XpOrb* orb);
    // An orb at a random point of the box, sized by its amount, launched and
    // listed in the group.
    static XpOrb* SpawnOrb(DynamicObjectSpecification* objectSpec, const float centre[4], const float size[4],
                           int32_t amount, int32_t limit, float minimumScale);
    // Six orbs of the full amount, then the group's sounds.
    static void SpawnOrbsAtPosition(const float centre[4], int32_t amount, const float size[4]);
    // At the object's bounds: mode 1 through the flow event, else at once.
    static void SpawnAtObject(const DynamicObject* object, int32_t amount, int32_t mode = 0);
    // One orb, neither launched nor listed (scale 1.0; 0.5 for an amount
    // of 0).
    static XpOrb* SpawnAt(DynamicObjectSpecification* objectSpec, const float position[3], int32_t amount);
    static void SetColour(XpOrb* orb, const float colour[4]);
    // The group's step: the wind-down timer and the seeking sound.
    static void UpdateOrbGroup(float dt);
    // The flow event's callbacks.
    static void OnXpFlowEventStart(const float centre[4], const float size[4], int32_t amount);
    static bool IsXpFlowEventFinished();
    // The scale an amount gives.
    static float ScaleFor(int32_t amount, int32_t limit, float minimumScale);
    // The glow node's scale at an orb height.
    static float GlowScaleAt(float height);

    // What the orbs ask (null: the harmless one). Not owned; it outlives
    // every call that reaches it.
    static void SetWorld(XpOrbWorld* world);
    static const std::vector<XpOrb*>& GetGroup();
    static float GetSeekingTimer();
    static int32_t GetOrbCount();
    // Tests: the count of orbs ever made and the timer back to 0.
    static void ResetStatics();

    // DynamicObject / Collectable.
    void Update(float dt) override;
    int32_t OnCollected() override;
    void PlayDestroyEffects() override;

    // The root actor is a rigid dynamic body (the orb flies on it).
    bool HasDynamicRoot() const;
    const float* GetLaunchDirection() const { return m_launchDirection; }
    float GetTargetHeightFraction() const { return m_targetHeightFraction; }
    float GetScale() const { return m_scale; }
    float GetFlightTime() const { return m_flightTime; }
    const float* GetColour() const { return m_colour; }
    int32_t GetAmount() const { return m_amount; }
    void SetAmount(int32_t amount) { m_amount = amount; }
    bool IsHoming() const { return m_homing != 0; }
    void SetHoming(bool on) { m_homing = on ? 1 : 0; }
    void SetHovering(bool on, float frequency = 0.0f, float amplitude = 0.0f);

private:
    void Fly(float dt);

    int32_t m_amount = 0;
    float m_scale = 1.0f;
    uint8_t m_homing = 0;
    float m_clock = 0.0f;
    float m_flightTime = 0.0f;
    float m_launchDirection[4] = {};
    float m_targetHeightFraction = 0.0f;
    uint8_t m_hovering = 0;
    float m_hoverFrequency = 0.0f;
    float m_hoverAmplitude = 0.0f;
    float m_colour[4] = {kDefaultColour[0], kDefaultColour[1], kDefaultColour[2], kDefaultColour[3]};
    bool m_listed = false;
    bool m_burst = false;
};
