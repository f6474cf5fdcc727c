// Define sets to programs on the call recorder (the preprocessor is real):
// shared compiles, compile-error reports, the version check, the caches and
// programs kept as binaries.

#include "DeviceTestSupport.h"
#include "SyncCounter.h"
#include "TavFile.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TempDir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::string> g_compileMessages;

void ShaderCompileCollect(const char* text)
{
    g_compileMessages.emplace_back(text);
}

const char kShader[] = "TavShaders {\n"
                       "TavVertexShader(VS) {\n"
                       "attribute vec4 VSPosition;\n"
                       "void main() {\n"
                       "#ifdef WIDE\n"
                       "  gl_Position = VSPosition * 2.0;\n"
                       "#else\n"
                       "  gl_Position = VSPosition;\n"
                       "#endif\n"
                       "}\n"
                       "}\n"
                       "TavPixelShader(PS) { void main() { gl_FragColor = vec4(1.0); } }\n"
                       "}\n"
                       "TavTechnique(Flat, VS, None, PS)\n";

class ShaderCompileTest : public RecordedDeviceTest {
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        std::filesystem::create_directories(m_dir.Path() / "cache");
        TavFile::SetCacheDirectory((m_dir.Path() / "cache").string().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        std::ofstream(m_dir.Path() / "flat.glshad", std::ios::binary) << kShader;
        g_compileMessages.clear();
        TavShaderManager::SetMessageCallback(ShaderCompileCollect);
        gl.activeAttributes = {"VSPosition"};
        Start();
    }
    void TearDown() override
    {
        m_parser.reset();
        TavShaderParser::Shutdown();
        RecordedDeviceTest::TearDown();
        TavShaderManager::SetMessageCallback(nullptr);
        TavFile::ShutdownFileSystem();
    }
    // A fresh run: caches started for this version and the file loaded.
    void Run(double osVersion)
    {
        m_parser.reset();
        TavShaderParser::Shutdown();
        TavShaderParser::Initialise(1.5, osVersion);
        m_parser = std::make_unique<TavShaderParser>();
        ASSERT_EQ(m_parser->LoadShaderFile("flat"), 1);
    }
    TavShaderTechniqueProduct* Product(std::initializer_list<std::pair<const char*, const char*>> defines)
    {
        TavShaderKeyValueArray set;
        for (const auto& [name, value] : defines)
            set.AddKeyValuePair(name, value);
        return m_parser->FindOrCreateTechniqueProduct("Flat", &set, 1);
    }
    std::filesystem::path CacheFile(const char* name) { return m_dir.Path() / "cache" / "ShaderCache" / name; }
    // The device restarted on a GL that gives program binaries.
    void OfferBinaries(GLint formats = 1, const char* extension = " GL_OES_get_program_binary")
    {
        Stop();
        gl.integers[GL_NUM_PROGRAM_BINARY_FORMATS_OES] = formats;
        Start(std::string(kDefaultExtensions) + extension);
    }
    std::vector<std::filesystem::path> BinaryFiles()
    {
        std::vector<std::filesystem::path> files;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(CacheFile("")))
            if (entry.path().extension() == ".program")
                files.push_back(entry.path());
        return files;
    }
    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    tavtest::TempDir m_dir;
    std::unique_ptr<TavShaderParser> m_parser;
};

TEST_F(ShaderCompileTest, DefineSetsThatPreprocessAlikeShareOneShader)
{
    Run(17.0);
    TavShaderTechniqueProduct* one = Product({{"UNUSED", "1"}});
    ASSERT_NE(one, nullptr);
    TavShaderTechniqueProduct* two = Product({{"UNUSED", "2"}, {"OTHER", "x"}});
    EXPECT_EQ(two, one);
    EXPECT_EQ(gl.Count("glCreateShader"), 2u); // one vertex, one pixel
    TavShaderTechniqueProduct* wide = Product({{"WIDE", "1"}});
    ASSERT_NE(wide, nullptr);
    EXPECT_NE(wide->vertex, one->vertex);
    EXPECT_EQ(wide->pixel, one->pixel);
    EXPECT_EQ(gl.Count("glCreateShader"), 3u);
    // {A, B} in the other order finds the same products without a compile.
    EXPECT_EQ(Product({{"OTHER", "x"}, {"UNUSED", "2"}}), one);
    EXPECT_EQ(gl.Count("glCreateShader"), 3u);
    // The compiled text: device prelude, define lines, stage code.
    ASSERT_FALSE(gl.shaderSources.empty());
    EXPECT_EQ(gl.shaderSources[0].rfind(TavShaderParser::GetVertexPrelude() + "#define UNUSED 1\n#define TAV_VSH 1\n",
                                        0),
              0u);
}

