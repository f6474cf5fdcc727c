// The program's own notification content: every type configured, every
// situation a start scenario with a template, a template for every fixed
// name the sources look up, and a translation for every text key.

#include "NotificationsFixture.h"

#include "TavDictionary.h"
#include "TavFile.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using notificationtest::Manager;

// Reads a content file directly from the source tree, past TavFile and the manager, so the tests
// can compare the raw file with what the manager made of it. A file that cannot be opened gives an
// empty string and no failure here.
std::string ReadContent(const std::string& path)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the strings of an array: the named member of each element, or the elements themselves
// when member is null. Elements that yield no string are skipped and duplicates collapse, so the
// set's size counts distinct names and not entries.
std::set<std::string> Strings(const TavDictionaryEntry* array, const char* member)
{
    std::set<std::string> out;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(array, 0); e;
         e = TavDictionaryEntry::GetNext(e)) {
        TavStringT text;
        const TavDictionaryEntry* value = member ? TavDictionaryEntry::GetEntry(e, member, 1) : e;
        if (value && TavDictionaryEntry::GetString(value, &text))
            out.insert(text.CStr());
    }
    return out;
}

// Runs the manager on the real content folder, while documents go to a temporary one so that no
// test writes into the content.
class NotificationContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        notificationtest::InstallFakes();
        // Both folders are set before the file system starts, and the manager comes last because
        // its Initialise reads the templates and the configuration.
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        Manager().Initialise();
    }
    void TearDown() override
    {
        // Undone in reverse order: the manager goes while the file system and the fakes it was
        // started with are still there.
        Manager().Deinitialise();
        TavFile::ShutdownFileSystem();
        notificationtest::RemoveFakes();
    }
    // As a member the folder outlives TearDown, so it is still there when the file system shuts
    // down.
    tavtest::TempDir m_documents;
};

// Checks three files against each other: the configuration's types and situations, the start
// scenarios and the templates, the last through the records the manager builds from them.
TEST_F(NotificationContentTest, TheConfigurationNamesEveryTypeAndScenariosWithTemplates)
{
    TavDictionary config;
    const std::string text = ReadContent("Media/Notifications/NotificationManagerConfig.json");
    ASSERT_TRUE(config.LoadFromString(text.c_str(), text.size(), nullptr));
    const std::set<std::string> types = Strings(TavDictionaryEntry::GetEntry(config.GetRoot(), "types", 1), "key");
    // With eight distinct names here and each of the eight type names found below, the
    // configuration can hold no unknown type either. A type listed twice would go unnoticed, as
    // the set merges it.
    EXPECT_EQ(types.size(), 8u);
    for (int32_t type = 0; type < Notifications::kTypeCount; ++type)
        EXPECT_TRUE(types.count(Notifications::GetTypeName(type))) << Notifications::GetTypeName(type);

    TavDictionary scenarios;
    const std::string start = ReadContent("Media/Profile/TumboInitialisation.json");
    ASSERT_TRUE(scenarios.LoadFromString(start.c_str(), start.size(), nullptr));
    const std::set<std::string> names =
        Strings(TavDictionaryEntry::GetEntry(scenarios.GetRoot(), "Scenarios", 1), "name");
    const std::set<std::string> listed =
        Strings(TavDictionaryEntry::GetEntry(config.GetRoot(), "tumboSituations", 1), nullptr);
    // These are the settings the manager read at Initialise, not the dictionary parsed above, so
    // the checks below also cover its reading of the file.
    const Notifications::Settings& settings = *Manager().GetSettings();
    // Every listed situation kept its template.
    EXPECT_EQ(settings.situationNames.size(), listed.size());
    EXPECT_FALSE(settings.situationDueTimes.empty());
    EXPECT_TRUE(settings.hasSleepRemindTime);
    for (const TavStringT& name : settings.situationNames) {
        EXPECT_TRUE(names.count(name.CStr())) << name.CStr();
        // A situation's template is looked up by its bare name, while the record's type follows
        // from the key inside it: a template "Dizzy" carries the key "situation_Dizzy".
        auto record = Manager().CreateNotificationData(name.CStr());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->type, Notifications::kTypeSituation) << name.CStr();
        // The payload has to name the same situation as its template, at gamestate, then
        // situation. A template copied for a new situation without changing this value fails here.
        const TavDictionaryEntry* situation =
            TavDictionaryEntry::GetEntryFromPath(record->GetData().GetRoot(), "gamestate|situation", 1);
        TavStringT named;
        ASSERT_TRUE(situation && TavDictionaryEntry::GetString(situation, &named)) << name.CStr();
        EXPECT_STREQ(named.CStr(), name.CStr());
    }
}

