// Hostile renderer groups files: the bytes as Media/Shaders/Renderers.json,
// every start-up group read through the renderer catalogue (with no 3D
// system every renderer file is missing), and the bytes as a renderer name.

#include "GameRender.h"
#include "RenderCatalogues.h"

#include "TavFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// At namespace scope because RemoveFolder, as an exit handler, takes no arguments.
std::string g_root;

void RemoveFolder()
{
    // From the inside out, since rmdir removes only empty folders.
    std::remove((g_root + "/Media/Shaders/Renderers.json").c_str());
    rmdir((g_root + "/Media/Shaders").c_str());
    rmdir((g_root + "/Media").c_str());
    rmdir(g_root.c_str());
}

void StartFileSystemOnce()
{
    static const bool started = [] {
        char pattern[] = "/tmp/fuzz_renderer_settings_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        g_root = made;
        std::atexit(RemoveFolder);
        // The parent first: mkdir makes a single level at a time.
        mkdir((g_root + "/Media").c_str(), 0700);
        mkdir((g_root + "/Media/Shaders").c_str(), 0700);
        TavFile::SetResourceDirectory(g_root.c_str());
        TavFile::SetDocumentsDirectory(g_root.c_str());
        TavFile::SetCacheDirectory(g_root.c_str());
        TavFile::InitialiseFileSystem();
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFileSystemOnce();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Opening with "wb" empties the file, so nothing of the previous input is left behind a
    // shorter one.
    FILE* file = std::fopen((g_root + "/Media/Shaders/Renderers.json").c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    // The pointer is not kept; the static Destroy below ends the catalogue, so each input starts
    // with a new one.
    new RendererCatalogue();
    for (const char* group : {"Common", "Special", "Effect", "Tumbo", "Characters", "Environment"})
        GameRender::LoadRendererSettings(group, true);
    RendererCatalogue::Destroy();
    // The copy in text adds the closing zero that the raw bytes lack. A zero byte inside the input
    // ends the name early.
    GameRender::IsMediaPath(text.c_str());
    return 0;
}