TEST_F(ShaderCompileTest, ACompileErrorQuotesTheLinesAroundIt)
{
    Run(17.0);
    gl.compileStatus = GL_FALSE;
    gl.compileLog = "0:2(5): error: syntax error, unexpected IDENTIFIER\n0:3(1): error: more\n";
    EXPECT_EQ(Product({}), nullptr);
    ASSERT_GE(g_compileMessages.size(), 6u);
    EXPECT_EQ(g_compileMessages[0],
              "Unable to compile VShader flat - line 2: 0:2(5): error: syntax error, unexpected IDENTIFIER");
    // There is no line -1 or 0: lines 1 to 5.
    EXPECT_EQ(g_compileMessages[1], "1: #define TAV_SHADER_PC 0");
    EXPECT_EQ(g_compileMessages[5], "5: #define TAV_MAX_VERTEX_ATTRIBUTES 16");
    ASSERT_EQ(g_compileMessages.size(), 12u);
    EXPECT_EQ(g_compileMessages[6].rfind("Unable to compile PShader flat - line 2: ", 0), 0u);
    // The failed stage is kept and not compiled again for a set that maps
    // to the same text.
    const size_t compiles = gl.Count("glCompileShader");
    EXPECT_EQ(Product({{"UNUSED", "1"}}), nullptr);
    EXPECT_EQ(gl.Count("glCompileShader"), compiles);
}

TEST_F(ShaderCompileTest, AnAttributeCacheHitLinksOnce)
{
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    EXPECT_EQ(gl.Count("glLinkProgram"), 2u);
    EXPECT_EQ(gl.Last("glBindAttribLocation").find("\"VSPosition\"") != std::string::npos, true);
    gl.ClearCalls();
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    EXPECT_EQ(gl.Count("glLinkProgram"), 1u);
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), 1);
}

TEST_F(ShaderCompileTest, AStaleAttributeEntryIsReplacedAndRelinked)
{
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    gl.activeAttributes = {"VSPosition", "VSColour"};
    gl.ClearCalls();
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    EXPECT_EQ(gl.Count("glLinkProgram"), 2u);
    TavShaderParser::SaveCaches();
    std::ifstream in(CacheFile("ShaderAttributesCache.dict"));
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("\"VSColour\": 1"), std::string::npos);
}

TEST_F(ShaderCompileTest, CompilesWriteNothingUntilTheSaveWhichTheNextStartReads)
{
    namespace fs = std::filesystem;
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    ASSERT_NE(Product({{"WIDE", "1"}}), nullptr);
    // Compiles only note what they learn: nothing is written yet, not even
    // the version of the emptied folder.
    const char* const kFiles[] = {"version", "ShaderPreprocessedCache.dict", "ShaderAttributesCache.dict"};
    for (const char* file : kFiles)
        EXPECT_FALSE(fs::exists(CacheFile(file))) << file;

    // Caches are written without waiting for the disk (the main thread
    // saves them between frames): nothing is synced.
    const int syncs = tavtest::SyncCount();
    TavShaderParser::SaveCaches();
    EXPECT_EQ(tavtest::SyncCount(), syncs);
    // Each file whole, and nothing else beside them (no temporary left).
    size_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(CacheFile("")))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 3u);
    for (const char* file : kFiles)
        EXPECT_GT(fs::file_size(CacheFile(file)), 0u) << file;
    std::ifstream in(CacheFile("ShaderPreprocessedCache.dict"));
    const std::string digests{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(std::count(digests.begin(), digests.end(), ':'), 4) << digests; // two stages, two define sets

    // The next start reads both caches: the programs link once (attribute
    // hits) and it learns nothing, so its save writes nothing.
    Run(17.0);
    gl.ClearCalls();
    ASSERT_NE(Product({}), nullptr);
    ASSERT_NE(Product({{"WIDE", "1"}}), nullptr);
    EXPECT_EQ(gl.Count("glLinkProgram"), 2u);
    fs::remove(CacheFile("ShaderPreprocessedCache.dict"));
    fs::remove(CacheFile("ShaderAttributesCache.dict"));
    TavShaderParser::SaveCaches();
    EXPECT_FALSE(fs::exists(CacheFile("ShaderPreprocessedCache.dict")));
    EXPECT_FALSE(fs::exists(CacheFile("ShaderAttributesCache.dict")));
}

