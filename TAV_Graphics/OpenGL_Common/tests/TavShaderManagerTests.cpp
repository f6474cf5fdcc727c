// Techniques, parameters, parameter blocks, sampler units and sampler
// states on the call recorder (the preprocessor is real; every program
// reports the uniform list a test gives the recorder).

#include "DeviceTestSupport.h"
#include "TavFile.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TavTexture.h"
#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

TavMemoryId g_managerTestId("Shader Manager Tests");
// The message callback receives a text and no context pointer, so the collector has to write to a
// global. SetUp empties it before installing the callback, which keeps one test's messages out of
// the next.
std::vector<std::string> g_managerMessages;

// The text is copied into a std::string, so the collected message stays valid after the caller's
// buffer is reused.
void ShaderManagerCollect(const char* text)
{
    g_managerMessages.emplace_back(text);
}

// Both techniques use the same vertex shader and differ in the pixel shader, so they are two
// different programs from one file. The WIDE branch gives a define set something to change in the
// code. VSPosition has to match the attribute name SetUp gives the recorder. No uniforms are
// declared here, because the tests take theirs from gl.activeUniforms.
const char kShaderManagerShader[] = "TavShaders {\n"
                       "TavVertexShader(VS) {\nattribute vec4 VSPosition;\nvoid main() {\n"
                       "#ifdef WIDE\n  gl_Position = VSPosition * 2.0;\n#else\n  gl_Position = VSPosition;\n#endif\n"
                       "}\n}\n"
                       "TavPixelShader(PS) { void main() { gl_FragColor = vec4(1.0); } }\n"
                       "TavPixelShader(PS2) { void main() { gl_FragColor = vec4(0.5); } }\n"
                       "}\n"
                       "TavTechnique(Flat, VS, None, PS)\n"
                       "TavTechnique(Other, VS, None, PS2)\n";

// Fixture giving each test a fresh temporary folder, a started device and an initialised manager.
// The two shader files and the block are members, so that TearDown can unload them even when a
// failed assertion ends a test early. m_dir is declared first and is therefore destroyed last,
// after the objects that were loaded from it.
class ShaderManagerTest : public RecordedDeviceTest {
protected:
    // The order matters: the directories are set before the file system starts, and the device is
    // started before the manager that issues GL calls through it.
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        std::filesystem::create_directories(m_dir.Path() / "cache");
        TavFile::SetCacheDirectory((m_dir.Path() / "cache").string().c_str());
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        // The unnamed stream closes at the end of the statement, so the text is on disk before a
        // test loads it. The same source is written under two names to give two separate shader
        // files that can share one parameter block.
        std::ofstream(m_dir.Path() / "flat.glshad", std::ios::binary) << kShaderManagerShader;
        std::ofstream(m_dir.Path() / "flat2.glshad", std::ios::binary) << kShaderManagerShader;
        g_managerMessages.clear();
        // Installed ahead of Start and Initialise, so anything reported while they run is
        // collected too.
        TavShaderManager::SetMessageCallback(ShaderManagerCollect);
        gl.activeAttributes = {"VSPosition"};
        Start();
        TavShaderManager::Initialise(1.0, 1.0);
    }
    // Undoes SetUp in reverse: shader files, then the block they may be attached to, then the
    // manager, the device and the file system. UnloadShader is called whatever the test did, so it
    // also meets files that were not loaded, or that the test has already unloaded.
    void TearDown() override
    {
        TavShaderManager::UnloadShader(&m_file);
        TavShaderManager::UnloadShader(&m_file2);
        TavShaderManager::ReleaseBlock(&m_block);
        // This is a static setting of the manager and would outlive the fixture. Left on, it would
        // make later tests get techniques without a program where they expect a built one.
        TavShaderManager::SetBuildOnFirstBind(false);
        TavShaderManager::Shutdown();
        RecordedDeviceTest::TearDown();
        // Removed after the manager and the device have shut down, so messages printed during
        // shutdown still reach the collector.
        TavShaderManager::SetMessageCallback(nullptr);
        TavFile::ShutdownFileSystem();
    }
    // Pairs are added in the order listed. The tests rely on this to build {A, B} and {B, A} as
    // sets with equal content and a different order.
    TavShaderKeyValueArray Defines(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        TavShaderKeyValueArray set;
        for (const auto& [name, value] : pairs)
            set.AddKeyValuePair(name, value);
        return set;
    }
    // Slots hold the GL enumerant, so GL_TEXTURE0 + 3 comes back as 3. A sampler the technique
    // doesn't use gives -100, which can't be mistaken for a real unit such as 0.
    static int32_t Unit(const TavShaderTechnique* technique, const char* sampler)
    {
        for (const TavShaderSamplerSlot& slot : technique->samplerSlots)
            if (slot.sampler->name == sampler)
                return slot.unit - GL_TEXTURE0;
        return -100;
    }

    tavtest::TempDir m_dir;
    TavShaderFile m_file;
    TavShaderFile m_file2;
    TavShaderParameterBlock m_block;
};

