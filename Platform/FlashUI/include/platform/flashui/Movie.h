#pragma once

// Movie definitions (a loaded movie file: immutable, shared, reference
// counted) and movie instances (the running movie: display tree, scripts,
// input). A definition may be loaded on any thread; an instance and every
// object it makes belong to the main thread.

#include "platform/flashui/Bridge.h"
#include "platform/flashui/MovieFile.h"
#include "platform/flashui/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform::flashui {

class MovieDef;
class ScriptHost;

// 2x3 affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Matrix2D {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Matrix2D operator*(const Matrix2D& o) const;  // this applied after o
    bool Invert(Matrix2D* out) const;             // false when singular
    void Apply(double x, double y, double* outX, double* outY) const;
};

// An image a movie draws: a decoded image (loaded through the image
// handlers) or a texture the host supplies, the size the movie lays it out
// at, and the texture matrix that maps the quad's unit square (u, v in
// 0..1) into the texture. The texture is made on first display, by the
// loader's image creator on the backend that displays it.
struct ImageResource {
    ImageResource() = default;
    explicit ImageResource(std::shared_ptr<const Image> decoded);
    std::shared_ptr<const Image> image;
    int32_t width = 0, height = 0;
    Matrix2D textureMatrix;
    // Set by the host (a texture it made itself) or by the first display.
    mutable uint32_t texture = 0;
    mutable const RenderBackend* textureBackend = nullptr;
};

// Display trees deeper than this are refused, so that walking one never
// exhausts the stack.
inline constexpr int32_t kMaxDisplayDepth = 64;

class DisplayObject final : public Object {
public:
    DisplayObject(Movie* owner, NodeType type, std::string name);

    NodeType GetType() const { return type_; }
    const std::string& Name() const { return name_; }
    DisplayObject* Parent() const { return parent_; }
    const std::vector<Ref<DisplayObject>>& Children() const { return children_; }
    DisplayObject* FindChild(std::string_view name) const;
    // Adds on top of the depth order (drawn last, hit first); replaces a
    // child of the same name.
    void AddChild(const Ref<DisplayObject>& child);
    bool RemoveChild(DisplayObject* child);
    // False (nothing changed) when the tree would grow past kMaxDisplayDepth.
    bool CanAdopt(const DisplayObject& child) const;
    Matrix2D LocalMatrix() const;
    Matrix2D WorldMatrix() const;

    // Virtual members (_name, _url, _x, _y, _xscale, _yscale, _rotation,
    // _alpha, _visible, _width, _height, _currentframe, _totalframes,
    // _parent, text), then children by name, then methods, then members.
    bool GetMember(std::string_view name, Value* out) const override;
    bool SetMember(std::string_view name, const Value& v) override;
    void ClearReferences() override;
    void VisitReferences(void (*visit)(Object*, void*), void* context) const override;  // members and children

    // Frames are 1-based; a label or a number in range. False (no change)
    // for an unknown label or a frame out of range.
    bool GotoFrame(const Value& frame, bool play);
    int32_t CurrentFrame() const { return frame_; }

    // Public state read by the movie's frame, drawing and hit-test code.
    std::string url;
    double x = 0, y = 0, xscale = 1, yscale = 1, rotation = 0, alpha = 1, w = 0, h = 0;
    bool visible = true;
    // Left out of hit tests with its children ("hitTestDisable"): a touch
    // on it goes to what lies under it, as on no shape at all.
    bool hitTestDisable = false;
    // Hears the finger it is pressed by and hands it on as well
    // ("touchThrough"): the finger also reaches what lies under the movie
    // (the game's world), so a handler may follow a finger the game uses.
    bool touchThrough = false;
    uint32_t colour = 0xFFFFFFFF;
    std::string text, font;
    double fontSize = 12;
    uint8_t align = 0;
    bool wrap = false;
    std::string imageExport, imageSrc;
    std::shared_ptr<const ImageResource> image;  // what an image node draws
    bool hasHit = false;
    double hit[4] = {0, 0, 0, 0};
    int32_t frameCount = 1;
    bool playing = true;
    std::vector<std::pair<std::string, int32_t>> labels;
    std::vector<TweenKey> keys;
    std::string pendingScript;  // runs on this node's first frame
    bool firstFrameDone = false;
    Ref<MovieDef> sourceDef;    // the definition this content came from

protected:
    ~DisplayObject() override;

private:
    friend class Movie;
    void ApplyTweens();
    NodeType type_;
    std::string name_;
    DisplayObject* parent_ = nullptr;
    std::vector<Ref<DisplayObject>> children_;
    int32_t frame_ = 1;
};

