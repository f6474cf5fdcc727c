// Movie files from outside: read, and when accepted, instanced and run for
// a few frames (scripts, loads and input on whatever tree the file
// describes) with the kit's default bridges and limits. A frame that takes
// longer than a second or a movie past its memory limit is a finding.
#include "platform/flashui/Movie.h"
#include "TempDir.h"

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_HEAP_VIEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_HEAP_VIEW 1
#endif
#endif
#if defined(FUZZ_HEAP_VIEW)
// From the address sanitizer's runtime (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace platform::flashui;

namespace {
class QuietLog final : public Log {
public:
    void LogMessage(LogLevel, std::string_view) override {}
};

// The movie lives in a folder of its own holding one child movie, so loads
// that stay inside it succeed and every other name is refused by the
// default resolver and opener.
std::string MovieFolder()
{
    // Removed, with the child movie, when the process ends.
    static const tavtest::TempDir dir;
    static const std::string folder = [] {
        const std::string path = dir.Str();
        std::ofstream(path + "/child.gfx", std::ios::binary)
            << R"({"uiMovie":1,"stage":{"width":10,"height":10},)"
               R"("root":{"type":"clip","members":{"codeobj":{}}},"script":"self.x = 1"})";
        return path + "/";
    }();
    return folder;
}

size_t HeapInUse()
{
#if defined(FUZZ_HEAP_VIEW)
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_flashui_movie: %s\n", what);
        __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietLog log;
    static Loader loader([] {
        LoaderStates s;  // default bridges and script limits
        s.log = &log;
        return s;
    }());
    static const std::string path = MovieFolder() + "fuzz.gfx";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MovieDesc desc;
    std::string error;
    if (!ReadMovieDesc(bytes, path, &desc, &error))
        return 0;
    // What was read writes back to text that reads the same.
    MovieDesc again;
    if (!ReadMovieDesc(WriteMovieDesc(desc), path, &again, &error))
        __builtin_trap();
    Ref<MovieDef> def = loader.CreateMovieDefFromBytes(bytes, path);
    const MemoryParams params;
    const size_t heapBefore = HeapInUse();
    Ref<Movie> movie = def->CreateInstance(params, false);
    if (!movie)
        return 0;
    // A frame is timed by the processor time it takes, so that a busy
    // machine does not fail it; a generous time bound beside it
    // catches a frame that blocks (on a pipe, say) without running.
    int stepIndex = 0;
    auto frame = [&](auto&& step) {
        const double cpuStart = ThreadSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        step();
        const double cpu = ThreadSeconds() - cpuStart;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        if (cpu >= 1.0 || wall.count() >= 5.0 || std::getenv("FUZZ_FRAME_TIMES"))
            std::fprintf(stderr, "step %d: %.3f s of processor time, %.3f s in all\n", stepIndex, cpu, wall.count());
        ++stepIndex;
        Check(cpu < 1.0, "a frame took longer than a second");
        Check(wall.count() < 5.0, "a frame blocked for five seconds");
        Check(!movie || movie->MemoryInUse() <= params.scriptMemoryLimit, "the movie went past its memory limit");
        // An outside view: what the process holds for the movie stays near it.
        Check(HeapInUse() < heapBefore + params.scriptMemoryLimit * 2, "the process grew past twice the limit");
    };
    frame([&] { movie->Advance(0.0f, 2, true); });
    frame([&] { movie->HandleEvent({InputEvent::Kind::MouseDown, 10, 10, 0}); });
    frame([&] { movie->HandleEvent({InputEvent::Kind::MouseUp, 12, 12, 0}); });
    frame([&] { movie->Advance(0.1f, 2, true); });
    frame([&] { movie->Advance(0.1f, 2, true); });
    frame([&] { movie = Ref<Movie>(); });  // releasing it is bounded too
    return 0;
}