TEST_F(ShaderManagerTest, AnEqualDefineSetSharesOneTechniqueUntilReleasedTwice)
{
    ASSERT_EQ(TavShaderManager::LoadShader(&m_file, "flat", nullptr), 1);
    // The file spells the name "Flat"; the lookup ignores case.
    EXPECT_EQ(TavShaderManager::HasTechnique(&m_file, "flat"), 1);
    const TavShaderKeyValueArray ab = Defines({{"A", "1"}, {"B", "2"}});
    const TavShaderKeyValueArray ba = Defines({{"B", "2"}, {"A", "1"}});
    // The first request creates the technique with a count of 1. The second has the same pairs in
    // another order, finds that technique and raises the count to 2.
    TavShaderTechnique* first = TavShaderManager::GetTechnique(&m_file, "Flat", &ab, 1);
    TavShaderTechnique* second = TavShaderManager::GetTechnique(&m_file, "Flat", &ba, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->referenceCount, 2);
    EXPECT_STREQ(first->name, "Flat");
    const TavShaderKeyValueArray wide = Defines({{"WIDE", "1"}});
    TavShaderTechnique* other = TavShaderManager::GetTechnique(&m_file, "Flat", &wide, 1);
    EXPECT_NE(other, first);
    // An unknown name gives null and leaves nothing behind: the file still holds just two
    // techniques below.
    EXPECT_EQ(TavShaderManager::GetTechnique(&m_file, "Missing", nullptr, 1), nullptr);

    TavShaderManager::ReleaseTechnique(first);
    // The count went from 2 to 1, so the technique stays beside the WIDE one.
    EXPECT_EQ(m_file.techniques.size(), 2u);
    // This takes the count to 0 and removes the technique from the file that owns it. first and
    // second are the same pointer, and neither may be used afterwards.
    TavShaderManager::ReleaseTechnique(second);
    ASSERT_EQ(m_file.techniques.size(), 1u);
    EXPECT_EQ(m_file.techniques[0].get(), other);
    TavShaderManager::ReleaseTechnique(other);
    EXPECT_TRUE(m_file.techniques.empty());
}

