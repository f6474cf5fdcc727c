#pragma once

// Test doubles for the UI kit and for the game's screens: recording bridges,
// an invoke recorder, calls made the way a movie makes them, and a scripted
// canvas that loads and unloads screens as the shipped canvas does.

#include "platform/flashui/Image.h"
#include "platform/flashui/Movie.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::flashui::testing {

class RecordingLog final : public Log {
public:
    void LogMessage(LogLevel level, std::string_view text) override { lines.emplace_back(level, std::string(text)); }
    bool Contains(std::string_view part) const;
    size_t Count(LogLevel level) const;
    std::vector<std::pair<LogLevel, std::string>> lines;
};

// Names resolved as the game's UI resolves them: relative to the asking
// movie's folder, with "." and ".." steps folded away, refused when they
// would climb above the joined path's first folder (and for an absolute
// name, a ':', a backslash or a control character). The kit's own default
// refuses every ".." step; the shipped movies reach the canvas's shared
// images through "../images/".
class FolderUrlBuilder final : public UrlBuilder {
public:
    bool BuildURL(const UrlLocation& location, std::string* outPath) override;
};

// Reads the uncompressed 32-bit TGA files the UI image tool writes (rows
// top to bottom or bottom to top): the kit itself reads no image format.
class TgaImageHandler final : public ImageFileHandler {
public:
    int32_t FormatId() const override { return 3; }
    bool Match(File& file, std::span<const uint8_t> firstBytes) override;
    std::unique_ptr<ImageSource> Read(File& file) override;
};

// Files held in memory by path.
class MemoryFileOpener final : public FileOpener {
public:
    std::unique_ptr<File> OpenFile(const std::string& path) override;
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
};

// Records every drawing call as a line of text.
class RecordingBackend final : public RenderBackend {
public:
    uint32_t CreateTexture(int32_t width, int32_t height, std::span<const uint8_t> rgba) override;
    uint32_t WrapTexture(uint32_t glName, int32_t width, int32_t height) override;
    void BeginFrame(const RenderFrame& frame) override;
    void SetScissor(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void DrawQuad(uint32_t texture, const QuadVertex (&corners)[4], uint32_t argb) override;
    void DrawText(std::string_view font, float size, std::string_view utf8, const QuadVertex (&box)[4],
                  TextAlign align, uint32_t argb) override;
    void EndFrame() override;
    std::vector<std::string> calls;
    uint32_t nextTexture = 1;
};

// A function handler from a lambda.
class LambdaHandler final : public FunctionHandler {
public:
    using Fn = std::function<void(Value* ret, Movie* movie, const Value& self, std::span<const Value> args)>;
    explicit LambdaHandler(Fn fn) : fn_(std::move(fn)) {}
    void Call(Value* ret, Movie* movie, const Value& self, const Value* args, uint32_t count) override
    {
        fn_(ret, movie, self, std::span<const Value>(args, count));
    }

private:
    Fn fn_;
};

// Logs every invoke the game makes, whether or not the function existed.
class InvokeRecorder {
public:
    struct Entry {
        std::string path;
        std::vector<Value> args;
        bool existed = false;
    };
    bool Invoke(Movie& movie, std::string_view path, std::span<const Value> args = {}, Value* outResult = nullptr);
    std::vector<Entry> entries;
};

// A movie's stage: its size in stage units and its frame rate.
struct MovieStage {
    int width = 200;
    int height = 100;
    int frameRate = 10;
};

// A movie as the loader reads it, written in a test: the root clip (with an
// empty `codeobj`) holding the given children (JSON objects, comma
// separated), the script (escaped here), and extra top-level members each
// ending in a comma (`"exports":[...],`).
std::string MovieJson(const std::string& children, const std::string& script = "", const std::string& extra = "",
                      const MovieStage& stage = {});

// Calls <clipPath>.codeobj.<name>(args) as the movie would; undefined when
// there is no such function.
Value CallCodeObj(Movie& movie, std::string_view clipPath, std::string_view name, std::span<const Value> args = {});

// Describes a value for assertions: kinds and member order,
// e.g. {pTitle:"a",pCount:3(int),list:[1(int),2.5]}.
std::string Describe(const Value& v);

// A canvas made in code. `_root.LoadScreen(id)` makes `_root.<id>` (loading
// the file given for the id with SetScreenFile, else an empty clip holding
// `codeobj`); on the next advance after the clip's first frame it calls
// `_root.flashMan.LoadConfirmation(clip, id)` (sub-screens: `(clip)`) and
// `ScreenLoaded(id)`. `_root.UnloadScreen(id)` removes the clip on the next
// advance and calls `ScreenClosed(id)`.
class ScriptedCanvas {
public:
    explicit ScriptedCanvas(Loader& loader);
    ~ScriptedCanvas();
    Movie& GetMovie() { return *movie_; }
    void SetScreenFile(const std::string& id, const std::string& url) { files_[id] = url; }
    void SetSubScreen(const std::string& id) { subScreens_.push_back(id); }

private:
    void OnLoadScreen(const Value& id);
    void OnUnloadScreen(const Value& id);
    void OnFrame();
    Ref<MovieDef> def_;
    Ref<Movie> movie_;
    LambdaHandler load_, unload_, frame_;
    Value clipLoader_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> subScreens_;
    std::vector<std::string> loading_, unloading_;
};

}  // namespace platform::flashui::testing
