#pragma once

// The game's shipped sound content for tests of the systems that play it:
// the bundle's Media/Audio (the banks the audio bank writer builds from
// content/Audio) copied into the test's resource folder, the sound system
// started on the on-demand output, the audio manager and the categories
// loaded from it. Made after the test set TavFile's resource folder and
// started the file system; given back before the test stops them.

#include "Audio/AudioCategories.h"
#include "Audio/AudioManager.h"

#include "TavSoundEvent.h"
#include "platform/audio/Testing.h"

#include <filesystem>
#include <vector>

namespace tavtest {

class ShippedAudio {
public:
    ShippedAudio(const std::filesystem::path& bundle, const std::filesystem::path& resources)
    {
        const std::filesystem::path to = resources / "Media" / "Audio";
        std::filesystem::create_directories(to);
        std::filesystem::copy(bundle / "Media" / "Audio", to, std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        TavSoundEventInit init;
        init.output = platform::audio::OutputKind::Capture;
        m_started = TavSoundEvent::Initialise(init) == 1;
        TavSoundEvent::SetMediaPath("Media\\Audio\\");
        m_loaded = m_started && AudioManager::Initialise("Media/Audio/", "FilesList.json") == 1;
        AudioCategories::Initialise();
    }
    ~ShippedAudio()
    {
        AudioCategories::Release();
        AudioManager::Deinitialise();
        if (m_started)
            TavSoundEvent::Shutdown();
    }
    ShippedAudio(const ShippedAudio&) = delete;
    ShippedAudio& operator=(const ShippedAudio&) = delete;

    bool IsLoaded() const { return m_loaded; }
    // The voices the mixer plays in a block of frames rendered now.
    static int32_t PlayingVoices(int32_t frames = 256)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        TavSoundEvent::Update();
        TavSound::GetSystem()->Render(out.data(), frames);
        return platform::audio::testing::LastPlayingVoices(*TavSound::GetSystem());
    }

private:
    bool m_started = false;
    bool m_loaded = false;
};

} // namespace tavtest