TEST_F(ShaderManagerTest, ABlockParameterTakesOverTheFileSlotsInEveryTechnique)
{
    gl.activeUniforms = {{"g_matWVP", GL_FLOAT_MAT4, 1, 7}, {"g_tint", GL_FLOAT_VEC4, 1, 8}};
    // Created in the block before any shader is loaded, so its size isn't known yet. g_tint is
    // left out of the block and stays a parameter of each file.
    TavShaderParameterInternal* wvp = TavShaderManager::GetParameter("g_matWVP", &m_block, nullptr);
    TavShaderManager::LoadShader(&m_file, "flat", &m_block);
    TavShaderTechnique* early = TavShaderManager::GetTechnique(&m_file, "Flat", nullptr, 1);
    TavShaderManager::LoadShader(&m_file2, "flat2", &m_block);
    TavShaderTechnique* later = TavShaderManager::GetTechnique(&m_file2, "Other", nullptr, 1);
    ASSERT_NE(early, nullptr);
    ASSERT_NE(later, nullptr);
    // The two techniques come from different files, yet both must point at the one block
    // parameter. That is how a single write reaches every shader attached to the block.
    for (const TavShaderTechnique* technique : {early, later}) {
        ASSERT_EQ(technique->blockParameterBindings.size(), 1u);
        EXPECT_EQ(technique->blockParameterBindings[0].parameter, wvp);
        // A binding stores an index into uniformSlots, not a pointer. providedByBlock marks the
        // slot as fed by the block instead of by the file's own parameter.
        const TavShaderUniformSlot& slot = technique->uniformSlots[technique->blockParameterBindings[0].slot];
        EXPECT_EQ(slot.location, 7);
        EXPECT_EQ(slot.providedByBlock, 1);
    }
    // The size was learnt from the reported type: a GL_FLOAT_MAT4 is 4 x 4 = 16 floats.
    EXPECT_EQ(wvp->componentCount, 16);

    float matrix[16] = {};
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    // Written while nothing is bound and before the calls are cleared, so the single upload
    // counted below is made by the bind.
    wvp->SetMatrix4(matrix);
    gl.ClearCalls();
    TavShaderManager::BindTechnique(later);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv"), 1u);
    EXPECT_EQ(gl.uniformValues[7], std::vector<float>(matrix, matrix + 16));
    // The file's own g_tint was never written: nothing to upload.
    EXPECT_EQ(gl.Count("glUniform4fv"), 0u);
    // Uniform values live in the GL program object and survive unbinding, which is why the second
    // bind can leave the matrix out.
    TavShaderManager::UnbindTechnique(later);
    gl.ClearCalls();
    TavShaderManager::BindTechnique(later);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv"), 0u) << "unchanged values are not sent again";
    // Written while bound: uploaded at once.
    matrix[0] = 99.0f;
    wvp->SetMatrix4(matrix);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv"), 1u);
    EXPECT_EQ(gl.uniformValues[7][0], 99.0f);
    TavShaderManager::UnbindTechnique(later);
    // The location belongs to the bound program. Back at -1 after unbinding, a later write has no
    // location left over from a program that is no longer in use.
    EXPECT_EQ(wvp->location, -1);
}

