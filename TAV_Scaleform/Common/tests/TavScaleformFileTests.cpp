// The kit's file, file opener and allocator bridges over the engine's file
// system and heap.

#include "TavScaleformAllocator.h"
#include "TavScaleformFile.h"
#include "platform/flashui/Movie.h"

#include "TavFile.h"
#include "TavMemory.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

class ScaleformFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    }
    void TearDown() override { TavFile::ShutdownFileSystem(); }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_dir.Path() / name, std::ios::binary) << bytes;
    }

    tavtest::TempDir m_dir;
};

TEST_F(ScaleformFileTest, ReadsSkipsAndErrorCodes)
{
    Write("ten.bin", "0123456789");
    TavScaleformFileOpener opener;
    std::unique_ptr<platform::flashui::File> file = opener.OpenFile("ten.bin");
    ASSERT_TRUE(file && file->IsValid());
    EXPECT_EQ(file->GetFilePath(), "ten.bin");
    EXPECT_FALSE(file->IsWritable());
    EXPECT_EQ(file->GetLength(), 10);
    EXPECT_EQ(file->Write(reinterpret_cast<const uint8_t*>("x"), 1), 0);
    EXPECT_TRUE(file->Flush());

    uint8_t buffer[16] = {};
    // A request for nothing: 0, error 2, which the kit sees once as -1.
    EXPECT_EQ(file->Read(buffer, 0), 0);
    EXPECT_EQ(file->GetErrorCode(), -1);
    EXPECT_EQ(file->GetErrorCode(), 0);

    EXPECT_EQ(file->Read(buffer, 4), 4);
    EXPECT_EQ(std::memcmp(buffer, "0123", 4), 0);
    EXPECT_EQ(file->Tell(), 4);
    EXPECT_EQ(file->BytesAvailable(), 6);

    // Skipping past the end: 0, error 1, the position stays.
    EXPECT_EQ(file->SkipBytes(7), 0);
    EXPECT_EQ(file->Tell(), 4);
    EXPECT_EQ(file->GetErrorCode(), -1);
    EXPECT_EQ(file->SkipBytes(2), 2);
    EXPECT_EQ(file->Tell(), 6);

    // A read past the end copies what is left.
    EXPECT_EQ(file->Read(buffer, 16), 4);
    EXPECT_EQ(std::memcmp(buffer, "6789", 4), 0);
    EXPECT_EQ(file->Read(buffer, 16), 0);
    EXPECT_EQ(file->GetErrorCode(), 0);

    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->IsValid());
    EXPECT_TRUE(file->Close());
}

TEST_F(ScaleformFileTest, SeekOrigins)
{
    Write("ten.bin", "0123456789");
    TavScaleformGFxFile file("ten.bin");
    struct Case {
        int64_t offset;
        int32_t origin;
        int64_t answer, position;
    };
    const Case cases[] = {
        {3, 0, 3, 3},     // from the start
        {2, 1, 5, 5},     // from the current position
        {4, 2, 6, 6},     // back from the end: size - offset
        {1, 3, -1, 6},    // an unknown origin moves nothing
        {10, 0, -1, 10},  // position = size: moved, but not a readable place
        {0, 2, -1, 10},
        {11, 0, -1, 10},  // outside the file: not moved
        {-1, 0, -1, 10},
        {-10, 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.answer) << c.offset << " " << c.origin;
        EXPECT_EQ(file.Tell(), c.position) << c.offset << " " << c.origin;
    }
    EXPECT_EQ(file.GetErrorCode(), 0);  // seeking sets no error
    file.Seek(5, 0);
    EXPECT_TRUE(file.SeekToBegin());
    EXPECT_EQ(file.Tell(), 0);
}

TEST_F(ScaleformFileTest, MissingFileIsAFatalStopNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TavScaleformFileOpener opener;
    EXPECT_DEATH(opener.OpenFile("Media/UI/missing.gfx"), "UI file not found: Media/UI/missing.gfx");
    Write("empty.bin", "");
    EXPECT_DEATH(opener.OpenFile("empty.bin"), "UI file cannot be loaded: empty.bin");
}

TEST(ScaleformAllocator, AllocatesOnTheEngineHeapAndReallocates)
{
    TavScaleformAllocator allocator;
    void* p = allocator.Alloc(24, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    const TavMemoryBlockHeader* header = TavMemory::GetHeader(p);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->flags, 1);
    EXPECT_EQ(header->size, 24);
    EXPECT_STREQ(TavScaleformAllocator::GetMemoryId().GetName(), "TavScaleform");
    std::memcpy(p, "abcdefghijklmnopqrstuvw", 24);

    // The same size: the same block, untouched.
    EXPECT_EQ(allocator.Realloc(p, 24, 24, 16), p);
    // Larger: the old bytes carried over; smaller: the first bytes kept.
    void* q = allocator.Realloc(p, 24, 100, 16);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "abcdefghijklmnopqrstuvw", 24), 0);
    void* r = allocator.Realloc(q, 100, 3, 16);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::memcmp(r, "abc", 3), 0);
    EXPECT_TRUE(TavMemory::CheckGuards(r));
    allocator.Free(r);
    allocator.Free(nullptr);
}

TEST(ScaleformAllocator, CarriesAMovieScriptsMemory)
{
    // Lua grows its tables and strings through Realloc: a script that builds
    // a large table and a long string runs on the engine heap.
    TavScaleformAllocator allocator;
    platform::flashui::LoaderStates states;
    states.allocator = &allocator;
    states.scriptLimits.processorSeconds = 30;
    platform::flashui::Loader loader(states);
    const std::string movie = R"({"uiMovie":1,"stage":{"width":10,"height":10},"root":{"type":"clip"},
        "script":"local t = {} for i = 1, 5000 do t[i] = i * 2 end local s = '' for i = 1, 200 do s = s .. 'ab' end self.n = #t + #s"})";
    std::string error;
    platform::flashui::Ref<platform::flashui::MovieDef> def = loader.CreateMovieDefFromBytes(movie, "m.gfx", &error);
    ASSERT_TRUE(def) << error;
    platform::flashui::Ref<platform::flashui::Movie> m = def->CreateInstance({}, true);
    ASSERT_TRUE(m);
    platform::flashui::Value n;
    ASSERT_TRUE(m->GetVariable("n", &n));
    EXPECT_EQ(n.GetNumber(), 5400);
}

}  // namespace
