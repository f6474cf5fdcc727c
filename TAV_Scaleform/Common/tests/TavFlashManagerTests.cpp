// The flash manager, its movies and the "_root.flashMan" bridge, with movies
// written in the test and a listener recording every notification.

#include "TavString.h"

#include "UiKitTestSupport.h"

#include <cstring>
#include <vector>

namespace {

using namespace uikittest;

// A null string becomes "-" while an empty one stays empty, so the recorded lines tell the two
// apart.
std::string Str(const TavStringT* s)
{
    return s ? std::string(s->CStr()) : std::string("-");
}

// Turns each notification into one line of text in a single list, so that a test can compare kind,
// names and order in one step.
class RecordingListener final : public TavFlashManagerListener {
public:
    int32_t IsMovieOfInterest(const TavStringT&) override { return movies; }
    int32_t IsScreenOfInterest(const TavStringT&) override { return screens; }
    void OnPreloadScreen(TavFlashManagerEvent& e) override { Add("PreloadScreen", e); }
    void OnMovieDefinitionLoaded(TavFlashManagerEvent& e, TavScaleform* d) override
    {
        Add("DefinitionLoaded", e);
        // Kept for comparing addresses. A definition can be destroyed once its last movie has
        // gone, so this must not be followed after that.
        lastDefinition = d;
    }
    void OnMovieLoaded(TavFlashManagerEvent& e) override { Add("Loaded", e); }
    void OnMovieActivated(TavFlashManagerEvent& e) override { Add("Activated", e); }
    void OnScreenLoaded(TavFlashManagerEvent& e) override { Add("ScreenLoaded", e); }
    void Update(float) override { calls.push_back("Update"); }
    void Render() override { calls.push_back("Render"); }
    void OnMovieDeactivated(TavFlashManagerEvent& e) override { Add("Deactivated", e); }
    void OnMovieUnloaded(TavFlashManagerEvent& e, TavScaleform* d) override
    {
        Add("Unloaded", e);
        lastDefinition = d;
    }
    void OnScreenClosed(TavFlashManagerEvent& e) override { Add("ScreenClosed", e); }

