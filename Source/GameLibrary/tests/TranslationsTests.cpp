// The text databases' start-up and textures held by file name, over a
// bundle folder the test writes and a recording GL dispatch.

#include "TextureFromFilename.h"
#include "Translations.h"

#include "TavFile.h"
#include "TavGLRecorder.h"
#include "TavString.h"
#include "TavTexture.h"
#include "TavTranslator.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes four bytes, lowest first, on a host of either byte order: 1 becomes 01 00 00 00. The cast
// to unsigned keeps the shift well defined for negative values.
void PutInt(std::string& out, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
}

// The length leaves out the closing zero byte, though that byte is written too: "abc" gives 3, the
// three letters and a zero.
void PutString(std::string& out, const std::string& text)
{
    PutInt(out, static_cast<int32_t>(text.size()));
    out += text;
    out.push_back('\0');
}

// Sets up a file system whose resource folder is a subfolder of the temporary one, with the
// translator started on top of it. Teardown goes the opposite way, so the file system is the last
// to stop.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The closing slash is needed because Write and SetUp build paths by plain joining of
        // strings.
        m_bundle = (m_dir.Path() / "bundle").string() + "/";
        std::filesystem::create_directories(m_bundle + "Media/Translations");
        TavFile::SetResourceDirectory(m_bundle.c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        TavTranslator::Initialise();
        TavTranslator::SetDeviceLanguageCode("en");
    }
    void TearDown() override
    {
        Translations::Deinitialise();
        TavTranslator::Deinitialise();
        TavFile::ShutdownFileSystem();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_bundle + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    tavtest::TempDir m_dir;
    std::string m_bundle;
};

using TranslationsTest = BundleTest;

TEST_F(TranslationsTest, TextsAreLoadedFromInitialiseUntilDeinitialiseStarts)
{
    std::string db;
    // Each count comes before what it counts: one language name, then one entry made of its key
    // and its text.
    PutInt(db, 1);
    PutString(db, "US ENGLISH");
    PutInt(db, 1);
    PutString(db, "TXT_HELLO");
    PutString(db, "Hello %(name)");
    Write("Media/Translations/Texts.bin", db);
    Write("Media/Translations/TranslationManifest.json",
          R"({"DATABASES":[{"FILENAME":"Media/Translations/Texts.bin"}]})");

    EXPECT_FALSE(Translations::IsLoaded());
    Translations::Initialise();
    EXPECT_TRUE(Translations::IsLoaded());
    EXPECT_STREQ(TavTranslator::GetOpenToken().CStr(), "%(");
    EXPECT_STREQ(TavTranslator::GetCloseToken().CStr(), ")");
    ASSERT_EQ(TavTranslator::GetDatabases().GetCount(), 1u);
    // "%(name)" lies between the open and close tokens checked above, so the text has one piece of
    // markup.
    EXPECT_EQ(TavTranslator::GetDatabases().GetHead()->item->entries[0].markupCount, 1);
    Translations::Deinitialise();
    EXPECT_FALSE(Translations::IsLoaded());
    EXPECT_EQ(TavTranslator::GetDatabases().GetCount(), 0u);
}

// A 2x1 RGBA TGA.
std::string SmallTga()
{
    std::string t(18, '\0');
    // Type 2 is uncompressed true colour. Bytes 12 and 14 hold width 2 and height 1, byte 16 the
    // 32 bits per pixel, and 0x28 means eight alpha bits with the first row at the top. The pixels
    // then take 2 * 1 * 4 = 8 bytes.
    t[2] = 2;
    t[12] = 2;
    t[14] = 1;
    t[16] = 32;
    t[17] = 0x28;
    t += std::string(8, '\x7F');
    return t;
}

class TextureFromFilenameTest : public BundleTest {
protected:
    void SetUp() override
    {
        // The base must run first, since it sets m_bundle and creates the folder that Write uses.
        BundleTest::SetUp();
        Write("a.tga", SmallTga());
        Write("b.tga", SmallTga());
    }
    TavGLRecorder m_gl;
};

TEST_F(TextureFromFilenameTest, TheSameNameLoadsOnce)
{
    TextureFromFilename holder;
    TavTexture* first = holder.SetFilename(TavStringT("a.tga"));
    ASSERT_NE(first, nullptr);
    // Taken after the first load, so an equal count later proves that the second call uploaded
    // nothing.
    const size_t uploads = m_gl.Count("glTexImage2D");
    EXPECT_EQ(holder.SetFilename(TavStringT("a.tga")), first);
    EXPECT_EQ(m_gl.Count("glTexImage2D"), uploads);
}

TEST_F(TextureFromFilenameTest, AnEmptyNameAnswersNullAndKeepsTheTexture)
{
    TextureFromFilename holder;
    TavTexture* first = holder.SetFilename(TavStringT("a.tga"));
    ASSERT_NE(first, nullptr);
    // Null here does not mean that the holder is empty; it still has the old texture and name.
    EXPECT_EQ(holder.SetFilename(TavStringT("")), nullptr);
    EXPECT_EQ(holder.GetTexture(), first);
    EXPECT_STREQ(holder.GetFilename().CStr(), "a.tga");
}

TEST_F(TextureFromFilenameTest, AfterReleaseTheSameNameAnswersNullAndAnotherLoads)
{
    TextureFromFilename holder;
    ASSERT_NE(holder.SetFilename(TavStringT("a.tga")), nullptr);
    holder.ReleaseTexture();
    // Releasing does not make the holder load the same name again. A different name is what brings
    // a texture back.
    EXPECT_EQ(holder.SetFilename(TavStringT("a.tga")), nullptr);
    EXPECT_NE(holder.SetFilename(TavStringT("b.tga")), nullptr);
    EXPECT_STREQ(holder.GetFilename().CStr(), "b.tga");
}

} // namespace
