/*
 * Raises and fades emotion levels and turns the strongest into control parameters that blend from
 * one emotion to another. Stimuli arrive through ApplyStimulus; Update then moves each level and
 * calls UpdateInternal, which chooses on these fresh levels and eases separate intensities after
 * them. Emotions join the manager's list when constructed and leave it when destroyed, so the
 * manager can own them without keeping what new returns. List order settles ties.
 */
#include "Emotion.h"

#include "EmotionManager.h"
#include "EmotionManager_Tumbo.h"

#include <algorithm>

namespace {

// Animation-state flags the emotions read.
constexpr uint32_t kFlagGrabbedPose = 80;
constexpr uint32_t kFlagUsePhysicsFace = 111;

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Moves `value` towards `target` by at most `step`.
float Approach(float value, float target, float step)
{
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

const char* const kEmotionNames[kNumEmotionTypes] = {"ANGER", "BORED", "VHAPPY", "SAD", "SURPRISE", "ANNOYED"};

} // namespace

const char* GetEmotionTypeName(int32_t type)
{
    return type >= 0 && type < kNumEmotionTypes ? kEmotionNames[type] : "";
}

// --- Emotions.

Emotion::Emotion(EmotionManager& manager) : m_manager(manager)
{
    // The derived part does not exist yet, so Link may store the pointer but not call the
    // emotion's virtual methods.
    manager.Link(this);
}

Emotion::~Emotion()
{
    m_manager.Unlink(this);
}

void Emotion_Anger::AddStimulus(const EmotionStimulus& stimulus)
{
    SetLevel(Clamp01(GetLevel() + stimulus.amount));
}

void Emotion_Anger::Update(float dt)
{
    float level = GetLevel();
    if (level > 0.0f)
        level -= 0.5f * dt;
    SetLevel(Clamp01(level));
}

void Emotion_Annoyed::AddStimulus(const EmotionStimulus& stimulus)
{
    SetLevel(Clamp01(GetLevel() + stimulus.amount));
}

void Emotion_Annoyed::Update(float dt)
{
    float level = GetLevel();
    // While held, a level above 0.5 drops to 0.5 at once, so a stimulus that raised it to 0.9 does
    // not last.
    if (GetManager().GetHost().HasUnionFlag(kFlagGrabbedPose))
        level = std::min(0.5f, level + 2.0f * dt);
    else
        level -= 2.0f * dt;
    SetLevel(Clamp01(level));
}

void Emotion_Surprise::AddStimulus(const EmotionStimulus& stimulus)
{
    m_pendingStimulus = std::max(m_pendingStimulus, stimulus.amount);
}

void Emotion_Surprise::Update(float dt)
{
    const float limit = 0.1f * dt;
    // At 60 frames a second the level moves by at most about 0.0017 a frame, so a stimulus must be
    // repeated to build up.
    const float step = std::clamp(m_pendingStimulus - GetLevel(), -limit, limit);
    SetLevel(GetLevel() + step);
    m_pendingStimulus = 0.0f;
}

// --- The manager.

EmotionManager::~EmotionManager()
{
    // Each delete runs ~Emotion, whose Unlink lowers m_count; that ends the loop.
    while (m_count > 0)
        delete m_emotions[m_count - 1];
}

void EmotionManager::Link(Emotion* emotion)
{
    if (m_count < kMaxEmotions)
        m_emotions[m_count++] = emotion;
}

void EmotionManager::Unlink(Emotion* emotion)
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_emotions[i] != emotion)
            continue;
        // Closing the gap keeps the order. Deleting an emotion from inside its own Update would
        // make the manager's loop skip the one after it.
        std::copy(m_emotions + i + 1, m_emotions + m_count, m_emotions + i);
        m_emotions[--m_count] = nullptr;
        return;
    }
}

void EmotionManager::Update(float dt)
{
    for (int32_t i = 0; i < m_count; ++i)
        m_emotions[i]->Update(dt);
    UpdateInternal(dt);
}

void EmotionManager::Shutdown()
{
    while (m_count > 0)
        delete m_emotions[m_count - 1];
    ShutdownInternal();
}

