/*
 * Wraps the UI kit's movie definitions and playing instances, and routes script calls to native
 * callbacks. A loader must be set before TavScaleform::Create, and TavScaleformMovie::Create then
 * makes instances from the loaded definition. Both kinds are kept in module-wide lists; the
 * instance list lets a function handler find the wrapper of the kit movie that called it. Loads
 * away from the registered device thread hold the graphics critical section and reset the device
 * caches on both sides.
 */
#include "TavScaleform.h"

#include "TavAssert.h"
#include "TavGraphicsDevice.h"
#include "TavString.h"
#include "TavTexture.h"

#include <thread>

using namespace platform::flashui;

namespace {

// Borrowed, not owned. Create stops fatally while it is null, whereas a null g_backend is an
// accepted state.
Loader* g_loader = nullptr;
RenderBackend* g_backend = nullptr;
std::thread::id g_deviceThread;
// Needed beside the id: until a device thread is registered, every thread is treated as being it,
// and loads take no lock.
bool g_deviceThreadSet = false;
int32_t g_screenWidth = 0;
int32_t g_screenHeight = 0;

TavLinkedList<TavScaleform>& Definitions()
{
    static TavLinkedList<TavScaleform> list;
    return list;
}

TavLinkedList<TavScaleformMovie>& Instances()
{
    static TavLinkedList<TavScaleformMovie> list;
    return list;
}

bool OnDeviceThread()
{
    return !g_deviceThreadSet || std::this_thread::get_id() == g_deviceThread;
}

// GL state may have been changed behind the device's caches (or the caches
// may be about to be relied on by another thread): forget them and the
// bound buffers inside a render block.
void ResetDeviceCaches()
{
    // The cache and buffer calls are made inside a render block, so the begin and end must stay
    // paired around them.
    TavGraphicsDevice::BeginRenderBlock();
    TavGraphicsDevice::InvalidateStateCache();
    TavGraphicsDevice::UnbindBuffers();
    TavGraphicsDevice::EndRenderBlock();
}

} // namespace

void TavScaleform::SetLoader(Loader* loader)
{
    g_loader = loader;
}

Loader* TavScaleform::GetLoader()
{
    return g_loader;
}

void TavScaleform::SetRenderBackend(RenderBackend* backend)
{
    g_backend = backend;
}

RenderBackend* TavScaleform::GetRenderBackend()
{
    return g_backend;
}

void TavScaleform::SetDeviceThread()
{
    g_deviceThread = std::this_thread::get_id();
    g_deviceThreadSet = true;
}

const TavLinkedList<TavScaleform>& TavScaleform::GetList()
{
    return Definitions();
}

const std::string& TavScaleform::GetFileURL() const
{
    return m_definition->GetFileURL();
}

TavScaleform* TavScaleform::Create(const char* fileName)
{
    // Null becomes an empty string, so the fatal messages below can print it.
    const char* name = fileName ? fileName : "";
    if (!g_loader)
        TAV_FATAL("UI movie \"%s\": the UI kit is not started", name);
    TavScaleform* definition = new TavScaleform();
    const bool offThread = !OnDeviceThread();
    if (offThread) {
        // The lock comes first, so the caches are reset only once this thread owns the device.
        TavGraphicsDevice::EnterCriticalSection();
        ResetDeviceCaches();
    }
    // Top-level files go through the URL builder as the kit's own loads do
    // (".swf" names find their ".gfx" file).
    std::string path = name;
    // Without a URL builder the name is used unchanged. If the builder refuses it, the emptied
    // path skips the load and the failure is reported further down.
    if (UrlBuilder* urls = g_loader->States().urlBuilder) {
        UrlLocation location;
        location.fileName = name;
        if (!urls->BuildURL(location, &path))
            path.clear();
    }
    if (!path.empty())
        definition->m_definition = g_loader->CreateMovieDef(path);
    if (offThread) {
        // Reset again while the lock is still held, so the device thread does not go on with
        // cached state from before this load.
        ResetDeviceCaches();
        TavGraphicsDevice::LeaveCriticalSection();
    }
    // Checked after the lock has been left, so the fatal stop is not raised while holding it. Only
    // loaded definitions reach the list.
    if (!definition->m_definition)
        TAV_FATAL("UI movie \"%s\" could not be loaded", name);
    Definitions().Append(&definition->m_node);
    return definition;
}

void TavScaleform::Destroy(TavScaleform* definition)
{
    delete definition;  // the node unlinks itself, the reference goes
}

