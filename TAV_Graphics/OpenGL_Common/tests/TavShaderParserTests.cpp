// Shader technique files: include expansion and the parse, without GL.

#include "TavFile.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Global because the callback gets no context pointer. Tests that run several cases clear it
// before each, so that every case compares its own messages.
std::vector<std::string> g_shaderParserMessages;

void ShaderParserCollect(const char* text)
{
    g_shaderParserMessages.emplace_back(text);
}

// Fixture with a temporary folder as the file root and a new parser for each test. Neither a
// device nor the manager is started: the manager is used just for its message callback.
class ShaderParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        g_shaderParserMessages.clear();
        TavShaderManager::SetMessageCallback(ShaderParserCollect);
    }
    void TearDown() override
    {
        TavShaderManager::SetMessageCallback(nullptr);
        TavFile::ShutdownFileSystem();
    }
    // Creates the parent folders, so names such as "shaders/sub/deep.inc" work. An existing file
    // is replaced, which the nesting test uses to change one level. The stream closes within the
    // statement, so the text can be read straight away.
    void Write(const std::string& name, const std::string& text)
    {
        const auto path = m_dir.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The length passed includes the terminating zero. The result of the parse is ignored, as the
    // tests judge it by names and messages. One parser serves all cases of a table, so each parse
    // has to drop the techniques of the one before.
    std::vector<std::string> Techniques(const std::string& text)
    {
        m_parser.ParseShaderFile("test", text.c_str(), text.size() + 1);
        std::vector<std::string> names;
        for (size_t i = 0; i < m_parser.GetTechniqueCount(); ++i)
            names.push_back(m_parser.GetTechnique(i)->name);
        return names;
    }
    // Checks what must hold on success and failure alike: the depth counter is back at 0, and the
    // output ends with a zero, which lets it be read as a C string. The input length here doesn't
    // count a terminator, unlike the one given to ParseShaderFile.
    std::string Expand(const char* shaderName, const std::string& text, int32_t& outResult)
    {
        std::vector<char> out;
        int32_t depth = 0;
        outResult = TavShaderParser::PreprocessShaderData(shaderName, text.data(), text.size(), out, depth);
        EXPECT_EQ(depth, 0);
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(out.back(), '\0');
        return std::string(out.data());
    }

    tavtest::TempDir m_dir;
    TavShaderParser m_parser;
};

// A complete set of blocks that a technique can name. Some tests append a technique to it, others
// write it to an include file.
const char kBlocks[] = "TavShaders {\n"
                       "  TavVertexShader(LitVS) { void main() { gl_Position = vec4(0.0); } }\n"
                       "  TavInterpolators(LitInterp) { varying vec2 v_uv; }\n"
                       "  TavPixelShader(LitPS) { void main() { gl_FragColor = vec4(1.0); } }\n"
                       "}\n";

