/*
 * Follows touch scripts from text to delivered touches. The parser turns lines into events in
 * frame order, the file reader does the same for a file and puts its path in front of errors, and
 * the player hands the events to an application as frames pass. The parser tests compare event
 * fields and exact error texts. The player test runs a headless application whose view and
 * delegate record what reaches them.
 */
#include "TouchScript.h"

#include "Application.h"
#include "ApplicationDelegate.h"
#include "HeadlessDriver.h"
#include "TempDir.h"
#include "Touch.h"
#include "View.h"
#include "ViewController.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace shell = platform::shell;
using Kind = shell::TouchScriptEvent::Kind;

namespace {

TEST(TouchScriptTest, ReadsFingersKeysCommentsAndBlankLines)
{
    const char* script = "# a tap, then a drag with a second finger\n"
                         "\n"
                         "0 1 100 200 down\n"
                         "3\t1\t100\t200\tup   # lifts where it went down\n"
                         "10 2 50.5 60 down\r\n"
                         "12 2 70 60 move\n"
                         "12 key p\n"
                         "20 2 90 61.25 up\n"
                         "   \t\n"
                         "30 key F3";
    std::vector<shell::TouchScriptEvent> events;
    std::string error;
    ASSERT_TRUE(shell::ParseTouchScript(script, events, error)) << error;
    ASSERT_EQ(events.size(), 7u);
    struct Expected {
        uint64_t frame;
        Kind kind;
        uint32_t finger;
        float x, y;
        // Set when a finger lifts away from its last place. Finger 2 was last at 70,60 and lifts
        // at 90,61.25, so it is true; finger 1 lifts at 100,200, where it went down, so it is
        // false.
        bool moveFirst;
        uint32_t line;
    };
    const Expected expected[] = {
        {0, Kind::Down, 1, 100, 200, false, 3},   {3, Kind::Up, 1, 100, 200, false, 4},
        {10, Kind::Down, 2, 50.5f, 60, false, 5}, {12, Kind::Move, 2, 70, 60, false, 6},
        {12, Kind::Key, 0, 0, 0, false, 7},       {20, Kind::Up, 2, 90, 61.25f, true, 8},
        {30, Kind::Key, 0, 0, 0, false, 10},
    };
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, expected[i].frame);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].line, expected[i].line);
        // Key events have no finger or place, so the zeros in their table rows are only fillers
        // and are not compared.
        if (events[i].kind == Kind::Key)
            continue;
        EXPECT_EQ(events[i].finger, expected[i].finger);
        EXPECT_EQ(events[i].position.x, expected[i].x);
        EXPECT_EQ(events[i].position.y, expected[i].y);
        EXPECT_EQ(events[i].moveFirst, expected[i].moveFirst);
    }
    ASSERT_NE(events[4].key, nullptr);
    // The script writes this key as a small p, and it must still find the photo command.
    EXPECT_STREQ(events[4].key->url, shell::kPhotoCommandURL);
    EXPECT_STREQ(events[6].key->url, shell::kDebugOverlayCommandURL);

    // The list still holds the seven events from above. A script without events is valid and must
    // empty it.
    ASSERT_TRUE(shell::ParseTouchScript("# nothing\n\n", events, error));
    EXPECT_TRUE(events.empty());
}

