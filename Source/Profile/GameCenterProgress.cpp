/*
 * Keeps achievement progress in a private document tree, with a pointer straight to its
 * achievements object for lookups. Load builds the tree and sets the pointer, which Clear drops,
 * so values can be stored only after a Load.
 */
#include "GameCenterProgress.h"

#include "JsonSetters.h"
#include "TavDictionaryUtils.h"

#include "TavString.h"

GameCenterProgress::GameCenterProgress() : m_data(nullptr, kTavDictionaryObject) {}

float GameCenterProgress::GetValue(const TavStringT& achievement) const
{
    if (!m_achievements)
        return 0.0f;
    const TavDictionaryEntry* entry = TavDictionaryUtils::GetObject(m_achievements, achievement.CStr());
    float value = 0.0f;
    if (!entry || !TavDictionaryUtils::GetFloat(entry, "PROGRESSION", &value))
        return 0.0f;
    return value;
}

void GameCenterProgress::SetValue(const TavStringT& achievement, float progress)
{
    if (!m_achievements)
        return;
    TavDictionaryEntry* entry = TavDictionaryUtils::GetOrCreateObject(m_achievements, achievement.CStr());
    JsonSetFloat(entry, "PROGRESSION", progress);
}

void GameCenterProgress::Clear()
{
    // The pointer leads into m_data's tree, so it must go when the tree is cleared.
    m_achievements = nullptr;
    m_data.Clear();
}

void GameCenterProgress::Save(TavDictionaryEntry* root) const
{
    TavDictionaryEntry::AddCopiesOfChildren(root, &m_data);
}

void GameCenterProgress::Load(const TavDictionaryEntry* root)
{
    Clear();
    const TavDictionaryEntry* stored = TavDictionaryUtils::GetObject(root, "GAME_CENTER_DATA");
    TavDictionaryEntry* data = nullptr;
    // Copied into m_data, so nothing here points into the loaded document afterwards.
    if (stored)
        data = TavDictionaryEntry::AddCopy(m_data.GetRoot(), stored);
    else
        data = m_data.AddObject(m_data.GetRoot(), "GAME_CENTER_DATA");
    m_achievements = TavDictionaryUtils::GetOrCreateObject(data, "ACHIEVEMENTS");
}
