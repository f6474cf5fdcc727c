/*
 * Chooses a backdrop texture for the current screen and draws it tiled over the whole display with
 * darkened borders. The manager listens to the flash manager: a loaded movie gets a ShowBackdrop
 * function to switch visibility, and a loaded screen has its texture looked up in the backdrops
 * file. Render then draws three strips, provided the backdrop is visible and has a texture. All
 * state sits in g_manager, so apart from BuildStrips the calls have no effect, or return an empty
 * answer, outside Initialise and Deinitialise.
 */
#include "BackdropManager.h"

#include "TavDictionaryUtils.h"
#include "TextureFromFilename.h"

#include "TavDevice.h"
#include "TavDictionary.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavScaleform.h"
#include "TavScreen.h"
#include "TavString.h"
#include "TavTexture.h"

#include "platform/flashui/Movie.h"

#include <GLES2/gl2.h>

#include <new>
#include <string>

namespace {

constexpr const char* kBackdropsFile = "Media/UI/Backdrops/backdrops.json";
constexpr float kTopBand = 180.0f;
constexpr float kSideBand = 128.0f;
constexpr float kEdgeBrightness = 0.8f;

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("BackdropManager");
    return s_id;
}

void ShowBackdrop(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
                  const platform::flashui::Value&, const platform::flashui::Value* args, uint32_t argCount);

class Manager final : public TavFlashManagerListener {
public:
    Manager() : backdrops(&MemoryId()) {}
    // Deleting the manager is enough to unsubscribe it, so Deinitialise needs no step of its own
    // for that.
    ~Manager() override { TavFlashManager::RemoveListener(this); }

    int32_t IsMovieOfInterest(const TavStringT&) override { return 1; }
    int32_t IsScreenOfInterest(const TavStringT&) override { return 1; }
    void OnMovieLoaded(TavFlashManagerEvent& event) override
    {
        if (!event.movie || !event.movie->GetKitMovie())
            return;
        TavScaleformMovie::RegisterFunctionAtPath(event.movie, "_root", "ShowBackdrop", ShowBackdrop);
        // A movie loaded into a clip gets the function on that clip's code object too: a clip path
        // of "_root.menu" is looked up as "_root.menu.codeobj" and skipped unless it is a managed
        // object.
        if (event.clipPath) {
            const std::string path = std::string(event.clipPath->CStr()) + ".codeobj";
            platform::flashui::Value codeobj;
            if (event.movie->GetKitMovie()->GetVariable(path, &codeobj) && codeobj.IsManaged())
                TavScaleformMovie::RegisterFunction(event.movie, codeobj, "ShowBackdrop", ShowBackdrop);
        }
    }
    void OnScreenLoaded(TavFlashManagerEvent& event) override
    {
        if (event.screenName)
            BackdropManager::ApplyBackdrop(event.screenName->CStr(), event.movie);
    }

    // Starts hidden; SetVisible and the movies' ShowBackdrop write the same flag, so the last call
    // wins.
    bool visible = false;
    TavDictionary backdrops;
    TextureFromFilename texture;
    TavStringT currentScreen;
};

Manager* g_manager = nullptr;

void ShowBackdrop(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
                  const platform::flashui::Value&, const platform::flashui::Value* args, uint32_t argCount)
{
    // Nothing here unregisters the function from the movies, so a call can arrive after
    // Deinitialise.
    if (argCount < 1 || !g_manager)
        return;
    // Movies may pass a boolean or a number; 0 hides the backdrop and 1 shows it.
    g_manager->visible = args[0].IsBool() ? args[0].GetBool() : args[0].GetNumber() != 0.0;
}

} // namespace

