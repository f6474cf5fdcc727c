/*
 * Times a session and ends it through the manager when the configured duration has passed.
 * LoadFrom keeps that duration positive and finite, and OnUpdate relies on this when it divides by
 * it.
 */
#include "Minigames/Minigame_Kumbara.h"

#include "Minigames/MinigameManager.h"

#include "TavDebug.h"
#include "TavDictionary.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDataPath = "Media/Minigames/KumbaraMinigame.json";
constexpr float kDefaultDuration = 30.0f;

float g_sessionDuration = kDefaultDuration;

} // namespace

void Minigame_Kumbara::LoadData()
{
    TavDictionary file;
    LoadFrom(file.Load(kDataPath, nullptr, nullptr, nullptr, nullptr, nullptr) ? file.GetRoot() : nullptr);
}

void Minigame_Kumbara::LoadFrom(const TavDictionaryEntry* root)
{
    // Restored first, so a reload without a usable value does not keep the duration of an earlier
    // load.
    g_sessionDuration = kDefaultDuration;
    if (!root)
        return;
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(root, "SessionDuration", 1);
    if (!value || (value->type != kTavDictionaryFloat && value->type != kTavDictionaryInt))
        return;
    const float seconds =
        value->type == kTavDictionaryFloat ? value->floatValue : static_cast<float>(value->intValue);
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    // Infinity is refused too, since the ratio in OnUpdate would stay at 0.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        TavDebug::Printf("Minigame_Kumbara: %s has SessionDuration %g; sessions last %g s", kDataPath,
                         static_cast<double>(seconds), static_cast<double>(kDefaultDuration));
        return;
    }
    g_sessionDuration = seconds;
}

float Minigame_Kumbara::GetSessionDuration()
{
    return g_sessionDuration;
}

void Minigame_Kumbara::OnUpdate(float dt)
{
    // Capped at the duration: 29.99 s plus a frame of 0.02 s gives 30, not 30.01, and the ratio
    // below reaches exactly 1.
    m_sessionTime = std::min(m_sessionTime + dt, g_sessionDuration);
    if (m_sessionTime / g_sessionDuration >= 1.0f)
        MinigameManager::StartMinigame(kMinigameNone, nullptr);
}
