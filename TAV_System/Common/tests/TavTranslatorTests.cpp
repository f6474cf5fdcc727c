/*
 * Builds small translation databases byte by byte, loads them through the fixture's file system
 * and checks what the translator makes of them. A file holds column names and rows of one key plus
 * one text per column; Create keeps the text of a single column, picked by language, and adds the
 * database to a list that lookups walk in load order. Translate turns a key into its text, and
 * TranslateWithParameters also replaces markup such as #[LEVEL] with values from a map. The
 * language, the tokens and the list are shared state, so tests reset them between cases.
 */
#include "TavTranslator.h"

#include "TavFileTestFixture.h"
#include "TavString.h"
#include "TavStringHashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Database bytes built by the test.

void PutInt(std::string& out, int32_t value)
{
    // Unsigned, so the shift brings in zeros for negative values too. The low byte goes first: 10
    // becomes 0A 00 00 00 and -1 becomes four FF bytes.
    const uint32_t bits = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((bits >> shift) & 0xFF));
}

void PutString(std::string& out, const std::string& text)
{
    // The length leaves out the NUL that follows the text: "Yes" takes 8 bytes, 03 00 00 00, the
    // three letters and 00. The size comes from the std::string, so a text with a NUL inside is
    // written whole.
    PutInt(out, int32_t(text.size()));
    out += text;
    out.push_back('\0');
}

// rows: the key, then one text per column.
std::string MakeDatabase(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows)
{
    // Row widths are not checked here. Each row has to hold one string more than there are
    // columns, or later strings are read as the wrong fields. With kEnglishFrench and the row
    // TXT_YES, Yes, Oui the result is 62 bytes: 4 for the column count, 15 and 11 for the names, 4
    // for the row count, then 12, 8 and 8.
    std::string out;
    PutInt(out, int32_t(columns.size()));
    for (const std::string& column : columns)
        PutString(out, column);
    PutInt(out, int32_t(rows.size()));
    for (const auto& row : rows)
        for (const std::string& text : row)
            PutString(out, text);
    return out;
}

// English comes first, so a test that asks for language 2 and gets the second text shows that the
// column was found by its name, not its place.
const std::vector<std::string> kEnglishFrench = {"US ENGLISH", "FRENCH"};

class TavTranslatorTest : public TavFileSystemFixture {
protected:
    void SetUp() override
    {
        // The file system comes up before the translator and goes down after it in TearDown, so it
        // is there as long as databases may be loaded.
        TavFileSystemFixture::SetUp();
        TavTranslator::Initialise();
        // Pins the device language; the default comes from the process locale and would differ
        // between machines.
        TavTranslator::SetDeviceLanguageCode("en");
    }

    void TearDown() override
    {
        TavTranslator::Deinitialise();
        TavFileSystemFixture::TearDown();
    }

    // Writes the bytes as Media/Translations/<name> and loads them.
    TavTranslator::Database* Load(const std::string& name, const std::string& bytes, int32_t language)
    {
        WriteDisk("res/Media/Translations/" + name, bytes);
        return TavTranslator::Create(("Media/Translations/" + name).c_str(), language);
    }

    static std::string Text(const char* key)
    {
        TavStringT keyString(key);
        return TavTranslator::Translate(keyString).CStr();
    }

    static std::string TextWith(const char* key, const TavStringHashMap* parameters)
    {
        return TavTranslator::TranslateWithParameters(TavStringT(key), parameters).CStr();
    }
};

// ---------------------------------------------------------------------------
// Language selection

