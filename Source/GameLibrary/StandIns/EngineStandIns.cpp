#include "EngineStandIns.h"

#include "internal/StandInHelpers.h"
#include "StandInLog.h"

void TavScreen::BeginRender()
{
    standins::Record("TavScreen::BeginRender");
}

void TavScreen::EndRender()
{
    standins::Record("TavScreen::EndRender");
}

// The fields are logged in declaration order: pool 64, flags 0, 32 event and 16 software channels
// read 64,0,32,16.
int32_t TavSoundEvent::Initialise([[maybe_unused]] const TavSoundEventInit& init)
{
    standins::RecordF("TavSoundEvent::Initialise", "%u,%u,%d,%d", init.poolSize, init.sessionFlags, init.eventChannels, init.softwareChannels);
    // Read after the call is logged, so the entry is there whatever the answer is.
    return standins::GetAnswers().soundInitialise;
}

void TavSoundEvent::SetMediaPath([[maybe_unused]] const char* path)
{
    standins::RecordF("TavSoundEvent::SetMediaPath", "%s", path);
}

void TavSoundEvent::Shutdown()
{
    standins::Record("TavSoundEvent::Shutdown");
}

void TavSoundMusic::SetParameter([[maybe_unused]] const char* name, [[maybe_unused]] float value)
{
    // %g takes a double; the cast spells out the promotion a float gets in a variadic call.
    standins::RecordF("TavSoundMusic::SetParameter", "%s,%g", name, static_cast<double>(value));
}

int32_t TavScaleform::Initialise([[maybe_unused]] uint32_t flags)
{
    standins::RecordF("TavScaleform::Initialise", "%u", flags);
    return standins::GetAnswers().scaleformInitialise;
}

void TavScaleform::InitialiseGlyphCache([[maybe_unused]] int32_t maxSlotHeight, [[maybe_unused]] float maxRasterScale)
{
    standins::RecordF("TavScaleform::InitialiseGlyphCache", "%d,%g", maxSlotHeight, static_cast<double>(maxRasterScale));
}

void TavScaleform::Shutdown()
{
    standins::Record("TavScaleform::Shutdown");
}

int32_t TavFlashManager::LoadMovie([[maybe_unused]] const char* path)
{
    standins::RecordF("TavFlashManager::LoadMovie", "%s", path);
    // Every movie gets the same handle, 1, so handles can't tell two movies apart; the paths in
    // the log can.
    return 1;
}

void TavFlashManager::UnloadMovie([[maybe_unused]] int32_t movie)
{
    // The handle is left out of the entry: LoadMovie gives 1 for any movie, so it would add
    // nothing.
    standins::Record("TavFlashManager::UnloadMovie");
}

void TavFlashManager::RegisterCallback([[maybe_unused]] int32_t movie, [[maybe_unused]] const char* name, [[maybe_unused]] const char* path)
{
    standins::RecordF("TavFlashManager::RegisterCallback", "%s,%s", name, path);
}

void TavFlashManager::InvokeMovieMethod([[maybe_unused]] int32_t movie, [[maybe_unused]] const char* method, [[maybe_unused]] const char* format)
{
    // Only the method name is logged, so a change of format doesn't show.
    standins::RecordF("TavFlashManager::InvokeMovieMethod", "%s", method);
}

void TavKinetra::Initialise([[maybe_unused]] void* debugOutput)
{
    // The pointer is left out; its value could differ from run to run and upset a comparison of
    // logs.
    standins::Record("TavKinetra::Initialise");
}

void TavKinetra::Shutdown()
{
    standins::Record("TavKinetra::Shutdown");
}

void TavKinetra::CreatePhysicsScene()
{
    standins::Record("TavKinetra::CreatePhysicsScene");
}

void TavKinetra::LoadNetworkDefinitions()
{
    standins::Record("TavKinetra::LoadNetworkDefinitions");
}

void TavKinetra::UnloadNetworkDefinitions()
{
    standins::Record("TavKinetra::UnloadNetworkDefinitions");
}

void SomatraPool::Initialise([[maybe_unused]] int32_t count)
{
    standins::RecordF("SomatraPool::Initialise", "%d", count);
}

void SomatraPool::Shutdown()
{
    standins::Record("SomatraPool::Shutdown");
}

void TavIAP::InitialiseStoreManager([[maybe_unused]] const TavStringT& bundleIdentifier, [[maybe_unused]] const TavStringT& storeKey)
{
    // A string object can't go through %s itself, so TextOf supplies the characters.
    standins::RecordF("TavIAP::InitialiseStoreManager", "%s,%s", TextOf(bundleIdentifier), TextOf(storeKey));
}