struct MemoryParams {
    int32_t heapGranularity = 8192;
    float heapLimitMultiplier = 0.25f;
    // Bytes the movie may hold: its script memory and its kit objects
    // together (0 = no limit). Scripts are refused memory and objects past it.
    size_t scriptMemoryLimit = 32u << 20;
};

struct ScriptLimits {
    // Lua instructions (and pattern-matching steps) that all the script
    // entries of one Advance share: a frame's scripts, handlers and timers.
    // An entry that runs past it is stopped with a logged error; the frame's
    // remaining entries are skipped and the movie goes on next frame. An
    // entry from outside a frame (an invoke, an input event) gets its own.
    int64_t instructionBudget = 20'000'000;
    // Seconds of the running thread's processor time the same entries may
    // take, measured by the kit outside the script: past it the movie's
    // scripts are stopped for good with a logged error. It catches what the
    // instruction count does not see, such as many large library calls;
    // time the thread spends waiting for a busy machine does not count.
    double processorSeconds = 0.5;
};

// The export images of the movie files a loader has loaded, shared by every
// live definition of the same file: an image the host puts into one load of
// a file (a texture it draws into) shows in every other load of it, such as
// the same movie loaded into a clip of another. Entries go with the last
// definition holding them. Safe to use from several threads.
class SharedExports {
public:
    // The live resource of the file's export; null when none.
    std::shared_ptr<ImageResource> Find(const std::string& path, std::string_view name);
    void Add(const std::string& path, std::string_view name, const std::shared_ptr<ImageResource>& resource);

private:
    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<ImageResource>, std::less<>> resources_;
};

// Everything a loader hands its definitions and instances. Null members use
// the kit's defaults (C heap, host files, plain URLs, standard error log).
struct LoaderStates {
    Allocator* allocator = nullptr;
    FileOpener* fileOpener = nullptr;
    UrlBuilder* urlBuilder = nullptr;
    Translator* translator = nullptr;
    Log* log = nullptr;
    FsCommandHandler* fsCommandHandler = nullptr;
    SoundRenderer* soundRenderer = nullptr;
    ImageCreator* imageCreator = nullptr;
    std::vector<ImageFileHandler*> imageHandlers;
    ScriptLimits scriptLimits;
    // Made by the loader when not given.
    std::shared_ptr<SharedExports> sharedExports;
};

class MovieDef final : public RefCounted {
public:
    const MovieDesc& Desc() const { return desc_; }
    const std::string& GetFileURL() const { return path_; }
    const std::string& Folder() const { return folder_; }  // with trailing '/', or empty
    const ExportDesc* GetExportedImage(std::string_view name) const;  // null when absent
    // The image resource of an export: its file's image when it names one
    // (loaded with the definition), else an empty resource the host fills
    // with a texture; the texture matrix scales the export's base size to
    // the image. Null when there is no such export.
    std::shared_ptr<ImageResource> GetImageResource(std::string_view name) const;
    // A new instance (the caller holds the only reference); null when its
    // script state cannot be made. advanceNow runs the first frame at once.
    Ref<Movie> CreateInstance(const MemoryParams& params = {}, bool advanceNow = false) const;

private:
    friend class Loader;
    friend class Movie;
    MovieDef() = default;
    void LoadExports();
    MovieDesc desc_;
    std::string path_, folder_;
    std::shared_ptr<const LoaderStates> states_;
    std::vector<std::pair<std::string, std::shared_ptr<ImageResource>>> images_;
};

class Loader {
public:
    explicit Loader(LoaderStates states = {});
    const LoaderStates& States() const { return *states_; }
    // Loads and checks a movie file, blocking; null (with a logged reason)
    // on failure. Safe to call from several threads at once.
    Ref<MovieDef> CreateMovieDef(const std::string& path);
    Ref<MovieDef> CreateMovieDefFromBytes(std::string_view bytes, const std::string& path,
                                          std::string* outError = nullptr);

private:
    std::shared_ptr<const LoaderStates> states_;
    std::mutex mutex_;
};

struct Viewport {
    int32_t bufferWidth = 0, bufferHeight = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t scissorLeft = 0, scissorTop = 0, scissorWidth = 0, scissorHeight = 0;  // 0 size = none
    uint32_t flags = 0;  // bit 0: drawn into a render texture (y flipped)
    float scale = 1.0f;
    float aspectRatio = 1.0f;
};
inline constexpr uint32_t kViewportRenderTexture = 1;

enum class HitTestType : uint8_t { Bounds, Shapes, ShapesNoInvisible };