int32_t TavScaleform::ReplaceImageWithTexture(TavScaleform* definition, const char* imageName, TavTexture* texture)
{
    // The texture's width and height become divisors below, so zero and negative sizes are turned
    // away here.
    if (!definition || !imageName || !texture || texture->width <= 0 || texture->height <= 0)
        return 0;
    const std::shared_ptr<ImageResource> resource = definition->m_definition->GetImageResource(imageName);
    if (!resource)
        return 0;
    TavGraphicsDevice::BeginRenderBlock();
    Substitution* base = nullptr;
    for (Substitution& s : definition->m_substitutions)
        if (s.imageName == imageName)
            base = &s;
    if (!base) {
        // Only the first replacement records the export's own size and scale,
        // so every later texture is scaled against the export, not against
        // the previous texture.
        Substitution s;
        s.imageName = imageName;
        s.baseWidth = static_cast<uint32_t>(resource->width);
        s.baseHeight = static_cast<uint32_t>(resource->height);
        s.baseScaleX = static_cast<float>(resource->textureMatrix.a);
        s.baseScaleY = static_cast<float>(resource->textureMatrix.d);
        definition->m_substitutions.push_back(std::move(s));
        // Taken after push_back, which may move the vector's storage. The pointer is used only
        // within this call.
        base = &definition->m_substitutions.back();
    }
    Matrix2D m;
    // The scale shrinks as the texture grows, so the image keeps its size on screen: an export 256
    // wide at scale 1 replaced by a texture 512 wide gets 1 * 256 / 512 = 0.5.
    m.a = static_cast<double>(base->baseScaleX) * base->baseWidth / texture->width;
    m.d = static_cast<double>(base->baseScaleY) * base->baseHeight / texture->height;
    resource->image.reset();
    resource->textureMatrix = m;
    // With a backend, the resource holds the backend's handle for the texture; without one it
    // holds the texture's own name, and the null textureBackend marks that case.
    if (g_backend) {
        resource->texture = g_backend->WrapTexture(texture->name, texture->width, texture->height);
        resource->textureBackend = g_backend;
    } else {
        resource->texture = texture->name;
        resource->textureBackend = nullptr;
    }
    TavGraphicsDevice::EndRenderBlock();
    return 1;
}

void TavScaleform::GetStringFromValue(TavStringT& out, const Value& value)
{
    // Strings are taken as they are and other types are converted. The text is then appended with
    // an explicit length instead of relying on a terminator.
    const std::string text = value.IsString() ? value.GetString() : value.ToString();
    out.Clear();
    out.AppendBytes(text.data(), static_cast<uint32_t>(text.size()));
}

// ---- instances ---------------------------------------------------------------

class TavScaleformMovie::FunctionHandler final : public platform::flashui::FunctionHandler {
public:
    explicit FunctionHandler(TavScaleformCallback callback) : m_callback(callback) {}
    FunctionHandler(TavScaleformContextCallback callback, void* context)
        : m_contextCallback(callback), m_context(context)
    {
    }
    void Call(Value* outResult, Movie* movie, const Value& self, const Value* args, uint32_t argCount) override
    {
        // The kit knows only its own movie, so the wrapper is looked up on each call. If no listed
        // instance owns it, the call is dropped and the result stays untouched.
        TavScaleformMovie* owner = TavScaleformMovie::FindByKitMovie(movie);
        if (!owner)
            return;
        // A constructor sets one kind of callback and leaves the other null. After Forget a
        // context handler has neither, and the call falls through without effect.
        if (m_callback)
            m_callback(owner, outResult, movie, self, args, argCount);
        else if (m_contextCallback)
            m_contextCallback(m_context, owner, outResult, movie, self, args, argCount);
    }
    bool CallsInto(const void* context) const { return m_contextCallback && m_context == context; }
    // The object behind the context is going: this handler stays (the kit's
    // function value points at it) but calls nothing.
    void Forget()
    {
        m_contextCallback = nullptr;
        m_context = nullptr;
    }
    // Links the handler into its movie's list, through which the movie deletes it.
    TavLinkedListNode<FunctionHandler> node{this};

private:
    TavScaleformCallback m_callback = nullptr;
    TavScaleformContextCallback m_contextCallback = nullptr;
    void* m_context = nullptr;
};

const TavLinkedList<TavScaleformMovie>& TavScaleformMovie::GetList()
{
    return Instances();
}

void TavScaleformMovie::SetScreenSize(int32_t width, int32_t height)
{
    g_screenWidth = width;
    g_screenHeight = height;
}

Viewport TavScaleformMovie::FullScreenViewport()
{
    int32_t width = g_screenWidth;
    int32_t height = g_screenHeight;
    // One missing dimension replaces both, so the size never mixes the set screen size with the
    // device's.
    if (width <= 0 || height <= 0) {
        width = TavGraphicsDevice::GetScreenWidth();
        height = TavGraphicsDevice::GetScreenHeight();
    }
    Viewport v;
    v.bufferWidth = v.width = width;
    v.bufferHeight = v.height = height;
    v.flags = 0;
    v.scale = 1.0f;
    v.aspectRatio = 1.0f;
    return v;
}

