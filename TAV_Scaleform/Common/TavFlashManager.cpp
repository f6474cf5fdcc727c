/*
 * Runs top-level UI movies from load to destruction over one module-wide state: two movie lists, a
 * definition cache and the listeners. LoadMovie takes a definition from the cache, makes the
 * instance and binds the script bridge before a first frame may run, so scripts find their
 * functions. Script calls return through the Bridge functions, which turn kit values into names
 * and then call the manager or notify listeners. UnloadMovie only moves a movie to a queue, which
 * Update or Deinitialise empties; destruction notifies listeners first and gives up the share in
 * the definition last.
 */
#include "TavFlashManager.h"

#include "TavAssert.h"
#include "TavFile.h"
#include "TavScaleform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace platform::flashui;

namespace {

// A cached definition and the movies using it: names that differ only in
// their extension share one definition, so it goes with its last user.
struct CachedDefinition {
    // Owned by the cache entry: ReleaseMovieDefinition and Deinitialise destroy it.
    // FindMovieDefinition dereferences it without a check, so an entry must not hold null.
    TavScaleform* definition = nullptr;
    // Counts TavFlashManagerMovie objects only. A definition fetched for a clip load or for a
    // screen class stays at 0 until a top-level movie uses it too.
    int32_t users = 0;
};

// The movie lists link nodes that live inside the movies, so a movie can be in one of them at a
// time. Listeners are plain pointers that the manager does not delete.
struct State {
    TavLinkedList<TavFlashManagerMovie> active;
    TavLinkedList<TavFlashManagerMovie> unloadQueue;
    std::vector<CachedDefinition> cache;
    std::vector<TavFlashManagerListener*> listeners;
    // Copies of `listeners` for the frame's walks, kept between frames.
    std::vector<TavFlashManagerListener*> walk;
    bool screenClassCreated = false;
    TavFlashManager::DoInterstitialHook doInterstitial = nullptr;
};

// Built on first use, so it does not depend on the order in which static objects of different
// source files are constructed.
State& S()
{
    static State state;
    return state;
}

// Events carry a pointer to this string, so it has to be an object that outlives each notification
// rather than a temporary.
const TavStringT& RootPath()
{
    static const TavStringT root("_root");
    return root;
}

// ---- notification passes -------------------------------------------------------

// Calls `call` on every listener `interested` picks. Listeners may add or
// remove listeners from a notification: walk a copy.
template <typename Interested, typename Call>
void NotifyWhere(Interested interested, Call call)
{
    const std::vector<TavFlashManagerListener*> listeners = S().listeners;
    for (TavFlashManagerListener* l : listeners)
        if (interested(*l))
            call(*l);
}

// Interest is asked immediately before each listener's own call, so an earlier listener's reaction
// can still change a later one's answer.
template <typename Call>
void NotifyMovie(const TavStringT& name, Call call)
{
    NotifyWhere([&](TavFlashManagerListener& l) { return l.IsMovieOfInterest(name) == 1; }, call);
}

template <typename Call>
void NotifyScreen(const TavStringT& screen, Call call)
{
    NotifyWhere([&](TavFlashManagerListener& l) { return l.IsScreenOfInterest(screen) == 1; }, call);
}

// The two questions are joined in one test, so a listener interested in both the movie and the
// screen is called once, not twice. A null screen skips the second question.
template <typename Call>
void NotifyMovieOrScreen(const TavStringT& name, const TavStringT* screen, Call call)
{
    NotifyWhere(
        [&](TavFlashManagerListener& l) {
            return l.IsMovieOfInterest(name) == 1 || (screen && l.IsScreenOfInterest(*screen) == 1);
        },
        call);
}

// The record borrows the movie's name and instance. The instance is null for a movie without a
// definition, so listeners can receive a null movie here.
TavFlashManagerEvent RootEvent(TavFlashManagerMovie* movie)
{
    TavFlashManagerEvent e;
    e.movie = movie->GetInstance();
    e.movieName = &movie->GetFileName();
    e.clipPath = &RootPath();
    return e;
}

// ---- names ----------------------------------------------------------------------

int32_t ExtensionPosition(const char* name, uint32_t length)
{
    // The whole name is searched for ".swf" before ".gfx" is tried, so "a.gfx.swf" gives 5, not 1.
    // The match need not be at the end of the name.
    for (const char* ext : {".swf", ".gfx"}) {
        // Written as p + 4 <= length because length - 4 would wrap round for an unsigned length
        // below 4; such names simply run no pass and give -1.
        for (uint32_t p = 0; p + 4 <= length; ++p) {
            bool same = true;
            for (uint32_t i = 0; i < 4 && same; ++i) {
                char c = name[p + i];
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
                same = c == ext[i];
            }
            if (same)
                return static_cast<int32_t>(p);
        }
    }
    return -1;
}

// Everything up to and including the last '/' or '\'.
std::string FolderOf(const TavStringT& fileName)
{
    // "Media/UI/Shop/main.gfx" gives "Media/UI/Shop/". The slash is kept so that callers can
    // append a relative name directly, and a name without a folder gives an empty prefix.
    const std::string name = fileName.CStr();
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// URL-decoded and normalised.
TavStringT Resolve(const std::string& text)
{
    TavStringT raw(text.c_str());
    TavStringT decoded;
    TavStringT::URLDecode(raw, decoded);
    // NormalisePath edits a C string in place, so it gets a writable copy; the + 1 brings the
    // terminator along.
    std::vector<char> buffer(decoded.CStr(), decoded.CStr() + decoded.GetLength() + 1);
    TavFile::NormalisePath(buffer.data());
    return TavStringT(buffer.data());
}

// Non-string values are converted to text as well, so a script passing a number still yields a
// name.
TavStringT TextOf(const Value& v)
{
    TavStringT s;
    TavScaleform::GetStringFromValue(s, v);
    return s;
}

// Compares the whole name, letter case and extension included. "menu.swf" and "menu.gfx" are
// therefore two movies here even though they share one cached definition.
TavFlashManagerMovie* ActiveByName(const TavStringT& name)
{
    for (auto* n = S().active.GetHead(); n; n = n->next)
        if (std::strcmp(n->item->GetFileName().CStr(), name.CStr()) == 0)
            return n->item;
    return nullptr;
}

// Searches the active list only: a movie already waiting in the unload queue is not found, and
// callers must handle null.
TavFlashManagerMovie* ActiveByInstance(const TavScaleformMovie* instance)
{
    for (auto* n = S().active.GetHead(); n; n = n->next)
        if (n->item->GetInstance() == instance)
            return n->item;
    return nullptr;
}

void TellScriptToShutDown(TavFlashManagerMovie* movie)
{
    TavScaleformMovie* instance = movie->GetInstance();
    if (!instance)
        return;
    // A movie need not define this object. The shutdown call is made only when the variable exists
    // and refers to a managed script object.
    Value manager;
    if (instance->GetKitMovie()->GetVariable("_root.flashManager", &manager) && manager.IsManaged())
        manager.Invoke("Deinitialise");
}

void DrainUnloadQueue()
{
    // The head is read afresh on each pass because destroying a movie notifies listeners, and one
    // of them may unload another movie. That one joins the queue and is destroyed in this same
    // drain.
    while (auto* n = S().unloadQueue.GetHead()) {
        TavFlashManagerMovie* movie = n->item;
        S().unloadQueue.Remove(n);
        TavFlashManagerMovie::Destroy(movie);
    }
}

// ---- the bridge -----------------------------------------------------------------

void BridgeNothing(TavScaleformMovie*, Value*, Movie*, const Value&, const Value*, uint32_t) {}

// Shared body of the three screen reports; the member pointer picks which notification goes out.
// The name lives on this stack frame, so the event's pointer to it is good only during the pass.
void BridgeScreen(const Value* args, uint32_t count, TavScaleformMovie* caller,
                  void (TavFlashManagerListener::*notify)(TavFlashManagerEvent&))
{
    if (count < 1)
        return;
    const TavStringT screen = TextOf(args[0]);
    TavFlashManagerEvent e;
    e.movie = caller;
    e.screenName = &screen;
    NotifyScreen(screen, [&](TavFlashManagerListener& l) { (l.*notify)(e); });
}

void BridgePreloadScreen(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    BridgeScreen(args, count, caller, &TavFlashManagerListener::OnPreloadScreen);
}

void BridgeScreenLoaded(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    BridgeScreen(args, count, caller, &TavFlashManagerListener::OnScreenLoaded);
}

void BridgeScreenClosed(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    BridgeScreen(args, count, caller, &TavFlashManagerListener::OnScreenClosed);
}

void BridgeLoadMovie(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    // The argument count selects the operation: two arguments load a clip into the calling movie,
    // one argument loads a separate top-level movie.
    if (count == 2) {
        TavFlashManagerMovie* owner = ActiveByInstance(caller);
        if (!owner)
            return;
        const std::string text = TextOf(args[0]).CStr();
        const std::string name =
            text.size() >= 9 && text.compare(0, 8, "file:///") == 0 ? text.substr(8) : FolderOf(owner->GetFileName()) + text;
        const TavStringT resolved = Resolve(name);
        if (!TavFlashManager::IsAllowedMovieName(resolved.CStr())) {
            std::fprintf(stderr, "UI: LoadMovie refused \"%s\": outside the UI folders\n", text.c_str());
            return;
        }
        // Puts the definition in the cache and announces it with the calling movie, before the
        // clip loader starts. The user count stays unchanged, since the clip is no top-level
        // movie.
        TavFlashManager::GetMovieDefinition(resolved, caller);
        const Value callArgs[2] = {args[0], args[1]};
        owner->GetLoader().Invoke("loadClip", callArgs);
        return;
    }
    if (count == 1) {
        // This form uses the name without prepending the caller's folder.
        const TavStringT name = TextOf(args[0]);
        if (!TavFlashManager::IsAllowedMovieName(name.CStr())) {
            std::fprintf(stderr, "UI: LoadMovie refused \"%s\": outside the UI folders\n", name.CStr());
            return;
        }
        TavFlashManager::ActivateMovie(TavFlashManager::LoadMovie(name, 1));
    }
}

// One body serves activate, deactivate and unload, with the action fixed at compile time. Names
// that match no active movie are ignored.
template <void (*Action)(TavFlashManagerMovie*)>
void BridgeByName(TavScaleformMovie*, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    if (count < 1)
        return;
    if (TavFlashManagerMovie* movie = ActiveByName(TextOf(args[0])))
        Action(movie);
}

// The clip's "_name" and its "_url" resolved; false when either is missing.
bool ClipNames(const Value& clip, TavStringT* outName, TavStringT* outUrl)
{
    Value name, url;
    if (!clip.GetMember("_name", &name) || !clip.GetMember("_url", &url))
        return false;
    // The outputs are written only after both members were found, so a false result leaves them
    // untouched. The URL is resolved to bring it into the same form as the other names listeners
    // are asked about.
    TavScaleform::GetStringFromValue(*outName, name);
    *outUrl = Resolve(TextOf(url).CStr());
    return true;
}

bool ScreenArgument(const Value* args, uint32_t count, TavStringT* outScreen)
{
    // A missing, undefined or empty second argument all count as no screen, which callers pass on
    // as a null screenName.
    if (count < 2 || args[1].IsUndefined())
        return false;
    *outScreen = TextOf(args[1]);
    return outScreen->GetLength() > 0;
}

void BridgeLoadConfirmation(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    TavStringT clipName, url, screen;
    if (count < 1 || !ClipNames(args[0], &clipName, &url))
        return;
    const bool hasScreen = ScreenArgument(args, count, &screen);
    TavFlashManagerEvent e;
    e.movie = caller;
    e.movieName = &url;
    e.clipPath = &clipName;
    e.screenName = hasScreen ? &screen : nullptr;
    e.value = args[0];
    // Each listener gets loaded and then activated before the next listener hears of either.
    NotifyMovieOrScreen(url, e.screenName, [&](TavFlashManagerListener& l) {
        l.OnMovieLoaded(e);
        l.OnMovieActivated(e);
    });
}

void BridgeSWFDeactivated(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    TavStringT clipName, url, screen;
    if (count < 1 || !ClipNames(args[0], &clipName, &url))
        return;
    const bool hasScreen = ScreenArgument(args, count, &screen);
    TavFlashManagerEvent e;
    e.movie = caller;
    e.movieName = &url;
    e.clipPath = &clipName;
    e.screenName = hasScreen ? &screen : nullptr;
    NotifyMovieOrScreen(url, e.screenName, [&](TavFlashManagerListener& l) { l.OnMovieDeactivated(e); });
}

void BridgeSWFRemoved(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args, uint32_t count)
{
    if (count < 1)
        return;
    TavFlashManagerMovie* owner = ActiveByInstance(caller);
    const std::string folder = owner ? FolderOf(owner->GetFileName()) : std::string();
    const TavStringT name = Resolve(folder + TextOf(args[0]).CStr());
    // A miss returns the cache's count, which the range check below turns into a null definition.
    // Listeners of OnMovieUnloaded must therefore accept null. Nothing is released here, as clips
    // are not counted as users.
    const uint32_t at = TavFlashManager::FindMovieDefinition(name);
    TavScaleform* definition = at < S().cache.size() ? S().cache[at].definition : nullptr;
    TavFlashManagerEvent e;
    e.movie = caller;
    e.movieName = &name;
    NotifyMovie(name, [&](TavFlashManagerListener& l) { l.OnMovieUnloaded(e, definition); });
}

void BridgeDoInterstitial(TavScaleformMovie* caller, Value* result, Movie*, const Value&, const Value* args,
                          uint32_t count)
{
    // On any failed condition the result is left as the kit handed it over; false is written only
    // after the hook has run.
    if (!S().doInterstitial || count != 2 || !result || args[0].IsUndefined() || args[1].IsUndefined())
        return;
    S().doInterstitial(caller, TextOf(args[0]), TextOf(args[1]));
    *result = Value(false);
}

void BridgeScreenClassCreated(TavScaleformMovie* caller, Value*, Movie*, const Value&, const Value* args,
                              uint32_t count)
{
    if (count < 1)
        return;
    TavFlashManagerMovie* owner = ActiveByInstance(caller);
    // The class name is recorded even if preloading has since been switched off; only the m_movies
    // part below depends on the current setting.
    Value name;
    if (owner && args[0].GetMember("m_name", &name))
        TavFlashManagerMovie::AddScreenClass(owner, TextOf(name));
    Value movies;
    if (!S().screenClassCreated || !args[0].GetMember("m_movies", &movies))
        return;
    const std::string folder = owner ? FolderOf(owner->GetFileName()) : std::string();
    const uint32_t size = movies.GetArraySize();
    for (uint32_t i = 0; i < size; ++i) {
        Value element;
        movies.GetElement(i, &element);
        const TavStringT path = Resolve(folder + TextOf(element).CStr());
        // Fetching is enough to preload: the new entry has no users, and it survives because
        // ReleaseMovieDefinition keeps entries while this setting is on.
        TavFlashManager::GetMovieDefinition(path, nullptr);
    }
}

void ActivateAction(TavFlashManagerMovie* m) { TavFlashManager::ActivateMovie(m); }
void DeactivateAction(TavFlashManagerMovie* m) { TavFlashManager::DeactivateMovie(m); }
void UnloadAction(TavFlashManagerMovie* m) { TavFlashManager::UnloadMovie(m); }

// Needs a movie with an instance. The bridge must be in place before the movie first advances,
// because first-frame scripts may already call it.
void Bind(TavFlashManagerMovie* movie, Value* ioLoader)
{
    TavScaleformMovie* instance = movie->GetInstance();
    Movie& kit = *instance->GetKitMovie();
    *ioLoader = kit.CreateObject("MovieClipLoader");
    const Value bridge = kit.CreateObject("Object");
    kit.SetVariable("_root.flashMan", bridge, true);
    const Value listenerArgs[1] = {bridge};
    // As a listener of the clip loader, the bridge receives the loader's own events, which is why
    // onLoadProgress is registered among the functions below.
    ioLoader->Invoke("addListener", listenerArgs);
    bridge.SetMember("clipLoader", *ioLoader);

    // Scripts look these functions up by the exact strings, so changing a spelling here breaks the
    // movies that call it.
    TavScaleformMovie::RegisterFunction(instance, bridge, "PreloadScreen", BridgePreloadScreen);
    TavScaleformMovie::RegisterFunction(instance, bridge, "LoadMovie", BridgeLoadMovie);
    TavScaleformMovie::RegisterFunction(instance, bridge, "ActivateMovie", BridgeByName<ActivateAction>);
    TavScaleformMovie::RegisterFunction(instance, bridge, "DeactivateMovie", BridgeByName<DeactivateAction>);
    TavScaleformMovie::RegisterFunction(instance, bridge, "UnloadMovie", BridgeByName<UnloadAction>);
    TavScaleformMovie::RegisterFunction(instance, bridge, "DebugMessage", BridgeNothing);
    TavScaleformMovie::RegisterFunction(instance, bridge, "PrintHeirarchy", BridgeNothing);
    TavScaleformMovie::RegisterFunctionAtPath(instance, "_root", "PrintHeirarchy", BridgeNothing);
    TavScaleformMovie::RegisterFunction(instance, bridge, "onLoadProgress", BridgeNothing);
    TavScaleformMovie::RegisterFunction(instance, bridge, "LoadConfirmation", BridgeLoadConfirmation);
    TavScaleformMovie::RegisterFunction(instance, bridge, "SWFDeactivated", BridgeSWFDeactivated);
    TavScaleformMovie::RegisterFunction(instance, bridge, "SWFRemoved", BridgeSWFRemoved);
    TavScaleformMovie::RegisterFunction(instance, bridge, "ScreenClosed", BridgeScreenClosed);
    TavScaleformMovie::RegisterFunction(instance, bridge, "ScreenLoaded", BridgeScreenLoaded);
    TavScaleformMovie::RegisterFunction(instance, bridge, "DoInterstitial", BridgeDoInterstitial);
    // Read once for each movie: switching the setting on later does not add the function to movies
    // that are already bound.
    if (S().screenClassCreated)
        TavScaleformMovie::RegisterFunction(instance, bridge, "ScreenClassCreated", BridgeScreenClassCreated);
}

} // namespace

// A friend of the movie: the manager fills what it binds.
struct TavFlashManagerAccess {
    static Value& Loader(TavFlashManagerMovie* m) { return m->m_loader; }
    static void ClearInstance(TavFlashManagerMovie* m) { m->m_instance = nullptr; }
};

// ---- movies ---------------------------------------------------------------------

TavFlashManagerMovie* TavFlashManagerMovie::Create(const TavStringT& fileName)
{
    auto* movie = new TavFlashManagerMovie();
    TavStringT::URLDecode(fileName, movie->m_fileName);
    return movie;
}

void TavFlashManagerMovie::Destroy(TavFlashManagerMovie* movie)
{
    delete movie;
}

void TavFlashManagerMovie::LoadDefinition(TavFlashManagerMovie* movie)
{
    if (movie->m_fileName.GetLength() == 0)
        return;
    movie->m_definition = TavFlashManager::GetMovieDefinition(movie->m_fileName, nullptr);
    // Counting happens here and not in GetMovieDefinition, which also serves clip loads and
    // preloads that hold no share.
    for (CachedDefinition& c : S().cache)
        if (c.definition == movie->m_definition)
            ++c.users;
}

void TavFlashManagerMovie::CreateInstance(TavFlashManagerMovie* movie)
{
    // The 0 asks for no advance during creation, so no script runs before LoadMovie has bound the
    // bridge.
    if (movie->m_definition)
        movie->m_instance = TavScaleformMovie::Create(movie->m_definition, 0);
    if (movie->m_instance)
        movie->m_instance->SetVisible(1);
}

void TavFlashManagerMovie::AddScreenClass(TavFlashManagerMovie* movie, const TavStringT& name)
{
    for (const TavStringT& s : movie->m_screenClasses)
        if (std::strcmp(s.CStr(), name.CStr()) == 0)
            return;
    movie->m_screenClasses.push_back(name);
}

TavFlashManagerMovie::~TavFlashManagerMovie()
{
    // The order matters. The loader is an object of the kit movie and is let go first; the
    // instance goes next, and its unload notification still passes the definition; only then is
    // the definition released.
    m_loader = Value();
    if (m_instance)
        TavFlashManager::DestroyMovieInstance(this);
    m_instance = nullptr;
    if (m_definition)
        TavFlashManager::ReleaseMovieDefinition(m_definition);
    m_definition = nullptr;
    // The node leaves its list as it goes.
}

// ---- the manager ----------------------------------------------------------------

namespace TavFlashManager {

TavFlashManagerMovie* LoadMovie(const TavStringT& fileName, int32_t mode)
{
    // An existing movie is returned as it is: no second announcement, no advance and no change of
    // visibility.
    if (TavFlashManagerMovie* existing = ActiveByName(fileName))
        return existing;
    TavFlashManagerMovie* movie = TavFlashManagerMovie::Create(fileName);
    TavFlashManagerMovie::LoadDefinition(movie);
    TavFlashManagerMovie::CreateInstance(movie);
    if (movie->GetInstance()) {
        Bind(movie, &TavFlashManagerAccess::Loader(movie));
        if (mode == 1)
            movie->GetInstance()->GetKitMovie()->Advance(0.0f, 2, true);
    }
    // Appended before the announcement, so a listener that looks at the active movies already
    // finds this one.
    S().active.Append(&movie->m_node);
    NotifyMovieLoaded(movie);
    return movie;
}

void ActivateMovie(TavFlashManagerMovie* movie)
{
    if (!movie)
        return;
    if (movie->GetInstance())
        movie->GetInstance()->SetVisible(1);
    // One event object serves the whole pass and is passed by reference, so a change made by one
    // listener is seen by the next.
    TavFlashManagerEvent e = RootEvent(movie);
    NotifyMovie(movie->GetFileName(), [&](TavFlashManagerListener& l) { l.OnMovieActivated(e); });
}

void DeactivateMovie(TavFlashManagerMovie* movie)
{
    if (!movie)
        return;
    if (movie->GetInstance())
        movie->GetInstance()->SetVisible(0);
    TavFlashManagerEvent e = RootEvent(movie);
    NotifyMovie(movie->GetFileName(), [&](TavFlashManagerListener& l) { l.OnMovieDeactivated(e); });
}

void UnloadMovie(TavFlashManagerMovie* movie)
{
    // A second unload of a queued movie does nothing, which avoids repeating the notifications and
    // appending a node that is already linked.
    if (!movie || movie->m_node.list == &S().unloadQueue)
        return;
    // Listeners hear of the deactivation while the movie is still in its old list and its script
    // has not yet been told to shut down.
    DeactivateMovie(movie);
    TellScriptToShutDown(movie);
    if (movie->m_node.list)
        movie->m_node.list->Remove(&movie->m_node);
    S().unloadQueue.Append(&movie->m_node);
}

int32_t AddListener(TavFlashManagerListener* listener)
{
    auto& l = S().listeners;
    if (listener && std::find(l.begin(), l.end(), listener) == l.end())
        l.push_back(listener);
    return static_cast<int32_t>(l.size());
}

int32_t RemoveListener(TavFlashManagerListener* listener)
{
    auto& l = S().listeners;
    // An unknown or null listener is not found, and the count comes back unchanged.
    const auto it = std::find(l.begin(), l.end(), listener);
    if (it != l.end())
        l.erase(it);
    return static_cast<int32_t>(l.size());
}

namespace {

// Calls `call` with each listener of the list as it stood when the walk
// began (a listener may add or remove listeners). The copy goes on a stack
// kept between frames; a walk begun from inside another pushes its own copy
// above and pops it again.
template <typename Call>
void ForEachListener(Call call)
{
    // Entries are read by index because a nested walk may grow the vector and move its storage.
    // With three listeners the outer walk uses 0 to 2, a nested one 3 to 5, and the nested one
    // shrinks the stack back to 3.
    std::vector<TavFlashManagerListener*>& walk = S().walk;
    const size_t base = walk.size();
    walk.insert(walk.end(), S().listeners.begin(), S().listeners.end());
    const size_t end = walk.size();
    for (size_t i = base; i < end; ++i)
        call(walk[i]);
    walk.resize(base);
}

} // namespace

void Update(float dt)
{
    // Drained before the listeners run, so a movie that a listener unloads during this pass stays
    // queued until the next Update.
    DrainUnloadQueue();
    ForEachListener([dt](TavFlashManagerListener* l) { l->Update(dt); });
}

void Render()
{
    ForEachListener([](TavFlashManagerListener* l) { l->Render(); });
}

void Deinitialise()
{
    // Listeners are cleared last because destroying the movies still notifies them. The movies go
    // before the cache, since each one releases its definition; what remains then is entries
    // without users or kept by the screen class setting.
    DrainUnloadQueue();
    while (auto* n = S().active.GetHead()) {
        TavFlashManagerMovie* movie = n->item;
        S().active.Remove(n);
        TellScriptToShutDown(movie);
        TavFlashManagerMovie::Destroy(movie);
    }
    for (CachedDefinition& c : S().cache)
        TavScaleform::Destroy(c.definition);
    S().cache.clear();
    S().listeners.clear();
}

TavScaleform* GetMovieDefinition(const TavStringT& fileName, TavScaleformMovie* movie)
{
    const uint32_t at = FindMovieDefinition(fileName);
    TavScaleform* definition = nullptr;
    if (at < S().cache.size()) {
        definition = S().cache[at].definition;
    } else {
        definition = TavScaleform::Create(fileName.CStr());
        // Starts with no users; LoadDefinition adds one if the request came from a top-level
        // movie.
        S().cache.push_back({definition, 0});
    }
    TavFlashManagerEvent e;
    e.movie = movie;
    e.movieName = &fileName;
    NotifyMovie(fileName, [&](TavFlashManagerListener& l) { l.OnMovieDefinitionLoaded(e, definition); });
    return definition;
}

uint32_t FindMovieDefinition(const TavStringT& fileName)
{
    const auto& cache = S().cache;
    // A linear search in load order, so with several matching entries the oldest wins.
    for (uint32_t i = 0; i < cache.size(); ++i) {
        // The kit's file name, before the URL builder swapped extensions.
        if (MovieNamesMatch(cache[i].definition->GetFileURL().c_str(), fileName.CStr()))
            return i;
    }
    return static_cast<uint32_t>(cache.size());
}

uint32_t GetMovieDefinitionCount()
{
    return static_cast<uint32_t>(S().cache.size());
}

void ReleaseMovieDefinition(TavScaleform* definition)
{
    auto& cache = S().cache;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].definition != definition)
            continue;
        // Two movies sharing an entry take it from 2 to 1, where it stays, and then to 0, where it
        // is destroyed. With the screen class setting on, the count still falls but the entry
        // remains.
        if (cache[i].users > 0)
            --cache[i].users;
        if (S().screenClassCreated || cache[i].users > 0)
            return;
        // The entry leaves the cache before the definition is destroyed, so no lookup can reach a
        // deleted definition.
        cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        TavScaleform::Destroy(definition);
        return;
    }
}

