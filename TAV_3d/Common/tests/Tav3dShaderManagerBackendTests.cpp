// The 3D shader services over the shader manager, on the GL call recorder:
// every call reaches the manager's records and ends in the GL calls the
// manager makes for them.

#include "Tav3d.h"
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderManagerBackend.h"
#include "Tav3dShaderParameters.h"
#include "Tav3dTestDevice.h"
#include "TavFile.h"
#include "TavShaderManager.h"
#include "TavShaderProduct.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TavMemoryId g_backendTestId("3D Shader Backend Tests");

// The vertex shader differs just when both WIDE and TALL are defined, which gives the tests two
// variants of one technique. No uniform is declared here: the ones the manager sees come from the
// recorder's list in SetUp.
const char kShader[] = "TavShaders {\n"
                       "TavVertexShader(VS) {\nattribute vec4 VSPosition;\nvoid main() {\n"
                       "#if defined(WIDE) && defined(TALL)\n  gl_Position = VSPosition * 2.0;\n#else\n"
                       "  gl_Position = VSPosition;\n#endif\n}\n}\n"
                       "TavPixelShader(PS) { void main() { gl_FragColor = vec4(1.0); } }\n"
                       "}\n"
                       "TavTechnique(Lit, VS, None, PS)\n";

// Adds the pairs in the order given, so a test can pass the same defines in two different orders.
TavShaderKeyValueArray Defines(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    TavShaderKeyValueArray set;
    for (const auto& [name, value] : pairs)
        set.AddKeyValuePair(name, value);
    return set;
}

// Runs the backend on a recorded GL instead of a real one. Every test gets a temporary folder
// holding one small shader file, a fixed list of attributes and uniforms that "linking" reports,
// and a fresh manager and backend. Tests then compare the manager's records with the recorded
// calls and uniform values.
class Tav3dShaderManagerBackendTest : public Tav3dDeviceTest {
protected:
    void SetUp() override
    {
        Tav3dDeviceTest::SetUp();
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        std::filesystem::create_directories(m_dir.Path() / "cache");
        TavFile::SetCacheDirectory((m_dir.Path() / "cache").string().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before a test loads it as "unit".
        std::ofstream(m_dir.Path() / "unit.glshad", std::ios::binary) << kShader;
        gl.activeAttributes = {"VSPosition"};
        // The last number of each entry is the uniform's location. The tests find uploaded values
        // under it: uniformValues[7] is the matrix and uniformValues[8] the tint.
        gl.activeUniforms = {{"g_matWVP", GL_FLOAT_MAT4, 1, 7},
                             {"g_tint", GL_FLOAT_VEC4, 1, 8},
                             {"texDiffuse", GL_SAMPLER_2D, 1, 9}};
        TavShaderManager::Initialise(1.0, 1.0);
        m_backend = std::make_unique<Tav3dShaderManagerBackend>();
    }
    void TearDown() override
    {
        // The backend works on the shader manager's records, so it goes before the manager does;
        // SetUp creates them in the opposite order.
        m_backend.reset();
        TavShaderManager::Shutdown();
        TavFile::ShutdownFileSystem();
        Tav3dDeviceTest::TearDown();
    }
    // Gets the technique without defines. Each call takes a reference, which the test has to give
    // back with ReleaseTechnique.
    TavShaderTechnique* Lit(TavShaderFile* file)
    {
        return m_backend->GetTechnique(file, "Lit", TavShaderKeyValueArray());
    }
    // Counts recorded calls that begin with the prefix. rfind with position 0 can match at the
    // start alone, and the comparison adds 0 or 1. It serves calls whose last argument, such as a
    // client-memory address, cannot be known beforehand.
    size_t CountPrefix(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& call : gl.calls)
            n += call.rfind(prefix, 0) == 0;
        return n;
    }

    tavtest::TempDir m_dir;
    std::unique_ptr<Tav3dShaderManagerBackend> m_backend;
};

