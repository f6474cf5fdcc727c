/*
 * Gives movies textures that the program can draw into, in place of images the movies export, as
 * listed under "Textures" in their info. A listener on the flash manager creates the textures and
 * swaps them in when a movie definition loads, and on unload swaps in the white texture and
 * destroys them. In between, FindMovie and FindTextureGroup lead other code to the textures.
 * MovieInfoManager has to exist when a movie loads, or the movie counts as having none.
 */
#include "MovieTextureManager.h"

#include "MovieInfoManager.h"

#include "TavDictionary.h"
#include "TavFlashManager.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavScaleform.h"
#include "TavTexture.h"

#include "platform/flashui/Movie.h"

#include <list>
#include <new>
#include <string>
#include <strings.h>

namespace {

constexpr int32_t kColourFormat = 3;
constexpr int32_t kRenderTargetUsage = 2;

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("MovieTextureManager");
    return s_id;
}

// Null for a missing, wrongly typed or empty array, so a movie with nothing to replace is of no
// interest and gets no set. The first question about a movie may read its JSON file.
const TavDictionaryEntry* TexturesOf(const TavStringT& movieName)
{
    const TavDictionaryEntry* info = MovieInfoManager::GetMovieInfo(movieName);
    if (!info)
        return nullptr;
    const TavDictionaryEntry* textures = TavDictionaryEntry::GetEntry(info, "Textures", 1);
    if (!textures || textures->type != kTavDictionaryArray || !TavDictionaryEntry::GetEntryByIndex(textures, 0))
        return nullptr;
    return textures;
}

// Integers, or floating-point numbers truncated; false when absent or another kind.
bool ReadCount(const TavDictionaryEntry* element, const char* name, int32_t* out)
{
    // On false, out keeps its old value; ReadTextureSpecs relies on this to carry numbers over
    // from the element before.
    const TavDictionaryEntry* e = TavDictionaryEntry::GetEntry(element, name, 1);
    if (!e)
        return false;
    if (e->type == kTavDictionaryInt) {
        *out = static_cast<int32_t>(e->intValue);
        return true;
    }
    if (e->type == kTavDictionaryFloat) {
        // Casting a float beyond the int32_t range is undefined, so values from 2147483520 up, the
        // largest float below 2^31, are clamped first, and likewise below zero. 256.9 gives 256.
        const float f = e->floatValue;
        if (f != f)  // NaN: no number
            return false;
        *out = f >= 2147483520.0f ? INT32_MAX : (f <= -2147483520.0f ? INT32_MIN : static_cast<int32_t>(f));
        return true;
    }
    return false;
}

bool Exports(TavScaleform* definition, const std::string& name)
{
    return definition && definition->GetDefinition() && definition->GetDefinition()->GetExportedImage(name);
}

class Manager final : public TavFlashManagerListener {
public:
    ~Manager() override
    {
        // The listener goes first, so no event can reach the manager while its sets are being torn
        // down. Unlike OnMovieUnloaded, nothing is put back into the movies here.
        TavFlashManager::RemoveListener(this);
        for (MovieTextureSet& set : sets)
            for (MovieTextureGroup& group : set.groups)
                for (TavTexture* t : group.textures)
                    TavTexture::Destroy(t);
    }
    int32_t IsMovieOfInterest(const TavStringT& movieName) override { return TexturesOf(movieName) ? 1 : 0; }
    int32_t IsScreenOfInterest(const TavStringT&) override { return 0; }
    void OnMovieDefinitionLoaded(TavFlashManagerEvent& event, TavScaleform* definition) override;
    void OnMovieUnloaded(TavFlashManagerEvent& event, TavScaleform* definition) override;

    // A list, so a pointer from FindMovie stays valid while sets of other movies are added or
    // erased.
    std::list<MovieTextureSet> sets;
};

Manager* g_manager = nullptr;

void Manager::OnMovieDefinitionLoaded(TavFlashManagerEvent& event, TavScaleform* definition)
{
    if (!event.movieName)
        return;
    const TavDictionaryEntry* textures = TexturesOf(*event.movieName);
    // A movie that already has a set keeps it, so a name has at most one set and OnMovieUnloaded
    // can stop at its first match.
    if (!textures || MovieTextureManager::FindMovie(*event.movieName))
        return;
    MovieTextureSet& set = sets.emplace_back();
    set.movieFileName = *event.movieName;
    for (const MovieTextureSpec& spec :
         MovieTextureManager::ReadTextureSpecs(MovieInfoManager::GetMovieInfo(*event.movieName))) {
        // The group is recorded before the limits are tested: a spec with a count of 0 or too
        // large a side can still be found by name, but holds no textures.
        MovieTextureGroup& group = set.groups.emplace_back();
        group.name = TavStringT(spec.name.c_str());
        group.width = spec.width;
        group.height = spec.height;
        if (spec.count <= 0 || spec.count > MovieTextureManager::kMaxTexturesPerGroup || spec.width <= 0 ||
            spec.height <= 0 || spec.width > MovieTextureManager::kMaxTextureSide ||
            spec.height > MovieTextureManager::kMaxTextureSide)
            continue;
        // Matters for a count of 1 only: "photo" replaces the export "photo0" if the movie has it,
        // else "photo". Larger counts are numbered from 0 in either case.
        const bool indexed = Exports(definition, spec.name + "0");
        for (int32_t j = 0; j < spec.count; ++j) {
            TavTexture* texture = TavTexture::Create(&MemoryId(), spec.name.c_str(), spec.width, spec.height, 1,
                                                     kColourFormat, kRenderTargetUsage, 0);
            // The position in the vector equals the number in the export name; OnMovieUnloaded
            // rebuilds the names from it.
            group.textures.push_back(texture);
            const std::string exportName = MovieTextureManager::ExportName(spec.name.c_str(), spec.count, j, indexed);
            TavScaleform::ReplaceImageWithTexture(definition, exportName.c_str(), texture);
        }
    }
}

