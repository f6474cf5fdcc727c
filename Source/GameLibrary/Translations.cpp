/*
 * Drives the engine's translator and publishes whether its databases are present through one
 * mutex-guarded flag. Initialise raises the flag after LoadConfig returns, and Deinitialise lowers
 * it before DestroyAll starts.
 */
#include "Translations.h"

#include "TavMutex.h"
#include "TavTranslator.h"

namespace {

// The flag is written by the start-up and shut-down workers and read by the
// main thread.
struct LoadedFlag {
    LoadedFlag() { mutex.Initialise(); }
    ~LoadedFlag() { mutex.Destroy(); }
    void Set(bool value)
    {
        mutex.Lock();
        loaded = value;
        mutex.Unlock();
    }
    bool Get()
    {
        mutex.Lock();
        const bool value = loaded;
        mutex.Unlock();
        return value;
    }
    TavMutex mutex;
    bool loaded = false;
};

// Built on the first call from whichever thread comes first; C++ runs that construction once, so
// the mutex is initialised before anyone locks it.
LoadedFlag& Flag()
{
    static LoadedFlag flag;
    return flag;
}

} // namespace

void Translations::Initialise()
{
    TavTranslator::SetMarkupTokens("%(", ")");
    TavTranslator::SetLanguage(0);
    TavTranslator::LoadConfig("Media/Translations/TranslationManifest.json");
    Flag().Set(true);
}

void Translations::Deinitialise()
{
    Flag().Set(false);
    TavTranslator::DestroyAll();
}

bool Translations::IsLoaded()
{
    return Flag().Get();
}