TEST(TavTranslatorLanguageTest, DeviceCodesMapByExactComparison)
{
    struct Case {
        const char* code;
        int32_t id;
    };
    // Nothing is trimmed or folded: "fr" gives 2, but "fr-FR" misses and lands on 10, the US
    // English fallback, and so do "EN-GB" and a bare "zh". Both Chinese scripts share id 1.
    const Case cases[] = {
        {"zh-Hans", 1}, {"zh-Hant", 1}, {"fr", 2}, {"de", 3},  {"it", 4},    {"ja", 5},    {"ko", 6},
        {"ru", 7},      {"es", 8},      {"en-GB", 9}, {"en-US", 10}, {"en", 10}, {"fr-FR", 10}, {"EN-GB", 10},
        {"pt", 10},     {"", 10},       {"zh", 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavTranslator::LanguageFromCode(c.code), c.id) << c.code;
    EXPECT_EQ(TavTranslator::LanguageFromCode(nullptr), 10);
}

TEST(TavTranslatorLanguageTest, LocaleNamesBecomeDeviceCodes)
{
    struct Case {
        const char* locale;
        const char* code;
    };
    // Encoding and modifier leave no trace in the code, and the region counts just where it
    // changes the language: TW and HK select zh-Hant, GB gives en-GB, and the other Chinese names
    // become zh-Hans. C, POSIX and an empty name count as English. LanguageFromCode knows these
    // codes, so "zh_TW.UTF-8" ends as id 1.
    const Case cases[] = {
        {"fr_FR.UTF-8", "fr"},  {"en_GB.UTF-8", "en-GB"}, {"en_US.UTF-8", "en"},   {"en", "en"},
        {"zh_TW.UTF-8", "zh-Hant"}, {"zh_HK", "zh-Hant"}, {"zh_CN.GB2312", "zh-Hans"}, {"zh", "zh-Hans"},
        {"de_DE@euro", "de"},   {"ja_JP.eucJP", "ja"},    {"C", "en"},             {"C.UTF-8", "en"},
        {"POSIX", "en"},        {"", "en"},               {"ru-RU", "ru"},
    };
    for (const Case& c : cases) {
        char code[16];
        EXPECT_STREQ(TavTranslator::LanguageCodeFromLocale(c.locale, code, sizeof code), c.code) << c.locale;
    }
    char code[16];
    EXPECT_STREQ(TavTranslator::LanguageCodeFromLocale(nullptr, code, sizeof code), "en");
}

TEST(TavTranslatorLanguageTest, SetLanguageZeroTakesTheDeviceLanguageAndUnknownIdsTheFallback)
{
    TavTranslator::Initialise();
    // 0 until SetLanguage has run; after that the getter gives the resolved id, not the 0 that was
    // asked for.
    EXPECT_EQ(TavTranslator::GetLanguage(), 0);
    struct Case {
        const char* deviceCode;
        int32_t requested;
        int32_t expected;
    };
    // 0 asks for the device language, so "de" gives 3. A known id such as 5 wins over the device.
    // An unknown id, 42 or -1, goes to 10 and not to the device's German.
    const Case cases[] = {
        {"de", 0, 3}, {"en-GB", 0, 9}, {"en-US", 0, 10}, {"de", 5, 5}, {"de", 42, 10}, {"de", -1, 10},
    };
    for (const Case& c : cases) {
        TavTranslator::SetDeviceLanguageCode(c.deviceCode);
        TavTranslator::SetLanguage(c.requested);
        EXPECT_EQ(TavTranslator::GetLanguage(), c.expected) << c.deviceCode << " " << c.requested;
    }
    TavTranslator::Deinitialise();
}

TEST(TavTranslatorLanguageTest, TheDeviceCodeDefaultsToTheProcessLocale)
{
    // LC_ALL takes precedence over LC_MESSAGES and LANG.
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string savedValue = saved ? saved : "";
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    TavTranslator::SetDeviceLanguageCode(nullptr);
    EXPECT_STREQ(TavTranslator::GetDeviceLanguageCode(), "en-GB");
    EXPECT_EQ(TavTranslator::GetDeviceLanguage(), 9);
    TavTranslator::SetDeviceLanguageCode("ko");
    EXPECT_EQ(TavTranslator::GetDeviceLanguage(), 6);
    // A variable that was absent is removed again, not set to an empty string. The checks above
    // are EXPECTs, which carry on after a failure; an ASSERT would return early and leave en_GB in
    // place for later tests in the process.
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
    TavTranslator::Deinitialise();
}

TEST(TavTranslatorLanguageTest, ColumnNames)
{
    EXPECT_STREQ(TavTranslator::GetColumnName(1), "CHINESE");
    EXPECT_STREQ(TavTranslator::GetColumnName(9), "UK ENGLISH");
    EXPECT_STREQ(TavTranslator::GetColumnName(10), "US ENGLISH");
    EXPECT_EQ(TavTranslator::GetColumnName(0), nullptr);
    EXPECT_EQ(TavTranslator::GetColumnName(11), nullptr);
}

TEST_F(TavTranslatorTest, TheKeptColumnFollowsTheLanguageWithFallback)
{
    struct Case {
        const char* name;
        std::vector<std::string> columns;
        std::vector<std::string> texts;
        int32_t requested;
        int32_t expectedLanguage;
        const char* expectedText;
    };
    // Names decide, not positions: French with just UK and US columns takes "Color" from the
    // second column, and languageId reports 10, the language really kept. When a name occurs twice
    // the later one wins, so columns FRENCH, US ENGLISH, french with texts A, B, C give "C".
    const Case cases[] = {
        {"UK and US for French", {"UK ENGLISH", "US ENGLISH"}, {"Colour", "Color"}, 2, 10, "Color"},
        {"UK and US for UK", {"UK ENGLISH", "US ENGLISH"}, {"Colour", "Color"}, 9, 9, "Colour"},
        {"French found", {"US ENGLISH", "FRENCH"}, {"Yes", "Oui"}, 2, 2, "Oui"},
        {"column names ignore case", {"us english", "French"}, {"Yes", "Oui"}, 2, 2, "Oui"},
        {"the last matching column counts", {"FRENCH", "US ENGLISH", "french"}, {"A", "B", "C"}, 2, 2, "C"},
        {"unknown id takes the fallback", {"FRENCH", "US ENGLISH"}, {"Oui", "Yes"}, 77, 10, "Yes"},
        {"0 takes the device language", {"GERMAN", "US ENGLISH"}, {"Ja", "Yes"}, 0, 3, "Ja"},
    };
    for (const Case& c : cases) {
        // The earliest loaded database answers first, so one left from the previous row would
        // supply its own TXT_WORD.
        TavTranslator::DestroyAll();
        TavTranslator::SetDeviceLanguageCode("de");
        std::vector<std::string> row = {"TXT_WORD"};
        row.insert(row.end(), c.texts.begin(), c.texts.end());
        TavTranslator::Database* database = Load("Columns.bin", MakeDatabase(c.columns, {row}), c.requested);
        ASSERT_NE(database, nullptr) << c.name << ": " << TavTranslator::GetLastError();
        EXPECT_EQ(database->languageId, c.expectedLanguage) << c.name;
        EXPECT_EQ(Text("TXT_WORD"), c.expectedText) << c.name;
    }
}

TEST_F(TavTranslatorTest, ADatabaseWithoutTheLanguageOrTheFallbackIsRefused)
{
    // French is wanted, US English is the fallback, and the file has neither. The load fails
    // instead of keeping the German text, the error names both missing columns, and no database
    // stays in the list.
    EXPECT_EQ(Load("German.bin", MakeDatabase({"GERMAN"}, {{"TXT_YES", "Ja"}}), 2), nullptr);
    EXPECT_NE(std::strstr(TavTranslator::GetLastError(), "no \"FRENCH\" column and no \"US ENGLISH\" column"),
              nullptr)
        << TavTranslator::GetLastError();
    EXPECT_TRUE(TavTranslator::GetDatabases().IsEmpty());
}

// ---------------------------------------------------------------------------
// The loaded records

TEST_F(TavTranslatorTest, EntriesHoldFixedStringsInTheBlocks)
{
    TavTranslator::Database* database =
        Load("Records.bin",
             MakeDatabase({"US ENGLISH", "FRENCH", "GERMAN"},
                          {{"TXT_A", "Level #[LEVEL] of #[MAX]", "Niveau", "Stufe #[LEVEL] von insgesamt"},
                           {"TXT_EMPTY", "", "", ""}}),
             10);
    ASSERT_NE(database, nullptr) << TavTranslator::GetLastError();
    ASSERT_EQ(database->entryCount, 2);
    const TavTranslator::Entry& a = database->entries[0];
    EXPECT_STREQ(a.key->CStr(), "TXT_A");
    EXPECT_STREQ(a.text->CStr(), "Level #[LEVEL] of #[MAX]");
    // The longest length covers the columns that were not kept as well: the US text has 24 bytes,
    // the German one 28. The markup count belongs to the kept text, which has two, while the
    // German has one.
    EXPECT_EQ(a.longestLength, 28u); // the German text
    EXPECT_EQ(a.markupCount, 2u);
    EXPECT_EQ(a.keyHash, TavTranslator::HashKey("TXT_A"));
    EXPECT_EQ(a.reserved[0], 0u);
    EXPECT_EQ(a.reserved[1], 0u);
    // Key and text live in their blocks with their terminator and guard byte.
    EXPECT_EQ(a.key->GetMode(), TavStringT::kModeFixed);
    EXPECT_EQ(a.key->GetCapacity(), a.key->GetLength());
    // Strings are packed back to back in one block per kind: "TXT_A" fills bytes 0 to 4, its NUL
    // is byte 5 and the guard is byte 6, so the next key begins at 7. The 24-byte text ends the
    // same way at 24 and 25, which puts the next one at 26.
    EXPECT_EQ(a.key->GetBuffer(), database->keyBlock);
    EXPECT_EQ(database->keyBlock[5], '\0');
    EXPECT_EQ(database->keyBlock[6], 3);
    EXPECT_EQ(a.text->GetBuffer(), database->textBlock);
    EXPECT_EQ(database->textBlock[24 + 1], 3);
    const TavTranslator::Entry& empty = database->entries[1];
    EXPECT_EQ(empty.key->GetBuffer(), database->keyBlock + 7);
    EXPECT_EQ(empty.text->GetBuffer(), database->textBlock + 26);
    EXPECT_EQ(empty.text->GetLength(), 0u);
    EXPECT_EQ(empty.longestLength, 0u);
    EXPECT_EQ(empty.markupCount, 0u);
}

TEST_F(TavTranslatorTest, ADatabaseWithNoEntriesLoadsAndFindsNothing)
{
    TavTranslator::Database* database = Load("Empty.bin", MakeDatabase(kEnglishFrench, {}), 2);
    ASSERT_NE(database, nullptr) << TavTranslator::GetLastError();
    // No rows is a valid file, unlike no columns: the database is created and listed, and lookups
    // find nothing in it.
    EXPECT_EQ(database->entryCount, 0);
    EXPECT_EQ(TavTranslator::FindEntry("TXT_YES"), nullptr);
    EXPECT_EQ(TavTranslator::GetDatabases().GetCount(), 1u);
}

TEST_F(TavTranslatorTest, DestroyUnlinksAndDestroyAllEmptiesTheList)
{
    TavTranslator::Database* first = Load("One.bin", MakeDatabase(kEnglishFrench, {{"TXT_ONE", "One", "Un"}}), 2);
    TavTranslator::Database* second = Load("Two.bin", MakeDatabase(kEnglishFrench, {{"TXT_TWO", "Two", "Deux"}}), 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    TavTranslator::Destroy(first);
    EXPECT_EQ(TavTranslator::GetDatabases().GetCount(), 1u);
    EXPECT_EQ(Text("TXT_ONE"), "TXT_ONE");
    EXPECT_EQ(Text("TXT_TWO"), "Deux");
    TavTranslator::Destroy(nullptr);
    TavTranslator::DestroyAll();
    EXPECT_TRUE(TavTranslator::GetDatabases().IsEmpty());
    EXPECT_EQ(Text("TXT_TWO"), "TXT_TWO");
}

// ---------------------------------------------------------------------------
// Lookup

TEST_F(TavTranslatorTest, KeysMatchInAnyLetterCase)
{
    ASSERT_NE(Load("Keys.bin", MakeDatabase(kEnglishFrench, {{"TXT_Play_Now", "Play now", "Jouer"}}), 2), nullptr);
    for (const char* key : {"TXT_Play_Now", "TXT_PLAY_NOW", "txt_play_now", "tXt_PlAy_NoW"}) {
        const TavTranslator::Entry* entry = TavTranslator::FindEntry(key);
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_STREQ(entry->text->CStr(), "Jouer") << key;
    }
    EXPECT_EQ(TavTranslator::FindEntry("TXT_PLAY_NO"), nullptr);
    EXPECT_EQ(TavTranslator::FindEntry("TXT_PLAY_NOWW"), nullptr);
    EXPECT_EQ(TavTranslator::FindEntry(nullptr), nullptr);
}

TEST(TavTranslatorHashTest, TheHashRotatesAndFoldsCase)
{
    // h = rotl(h, 1) ^ b over "ab": ('a' << 1) ^ 'b' = 0xC2 ^ 0x62 = 0xA0.
    EXPECT_EQ(TavTranslator::HashKey("ab"), 0xA0u);
    // Capitals are folded before they are mixed in. Unfolded, 'A' and 'B' would give 0x82 ^ 0x42 =
    // 0xC0.
    EXPECT_EQ(TavTranslator::HashKey("AB"), 0xA0u);
    EXPECT_EQ(TavTranslator::HashKey(""), 0u);
    // A byte above 0x7F is sign-extended: 0xC3 gives 0xFFFFFFC3.
    EXPECT_EQ(TavTranslator::HashKey("\xC3"), 0xFFFFFFC3u);
    // Non-ASCII letters are not folded.
    EXPECT_NE(TavTranslator::HashKey("\xC3\xA9"), TavTranslator::HashKey("\xC3\x89"));
}

TEST_F(TavTranslatorTest, AMissingKeyGivesTheKey)
{
    ASSERT_NE(Load("Keys.bin", MakeDatabase(kEnglishFrench, {{"TXT_YES", "Yes", "Oui"}}), 2), nullptr);
    TavStringT key("TXT_MISSING");
    // Compares addresses: a miss returns the caller's own object, not a copy, so the caller must
    // keep the key alive as long as it uses the result.
    EXPECT_EQ(&TavTranslator::Translate(key), &key);
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "LEVEL", int64_t(5));
    TavStringT copy = TavTranslator::TranslateWithParameters(key, &parameters);
    EXPECT_STREQ(copy.CStr(), "TXT_MISSING");
    EXPECT_NE(copy.GetBuffer(), key.GetBuffer());
}

TEST_F(TavTranslatorTest, DatabasesAreSearchedInLoadOrderAndEntriesInFileOrder)
{
    // Three entries fit TXT_SAME, one of them by folded case. Duplicates load without complaint
    // and the first entry of the first database wins; the others are hidden.
    ASSERT_NE(Load("First.bin",
                   MakeDatabase(kEnglishFrench, {{"TXT_SAME", "first", "premier"}, {"txt_same", "x", "deuxieme"}}),
                   2),
              nullptr);
    ASSERT_NE(Load("Second.bin", MakeDatabase(kEnglishFrench, {{"TXT_SAME", "y", "second"}}), 2), nullptr);
    EXPECT_EQ(Text("TXT_SAME"), "premier");
}

TEST_F(TavTranslatorTest, ManifestLoadsEveryDatabaseInOrder)
{
    WriteDisk("res/Media/Translations/UI.bin", MakeDatabase(kEnglishFrench, {{"TXT_YES", "Yes", "Oui"}}));
    // The columns are in the other order here, and the choice is made per file. TXT_YES is in both
    // files, and UI.bin, listed first, supplies "Oui" and hides "Non".
    WriteDisk("res/Media/Translations/Quests.bin",
              MakeDatabase({"FRENCH", "US ENGLISH"}, {{"TXT_QUEST", "Quete", "Quest"}, {"TXT_YES", "Non", "No"}}));
    WriteDisk("res/Media/Translations/TranslationManifest.json",
              R"({"DATABASES": [{"FILENAME": "Media/Translations/UI.bin"},
                                {"FILENAME": "Media/Translations/Quests.bin"}]})");
    // Has to come before LoadConfig, which takes no language argument, while each load keeps one
    // column.
    TavTranslator::SetLanguage(2);
    EXPECT_EQ(TavTranslator::LoadConfig("Media/Translations/TranslationManifest.json"), 1)
        << TavTranslator::GetLastError();
    EXPECT_STREQ(TavTranslator::GetLastError(), "");
    EXPECT_EQ(TavTranslator::GetDatabases().GetCount(), 2u);
    EXPECT_EQ(Text("TXT_YES"), "Oui");
    EXPECT_EQ(Text("TXT_QUEST"), "Quete");
}