void Manager::OnMovieUnloaded(TavFlashManagerEvent& event, TavScaleform* definition)
{
    if (!event.movieName)
        return;
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        if (!TavFlashManager::MovieNamesMatch(it->movieFileName, *event.movieName))
            continue;
        for (MovieTextureGroup& group : it->groups) {
            const bool indexed = Exports(definition, std::string(group.name.CStr()) + "0");
            for (size_t j = 0; j < group.textures.size(); ++j) {
                const std::string exportName = MovieTextureManager::ExportName(
                    group.name.CStr(), static_cast<int32_t>(group.textures.size()), static_cast<int32_t>(j), indexed);
                // The white texture goes in before the old one is destroyed, so the definition is
                // not left pointing at a freed texture.
                TavScaleform::ReplaceImageWithTexture(definition, exportName.c_str(),
                                                      TavGraphicsDevice::GetWhiteTexture());
                TavTexture::Destroy(group.textures[j]);
            }
            group.textures.clear();
        }
        sets.erase(it);
        // Leaves at once, since erasing has made the iterator invalid.
        return;
    }
}

} // namespace

std::vector<MovieTextureSpec> MovieTextureManager::ReadTextureSpecs(const TavDictionaryEntry* info)
{
    std::vector<MovieTextureSpec> specs;
    const TavDictionaryEntry* textures = info ? TavDictionaryEntry::GetEntry(info, "Textures", 1) : nullptr;
    if (!textures || textures->type != kTavDictionaryArray)
        return specs;
    // Declared outside the loop on purpose of the format: an element takes over whatever it leaves
    // out from the one before. After {"Name": "a", "Count": 2, "Width": 256, "Height": 128}, a
    // bare {"Name": "b"} also means two textures of 256 x 128.
    MovieTextureSpec current;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(textures, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        if (const TavDictionaryEntry* n = TavDictionaryEntry::GetEntry(element, "Name", 1);
            n && n->type == kTavDictionaryString) {
            TavStringT name;
            TavDictionaryEntry::GetString(n, &name);
            current.name = name.CStr();
        }
        ReadCount(element, "Count", &current.count);
        ReadCount(element, "Width", &current.width);
        ReadCount(element, "Height", &current.height);
        specs.push_back(current);
    }
    return specs;
}

std::string MovieTextureManager::ExportName(const char* name, int32_t count, int32_t index,
                                            bool movieExportsIndexedName)
{
    if (index == 0 && count == 1 && !movieExportsIndexedName)
        return name;
    return std::string(name) + std::to_string(index);
}

void MovieTextureManager::Initialise()
{
    if (g_manager)
        return;
    // If the allocation fails the manager stays absent: IsInitialised is false, and FindMovie
    // finds nothing.
    g_manager = new (std::nothrow) Manager();
    if (g_manager)
        TavFlashManager::AddListener(g_manager);
}

void MovieTextureManager::Deinitialise()
{
    // The destructor takes the listener off and frees the remaining textures; deleting null does
    // nothing, so a call without Initialise is allowed.
    delete g_manager;
    g_manager = nullptr;
}

bool MovieTextureManager::IsInitialised()
{
    return g_manager != nullptr;
}

// The result holds until that movie is unloaded or Deinitialise runs, so look it up again rather
// than keep it.
MovieTextureSet* MovieTextureManager::FindMovie(const TavStringT& movieFileName)
{
    if (!g_manager)
        return nullptr;
    for (MovieTextureSet& set : g_manager->sets)
        if (TavFlashManager::MovieNamesMatch(set.movieFileName, movieFileName))
            return &set;
    return nullptr;
}

MovieTextureGroup* MovieTextureManager::FindTextureGroup(MovieTextureSet* set, const char* name)
{
    if (!set || !name)
        return nullptr;
    // Case is ignored, and if two groups share a name the earlier one in the JSON array wins.
    for (MovieTextureGroup& group : set->groups)
        if (strcasecmp(group.name.CStr(), name) == 0)
            return &group;
    return nullptr;
}