TEST_F(Tav3dShaderManagerBackendTest, FilesAndTechniquesAreSharedUntilTheLastRelease)
{
    TavShaderFile* file = m_backend->LoadShaderFile("unit");
    ASSERT_NE(file, nullptr);
    // File names ignore case. This second load returns the same record but takes another
    // reference, which is why two unloads are needed at the end.
    EXPECT_EQ(m_backend->LoadShaderFile("UNIT"), file);
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 1u);
    EXPECT_EQ(file->block, m_backend->GetParameterBlock());
    EXPECT_EQ(m_backend->HasTechnique(file, "Lit"), 1);
    EXPECT_EQ(m_backend->HasTechnique(file, "Missing"), 0);
    EXPECT_EQ(m_backend->GetTechnique(file, "Missing", TavShaderKeyValueArray()), nullptr);

    // The same two defines in both orders must name one technique, while the set without defines
    // names another.
    TavShaderTechnique* ab = m_backend->GetTechnique(file, "Lit", Defines({{"WIDE", "1"}, {"TALL", "2"}}));
    TavShaderTechnique* ba = m_backend->GetTechnique(file, "Lit", Defines({{"TALL", "2"}, {"WIDE", "1"}}));
    TavShaderTechnique* plain = Lit(file);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab, ba);
    EXPECT_NE(plain, ab);
    // Both requests returned the same record, so it holds two references.
    EXPECT_EQ(ab->referenceCount, 2);
    m_backend->ReleaseTechnique(ab);
    m_backend->ReleaseTechnique(ba);
    // The second release brought the count from 2 to 0 and removed the record from the file, which
    // leaves just the plain variant.
    ASSERT_EQ(file->techniques.size(), 1u);
    EXPECT_EQ(file->techniques[0].get(), plain);
    m_backend->ReleaseTechnique(plain);

    m_backend->UnloadShaderFile(file);
    // Still loaded: the first unload gave back one of the two references.
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 1u);
    m_backend->UnloadShaderFile(file);
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 0u);
    EXPECT_EQ(m_backend->GetLoadedFileCount(), 0u);
}

TEST_F(Tav3dShaderManagerBackendTest, DrawUploadsBlockAndFileParametersAndDrawsTheIndices)
{
    // Made in the parameter block before the file is loaded, so the technique finds it when it is
    // built and binds its g_matWVP uniform to it.
    TavShaderParameter* wvp = m_backend->FindParameter(nullptr, "g_matWVP");
    TavShaderFile* file = m_backend->LoadShaderFile("unit");
    TavShaderTechnique* lit = Lit(file);
    ASSERT_NE(lit, nullptr);
    // The block has no g_tint, so this parameter belongs to the file. The draw below therefore has
    // to upload from both places.
    TavShaderParameter* tint = m_backend->FindParameter(file, "g_tint");
    EXPECT_EQ(Tav3dShaderManagerBackend::AsParameter(wvp)->block, m_backend->GetParameterBlock());
    EXPECT_EQ(Tav3dShaderManagerBackend::AsParameter(tint)->file, file);
    // Of the three active uniforms, g_matWVP alone has a parameter in the block.
    ASSERT_EQ(lit->blockParameterBindings.size(), 1u);
    EXPECT_EQ(lit->blockParameterBindings[0].parameter, Tav3dShaderManagerBackend::AsParameter(wvp));

    float matrix[16];
    // Sixteen different values, 1 to 16, so a transposed or shifted upload would not compare
    // equal.
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    m_backend->SetParameter(wvp, matrix, 16, 0);
    m_backend->SetParameter(tint, colour, 4, 1);

    // A memory-only index buffer makes the draw pass a client pointer instead of a buffer offset.
    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_backendTestId, 6, 2, TavIndexBuffer::kMemoryOnly);
    TavGraphicsDevice::SetIndexBuffer(indices);
    // Drops the calls made while loading and setting up, so the counts below belong to the draw
    // alone.
    gl.ClearCalls();
    // Starts at index 3 and draws one primitive; one triangle becomes a count of 3 in
    // glDrawElements.
    m_backend->DrawIndexed(lit, GL_TRIANGLES, 3, 1);
    EXPECT_EQ(gl.Count("glUseProgram"), 1u);
    EXPECT_EQ(gl.uniformValues[7], std::vector<float>(matrix, matrix + 16));
    EXPECT_EQ(gl.uniformValues[8], std::vector<float>(colour, colour + 4));
    // Three indices from index 3 of a client-memory buffer of shorts.
    EXPECT_EQ(CountPrefix("glDrawElements(4,3,5123,"), 1u) << gl.Last("glDrawElements");
    // After the draw the parameters are unbound again.
    EXPECT_EQ(Tav3dShaderManagerBackend::AsParameter(tint)->location, -1);

    // Unbound first, so the device does not keep a pointer to the destroyed buffer.
    TavGraphicsDevice::SetIndexBuffer(nullptr);
    TavIndexBuffer::Destroy(indices);
    m_backend->ReleaseTechnique(lit);
    m_backend->UnloadShaderFile(file);
}

