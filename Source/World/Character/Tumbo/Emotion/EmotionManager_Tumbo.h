#pragma once

// EmotionManager_Tumbo: the player character's emotions (anger, annoyance,
// surprise). Each frame it picks the dominant emotion, starts a cross-fade
// to it when it is more than one and a half times as strong as the current
// one (a running switch completes first), and writes the four emotion
// parameters of the main network. Nothing is written before the first
// non-zero level; while the face is driven physically the emotions fade
// out.

#include "EmotionManager.h"

class EmotionManager_Tumbo final : public EmotionManager {
public:
    static constexpr const char* kCurrentEmotion = "ControlParameters|CurrentEmotion";
    static constexpr const char* kEmotionOverride = "ControlParameters|EmotionOverride";
    static constexpr const char* kNextEmotion = "ControlParameters|NextEmotion";
    static constexpr const char* kEmotionCrossFade = "ControlParameters|EmotionCrossFade";

    using EmotionManager::EmotionManager;
    ~EmotionManager_Tumbo() override = default;

    int32_t GetCurrentEmotion() const { return m_currentEmotion; }
    int32_t GetNextEmotion() const { return m_nextEmotion; }
    float GetCrossFade() const { return m_crossFade; }
    float GetCurrentIntensity() const { return m_currentIntensity; }

    // The choice and cross-fade alone (the emotions are not updated).
    void UpdateChoice(float dt) { UpdateInternal(dt); }

protected:
    void InitialiseInternal() override;
    void UpdateInternal(float dt) override;
    void ShutdownInternal() override {}

private:
    int32_t m_currentEmotion = kEmotionNone;
    int32_t m_nextEmotion = kEmotionNone;
    float m_currentIntensity = 0.0f;
    float m_currentTarget = 0.0f;
    float m_nextIntensity = 0.0f;
    float m_nextTarget = 0.0f;
    float m_crossFade = 0.0f;
};