void BackdropManager::Initialise()
{
    if (g_manager)
        return;
    g_manager = new (std::nothrow) Manager();
    if (!g_manager)
        return;
    if (TavFile::IsFileSystemStarted())
        g_manager->backdrops.Load(kBackdropsFile, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Needs g_manager set and the file loaded, and gives the default backdrop before any screen
    // arrives.
    ApplyBackdrop("*", nullptr);
    TavFlashManager::AddListener(g_manager);
}

void BackdropManager::Deinitialise()
{
    delete g_manager;
    g_manager = nullptr;
}

bool BackdropManager::IsInitialised()
{
    return g_manager != nullptr;
}

// Looks up the screen's own entry and falls back to "*". A string entry names the texture file
// directly. An object entry maps states to files: if the screen's m_state variable reads "open",
// the member "open" supplies the file. That form needs a movie to ask.
void BackdropManager::ApplyBackdrop(const char* screenName, TavScaleformMovie* movie)
{
    if (!g_manager || !screenName)
        return;
    const TavDictionaryEntry* root = g_manager->backdrops.GetRoot();
    const TavDictionaryEntry* member = TavDictionaryEntry::GetEntry(root, screenName, 1);
    if (!member)
        member = TavDictionaryEntry::GetEntry(root, "*", 1);
    if (!member)
        return;
    TavStringT file;
    if (member->type == kTavDictionaryString) {
        TavDictionaryEntry::GetString(member, &file);
    } else if (member->type == kTavDictionaryObject && movie && movie->GetKitMovie()) {
        platform::flashui::Value state;
        const std::string path = std::string(screenName) + ".m_state";
        if (movie->GetKitMovie()->GetVariable(path, &state) && state.IsString()) {
            const TavDictionaryEntry* named = TavDictionaryEntry::GetEntry(member, state.GetString().c_str(), 1);
            if (named && named->type == kTavDictionaryString)
                TavDictionaryEntry::GetString(named, &file);
        }
    }
    // With no file found, such as an unlisted state or an object entry without a movie, the
    // previous backdrop stays.
    if (file.CStr()[0] == '\0')
        return;
    g_manager->texture.SetFilename(file);
    g_manager->currentScreen = TavStringT(screenName);
}

// Fills three horizontal bands of eight vertices each, in triangle strip order: four columns with
// an upper and a lower point. For 1024 by 768 the columns lie at 0, 128, 896 and 1024 and the
// bands break at 0, 180, 588 and 768, so column 2, row 1 of the first band is vertex 5 at (896,
// 180). The lines stay in order from 256 by 360 upward.
void BackdropManager::BuildStrips(float width, float height, float textureWidth, float textureHeight, Strips* out)
{
    const float xs[4] = {0.0f, kSideBand, width - kSideBand, width};
    const float bands[4] = {0.0f, kTopBand, height - kTopBand, height};
    for (int band = 0; band < 3; ++band) {
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 2; ++row) {
                const int i = column * 2 + row;
                const float y = bands[band + row];
                const float x = xs[column];
                out->x[band][i] = x;
                out->y[band][i] = y;
                // Texture coordinates follow pixels, so the image tiles at its own size: x 896 on
                // a 256-wide texture gives 3.5. A zero texture size gives 0 and avoids the
                // division.
                out->u[band][i] = textureWidth > 0.0f ? x / textureWidth : 0.0f;
                out->v[band][i] = textureHeight > 0.0f ? y / textureHeight : 0.0f;
                // Exact comparison works because the outer coordinates are copies of 0, width and
                // height, not computed values.
                const bool edge = x == 0.0f || x == width || y == 0.0f || y == height;
                out->brightness[band][i] = edge ? kEdgeBrightness : 1.0f;
            }
        }
    }
}

void BackdropManager::Render()
{
    if (!g_manager || !g_manager->visible)
        return;
    TavTexture* texture = g_manager->texture.GetTexture();
    if (!texture)
        return;
    // The coordinates from BuildStrips pass 1 on screens larger than the texture, so the texture
    // has to repeat.
    TavDraw2D::SetTextureAddressModes(0, GL_REPEAT, GL_REPEAT, GL_REPEAT);
    // The device's screen; before the device reports one (off-device runs),
    // the screen target's size.
    float w = static_cast<float>(TavDevice::GetScreenWidth());
    float h = static_cast<float>(TavDevice::GetScreenHeight());
    // One missing dimension replaces both, so width and height come from the same source.
    if (w <= 0.0f || h <= 0.0f) {
        w = static_cast<float>(TavScreen::GetWidth());
        h = static_cast<float>(TavScreen::GetHeight());
    }
    Strips strips;
    BuildStrips(w, h, static_cast<float>(texture->width), static_cast<float>(texture->height), &strips);
    for (int band = 0; band < 3; ++band) {
        // Four floats per vertex: the brightness three times, then a constant 1.
        float colours[8 * 4];
        for (int i = 0; i < 8; ++i) {
            const float b = strips.brightness[band][i];
            colours[i * 4 + 0] = b;
            colours[i * 4 + 1] = b;
            colours[i * 4 + 2] = b;
            colours[i * 4 + 3] = 1.0f;
        }
        TavDrawSystem::DrawStrip2D(8, strips.x[band], strips.y[band], 0.0f, 1, colours, strips.u[band],
                                   strips.v[band], texture, 0, nullptr, nullptr, nullptr, nullptr, 0, 1);
    }
}

void BackdropManager::SetVisible(bool visible)
{
    if (g_manager)
        g_manager->visible = visible;
}

bool BackdropManager::IsVisible()
{
    return g_manager && g_manager->visible;
}

TavTexture* BackdropManager::GetTexture()
{
    return g_manager ? g_manager->texture.GetTexture() : nullptr;
}

const char* BackdropManager::GetFilename()
{
    return g_manager ? g_manager->texture.GetFilename().CStr() : "";
}
