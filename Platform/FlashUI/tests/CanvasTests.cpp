// The game's canvas, home and popup screens from content/, run headless: once under
// the scripted canvas, once as the game runs them with a recording bridge.
#include "KitFixture.h"
#include "UiImageTool.h"
#include "UiMovieTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace platform::flashui {
namespace {

// Reads one file of the content folder whole, in binary so that its bytes arrive unchanged. A file
// that cannot be opened fails the test by name but does not stop it: the caller then gets an empty
// string.
std::string ReadContent(const std::string& name)
{
    std::ifstream in(std::string(FLASHUI_CONTENT_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The canvas's pictures, drawn as the bundle draws them: the HUD's movies
// load theirs as they start.
void ServeCanvasImages(testing::MemoryFileOpener& files)
{
    // The list is tested for empty before problems[0] is read, because indexing an empty vector is
    // undefined and a failed draw need not have left a reason. BuildContent guards its message the
    // same way.
    std::vector<std::string> problems;
    EXPECT_TRUE(uiimage::DrawFolder(std::string(FLASHUI_CONTENT_DIR) + "/Canvas/images", "Media/UI/Canvas/images/", &files.files, &problems))
        << (problems.empty() ? "" : problems[0]);
}

// Builds one movie from the pair <base>.json and <base>.lua, with base relative to the content
// folder, and returns its bytes for the caller to store in kit.files. A failed build marks the
// test failed with the first problem and still returns whatever was written, so later expectations
// may fail as a consequence.
std::string BuildContent(const std::string& base, uimovie::Role role)
{
    std::string movie;
    std::vector<std::string> problems;
    EXPECT_TRUE(uimovie::BuildMovie(ReadContent(base + ".json"), ReadContent(base + ".lua"), base + ".gfx", role,
                                    &movie, &problems))
        << (problems.empty() ? "" : problems[0]);
    return movie;
}

// The game's side of the bridge, recording what the movies call.
struct Game {
    // One entry per call, in call order, written as the function's name and its arguments:
    // "LoadMovie(common/popup.gfx,scr_popup)". The tests compare these strings exactly, so the
    // format made in Fn is part of every expectation.
    std::vector<std::string> events;
    // Must be set before Fn or Install is called, since both create their values through it.
    Ref<Movie> movie;
    testing::InvokeRecorder invokes;
    // What GetData answers with. The callback reads this field when it is called, so it may be
    // filled after the callback is made, as Install does.
    Value data;
    testing::LambdaHandler record{[](Value*, Movie*, const Value&, std::span<const Value>) {}};
    // Owns the handlers whose raw pointers went to CreateFunction. Each sits in its own
    // allocation, so it stays put when the vector grows, even when a running handler makes new
    // ones, as LoadConfirmation does.
    std::vector<std::unique_ptr<testing::LambdaHandler>> handlers;

    // Makes a function value for scripts to call. The call is recorded under `name`, then `body`,
    // if there is one, runs and may write the result through its first parameter.
    Value Fn(const std::string& name, std::function<void(Value*, std::span<const Value>)> body = {})
    {
        // The name and body are copied into the handler because Fn's parameters are gone by the
        // time a script calls it. `this` is kept as a pointer, so a Game must stay where it is
        // once it has made a function.
        handlers.push_back(std::make_unique<testing::LambdaHandler>(
            [this, name, body](Value* ret, Movie*, const Value&, std::span<const Value> args) {
                // A clip is written by its name and anything else as its text, so a clip called
                // scr_popup passed after the string "scr_popup" gives
                // "LoadConfirmation(scr_popup,scr_popup)".
                std::string e = name + "(";
                for (size_t i = 0; i < args.size(); ++i)
                    e += (i ? "," : "") + (args[i].IsDisplayObject() ? args[i].GetDisplayObject()->Name()
                                                                      : args[i].ToString());
                // Recorded before the body runs, so calls that the body sets off come later in the
                // list: ButtonClicked(1) stands ahead of the ScreenClosed that its own
                // UnloadScreen causes.
                events.push_back(e + ")");
                if (body)
                    body(ret, args);
            }));
        return movie->CreateFunction(handlers.back().get());
    }

    // flashMan with the callbacks of a screen's life; `load` handles LoadMovie.
    void Install(std::function<void(std::span<const Value>)> load)
    {
        Value flashMan = movie->CreateObject();
        flashMan.SetMember("LoadConfirmation", Fn("LoadConfirmation", [this](Value*, std::span<const Value> a) {
            // Callbacks go on <clip>.codeobj.
            Value codeobj;
            // A failed ASSERT only leaves this lambda, not the test. The clip then gets no
            // callbacks and the test goes on with the failure noted.
            ASSERT_TRUE(a[0].GetMember("codeobj", &codeobj));
            // Every confirmed clip gets its own GetData and ButtonClicked, made at the moment of
            // confirmation, so they are there when the screen asks for its data afterwards.
            codeobj.SetMember("GetData", Fn("GetData", [this](Value* ret, std::span<const Value>) { *ret = data; }));
            codeobj.SetMember("ButtonClicked", Fn("ButtonClicked", [this](Value*, std::span<const Value> b) {
                // Every answer the popup gives (0 closed, 1 and 2 its buttons)
                // takes it down.
                const Value id(b[0].GetInt() >= 0 && b[0].GetInt() <= 2 ? "scr_popup" : "?");
                // Calls back into the movie while the movie is still inside ButtonClicked, as part
                // of the same click. An answer outside 0 to 2 passes "?" instead of the popup's
                // id.
                invokes.Invoke(*movie, "_root.UnloadScreen", std::span<const Value>(&id, 1));
            }));
        }));
        flashMan.SetMember("ScreenLoaded", Fn("ScreenLoaded"));
        flashMan.SetMember("ScreenClosed", Fn("ScreenClosed"));
        flashMan.SetMember("SWFRemoved", Fn("SWFRemoved"));
        // An empty function tests false. The scripted canvas loads its screens itself and so gets
        // neither a clip loader nor LoadMovie.
        if (load) {
            flashMan.SetMember("clipLoader", movie->CreateObject("MovieClipLoader"));
            flashMan.SetMember("LoadMovie", Fn("LoadMovie", [load](Value*, std::span<const Value> a) { load(a); }));
        }
        // Set as a sticky variable (the last argument), so it comes back if the root's content is
        // replaced. Install is called before the first advance, so the movie's scripts find
        // flashMan already there in their first frame.
        ASSERT_TRUE(movie->SetVariable("_root.flashMan", flashMan, true));
        data = movie->CreateObject();
        data.SetMember("pTitle", "Hello");
        data.SetMember("pText", "Body");
        data.SetMember("pButton1Text", "OK");
    }

    void Frames(int n)
    {
        // Takes n short steps rather than one long one: Advance caps the frames it catches up on,
        // so a single step of the same total time could run fewer.
        for (int i = 0; i < n; ++i)
            movie->Advance(1.0f / 30.0f);
    }

    void Click(float x, float y)
    {
        // Press and release fall on the same point, so the object pressed is also the one released
        // over. Both events must be taken by something in the movie.
        EXPECT_TRUE(movie->HandleEvent({InputEvent::Kind::MouseDown, x, y, 0}));
        EXPECT_TRUE(movie->HandleEvent({InputEvent::Kind::MouseUp, x, y, 0}));
    }
};

TEST(Canvas, PopupUnderTheScriptedCanvas)
{
    // The popup's incentive marks are the canvas's coin and gem pictures.
    testing::FolderUrlBuilder urls;
    // The budget only repeats the default, to reach the second parameter. The kit does not own the
    // URL builder, so it is declared first and outlives the kit.
    Kit kit(2'000'000, &urls);
    ServeCanvasImages(kit.files);
    kit.files.files["Media/UI/Canvas/common/popup.gfx"] = BuildContent("Canvas/common/popup", uimovie::Role::Screen);
    testing::ScriptedCanvas canvas(kit.loader);
    // The file is named relative to the canvas's folder. The _url expected below,
    // Media/UI/Canvas/common/popup.gfx, shows what it resolves to.
    canvas.SetScreenFile("scr_popup", "common/popup.gfx");
    Game game;
    game.movie = Ref<Movie>(&canvas.GetMovie());
    game.Install({});
    // An advance of no time runs the movie's first frame, which has to happen before functions its
    // script defines can be invoked.
    game.movie->Advance(0);
    const Value id("scr_popup");
    EXPECT_TRUE(game.invokes.Invoke(*game.movie, "_root.LoadScreen", std::span<const Value>(&id, 1)));
    game.Frames(4);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(game.events.size(), 3u);
    EXPECT_EQ(game.events[0], "LoadConfirmation(scr_popup,scr_popup)");
    EXPECT_EQ(game.events[1], "ScreenLoaded(scr_popup)");
    EXPECT_EQ(game.events[2], "GetData()");
    EXPECT_EQ(Get(*game.movie, "scr_popup.title.text").GetString(), "Hello");
    EXPECT_EQ(Get(*game.movie, "scr_popup._url").GetString(), "Media/UI/Canvas/common/popup.gfx");
    // This point lies on the popup's first button, as the recorded answer 1 shows. The other test
    // clicks the same place.
    game.Click(500, 480);
    game.Frames(1);
    ASSERT_EQ(game.events.size(), 5u);
    EXPECT_EQ(game.events[3], "ButtonClicked(1)");
    EXPECT_EQ(game.events[4], "ScreenClosed(scr_popup)");
    // With a null result pointer GetVariable only answers whether the path exists. False means the
    // popup's clip itself is gone.
    EXPECT_FALSE(game.movie->GetVariable("scr_popup", nullptr));
    // The message is evaluated only on failure, when at least one line has been logged, so front()
    // is not reached on an empty list.
    EXPECT_FALSE(kit.LoggedError()) << kit.log.lines.front().second;
    // HideMe is on the clip and on codeobj; an absent invoke answers false.
    EXPECT_FALSE(game.invokes.Invoke(*game.movie, "scr_popup.HideMe"));
    EXPECT_FALSE(game.invokes.entries.back().existed);
}

TEST(Canvas, GameCanvasLoadsHomeThenBracketsAFullScreenThroughTheBridge)
{
    testing::FolderUrlBuilder urls;
    Kit kit(2'000'000, &urls);
    ServeCanvasImages(kit.files);
    // Only this file is built in the Canvas role. Each movie that the canvas loads into its clips
    // below is built as a Screen.
    kit.files.files["Media/UI/Canvas/canvas.gfx"] = BuildContent("Canvas/canvas", uimovie::Role::Canvas);
    kit.files.files["Media/UI/Canvas/screens/scr_home.gfx"] =
        BuildContent("Canvas/screens/scr_home", uimovie::Role::Screen);
    kit.files.files["Media/UI/Canvas/common/popup.gfx"] = BuildContent("Canvas/common/popup", uimovie::Role::Screen);
    // All the sub-screens have to be served, since the canvas asks for each of them as it starts.
    // One left out would fail to load, and its LoadConfirmation would be missing from the expected
    // list.
    for (const char* sub :
         {"main_menu", "currency", "camera", "ftue_hint", "star_progress", "generator_collect", "xp_menu", "inventory"})
        kit.files.files[std::string("Media/UI/Canvas/common/") + sub + ".gfx"] =
            BuildContent(std::string("Canvas/common/") + sub, uimovie::Role::Screen);
    kit.files.files["Media/UI/Canvas/quest/quests.gfx"] = BuildContent("Canvas/quest/quests", uimovie::Role::Screen);
    Ref<MovieDef> def = kit.loader.CreateMovieDef("Media/UI/Canvas/canvas.gfx");
    ASSERT_TRUE(def);
    Game game;
    game.movie = def->CreateInstance();
    // Plays the game's part in a load: it takes the url and target the canvas passed and hands
    // both unchanged to the clip loader that Install put on flashMan.
    game.Install([&game](std::span<const Value> a) {
        ASSERT_EQ(a.size(), 2u);  // url and target
        Value loader;
        ASSERT_TRUE(game.movie->GetVariable("flashMan.clipLoader", &loader));
        EXPECT_TRUE(loader.Invoke("loadClip", a));
    });
    // The game's callbacks on the canvas's root.
    ASSERT_TRUE(game.movie->SetVariable("_root.EnterUI", game.Fn("EnterUI")));
    ASSERT_TRUE(game.movie->SetVariable("_root.ExitUI", game.Fn("ExitUI")));
    // Has to be in place before the first advance: the canvas calls it in its first frame, and
    // deviceSettings.dScale is read back straight after. 1.5 has an exact binary form, so
    // comparing with EXPECT_EQ holds.
    ASSERT_TRUE(game.movie->SetVariable("_root.GetDeviceSettings",
                                        game.Fn("GetDeviceSettings", [&game](Value* ret, std::span<const Value>) {
                                            *ret = game.movie->CreateObject();
                                            ret->SetMember("dScale", 1.5);
                                        })));
    game.movie->Advance(0);
    EXPECT_FALSE(Get(*game.movie, "mc_debug._visible").GetBool());
    EXPECT_EQ(Get(*game.movie, "deviceSettings.dScale").GetNumber(), 1.5);
    game.Frames(3);
    // The heads-up sub-screens load first, each confirmed with its clip alone;
    // home opens by itself, and is no full screen; the currency then asks for
    // its balances.
    const std::vector<std::string> home = {"GetDeviceSettings()",
                                           "LoadMovie(common/main_menu.gfx,main_menu)",
                                           "LoadMovie(common/currency.gfx,currency)",
                                           "LoadMovie(common/camera.gfx,camera)",
                                           "LoadMovie(common/ftue_hint.gfx,ftue_hint)",
                                           "LoadMovie(common/star_progress.gfx,star_progress)",
                                           "LoadMovie(common/generator_collect.gfx,generator_collect)",
                                           "LoadMovie(common/xp_menu.gfx,xp_menu)",
                                           "LoadMovie(quest/quests.gfx,quests)",
                                           "LoadMovie(common/inventory.gfx,inventory)",
                                           "LoadMovie(screens/scr_home.gfx,scr_home)",
                                           "LoadConfirmation(main_menu)",
                                           "LoadConfirmation(currency)",
                                           "LoadConfirmation(camera)",
                                           "LoadConfirmation(ftue_hint)",
                                           "LoadConfirmation(star_progress)",
                                           "LoadConfirmation(generator_collect)",
                                           "LoadConfirmation(xp_menu)",
                                           "LoadConfirmation(quests)",
                                           "LoadConfirmation(inventory)",
                                           "LoadConfirmation(scr_home,scr_home)",
                                           "ScreenLoaded(scr_home)",
                                           "GetData()"};
    // Comparing the whole list also proves what did not happen: an EnterUI for home, or a second
    // load, would make it differ. The LoadMovie calls come first because loadClip only queues a
    // load for a later frame.
    EXPECT_EQ(game.events, home);
    EXPECT_EQ(Get(*game.movie, "scr_home._url").GetString(), "Media/UI/Canvas/screens/scr_home.gfx");

    // An id the canvas has no movie for loads nothing.
    game.events.clear();
    const Value unknown("scr_nothing");
    // True says only that LoadScreen exists and was called. That nothing was loaded is shown by
    // the empty event list and the absent clip.
    EXPECT_TRUE(game.invokes.Invoke(*game.movie, "_root.LoadScreen", std::span<const Value>(&unknown, 1)));
    game.Frames(2);
    EXPECT_TRUE(game.events.empty());
    EXPECT_FALSE(game.movie->GetVariable("scr_nothing", nullptr));

    // A full-screen screen is bracketed by EnterUI and ExitUI.
    const Value id("scr_popup");
    EXPECT_TRUE(game.invokes.Invoke(*game.movie, "_root.LoadScreen", std::span<const Value>(&id, 1)));
    game.Frames(4);
    const std::vector<std::string> opened = {"LoadMovie(common/popup.gfx,scr_popup)",
                                             "LoadConfirmation(scr_popup,scr_popup)", "EnterUI()",
                                             "ScreenLoaded(scr_popup)", "GetData()"};
    EXPECT_EQ(game.events, opened);
    EXPECT_EQ(Get(*game.movie, "scr_popup._url").GetString(), "Media/UI/Canvas/common/popup.gfx");
    // The "OK" put in pButton1Text by Install has travelled through GetData to the button's label.
    EXPECT_EQ(Get(*game.movie, "scr_popup.btn1.label.text").GetString(), "OK");
    game.events.clear();
    game.Click(500, 480);
    const std::vector<std::string> closed = {"ButtonClicked(1)", "ScreenClosed(scr_popup)",
                                             "SWFRemoved(common/popup.gfx)", "ExitUI()"};
    // No frame is advanced between the click and this check, so the answer, the closing of the
    // screen, the removal of its file and ExitUI all happen within the click, in this order.
    EXPECT_EQ(game.events, closed);
    EXPECT_TRUE(game.invokes.Invoke(*game.movie, "_root.flashManager.Deinitialise"));
    EXPECT_FALSE(kit.LoggedError()) << kit.log.lines.front().second;
}

}  // namespace
}  // namespace platform::flashui