void EmotionManager::Reset()
{
    for (int32_t i = 0; i < m_count; ++i) {
        m_emotions[i]->SetLevel(0.0f);
        m_emotions[i]->OnReset();
    }
}

void EmotionManager::ApplyStimulus(int32_t type, const EmotionStimulus& stimulus)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_emotions[i]->GetType() == type)
            m_emotions[i]->AddStimulus(stimulus);
}

float EmotionManager::GetEmotionLevel(int32_t type) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_emotions[i]->GetType() == type)
            return m_emotions[i]->GetLevel();
    return 0.0f;
}

// --- The Tumbo's manager.

void EmotionManager_Tumbo::InitialiseInternal()
{
    m_currentEmotion = kEmotionNone;
    m_nextEmotion = kEmotionNone;
    m_currentIntensity = m_currentTarget = m_nextIntensity = m_nextTarget = m_crossFade = 0.0f;
    new Emotion_Anger(*this);
    new Emotion_Annoyed(*this);
    new Emotion_Surprise(*this);
}

void EmotionManager_Tumbo::UpdateInternal(float dt)
{
    // The dominant emotion: strictly above the best so far, so a level of 0
    // never wins and the earlier one wins a tie.
    Emotion* candidate = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < GetEmotionCount(); ++i) {
        Emotion* emotion = GetEmotion(i);
        if (emotion->GetLevel() > best) {
            best = emotion->GetLevel();
            candidate = emotion;
        }
    }
    if (candidate) {
        const int32_t type = candidate->GetType();
        if (m_currentEmotion == kEmotionNone) {
            m_currentEmotion = type;
            m_currentIntensity = 0.0f;
            m_currentTarget = candidate->GetLevel();
        }
        else if (m_nextEmotion == kEmotionNone && GetEmotionLevel(m_currentEmotion) * 1.5f < candidate->GetLevel()) {
            // Against a current level of 0.4 the candidate needs more than 0.6. The current
            // emotion cannot pass this test against its own level.
            m_nextEmotion = type;
            m_nextIntensity = 0.0f;
            m_nextTarget = candidate->GetLevel();
        }
    }
    if (m_currentEmotion == kEmotionNone)
        return;

    const float rate = 3.0f * dt;
    if (m_nextEmotion != kEmotionNone) {
        m_crossFade += std::min(1.0f, rate);
        // At 60 frames a second the fade grows by 0.05 a frame, so it takes about 20 frames; the
        // limit just below 1 allows for rounding in the sum.
        if (m_crossFade > 0.999f) {
            m_currentEmotion = m_nextEmotion;
            m_nextEmotion = kEmotionNone;
            // The next intensity carries over as the fade returns to 0, so the blended output does
            // not jump.
            m_currentIntensity = m_nextIntensity;
            m_nextIntensity = 0.0f;
            m_currentTarget = 0.0f;
            m_crossFade = 0.0f;
        }
    }
    m_currentTarget = GetEmotionLevel(m_currentEmotion);
    m_nextTarget = m_nextEmotion != kEmotionNone ? GetEmotionLevel(m_nextEmotion) : 0.0f;
    // Only the targets drop; the levels live on, and the intensities can climb back once the flag
    // clears.
    if (GetHost().HasUnionFlag(kFlagUsePhysicsFace))
        m_currentTarget = m_nextTarget = 0.0f;

    // Taken before the intensities move, so the very first emotion's first frame writes 0.
    // Intensities of 0.8 and 0.2 at a fade of 0.5 give 0.5.
    const float output = m_currentIntensity + m_crossFade * (m_nextIntensity - m_currentIntensity);
    m_currentIntensity = Approach(m_currentIntensity, m_currentTarget, rate);
    GetHost().SetControlParameter(kCurrentEmotion, static_cast<float>(m_currentEmotion));
    GetHost().SetControlParameter(kEmotionOverride, output);
    if (m_nextEmotion != kEmotionNone) {
        m_nextIntensity = Approach(m_nextIntensity, m_nextTarget, rate);
        GetHost().SetControlParameter(kNextEmotion, static_cast<float>(m_nextEmotion));
        GetHost().SetControlParameter(kEmotionCrossFade, m_crossFade);
    }
}
