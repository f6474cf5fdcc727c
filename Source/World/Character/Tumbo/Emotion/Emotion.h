#pragma once

// The character's emotions: each a level in [0, 1] that rises on stimuli or
// on a body state and fades with time. An EmotionManager owns a list of
// them; the Tumbo's manager (EmotionManager_Tumbo.h) picks the dominant one
// each frame and cross-fades the network's emotion parameters towards it.

#include <cstdint>

// The emotion numbers; only ANGER, SURPRISE and ANNOYED have classes, and -1
// stands for none.
enum EmotionType : int32_t {
    kEmotionNone = -1,
    kEmotionAnger = 0,
    kEmotionBored = 1,
    kEmotionVeryHappy = 2,
    kEmotionSad = 3,
    kEmotionSurprise = 4,
    kEmotionAnnoyed = 5,
    kNumEmotionTypes = 6
};
// "ANGER", "BORED", "VHAPPY", "SAD", "SURPRISE", "ANNOYED"; "" otherwise.
const char* GetEmotionTypeName(int32_t type);

struct EmotionStimulus {
    float amount = 0.0f;
};

// What the emotions read of, and write to, their character.
class EmotionHost {
public:
    virtual ~EmotionHost() = default;
    // The flag (AnimationStateFlag) is in the network's union flag set.
    virtual bool HasUnionFlag(uint32_t flag) const = 0;
    // Writes a float control parameter of the character's main network.
    virtual void SetControlParameter(const char* name, float value) = 0;
};

class EmotionManager;

class Emotion {
public:
    explicit Emotion(EmotionManager& manager);
    // Leaves its manager's list.
    virtual ~Emotion();
    Emotion(const Emotion&) = delete;
    Emotion& operator=(const Emotion&) = delete;

    virtual EmotionType GetType() const = 0;
    virtual void AddStimulus(const EmotionStimulus& stimulus) = 0;
    virtual void Update(float dt) = 0;
    virtual void OnReset() {}

    float GetLevel() const { return m_level; }
    void SetLevel(float level) { m_level = level; }
    EmotionManager& GetManager() const { return m_manager; }

private:
    EmotionManager& m_manager;
    float m_level = 0.0f;
};

// Jumps on stimuli, fades at 0.5 per second.
class Emotion_Anger final : public Emotion {
public:
    using Emotion::Emotion;
    EmotionType GetType() const override { return kEmotionAnger; }
    void AddStimulus(const EmotionStimulus& stimulus) override;
    void Update(float dt) override;
};

// Builds at 2 per second up to 0.5 while the character is held in a grabbed
// pose, fades at 2 per second otherwise.
class Emotion_Annoyed final : public Emotion {
public:
    using Emotion::Emotion;
    EmotionType GetType() const override { return kEmotionAnnoyed; }
    void AddStimulus(const EmotionStimulus& stimulus) override;
    void Update(float dt) override;
};

// Follows the strongest stimulus of the frame at no more than 0.1 per
// second, and sinks back towards 0 without one.
class Emotion_Surprise final : public Emotion {
public:
    using Emotion::Emotion;
    EmotionType GetType() const override { return kEmotionSurprise; }
    void AddStimulus(const EmotionStimulus& stimulus) override;
    void Update(float dt) override;

private:
    float m_pendingStimulus = 0.0f;
};