// Equal values are not sent again while bound, asked to or not; changed
// ones are.
TEST_F(Tav3dShaderManagerBackendTest, EqualValuesAreNotSentAgainWhileBound)
{
    TavShaderFile* file = m_backend->LoadShaderFile("unit");
    TavShaderTechnique* lit = Lit(file);
    ASSERT_NE(lit, nullptr);
    TavShaderParameter* tint = m_backend->FindParameter(file, "g_tint");
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {1, 2, 3, 5};
    // Set before the bind, so binding uploads it and the case list starts with "first" as the
    // value GL already has.
    m_backend->SetParameter(tint, first, 4, 1);
    TavShaderManager::BindTechnique(lit);
    struct Case {
        const float* values;
        uint8_t onlyWhenChanged;
        size_t uploads;
    };
    // The cases depend on their order, each starting from the value the previous one left. "first"
    // is already bound, so cases one and two send nothing; "second" differs in its last component
    // and is sent once, then not again; going back to "first" is a change and is sent even with
    // the flag at 0.
    const Case cases[] = {{first, 1, 0}, {first, 0, 0}, {second, 1, 1}, {second, 0, 0}, {first, 0, 1}};
    for (const Case& c : cases) {
        gl.ClearCalls();
        m_backend->SetParameter(tint, c.values, 4, c.onlyWhenChanged);
        EXPECT_EQ(gl.Count("glUniform4fv"), c.uploads) << c.values[3] << " " << int(c.onlyWhenChanged);
        // The recorder keeps the last value per location, so this holds for the cases without an
        // upload too.
        EXPECT_EQ(gl.uniformValues[8], std::vector<float>(c.values, c.values + 4));
    }
    TavShaderManager::UnbindTechnique(lit);
    m_backend->ReleaseTechnique(lit);
    m_backend->UnloadShaderFile(file);
}

