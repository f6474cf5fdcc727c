// The game's particle table loaded for the whole test program, from files of
// its own, so that the tests read what game code fires from the engine's
// particle instances (rendertest::LiveGameParticles). Each test starts with
// none alive.

#include "GameParticleFiles.h"
#include "VFX/RenderParticle.h"

#include "TavFile.h"
#include "TavParticleEffectInstance.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

class GameParticlesLoaded : public ::testing::Environment {
public:
    void SetUp() override
    {
        rendertest::WriteGameParticleFiles(m_folder.Path());
        TavFile::SetResourceDirectory(m_folder.Str().c_str());
        TavFile::InitialiseFileSystem();
        GameRenderParticle::Initialise(false);
        TavFile::ShutdownFileSystem();
    }
    void TearDown() override
    {
        TavParticleEffectInstance::DestroyAll();
        GameRenderParticle::Deinitialise();
    }

private:
    tavtest::TempDir m_folder;
};

// What a test's own objects did not release goes with the test.
class ParticlesEndWithTheTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { TavParticleEffectInstance::DestroyAll(); }
};

[[maybe_unused]] ::testing::Environment* const g_particles = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ParticlesEndWithTheTest);
    return ::testing::AddGlobalTestEnvironment(new GameParticlesLoaded);
}();

} // namespace