TEST_F(ShaderParserTest, TechniquesAndTheirMessages)
{
    const std::string blocks = kBlocks;
    // The messages show how the text was read. In "token before the parenthesis" the word Lit is
    // skipped, so LitVS becomes the technique name, LitInterp the vertex shader and LitPS the
    // interpolators, and no pixel shader is left. A malformed technique ends the parse: after the
    // empty parentheses, the valid technique behind them isn't found. Comments are not stripped,
    // so a keyword standing alone after "//" still counts, while one glued to it does not.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> techniques;
        std::vector<std::string> messages;
    } cases[] = {
        {"plain", blocks + "TavTechnique(Lit, LitVS, LitInterp, LitPS)", {"Lit"}, {}},
        {"keywords in any case", blocks + "tavtechnique (Lit,LitVS,LitInterp,LitPS)", {"Lit"}, {}},
        {"token before the parenthesis",
         blocks + "TavTechnique Lit(LitVS, LitInterp, LitPS)",
         {},
         {"File: test, technique: LitVS - parameters end after interpolators name, expecting pixel shader name",
          "Incomplete shader file: test"}},
        {"vertex name last",
         blocks + "TavTechnique(Lit, LitVS)",
         {},
         {"File: test, technique: Lit - parameters end after vertex shader name, expecting interpolators and pixel "
          "shader name",
          "Incomplete shader file: test"}},
        {"blank before the closing parenthesis",
         blocks + "TavTechnique(Lit, LitVS, LitInterp, LitPS )",
         {},
         {"File: test, technique: Lit - parameters don't end after pixel shader name, expecting this to be the "
          "last parameter",
          "Incomplete shader file: test"}},
        {"empty parentheses",
         blocks + "TavTechnique() TavTechnique(Lit, LitVS, LitInterp, LitPS)",
         {},
         {"Unable to get technique name from shader: test", "Incomplete shader file: test"}},
        {"technique before its blocks",
         "TavTechnique(Lit, LitVS, LitInterp, LitPS)\n" + blocks,
         {},
         {"File: test, technique: Lit - vertex shader block LitVS not found before the technique"}},
        {"same name twice: both kept, the later found",
         blocks + "TavTechnique(Lit, LitVS, LitInterp, LitPS) TavTechnique(Lit, LitVS, None, LitPS)",
         {"Lit", "Lit"},
         {}},
        {"shaders block not closed",
         "TavShaders { TavVertexShader(V) { x } TavPixelShader(P) { y }",
         {},
         {"Incomplete shader file test - not finished parsing the TavShaders block"}},
        {"line comment before the keyword", blocks + "// TavTechnique(Lit, LitVS, LitInterp, LitPS)", {"Lit"}, {}},
        {"keyword glued to the comment", blocks + "//TavTechnique(Lit, LitVS, LitInterp, LitPS)", {}, {}},
        {"blank before a block name hides the block",
         "TavShaders { TavVertexShader( LitVS) { a } TavPixelShader(LitPS) { b } }"
         "TavTechnique(Lit, LitVS, I, LitPS)",
         {},
         {"File: test, technique: Lit - vertex shader block LitVS not found before the technique"}},
    };
    for (const Case& c : cases) {
        g_shaderParserMessages.clear();
        EXPECT_EQ(Techniques(c.text), c.techniques) << c.name;
        EXPECT_EQ(g_shaderParserMessages, c.messages) << c.name;
    }
}

TEST_F(ShaderParserTest, StageCodeIsPreludeCommonInterpolatorsAndShader)
{
    // Blocks end by different rules. The vertex body counts nested braces and keeps "{ nested }",
    // while the interpolators body stops at the first closing brace. The second pixel block has
    // the same name as the first in another case, and technique Two spells v and i in small
    // letters, to show that names are compared without case.
    const std::string text = std::string("TavCommon { } TavCommon {abc} TavCommon{ precision mediump float; }\n") +
                             "TavShaders { TavVertexShader(V) { v { nested } } TavInterpolators(I) { i { j }"
                             " TavPixelShader(P) {p} TavPixelShader(p) {second} }\n"
                             "TavTechnique(One, V, I, P) TavTechnique(Two, v, i, P)\n";
    EXPECT_EQ(Techniques(text), (std::vector<std::string>{"One", "Two"}));
    const TavShaderTechniqueDefinition* one = m_parser.FindTechnique("one");
    ASSERT_NE(one, nullptr);
    // The two-character common body is dropped; the three-character one
    // kept; the interpolators body ends at its first closing brace; the
    // first of two blocks of one name is used.
    EXPECT_EQ(one->vertexStage->code,
              "#define TAV_VSH 1\n#define TAV_PSH 0\nabc precision mediump float;  i { j  v { nested } ");
    EXPECT_EQ(one->pixelStage->code, "#define TAV_VSH 0\n#define TAV_PSH 1\nabc precision mediump float;  i { j p");
    // Techniques naming the same pair (case ignored) share their stages.
    const TavShaderTechniqueDefinition* two = m_parser.FindTechnique("TWO");
    // The same pointer and not just equal text, so a stage used by several techniques exists once,
    // as the count of 1 confirms.
    EXPECT_EQ(two->vertexStage, one->vertexStage);
    EXPECT_EQ(two->pixelStage, one->pixelStage);
    EXPECT_EQ(m_parser.GetStageCount(TavShaderStage::kVertex), 1u);
    EXPECT_EQ(m_parser.HasTechnique("three"), 0);
}