TEST_F(Tav3dShaderManagerBackendTest, SamplerSourcesReachTheManagerAndBindOnTheTechniqueUnit)
{
    TavShaderFile* file = m_backend->LoadShaderFile("unit");
    TavShaderTechnique* lit = Lit(file);
    ASSERT_NE(lit, nullptr);
    TavShaderSamplerInternal* sampler = m_backend->FindSampler(file, "texDiffuse");
    ASSERT_EQ(lit->samplerSlots.size(), 1u);
    // Looking the sampler up by name gives the very record the technique's slot uses, so a source
    // set on it reaches the next bind.
    EXPECT_EQ(lit->samplerSlots[0].sampler, sampler);
    TavTexture* texture = TavTexture::Create(&g_backendTestId, nullptr, 64, 64, 1, 3, 0, 0);
    // Unlike the other two textures this one is created with a render target, which the check
    // below needs to be non-null.
    TavTexture* targetTexture = TavTexture::Create(&g_backendTestId, nullptr, 32, 32, 1, 3, 1, 0);
    // Created like a plain texture. The sampler kind, not the way the texture was made, decides
    // that it is bound to GL_TEXTURE_CUBE_MAP.
    TavTexture* cube = TavTexture::Create(&g_backendTestId, nullptr, 16, 16, 1, 3, 0, 0);
    ASSERT_NE(targetTexture->GetRenderTarget(0), nullptr);

    struct Case {
        Tav3dSamplerSourceKind kind;
        const void* source;
        int32_t managerKind;
        std::string bind;
    };
    // Each case pairs a backend kind and source with the manager's kind and the exact bind call
    // expected. For a render target, the texture behind it is what gets bound.
    const Case cases[] = {
        {kTav3dSamplerTexture, texture, kTavSamplerSourceTexture,
         TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, texture->name)},
        {kTav3dSamplerRenderTarget, targetTexture->GetRenderTarget(0), kTavSamplerSourceRenderTarget,
         TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, targetTexture->name)},
        {kTav3dSamplerCubeTexture, cube, kTavSamplerSourceCubeTexture,
         TavGLRecorder::Call("glBindTexture", GL_TEXTURE_CUBE_MAP, cube->name)},
    };
    Tav3dSamplerState state;
    state.minFilter = state.magFilter = 1; // point
    state.mipFilter = 0;
    state.addressU = state.addressV = GL_CLAMP_TO_EDGE;
    state.anisotropy = 4.0f;
    for (const Case& c : cases) {
        // The same sampler is reused, so each source also has to replace the one before it.
        m_backend->SetSampler(sampler, c.kind, c.source, state);
        EXPECT_EQ(sampler->sourceKind, c.managerKind);
        gl.ClearCalls();
        // The texture is bound here, when the technique is, so the calls are cleared after
        // SetSampler and before this line.
        TavShaderManager::BindTechnique(lit);
        EXPECT_EQ(gl.Last("glBindTexture"), c.bind);
        TavShaderManager::UnbindTechnique(lit);
    }
    // A plain texture takes the filter codes and addresses.
    m_backend->SetSampler(sampler, kTav3dSamplerTexture, texture, state);
    // The point code 1 has become GL_NEAREST in the sampler's own record; after the bind below,
    // the texture's record carries it as well.
    EXPECT_EQ(sampler->minFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(sampler->magFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(sampler->maxAnisotropy, 4.0f);
    gl.ClearCalls();
    TavShaderManager::BindTechnique(lit);
    EXPECT_EQ(texture->minFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(texture->wrapS, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    TavShaderManager::UnbindTechnique(lit);

    m_backend->ReleaseTechnique(lit);
    m_backend->UnloadShaderFile(file);
    // Destroyed last, once the technique and the file whose sampler still names a source are gone.
    TavTexture::Destroy(texture);
    TavTexture::Destroy(targetTexture);
    TavTexture::Destroy(cube);
}

TEST_F(Tav3dShaderManagerBackendTest, ABlockSamplerFeedsTheFileSamplerOfItsName)
{
    // Made in the block before the file is loaded, so that building the technique links the file's
    // sampler of this name to it.
    TavShaderSamplerInternal* shared = m_backend->FindSampler(nullptr, "texDiffuse");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->block, m_backend->GetParameterBlock());
    TavShaderFile* file = m_backend->LoadShaderFile("unit");
    TavShaderTechnique* lit = Lit(file);
    ASSERT_NE(lit, nullptr);
    ASSERT_EQ(lit->blockSamplerBindings.size(), 1u);
    EXPECT_EQ(lit->blockSamplerBindings[0].sampler, shared);
    // The file still has its own record of that name, marked as fed from the block.
    EXPECT_EQ(m_backend->FindSampler(file, "texDiffuse")->providedByBlock, 1);

    TavTexture* texture = TavTexture::Create(&g_backendTestId, nullptr, 8, 8, 1, 3, 0, 0);
    // Set on the block's sampler alone. The file's sampler gets no source in this test, so the
    // bind seen below can have come just through the block.
    m_backend->SetSampler(shared, kTav3dSamplerTexture, texture, Tav3dSamplerState());
    gl.ClearCalls();
    TavShaderManager::BindTechnique(lit);
    EXPECT_EQ(gl.Last("glBindTexture"), TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, texture->name));
    TavShaderManager::UnbindTechnique(lit);
    m_backend->ReleaseTechnique(lit);
    m_backend->UnloadShaderFile(file);
    TavTexture::Destroy(texture);
}

// A parameter read answers what the next draw uploads for it: the file's
// own value, or the parameter block's where the block feeds the name, also
// when the block's parameter is made after the file was loaded.
TEST_F(Tav3dShaderManagerBackendTest, ReadingAParameterAnswersTheValueItsDrawUploads)
{
    TavShaderFile* file = m_backend->LoadShaderFile("unit");
    TavShaderTechnique* lit = Lit(file);
    ASSERT_NE(lit, nullptr);
    TavShaderParameter* tint = m_backend->FindParameter(file, "g_tint");
    const float own[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    m_backend->SetParameter(tint, own, 4, 0);
    float read[4] = {};
    ASSERT_EQ(m_backend->ReadParameter(tint, read, 4), 1);
    EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(own, own + 4));

    // Same name, but a separate record in the block, made after the file and its technique exist.
    // From here on the file's handle must answer with the block's value.
    TavShaderParameter* shared = m_backend->FindParameter(nullptr, "g_tint");
    ASSERT_NE(shared, tint);
    // Differs from the file's own value in the first three components, so a read of the wrong
    // record shows.
    const float fed[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_backend->SetParameter(shared, fed, 4, 0);
    ASSERT_EQ(m_backend->ReadParameter(tint, read, 4), 1);
    EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(fed, fed + 4));
    // Asking for fewer components than the vector has is allowed and gives the leading ones.
    ASSERT_EQ(m_backend->ReadParameter(tint, read, 1), 1);
    EXPECT_EQ(read[0], 0.0f);

    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_backendTestId, 6, 2, TavIndexBuffer::kMemoryOnly);
    TavGraphicsDevice::SetIndexBuffer(indices);
    // The draw must upload the block's value to location 8, although the file's g_tint was set to
    // another one earlier.
    m_backend->DrawIndexed(lit, GL_TRIANGLES, 0, 1);
    EXPECT_EQ(gl.uniformValues[8], std::vector<float>(fed, fed + 4)) << "the value read is the value drawn";
    TavGraphicsDevice::SetIndexBuffer(nullptr);
    TavIndexBuffer::Destroy(indices);

    // Counts a vector cannot give, and no parameter, are refused.
    EXPECT_EQ(m_backend->ReadParameter(tint, read, 0), 0);
    // Sixteen components are more than this four-component vector holds, so the read returns 0.
    EXPECT_EQ(m_backend->ReadParameter(tint, read, 16), 0);
    EXPECT_EQ(m_backend->ReadParameter(nullptr, read, 4), 0);
    m_backend->ReleaseTechnique(lit);
    m_backend->UnloadShaderFile(file);
}

