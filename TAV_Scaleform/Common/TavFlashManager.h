#pragma once

// The engine's manager of top-level UI movies. It loads a movie file as a
// TavFlashManagerMovie, keeps the active movies in load order, caches movie
// definitions by file name (a definition is shared by every movie of the
// same name, the extension ignored, and destroyed when its last movie goes),
// gives each movie it loads an ActionScript bridge at "_root.flashMan" through
// which the movie's scripts load, show, hide and unload movies and report
// screens, and forwards all of it to registered listeners.
//
// Global functions over module state; main thread only. Bridge callbacks run
// inside a movie's advance, so movies unloaded there are destroyed by the next
// Update, never while their own script runs.

#include "TavLinkedList.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <string>
#include <vector>

class TavScaleform;
class TavScaleformMovie;

// One notification pass's record; listeners must not keep pointers into it.
struct TavFlashManagerEvent {
    TavScaleformMovie* movie = nullptr;
    const TavStringT* movieName = nullptr;
    const TavStringT* clipPath = nullptr;
    const TavStringT* screenName = nullptr;
    platform::flashui::Value value;
};

// Notifications follow an interest question; only the answer 1 counts.
class TavFlashManagerListener {
public:
    virtual ~TavFlashManagerListener() = default;
    virtual int32_t IsMovieOfInterest(const TavStringT& movieName) = 0;
    virtual int32_t IsScreenOfInterest(const TavStringT& screenName) = 0;
    virtual void OnPreloadScreen(TavFlashManagerEvent& event) { (void)event; }
    virtual void OnMovieDefinitionLoaded(TavFlashManagerEvent& event, TavScaleform* definition)
    {
        (void)event;
        (void)definition;
    }
    virtual void OnMovieLoaded(TavFlashManagerEvent& event) { (void)event; }
    virtual void OnMovieActivated(TavFlashManagerEvent& event) { (void)event; }
    virtual void OnScreenLoaded(TavFlashManagerEvent& event) { (void)event; }
    virtual void Update(float dt) { (void)dt; }
    // optional: a listener that draws nothing of its own
    virtual void Render() {}
    virtual void OnMovieDeactivated(TavFlashManagerEvent& event) { (void)event; }
    virtual void OnMovieUnloaded(TavFlashManagerEvent& event, TavScaleform* definition)
    {
        (void)event;
        (void)definition;
    }
    virtual void OnScreenClosed(TavFlashManagerEvent& event) { (void)event; }
};

// One top-level movie: its file, the shared definition, the playing instance,
// its ActionScript clip loader and the screen classes its script reported.
class TavFlashManagerMovie {
public:
    // Name URL-decoded; nothing loaded; in no list. Destroy with Destroy.
    static TavFlashManagerMovie* Create(const TavStringT& fileName);
    // Accepts null.
    static void Destroy(TavFlashManagerMovie* movie);
    // Through the manager's cache; nothing for an empty name.
    static void LoadDefinition(TavFlashManagerMovie* movie);
    // A visible instance when a definition is present.
    static void CreateInstance(TavFlashManagerMovie* movie);
    // Appends unless an equal name is listed.
    static void AddScreenClass(TavFlashManagerMovie* movie, const TavStringT& name);

    virtual ~TavFlashManagerMovie();

    const TavStringT& GetFileName() const { return m_fileName; }
    TavScaleform* GetDefinition() const { return m_definition; }
    TavScaleformMovie* GetInstance() const { return m_instance; }
    const platform::flashui::Value& GetLoader() const { return m_loader; }
    uint32_t GetScreenClassCount() const { return static_cast<uint32_t>(m_screenClasses.size()); }
    const TavStringT& GetScreenClass(uint32_t index) const { return m_screenClasses[index]; }

private:
    friend struct TavFlashManagerAccess;
    TavFlashManagerMovie() = default;

    TavStringT m_fileName;
    TavScaleform* m_definition = nullptr;
    TavScaleformMovie* m_instance = nullptr;
    platform::flashui::Value m_loader;

public:
    TavLinkedListNode<TavFlashManagerMovie> m_node{this};

private:
    std::vector<TavStringT> m_screenClasses;
};

namespace TavFlashManager {

using DoInterstitialHook = void (*)(TavScaleformMovie* movie, const TavStringT& from, const TavStringT& to);

// The active movie of that exact name, or a new one: loaded, bridged, appended
// and announced. Mode 1 advances a new movie once so its first frame's script
// runs with the bridge in place. A file that cannot be loaded is a fatal stop.
TavFlashManagerMovie* LoadMovie(const TavStringT& fileName, int32_t mode);
void ActivateMovie(TavFlashManagerMovie* movie);
void DeactivateMovie(TavFlashManagerMovie* movie);
// Hidden and told to shut down now; destroyed by the next Update.
void UnloadMovie(TavFlashManagerMovie* movie);
// Answers the listener count (unchanged for a listener already registered).
int32_t AddListener(TavFlashManagerListener* listener);
int32_t RemoveListener(TavFlashManagerListener* listener);
void Update(float dt);
void Render();
void Deinitialise();

// The cached or newly loaded definition; every call notifies, hits too. The
// movie only fills the notification.
TavScaleform* GetMovieDefinition(const TavStringT& fileName, TavScaleformMovie* movie);
// Position in the cache of the first definition matching by MovieNamesMatch;
// the cache's count when none does.
uint32_t FindMovieDefinition(const TavStringT& fileName);
uint32_t GetMovieDefinitionCount();
// A movie stops using a definition (destroyed with its last user unless the
// manager keeps definitions).
void ReleaseMovieDefinition(TavScaleform* definition);
void DestroyMovieInstance(TavFlashManagerMovie* movie);
void NotifyMovieLoaded(TavFlashManagerMovie* movie);
void SetDoInterstitialCallback(DoInterstitialHook hook);
void SetScreenClassCreatedEnabled(bool enabled);

// 1 when the two file names denote the same movie: equal up to their
// extension (".swf" found first, else ".gfx", either in any letter case), or
// equal as a whole when neither has one.
int32_t MovieNamesMatch(const TavStringT& a, const TavStringT& b);
int32_t MovieNamesMatch(const char* a, const char* b);

// 1 when a name a movie asks for stays inside the UI folders (bundle or update
// cache): relative, under "Media/UI/", no ".." climbing out.
int32_t IsAllowedMovieName(const char* resolvedName);

// The active movies in load order, and those waiting for destruction.
const TavLinkedList<TavFlashManagerMovie>& GetActiveMovies();
const TavLinkedList<TavFlashManagerMovie>& GetUnloadQueue();
int32_t GetListenerCount();

} // namespace TavFlashManager