struct InputEvent {
    enum class Kind : uint8_t { MouseMove = 1, MouseDown = 2, MouseUp = 3, Tap = 4 };
    Kind kind = Kind::MouseMove;
    float x = 0, y = 0;  // viewport pixels
    uint32_t mouseIndex = 0;
};

// One flattened, captured draw: corners in viewport pixels.
struct DrawItem {
    NodeType type = NodeType::Rect;
    QuadVertex corners[4];
    uint32_t argb = 0xFFFFFFFF;
    std::string text, font, image;
    std::shared_ptr<const ImageResource> imageResource;  // null: a plain fill
    float fontSize = 12;
    TextAlign align = TextAlign::Left;
};
struct DisplayList {
    RenderFrame frame;
    Viewport viewport;
    std::vector<DrawItem> items;
};

class Movie final : public RefCounted {
public:
    ~Movie() override;

    const MovieDef& Def() const { return *def_; }
    Log& GetLog() const;
    const LoaderStates& States() const { return *states_; }

    // Kit operations used by the engine.
    void SetVisible(bool v) { visible_ = v; }
    bool GetVisible() const { return visible_; }
    void SetViewport(const Viewport& v) { viewport_ = v; }
    const Viewport& GetViewport() const { return viewport_; }
    void SetEdgeAntiAliasing(bool on) { edgeAA_ = on; }
    bool EdgeAntiAliasing() const { return edgeAA_; }
    void SetBackgroundAlpha(float a) { backgroundAlpha_ = a; }
    float GetBackgroundAlpha() const { return backgroundAlpha_; }
    void SetMouseCursorCount(uint32_t n) { mouseCursors_ = n; }
    uint32_t GetMouseCursorCount() const { return mouseCursors_; }
    void SetControllerCount(uint32_t n) { controllers_ = n; }
    uint32_t GetControllerCount() const { return controllers_; }
    void SetInputEnabled(bool on) { inputEnabled_ = on; }
    bool InputEnabled() const { return inputEnabled_; }

    // Runs due frames: the first call runs the first frame; later calls add
    // dt (seconds) and run the frames now due, at most max(catchUp, 1) (the
    // rest are dropped). Hidden movies advance too. capture snapshots the
    // display list afterwards. Answers the seconds until the next frame.
    float Advance(float dt, uint32_t catchUp = 2, bool capture = true);
    void Capture();
    const DisplayList& GetDisplayHandle() const { return captured_; }
    // Draws the last capture.
    void Display(RenderBackend& backend) const;

    // True when the event reached an object that takes input.
    bool HandleEvent(const InputEvent& event);
    // True while the finger last pressed on this movie is held by an object
    // that hands it on ("touchThrough" on it or on a parent).
    bool PressGoesThrough() const;
    // Non-zero when the point (viewport pixels) is on a shape of this movie.
    int32_t HitTest(float x, float y, HitTestType type) const;

    // Objects. CreateObject knows "Object", "Array" and "MovieClipLoader";
    // any other class name makes a plain object carrying that name.
    Value CreateObject(std::string_view className = "Object");
    Value CreateArray();
    // The handler is borrowed; it must outlive every copy of the function.
    Value CreateFunction(FunctionHandler* handler, void* userData = nullptr);
    // A new empty clip named `name` on top of parent's children.
    Value CreateClip(DisplayObject& parent, std::string_view name);

    // Paths are dotted member names from _root ("mc.codeobj"); "_root." and
    // "_global." prefixes are understood. A sticky variable is set again
    // whenever its path appears anew (after a load replaces a clip).
    bool SetVariable(std::string_view path, const Value& v, bool sticky = false);
    bool GetVariable(std::string_view path, Value* out) const;  // true when it exists
    // "a.b.Fn": calls Fn on a.b; false when there is no such function.
    bool Invoke(std::string_view path, std::span<const Value> args = {}, Value* outResult = nullptr);
    bool Invoke(const Value& object, std::string_view name, std::span<const Value> args = {},
                Value* outResult = nullptr);

    DisplayObject& Root() const { return *root_; }
    Object& Global() const { return *global_; }
    uint64_t FramesRun() const { return framesRun_; }
    double Time() const { return time_; }
    // Converts viewport pixels to stage coordinates.
    void ViewportToStage(float x, float y, double* outX, double* outY) const;