TEST_F(TavTranslatorTest, ManifestProblemsAreReported)
{
    WriteDisk("res/Media/Translations/UI.bin", MakeDatabase(kEnglishFrench, {{"TXT_YES", "Yes", "Oui"}}));
    struct Case {
        const char* name;
        const char* json; // null: no manifest file
        const char* error;
        uint32_t loaded;
    };
    // One bad element makes LoadConfig answer 0, yet the good ones still load: a missing Gone.bin
    // followed by UI.bin leaves one database. In the row where both elements are bad the error is
    // about element 0.
    const Case cases[] = {
        {"no file", nullptr, "cannot be read", 0},
        {"not JSON", R"({"DATABASES": [)", "cannot be read or is not valid JSON", 0},
        {"no DATABASES", R"({"FILES": []})", "no \"DATABASES\" array", 0},
        {"DATABASES not an array", R"({"DATABASES": {"FILENAME": "Media/Translations/UI.bin"}})",
         "no \"DATABASES\" array", 0},
        {"element without FILENAME",
         R"({"DATABASES": [{"NAME": "x"}, {"FILENAME": "Media/Translations/UI.bin"}]})",
         "element 0 of \"DATABASES\"", 1},
        {"FILENAME not a string", R"({"DATABASES": [{"FILENAME": 3}, "Media/Translations/UI.bin"]})",
         "element 0 of \"DATABASES\"", 0},
        {"missing database", R"({"DATABASES": [{"FILENAME": "Media/Translations/Gone.bin"},
                                                 {"FILENAME": "Media/Translations/UI.bin"}]})",
         "\"Media/Translations/Gone.bin\" cannot be read", 1},
    };
    for (const Case& c : cases) {
        TavTranslator::DestroyAll();
        std::filesystem::remove(Disk("res/Media/Translations/Manifest.json"));
        if (c.json)
            WriteDisk("res/Media/Translations/Manifest.json", c.json);
        EXPECT_EQ(TavTranslator::LoadConfig("Media/Translations/Manifest.json"), 0) << c.name;
        EXPECT_NE(std::strstr(TavTranslator::GetLastError(), c.error), nullptr)
            << c.name << ": " << TavTranslator::GetLastError();
        EXPECT_EQ(TavTranslator::GetDatabases().GetCount(), c.loaded) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Markup

TEST_F(TavTranslatorTest, MarkupIsSubstitutedFromTheParameters)
{
    ASSERT_NE(Load("Markup.bin",
                   MakeDatabase(kEnglishFrench, {{"TXT_LEVEL", "Level #[LEVEL]", "Niveau #[LEVEL]"},
                                                 {"TXT_TWO", "#[A]#[B] and #[A]", "#[A]#[B] et #[A]"},
                                                 {"TXT_UNCLOSED", "Score #[SCORE", "Score #[SCORE"},
                                                 {"TXT_PLAIN", "Plain", "Simple"},
                                                 {"TXT_EMPTY_NAME", "x#[]y", "x#[]y"}}),
                   10),
              nullptr);
    TavStringHashMap none;
    TavStringHashMap level;
    TavTranslator::SetParameter(level, "LEVEL", int64_t(5));
    TavStringHashMap ab;
    TavTranslator::SetParameter(ab, "A", "1");
    TavTranslator::SetParameter(ab, "B", "two");
    TavTranslator::SetParameter(ab, "", "(empty)");
    // SCORE has a value, so TXT_UNCLOSED stays as it is for want of the closing token and not for
    // want of a parameter.
    TavTranslator::SetParameter(ab, "SCORE", "9");
    struct Case {
        const char* key;
        const TavStringHashMap* parameters;
        const char* expected;
    };
    // Markup without a matching parameter stays in the text as written, and a null map behaves
    // like an empty one. With A = 1 and B = two, "#[A]#[B] and #[A]" becomes "1two and 1"; the
    // repeated name is replaced both times.
    const Case cases[] = {
        {"TXT_LEVEL", &level, "Level 5"},
        {"TXT_LEVEL", &none, "Level #[LEVEL]"},
        {"TXT_LEVEL", nullptr, "Level #[LEVEL]"},
        {"TXT_LEVEL", &ab, "Level #[LEVEL]"},
        {"TXT_TWO", &ab, "1two and 1"},
        {"TXT_TWO", &level, "#[A]#[B] and #[A]"},
        {"TXT_UNCLOSED", &ab, "Score #[SCORE"},
        {"TXT_PLAIN", &ab, "Plain"},
        {"TXT_EMPTY_NAME", &ab, "x(empty)y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextWith(c.key, c.parameters), c.expected) << c.key;
    // Counts closed pairs, whatever parameters exist. A repeated name counts again, hence 3 for
    // TXT_TWO.
    EXPECT_EQ(TavTranslator::FindEntry("TXT_UNCLOSED")->markupCount, 0u);
    EXPECT_EQ(TavTranslator::FindEntry("TXT_TWO")->markupCount, 3u);
}

TEST_F(TavTranslatorTest, ParameterValuesThatAreKeysAreTranslated)
{
    ASSERT_NE(Load("Nested.bin",
                   MakeDatabase(kEnglishFrench, {{"TXT_YES", "Yes", "Oui"},
                                                 {"TXT_ANSWER", "Answer: #[ANSWER]", "R\xC3\xA9ponse : #[ANSWER]"},
                                                 {"TXT_LOOP", "#[SELF]", "[#[SELF]]"}}),
                   2),
              nullptr);
    struct Case {
        const char* key;
        const char* name;
        const char* value;
        const char* expected;
    };
    // A value with the prefix TXT_ is looked up as a key, and a miss leaves it as it is. For
    // TXT_LOOP the text [#[SELF]] gets its own translation in the middle: [ plus [#[SELF]] plus ]
    // gives [[#[SELF]]]. The inserted part is not scanned again, which is what prevents endless
    // recursion.
    const Case cases[] = {
        {"TXT_ANSWER", "ANSWER", "TXT_YES", "R\xC3\xA9ponse : Oui"},
        {"TXT_ANSWER", "ANSWER", "txt_yes", "R\xC3\xA9ponse : txt_yes"}, // the prefix is exact
        {"TXT_ANSWER", "ANSWER", "TXT_NOPE", "R\xC3\xA9ponse : TXT_NOPE"},
        {"TXT_ANSWER", "ANSWER", "YES", "R\xC3\xA9ponse : YES"},
        // A translation is written as it stands, so a text cannot expand itself.
        {"TXT_LOOP", "SELF", "TXT_LOOP", "[[#[SELF]]]"},
    };
    for (const Case& c : cases) {
        TavStringHashMap parameters;
        TavTranslator::SetParameter(parameters, c.name, c.value);
        EXPECT_EQ(TextWith(c.key, &parameters), c.expected) << c.value;
    }
    // Without the nested flag the value is written as it is.
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "ANSWER", "TXT_YES");
    TavStringT out;
    TavTranslator::SubstituteMarkup(out, TavStringT("= #[ANSWER]"), TavTranslator::GetOpenToken(),
                                    TavTranslator::GetCloseToken(), &parameters, 0);
    EXPECT_STREQ(out.CStr(), "= TXT_YES");
    // The last argument is the nested flag. The same out is used again, and the result replaces
    // the earlier text instead of being appended.
    TavTranslator::SubstituteMarkup(out, TavStringT("= #[ANSWER]"), TavTranslator::GetOpenToken(),
                                    TavTranslator::GetCloseToken(), &parameters, 1);
    EXPECT_STREQ(out.CStr(), "= Oui");
}

TEST_F(TavTranslatorTest, TheGameTokensAreCountedWhenADatabaseLoads)
{
    // Before the load, since each entry's markup count is taken with the tokens in force at that
    // moment. With these tokens "#[COUNT]" is plain text, so the count is 1, not 2.
    TavTranslator::SetMarkupTokens("%(", ")");
    ASSERT_NE(Load("Tokens.bin",
                   MakeDatabase(kEnglishFrench, {{"TXT_COINS", "%(COUNT) coins (#[COUNT])", "%(COUNT) pi\xC3\xA8" "ces"}}),
                   10),
              nullptr);
    EXPECT_EQ(TavTranslator::FindEntry("TXT_COINS")->markupCount, 1u);
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "COUNT", int64_t(-12));
    EXPECT_EQ(TextWith("TXT_COINS", &parameters), "-12 coins (#[COUNT])");
    // Setting a parameter again replaces its value.
    TavTranslator::SetParameter(parameters, "COUNT", "3");
    EXPECT_EQ(parameters.GetCount(), 1u);
    EXPECT_EQ(TextWith("TXT_COINS", &parameters), "3 coins (#[COUNT])");
}

TEST_F(TavTranslatorTest, SubstitutionCanWriteOverItsOwnText)
{
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "N", "a longer value than the text");
    TavStringT text("<#[N]>");
    // Source and destination are one object and the result, 30 bytes, outgrows the 6-byte source,
    // so the text must be read before it is overwritten.
    TavTranslator::SubstituteMarkup(text, text, TavStringT("#["), TavStringT("]"), &parameters, 0);
    EXPECT_STREQ(text.CStr(), "<a longer value than the text>");
    // Empty tokens substitute nothing.
    TavStringT out;
    // With an empty token the text is copied through unchanged; SetMarkupTokens, by contrast,
    // stops the program when it is given one.
    TavTranslator::SubstituteMarkup(out, TavStringT("#[N]"), TavStringT(""), TavStringT("]"), &parameters, 0);
    EXPECT_STREQ(out.CStr(), "#[N]");
}

