#pragma once

// Requirements on the pets and toys: "animals" (prod a pet, lift it to a
// height and hold it there), "ballgun" (change a ball gun's mode, tap it,
// fire it, be hit by its balls) and "balloon" (attach balloons to the Tumbo
// or an object, keep their number within bounds, burst balloons). None
// saves its progress.

#include "Quests/Component/QuestComponent.h"

#include "Audio/IntervalTimer.h"

struct QuestComponentAnimalsData : QuestComponentData {
    TavStringT requiredAnimal{""}; // its FactoryType; empty: any prod counts
    bool requireProd = false;
    bool requireLift = false;
    float requiredLiftHeight = 0.0f;   // <= 0: no height goal
    float requiredLiftDuration = 0.0f; // <= 0: no time goal
};

class QuestComponentAnimals : public QuestComponent {
public:
    static constexpr int32_t kEventProd = 50;

    explicit QuestComponentAnimals(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "animals"; }
    bool HasProgressDisplay() const override
    {
        return m_data.requiredLiftHeight > 0.0f || m_data.requiredLiftDuration > 0.0f;
    }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool) override;
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return IsComplete() ? 1.0f : m_progress; }
    void UpdateRequirement(float dt) override;

private:
    QuestComponentAnimalsData m_data;
    IntervalTimer m_liftTimer;
    bool m_prodded = false;
    bool m_liftDone = false;
    float m_progress = 0.0f;
};

struct QuestComponentBallGunData : QuestComponentData {
    TavStringT itemId{""}; // the gun that counts; empty: any
    bool requireChangeMode = false;
    bool requireTapFire = false;
    int32_t requiredHits = -1;
    int32_t requiredFired = -1;
};

class QuestComponentBallGun : public QuestComponent {
public:
    static constexpr int32_t kEventHit = 81;
    static constexpr int32_t kEventHitOther = 82;
    static constexpr int32_t kEventModeChanged = 113;
    static constexpr int32_t kEventTapped = 114;
    static constexpr int32_t kEventFired = 115;
    // Touches of one ball within this count once.
    static constexpr float kHitCooldown = 0.2f;

    explicit QuestComponentBallGun(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "ballgun"; }
    bool HasProgressDisplay() const override { return m_data.requiredHits > 1 || m_data.requiredFired > 1; }
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool) override;
    float GetTargetValue() const override;
    float GetCurrentValue() const override;
    void UpdateRequirement(float dt) override;

private:
    QuestComponentBallGunData m_data;
    bool m_modeChanged = false;
    bool m_tapFired = false;
    int32_t m_hits = 0;
    int32_t m_fired = 0;
    float m_hitCooldown = 0.0f;
};

struct QuestComponentBalloonData : QuestComponentData {
    TavStringT requiredEntity{""}; // "Tumbo" or an object's FactoryType
    TavStringT itemId{""};         // the holder's shop item id
    TavStringT balloonId{""};      // the balloon item that counts; empty: any
    int32_t requiredAdded = -1;
    int32_t requiredMinimum = -1;
    int32_t requiredMaximum = -1;
    int32_t requiredPops = -1;
    int32_t requiredLimbMask = -1; // bit i: limb i; -1: every limb
};

class QuestComponentBalloon : public QuestComponent {
public:
    static constexpr int32_t kEventAttached = 40;
    static constexpr int32_t kEventDetached = 41;
    static constexpr int32_t kEventBurst = 42;


    explicit QuestComponentBalloon(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "balloon"; }
    bool HasProgressDisplay() const override
    {
        return m_data.requiredAdded > 1 || m_data.requiredMaximum >= 0 || m_data.requiredMinimum > 1 ||
               m_data.requiredPops > 1;
    }
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool active) override;
    float GetTargetValue() const override;
    float GetCurrentValue() const override;

private:
    // The balloons on the watched holder; false (0) without a holder.
    bool WatchedCount(int32_t* out) const;

    QuestComponentBalloonData m_data;
    int32_t m_added = 0;
    int32_t m_startCount = -1;
    int32_t m_pops = 0;
};
