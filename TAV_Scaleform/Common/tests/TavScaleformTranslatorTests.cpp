// "TXT_" keys through the engine's localisation.

#include "TavScaleformTranslator.h"

#include "TavFile.h"
#include "TavTranslator.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes a small localisation table to a temporary folder, loads it into the engine's translator
// and checks which keys TavScaleformTranslator replaces. The two Put functions build the table's
// binary form, with integers stored low byte first. SetUp brings up the file system, then the
// translator, then the table, as each step relies on the one before. The translator under test is
// given no table, so it depends on that global state.
void PutInt(std::string& out, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
}

void PutString(std::string& out, const std::string& text)
{
    // The length leaves out the closing nul: "TXT_" is stored as 4, its four characters and then a
    // zero byte.
    PutInt(out, static_cast<int32_t>(text.size()));
    out += text;
    out.push_back('\0');
}

class ScaleformTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory((m_dir.Str() + "/").c_str());
        TavFile::SetCacheDirectory((m_dir.Str() + "/").c_str());
        TavFile::SetDocumentsDirectory((m_dir.Str() + "/").c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        TavTranslator::Initialise();
        // One US English column: key, text.
        const std::vector<std::pair<std::string, std::string>> rows = {
            {"TXT_", "bare"}, {"TXT_TITLE", "Caf\xC3\xA9"}, {"TXT_LONG", std::string(2000, 'x')}};
        std::string db;
        // The table starts with the number of languages and the language name, followed by the row
        // count and the rows.
        PutInt(db, 1);
        PutString(db, "US ENGLISH");
        PutInt(db, static_cast<int32_t>(rows.size()));
        for (const auto& [key, text] : rows) {
            PutString(db, key);
            PutString(db, text);
        }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before Create reads it.
        std::ofstream(m_dir.Path() / "strings.bin", std::ios::binary) << db;
        ASSERT_NE(TavTranslator::Create("strings.bin", TavTranslator::kLanguageUSEnglish), nullptr);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the translator goes while the file system is still up.
        TavTranslator::Deinitialise();
        TavFile::ShutdownFileSystem();
    }

    tavtest::TempDir m_dir;
    TavScaleformTranslator m_translator;
};

TEST_F(ScaleformTranslatorTest, OnlyKnownTXTKeysAreReplaced)
{
    struct Case {
        std::u32string key;
        bool translated;
        std::u32string text;
    };
    const Case cases[] = {
        {U"TXT_TITLE", true, U"Caf\u00e9"},
        {U"TXT_", true, U"bare"},           // "TXT_" alone is a key too
        {U"TXT_LONG", true, std::u32string(2000, U'x')},  // the whole text
        {U"TXT_UNKNOWN", false, U""},
        {U"Hello", false, U""},
        {U"TXT", false, U""},
        {U"txt_TITLE", false, U""},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a refused key must leave it empty and cannot pass on text from
        // the case before.
        std::u32string out;
        EXPECT_EQ(m_translator.Translate(c.key, &out), c.translated);
        EXPECT_EQ(out, c.text);
    }
}

TEST_F(ScaleformTranslatorTest, KeysThatDoNotFitAreRefusedNotCut)
{
    // A key cut at 1023 bytes would be "TXT_TITLE..." and could match another
    // entry; over-long keys are refused outright.
    std::u32string longKey = U"TXT_TITLE" + std::u32string(1024 - 9, U'Z');
    std::u32string out;
    EXPECT_FALSE(m_translator.Translate(longKey, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(TavScaleformTranslator::kCapabilities, 2u);
}

}  // namespace