TEST_F(Tav3dShaderManagerBackendTest, NamesStartingWithAnUnderscoreAreRefused)
{
    TavShaderFile* file = m_backend->LoadShaderFile("unit");
    EXPECT_EQ(m_backend->FindParameter(nullptr, "_hidden"), nullptr);
    EXPECT_EQ(m_backend->FindParameter(file, "_hidden"), nullptr);
    EXPECT_EQ(m_backend->FindSampler(file, "_hidden"), nullptr);
    // A null handle is ignored rather than followed.
    const float value = 1.0f;
    // There is no result to check; the test passes this step if the call returns.
    m_backend->SetParameter(nullptr, &value, 1, 0);
    m_backend->UnloadShaderFile(file);
}

TEST_F(Tav3dShaderManagerBackendTest, StartUpUsesTheShaderManagerByDefault)
{
    // SetUp pointed the resources at the temporary folder, which has just the small test file; the
    // start needs the real shader files.
    TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
    ASSERT_EQ(Tav3d::Initialise(), 1);
    ASSERT_NE(Tav3d::GetShaderManagerBackend(), nullptr);
    // The start makes its own backend, and the material system must use that same object. The
    // fixture's m_backend is a separate one that loads no file in this test, so the file count
    // below is the 3D system's alone.
    EXPECT_EQ(Tav3d::GetShaderBackend(), Tav3d::GetShaderManagerBackend());
    EXPECT_EQ(Tav3dMaterialsRenderManager::GetBackend(), Tav3d::GetShaderBackend());
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    ASSERT_NE(p.shadowFile, nullptr);
    for (TavShaderTechnique* technique : p.shadowTechniques) {
        ASSERT_NE(technique, nullptr);
        EXPECT_EQ(technique->file, p.shadowFile);
    }
    // The UV transforms start as the identity, in the block's storage.
    for (TavShaderParameter* handle : p.uvTransforms) {
        const TavShaderParameterInternal* uv = Tav3dShaderManagerBackend::AsParameter(handle);
        ASSERT_EQ(uv->componentCount, 16);
        // In a flat 4 by 4 matrix the diagonal is at 0, 5, 10 and 15, the indices divisible by 5.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(uv->Element(0)[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
    // Shadow, line, primitive, "DEFAULT" and light-shaft files are loaded;
    // shutdown unloads them all.
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 5u);
    Tav3d::Shutdown();
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 0u);
    EXPECT_EQ(Tav3d::GetShaderBackend(), nullptr);

    // A caller's services replace the default ones.
    Tav3dFakeShaderBackend fake;
    // With services passed in, no shader-manager backend is made and the shadow file is requested
    // from the fake. The fake lives on the test's stack and has to stay alive until Shutdown has
    // released the techniques into it.
    ASSERT_EQ(Tav3d::Initialise(&fake), 1);
    EXPECT_EQ(Tav3d::GetShaderManagerBackend(), nullptr);
    EXPECT_NE(fake.FindFile(Tav3dShaderParameters::kShadowFileName), nullptr);
    Tav3d::Shutdown();
    EXPECT_EQ(fake.LiveTechniqueCount(), 0);
}

} // namespace