    // Memory: script bytes plus the bytes the movie's objects count.
    size_t MemoryInUse() const;
    size_t ObjectBytes() const { return objectBytes_; }
    size_t MemoryLimit() const { return memoryLimit_; }
    // True when `more` bytes still fit under the limit. What scripts make is
    // refused past it; what the host makes is counted but never refused.
    bool HasMemoryFor(size_t more) const;
    // Frees objects that only cycles among themselves keep alive (objects
    // held from outside the movie's objects, by the host, scripts or the
    // movie, stay with all they reach). Advance calls it when the objects
    // have grown; never call it from inside a script or handler.
    void CollectCycles();
    // True once the scripts ran past the time bound and were stopped.
    bool ScriptsStopped() const;
    // Instructions and library steps the scripts ran so far, as counted
    // against their budgets.
    uint64_t ScriptStepsRun() const;

    // Used by the script layer and the kit's built-in functions.
    ScriptHost* Script() const { return script_.Get(); }
    void AddObjectBytes(std::ptrdiff_t delta) { objectBytes_ = static_cast<size_t>(static_cast<std::ptrdiff_t>(objectBytes_) + delta); }
    void Trace(LogLevel level, std::string_view text) const;
    int32_t AddInterval(const Value& function, double seconds, std::vector<Value> args);
    bool ClearInterval(int32_t id);
    bool LoadClip(const Value& loader, std::string_view url, const Value& target);
    Ref<DisplayObject> BuildNode(const NodeDesc& node, const Ref<MovieDef>& def);
    Value FromLiteral(const LiteralValue& literal);
    void RegisterObject(Object* o) { live_.insert(o); }
    // Values a dying object held: released one at a time here rather than
    // inside its destructor, so a long chain of objects (a list a script
    // built) is freed without recursing once per link.
    void Bury(std::vector<Value>&& values);
    void UnregisterObject(Object* o) { live_.erase(o); }
    Value BuiltinMethod(std::string_view name, Object::Kind kind) const;  // undefined when none
    // A "TXT_" key through the translator; any other text unchanged.
    std::string TranslateText(const std::string& text) const;
    // The definition whose library and folder serve this clip's content.
    const MovieDef& DefFor(const DisplayObject& node) const;

private:
    friend class MovieDef;
    Movie() = default;
    bool Initialise(const MovieDef& def, const MemoryParams& params);
    void RunFrame();
    void ProcessLoads();
    void RunTimers();
    void RunFirstFrames(DisplayObject& node);
    void StepFrames(DisplayObject& node);
    void CollectEnterFrame(DisplayObject& node, std::vector<Ref<DisplayObject>>& out);
    void ApplySticky();
    DisplayObject* HitShape(double sx, double sy, HitTestType type) const;
    void CaptureNode(const DisplayObject& node, const Matrix2D& parent, double alpha);
    std::shared_ptr<const ImageResource> ImageFor(const DisplayObject& node);
    uint32_t TextureFor(const ImageResource& r, RenderBackend& backend) const;
    bool CallHandler(DisplayObject* node, const char* name, std::span<const Value> args = {});

    Ref<MovieDef> def_;
    std::shared_ptr<const LoaderStates> states_;
    Ref<ScriptHost> script_;
    Ref<DisplayObject> root_;
    Ref<Object> global_;
    std::unordered_set<Object*> live_;
    size_t objectBytes_ = 0, memoryLimit_ = 0, collectAt_ = 0;
    int32_t advancing_ = 0;
    std::vector<Object*> gcObjects_, gcWork_;
    std::vector<Value> graveyard_;
    bool draining_ = false;
    std::map<std::string, Value, std::less<>> builtins_;
    std::vector<std::pair<std::string, Value>> sticky_;

    struct Interval {
        int32_t id;
        Value function;
        std::vector<Value> args;
        double period, next;
        size_t bytes;  // counted against the movie's memory
    };
    std::vector<Interval> intervals_;
    int32_t nextInterval_ = 1;

    struct PendingLoad {
        Value loader;
        std::string url;
        Ref<DisplayObject> target;
    };
    std::vector<PendingLoad> pendingLoads_;
    std::vector<PendingLoad> awaitingInit_;
    std::vector<Ref<DisplayObject>> entering_;
    std::vector<Ref<DisplayObject>> firstFrameWalk_;  // RunFirstFrames' copies of child lists

    bool visible_ = true, edgeAA_ = true, inputEnabled_ = true, started_ = false;
    float backgroundAlpha_ = 1.0f;
    uint32_t mouseCursors_ = 1, controllers_ = 1;
    Viewport viewport_;
    DisplayList captured_;
    size_t capturedCount_ = 0;  // items Capture has written this frame
    double accumulator_ = 0, time_ = 0;
    uint64_t framesRun_ = 0;
    Ref<DisplayObject> pressed_;
    // Decoded "src" images by folder and name (null: the load failed).
    std::map<std::string, std::shared_ptr<const ImageResource>> images_;
};

}  // namespace platform::flashui