TEST_F(ShaderParserTest, IncludesExpandInPlaceAndFailuresKeepTheLine)
{
    // The shader is called "shaders/lit", so common.inc is found through the shader's folder and
    // top.inc by its name as written.
    Write("shaders/common.inc", "float common;");
    Write("shaders/sub/deep.inc", "float deep;");
    Write("top.inc", "float top;");
    // Expansion ends the last line with a newline even when the input has none, and drops whatever
    // follows the file name, such as " tail" and the carriage return. An include line that is kept
    // gets an empty line after it. The refused names are refused for their form: "../top.inc" is
    // refused although top.inc exists in the root, which is the documents folder as well.
    struct Case {
        const char* name;
        std::string text;
        int32_t result;
        std::string expanded;
        std::vector<std::string> messages;
    } cases[] = {
        {"as written", "a\n#include \"top.inc\"\nb", 1, "a\nfloat top;\nb\n", {}},
        {"in the shader's folder", "#include \"common.inc\"\n", 1, "float common;\n", {}},
        {"capitals and mid-line", "x #INCLUDE \"common.inc\" tail\r\n", 1, "x float common;\n", {}},
        {"backslashes", "#include \"sub\\deep.inc\"\n", 1, "float deep;\n", {}},
        {"after a comment", "// #include \"common.inc\"\n", 1, "// #include \"common.inc\"\n\n", {}},
        {"angle brackets",
         "#include <common.inc>\n",
         0,
         "#include <common.inc>\n\n",
         {"shaders/lit: Unable to parse filename from #include"}},
        {"missing",
         "#include \"none.inc\"\n",
         0,
         "#include \"none.inc\"\n\n",
         {"shaders/lit: trying to load #include file none.inc - file does not exist"}},
        {"climbing out",
         "#include \"../top.inc\"\n",
         0,
         "#include \"../top.inc\"\n\n",
         {"shaders/lit: trying to load #include file ../top.inc - absolute names and names with '..' are not "
          "allowed"}},
        {"absolute",
         "#include \"/etc/passwd\"\n",
         0,
         "#include \"/etc/passwd\"\n\n",
         {"shaders/lit: trying to load #include file /etc/passwd - absolute names and names with '..' are not "
          "allowed"}},
        {"device prefix",
         "#include \"DOCUMENTS:top.inc\"\n",
         0,
         "#include \"DOCUMENTS:top.inc\"\n\n",
         {"shaders/lit: trying to load #include file DOCUMENTS:top.inc - absolute names and names with '..' are "
          "not allowed"}},
    };
    for (const Case& c : cases) {
        g_shaderParserMessages.clear();
        // Starts at -1, so a result that was not written can't pass for 0 or 1.
        int32_t result = -1;
        EXPECT_EQ(Expand("shaders/lit", c.text, result), c.expanded) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(g_shaderParserMessages, c.messages) << c.name;
    }
}