TEST(TouchScriptTest, AMalformedLineIsNamedWithWhatIsWrongAndNothingIsKept)
{
    struct Case {
        const char* script;
        const char* error;
    };
    // The numbers 1000000001 and 65536 are each one above the largest value accepted. Very long
    // words are cut short in the message, and bytes that cannot be printed appear as question
    // marks. Events may share a frame but not go back to an earlier one. In the last row the
    // backslash between the question marks keeps the compiler from ever reading them, with the
    // quote after them, as a trigraph.
    const Case cases[] = {
        {"0 1 2 3 down\n0 1 2", "line 2: expected FRAME FINGER X Y down|move|up or FRAME key NAME"},
        {"0 1 2 3 down extra", "line 1: expected FRAME FINGER X Y down|move|up or FRAME key NAME"},
        {"0 1 2 3 down 4 5", "line 1: expected FRAME FINGER X Y down|move|up or FRAME key NAME"},
        {"0 press P", "line 1: expected FRAME FINGER X Y down|move|up or FRAME key NAME"},
        {"soon 1 2 3 down", "line 1: the frame 'soon' is not a whole number from 0 to 1000000000"},
        {"-1 1 2 3 down", "line 1: the frame '-1' is not a whole number from 0 to 1000000000"},
        {"1000000001 key S", "line 1: the frame '1000000001' is not a whole number from 0 to 1000000000"},
        {"999999999999999999999999999999 key S",
         "line 1: the frame '999999999999999999999999...' is not a whole number from 0 to 1000000000"},
        {"5 key S\n\n# c\n4 key S", "line 4: frame 4 comes before the frame of the line above (5)"},
        {"0 one 2 3 down", "line 1: the finger 'one' is not a whole number from 0 to 65535"},
        {"0 65536 2 3 down", "line 1: the finger '65536' is not a whole number from 0 to 65535"},
        {"0 1 nan 3 down", "line 1: x 'nan' is not a number of points from 0 to 100000"},
        {"0 1 -2 3 down", "line 1: x '-2' is not a number of points from 0 to 100000"},
        {"0 1 2 3e9 down", "line 1: y '3e9' is not a number of points from 0 to 100000"},
        {"0 1 2 3px down", "line 1: y '3px' is not a number of points from 0 to 100000"},
        {"0 1 2 3 tap", "line 1: the action 'tap' is not down, move or up"},
        {"0 1 2 3 DOWN", "line 1: the action 'DOWN' is not down, move or up"},
        {"0 1 2 3 move", "line 1: finger 1 is not down"},
        {"0 1 2 3 down\n1 1 2 3 up\n2 1 2 3 up", "line 3: finger 1 is not down"},
        {"0 1 2 3 down\n1 2 2 3 down\n2 1 5 5 down", "line 3: finger 1 is already down (since line 1)"},
        {"0 key Q", "line 1: unknown key 'Q' (the keys: S, B, M, Escape, P, G, C, K, L, T, H, J, I, N, X, E, V, F3)"},
        {"0 key \x01\xff", "line 1: unknown key '?\?' (the keys: S, B, M, Escape, P, G, C, K, L, T, H, J, I, N, X, E, V, F3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<shell::TouchScriptEvent> events;
        // Two stale events are put in first, so the check for an empty list shows that a failed
        // parse clears it, not just that nothing was added.
        events.resize(2);
        std::string error;
        EXPECT_FALSE(shell::ParseTouchScript(c.script, events, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(events.empty());
    }
}

TEST(TouchScriptTest, AFileIsReadWholeAndItsErrorsNameIt)
{
    tavtest::TempDir folder;
    const std::string good = (folder.Path() / "good.txt").string();
    const std::string bad = (folder.Path() / "bad.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which closes the file before it
    // is read below.
    std::ofstream(good) << "0 1 10 10 down\n1 1 10 10 up\n";
    std::ofstream(bad) << "0 1 10 10 down\n1 1 10 10 lift\n";
    std::vector<shell::TouchScriptEvent> events;
    std::string error;
    EXPECT_TRUE(shell::ReadTouchScriptFile(good, events, error)) << error;
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(shell::ReadTouchScriptFile(bad, events, error));
    // A parse error is the path, a space and the parser's own message, while a file that cannot be
    // opened gives the path, a colon and the reason.
    EXPECT_EQ(error, bad + " line 2: the action 'lift' is not down, move or up");
    EXPECT_TRUE(events.empty());
    const std::string missing = (folder.Path() / "missing.txt").string();
    EXPECT_FALSE(shell::ReadTouchScriptFile(missing, events, error));
    EXPECT_EQ(error, missing + ": cannot be read");
}

// Records the URLs opened and counts moves to the background, the two effects of key lines that
// the player test looks for.
class ScriptDelegate : public shell::ApplicationDelegate {
public:
    std::vector<std::string> urls;
    int backgrounds = 0;
    bool DidFinishLaunching(shell::Application&, const shell::LaunchOptions&) override { return true; }
    void DidEnterBackground(shell::Application&) override { ++backgrounds; }
    bool OpenURL(shell::Application&, const std::string& url, const char*) override
    {
        urls.push_back(url);
        return true;
    }
};

// Records each touch call as text, such as "began 10,20", so that one comparison checks phases,
// places and order together.
class ScriptView : public shell::View {
public:
    ScriptView() : shell::View({{0, 0}, {200, 100}}) {}
    std::vector<std::string> calls;
    // Adds one entry for each touch in the set. Coordinates are cut to whole numbers, so scripts
    // checked this way should use whole points.
    void Record(const char* phase, const shell::TouchSet& touches)
    {
        for (const shell::Touch* touch : touches)
            calls.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(touch->Location().x)) + "," +
                            std::to_string(static_cast<int>(touch->Location().y)));
    }
    void TouchesBegan(const shell::TouchSet& t, const shell::TouchEvent&) override { Record("began", t); }
    void TouchesMoved(const shell::TouchSet& t, const shell::TouchEvent&) override { Record("moved", t); }
    void TouchesEnded(const shell::TouchSet& t, const shell::TouchEvent&) override { Record("ended", t); }
    void TouchesCancelled(const shell::TouchSet& t, const shell::TouchEvent&) override { Record("cancelled", t); }
};

TEST(TouchScriptTest, APlayerHandsEachFramesEventsToTheApplicationOnce)
{
    shell::HeadlessDriver driver;
    ScriptDelegate delegate;
    shell::Application app(driver, delegate);
    // The controller and the window are given plain pointers to these locals. Declaring the view
    // first, then the controller, then the window means that each is destroyed only after the
    // object that points to it.
    ScriptView view;
    shell::ViewController controller;
    controller.SetView(&view);
    shell::Window window({{0, 0}, {100, 200}});
    window.SetRootViewController(&controller);
    window.MakeKeyAndVisible();
    app.Launch();

    std::vector<shell::TouchScriptEvent> events;
    std::string error;
    // The touch points lie inside both the view's and the window's frames. The two key lines share
    // a frame with a touch, so frames 2 and 9 each carry two events.
    ASSERT_TRUE(shell::ParseTouchScript("2 7 10 20 down\n2 key P\n4 7 30 20 move\n9 7 40 25 up\n9 key b", events,
                                        error))
        << error;
    shell::TouchScriptPlayer player(std::move(events));
    // The first event is at frame 2, so frame 1 delivers nothing.
    player.Play(app, 1);
    EXPECT_TRUE(view.calls.empty());
    player.Play(app, 2);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"began 10,20"}));
    EXPECT_EQ(delegate.urls, (std::vector<std::string>{shell::kPhotoCommandURL}));
    // Playing the same frame again must not repeat its events.
    player.Play(app, 2);
    EXPECT_EQ(view.calls.size(), 1u);
    // A frame skipped over still plays its events, in order.
    player.Play(app, 20);
    // Frame 20 catches up with frames 4 and 9. The finger was last at 30,20 and lifts at 40,25, so
    // the view gets a move to the new place before the end.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"began 10,20", "moved 30,20", "moved 40,25", "ended 40,25"}));
    // This comes from the "key b" line at frame 9.
    EXPECT_EQ(delegate.backgrounds, 1);
    EXPECT_TRUE(player.Finished());
    // The finger that went down was lifted, so the application must no longer track a touch.
    EXPECT_EQ(app.Touches().ActiveCount(), 0u);
}

} // namespace