TEST_F(ShaderCompileTest, AnotherSystemVersionEmptiesTheCache)
{
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    std::ofstream(CacheFile("stale.shadopt")) << "old";
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    EXPECT_TRUE(std::filesystem::exists(CacheFile("stale.shadopt")));
    Run(18.0);
    ASSERT_NE(Product({}), nullptr);
    EXPECT_FALSE(std::filesystem::exists(CacheFile("stale.shadopt")));
    TavShaderParser::SaveCaches();
    std::ifstream in(CacheFile("version"), std::ios::binary);
    const std::vector<char> version{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(version.size(), 20u);
    int32_t format = 0;
    double build = 0.0, os = 0.0;
    std::memcpy(&format, version.data(), 4);
    std::memcpy(&build, version.data() + 4, 8);
    std::memcpy(&os, version.data() + 12, 8);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(build, 1.5);
    EXPECT_EQ(os, 18.0);
    // The entries of the old caches are not written back (the attribute
    // cache was rebuilt by this run's first link: two links again).
    EXPECT_EQ(gl.Count("glLinkProgram"), 2u + 1u + 2u);
}

TEST_F(ShaderCompileTest, DamagedCacheFilesAreRebuilt)
{
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    // Written now, so that the run's end has nothing left to write over the
    // damage made below.
    TavShaderParser::SaveCaches();
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"ShaderPreprocessedCache.dict", "{\"00112233445566778899aabbccddeeff\": \"not a digest\"}"},
        {"ShaderPreprocessedCache.dict", "{\"00112233445566778899aabbccddeeff\": "},
        {"ShaderAttributesCache.dict", "{\"00112233445566778899aabbccddeeff\": {\"1bad name\": 1}}"},
        {"ShaderAttributesCache.dict", "[1, 2, 3]"},
    };
    for (const Case& c : cases) {
        std::ofstream(CacheFile(c.file), std::ios::binary | std::ios::trunc) << c.text;
        g_compileMessages.clear();
        Run(17.0);
        ASSERT_NE(Product({}), nullptr) << c.text;
        ASSERT_FALSE(g_compileMessages.empty()) << c.text;
        EXPECT_NE(g_compileMessages[0].find("is damaged"), std::string::npos) << g_compileMessages[0];
        TavShaderParser::SaveCaches();
        std::ifstream in(CacheFile(c.file));
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text.find("00112233445566778899aabbccddeeff"), std::string::npos) << c.text;
    }
}

TEST_F(ShaderCompileTest, ALinkedProgramIsSavedAsItsBinaryAndTheNextStartNeitherCompilesNorLinks)
{
    OfferBinaries();
    Run(17.0);
    ASSERT_NE(Product({}), nullptr);
    EXPECT_EQ(gl.Count("glCompileShader"), 2u);
    EXPECT_EQ(gl.Count("glGetProgramBinaryOES"), 1u);
    // Kept for the save, like the other caches.
    EXPECT_TRUE(BinaryFiles().empty());
    TavShaderParser::SaveCaches();
    const std::vector<std::filesystem::path> files = BinaryFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), std::string("\x5f\x87\0\0\x10\0\0\0", 8) + "a linked program");

    Run(17.0);
    gl.ClearCalls();
    TavShaderTechniqueProduct* product = Product({});
    ASSERT_NE(product, nullptr);
    EXPECT_NE(product->program, 0u);
    EXPECT_NE(product->mapping, nullptr);
    EXPECT_EQ(product->vertex->shader, 0u);
    EXPECT_EQ(gl.Count("glCreateShader"), 0u);
    EXPECT_EQ(gl.Count("glCompileShader"), 0u);
    EXPECT_EQ(gl.Count("glLinkProgram"), 0u);
    EXPECT_EQ(gl.Last("glProgramBinaryOES"), TavGLRecorder::Call("glProgramBinaryOES", product->program, 0x875F, 16));
    EXPECT_EQ(gl.programBinariesGiven.back(), "a linked program");
    EXPECT_EQ(gl.Last("glBindAttribLocation"), TavGLRecorder::Call("glBindAttribLocation", product->program, 0, "VSPosition"));
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), 1);
    // A define set that maps to the same texts finds the same program.
    EXPECT_EQ(Product({{"UNUSED", "1"}}), product);
    EXPECT_TRUE(g_compileMessages.empty());
}

