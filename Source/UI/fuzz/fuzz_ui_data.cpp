// Hostile JSON as a movie's info, read for its textures: every element
// gives one spec, and nothing the game would turn into a texture is out of
// range. Also looked up as the icon map is.

#include "MovieTextureManager.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary document;
    if (document.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr) != 1)
        return 0;
    const auto specs = MovieTextureManager::ReadTextureSpecs(document.GetRoot());
    for (const MovieTextureSpec& spec : specs) {
        // The export names stay within the name plus a count's digits.
        const std::string exported = MovieTextureManager::ExportName(spec.name.c_str(), spec.count, 0, false);
        if (exported.size() > spec.name.size() + 11)
            std::abort();
    }
    // Icon names are read only when they are strings.
    for (const char* name : {"picturedoor", "Facebook", "Mastered", ""}) {
        const TavStringT* icon = nullptr;
        TavDictionaryUtils::GetStringPtr(document.GetRoot(), name, &icon);
    }
    return 0;
}
