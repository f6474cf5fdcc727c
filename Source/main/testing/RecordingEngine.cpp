#include "RecordingEngine.h"

#include "GameEngine.h"
#include "GameSystemOrder.h"
#include "StandInRecord.h"

#include "TavSoundEvent.h"
#include "TavString.h"

namespace RecordingEngine {

namespace {

void BeginRender()
{
    standins::Record("TavScreen::BeginRender");
}

void EndRender()
{
    standins::Record("TavScreen::EndRender");
}

int32_t SoundInitialise(const TavSoundEventInit& init)
{
    standins::RecordF("TavSoundEvent::Initialise", "%u,%u,%d,%d", init.poolSize, static_cast<uint32_t>(init.sessionFlags),
                      init.eventChannels, init.softwareChannels);
    return standins::GetAnswers().soundInitialise;
}

void SoundSetMediaPath(const char* path)
{
    standins::RecordF("TavSoundEvent::SetMediaPath", "%s", path);
}

void SoundShutdown()
{
    standins::Record("TavSoundEvent::Shutdown");
}

int32_t UiInitialise(uint32_t flags)
{
    standins::RecordF("TavScaleform::Initialise", "%u", flags);
    return standins::GetAnswers().scaleformInitialise;
}

void UiInitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale)
{
    standins::RecordF("TavScaleform::InitialiseGlyphCache", "%d,%g", maxSlotHeight, static_cast<double>(maxRasterScale));
}

void UiShutdown()
{
    standins::Record("TavScaleform::Shutdown");
}

int32_t LoadMovie(const char* path)
{
    standins::RecordF("TavFlashManager::LoadMovie", "%s", path);
    return 1;
}

void UnloadMovie(int32_t)
{
    standins::Record("TavFlashManager::UnloadMovie");
}

void RegisterMovieCallback(int32_t, const char* name, const char* path)
{
    standins::RecordF("TavFlashManager::RegisterCallback", "%s,%s", name, path);
}

void InvokeMovieMethod(int32_t, const char* method, const char*)
{
    standins::RecordF("TavFlashManager::InvokeMovieMethod", "%s", method);
}

void AnimationInitialise(void*)
{
    standins::Record("TavKinetra::Initialise");
}

void AnimationShutdown()
{
    standins::Record("TavKinetra::Shutdown");
}

void CreatePhysicsScene()
{
    standins::Record("TavKinetra::CreatePhysicsScene");
}

void LoadNetworkDefinitions()
{
    standins::Record("TavKinetra::LoadNetworkDefinitions");
}

void UnloadNetworkDefinitions()
{
    standins::Record("TavKinetra::UnloadNetworkDefinitions");
}

void BehaviourPoolInitialise(int32_t count)
{
    standins::RecordF("SomatraPool::Initialise", "%d", count);
}

void BehaviourPoolShutdown()
{
    standins::Record("SomatraPool::Shutdown");
}

void InitialiseStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey)
{
    standins::RecordF("TavIAP::InitialiseStoreManager", "%s,%s", bundleIdentifier.CStr(), storeKey.CStr());
}

const GameEngineCalls kRecording = {
    BeginRender,           EndRender,           SoundInitialise,        SoundSetMediaPath,
    SoundShutdown,         UiInitialise,        UiInitialiseGlyphCache, UiShutdown,
    LoadMovie,             UnloadMovie,         RegisterMovieCallback,  InvokeMovieMethod,
    AnimationInitialise,   AnimationShutdown,   CreatePhysicsScene,     LoadNetworkDefinitions,
    UnloadNetworkDefinitions, BehaviourPoolInitialise, BehaviourPoolShutdown, InitialiseStoreManager,
};

} // namespace

void Install()
{
    GameSystemOrder::ComposeEngine(&kRecording);
}

} // namespace RecordingEngine