TavScaleformMovie* TavScaleformMovie::Create(TavScaleform* definition, uint8_t advanceNow)
{
    TAV_ASSERT(definition, "a movie needs a definition");
    MemoryParams params;
    params.heapGranularity = 8192;
    params.heapLimitMultiplier = 0.25f;
    Ref<Movie> kitMovie = definition->GetDefinition()->CreateInstance(params, false);
    if (!kitMovie)
        TAV_FATAL("UI movie \"%s\": no instance could be made", definition->GetFileURL().c_str());
    TavScaleformMovie* movie = new TavScaleformMovie();
    movie->m_movie = kitMovie;
    kitMovie->SetViewport(FullScreenViewport());
    kitMovie->SetEdgeAntiAliasing(false);
    // Alpha 0 leaves the movie's background undrawn, so whatever was rendered before it shows
    // through.
    kitMovie->SetBackgroundAlpha(0.0f);
    kitMovie->SetMouseCursorCount(1);
    kitMovie->SetControllerCount(1);
    if (advanceNow == 1)
        kitMovie->Advance(0.0f, 0, true);
    // Read after the optional advance, because a first-frame script may have changed the
    // visibility.
    movie->m_visible = kitMovie->GetVisible() ? 1 : 0;
    Instances().Append(&movie->m_node);
    return movie;
}

TavScaleformMovie::~TavScaleformMovie()
{
    // The kit's function values point at the handlers: the movie goes first.
    m_movie = Ref<Movie>();
    while (auto* n = m_handlers.GetHead()) {
        // The node sits inside the handler, so it is unlinked before the handler and the node with
        // it are deleted.
        FunctionHandler* handler = n->item;
        m_handlers.Remove(n);
        delete handler;
    }
}

void TavScaleformMovie::Destroy(TavScaleformMovie* movie)
{
    if (!movie)
        return;
    TavGraphicsLock lock;
    // Done while the pointer is still valid, so no touch record keeps referring to the deleted
    // movie. The lock is held until the function returns, covering the deletion too.
    TavScaleform::ForgetMovieTouches(movie);
    delete movie;
}

TavScaleformMovie* TavScaleformMovie::FindByKitMovie(const Movie* kitMovie)
{
    if (!kitMovie)
        return nullptr;
    for (auto* n = Instances().GetHead(); n; n = n->next)
        if (n->item->m_movie.Get() == kitMovie)
            return n->item;
    return nullptr;
}

void TavScaleformMovie::SetVisible(uint8_t visible)
{
    // Any nonzero value is stored as 1.
    m_visible = visible ? 1 : 0;
    if (m_movie)
        m_movie->SetVisible(m_visible != 0);
}

void TavScaleformMovie::RegisterFunctionAtPath(TavScaleformMovie* movie, const char* path, const char* name,
                                               TavScaleformCallback callback)
{
    Value object;
    // The path must lead to an existing script object. A missing variable or a plain value such as
    // a number is a fatal stop, since nothing could carry the function.
    if (!movie->m_movie->GetVariable(path, &object) || !object.IsManaged())
        TAV_FATAL("UI movie \"%s\": no object at \"%s\" for \"%s\"", movie->m_movie->Def().GetFileURL().c_str(),
                  path, name);
    RegisterFunction(movie, object, name, callback);
}

void TavScaleformMovie::RegisterFunction(TavScaleformMovie* movie, const Value& object, const char* name,
                                         TavScaleformCallback callback)
{
    auto* handler = new FunctionHandler(callback);
    const Value function = movie->m_movie->CreateFunction(handler);
    if (!object.SetMember(name, function)) {
        delete handler;
        TAV_FATAL("UI movie \"%s\": the object refuses the function \"%s\"",
                  movie->m_movie->Def().GetFileURL().c_str(), name);
    }
    // The handler joins the list only after the object has accepted the function; from then on the
    // movie owns it.
    movie->m_handlers.Append(&handler->node);
}

void TavScaleformMovie::RegisterFunction(TavScaleformMovie* movie, const Value& object, const char* name,
                                         TavScaleformContextCallback callback, void* context)
{
    // The context is borrowed. Whoever owns it has to call UnregisterContext before it goes, or
    // the handler would pass on a dangling pointer.
    TAV_ASSERT(callback && context, "a bound function needs its callback and its object");
    auto* handler = new FunctionHandler(callback, context);
    const Value function = movie->m_movie->CreateFunction(handler);
    if (!object.SetMember(name, function)) {
        delete handler;
        TAV_FATAL("UI movie \"%s\": the object refuses the function \"%s\"", movie->m_movie->Def().GetFileURL().c_str(),
                  name);
    }
    movie->m_handlers.Append(&handler->node);
}

void TavScaleformMovie::UnregisterContext(const void* context)
{
    if (!context)
        return;
    // Visits each handler of each live movie, because one context may be bound to several
    // functions in several movies. Handlers stay linked, so the walk is not disturbed.
    for (auto* m = Instances().GetHead(); m; m = m->next)
        for (auto* h = m->item->m_handlers.GetHead(); h; h = h->next)
            if (h->item->CallsInto(context))
                h->item->Forget();
}
