#pragma once

// "locomotion": the Tumbo must move: cover a distance, reach a point or an
// area, get above or below a height. "locomotion_type" chooses what counts:
// "any" (or none) every horizontal movement, "walk" only movement while the
// Tumbo walks, "throw" the distance it flies one way with nothing under its
// feet. Counting starts on the first update after a reset; moves under
// 0.5 m are kept until they add up. Saves nothing.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentLocomotionData : QuestComponentData {
    float requiredMetres = -1.0f; // <= 0: no distance goal (0 is met at once)
    bool hasDestination = false;
    float destination[4] = {};
    bool hasDestinationArea = false;
    float destinationArea[4] = {}; // x: full width, z: full depth
    float requiresHeight = -1.0f;
    float requiresBelowHeight = -1.0f; // exactly -1: no upper limit
    bool accumulateDistance = false;
};

class QuestComponentLocomotion : public QuestComponent {
public:
    // A sample further than this from the last one adds its distance.
    static constexpr float kSampleMetres = 0.5f;
    // Within this of the destination (without an area) it is reached.
    static constexpr float kArrivalMetres = 0.5f;

    explicit QuestComponentLocomotion(const TavDictionaryEntry* json);
    // The class "locomotion_type" names ("any" or none: this one); null,
    // with a log, for any other name.
    static QuestComponent* Create(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "locomotion"; }
    bool HasProgressDisplay() const override;
    bool IsComplete() const override;
    void Activate(bool active) override;
    float GetTargetValue() const override { return m_data.requiredMetres > 0.0f ? m_data.requiredMetres : 1.0f; }
    float GetCurrentValue() const override;
    void UpdateRequirement(float dt) override;

    float GetDistance() const { return m_distance; }
    bool IsMeasuring() const { return m_measuring; }

protected:
    // The counting step: the horizontal distance from the last sample.
    void Measure();
    // The Tumbo's root position (w 1); false without a Tumbo.
    bool TumboPosition(float out[4]) const;

    float m_lastSample[4] = {};

private:
    // The destination area's ellipse value: at most 1 inside.
    float AreaValue() const;
    bool HasPosition() const;

    QuestComponentLocomotionData m_data;
    float m_distance = 0.0f;
    bool m_measuring = false;
    float m_current[4];
};

class QuestComponentLocomotionWalk final : public QuestComponentLocomotion {
public:
    // Routine kinds whose walking counts.
    static constexpr int32_t kRecoveryRoutine = 0;
    static constexpr int32_t kIdleRoutine = 6;
    // The network's node flag set while the Idle routine walks.
    static constexpr uint32_t kWalkNodeFlag = 6;

    using QuestComponentLocomotion::QuestComponentLocomotion;
    void UpdateRequirement(float dt) override;

private:
    bool IsWalking() const;
};

class QuestComponentLocomotionThrow final : public QuestComponentLocomotion {
public:
    using QuestComponentLocomotion::QuestComponentLocomotion;
    void Activate(bool active) override;
    void UpdateRequirement(float dt) override;

private:
    float m_direction[4] = {}; // the flight's horizontal direction; 0: not known yet
};