// Covers the templates the code asks for by a fixed name, then looks up the text keys, both those
// in the templates and those named in code, in the translation table.
TEST_F(NotificationContentTest, EveryFixedTemplateExistsAndEveryTextKeyIsTranslated)
{
    for (const char* name : {"sleep", "repair_AllItemsFixed", "questFreeToSkip"}) {
        auto record = Manager().CreateNotificationData(name);
        ASSERT_NE(record, nullptr) << name;
        // For these three the template's name and its key must lead to the same type, otherwise
        // the reminder would fall under another type's rules.
        EXPECT_EQ(record->type, Notifications::GetTypeOfKey(name)) << name;
    }

    TavDictionary translations;
    const std::string texts = ReadContent("Translations/Texts.json");
    ASSERT_TRUE(translations.LoadFromString(texts.c_str(), texts.size(), nullptr));
    const TavDictionaryEntry* table = TavDictionaryEntry::GetEntry(translations.GetRoot(), "texts", 1);
    ASSERT_NE(table, nullptr);
    TavDictionary templates;
    const std::string text = ReadContent("Media/Notifications/templates.json");
    ASSERT_TRUE(templates.LoadFromString(text.c_str(), text.size(), nullptr));
    int32_t keys = 0;
    // Walks the raw file and not a list of names, so a newly added template is covered without
    // touching the test.
    for (const TavDictionaryEntry* t = TavDictionaryEntry::GetEntryByIndex(templates.GetRoot(), 0); t;
         t = TavDictionaryEntry::GetNext(t)) {
        NotificationData record;
        record.ReadFromJSON(t);
        // Gathers the texts a template can hold: the list of messages, the single message and the
        // action text.
        std::vector<TavStringT> shown = record.messages;
        shown.push_back(record.message);
        shown.push_back(record.customActionText);
        for (const TavStringT& key : shown) {
            // rfind with position 0 can match only at the start, so this is a prefix test. Empty
            // and literal texts are passed over, as they need no translation.
            if (std::string(key.CStr()).rfind("TXT_", 0) != 0)
                continue;
            ++keys;
            EXPECT_NE(TavDictionaryEntry::GetEntry(table, key.CStr(), 1), nullptr) << key.CStr();
        }
    }
    // Without this the test would also pass if the loop had met no text key at all, for instance
    // with an empty templates file.
    EXPECT_GT(keys, 0);
    // Popup keys are named here by hand because the loop above sees only templates. The first five
    // are those ShowPermissionPopup uses, including both forms of its second button.
    for (const char* key : {"TXT_POPUP_PUSHN_TITLE", "TXT_POPUP_PUSHN_BODY", "TXT_PUSHN_ALLOW", "TXT_PUSHN_ASKMELATER",
                            "TXT_PUSHN_DONTASKAGAIN", "TXT_POPUP_RATE_THE_APP_TITLE", "TXT_POPUP_RATE_THE_APP_BODY",
                            "TXT_POPUP_RATE_THE_APP_BUTTON_YES", "TXT_POPUP_RATE_THE_APP_BUTTON_NO"})
        EXPECT_NE(TavDictionaryEntry::GetEntry(table, key, 1), nullptr) << key;
}

} // namespace
