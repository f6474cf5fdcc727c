#include "RecordingEngine.h"

#include "GameEngine.h"
#include "GameSystemOrder.h"
#include "StandInRecord.h"

#include "TavSoundEvent.h"
#include "TavString.h"

namespace RecordingEngine {

namespace {

// The recorded names and argument formats are what tests compare against, so changing one means
// changing the expected strings too.
class Recording final : public GameEngineCalls {
public:
    void BeginRender() override { standins::Record("TavScreen::BeginRender"); }
    void EndRender() override { standins::Record("TavScreen::EndRender"); }
    int32_t SoundInitialise(const TavSoundEventInit& init) override
    {
        standins::RecordF("TavSoundEvent::Initialise", "%u,%u,%d,%d", init.poolSize,
                          static_cast<uint32_t>(init.sessionFlags), init.eventChannels, init.softwareChannels);
        // The call is logged before the answer is read, so a start-up told to fail still appears
        // in the log.
        return standins::GetAnswers().soundInitialise;
    }
    void SoundSetMediaPath(const char* path) override { standins::RecordF("TavSoundEvent::SetMediaPath", "%s", path); }
    void SoundShutdown() override { standins::Record("TavSoundEvent::Shutdown"); }
    int32_t UiInitialise(uint32_t flags) override
    {
        standins::RecordF("TavScaleform::Initialise", "%u", flags);
        return standins::GetAnswers().scaleformInitialise;
    }
    void UiInitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale) override
    {
        // %g drops trailing zeros: a height of 64 and a scale of 1.5 are logged as "64,1.5".
        standins::RecordF("TavScaleform::InitialiseGlyphCache", "%d,%g", maxSlotHeight,
                          static_cast<double>(maxRasterScale));
    }
    void UiShutdown() override { standins::Record("TavScaleform::Shutdown"); }
    int32_t LoadMovie(const char* path) override
    {
        standins::RecordF("TavFlashManager::LoadMovie", "%s", path);
        // Each load gives the same non-zero handle, so handles can't tell two movies apart.
        return 1;
    }
    void UnloadMovie(int32_t) override { standins::Record("TavFlashManager::UnloadMovie"); }
    void RegisterMovieCallback(int32_t, const char* name, const char* path) override
    {
        standins::RecordF("TavFlashManager::RegisterCallback", "%s,%s", name, path);
    }
    void InvokeMovieMethod(int32_t, const char* method, const char*) override
    {
        // Only the method's name is logged; the movie handle and the argument text are dropped.
        standins::RecordF("TavFlashManager::InvokeMovieMethod", "%s", method);
    }
    void AnimationInitialise(void*) override { standins::Record("TavKinetra::Initialise"); }
    void AnimationShutdown() override { standins::Record("TavKinetra::Shutdown"); }
    void CreatePhysicsScene() override { standins::Record("TavKinetra::CreatePhysicsScene"); }
    void LoadNetworkDefinitions() override { standins::Record("TavKinetra::LoadNetworkDefinitions"); }
    void UnloadNetworkDefinitions() override { standins::Record("TavKinetra::UnloadNetworkDefinitions"); }
    void BehaviourPoolInitialise(int32_t count) override { standins::RecordF("SomatraPool::Initialise", "%d", count); }
    void BehaviourPoolShutdown() override { standins::Record("SomatraPool::Shutdown"); }
    void InitialiseStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey) override
    {
        standins::RecordF("TavIAP::InitialiseStoreManager", "%s,%s", bundleIdentifier.CStr(), storeKey.CStr());
    }
};

} // namespace

void Install()
{
    // Stateless: one for the test process.
    static Recording recording;
    // The engine is handed over by address, so it is static and outlives this call.
    GameSystemOrder::ComposeEngine(&recording);
}

} // namespace RecordingEngine