TEST(TavTranslatorMarkupTest, CountMarkupInText)
{
    struct Case {
        const char* text;
        const char* open;
        const char* close;
        int32_t count;
    };
    // The scan pairs an opening token with the next closing one and goes on behind it. In
    // "#[#[A]]" the pair runs from offset 0 to the first ] at 5; the last ] has no opening token
    // left, so the count is 1. A ] ahead of #[ does not count.
    const Case cases[] = {
        {"", "#[", "]", 0},           {"none", "#[", "]", 0},       {"#[A]", "#[", "]", 1},
        {"#[A]#[B]", "#[", "]", 2},   {"#[A] #[B", "#[", "]", 1},   {"] #[", "#[", "]", 0},
        {"#[#[A]]", "#[", "]", 1},    {"%(A) %(B)", "%(", ")", 2},  {"#[A]", "", "]", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavTranslator::CountMarkupInText(TavStringT(c.text), TavStringT(c.open), TavStringT(c.close)),
                  c.count)
            << c.text;
}

TEST(TavTranslatorDeathTest, EmptyMarkupTokensStop)
{
    // EXPECT_DEATH runs the call in a child process, so the tokens of this process are not
    // touched. Null is treated like an empty string.
    EXPECT_DEATH(TavTranslator::SetMarkupTokens("", "]"), "needs two non-empty tokens");
    EXPECT_DEATH(TavTranslator::SetMarkupTokens("#[", nullptr), "needs two non-empty tokens");
}

// ---------------------------------------------------------------------------
// Non-ASCII text

TEST_F(TavTranslatorTest, NonAsciiTextsKeysAndParameters)
{
    const std::string japanese = "\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB #[N] \xF0\x9F\x8E\x89"; // レベル #[N] 🎉
    const std::string russian = "\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C"; // Уровень
    ASSERT_NE(Load("Unicode.bin",
                   MakeDatabase({"US ENGLISH", "JAPANESE", "RUSSIAN"},
                                {{"TXT_LEVEL", "Level #[N]", japanese, russian},
                                 {"TXT_\xC3\x89T\xC3\x89", "Summer", "\xE5\xA4\x8F", "\xD0\x9B\xD0\xB5\xD1\x82\xD0\xBE"}}),
                   5),
              nullptr);
    const TavTranslator::Entry* entry = TavTranslator::FindEntry("TXT_LEVEL");
    ASSERT_NE(entry, nullptr);
    // Lengths are in bytes: three kana of 3 bytes, two spaces, four for #[N] and a 4-byte emoji
    // make 19, although there are 10 characters. The Russian text has 14 bytes, so 19 is also the
    // longest.
    EXPECT_EQ(entry->text->GetLength(), uint32_t(japanese.size()));
    EXPECT_EQ(entry->text->GetCharCount(), 10u); // 3 kana, 2 spaces, "#[N]", one emoji
    EXPECT_EQ(entry->longestLength, uint16_t(japanese.size()));
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "N", "\xE4\xBA\x94"); // 五
    EXPECT_EQ(TextWith("TXT_LEVEL", &parameters), "\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB \xE4\xBA\x94 \xF0\x9F\x8E\x89");
    // A non-ASCII key is found by its exact bytes; only ASCII letters fold.
    EXPECT_EQ(Text("TXT_\xC3\x89T\xC3\x89"), "\xE5\xA4\x8F");
    // The ASCII t folds, while the bytes C3 89 have to match as they are; the lower-case form C3
    // A9 is a different key and finds nothing.
    EXPECT_EQ(Text("txt_\xC3\x89t\xC3\x89"), "\xE5\xA4\x8F");
    EXPECT_EQ(TavTranslator::FindEntry("TXT_\xC3\xA9T\xC3\xA9"), nullptr);
}

