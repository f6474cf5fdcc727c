// Hostile bytes as the online settings (first byte 0), an address checked
// against settings (1) or the token cache file (2).

#include "FacebookClient.h"
#include "SocialSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace social = platform::social;
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Modulo 3 gives every first byte a case: 5 lands on the token cache.
    switch (data[0] % 3) {
    case 0: {
        social::Settings settings;
        std::string error;
        if (social::ParseSettings(text, settings, &error)) {
            // The results are ignored; parsed addresses must only get through the check without a
            // crash.
            for (const std::string* url : {&settings.graphURL, &settings.pictureURL, &settings.twitterURL})
                if (!url->empty())
                    social::IsURLAllowed(settings, *url + "/me");
        } else if (error.empty()) {
            // A refusal has to say why.
            std::abort();
        }
        break;
    }
    case 1: {
        social::Settings settings;
        settings.graphURL = "https://graph.example.com";
        settings.twitterURL = "http://127.0.0.1:8080";
        std::string host;
        bool https = false;
        social::GetURLHost(text, host, https);
        // An address may be allowed only if a host can be read from it.
        if (social::IsURLAllowed(settings, text) && !social::GetURLHost(text, host, https))
            std::abort();
        break;
    }
    default: {
        // A private folder, removed at exit.
        static std::string folder;
        if (folder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_social_XXXXXX").string();
            // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer.
            if (!::mkdtemp(pattern.data()))
                std::abort();
            folder = pattern;
            // The static folder was constructed before this registration, so at exit it is
            // destroyed only after the handler has used it.
            std::atexit([] {
                std::error_code error;
                std::filesystem::remove_all(folder, error);
            });
        }
        const std::string path = folder + "/token.json";
        // O_TRUNC keeps the tail of a longer earlier input out of this one.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return 0;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written)
            return 0;
        social::Settings settings;
        settings.tokenCacheFile = path;
        social::SetSettings(settings);
        // A new client reads the cache when it is made; whatever the bytes, it must start with a
        // token or without one, not in a later state.
        const social::SessionState state = social::CreateSandboxFacebookClient()->GetState();
        if (state != social::SessionState::Created && state != social::SessionState::TokenLoaded)
            std::abort();
        break;
    }
    }
    return 0;
}
