#pragma once

// The small world objects the player picks up: coins, gems, crafting items
// (and experience orbs, which build on this). A collectable is collected
// once, by a tap, by contact with the player character or by its own timer;
// the type's payout then removes it with a pick-up effect. Every live
// collectable is in one list so that all can be collected at once.
//
// Main thread only (the world's object update, contacts and taps).

#include "DynamicObject/DynamicObject.h"

#include "Audio/IntervalTimer.h"
#include "TavString.h"

#include <cstdint>
#include <vector>

class TavParticleEffectInstance;
struct TavDictionaryEntry;

// What collecting pays into, above the world; the program installs one,
// tests their own. Here nothing is paid or shown and no resource is found:
// that is what collecting does when no world is installed.
class CollectableWorld {
public:
    virtual ~CollectableWorld() = default;

    // The currencies (source kind 2: picked up in the world).
    virtual void AddCoins(int32_t, int32_t) {}
    virtual void AddGems(int32_t, int32_t) {}
    // The fly-up of an amount at a world position (w 1).
    virtual void ShowCoinsFlyUp(const float[4], int32_t) {}
    virtual void ShowGemsFlyUp(const float[4], int32_t) {}
    // The generated resource of that name (generator group 1): false when
    // there is none, else its pending amount; and its collection.
    virtual bool FindResource(const char*, int32_t*) const { return false; }
    virtual void CollectResource(const char*) {}
};

class Collectable : public DynamicObject {
public:
    // The creation settings' keys (coins and gems read them).
    static constexpr const char* kCollectValueKey = "COLLECT_VALUE";
    static constexpr const char* kAutoCollectTimeKey = "AUTO_COLLECT_TIME";
    static constexpr const char* kContactCollectionTimeKey = "COLLISION_COLLECTION_ACTIVE_TIME";
    // The source kind of currency picked up in the world.
    static constexpr int32_t kCurrencySourceWorld = 2;
    // The world's shapes whose contact with no entity still collects.
    static constexpr uint32_t kCollectorFilterBit = 0x40000;

    // Reads the three settings (null: none) and joins the list; the bulk
    // removal of placed objects leaves collectables alone.
    Collectable(DynamicObjectSpecification* objectSpec, const TavDictionaryEntry* settings);
    ~Collectable() override;

    // DynamicObject.
    void OnContact(const void* contact, Entity* other, int32_t side) override;
    bool IsSaved() const override;
    bool IsNotEnvironmentProp() const override { return false; }
    void PlayDestroyEffects() override;
    void OnTapped() override;
    void Update(float dt) override;

    // The largest extent of the world bounds.
    virtual float GetLargestExtent() const;
    // The type's payout: 1 when collected and removed, 0 when refused.
    virtual int32_t OnCollected() { return 0; }

    // 1 when collected now; 0 when not collectable (already collected, or
    // not yet) or the payout refused.
    int32_t Collect();
    // Collect on every live collectable, oldest first.
    static void CollectAll();
    // The world's sub-step hook; nothing to do.
    static void UpdateAll(float) {}
    static const std::vector<Collectable*>& GetAll();

    // What collecting pays into (null: the harmless one). Not owned; it
    // outlives every call that reaches it. GetWorld is never null.
    static void SetWorld(CollectableWorld* world);
    static CollectableWorld& GetWorld();
    // Registers the factory's creators of coins, gems and crafting items.
    static void RegisterTypes();

    // The ground glow under an object whose lowest point is at `bottom`
    // (metres above the ground), at a pulse phase in [0, 1); `animation` is
    // the progress (elapsed / duration) of a running object animation, or
    // negative for none. Half size in metres, colour already scaled by the
    // intensity (alpha unchanged); intensity 0 draws nothing.
    struct GroundGlow {
        float halfSize = 0.0f;
        float intensity = 0.0f;
        float colour[4] = {};
    };
    static GroundGlow ComputeGroundGlow(float bottom, float phase, float animation);
    static constexpr float kGlowColour[4] = {0.125f, 0.35f, 0.65f, 1.0f};
    static constexpr float kGlowFlashColour[4] = {1.0f, 0.6f, 0.2f, 1.0f};

    bool IsCollectable() const { return m_collectable != 0; }
    // An item an animal is still laying waits uncollectable until it is out.
    void SetCollectable(bool collectable) { m_collectable = collectable ? 1 : 0; }
    bool IsCollected() const { return m_collected != 0; }
    bool IsContactCollectionActive() const { return m_contactCollectionActive != 0; }
    int32_t GetValue() const { return m_value; }
    float GetGlowPhase() const { return m_glowPhase; }
    const TavStringT& GetLinkedResourceName() const { return m_linkedResourceName; }
    void SetLinkedResourceName(const char* name) { m_linkedResourceName = TavStringT(name ? name : ""); }
    void SetCollectOnTap(bool on) { m_collectOnTap = on ? 1 : 0; }

protected:
    // The position for effects and fly-ups (w 1).
    void GetEffectPosition(float out[4]) const;
    // An effect that follows the object until it is collected (owned).
    void SetWaitingEffect(TavParticleEffectInstance* effect);

    uint8_t m_collectable = 1;
    int32_t m_value = 0;

private:
    void ReleaseWaitingEffect();

    TavParticleEffectInstance* m_waitingEffect = nullptr;
    uint8_t m_contactCollectionActive = 1;
    IntervalTimer m_contactCollectionTimer;
    IntervalTimer m_autoCollectTimer;
    bool m_hasContactTimer = false;
    bool m_hasAutoTimer = false;
    uint8_t m_collectOnTap = 1;
    uint8_t m_collected = 0;
    float m_glowPhase = 0.0f;
    TavStringT m_linkedResourceName;
};

// Coins and gems: the settings' value paid into the currency, with its
// fly-up.
class Coins final : public Collectable {
public:
    using Collectable::Collectable;
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec,
                                 const platform::physics::Transform& transform, const TavDictionaryEntry* settings);
    int32_t OnCollected() override;
};

class Gems final : public Collectable {
public:
    using Collectable::Collectable;
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec,
                                 const platform::physics::Transform& transform, const TavDictionaryEntry* settings);
    int32_t OnCollected() override;
};
