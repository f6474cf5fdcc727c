#include "VFX/RenderSonar.h"

#include "TavScaleform.h"

#include "platform/flashui/Bridge.h"
#include "platform/flashui/Movie.h"

#include <cstdio>
#include <span>
#include <string>

namespace {

constexpr const char* kMoviePath = "Media/UI/Canvas/common/sonar.swf";

TavScaleform* g_definition = nullptr;
TavScaleformMovie* g_movie = nullptr;

// Whether the kit can open the movie: loading a file it cannot open is a
// fatal stop, and the sonar is not worth stopping the game for.
bool MovieCanBeOpened()
{
    platform::flashui::Loader* loader = TavScaleform::GetLoader();
    if (!loader)
        return false;
    std::string path = kMoviePath;
    if (platform::flashui::UrlBuilder* urls = loader->States().urlBuilder) {
        platform::flashui::UrlLocation location;
        location.fileName = kMoviePath;
        if (!urls->BuildURL(location, &path))
            return false;
    }
    platform::flashui::FileOpener* opener = loader->States().fileOpener;
    return opener && opener->OpenFile(path) != nullptr;
}

} // namespace

void RenderSonar::Initialise()
{
    if (g_definition)
        return;
    if (!MovieCanBeOpened()) {
        std::printf("Sonar movie %s is missing or the UI is not started: taps show no ripple\n", kMoviePath);
        return;
    }
    g_definition = TavScaleform::Create(kMoviePath);
}

void RenderSonar::Deinitialise()
{
    Hide();
    if (g_definition) {
        TavScaleform::Destroy(g_definition);
        g_definition = nullptr;
    }
}

void RenderSonar::Show()
{
    if (g_movie || !g_definition)
        return;
    g_movie = TavScaleformMovie::Create(g_definition, 1);
    // Taps go on to the game; the ripples only show where they landed.
    g_movie->m_acceptsInput = 0;
}

void RenderSonar::Hide()
{
    if (!g_movie)
        return;
    TavScaleformMovie::Destroy(g_movie);
    g_movie = nullptr;
}

void RenderSonar::CreateSonar(float x, float y)
{
    if (!g_movie)
        return;
    const platform::flashui::Value args[3] = {static_cast<double>(x), static_cast<double>(y), 0.0};
    g_movie->GetKitMovie()->Invoke("_root.CreateSonar", std::span<const platform::flashui::Value>(args, 3));
}

TavScaleform* RenderSonar::GetDefinition()
{
    return g_definition;
}

TavScaleformMovie* RenderSonar::GetMovie()
{
    return g_movie;
}