// ---------------------------------------------------------------------------
// Malformed files

TEST_F(TavTranslatorTest, EveryTruncationIsRefusedCleanly)
{
    const std::string good = MakeDatabase(
        {"US ENGLISH", "FRENCH"}, {{"TXT_YES", "Yes", "Oui"}, {"TXT_NO", "No", "Non"}, {"TXT_E", "", "\xC3\xA9"}});
    ASSERT_NE(Load("Whole.bin", good, 2), nullptr);
    TavTranslator::DestroyAll();
    // The file has 110 bytes, so the cuts run from 1 to 109, the last one losing just the final
    // NUL. Size 0 is left out because an empty file gets a different message, checked after the
    // loop.
    for (size_t size = 1; size < good.size(); ++size) {
        EXPECT_EQ(Load("Cut.bin", good.substr(0, size), 2), nullptr) << size;
        EXPECT_NE(std::strstr(TavTranslator::GetLastError(), "is malformed"), nullptr)
            << size << ": " << TavTranslator::GetLastError();
    }
    EXPECT_TRUE(TavTranslator::GetDatabases().IsEmpty());
    EXPECT_EQ(Load("Empty.bin", "", 2), nullptr);
    EXPECT_NE(std::strstr(TavTranslator::GetLastError(), "cannot be read or is empty"), nullptr);
}