TEST_F(ShaderCompileTest, AProgramBinaryTheGLCannotTakeIsLinkedFromItsShadersAndReplaced)
{
    struct Case {
        const char* what;
        GLint status;             // the GL's answer to the binary
        std::string file;         // written over the saved file ("" keeps it)
        std::vector<std::string> attributes; // the program's attributes at the second start
        bool damagedMessage;
    } cases[] = {
        {"refused by the GL (another driver)", GL_FALSE, "", {"VSPosition"}, false},
        {"a short file", GL_TRUE, std::string("\x5f\x87\0\0\x20\0\0\0abc", 11), {"VSPosition"}, true},
        {"no bytes", GL_TRUE, std::string("\x5f\x87\0\0\0\0\0\0", 8), {"VSPosition"}, true},
        {"an attribute the names miss", GL_TRUE, "", {"VSPosition", "VSColour"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(CacheFile(""));
        gl.activeAttributes = {"VSPosition"};
        gl.programBinaryStatus = GL_TRUE;
        gl.programBinary = "a linked program";
        OfferBinaries();
        Run(17.0);
        ASSERT_NE(Product({}), nullptr);
        TavShaderParser::SaveCaches();
        ASSERT_EQ(BinaryFiles().size(), 1u);
        if (!c.file.empty())
            std::ofstream(BinaryFiles()[0], std::ios::binary | std::ios::trunc) << c.file;
        gl.programBinaryStatus = c.status;
        gl.activeAttributes = c.attributes;
        gl.programBinary = "the program again";
        g_compileMessages.clear();
        Run(17.0);
        gl.ClearCalls();
        TavShaderTechniqueProduct* product = Product({});
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(gl.Count("glCompileShader"), 2u);
        EXPECT_GE(gl.Count("glLinkProgram"), 1u);
        EXPECT_NE(product->vertex->shader, 0u);
        // A program made from a binary that failed its checks is deleted.
        EXPECT_EQ(gl.Count("glDeleteProgram"), c.file.empty() ? 1u : 0u);
        EXPECT_EQ(!g_compileMessages.empty() && g_compileMessages[0].find("is damaged") != std::string::npos,
                  c.damagedMessage);
        // The new link's binary is what the next start reads.
        TavShaderParser::SaveCaches();
        bool found = false;
        for (const std::filesystem::path& file : BinaryFiles())
            found = found || Read(file).substr(8) == "the program again";
        EXPECT_TRUE(found);
        gl.programBinaryStatus = GL_TRUE;
        Run(17.0);
        gl.ClearCalls();
        ASSERT_NE(Product({}), nullptr);
        EXPECT_EQ(gl.Count("glCompileShader"), 0u);
        EXPECT_EQ(gl.programBinariesGiven.back(), "the program again");
    }
}

TEST_F(ShaderCompileTest, ProgramsAreKeptAsBinariesOnlyWhereTheGLGivesThem)
{
    struct Case {
        const char* what;
        GLint formats;
        const char* extension;
        bool kept;
    } cases[] = {
        {"the extension and a format", 1, " GL_OES_get_program_binary", true},
        {"the extension without a format", 0, " GL_OES_get_program_binary", false},
        {"a format without the extension", 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(CacheFile(""));
        OfferBinaries(c.formats, c.extension);
        Run(17.0);
        ASSERT_NE(Product({}), nullptr);
        EXPECT_EQ(gl.Count("glGetProgramBinaryOES"), c.kept ? 1u : 0u);
        TavShaderParser::SaveCaches();
        EXPECT_EQ(BinaryFiles().size(), c.kept ? 1u : 0u);
        Run(17.0);
        ASSERT_NE(Product({}), nullptr);
        EXPECT_EQ(gl.Count("glProgramBinaryOES"), c.kept ? 1u : 0u);
    }
}

} // namespace
