#include "platform/flashui/Testing.h"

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
