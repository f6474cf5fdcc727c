#include "platform/flashui/Testing.h"

#include <algorithm>
#include <cstdio>

namespace platform::flashui::testing {

bool RecordingLog::Contains(std::string_view part) const
{
    for (const auto& l : lines)
        if (l.second.find(part) != std::string::npos)
            return true;
    return false;
}

size_t RecordingLog::Count(LogLevel level) const
{
    size_t n = 0;
    for (const auto& l : lines)
        n += l.first == level;
    return n;
}

std::string MovieJson(const std::string& children, const std::string& script, const std::string& extra,
                      const MovieStage& stage)
{
    std::string escaped;
    for (char c : script) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return R"({"uiMovie":1,"stage":{"width":)" + std::to_string(stage.width) + R"(,"height":)" +
           std::to_string(stage.height) + R"(,"frameRate":)" + std::to_string(stage.frameRate) + "}," + extra +
           R"("root":{"type":"clip","members":{"codeobj":{}},"children":[)" + children + R"(]},"script":")" +
           escaped + "\"}";
}

namespace {

class TgaSource final : public ImageSource {
public:
    TgaSource(File& file, int32_t width, int32_t height, bool topDown) : file_(file), topDown_(topDown)
    {
        header_.width = width;
        header_.height = height;
        header_.format = ImageFormat::RGBA8;
    }
    bool Decode(Image& dest, ScanlineConverter convert, void* context) override
    {
        std::vector<uint8_t> row(static_cast<size_t>(header_.width) * 4);
        for (int32_t i = 0; i < header_.height; ++i) {
            if (file_.Read(row.data(), static_cast<int32_t>(row.size())) != static_cast<int32_t>(row.size()))
                return false;
            const int32_t y = topDown_ ? i : header_.height - 1 - i;
            convert(dest.Scanline(0, y), row.data(), header_.width, ImageFormat::BGRA8, context);
        }
        return true;
    }

private:
    File& file_;
    bool topDown_;
};

} // namespace

bool TgaImageHandler::Match(File&, std::span<const uint8_t> firstBytes)
{
    // Uncompressed true colour, no colour map, 32 bits a pixel.
    return firstBytes.size() >= 18 && firstBytes[1] == 0 && firstBytes[2] == 2 && firstBytes[16] == 32;
}

std::unique_ptr<ImageSource> TgaImageHandler::Read(File& file)
{
    uint8_t h[18];
    if (file.Read(h, 18) != 18 || h[0] != 0)
        return nullptr;
    const int32_t width = h[12] | (h[13] << 8);
    const int32_t height = h[14] | (h[15] << 8);
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height * 4 + 18 > file.GetLength())
        return nullptr;
    return std::make_unique<TgaSource>(file, width, height, (h[17] & 0x20) != 0);
}

bool FolderUrlBuilder::BuildURL(const UrlLocation& location, std::string* outPath)
{
    const std::string& name = location.fileName;
    if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    const std::string joined = location.parentPath + name;
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= joined.size()) {
        const size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string step = joined.substr(start, slash - start);
        if (step == "..") {
            if (steps.empty())
                return false;
            steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = slash + 1;
    }
    if (steps.empty())
        return false;
    std::string path;
    for (const std::string& step : steps)
        path += (path.empty() ? "" : "/") + step;
    *outPath = path;
    return true;
}

std::unique_ptr<File> MemoryFileOpener::OpenFile(const std::string& path)
{
    opened.push_back(path);
    const auto it = files.find(path);
    if (it == files.end())
        return nullptr;
    return std::make_unique<MemoryFile>(path, it->second);
}

namespace {
std::string Corners(const QuadVertex (&c)[4])
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "(%g,%g)(%g,%g)(%g,%g)(%g,%g)", c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y,
                  c[3].x, c[3].y);
    return buf;
}
}  // namespace

uint32_t RecordingBackend::CreateTexture(int32_t width, int32_t height, std::span<const uint8_t>)
{
    calls.push_back("texture " + std::to_string(width) + "x" + std::to_string(height));
    return nextTexture++;
}

uint32_t RecordingBackend::WrapTexture(uint32_t glName, int32_t width, int32_t height)
{
    calls.push_back("wrap " + std::to_string(glName) + " " + std::to_string(width) + "x" + std::to_string(height));
    return nextTexture++;
}

void RecordingBackend::BeginFrame(const RenderFrame& f)
{
    calls.push_back("begin " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                    (f.renderTexture ? " texture" : ""));
}

void RecordingBackend::SetScissor(int32_t x, int32_t y, int32_t w, int32_t h)
{
    calls.push_back("scissor " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                    std::to_string(h));
}

void RecordingBackend::DrawQuad(uint32_t texture, const QuadVertex (&corners)[4], uint32_t argb)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, " %08X", argb);
    calls.push_back("quad " + std::to_string(texture) + " " + Corners(corners) + buf);
}

void RecordingBackend::DrawText(std::string_view font, float size, std::string_view utf8, const QuadVertex (&box)[4],
                                TextAlign, uint32_t argb)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, " %g %08X", size, argb);
    calls.push_back("text " + std::string(font) + buf + " \"" + std::string(utf8) + "\" " + Corners(box));
}