TEST_F(TavTranslatorTest, ForgedCountsAndStringsAreRefused)
{
    auto header = [](int32_t columns) {
        std::string out;
        PutInt(out, columns);
        return out;
    };
    std::string negativeColumns = header(-1);
    // The zeros behind the count keep the file from being merely too short, so the count itself is
    // what gets refused.
    std::string noColumns = header(0) + std::string(8, '\0');
    // The largest int32_t in a 20-byte file; the expected error comes from weighing the count
    // against the file size.
    std::string hugeColumns = header(0x7FFFFFFF) + std::string(16, '\0');

    std::string columns = header(1);
    PutString(columns, "US ENGLISH");
    std::string negativeEntries = columns;
    PutInt(negativeEntries, -5);
    std::string hugeEntries = columns;
    PutInt(hugeEntries, 0x7FFFFFFF);
    hugeEntries += std::string(20, '\0');

    std::string negativeLength = columns;
    PutInt(negativeLength, 1);
    PutInt(negativeLength, -3);
    negativeLength += std::string(16, '\0');
    std::string lengthPastEnd = columns;
    PutInt(lengthPastEnd, 1);
    PutInt(lengthPastEnd, 1000);
    lengthPastEnd += "TXT_YES";
    std::string noTerminator = columns;
    PutInt(noTerminator, 1);
    PutInt(noTerminator, 3);
    noTerminator += "TXTX";
    PutString(noTerminator, "Yes");
    std::string embeddedNul = columns;
    PutInt(embeddedNul, 1);
    // The explicit length keeps the NUL at index 3; built from the bare literal the string would
    // end after TXT. The stored length 7 is correct, so it is the inner NUL that gets refused.
    PutString(embeddedNul, std::string("TXT\0YES", 7));
    PutString(embeddedNul, "Yes");
    std::string tooLong = columns;
    PutInt(tooLong, 1);
    PutString(tooLong, "TXT_LONG");
    // One byte more than 16 bits can count; the key before it is valid, so the error concerns the
    // text.
    PutString(tooLong, std::string(65536, 'x'));

    struct Case {
        const char* name;
        // A reference, so the strings built above must outlive the table; they are locals of the
        // same test.
        const std::string& bytes;
        const char* error;
    };
    const Case cases[] = {
        {"negative column count", negativeColumns, "column count is below 1"},
        {"no columns", noColumns, "column count is below 1"},
        {"huge column count", hugeColumns, "column count is larger than the file"},
        {"negative entry count", negativeEntries, "negative entry count"},
        {"huge entry count", hugeEntries, "entry count is larger than the file"},
        {"negative string length", negativeLength, "a negative length"},
        {"string past the end", lengthPastEnd, "the file ends early"},
        {"string without its NUL", noTerminator, "without its terminating NUL"},
        {"NUL inside a key", embeddedNul, "NUL byte inside"},
        {"text of 65536 bytes", tooLong, "longer than 65535 bytes"},
    };
    for (const Case& c : cases) {
        // Language 10 matches the sole column US ENGLISH, so no row fails over its language.
        EXPECT_EQ(Load("Forged.bin", c.bytes, 10), nullptr) << c.name;
        EXPECT_NE(std::strstr(TavTranslator::GetLastError(), c.error), nullptr)
            << c.name << ": " << TavTranslator::GetLastError();
    }
    EXPECT_TRUE(TavTranslator::GetDatabases().IsEmpty());

    // The longest accepted text is 65535 bytes.
    std::string longest = columns;
    PutInt(longest, 1);
    PutString(longest, "TXT_LONG");
    // The other side of the limit tested above: 65535 loads, and the longest length holds it
    // without wrapping.
    PutString(longest, std::string(65535, 'x'));
    TavTranslator::Database* database = Load("Longest.bin", longest, 10);
    ASSERT_NE(database, nullptr) << TavTranslator::GetLastError();
    EXPECT_EQ(database->entries[0].longestLength, 65535u);
}

} // namespace
