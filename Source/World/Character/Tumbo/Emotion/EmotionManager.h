#pragma once

// EmotionManager: owns a character's emotions, updates them every frame and
// answers their levels; a concrete manager adds what it does with them.

#include "Emotion.h"

#include <cstdint>

class EmotionManager {
public:
    static constexpr int32_t kMaxEmotions = 8;

    explicit EmotionManager(EmotionHost& host) : m_host(host) {}
    // Deletes the emotions still listed.
    virtual ~EmotionManager();
    EmotionManager(const EmotionManager&) = delete;
    EmotionManager& operator=(const EmotionManager&) = delete;

    void Initialise() { InitialiseInternal(); }
    // Every emotion's update in list order, then the manager's own.
    void Update(float dt);
    // Deletes the emotions, then the manager's own shutdown.
    void Shutdown();
    // Every level to 0 (and each emotion's own reset).
    void Reset();
    // Stimulates every emotion of the type (none: nothing).
    void ApplyStimulus(int32_t type, const EmotionStimulus& stimulus);
    // The first such emotion's level; 0 when there is none.
    float GetEmotionLevel(int32_t type) const;

    EmotionHost& GetHost() const { return m_host; }
    int32_t GetEmotionCount() const { return m_count; }
    Emotion* GetEmotion(int32_t index) const { return index >= 0 && index < m_count ? m_emotions[index] : nullptr; }

protected:
    virtual void InitialiseInternal() = 0;
    virtual void UpdateInternal(float dt) = 0;
    virtual void ShutdownInternal() = 0;

private:
    friend class Emotion;
    void Link(Emotion* emotion);
    void Unlink(Emotion* emotion);

    EmotionHost& m_host;
    Emotion* m_emotions[kMaxEmotions] = {};
    int32_t m_count = 0;
};