void DestroyMovieInstance(TavFlashManagerMovie* movie)
{
    TavScaleformMovie::Destroy(movie->GetInstance());
    // Cleared before listeners are told, so none can fetch the deleted instance from the movie.
    // The event's movie field stays null for the same reason.
    TavFlashManagerAccess::ClearInstance(movie);
    TavFlashManagerEvent e;
    e.movieName = &movie->GetFileName();
    TavScaleform* definition = movie->GetDefinition();
    NotifyMovie(movie->GetFileName(), [&](TavFlashManagerListener& l) { l.OnMovieUnloaded(e, definition); });
}

void NotifyMovieLoaded(TavFlashManagerMovie* movie)
{
    TavFlashManagerEvent e = RootEvent(movie);
    NotifyMovie(movie->GetFileName(), [&](TavFlashManagerListener& l) { l.OnMovieLoaded(e); });
}

void SetDoInterstitialCallback(DoInterstitialHook hook)
{
    S().doInterstitial = hook;
}

void SetScreenClassCreatedEnabled(bool enabled)
{
    // Takes effect at once for releases, but entries already without users are not swept when it
    // is switched off; they wait for a later release or Deinitialise.
    S().screenClassCreated = enabled;
}

int32_t MovieNamesMatch(const char* a, const char* b)
{
    const uint32_t la = static_cast<uint32_t>(std::strlen(a));
    const uint32_t lb = static_cast<uint32_t>(std::strlen(b));
    const int32_t pa = ExtensionPosition(a, la);
    const int32_t pb = ExtensionPosition(b, lb);
    // "a/Menu.swf" and "a/Menu.gfx" both give 6, and their first 6 bytes agree, so they match.
    // "a/menu.gfx" does not, because only the extension ignores case. Equal positions also
    // guarantee that both strings are long enough for the comparison.
    if (pa != pb)
        return 0;
    if (pa < 0)
        return la == lb && std::memcmp(a, b, la) == 0 ? 1 : 0;
    return std::memcmp(a, b, static_cast<size_t>(pa)) == 0 ? 1 : 0;
}

int32_t MovieNamesMatch(const TavStringT& a, const TavStringT& b)
{
    return MovieNamesMatch(a.CStr(), b.CStr());
}

int32_t IsAllowedMovieName(const char* name)
{
    static constexpr char kUiFolder[] = "Media/UI/";
    // sizeof counts the terminator, so subtracting 1 compares the folder's 9 characters. The
    // comparison is case-sensitive and expects forward slashes.
    if (!name || std::strncmp(name, kUiFolder, sizeof(kUiFolder) - 1) != 0)
        return 0;
    return TavFile::IsPlainRelativePath(name);
}

const TavLinkedList<TavFlashManagerMovie>& GetActiveMovies()
{
    // This is the live list, not a copy: loading or unloading a movie changes it under a caller
    // that is walking it.
    return S().active;
}

const TavLinkedList<TavFlashManagerMovie>& GetUnloadQueue()
{
    return S().unloadQueue;
}

int32_t GetListenerCount()
{
    return static_cast<int32_t>(S().listeners.size());
}

} // namespace TavFlashManager