    // Writes the kind, movie name, clip path, screen name and whether the event has a movie, as in
    // "Loaded Media/UI/a.swf _root - movie". The text is copied, so a line stays valid after the
    // event has ended.
    void Add(const char* what, const TavFlashManagerEvent& e)
    {
        calls.push_back(std::string(what) + " " + Str(e.movieName) + " " + Str(e.clipPath) + " " +
                        Str(e.screenName) + (e.movie ? " movie" : " null"));
    }
    std::vector<std::string> calls;
    TavScaleform* lastDefinition = nullptr;
    int32_t movies = 1;
    int32_t screens = 1;
};

class FlashManagerTest : public UiKitFixture {
protected:
    TavFlashManagerMovie* Load(const char* name, int32_t mode = 0)
    {
        return TavFlashManager::LoadMovie(TavStringT(name), mode);
    }
    RecordingListener m_listener;
};

TEST(MovieNamesMatch, ComparesNamesUpToTheirExtension)
{
    struct Case {
        const char* a;
        const char* b;
        int32_t expected;
    };
    // The extension is compared without regard to case but the name before it is not: "a.SWF"
    // matches "a.gfx", while "A.swf" does not match "a.swf". A name with two extensions does not
    // match, nor does a name with an extension match the same name without one.
    const Case cases[] = {
        {"a.swf", "a.gfx", 1},
        {"a.SWF", "a.gfx", 1},
        {"A.swf", "a.swf", 0},
        {"abc", "abc", 1},
        {"abc", "abd", 0},
        {"x.gfx.swf", "x.gfx.gfx", 0},
        {".swf", ".gfx", 1},
        {"dir/a.GfX", "dir/a.swf", 1},
        {"a.swf", "ab.swf", 0},
        {"a.swf", "a", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TavFlashManager::MovieNamesMatch(c.a, c.b), c.expected) << c.a << " / " << c.b;
        // The comparison has to give the same answer with its arguments swapped.
        EXPECT_EQ(TavFlashManager::MovieNamesMatch(c.b, c.a), c.expected) << c.b << " / " << c.a;
    }
}

TEST_F(FlashManagerTest, AnActiveNameReturnsTheSameMovieAndNotifiesNothing)
{
    AddMovie("Media/UI/a.swf", MovieJson(""));
    TavFlashManager::AddListener(&m_listener);
    TavFlashManagerMovie* movie = Load("Media/UI/a.swf");
    ASSERT_NE(movie->GetInstance(), nullptr);
    // The definition is reported first, while there is no movie to name, and the movie itself
    // follows with the clip path "_root".
    EXPECT_EQ(m_listener.calls, (std::vector<std::string>{"DefinitionLoaded Media/UI/a.swf - - null",
                                                          "Loaded Media/UI/a.swf _root - movie"}));
    m_listener.calls.clear();
    // The second request finds the active movie by name, so it makes no movie and asks for no
    // definition, which would have been notified.
    EXPECT_EQ(Load("Media/UI/a.swf"), movie);
    EXPECT_TRUE(m_listener.calls.empty());
    EXPECT_EQ(TavFlashManager::GetActiveMovies().GetCount(), 1u);
}

TEST_F(FlashManagerTest, AFileThatCannotBeLoadedIsAFatalStopNamingIt)
{
    // In this style the child process runs the test again from the start instead of carrying on
    // from a fork, so it stays reliable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Load("Media/UI/none.swf"), "Media/UI/none.swf");
}

TEST_F(FlashManagerTest, EveryDefinitionRequestNotifiesHitsToo)
{
    AddMovie("Media/UI/a.swf", MovieJson(""));
    TavFlashManager::AddListener(&m_listener);
    TavScaleform* first = TavFlashManager::GetMovieDefinition(TavStringT("Media/UI/a.swf"), nullptr);
    // Only a.swf was added as a file. This request is answered by the definition already held,
    // since the names match up to the extension.
    TavScaleform* second = TavFlashManager::GetMovieDefinition(TavStringT("Media/UI/a.gfx"), nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(TavFlashManager::GetMovieDefinitionCount(), 1u);
    // One definition but two notifications: a listener hears of requests, not just of files being
    // read, so it must not count them as loads.
    EXPECT_EQ(m_listener.calls.size(), 2u);
    EXPECT_EQ(m_listener.lastDefinition, first);
}

TEST_F(FlashManagerTest, NamesDifferingInExtensionShareADefinitionUntilTheLastMovieGoes)
{
    AddMovie("Media/UI/a.swf", MovieJson(R"({"type":"rect","name":"r","w":10,"h":10})"));
    TavFlashManagerMovie* swf = Load("Media/UI/a.swf");
    TavFlashManagerMovie* gfx = Load("Media/UI/a.gfx");
    // Active movies are told apart by their full name and definitions by the name without its
    // extension, hence two movies on one definition.
    ASSERT_NE(swf, gfx);
    ASSERT_EQ(swf->GetDefinition(), gfx->GetDefinition());
    EXPECT_EQ(TavFlashManager::GetMovieDefinitionCount(), 1u);

    TavFlashManager::UnloadMovie(swf);
    // UnloadMovie only queues the movie; this Update lets go of it. The definition stays because
    // the other movie still uses it.
    TavFlashManager::Update(0.0f);
    ASSERT_EQ(TavScaleform::GetList().GetCount(), 1u);
    // The other movie still advances and draws from the shared definition.
    Movie& kit = *gfx->GetInstance()->GetKitMovie();
    kit.Advance(0.1f);
    platform::flashui::testing::RecordingBackend backend;
    kit.Display(backend);
    // Items in the display list show that the rectangle from the shared definition is still drawn.
    EXPECT_FALSE(kit.GetDisplayHandle().items.empty());

    TavFlashManager::UnloadMovie(gfx);
    TavFlashManager::Update(0.0f);
    // With the last movie gone the definition is destroyed as well, and it leaves the manager's
    // own list too.
    EXPECT_EQ(TavScaleform::GetList().GetCount(), 0u);
    EXPECT_EQ(TavFlashManager::GetMovieDefinitionCount(), 0u);
}

TEST_F(FlashManagerTest, UnloadDeactivatesAtOnceAndUnloadsInTheNextUpdateBeforeListenersUpdate)
{
    AddMovie("Media/UI/a.swf",
             MovieJson("", "_root.flashManager = Object()\n"
                           "_root.flashManager.Deinitialise = function() _root.shutDown = 1 end"));
    TavFlashManagerMovie* movie = Load("Media/UI/a.swf", 1);
    // Fetched before the unload because it is read afterwards. The movie lives on in the queue
    // until the next Update, so this pointer must not be used beyond that.
    Movie* kit = movie->GetInstance()->GetKitMovie();
    // Added after the load so that only the events of the unload are recorded.
    TavFlashManager::AddListener(&m_listener);
    TavFlashManager::UnloadMovie(movie);
    EXPECT_EQ(m_listener.calls, (std::vector<std::string>{"Deactivated Media/UI/a.swf _root - movie"}));
    Value shutDown;
    // The variable is set only by the script's own Deinitialise, so finding it proves that
    // UnloadMovie called that function at once.
    EXPECT_TRUE(kit->GetVariable("_root.shutDown", &shutDown));
    EXPECT_EQ(TavFlashManager::GetActiveMovies().GetCount(), 0u);
    EXPECT_EQ(TavFlashManager::GetUnloadQueue().GetCount(), 1u);

    m_listener.calls.clear();
    TavFlashManager::Update(0.016f);
    // By now the event has neither a clip path nor a movie to offer, only the name. The unload
    // comes before the listener's own Update, so a listener can drop what it holds before it next
    // runs.
    EXPECT_EQ(m_listener.calls, (std::vector<std::string>{"Unloaded Media/UI/a.swf - - null", "Update"}));
    EXPECT_EQ(TavFlashManager::GetUnloadQueue().GetCount(), 0u);
}

TEST_F(FlashManagerTest, AListenerAddedTwiceCountsOnce)
{
    RecordingListener other;
    // Adding and removing both answer the number of listeners afterwards: 1, then 2, and still 2
    // for the repeated one.
    EXPECT_EQ(TavFlashManager::AddListener(&m_listener), 1);
    EXPECT_EQ(TavFlashManager::AddListener(&other), 2);
    EXPECT_EQ(TavFlashManager::AddListener(&m_listener), 2);
    TavFlashManager::Render();
    // A listener held twice would have been rendered twice here.
    EXPECT_EQ(m_listener.calls.size(), 1u);
    EXPECT_EQ(TavFlashManager::RemoveListener(&m_listener), 1);
    // Removing a listener that is no longer there changes nothing and answers the same count.
    EXPECT_EQ(TavFlashManager::RemoveListener(&m_listener), 1);
}

TEST_F(FlashManagerTest, TheBridgeRegistersItsFunctionsAndTheFlagAddsOne)
{
    AddMovie("Media/UI/a.swf", MovieJson(""));
    AddMovie("Media/UI/b.swf", MovieJson(""));
    TavFlashManagerMovie* plain = Load("Media/UI/a.swf");
    // The fourteen names below on flashMan and the PrintHeirarchy on _root itself make 15.
    EXPECT_EQ(plain->GetInstance()->GetFunctionHandlerCount(), 15u);
    Movie& kit = *plain->GetInstance()->GetKitMovie();
    for (const char* name : {"PreloadScreen", "LoadMovie", "ActivateMovie", "DeactivateMovie", "UnloadMovie",
                             "DebugMessage", "PrintHeirarchy", "onLoadProgress", "LoadConfirmation",
                             "SWFDeactivated", "SWFRemoved", "ScreenClosed", "ScreenLoaded", "DoInterstitial"}) {
        Value v;
        EXPECT_TRUE(kit.GetVariable(std::string("_root.flashMan.") + name, &v) && v.IsFunction()) << name;
    }
    Value v;
    EXPECT_TRUE(kit.GetVariable("_root.PrintHeirarchy", &v) && v.IsFunction());
    // clipLoader is an object rather than a function, so it is not among the handlers counted
    // above.
    EXPECT_TRUE(kit.GetVariable("_root.flashMan.clipLoader", &v) && v.IsManaged());
    EXPECT_FALSE(kit.GetVariable("_root.flashMan.ScreenClassCreated", &v));

    // Takes effect on movies loaded afterwards, as the functions are registered during the load. A
    // second file is needed because loading the active a.swf would return the movie that already
    // has its functions.
    TavFlashManager::SetScreenClassCreatedEnabled(true);
    TavFlashManagerMovie* flagged = Load("Media/UI/b.swf");
    EXPECT_EQ(flagged->GetInstance()->GetFunctionHandlerCount(), 16u);
}

TEST_F(FlashManagerTest, WithTheFlagSetDefinitionsStayUntilDeinitialise)
{
    AddMovie("Media/UI/a.swf", MovieJson(""));
    struct Case {
        bool flag;
        // Definitions still alive after the movie has been unloaded and updated away.
        uint32_t left;
    };
    for (const Case c : {Case{false, 0u}, Case{true, 1u}}) {
        TavFlashManager::SetScreenClassCreatedEnabled(c.flag);
        TavFlashManager::UnloadMovie(Load("Media/UI/a.swf"));
        TavFlashManager::Update(0.0f);
        EXPECT_EQ(TavScaleform::GetList().GetCount(), c.left) << c.flag;
        // Clears the definition that the flag kept, so the next pass starts from nothing.
        TavFlashManager::Deinitialise();
        EXPECT_EQ(TavScaleform::GetList().GetCount(), 0u);
    }
}

// ---- the bridge ----------------------------------------------------------------

class BridgeTest : public FlashManagerTest {
protected:
    // Calls a bridge function as the movie's script would; answers its result.
    Value Call(TavFlashManagerMovie* movie, const char* name, std::vector<Value> args = {})
    {
        Value result;
        Movie& kit = *movie->GetInstance()->GetKitMovie();
        // Fails the test when the function does not exist. A function that gives no result leaves
        // an undefined value, which callers use to tell "ignored" from "answered false".
        EXPECT_TRUE(kit.Invoke(std::string("_root.flashMan.") + name, args, &result)) << name;
        return result;
    }
    // Does not check that the path was found, so a mistyped path is not reported here but in
    // whatever uses the value.
    Value Get(TavFlashManagerMovie* movie, const char* path)
    {
        Value v;
        movie->GetInstance()->GetKitMovie()->GetVariable(path, &v);
        return v;
    }
    // Sets up the common scene: a canvas movie with an empty clip "target", a popup in a folder
    // below the canvas and another movie outside that folder. The listener joins after the load,
    // so the canvas's own events are not recorded.
    TavFlashManagerMovie* Canvas()
    {
        AddMovie("Media/UI/Canvas/canvas.swf", MovieJson(R"({"type":"clip","name":"target"})"));
        AddMovie("Media/UI/Canvas/screens/popup.gfx", MovieJson(""));
        AddMovie("Media/UI/other.gfx", MovieJson(""));
        TavFlashManagerMovie* canvas = Load("Media/UI/Canvas/canvas.swf", 1);
        TavFlashManager::AddListener(&m_listener);
        return canvas;
    }
};

TEST_F(BridgeTest, TwoArgumentLoadMovieResolvesNamesAgainstTheCallersFolder)
{
    struct Case {
        const char* name;
        const char* resolved;  // "" when refused
    };
    const Case cases[] = {
        {"screens/popup.gfx", "Media/UI/Canvas/screens/popup.gfx"},
        {"screens/popup%2Egfx", "Media/UI/Canvas/screens/popup.gfx"},
        {"file:///Media/UI/other.gfx", "Media/UI/other.gfx"},
        {"file:///", ""},                      // exactly the prefix: relative, names a folder
        {"file:///etc/passwd", ""},            // outside the UI folders
        {"../../../etc/passwd", ""},           // climbing out
        {"file:///Media/UI/../../x.gfx", ""},  // climbing out after the prefix
        {"file:////Media/UI/other.gfx", ""},   // absolute
    };
    TavFlashManagerMovie* canvas = Canvas();
    const Value target = Get(canvas, "_root.target");
    for (const Case& c : cases) {
        // Each case is judged by its own events; without this the refused names would see those of
        // the cases before them.
        m_listener.calls.clear();
        Call(canvas, "LoadMovie", {Value(c.name), target});
        // An empty expected name marks a refusal, which has to pass without any notification.
        if (*c.resolved) {
            ASSERT_EQ(m_listener.calls.size(), 1u) << c.name;
            // The event names the canvas as its movie, because the file is loaded on behalf of a
            // clip inside it.
            EXPECT_EQ(m_listener.calls[0], std::string("DefinitionLoaded ") + c.resolved + " - - movie") << c.name;
        } else {
            EXPECT_TRUE(m_listener.calls.empty()) << c.name;
        }
    }
    // Loading into a clip makes no movie of its own, so the canvas remains the only active one.
    EXPECT_EQ(TavFlashManager::GetActiveMovies().GetCount(), 1u);
}

TEST_F(BridgeTest, TheClipLoadsIntoTheTargetThroughTheMoviesClipLoader)
{
    TavFlashManagerMovie* canvas = Canvas();
    // Replaces the empty popup from Canvas() before anything has loaded it, so finding the panel
    // later shows that this content reached the clip.
    m_files.files["Media/UI/Canvas/screens/popup.gfx"] =
        MovieJson(R"({"type":"rect","name":"panel","w":10,"h":10})");
    Call(canvas, "LoadMovie", {Value("screens/popup.gfx"), Get(canvas, "_root.target")});
    Movie& kit = *canvas->GetInstance()->GetKitMovie();
    // The call only starts the load; the clip's content is looked for after the movie has been
    // advanced.
    kit.Advance(0.1f);
    kit.Advance(0.1f);
    Value panel;
    EXPECT_TRUE(kit.GetVariable("_root.target.panel", &panel));
}

TEST_F(BridgeTest, OneArgumentLoadsAnActiveMovieAndOtherCountsDoNothing)
{
    TavFlashManagerMovie* canvas = Canvas();
    // Three arguments, none, and a single absolute path are each ignored without a notification.
    Call(canvas, "LoadMovie", {Value("Media/UI/other.gfx"), Get(canvas, "_root.target"), Value(3)});
    Call(canvas, "LoadMovie");
    Call(canvas, "LoadMovie", {Value("/etc/passwd")});
    EXPECT_TRUE(m_listener.calls.empty());
    Call(canvas, "LoadMovie", {Value("Media/UI/other.gfx")});
    // With one argument the file becomes a movie of its own, which gives three events: the
    // definition, the load under "_root" and the activation.
    EXPECT_EQ(m_listener.calls,
              (std::vector<std::string>{"DefinitionLoaded Media/UI/other.gfx - - null",
                                        "Loaded Media/UI/other.gfx _root - movie",
                                        "Activated Media/UI/other.gfx _root - movie"}));
    ASSERT_EQ(TavFlashManager::GetActiveMovies().GetCount(), 2u);
    // New movies join the list at its end, so the canvas is the head and the loaded movie comes
    // next.
    EXPECT_EQ(TavFlashManager::GetActiveMovies().GetHead()->next->item->GetInstance()->IsVisible(), 1);
}

// The hook is a plain function without a context argument, so it reports through globals.
bool g_hookCalled = false;
std::string g_hookTexts;
void Hook(TavScaleformMovie*, const TavStringT& from, const TavStringT& to)
{
    g_hookCalled = true;
    // Joins the two texts in order, so swapped arguments would show.
    g_hookTexts = std::string(from.CStr()) + ">" + to.CStr();
}

TEST_F(BridgeTest, DoInterstitialCallsTheHookOnlyWithTwoArgumentsAndAnswersFalse)
{
    TavFlashManagerMovie* canvas = Canvas();
    // One argument, three, and two of which the second is undefined: the last shows that the count
    // alone is not enough.
    const std::vector<Value> ignored[] = {
        {Value("a")}, {Value("a"), Value("b"), Value("c")}, {Value("a"), Value()}};
    for (const std::vector<Value>& args : ignored) {
        g_hookCalled = false;
        TavFlashManager::SetDoInterstitialCallback(Hook);
        EXPECT_TRUE(Call(canvas, "DoInterstitial", args).IsUndefined()) << args.size();
        EXPECT_FALSE(g_hookCalled) << args.size();
    }
    TavFlashManager::SetDoInterstitialCallback(Hook);
    const Value result = Call(canvas, "DoInterstitial", {Value("home"), Value("map")});
    EXPECT_TRUE(result.IsBool());
    // False is the answer only when the hook has run. Ignored calls, and calls with no hook set,
    // give undefined instead.
    EXPECT_FALSE(result.GetBool());
    EXPECT_EQ(g_hookTexts, "home>map");

    TavFlashManager::SetDoInterstitialCallback(nullptr);
    EXPECT_TRUE(Call(canvas, "DoInterstitial", {Value("home"), Value("map")}).IsUndefined());
}

TEST_F(BridgeTest, ScreenReportsNotifyWithTheClipAndScreenNames)
{
    TavFlashManagerMovie* canvas = Canvas();
    // A clip's "_url" is the file loaded into it.
    Call(canvas, "LoadMovie", {Value("screens/popup.gfx"), Get(canvas, "_root.target")});
    canvas->GetInstance()->GetKitMovie()->Advance(0.1f);
    canvas->GetInstance()->GetKitMovie()->Advance(0.1f);
    const Value target = Get(canvas, "_root.target");
    // Drops the events of loading the popup, leaving just those of the reports below.
    m_listener.calls.clear();
    // A confirmation gives two events, loaded and then activated, both with the clip's path and
    // the screen name.
    Call(canvas, "LoadConfirmation", {target, Value("scr_popup")});
    Call(canvas, "LoadConfirmation", {target, Value("")});  // an empty text names no screen
    Call(canvas, "ScreenLoaded", {Value("scr_popup")});
    Call(canvas, "SWFDeactivated", {target});
    Call(canvas, "ScreenClosed", {Value("scr_popup")});
    // Takes a file name instead of a clip, since the clip may be gone by then. The name is
    // resolved against the canvas's folder, so the event has the full
    // Media/UI/Canvas/screens/popup.gfx but no clip path.
    Call(canvas, "SWFRemoved", {Value("screens/popup.gfx")});
    Call(canvas, "LoadConfirmation", {Get(canvas, "_root.codeobj")});  // no "_url": nothing
    EXPECT_EQ(m_listener.calls,
              (std::vector<std::string>{
                  "Loaded Media/UI/Canvas/screens/popup.gfx target scr_popup movie",
                  "Activated Media/UI/Canvas/screens/popup.gfx target scr_popup movie",
                  "Loaded Media/UI/Canvas/screens/popup.gfx target - movie",
                  "Activated Media/UI/Canvas/screens/popup.gfx target - movie",
                  "ScreenLoaded - - scr_popup movie",
                  "Deactivated Media/UI/Canvas/screens/popup.gfx target - movie",
                  "ScreenClosed - - scr_popup movie",
                  "Unloaded Media/UI/Canvas/screens/popup.gfx - - movie",
              }));
}

TEST_F(BridgeTest, ActivateDeactivateAndUnloadByExactName)
{
    TavFlashManagerMovie* canvas = Canvas();
    TavFlashManagerMovie* other = Load("Media/UI/other.gfx");
    m_listener.calls.clear();
    // These functions look for the exact name, unlike the lookup of definitions, which would have
    // taken .swf for .gfx.
    Call(canvas, "DeactivateMovie", {Value("Media/UI/other.swf")});  // not byte-equal
    EXPECT_TRUE(m_listener.calls.empty());
    Call(canvas, "DeactivateMovie", {Value("Media/UI/other.gfx")});
    EXPECT_EQ(other->GetInstance()->IsVisible(), 0);
    // Hiding has to reach the kit's movie as well as the flag of the object around it.
    EXPECT_FALSE(other->GetInstance()->GetKitMovie()->GetVisible());
    Call(canvas, "ActivateMovie", {Value("Media/UI/other.gfx")});
    EXPECT_EQ(other->GetInstance()->IsVisible(), 1);
    Call(canvas, "UnloadMovie", {Value("Media/UI/other.gfx")});
    // A script can unload a movie only through the queue, like any other caller, so the movie is
    // not released until the next Update.
    EXPECT_EQ(TavFlashManager::GetUnloadQueue().GetCount(), 1u);
    TavFlashManager::Update(0.0f);
    EXPECT_EQ(TavFlashManager::GetActiveMovies().GetCount(), 1u);
}

TEST_F(BridgeTest, ScreenClassesAreListedOnceAndTheirMoviesPreloadedWithTheFlag)
{
    // Has to come before Canvas(), because ScreenClassCreated is registered only in movies loaded
    // while the flag is set.
    TavFlashManager::SetScreenClassCreatedEnabled(true);
    TavFlashManagerMovie* canvas = Canvas();
    m_listener.calls.clear();
    Movie& kit = *canvas->GetInstance()->GetKitMovie();
    const Value screenClass = kit.CreateObject();
    // The bridge reads the class name from m_name and the files to preload from the array
    // m_movies.
    screenClass.SetMember("m_name", Value("popup"));
    const Value movies = kit.CreateArray();
    movies.PushBack(Value("screens/popup.gfx"));
    screenClass.SetMember("m_movies", movies);
    Call(canvas, "ScreenClassCreated", {screenClass});
    // The same class again: its name is not listed a second time.
    Call(canvas, "ScreenClassCreated", {screenClass});
    ASSERT_EQ(canvas->GetScreenClassCount(), 1u);
    EXPECT_STREQ(canvas->GetScreenClass(0).CStr(), "popup");
    // Both calls request the definition, and a request that is a hit notifies as well, so the
    // repeated call still adds an event.
    EXPECT_EQ(m_listener.calls.size(), 2u);
    // A preload is made for no movie in particular, so the event has none, unlike a load into a
    // clip.
    EXPECT_EQ(m_listener.calls[0], "DefinitionLoaded Media/UI/Canvas/screens/popup.gfx - - null");
    // The canvas and the popup, the latter held although no movie shows it yet.
    EXPECT_EQ(TavFlashManager::GetMovieDefinitionCount(), 2u);
}

TEST(FlashManagerMovie, AnEmptyNameHasNeitherDefinitionNorInstance)
{
    TavFlashManagerMovie* movie = TavFlashManagerMovie::Create(TavStringT(""));
    // With an empty name this and the next call do nothing, so the test can run without the
    // fixture's loader and files.
    TavFlashManagerMovie::LoadDefinition(movie);
    TavFlashManagerMovie::CreateInstance(movie);
    EXPECT_EQ(movie->GetDefinition(), nullptr);
    EXPECT_EQ(movie->GetInstance(), nullptr);
    // Screen classes are kept on the movie object itself, so they work without a definition or an
    // instance, and a repeated name is dropped.
    TavFlashManagerMovie::AddScreenClass(movie, TavStringT("a"));
    TavFlashManagerMovie::AddScreenClass(movie, TavStringT("a"));
    EXPECT_EQ(movie->GetScreenClassCount(), 1u);
    TavFlashManagerMovie::Destroy(movie);
    // Null is accepted and ignored, so callers need no check of their own.
    TavFlashManagerMovie::Destroy(nullptr);
}

} // namespace
