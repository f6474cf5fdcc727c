/*
 * Reads the sandbox flag out of JSON settings and applies it to the advertising clients; the file
 * variant loads the text and hands it to the text variant.
 */
#include "TavMarketingAdsSettings.h"

#include "AdsEnvironment.h"
#include "TavJSON.h"

#include <fstream>
#include <iterator>
#include <string>

namespace TavMarketingAdsSettings {

bool ApplyFromSettingsText(const char* text, size_t length)
{
    bool sandbox = false;
    TavJSON json;
    if (text && json.Parse(text, length) && json.GetRoot())
        TavJSON::GetBoolByName(json.GetRoot(), &sandbox, "adsSandbox");
    platform::ads::SetSandbox(sandbox);
    return sandbox;
}

bool ApplyFromSettingsFile(const char* path)
{
    std::string text;
    if (path) {
        std::ifstream in(path, std::ios::binary);
        if (in)
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A null path or unreadable file arrives here as empty text, so the switch is still set, which
    // turns off an earlier sandbox setting.
    return ApplyFromSettingsText(text.data(), text.size());
}

} // namespace TavMarketingAdsSettings
