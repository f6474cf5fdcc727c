// Movie files from outside: read, and when accepted, instanced and run for
// a frame (scripts, loads and input on whatever tree the file describes).
#include "platform/flashui/Movie.h"

#include <cstdint>

using namespace platform::flashui;

namespace {
class QuietLog final : public Log {
public:
    void LogMessage(LogLevel, std::string_view) override {}
};
// Scripts may ask to load clips; only the one file below exists, so a run
// never reads the host's files.
class OneFileOpener final : public FileOpener {
public:
    std::unique_ptr<File> OpenFile(const std::string& path) override
    {
        if (path != "child.gfx")
            return nullptr;
        return std::make_unique<MemoryFile>(path, R"({"uiMovie":1,"stage":{"width":10,"height":10},)"
                                                  R"("root":{"type":"clip","members":{"codeobj":{}}},"script":"self.x = 1"})");
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietLog log;
    static OneFileOpener files;
    static Loader loader([] {
        LoaderStates s;
        s.log = &log;
        s.fileOpener = &files;
        s.scriptLimits.instructionBudget = 200000;
        return s;
    }());
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MovieDesc desc;
    std::string error;
    if (!ReadMovieDesc(bytes, "fuzz.gfx", &desc, &error))
        return 0;
    // What was read writes back to text that reads the same.
    MovieDesc again;
    if (!ReadMovieDesc(WriteMovieDesc(desc), "fuzz.gfx", &again, &error))
        __builtin_trap();
    Ref<MovieDef> def = loader.CreateMovieDefFromBytes(bytes, "fuzz.gfx");
    MemoryParams params;
    params.scriptMemoryLimit = 8u << 20;
    Ref<Movie> movie = def->CreateInstance(params, true);
    if (!movie)
        return 0;
    movie->HandleEvent({InputEvent::Kind::MouseDown, 10, 10, 0});
    movie->HandleEvent({InputEvent::Kind::MouseUp, 12, 12, 0});
    movie->Advance(0.1f, 2, true);
    movie->Advance(0.1f, 2, true);
    return 0;
}
