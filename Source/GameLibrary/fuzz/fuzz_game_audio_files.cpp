// Hostile JSON through the game's audio and volume readers: an AUDIO_EVENTS
// list, the audio manager's list file and event files (the input names
// itself, so one file is both), the UI's audio file and a target-volume
// file.

#include "Audio/AudioEventList.h"
#include "Audio/AudioManager.h"
#include "Scene/Volumes/TargetVolumeManager.h"

#include "TavFile.h"
#include "TavJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_root;

void removeFolder()
{
    std::remove((g_root + "/fuzz.json").c_str());
    std::remove(g_root.c_str());
}

// A resource folder of the process's own, made once.
const std::string& folder()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz_game_audio_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        const std::string root(made);
        g_root = root;
        std::atexit(removeFolder);
        TavFile::SetResourceDirectory(root.c_str());
        TavFile::SetDocumentsDirectory(root.c_str());
        TavFile::SetCacheDirectory(root.c_str());
        TavFile::InitialiseFileSystem();
        return root;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (document.Parse(reinterpret_cast<const char*>(data), size)) {
        AudioEventList list;
        AudioEventList::Load(document.GetRoot(), &list);
        AudioEventList::Find(&list, TavHashId("Bounce"));
    }
    const std::string path = folder() + "/fuzz.json";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    AudioManager::Initialise("", "fuzz.json");
    AudioManager::InitialiseScaleformAudio("fuzz.json");
    AudioManager::Deinitialise();
    TargetVolumeManager::Load("fuzz.json");
    TargetVolumeManager::FindVolume("Pond");
    TargetVolumeManager::Clear();
    return 0;
}
