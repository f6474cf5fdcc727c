// Databases written from JSON load into the translator with their texts.

#include "TranslationWriter.h"

#include "TavFile.h"
#include "TavString.h"
#include "TavTranslator.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using translationwriter::WriteDatabase;

// Round trip through the real translator: the bytes go to a file in a temporary bundle folder and
// are read back once for each language.
TEST(TranslationWriter, AWrittenDatabaseLoadsWithEveryColumn)
{
    std::string db;
    std::vector<std::string> problems;
    // TXT_B comes before TXT_A, and TXT_A has no US ENGLISH text, so this one input exercises both
    // the sorting and the empty filler.
    ASSERT_TRUE(WriteDatabase(R"({"columns":["US ENGLISH","FRENCH"],
        "texts":{"TXT_B":{"US ENGLISH":"Bee","FRENCH":"Abeille"},"TXT_A":{"FRENCH":"Seul"}}})",
                              &db, &problems))
        << (problems.empty() ? "" : problems[0]);

    tavtest::TempDir dir;
    const std::string bundle = (dir.Path() / "bundle").string() + "/";
    std::filesystem::create_directories(bundle);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the translator opens it.
    std::ofstream(bundle + "t.bin", std::ios::binary) << db;
    TavFile::SetResourceDirectory(bundle.c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    TavTranslator::Initialise();
    struct Case {
        int32_t language;
        const char* a;
        const char* b;
    };
    // Language 10 must pick the first column and 2 the second; the empty string is the text TXT_A
    // lacks in US ENGLISH.
    for (const Case c : {Case{10, "", "Bee"}, Case{2, "Seul", "Abeille"}}) {
        TavTranslator::Database* d = TavTranslator::Create("t.bin", c.language);
        ASSERT_NE(d, nullptr) << TavTranslator::GetLastError();
        // Asserted before entries is indexed, since the checks below read entries 0 and 1.
        ASSERT_EQ(d->entryCount, 2);
        // Keys sorted.
        EXPECT_STREQ(d->entries[0].key->CStr(), "TXT_A");
        EXPECT_STREQ(d->entries[0].text->CStr(), c.a);
        EXPECT_STREQ(d->entries[1].text->CStr(), c.b);
        TavTranslator::Destroy(d);
    }
    TavTranslator::Deinitialise();
    TavFile::ShutdownFileSystem();
}

TEST(TranslationWriter, BadTextsAreRefusedWithAReasonAndNothingWritten)
{
    // Each input breaks one rule, from the document as a whole down to a single text that is a
    // number.
    const char* cases[] = {
        "not json",
        R"({"texts":{}})",
        R"({"columns":[],"texts":{}})",
        R"({"columns":["US ENGLISH","US ENGLISH"],"texts":{}})",
        R"({"columns":["US ENGLISH"]})",
        R"({"columns":["US ENGLISH"],"texts":{"HELLO":{"US ENGLISH":"x"}}})",
        R"({"columns":["US ENGLISH"],"texts":{"TXT_A":"x"}})",
        R"({"columns":["US ENGLISH"],"texts":{"TXT_A":{"GERMAN":"x"}}})",
        R"({"columns":["US ENGLISH"],"texts":{"TXT_A":{"US ENGLISH":3}}})",
    };
    for (const char* json : cases) {
        // A marker value, so that a refusal that cleared or partly filled the output would show.
        std::string db = "untouched";
        std::vector<std::string> problems;
        EXPECT_FALSE(WriteDatabase(json, &db, &problems)) << json;
        EXPECT_FALSE(problems.empty()) << json;
        EXPECT_EQ(db, "untouched") << json;
    }
}

TEST(TranslationWriter, TheManifestListsTheDatabasesForTheTranslator)
{
    EXPECT_EQ(translationwriter::WriteManifest({"Media/Translations/Texts.bin", "a\"b"}),
              "{\"DATABASES\":[{\"FILENAME\":\"Media/Translations/Texts.bin\"},{\"FILENAME\":\"a\\\"b\"}]}\n");
}

} // namespace
