#include "ProfileFixture.h"

#include "EntitiesData.h"
#include "FtueMetrics.h"
#include "FakeQuestLine.h"
#include "QuestProgress.h"
#include "GameRecordHooks.h"
#include "PlayerActivity.h"
#include "ProfileClock.h"
#include "ProfileManager.h"
#include "RecordingProfileClock.h"
#include "SocialData.h"
#include "UserProfile.h"

#include "StandInLog.h"
#include "PlacedObjects.h"
#include "StandInRecord.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavString.h"

#include <filesystem>
#include <fstream>

namespace profiletest {

TavStringT S(const char* text)
{
    return TavStringT(text);
}

namespace {
RecordingProfileClock g_clock;

// The records game systems keep: each call goes to the call log.
class RecordingRecordGame final : public AnswerSpecsRecordGame {
public:
    void SaveBreadcrumbs(TavDictionaryEntry*) override { standins::Record("Breadcrumbs::Save"); }
    void LoadBreadcrumbs(const TavDictionaryEntry*) override { standins::Record("Breadcrumbs::Load"); }
    void RemoveGemCrumb(const char* category, const char* item) override
    {
        // The separator is a comma and a space here, whereas CreateObject below joins its fields
        // with bare commas; expected strings in tests have to match each form.
        standins::RecordF("Breadcrumbs::RemoveGemCrumb", "%s, %s", category, item);
    }
    void SaveSleepRewards(TavDictionaryEntry*) override { standins::Record("SleepRewards::Save"); }
    void LoadSleepRewards(const TavDictionaryEntry*) override { standins::Record("SleepRewards::Load"); }
    void SaveVariationTimers() override { standins::Record("VariationTracker::Save"); }
    bool LoadVariationTimers() override
    {
        standins::Record("VariationTracker::Load");
        return false;
    }
    // A level table of the answers' level names.
    const char* CurrentLevelName() override { return standins::GetAnswers().currentLevelName.c_str(); }
    // Name and index are separate answers. SelectLevel and SetCurrentLevelIndex write both
    // together, but a test that sets the answers directly must keep the two in step itself.
    int32_t CurrentLevelIndex() override { return standins::GetAnswers().currentLevelIndex; }
    bool SelectLevel(const char* name) override
    {
        // A null name is logged as an empty text because "%s" needs a real string; it then matches
        // no level and the method returns false.
        standins::RecordF("GameWorldSpec::SelectLevel", "%s", name ? name : "");
        standins::Answers& answers = standins::GetAnswers();
        // The first match wins. With level names {"a", "b"}, selecting "b" sets index 1 and name
        // "b"; an unknown name leaves the current level as it was.
        for (size_t i = 0; i < answers.levelNames.size(); ++i) {
            if (name && answers.levelNames[i] == name) {
                answers.currentLevelIndex = static_cast<int32_t>(i);
                answers.currentLevelName = name;
                return true;
            }
        }
        return false;
    }
    void SetCurrentLevelIndex(int32_t index) override
    {
        standins::RecordF("GameWorldSpec::SetCurrentLevelIndex", "%d", index);
        standins::Answers& answers = standins::GetAnswers();
        // With two level names, indexes 0 and 1 are taken while -1 and 2 change nothing. The call
        // is logged in either case, so the log line alone does not prove that the level changed.
        if (index >= 0 && index < static_cast<int32_t>(answers.levelNames.size())) {
            answers.currentLevelIndex = index;
            answers.currentLevelName = answers.levelNames[static_cast<size_t>(index)];
        }
    }
    void DetachInventoryUsage() override { standins::Record("DynamicObject::DetachInventoryUsage"); }
    void ReattachInventoryUsage() override { standins::Record("DynamicObject::ReattachInventoryUsage"); }
    void CreateObject(const char* spec, const float position[3], const TavDictionaryEntry* settings) override
    {
        // Stays empty when there are no settings, so the logged line then ends in a comma: spec
        // "crate" at (1, 2.5, 0) gives "crate,1,2.5,0,".
        TavStringT text;
        if (settings)
            TavDictionaryEntry::Write(settings, &text, 0, 1);
        standins::RecordF("DynamicObject::CreateFromSpecification", "%s,%g,%g,%g,%s", spec,
                          static_cast<double>(position[0]), static_cast<double>(position[1]),
                          static_cast<double>(position[2]), text.CStr());
    }
    // The crafting data names each item's object spec after the item.
    const char* ItemSpecification(const char* itemName) override { return itemName; }
    void SaveWorldObjects(TavDictionary* dictionary) override { standins::SavePlacedObjects(dictionary); }
    int32_t LoadWorldObjects(const TavJSON& document) override { return standins::LoadPlacedObjects(document); }
};
RecordingRecordGame g_records;
} // namespace

// The table is keyed by item id, so finding an id by name means walking it; the first spec met
// with that name wins, and null means that none has it.
const char* AnswerSpecsRecordGame::ItemIdForName(const char* name)
{
    // Bound by reference because the returned pointer leads into the table's own key; a copy would
    // be gone once the method returns.
    for (const auto& [itemId, spec] : standins::GetAnswers().objectSpecs) {
        if (spec.name == name)
            return itemId.c_str();
    }
    return nullptr;
}

// Null means the item id is unknown, whereas a known item with no factory type set gives an empty
// string. The pointer leads into the table and lasts only as long as the entry is left alone.
const char* AnswerSpecsRecordGame::FactoryTypeForItemId(const char* itemId)
{
    const auto& specs = standins::GetAnswers().objectSpecs;
    const auto found = specs.find(itemId);
    return found == specs.end() ? nullptr : found->second.factoryType.c_str();
}

// Hands on the pointer stored in the spec, so null can mean either an unknown id or a spec without
// lives.
const ObjectLives* AnswerSpecsRecordGame::LivesForItemId(const char* itemId)
{
    const auto& specs = standins::GetAnswers().objectSpecs;
    const auto found = specs.find(itemId);
    return found == specs.end() ? nullptr : found->second.lives;
}

// Writes the caller's string only when it returns true; with no active term the string keeps what
// it held.
bool RecordingFtueGame::GetActiveTerm(std::string* outId)
{
    if (term.empty())
        return false;
    *outId = term;
    return true;
}

bool RecordingFtueGame::IsAnalyticsLoaded()
{
    return standins::GetAnswers().analyticsLoaded;
}

const char* RecordingFtueGame::FtueEventName(const char* key)
{
    const auto& names = standins::GetAnswers().ftueEventNames;
    // A null key is looked up as an empty one, since a std::string cannot be built from null.
    const auto found = names.find(key ? key : "");
    return found == names.end() ? nullptr : found->second.c_str();
}

void RecordingFtueGame::LogEvent(const char* event, const FtueMetrics::AnalyticsParams& params)
{
    // Gives one line such as "Metrics::LogEvent(start,n,c,1.5,1)". "%g" keeps six significant
    // digits, so a duration of 1234567 is logged as 1.23457e+06.
    standins::RecordF("Metrics::LogEvent", "%s,%s,%s,%g,%d", event, params.name.c_str(), params.category.c_str(),
                      static_cast<double>(params.dur), params.success);
}

void RecordingSocialManager::OnSocialDataLoaded()
{
    standins::Record("SocialNetworkingManager::OnSocialDataLoaded");
}

bool RecordingSocialManager::IsTwitterAvailable()
{
    return standins::GetAnswers().twitterAvailable;
}

bool RecordingSocialManager::IsRepairVideoAvailable()
{
    return standins::GetAnswers().repairVideoAvailable;
}

// The order matters: the fakes, the resource folder and the starting amounts must be in place
// before Initialise, so that whatever the profile does while it is made already meets them. The
// clock can only follow, because it is set on the profile that Initialise makes.
void ProfileFixture::SetUp()
{
    standins::Reset();
    // On before the profile is made, so hook calls during Initialise are logged too; a test that
    // counts only its own calls clears the log first.
    standins::SetRecording(true);
    SocialData::SetManager(&m_social);
    FtueMetrics::SetGame(&m_ftue);
    fakequests::Reset();
    faketutorials::Reset();
    TavFile::SetResourceDirectory(m_resources.Str().c_str());
    EntitiesData::ResetWorld();
    PlayerActivity::Reset();
    // Static values that outlast a fixture, so they are written again here for each test, whatever
    // the last one left in them.
    UserProfile::StartingCoins = 100;
    UserProfile::StartingGems = 50;
    ProfileManager::Initialise({&g_records, &fakequests::RecordingHooks(), &faketutorials::RecordingHooks()});
    ProfileManager::GetProfile()->SetClock(&g_clock);
}

// The profile goes first, while the fakes it may still call are alive. m_social and m_ftue die
// with the fixture, so the static pointers to them have to be cleared here.
void ProfileFixture::TearDown()
{
    ProfileManager::Deinitialise();
    SocialData::SetManager(nullptr);
    FtueMetrics::SetGame(nullptr);
    faketutorials::Reset();
    fakequests::Reset();
    EntitiesData::ResetWorld();
    standins::Reset();
}

// Leaves the call log, the answers, the quest and tutorial fakes and the world as they are, so a
// test can see how a second profile starts from what the first left behind. References taken from
// Profile() before this call no longer hold.
void ProfileFixture::RemakeProfile()
{
    ProfileManager::Deinitialise();
    ProfileManager::Initialise({&g_records, &fakequests::RecordingHooks(), &faketutorials::RecordingHooks()});
    ProfileManager::GetProfile()->SetClock(&g_clock);
}

// SetUp has already made a profile when a test body calls this, so the file can serve only what is
// made or loaded afterwards, for example through RemakeProfile.
void ProfileFixture::WriteDefaultProfile(const std::string& json)
{
    const std::filesystem::path folder = m_resources.Path() / "Media/Profile/defaultProfile";
    // An output stream makes no folders, so without this the file would silently not be written.
    std::filesystem::create_directories(folder);
    // Binary mode keeps the text byte for byte. The temporary stream closes at the end of the
    // statement, so the file is complete on return; a second call replaces it.
    std::ofstream(folder / "defaultProfile.json", std::ios::binary) << json;
}

UserProfile& ProfileFixture::Profile()
{
    return *ProfileManager::GetProfile();
}

std::string ProfileFixture::SaveText(int32_t mode)
{
    TavDictionary document(nullptr, kTavDictionaryObject);
    int32_t version = 0;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void;
    // the text is still returned after a failed check.
    EXPECT_TRUE(Profile().Save(&version, &document, mode));
    EXPECT_EQ(version, 2);
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    return text.CStr();
}

bool ProfileFixture::LoadText(const std::string& json, int32_t mode)
{
    TavDictionary document(nullptr, kTavDictionaryObject);
    // Text that does not parse is reported with the JSON itself, but the load still runs and the
    // result is that of Load alone.
    EXPECT_TRUE(document.LoadFromString(json.c_str(), json.size(), document.GetRoot())) << json;
    // The same version number that SaveText expects from Save, so text from SaveText can be fed
    // straight back in.
    return Profile().Load(2, &document, mode);
}

std::vector<std::string> ProfileFixture::MemberNames(const TavDictionary& document)
{
    // Names are copied out, so the list stays usable after the document is gone; a root without
    // children gives an empty list.
    std::vector<std::string> names;
    for (const TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(document.GetRoot(), 0); child;
         child = TavDictionaryEntry::GetNext(child))
        names.emplace_back(child->name.CStr());
    return names;
}

} // namespace profiletest
