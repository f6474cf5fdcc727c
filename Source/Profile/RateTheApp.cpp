#include "RateTheApp.h"

#include "StandInRecord.h"

#include "BundleJson.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

namespace {

TavStringT g_questId;
int32_t g_repairsBeforeAsking = 0;
int32_t g_askMeLaterLimit = 0;

// An integer member as it is; any other form leaves 0.
int32_t ReadIntegerSetting(const TavDictionaryEntry* data, const char* key)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(data, key, 1);
    return entry && entry->type == kTavDictionaryInt ? static_cast<int32_t>(entry->intValue) : 0;
}

} // namespace

void RateTheApp::Initialise()
{
    LoadData();
}

void RateTheApp::Deinitialise()
{
    Reset();
}

void RateTheApp::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values,
                             [[maybe_unused]] int32_t count)
{
    standins::RecordF("RateTheApp::OnGameEvent", "%d,%d", id, count);
}

void RateTheApp::LoadData()
{
    TavDictionary file;
    if (!ReadBundleJsonObject(kSettingsPath, &file)) {
        TavDebug::Printf("RateTheApp: %s is missing or not a JSON object; the settings stay", kSettingsPath);
        return;
    }
    ReadSettings(file.GetRoot());
}

void RateTheApp::ReadSettings(const TavDictionaryEntry* root)
{
    Reset();
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(root, "RATE_THE_APP_DATA", 1);
    if (!data)
        return;
    TavDictionaryUtils::GetString(data, "QUEST_ID", &g_questId);
    g_repairsBeforeAsking = ReadIntegerSetting(data, "NUM_REPAIRS");
    g_askMeLaterLimit = ReadIntegerSetting(data, "NUM_ASK_ME_LATERS");
}

void RateTheApp::Reset()
{
    g_questId.Clear();
    g_repairsBeforeAsking = 0;
    g_askMeLaterLimit = 0;
}

const TavStringT& RateTheApp::GetQuestId()
{
    return g_questId;
}

int32_t RateTheApp::GetRepairsBeforeAsking()
{
    return g_repairsBeforeAsking;
}

int32_t RateTheApp::GetAskMeLaterLimit()
{
    return g_askMeLaterLimit;
}

void RateTheAppRecord::Clear()
{
    numRepairs = 0;
    numAskMeLaters = 0;
    lastVersionRated.Clear();
}

void RateTheAppRecord::Save(TavDictionaryEntry* root) const
{
    if (!root || !root->dictionary)
        return;
    TavDictionary* document = root->dictionary;
    TavDictionaryEntry* data = document->AddObject(root, "RATE_THE_APP_DATA");
    document->AddInt(data, "NUM_REPAIRS", numRepairs);
    document->AddInt(data, "NUM_ASK_ME_LATERS", numAskMeLaters);
    document->AddString(data, "LAST_VERSION_RATED", lastVersionRated);
}

void RateTheAppRecord::Load(const TavDictionaryEntry* root)
{
    Clear();
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(root, "RATE_THE_APP_DATA", 1);
    if (!data)
        return;
    TavDictionaryUtils::GetInt(data, "NUM_REPAIRS", &numRepairs);
    TavDictionaryUtils::GetInt(data, "NUM_ASK_ME_LATERS", &numAskMeLaters);
    JsonGetStringByKey(data, &lastVersionRated, TavStringT("LAST_VERSION_RATED"), 1);
}