// The shader's own include of level1 counts as the first level, so level8 is the eighth and level9
// the ninth. The first half ends the chain at level8; the second restores its include and expects
// the failure.
TEST_F(ShaderParserTest, EightNestedIncludesExpandAndNineFail)
{
    // level0 includes level1 ... each level n includes level n+1.
    for (int i = 1; i <= 9; ++i)
        Write("inc/level" + std::to_string(i) + ".inc",
              "L" + std::to_string(i) + "\n" +
                  (i < 9 ? "#include \"level" + std::to_string(i + 1) + ".inc\"\n" : std::string()));
    // Stopping the chain at eight: replace level 8's include.
    Write("inc/level8.inc", "L8\n");
    int32_t result = -1;
    const std::string eight = Expand("inc/top", "#include \"level1.inc\"\n", result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(eight, "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\n\n");
    EXPECT_TRUE(g_shaderParserMessages.empty());
    Write("inc/level8.inc", "L8\n#include \"level9.inc\"\n");
    g_shaderParserMessages.clear();
    Expand("inc/top", "#include \"level1.inc\"\n", result);
    EXPECT_EQ(result, 0);
    // The message names the shader being expanded and not level8.inc, the file that holds the
    // line.
    EXPECT_EQ(g_shaderParserMessages, (std::vector<std::string>{
                              "inc/top: trying to load #include file level9.inc - maximum recursion depth reached (8)"}));
}

TEST_F(ShaderParserTest, SelfIncludeStopsAndTheFileIsNotParsed)
{
    Write("loop.glshad", std::string("#include \"loop.glshad\"\n") + kBlocks + "TavTechnique(Lit, LitVS, I, LitPS)");
    // The text has a complete technique after the include, yet none is found: when expansion
    // fails, the parse is not run on what was expanded.
    EXPECT_EQ(m_parser.LoadShaderFile("loop"), 0);
    EXPECT_EQ(m_parser.GetTechniqueCount(), 0u);
    ASSERT_FALSE(g_shaderParserMessages.empty());
    EXPECT_EQ(g_shaderParserMessages.back(), "loop: trying to load #include file loop.glshad - maximum recursion depth reached (8)");
}

TEST_F(ShaderParserTest, AFileIncludingItselfOnEveryLineStopsAtTheIncludeBudget)
{
    // The depth limit alone would not stop this in reasonable time. With 20 includes in the file,
    // the eighth level would be reached 20 to the seventh, or 1,280,000,000 times, so the total
    // number of includes has to be limited too.
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "#include \"many.inc\"\n";
    Write("many.inc", lines);
    int32_t result = -1;
    Expand("top", "#include \"many.inc\"\n", result);
    EXPECT_EQ(result, 0);
    size_t budgetMessages = 0;
    for (const std::string& message : g_shaderParserMessages)
        budgetMessages += message.find("more than 256 #include files") != std::string::npos ? 1 : 0;
    // Not compared with an exact number, because every include line refused after the limit may
    // report it.
    EXPECT_GT(budgetMessages, 0u);
}

TEST_F(ShaderParserTest, LoadReadsTheFileAndReportsAMissingOne)
{
    Write("fx/lit.glshad", std::string("#include \"parts.inc\"\nTavTechnique(Lit, LitVS, LitInterp, LitPS)"));
    // Lies beside the shader, so "parts.inc" is resolved through the folder fx. The blocks come
    // from this file and the technique from the other, which works because expansion runs before
    // the parse.
    Write("fx/parts.inc", kBlocks);
    EXPECT_EQ(m_parser.LoadShaderFile("fx/lit"), 1);
    EXPECT_EQ(m_parser.HasTechnique("lit"), 1);
    EXPECT_TRUE(g_shaderParserMessages.empty());
    // A parser of its own, so the missing file is not mixed with what the first one has loaded.
    // The message shows the name with the extension the loader adds.
    TavShaderParser missing;
    EXPECT_EQ(missing.LoadShaderFile("fx/none"), 0);
    EXPECT_EQ(g_shaderParserMessages, (std::vector<std::string>{"Unable to load shader: fx/none.glshad - file does not exist"}));
}

TEST_F(ShaderParserTest, MessagesAreCutAndDroppedWithoutACallback)
{
    const std::string longName(2000, 'x');
    // 2000 characters go in and 1022 arrive: a long message is cut, not dropped or split.
    TavShaderManager::PrintMessage("%s", longName.c_str());
    ASSERT_EQ(g_shaderParserMessages.size(), 1u);
    EXPECT_EQ(g_shaderParserMessages[0].size(), 1022u);
    TavShaderManager::SetMessageCallback(nullptr);
    TavShaderManager::PrintMessage("dropped");
    EXPECT_EQ(g_shaderParserMessages.size(), 1u);
}

// Needs neither files nor messages, so it runs without the fixture.
TEST(TavShaderDefines, SetsCompareWithoutOrderAndSharePairsWithoutCase)
{
    TavShaderKeyValueArray ab, ba, lower;
    ab.AddKeyValuePair("A", "1");
    ab.AddKeyValuePair("B", "2");
    ba.AddKeyValuePair("B", "2");
    ba.AddKeyValuePair("A", "1");
    EXPECT_TRUE(ab.Equals(&ba));
    lower.AddKeyValuePair("a", "1");
    // {a=1} is the pair {A=1}, spelt as its first creator spelt it.
    EXPECT_EQ(&lower.Pair(0), &ab.Pair(0));
    EXPECT_EQ(lower.Pair(0).name, "A");
    EXPECT_FALSE(lower.Equals(&ab));
    // A replaced name moves to the end with its new value.
    ab.AddKeyValuePair("a", "3");
    // {A=1, B=2} became {B=2, a=3}: the old entry was removed and the new one appended, so the
    // count stays at 2.
    ASSERT_EQ(ab.Count(), 2u);
    EXPECT_EQ(ab.Pair(0).name, "B");
    EXPECT_EQ(ab.Pair(1).value, "3");
    TavShaderKeyValueArray empty;
    // A null set counts as an empty one, which matches callers that pass nullptr for no defines. A
    // set with pairs differs from it.
    EXPECT_TRUE(empty.Equals(nullptr));
    EXPECT_FALSE(ba.Equals(nullptr));
}

} // namespace