// Built at the first bind: asking compiles nothing, so a technique nothing
// draws with never reaches the compiler; the first bind builds it once, with
// the block's bindings and the values written before it; an equal define set
// asked for meanwhile is the same technique.
TEST_F(ShaderManagerTest, ATechniqueLeftForItsFirstBindIsBuiltThereOnce)
{
    // Has to be set before GetTechnique, which otherwise compiles and links during the call.
    TavShaderManager::SetBuildOnFirstBind(true);
    gl.activeUniforms = {{"g_matWVP", GL_FLOAT_MAT4, 1, 7}, {"g_tint", GL_FLOAT_VEC4, 1, 8}};
    TavShaderParameterInternal* wvp = TavShaderManager::GetParameter("g_matWVP", &m_block, nullptr);
    TavShaderManager::LoadShader(&m_file, "flat", &m_block);
    gl.ClearCalls();
    const TavShaderKeyValueArray ab = Defines({{"A", "1"}, {"B", "2"}});
    const TavShaderKeyValueArray ba = Defines({{"B", "2"}, {"A", "1"}});
    TavShaderTechnique* first = TavShaderManager::GetTechnique(&m_file, "Flat", &ab, 1);
    TavShaderTechnique* unused = TavShaderManager::GetTechnique(&m_file, "Other", nullptr, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(unused, nullptr);
    // Define sets are matched before anything is built, so the reordered set finds the waiting
    // technique and raises its count to 2.
    EXPECT_EQ(TavShaderManager::GetTechnique(&m_file, "Flat", &ba, 1), first);
    EXPECT_EQ(first->referenceCount, 2);
    EXPECT_STREQ(first->name, "Flat");
    // A wrong name is still refused at the request and not put off to the bind, since the parsed
    // file is enough to look it up.
    EXPECT_EQ(TavShaderManager::GetTechnique(&m_file, "Missing", nullptr, 1), nullptr);
    EXPECT_EQ(gl.Count("glCompileShader"), 0u);
    EXPECT_EQ(gl.Count("glLinkProgram"), 0u);
    EXPECT_EQ(first->program, 0u);

    float matrix[16] = {};
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    wvp->SetMatrix4(matrix);
    // No program has reported g_tint yet, so the parameter is reached by name alone. Its four
    // values have to survive until the first bind finds location 8.
    TavShaderManager::GetParameter("g_tint", nullptr, &m_file)->SetVector4(0.25f, 0.5f, 0.75f, 1.0f);
    TavShaderManager::BindTechnique(first);
    EXPECT_NE(first->program, 0u);
    EXPECT_EQ(first->pending, 0);
    // One vertex and one pixel shader. The unused technique's pixel shader would make this 3.
    EXPECT_EQ(gl.Count("glCompileShader"), 2u);
    // The number of links isn't fixed by the test, just kept, so that the second bind can be shown
    // to add none.
    const size_t links = gl.Count("glLinkProgram");
    EXPECT_GE(links, 1u);
    ASSERT_EQ(first->blockParameterBindings.size(), 1u);
    EXPECT_EQ(first->blockParameterBindings[0].parameter, wvp);
    EXPECT_EQ(wvp->location, 7);
    EXPECT_EQ(gl.uniformValues[7], std::vector<float>(matrix, matrix + 16));
    EXPECT_EQ(gl.uniformValues[8], (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    TavShaderManager::UnbindTechnique(first);
    TavShaderManager::BindTechnique(first);
    TavShaderManager::UnbindTechnique(first);
    EXPECT_EQ(gl.Count("glCompileShader"), 2u);
    EXPECT_EQ(gl.Count("glLinkProgram"), links);
    // Asked for again once built: the same technique, nothing built.
    EXPECT_EQ(TavShaderManager::GetTechnique(&m_file, "Flat", &ab, 1), first);
    // Two requests before the build and one after it. The loop below has to release the technique
    // three times to match.
    EXPECT_EQ(first->referenceCount, 3);
    EXPECT_EQ(gl.Count("glCompileShader"), 2u);

    // Released unbound, the other technique never reached the compiler.
    TavShaderManager::ReleaseTechnique(unused);
    EXPECT_EQ(gl.Count("glCompileShader"), 2u);
    for (int i = 0; i < 3; ++i)
        TavShaderManager::ReleaseTechnique(first);
    EXPECT_TRUE(m_file.techniques.empty());
}

// A compile failure left for the first bind is found there: the technique
// binds no program and draws nothing from then on, and is never compiled
// again.
TEST_F(ShaderManagerTest, ATechniqueThatFailsAtItsFirstBindBindsNoProgram)
{
    TavShaderManager::SetBuildOnFirstBind(true);
    TavShaderManager::LoadShader(&m_file, "flat", nullptr);
    TavShaderTechnique* technique = TavShaderManager::GetTechnique(&m_file, "Flat", nullptr, 1);
    ASSERT_NE(technique, nullptr);
    // Set after GetTechnique has returned: with the build left for later, the request succeeds and
    // the failure can only appear at the bind.
    gl.compileStatus = GL_FALSE;
    gl.ClearCalls();
    TavShaderManager::BindTechnique(technique);
    EXPECT_EQ(technique->program, 0u);
    EXPECT_EQ(gl.Count("glLinkProgram"), 0u);
    // Program 0 must be put in use explicitly, or the program bound before would stay active and
    // receive the draw calls.
    EXPECT_EQ(gl.Last("glUseProgram"), TavGLRecorder::Call("glUseProgram", 0));
    // Kept as a count, so the test holds whether the build stops at the first failed stage or
    // tries both.
    const size_t compiles = gl.Count("glCompileShader");
    EXPECT_GE(compiles, 1u);
    // A draw is where a retry would show. It must neither reach glDrawElements nor compile again.
    TavShaderManager::DrawIndexed(technique, 4, 0, 0, 3, 0, 1);
    EXPECT_EQ(gl.Count("glDrawElements"), 0u);
    EXPECT_EQ(gl.Count("glCompileShader"), compiles);
    TavShaderManager::ReleaseTechnique(technique);
}

TEST_F(ShaderManagerTest, ShadowSamplersTakeTheUnitsAfterTheOthers)
{
    // GL_SAMPLER_2D_SHADOW_EXT belongs to this extension, so it is announced before the technique
    // is created. The leading blank separates it from the last default name.
    gl.extensions = std::string(kDefaultExtensions) + " GL_EXT_shadow_samplers";
    // shadowMap is listed first on purpose: numbering in list order would give it unit 0. The
    // ordinary samplers take 0, 1 and 2 in their order, and shadowMap follows with 3.
    gl.activeUniforms = {{"shadowMap", GL_SAMPLER_2D_SHADOW_EXT, 1, 1},
                         {"diffuse", GL_SAMPLER_2D, 1, 2},
                         {"normals", GL_SAMPLER_2D, 1, 3},
                         {"detail", GL_SAMPLER_2D, 1, 4}};
    TavShaderManager::LoadShader(&m_file, "flat", nullptr);
    gl.ClearCalls();
    TavShaderTechnique* technique = TavShaderManager::GetTechnique(&m_file, "Flat", nullptr, 1);
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(Unit(technique, "diffuse"), 0);
    EXPECT_EQ(Unit(technique, "normals"), 1);
    EXPECT_EQ(Unit(technique, "detail"), 2);
    EXPECT_EQ(Unit(technique, "shadowMap"), 3);
    // The arguments are location and unit, so detail at location 4 is given unit 2. As this is the
    // last such call, the call for shadowMap came earlier although its unit is higher; it is
    // therefore searched for in the whole list.
    EXPECT_EQ(gl.Last("glUniform1i"), TavGLRecorder::Call("glUniform1i", 4, 2));
    EXPECT_NE(std::find(gl.calls.begin(), gl.calls.end(), TavGLRecorder::Call("glUniform1i", 1, 3)), gl.calls.end());

    // A second technique of the file using "detail" alone keeps its unit.
    gl.activeUniforms = {{"detail", GL_SAMPLER_2D, 1, 4}};
    TavShaderTechnique* other = TavShaderManager::GetTechnique(&m_file, "Other", nullptr, 1);
    ASSERT_NE(other, nullptr);
    // Numbering this technique by itself would give unit 0. Units are kept per file, so a sampler
    // stays on one unit whichever technique is bound.
    EXPECT_EQ(Unit(other, "detail"), 2);
}

TEST_F(ShaderManagerTest, UniformsAreReadUnderTheirNamesAndOddOnesReported)
{
    // Four shapes of uniform: an array reported with its [0] suffix, a vec3 array, a name with a
    // leading underscore, and a 3x3 matrix.
    gl.activeUniforms = {{"g_bones[0]", GL_FLOAT_VEC4, 12, 3},
                         {"g_lights", GL_FLOAT_VEC3, 4, 4},
                         {"_hidden", GL_FLOAT, 1, 5},
                         {"g_normalMatrix", GL_FLOAT_MAT3, 1, 6}};
    TavShaderManager::LoadShader(&m_file, "flat", nullptr);
    TavShaderTechnique* technique = TavShaderManager::GetTechnique(&m_file, "Flat", nullptr, 1);
    ASSERT_NE(technique, nullptr);
    // Found without the [0] suffix and in capitals. The 12 elements of 4 components prove that
    // this is the parameter the program reported and not a new one made by the lookup.
    TavShaderParameterInternal* bones = TavShaderManager::GetParameter("G_BONES", nullptr, &m_file);
    EXPECT_EQ(bones->elementCount, 12);
    EXPECT_EQ(bones->componentCount, 4);
    // One of the four uniforms gets no slot.
    EXPECT_EQ(technique->uniformSlots.size(), 3u);
    bool arrayReported = false, underscoreReported = false;
    for (const std::string& message : g_managerMessages) {
        // The flags are or-ed over the whole list, so neither the order of the messages nor extra
        // ones matter. The array message is compared in full, the underscore one just by the name
        // in it.
        arrayReported = arrayReported || message == "Shader: flat, technique: Flat, parameter 'g_lights' is an array "
                                                    "of type vec3. This is not supported";
        underscoreReported = underscoreReported || message.find("'_hidden'") != std::string::npos;
    }
    EXPECT_TRUE(arrayReported);
    EXPECT_TRUE(underscoreReported);

    // A 3x3 matrix goes up with the 3x3 matrix call.
    const float normal[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    TavShaderManager::GetParameter("g_normalMatrix", nullptr, &m_file)->SetMatrix3(normal);
    gl.ClearCalls();
    TavShaderManager::BindTechnique(technique);
    // Location 6, one matrix, and 0 for the transpose flag. The nine floats must arrive in the
    // order they were given.
    EXPECT_EQ(gl.Last("glUniformMatrix3fv"), TavGLRecorder::Call("glUniformMatrix3fv", 6, 1, 0));
    EXPECT_EQ(gl.uniformValues[6], std::vector<float>(normal, normal + 9));
    TavShaderManager::UnbindTechnique(technique);
}

TEST_F(ShaderManagerTest, ResizingKeepsValuesAndNeverShrinks)
{
    // Stands alone, attached to no block, file or program, so just the storage is tested.
    TavShaderParameterInternal parameter;
    const float v[4] = {1, 2, 3, 4};
    parameter.SetFloats(v, 4, 1);
    // The element stride grows from 4 to 16 floats. Element 0 must still start with 1, 2, 3, 4,
    // and the last of the 48 floats must read 0 and not leftover memory.
    TavShaderParameterInternal::ResizeValues(&parameter, 16, 3);
    EXPECT_EQ(parameter.componentCount, 16);
    EXPECT_EQ(parameter.elementCount, 3);
    EXPECT_EQ(std::vector<float>(parameter.Element(0), parameter.Element(0) + 4), std::vector<float>(v, v + 4));
    EXPECT_EQ(parameter.Element(2)[15], 0.0f);
    // A parameter can be shared by several techniques, so a smaller request must not cut the
    // storage a larger one relies on.
    TavShaderParameterInternal::ResizeValues(&parameter, 4, 1);
    EXPECT_EQ(parameter.componentCount, 16);
    EXPECT_EQ(parameter.elementCount, 3);
}

TEST_F(ShaderManagerTest, SamplerFiltersFollowTheCodesAndTheLevelCount)
{
    // In these cases 1 selects point, 2 linear and 3 anisotropic filtering, which maps to the
    // linear enumerants; a mip code of 0 asks for no mip filter. Minification joins two codes: min
    // 1 with mip 1 gives GL_NEAREST_MIPMAP_NEAREST. With a single level the mip code is ignored,
    // so 2 and 2 give plain GL_LINEAR.
    struct Case {
        const char* name;
        int32_t levels, minFilter, magFilter, mipFilter;
        GLenum expectedMin, expectedMag;
    } cases[] = {
        {"linear with mips", 5, 2, 2, 2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {"one level drops the mip filter", 1, 2, 2, 2, GL_LINEAR, GL_LINEAR},
        {"point", 5, 1, 1, 0, GL_NEAREST, GL_NEAREST},
        {"point mip nearest", 5, 1, 2, 1, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
        {"anisotropic", 5, 3, 3, 3, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    TavShaderManager::LoadShader(&m_file, "flat", nullptr);
    // No technique is requested, so SetTexture works on the sampler's recorded state with nothing
    // bound.
    TavShaderSamplerInternal* sampler = TavShaderManager::GetSampler("diffuse", nullptr, &m_file);
    for (const Case& c : cases) {
        TavTexture* texture = TavTexture::Create(&g_managerTestId, nullptr, 64, 64, c.levels, 3, 0, 0);
        TavShaderSamplerInternal::SetTexture(sampler, texture, c.minFilter, c.magFilter, c.mipFilter, GL_REPEAT,
                                             GL_REPEAT, GL_REPEAT, 1.0f);
        EXPECT_EQ(sampler->minFilter, c.expectedMin) << c.name;
        EXPECT_EQ(sampler->magFilter, c.expectedMag) << c.name;
        EXPECT_EQ(sampler->sourceKind, kTavSamplerSourceTexture) << c.name;
        // Destroyed while the sampler still refers to it. The sampler has to be told, or it would
        // keep a pointer to a freed texture for the next bind.
        TavTexture::Destroy(texture);
        EXPECT_EQ(sampler->sourceKind, kTavSamplerSourceNone) << c.name << ": a destroyed texture leaves the sampler";
        EXPECT_EQ(sampler->texture, nullptr) << c.name;
    }
}

TEST_F(ShaderManagerTest, ABoundSamplerAppliesAtOnceAndOnlyWhatChanged)
{
    gl.activeUniforms = {{"diffuse", GL_SAMPLER_2D, 1, 2}};
    TavShaderManager::LoadShader(&m_file, "flat", nullptr);
    TavShaderTechnique* technique = TavShaderManager::GetTechnique(&m_file, "Flat", nullptr, 1);
    ASSERT_NE(technique, nullptr);
    TavShaderSamplerInternal* sampler = TavShaderManager::GetSampler("diffuse", nullptr, &m_file);
    TavTexture* texture = TavTexture::Create(&g_managerTestId, nullptr, 64, 64, 5, 3, 0, 0);
    TavTexture* npot = TavTexture::Create(&g_managerTestId, nullptr, 60, 64, 1, 3, 0, 0);
    // Bound before the calls are cleared, so what is recorded from here comes from SetTexture
    // alone.
    TavShaderManager::BindTechnique(technique);
    gl.ClearCalls();
    TavShaderSamplerInternal::SetTexture(sampler, texture, 2, 2, 2, GL_REPEAT, GL_REPEAT, GL_REPEAT, 1.0f);
    // There is no mag filter call: GL_LINEAR is asked for and the texture already has it. The
    // third wrap mode isn't sent either, as a 2D texture uses S and T.
    EXPECT_EQ(gl.Only({"glBindTexture", "glTexParameteri"}),
              (std::vector<std::string>{
                  TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, texture->name),
                  TavGLRecorder::Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR),
                  TavGLRecorder::Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
                  TavGLRecorder::Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT),
              }));
    gl.ClearCalls();
    TavShaderSamplerInternal::SetTexture(sampler, texture, 2, 2, 2, GL_REPEAT, GL_REPEAT, GL_REPEAT, 1.0f);
    EXPECT_TRUE(gl.calls.empty()) << "the same settings again send nothing";

    // A texture that can only be clamped is clamped, whatever is asked.
    TavShaderSamplerInternal::SetTexture(sampler, npot, 2, 2, 0, GL_REPEAT, GL_REPEAT, GL_REPEAT, 1.0f);
    EXPECT_EQ(npot->wrapS, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(npot->wrapT, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));

    // Unbound: recorded only, applied at the next bind.
    TavShaderManager::UnbindTechnique(technique);
    gl.ClearCalls();
    TavShaderSamplerInternal::SetTexture(sampler, texture, 1, 1, 0, GL_REPEAT, GL_REPEAT, GL_REPEAT, 1.0f);
    EXPECT_TRUE(gl.calls.empty());
    TavShaderManager::BindTechnique(technique);
    // The unit last held the other texture, so one bind is needed, and the point filter recorded
    // while unbound reaches the texture with it.
    EXPECT_EQ(gl.Count("glBindTexture"), 1u);
    EXPECT_EQ(texture->minFilter, static_cast<uint32_t>(GL_NEAREST));
    TavShaderManager::UnbindTechnique(technique);
    TavTexture::Destroy(npot);
    TavTexture::Destroy(texture);
}

TEST_F(ShaderManagerTest, UnloadingFreesEveryTechniqueWhateverItsCount)
{
    gl.activeUniforms = {{"diffuse", GL_SAMPLER_2D, 1, 2}, {"g_tint", GL_FLOAT_VEC4, 1, 3}};
    TavShaderManager::LoadShader(&m_file, "flat", &m_block);
    // Asked for after the file was attached but before a technique exists, so the technique
    // created next finds diffuse in the block.
    TavShaderManager::GetSampler("diffuse", &m_block, nullptr);
    TavShaderTechnique* technique = TavShaderManager::GetTechnique(&m_file, "Flat", nullptr, 1);
    ASSERT_NE(technique, nullptr);
    // The result is dropped; the call is there to raise the count to 2, so that one unload has to
    // free a technique still referenced twice.
    TavShaderManager::GetTechnique(&m_file, "Flat", nullptr, 1);
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 1u);
    TavShaderManager::UnloadShader(&m_file);
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 0u);
    EXPECT_TRUE(m_file.techniques.empty());
    // The link between file and block runs both ways. A file left in this list would be reached
    // through the block after its unloading.
    EXPECT_TRUE(m_block.files.empty());
    // The sampler belongs to the block and outlives the file. A slot pointer kept here would point
    // into a freed technique.
    EXPECT_EQ(m_block.samplers[0]->slot, nullptr);
}

} // namespace