void RecordingBackend::EndFrame() { calls.push_back("end"); }

bool InvokeRecorder::Invoke(Movie& movie, std::string_view path, std::span<const Value> args, Value* outResult)
{
    const bool existed = movie.Invoke(path, args, outResult);
    entries.push_back({std::string(path), std::vector<Value>(args.begin(), args.end()), existed});
    return existed;
}

Value CallCodeObj(Movie& movie, std::string_view clipPath, std::string_view name, std::span<const Value> args)
{
    Value codeobj, result;
    if (!movie.GetVariable(std::string(clipPath) + ".codeobj", &codeobj))
        return Value();
    codeobj.Invoke(name, args, &result);
    return result;
}

std::string Describe(const Value& v)
{
    switch (v.Type()) {
    case ValueType::Int: return v.ToString() + "(int)";
    case ValueType::String: return "\"" + v.GetString() + "\"";
    case ValueType::Array: {
        std::string out = "[";
        for (uint32_t i = 0; i < v.GetArraySize(); ++i) {
            Value e;
            v.GetElement(i, &e);
            if (i)
                out += ',';
            out += Describe(e);
        }
        return out + "]";
    }
    case ValueType::Object: {
        if (v.IsFunction())
            return "function";
        std::string out = "{";
        bool first = true;
        for (const auto& [k, m] : v.GetObject()->Members()) {
            if (!first)
                out += ',';
            out += k;
            out += ':';
            out += Describe(m);
            first = false;
        }
        return out + "}";
    }
    case ValueType::DisplayObject: return "clip " + v.GetDisplayObject()->Name();
    default: return v.ToString();
    }
}

namespace {
constexpr const char* kCanvas = R"({"uiMovie":1,"stage":{"width":1024,"height":768,"frameRate":30},
"root":{"type":"clip","children":[{"type":"clip","name":"mc_debug"}]}})";
}

ScriptedCanvas::ScriptedCanvas(Loader& loader)
    : load_([this](Value*, Movie*, const Value&, std::span<const Value> a) {
          if (!a.empty())
              OnLoadScreen(a[0]);
      }),
      unload_([this](Value*, Movie*, const Value&, std::span<const Value> a) {
          if (!a.empty())
              OnUnloadScreen(a[0]);
      }),
      frame_([this](Value*, Movie*, const Value&, std::span<const Value>) { OnFrame(); })
{
    def_ = loader.CreateMovieDefFromBytes(kCanvas, "Media/UI/Canvas/canvas.gfx");
    movie_ = def_->CreateInstance();
    Movie& m = *movie_;
    m.Root().SetMember("LoadScreen", m.CreateFunction(&load_));
    m.Root().SetMember("UnloadScreen", m.CreateFunction(&unload_));
    m.Root().SetMember("onEnterFrame", m.CreateFunction(&frame_));
    Value deinit = m.CreateObject();
    m.Root().SetMember("flashManager", deinit);
    clipLoader_ = m.CreateObject("MovieClipLoader");
}

ScriptedCanvas::~ScriptedCanvas()
{
    clipLoader_ = Value();
    movie_ = Ref<Movie>();
}

void ScriptedCanvas::OnLoadScreen(const Value& idValue)
{
    const std::string id = idValue.ToString();
    Movie& m = *movie_;
    Value clip = m.CreateClip(m.Root(), id);
    const auto file = files_.find(id);
    if (file != files_.end()) {
        const Value args[] = {Value(file->second), clip};
        clipLoader_.Invoke("loadClip", args);
    } else {
        clip.GetDisplayObject()->Object::SetMember("codeobj", m.CreateObject());
    }
    loading_.push_back(id);
}

void ScriptedCanvas::OnUnloadScreen(const Value& id) { unloading_.push_back(id.ToString()); }

void ScriptedCanvas::OnFrame()
{
    Movie& m = *movie_;
    std::vector<std::string> waiting;
    for (const std::string& id : loading_) {
        DisplayObject* clip = m.Root().FindChild(id);
        if (!clip) {
            continue;
        }
        if (!clip->firstFrameDone) {
            waiting.push_back(id);
            continue;
        }
        const bool sub = std::find(subScreens_.begin(), subScreens_.end(), id) != subScreens_.end();
        const Value args[] = {Value(static_cast<Object*>(clip)), Value(id)};
        m.Invoke("_root.flashMan.LoadConfirmation", std::span<const Value>(args, sub ? 1 : 2));
        if (!sub)
            m.Invoke("_root.flashMan.ScreenLoaded", std::span<const Value>(&args[1], 1));
    }
    loading_ = std::move(waiting);
    auto closing = std::move(unloading_);
    unloading_.clear();
    for (const std::string& id : closing) {
        if (DisplayObject* clip = m.Root().FindChild(id)) {
            m.Root().RemoveChild(clip);
            const Value arg(id);
            m.Invoke("_root.flashMan.ScreenClosed", std::span<const Value>(&arg, 1));
        }
    }
}

}  // namespace platform::flashui::testing
