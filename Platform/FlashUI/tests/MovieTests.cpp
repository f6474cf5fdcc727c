/*
 * Runs small movies written as JSON and Lua without a screen and checks what a game sees of them.
 * Tests create a movie, call Advance to run its scripts and frames, then read results back through
 * variable paths, a log string that scripts append to, or the calls a recording backend received
 * from Display. The first Advance, even of zero time, runs the first frame, so functions and
 * handlers set by scripts exist only after it. Kit supplies the usual log, files and limits; tests
 * that need their own allocator, translator or image handler fill in LoaderStates themselves, and
 * declare those objects before the loader so that they outlive it.
 */
#include "KitFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <map>

namespace platform::flashui {
namespace {

TEST(Movie, PathsVariablesAndStickyVariables)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(R"({"type":"clip","name":"mc","members":{"codeobj":{"m_name":"a"}}})"));
    Value v;
    EXPECT_TRUE(m->GetVariable("mc.codeobj.m_name", &v));
    EXPECT_EQ(v.GetString(), "a");
    EXPECT_TRUE(m->GetVariable("_root.mc._name", &v));
    EXPECT_EQ(v.GetString(), "mc");
    EXPECT_FALSE(m->GetVariable("mc.nothing", &v));
    // An empty part between two dots makes the path fail; it is not skipped.
    EXPECT_FALSE(m->GetVariable("mc..codeobj", &v));
    EXPECT_TRUE(m->SetVariable("_root.mc._visible", false));
    EXPECT_FALSE(Get(*m, "mc._visible").GetBool());
    // SetVariable creates the last name of a path at most. The object before it must exist, so
    // "nowhere.x" is refused.
    EXPECT_FALSE(m->SetVariable("nowhere.x", 1));
    EXPECT_TRUE(m->SetVariable("_global.g", 5));
    EXPECT_EQ(Get(*m, "_global.g").GetInt(), 5);

    // A sticky variable comes back when its clip's content is replaced.
    Value bridge = m->CreateObject();
    EXPECT_TRUE(m->SetVariable("_root.mc.flashMan", bridge, true));
    m->Advance(0);
    // Taking the member away by hand has the same effect as new content without it. The stage runs
    // at 10 fps, so the advance of 0.1 s that follows is one frame, in which the variable is put
    // back.
    Get(*m, "mc").GetObject()->DeleteMember("flashMan");
    m->Advance(0.1f);
    // Strict equality shows that the very same object came back, not a new one like it.
    EXPECT_TRUE(Get(*m, "mc.flashMan").StrictEquals(bridge));
    // Set sticky before the path exists: it appears once the path does.
    EXPECT_FALSE(m->SetVariable("later.flag", true, true));
    // The assignment above answered false but was remembered. Creating the clip makes its path
    // valid, and the next frame applies it.
    m->CreateClip(m->Root(), "later");
    m->Advance(0.1f);
    EXPECT_TRUE(Get(*m, "later.flag").GetBool());
}

TEST(Movie, InvokeByPathOrObject)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(R"({"type":"clip","name":"mc","members":{"codeobj":{}}})",
                                      "function self.mc.codeobj.Add(a, b) return a + b end\n"
                                      "self.mc.codeobj.Who = function() return this end"));
    // Add and Who are defined by the script, so there is nothing to invoke before this.
    m->Advance(0);
    const Value args[] = {Value(2), Value(3)};
    Value r;
    EXPECT_TRUE(m->Invoke("mc.codeobj.Add", args, &r));
    EXPECT_EQ(r.GetInt(), 5);
    // Two integers added in the script come back as an integer, not as a floating-point number.
    EXPECT_TRUE(r.IsInt());
    EXPECT_TRUE(m->Invoke("_root.mc.codeobj.Who", {}, &r));
    EXPECT_TRUE(r.StrictEquals(Get(*m, "mc.codeobj")));  // `this` is the object called on
    EXPECT_FALSE(m->Invoke("mc.codeobj.Missing", args, &r));
    EXPECT_FALSE(m->Invoke("gone.Add", args, &r));
    EXPECT_TRUE(m->Invoke(Get(*m, "mc.codeobj"), "Add", args, &r));
    // The failed invokes above answer false without logging an error, so a caller may try a
    // function that could be absent.
    EXPECT_FALSE(kit.LoggedError());
}

TEST(Movie, ScriptsSeeKitObjectsThroughProxies)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(
        "", "local a = Array('x', 'y'); a.push('z')\n"
            "self.n = #a; self.first = a[0]; self.len = a.length\n"
            "self.t = {3, 4.5, 'w'}\n"
            "self.o = {b = 1, a = 2}\n"
            "local obj = Object(); obj.z = 1; obj.y = 2; self.ordered = obj\n"
            "self.isInt = math.type(self.n) == 'integer'\n"
            "self.noLoad = (load == nil and dofile == nil and loadfile == nil and io == nil and os == nil "
            "and package == nil and debug == nil and require == nil)"));
    m->Advance(0);
    EXPECT_FALSE(kit.LoggedError()) << kit.log.lines.back().second;
    // The array is made with two values and gets a third by push. Lua's length operator and the
    // length member agree on 3, and a[0] is the first value, unlike in a Lua table.
    EXPECT_EQ(Get(*m, "n").GetInt(), 3);
    EXPECT_EQ(Get(*m, "first").GetString(), "x");
    EXPECT_EQ(Get(*m, "len").GetInt(), 3);
    // A plain Lua table with values at 1, 2 and 3 is turned into an array, keeping integer and
    // fraction apart.
    EXPECT_EQ(testing::Describe(Get(*m, "t")), "[3(int),4.5,\"w\"]");
    // A Lua table with string keys has no order of its own, so its members come out sorted: b was
    // written first, yet a leads. An Object, on the next line, keeps the order in which they were
    // set.
    EXPECT_EQ(testing::Describe(Get(*m, "o")), "{a:2(int),b:1(int)}");
    EXPECT_EQ(testing::Describe(Get(*m, "ordered")), "{z:1(int),y:2(int)}");
    EXPECT_TRUE(Get(*m, "isInt").GetBool());
    // The script itself checked that the names that load code or reach files, the system, packages
    // and the debug library are nil.
    EXPECT_TRUE(Get(*m, "noLoad").GetBool());
}

TEST(Movie, FirstFrameRunsOnTheFirstAdvanceOrAtCreation)
{
    Kit kit;
    // The child appends to a variable that the root's script creates. If the child ran first it
    // would join text to nil and fail, so "rc" proves the order.
    const std::string json = Kit::Json(R"({"type":"clip","name":"child","script":"_root.order = _root.order .. 'c'"})",
                                       "self.order = (self.order or '') .. 'r'");
    Ref<Movie> m = kit.Make(json);
    EXPECT_FALSE(m->GetVariable("order", nullptr));  // nothing runs before the first advance
    m->Advance(0.0f);
    EXPECT_EQ(Get(*m, "order").GetString(), "rc");  // parents before children
    EXPECT_EQ(m->FramesRun(), 1u);
    m->Advance(0.0f);
    EXPECT_EQ(m->FramesRun(), 1u);  // no time, no frame
    EXPECT_EQ(Get(*m, "order").GetString(), "rc");

    Ref<MovieDef> def = kit.loader.CreateMovieDefFromBytes(json, "x.gfx");
    // The second argument runs the first frame inside CreateInstance, so the order is there
    // without an Advance.
    Ref<Movie> now = def->CreateInstance({}, true);
    EXPECT_EQ(Get(*now, "order").GetString(), "rc");
}

TEST(Movie, CatchUpLimitsFramesPerAdvance)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json("", "self.count = 0; self.onEnterFrame = function() self.count = self.count + 1 end"));
    m->Advance(0);
    struct Step {
        float dt;
        uint32_t catchUp;
        int64_t expected;
    } steps[] = {{0.1f, 2, 1}, {0.35f, 2, 3}, {1.0f, 0, 4}, {0.05f, 2, 4}, {0.06f, 2, 5}};
    for (const Step& s : steps) {
        // At 10 fps a frame is due every 0.1 s. The 0.35 s step owes three but is capped at 2,
        // giving 1 + 2 = 3; a cap of 0 still runs one, giving 4. The time cut off is dropped, or
        // the 0.05 s step would run a frame. A remainder below one frame is kept: 0.05 + 0.06
        // passes 0.1 and gives 5.
        m->Advance(s.dt, s.catchUp);
        EXPECT_EQ(Get(*m, "count").GetInt(), s.expected) << s.dt;
    }
}

TEST(Movie, LabelsTweensAndTimers)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(
        R"({"type":"clip","name":"anim","frames":{"count":5,"labels":{"mid":3},
            "keys":[{"frame":1,"x":0,"alpha":0},{"frame":5,"x":40,"alpha":1}]}})",
        "self.ticks = 0\nself.id = setInterval(function(n) self.ticks = self.ticks + n end, 200, 2)"));
    m->Advance(0);
    // A plain pointer to the clip inside the movie. It follows the clip as frames pass, so it
    // needs no fresh lookup after each advance.
    DisplayObject* anim = Get(*m, "anim").GetDisplayObject();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->CurrentFrame(), 1);
    EXPECT_DOUBLE_EQ(anim->x, 0);
    m->Advance(0.1f);
    EXPECT_EQ(anim->CurrentFrame(), 2);
    // From frame 1 to 5 there are four steps, so frame 2 is a quarter of the way: x = 40 / 4 = 10
    // and alpha = 0.25.
    EXPECT_DOUBLE_EQ(anim->x, 10);
    EXPECT_DOUBLE_EQ(anim->alpha, 0.25);
    const Value mid("mid");
    // Takes effect at once, without an advance. "mid" is frame 3, half way, hence x = 20.
    EXPECT_TRUE(Get(*m, "anim").Invoke("gotoAndStop", std::span<const Value>(&mid, 1)));
    EXPECT_EQ(anim->CurrentFrame(), 3);
    EXPECT_DOUBLE_EQ(anim->x, 20);
    m->Advance(0.1f);
    EXPECT_EQ(anim->CurrentFrame(), 3);  // stopped
    Value r;
    const Value bad("nope");
    // An unknown label answers false to the script and is not an error that stops it.
    Get(*m, "anim").Invoke("gotoAndPlay", std::span<const Value>(&bad, 1), &r);
    EXPECT_FALSE(r.GetBool());
    // The interval is 200 ms and passes 2 to its function, so ticks grows by 2 each time it fires.
    // Two more frames of 0.1 s bring it to 4.
    EXPECT_EQ(Get(*m, "ticks").GetInt(), 2);  // 0.2 s passed: one tick with its argument
    m->Advance(0.1f);
    m->Advance(0.1f);
    EXPECT_EQ(Get(*m, "ticks").GetInt(), 4);
    const Value id = Get(*m, "id");
    EXPECT_TRUE(m->ClearInterval(static_cast<int32_t>(id.GetInt())));
    // Half a second with room for five frames would have fired the timer twice more. The count
    // stays at 4, so clearing the interval took effect.
    m->Advance(0.5f, 5);
    EXPECT_EQ(Get(*m, "ticks").GetInt(), 4);
}

TEST(Movie, RunawayScriptIsStoppedLoggedAndTheNextFrameRuns)
{
    // A small budget, so that the endless loops are cut off soon.
    Kit kit(100000);
    Ref<Movie> m = kit.Make(Kit::Json("", "self.frames = 0\n"
                                          "self.onEnterFrame = function() self.frames = self.frames + 1; "
                                          "if self.frames == 1 then while true do end end end\n"
                                          "self.spin = function() while true do pcall(function() while true do end end) end end"));
    m->Advance(0);
    // The handler counts the frame before it starts to loop, so frames is 1 when it is stopped.
    // The next frame reaches 2 only if the handler is still installed and the budget starts
    // afresh.
    m->Advance(0.1f);
    EXPECT_TRUE(kit.log.Contains("instruction budget"));
    m->Advance(0.1f);
    EXPECT_EQ(Get(*m, "frames").GetInt(), 2);
    // Catching the error inside the script does not keep it running.
    kit.log.lines.clear();
    // Invoke answers true because the function was found and called, even though it was stopped
    // part way. The script's pcall catches the first stop and loops again, so the stop has to be
    // raised outside pcall as well for this call to return.
    EXPECT_TRUE(m->Invoke("spin"));
    EXPECT_TRUE(kit.log.Contains("instruction budget"));
    m->Advance(0.1f);
    EXPECT_EQ(Get(*m, "frames").GetInt(), 3);
}

// An allocator on malloc that counts the bytes it has given out and can refuse more. The test uses
// the count to see that the script's memory comes from here and goes back, and the refusal to see
// how a script that runs out is handled.
class CappedAllocator final : public Allocator {
public:
    // A cap of 0 means no limit. `used` is the sum of the sizes of the blocks now held.
    size_t cap = 0, used = 0;
    // Free is given only a pointer, so the size of each block is kept here to take it off the
    // count again.
    std::map<void*, size_t> sizes;
    void* Alloc(size_t size, size_t) override
    {
        // Refuses by returning null and leaves the count alone. A request that exactly fills the
        // cap is still granted.
        if (cap && used + size > cap)
            return nullptr;
        void* p = std::malloc(size);
        sizes[p] = size;
        used += size;
        return p;
    }
    void Free(void* p) override
    {
        used -= sizes[p];
        sizes.erase(p);
        std::free(p);
    }
    void* Realloc(void* p, size_t oldSize, size_t newSize, size_t a) override
    {
        if (oldSize == newSize)
            return p;
        // The new block is taken before the old one is given back, so both count towards the cap
        // for a moment: growing 3 MiB to 4 under a 4 MiB cap is refused.
        void* n = Alloc(newSize, a);
        // On refusal the old block stays valid and counted, as with the standard realloc, so the
        // caller can go on using it.
        if (!n)
            return nullptr;
        // Copies the smaller of the two sizes, so shrinking does not write past the new block and
        // growing does not read past the old one.
        std::memcpy(n, p, std::min(oldSize, newSize));
        Free(p);
        return n;
    }
};

TEST(Movie, ScriptMemoryComesFromTheKitAllocatorAndARefusalIsLogged)
{
    // Declared before the loader, the definition and the movie, which are destroyed first and may
    // still return memory to it.
    CappedAllocator allocator;
    testing::RecordingLog log;
    LoaderStates states;
    states.allocator = &allocator;
    states.log = &log;
    states.scriptLimits.processorSeconds = 30;  // as in Kit: sanitized builds run slowly
    Loader loader(states);
    // The frame handler is set before the loop that uses up the memory. What the script did before
    // it failed is kept, so the handler is there for the next frame.
    Ref<MovieDef> def = loader.CreateMovieDefFromBytes(
        Kit::Json("", "self.frames = 0\nself.onEnterFrame = function() self.frames = self.frames + 1 end\n"
                      "local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 100) .. i end"),
        "m.gfx");
    ASSERT_TRUE(def);
    MemoryParams params;
    params.scriptMemoryLimit = 0;
    // 4 << 20 is 4194304 bytes. The cap is set only after the definition has loaded, so that step
    // cannot be refused, but bytes it may still hold count towards the cap.
    allocator.cap = 4u << 20;
    Ref<Movie> m = def->CreateInstance(params);
    ASSERT_TRUE(m);
    EXPECT_GT(allocator.used, 0u);  // the state lives in the kit's memory
    m->Advance(0);
    EXPECT_TRUE(log.Contains("not enough memory"));
    m->Advance(0.1f);
    // The script was cut off in its first frame, yet the handler it had set runs in the next one
    // and counts to 1.
    EXPECT_EQ(Get(*m, "frames").GetInt(), 1);  // the frame after goes on
    m = Ref<Movie>();
    // Every byte is back as soon as the movie is released, though the definition and the loader
    // are still alive.
    EXPECT_EQ(allocator.used, 0u);
}

// Stage 200x100, 10 fps. Two overlapping buttons inside a clip at (50, 0);
// a rotated rect; an invisible rect on top.
const std::string kHitTree = R"(
 {"type":"clip","name":"panel","x":50,"children":[
   {"type":"button","name":"back","w":40,"h":40},
   {"type":"button","name":"front","x":20,"w":40,"h":40,"button":{"hit":[0,0,20,20]}}]},
 {"type":"rect","name":"turned","x":150,"y":50,"w":20,"h":10,"rotation":90},
 {"type":"rect","name":"ghost","x":0,"y":60,"w":40,"h":40,"visible":false},
 {"type":"rect","name":"under","x":0,"y":60,"w":10,"h":10})";

TEST(Movie, HitTestTable)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(kHitTree));
    m->Advance(0);
    // The panel stands at x 50, so "back" covers x 50 to 90 and y 0 to 40 on the stage. "front"
    // starts at 70, and its hit area of 20 by 20 is smaller than its box, so it takes only x 70 to
    // 90 and y 0 to 20.
    struct Case {
        float x, y;
        HitTestType type;
        int32_t expected;
    } cases[] = {
        {55, 5, HitTestType::ShapesNoInvisible, 1},    // back, inside the nested clip
        {45, 5, HitTestType::ShapesNoInvisible, 0},    // left of the panel
        {75, 30, HitTestType::ShapesNoInvisible, 1},   // back, under front's hit area
        {145, 55, HitTestType::ShapesNoInvisible, 1},  // rotated: (150,50) +90 deg covers x 140..150, y 50..70
        {155, 52, HitTestType::ShapesNoInvisible, 0},  // where it would be unrotated
        {30, 80, HitTestType::ShapesNoInvisible, 0},   // only the invisible rect
        {30, 80, HitTestType::Shapes, 1},              // counted when invisible shapes count
        {5, 65, HitTestType::ShapesNoInvisible, 1},    // visible rect beneath an invisible one
    };
    for (const Case& c : cases)
        EXPECT_EQ(m->HitTest(c.x, c.y, c.type), c.expected) << c.x << "," << c.y;
    // A node left out of hit tests lets touches through, its children too;
    // a script sets it.
    ASSERT_TRUE(m->SetVariable("panel.hitTestDisable", Value(true), false));
    // The flag is on the panel, while the point is over its child "back". Shapes, which counts
    // invisible nodes, does not count this one either, and "under", outside the panel, is still
    // hit.
    EXPECT_EQ(m->HitTest(55, 5, HitTestType::ShapesNoInvisible), 0);
    EXPECT_EQ(m->HitTest(55, 5, HitTestType::Shapes), 0);
    EXPECT_EQ(m->HitTest(5, 65, HitTestType::ShapesNoInvisible), 1);
    ASSERT_TRUE(m->SetVariable("panel.hitTestDisable", Value(false), false));
    EXPECT_EQ(m->HitTest(55, 5, HitTestType::ShapesNoInvisible), 1);
    // The viewport's scale maps pixels to the stage.
    Viewport v = m->GetViewport();
    v.scale = 2;
    m->SetViewport(v);
    // At scale 2 the pixel (110, 10) is the stage point (55, 5), on "back". The pixel (55, 5) is
    // now (27.5, 2.5), left of the panel.
    EXPECT_EQ(m->HitTest(110, 10, HitTestType::ShapesNoInvisible), 1);
    EXPECT_EQ(m->HitTest(55, 5, HitTestType::ShapesNoInvisible), 0);
}

TEST(Movie, TopmostTakesThePressAndReleaseOutsideGoesToThePressedObject)
{
    Kit kit;
    // Each handler writes the button's name, so the log tells which object took an event. The loop
    // variable is local to each round in Lua, so every function keeps its own name.
    Ref<Movie> m = kit.Make(Kit::Json(kHitTree, "self.log = ''\n"
                                                "for _, n in ipairs({'back', 'front'}) do\n"
                                                "  local b = self.panel[n]\n"
                                                "  b.onPress = function(x, y) self.log = self.log .. n .. ':press ' .. x .. ',' .. y .. ' ' end\n"
                                                "  b.onRelease = function() self.log = self.log .. n .. ':release ' end\n"
                                                "  b.onReleaseOutside = function() self.log = self.log .. n .. ':outside ' end\n"
                                                "end\n"
                                                "self.turned.onGesture = function(kind, x, y) self.log = self.log .. kind .. ' ' end"));
    m->Advance(0);
    using K = InputEvent::Kind;
    // The steps depend on one another: a press picks the object that gets the matching release,
    // wherever the pointer has gone by then. That is why a release over empty stage still counts
    // as handled, while a press there does not.
    struct Step {
        K kind;
        float x, y;
        bool handled;
    } steps[] = {
        {K::MouseDown, 75, 5, true},  // front is on top there
        {K::MouseUp, 76, 6, true},    // release over it
        {K::MouseDown, 55, 5, true},  // back
        {K::MouseUp, 5, 95, true},    // released over nothing: outside
        {K::MouseDown, 75, 30, true}, // front's hit area is smaller: back
        {K::MouseUp, 75, 5, true},    // released over front, not back: outside for back
        {K::MouseDown, 5, 5, false},  // nothing there
        {K::Tap, 145, 55, true},
    };
    for (const Step& s : steps)
        EXPECT_EQ(m->HandleEvent({s.kind, s.x, s.y, 0}), s.handled);
    // The press positions are in stage coordinates, not the button's own: "front" starts at x 70,
    // and a press at 75 is reported as 75.0, not 5.0. A release is reported only to the object
    // pressed, so "front" hears nothing when back's press ends over it.
    EXPECT_EQ(Get(*m, "log").GetString(),
              "front:press 75.0,5.0 front:release back:press 55.0,5.0 back:outside back:press 75.0,30.0 back:outside tap ");
    m->SetInputEnabled(false);
    EXPECT_FALSE(m->HandleEvent({K::MouseDown, 75, 5, 0}));
}

// An object that hands its finger on, or one inside it, still takes the
// press (its handlers run) and says so while it is held; the others keep
// theirs. Only a boolean sets it.
TEST(Movie, APressOnAnObjectThatHandsItsFingerOnSaysSoUntilTheRelease)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(kHitTree, "self.log = ''\n"
                                                "self.panel.back.onPress = function() self.log = self.log .. 'press ' end\n"
                                                "self.panel.front.onPress = function() self.log = self.log .. 'front ' end\n"
                                                "self.panel.back.onRelease = function() self.log = self.log .. 'release ' end"));
    m->Advance(0);
    using K = InputEvent::Kind;
    // A number is refused and the assignment answers false, even though 1.0 would count as true in
    // a script.
    EXPECT_FALSE(m->SetVariable("panel.touchThrough", Value(1.0), false));
    ASSERT_TRUE(m->SetVariable("panel.touchThrough", Value(true), false));
    // The flag alone does not make this true; something that carries it, or lies inside it, has to
    // be held.
    EXPECT_FALSE(m->PressGoesThrough());
    EXPECT_TRUE(m->HandleEvent({K::MouseDown, 55, 5, 0}));  // back, inside the panel
    // The flag is on the panel and the press is on its child, so the answer looks at the pressed
    // object's ancestors too.
    EXPECT_TRUE(m->PressGoesThrough());
    EXPECT_TRUE(m->HandleEvent({K::MouseUp, 55, 5, 0}));
    EXPECT_FALSE(m->PressGoesThrough());
    ASSERT_TRUE(m->SetVariable("panel.touchThrough", Value(false), false));
    EXPECT_TRUE(m->HandleEvent({K::MouseDown, 75, 5, 0}));  // front
    EXPECT_FALSE(m->PressGoesThrough());
    EXPECT_TRUE(m->HandleEvent({K::MouseUp, 75, 5, 0}));
    // "front" has no release handler, so its release is taken but leaves no text.
    EXPECT_EQ(Get(*m, "log").GetString(), "press release front ");
}

TEST(Movie, LoaderEventsInOrderAndInitAfterTheClipsFirstFrame)
{
    Kit kit;
    // The child's script runs inside the loading movie, so its _root is the main movie's root and
    // its "frame " lands in the same log as the listener's events.
    kit.files.files["Media/UI/sub/child.gfx"] = Kit::Json(
        R"({"type":"text","name":"label","w":10,"h":10,"text":{"value":"hi"}})", "_root.log = _root.log .. 'frame '");
    Ref<Movie> m = kit.Make(
        Kit::Json(R"({"type":"clip","name":"holder","x":5})",
                  "self.log = ''\n"
                  "local l = Object()\n"
                  "for _, e in ipairs({'onLoadStart', 'onLoadProgress', 'onLoadComplete', 'onLoadInit', 'onLoadError'}) do\n"
                  "  l[e] = function(clip) self.log = self.log .. e .. '(' .. clip._name .. ') ' end\n"
                  "end\n"
                  "local loader = MovieClipLoader(); loader.addListener(l)\n"
                  "self.ok = loader.loadClip('sub/child.gfx', self.holder)\n"
                  "loader.loadClip('missing.gfx', 'holder')"),
        "Media/UI/main.gfx");
    m->Advance(0);
    EXPECT_TRUE(Get(*m, "ok").GetBool());
    EXPECT_EQ(Get(*m, "log").GetString(), "");  // loads wait for the next frame
    m->Advance(0.1f);
    // Both loads are handled in one frame. The error of the missing file comes before "frame" and
    // onLoadInit, because init waits until the loaded clip has run its first frame. Only then can
    // a listener count on what the child's script has set up.
    EXPECT_EQ(Get(*m, "log").GetString(),
              "onLoadStart(holder) onLoadProgress(holder) onLoadComplete(holder) onLoadError(holder) frame "
              "onLoadInit(holder) ");
    // The url given was relative, 'sub/child.gfx', and is resolved against the folder of the movie
    // that asked, Media/UI/.
    EXPECT_EQ(Get(*m, "holder._url").GetString(), "Media/UI/sub/child.gfx");
    EXPECT_DOUBLE_EQ(Get(*m, "holder._x").GetNumber(), 5);  // place kept
    EXPECT_EQ(Get(*m, "holder.label.text").GetString(), "hi");
    // The game hangs its callbacks on a loaded clip's codeobj, so it must exist once the load is
    // done.
    EXPECT_TRUE(m->GetVariable("holder.codeobj", nullptr));
    EXPECT_TRUE(kit.log.Contains("missing.gfx"));
}

TEST(Movie, KitStateAndHiddenMovies)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(R"({"type":"button","name":"b","w":50,"h":50})",
                                      "self.frames = 0; self.onEnterFrame = function() self.frames = self.frames + 1 end\n"
                                      "self.b.onPress = function() end"));
    EXPECT_TRUE(m->GetVisible());
    EXPECT_EQ(m->GetMouseCursorCount(), 1u);
    EXPECT_EQ(m->GetControllerCount(), 1u);
    EXPECT_EQ(m->GetViewport().width, 200);  // the stage size until set
    EXPECT_EQ(m->GetViewport().height, 100);
    m->SetEdgeAntiAliasing(false);
    EXPECT_FALSE(m->EdgeAntiAliasing());
    m->SetBackgroundAlpha(0);
    EXPECT_EQ(m->GetBackgroundAlpha(), 0.0f);
    m->Advance(0);
    EXPECT_TRUE(m->HandleEvent({InputEvent::Kind::MouseDown, 10, 10, 0}));
    EXPECT_TRUE(m->HandleEvent({InputEvent::Kind::MouseUp, 10, 10, 0}));
    // Hidden: still advances, takes no input, draws nothing.
    m->SetVisible(false);
    m->Advance(0.1f);
    // The count went from 0 to 1 while the movie was hidden, so its scripts and timing carry on.
    EXPECT_EQ(Get(*m, "frames").GetInt(), 1);
    EXPECT_FALSE(m->HandleEvent({InputEvent::Kind::MouseDown, 10, 10, 0}));
    // A hidden movie still gives a display handle with its frame settings; only the list of things
    // to draw is empty.
    EXPECT_TRUE(m->GetDisplayHandle().items.empty());
    EXPECT_EQ(m->GetDisplayHandle().frame.backgroundAlpha, 0.0f);
}

// Keeps each command as "command|args", so that a command with no argument can be told apart: 'x'
// alone gives "x|".
class FsRecorder final : public FsCommandHandler {
public:
    std::vector<std::string> calls;
    void Callback(Movie&, std::string_view command, std::string_view args) override
    {
        calls.push_back(std::string(command) + "|" + std::string(args));
    }
};

TEST(Movie, FsCommandsReachTheHandler)
{
    FsRecorder fs;
    testing::RecordingLog log;
    LoaderStates states;
    states.scriptLimits.processorSeconds = 30;
    states.fsCommandHandler = &fs;
    states.log = &log;
    Loader loader(states);
    // The commands are sent while CreateInstance runs the first frame, so the handler has both by
    // the time it returns. The definition is a temporary here; the movie keeps it alive.
    Ref<Movie> m = loader.CreateMovieDefFromBytes(Kit::Json("", "fscommand('quit', 'now'); fscommand('x')"), "m.gfx")
                       ->CreateInstance({}, true);
    ASSERT_EQ(fs.calls.size(), 2u);
    EXPECT_EQ(fs.calls[0], "quit|now");
    EXPECT_EQ(fs.calls[1], "x|");
}

// Claims "\x89PNG" files; bytes 4 and 5 give the size; decodes grey rows.
class PngSizeHandler final : public ImageFileHandler {
public:
    int32_t FormatId() const override { return 4; }
    bool Match(File&, std::span<const uint8_t> head) override
    {
        // The length is tested first, so a file shorter than four bytes is turned down without
        // reading beyond its head.
        return head.size() >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
    }
    std::unique_ptr<ImageSource> Read(File& file) override
    {
        uint8_t b[6];
        // Reads from the start of the file, since the size is taken from bytes 4 and 5 of what it
        // gets. A file that matched but ends before its sixth byte yields no image.
        if (file.Read(b, 6) != 6)
            return nullptr;
        return std::make_unique<Source>(b[4], b[5]);
    }

private:
    // Holds only the size. Its pixels are made in Decode, so reading a file and decoding it stay
    // separate steps.
    class Source final : public ImageSource {
    public:
        Source(int32_t w, int32_t h)
        {
            header_.width = w;
            header_.height = h;
            header_.format = ImageFormat::A8;
        }
        bool Decode(Image& dest, ScanlineConverter convert, void* context) override
        {
            // One row of 0x80 serves for every line, since all lines are alike.
            std::vector<uint8_t> row(static_cast<size_t>(dest.Width()), 0x80);
            // Each row is handed to the converter along with its own format, A8, so this class
            // need not know how the destination stores its pixels.
            for (int32_t y = 0; y < dest.Height(); ++y)
                convert(dest.Scanline(0, y), row.data(), dest.Width(), ImageFormat::A8, context);
            return true;
        }
    };
};

TEST(Movie, ImagesLoadThroughTheImageHandlers)
{
    PngSizeHandler handler;
    testing::RecordingLog log;
    testing::MemoryFileOpener files;
    // Six bytes: the four that Match looks for, then 0x20 and 0x10, which make the picture 32 wide
    // and 16 high.
    files.files["icons/coin.png"] = std::string("\x89PNG\x20\x10", 6);
    // Opens well but does not start with the bytes the only handler claims, so it fails for want
    // of a handler, not for want of a file.
    files.files["icons/odd.png"] = "GIF89a";
    LoaderStates states;
    states.scriptLimits.processorSeconds = 30;
    states.log = &log;
    states.fileOpener = &files;
    states.imageHandlers = {&handler};
    Loader loader(states);
    Ref<MovieDef> def = loader.CreateMovieDefFromBytes(
        Kit::Json(R"({"type":"clip","name":"a"},{"type":"clip","name":"b"})",
                  "self.log = ''\nlocal l = Object()\n"
                  "l.onLoadInit = function(c) self.log = self.log .. 'init:' .. c._name .. ' ' end\n"
                  "l.onLoadError = function(c, why) self.log = self.log .. 'error:' .. c._name .. ' ' end\n"
                  "local loader = MovieClipLoader(); loader.addListener(l)\n"
                  "loader.loadClip('icons/coin.png', self.a); loader.loadClip('icons/odd.png', self.b)"),
        "m.gfx");
    Ref<Movie> m = def->CreateInstance();
    m->Advance(0);
    m->Advance(0.1f);
    // The coin was asked for first, yet the error comes first: a successful load reports init only
    // after its clip's frame, while a failed one reports at once.
    EXPECT_EQ(Get(*m, "log").GetString(), "error:b init:a ");
    // A picture loaded into a clip appears as a child named "image", at the picture's own size.
    EXPECT_EQ(Get(*m, "a.image._width").GetNumber(), 32);
    EXPECT_EQ(Get(*m, "a.image._height").GetNumber(), 16);
    EXPECT_TRUE(log.Contains("icons/odd.png: no image handler"));
    // The decoded image becomes a texture on first display, once.
    testing::RecordingBackend backend;
    m->Display(backend);
    m->Display(backend);
    // The first display gives begin, texture, quad and end; the second gives begin, quad and end,
    // which makes 7. Both quads use texture 1, so nothing was uploaded again.
    ASSERT_EQ(backend.calls.size(), 7u);
    EXPECT_EQ(backend.calls[1], "texture 32x16");
    EXPECT_EQ(backend.calls[2].substr(0, 7), "quad 1 ");
    EXPECT_EQ(backend.calls[5].substr(0, 7), "quad 1 ");
}

TEST(Movie, SrcImagesAndExportsDrawTheirDecodedTextures)
{
    PngSizeHandler handler;
    testing::RecordingLog log;
    testing::MemoryFileOpener files;
    files.files["ui/pic.png"] = std::string("\x89PNG\x04\x02", 6);
    files.files["ui/exp.png"] = std::string("\x89PNG\x08\x08", 6);
    LoaderStates states;
    states.scriptLimits.processorSeconds = 30;
    states.log = &log;
    states.fileOpener = &files;
    states.imageHandlers = {&handler};
    Loader loader(states);
    // The file names inside the movie are relative to its own folder, so "pic.png" is found as
    // ui/pic.png. The export "slot" names no file, which leaves it for someone else to fill.
    const std::string json = R"({"uiMovie":1,"stage":{"width":100,"height":100},
        "exports":[{"name":"e","width":16,"height":16,"file":"exp.png"},{"name":"slot","width":4,"height":4}],
        "root":{"type":"clip","children":[
          {"type":"image","name":"a","w":4,"h":2,"image":{"src":"pic.png"}},
          {"type":"image","name":"b","w":16,"h":16,"image":{"export":"e"}},
          {"type":"image","name":"c","w":4,"h":4,"image":{"export":"slot"}}]}})";
    std::string error;
    Ref<MovieDef> def = loader.CreateMovieDefFromBytes(json, "ui/m.gfx", &error);
    ASSERT_TRUE(def) << error;
    const std::shared_ptr<ImageResource> e = def->GetImageResource("e");
    ASSERT_TRUE(e && e->image);
    EXPECT_EQ(e->image->Width(), 8);
    // The picture is 8 by 8 but the export says 16 by 16. The resource keeps both: the picture's
    // own size for the texture and the export's for layout.
    EXPECT_EQ(e->width, 16);  // laid out at the export's base size
    ASSERT_TRUE(def->GetImageResource("slot"));
    // An export without a file still has a resource, only with no image in it. A name that is not
    // exported has none at all.
    EXPECT_FALSE(def->GetImageResource("slot")->image);
    EXPECT_FALSE(def->GetImageResource("none"));
    Ref<Movie> m = def->CreateInstance();
    m->Advance(0);
    testing::RecordingBackend backend;
    m->Display(backend);
    // Begin, two pairs of texture and quad, one quad for the slot, and end. Each texture is made
    // just before the first quad that uses it.
    ASSERT_EQ(backend.calls.size(), 7u) << ::testing::PrintToString(backend.calls);
    EXPECT_EQ(backend.calls[1], "texture 4x2");
    EXPECT_EQ(backend.calls[2].substr(0, 7), "quad 1 ");
    EXPECT_EQ(backend.calls[3], "texture 8x8");
    EXPECT_EQ(backend.calls[4].substr(0, 7), "quad 2 ");
    EXPECT_EQ(backend.calls[5].substr(0, 7), "quad 0 ");  // an empty slot fills with its colour
}

TEST(Movie, EveryLiveLoadOfAFileSharesItsExportImages)
{
    testing::RecordingLog log;
    testing::MemoryFileOpener files;
    files.files["ui/popup.gfx"] = R"({"uiMovie":1,"stage":{"width":100,"height":100},
        "exports":[{"name":"shot","width":8,"height":8}],
        "root":{"type":"clip","children":[{"type":"image","name":"pic","w":8,"h":8,"image":{"export":"shot"}}]}})";
    LoaderStates states;
    states.scriptLimits.processorSeconds = 30;
    states.log = &log;
    states.fileOpener = &files;
    Loader loader(states);
    // The host's own load of the popup gets a texture it draws into.
    Ref<MovieDef> host = loader.CreateMovieDef("ui/popup.gfx");
    ASSERT_TRUE(host);
    // A made-up texture number stands for the one a host would create. It is set on the resource
    // before the canvas loads the file, and must be seen there.
    host->GetImageResource("shot")->texture = 77;
    // The canvas loads the same file into one of its clips.
    Ref<Movie> canvas = loader.CreateMovieDefFromBytes(
        Kit::Json(R"({"type":"clip","name":"holder"})", "MovieClipLoader().loadClip('popup.gfx', self.holder)"),
        "ui/canvas.gfx")->CreateInstance();
    canvas->Advance(0);
    // loadClip only queues the load in the first frame; this second advance carries it out, so the
    // popup can be drawn below.
    canvas->Advance(0.1f);
    testing::RecordingBackend backend;
    canvas->Display(backend);
    EXPECT_NE(std::find_if(backend.calls.begin(), backend.calls.end(),
                           [](const std::string& c) { return c.rfind("quad 77 ", 0) == 0; }),
              backend.calls.end())
        << ::testing::PrintToString(backend.calls);
    // Once no load of the file is left, a new one starts with an empty slot.
    const std::weak_ptr<ImageResource> shared = host->GetImageResource("shot");
    host = Ref<MovieDef>();
    // Both users have to go: the host's definition and the canvas, whose clip holds the popup it
    // loaded.
    canvas = Ref<Movie>();
    EXPECT_TRUE(shared.expired());
    Ref<MovieDef> again = loader.CreateMovieDef("ui/popup.gfx");
    ASSERT_TRUE(again);
    // The loader does not hold on to the old resource, so texture 77 does not come back to a later
    // load that knows nothing of it.
    EXPECT_EQ(again->GetImageResource("shot")->texture, 0u);
}

// Knows one key, TXT_TITLE, and answers false for others. The test sets its capabilities before
// loading.
class KeyTranslator final : public Translator {
public:
    uint32_t capabilities = 0;
    uint32_t Capabilities() const override { return capabilities; }
    std::vector<std::u32string> keys;
    bool Translate(std::u32string_view key, std::u32string* out) override
    {
        // Recorded before the key is looked at, so refused keys are listed too and the tests can
        // see exactly what was asked.
        keys.emplace_back(key);
        if (key != U"TXT_TITLE")
            return false;
        *out = U"Title \u00e9";
        return true;
    }
};

TEST(Movie, CaptureAndDisplayThroughTheBackendWithTranslatedText)
{
    KeyTranslator translator;
    testing::RecordingLog log;
    LoaderStates states;
    states.scriptLimits.processorSeconds = 30;
    states.translator = &translator;
    states.log = &log;
    Loader loader(states);
    Ref<MovieDef> def = loader.CreateMovieDefFromBytes(
        Kit::Json(R"({"type":"rect","name":"r","x":10,"y":20,"w":30,"h":10,"colour":"#FF102030","alpha":0.5},
                     {"type":"text","name":"t","w":50,"h":10,"text":{"value":"TXT_TITLE","font":"Main","size":12}},
                     {"type":"text","name":"u","w":50,"h":10,"text":{"value":"plain"}},
                     {"type":"rect","name":"hidden","w":5,"h":5,"visible":false})"),
        "m.gfx");
    Ref<Movie> m = def->CreateInstance();
    m->SetBackgroundAlpha(0);
    m->SetEdgeAntiAliasing(false);
    Viewport v = m->GetViewport();
    v.flags = kViewportRenderTexture;
    // The scissor rectangle covers the whole 200 by 100 stage, so nothing is cut off, but it does
    // make the backend receive a scissor call.
    v.scissorWidth = 200;
    v.scissorHeight = 100;
    m->SetViewport(v);
    m->Advance(0);
    testing::RecordingBackend backend;
    m->Display(backend);
    // Begin, scissor, one quad, two texts and end. The invisible rect adds no call.
    ASSERT_EQ(backend.calls.size(), 6u);
    EXPECT_EQ(backend.calls[0], "begin 200x100 texture");
    EXPECT_EQ(backend.calls[1], "scissor 0,0 200x100");
    // y flipped for a render texture; alpha halves the colour's alpha.
    EXPECT_EQ(backend.calls[2], "quad 0 (10,80)(40,80)(40,70)(10,70) 80102030");
    EXPECT_EQ(backend.calls[3], "text Main 12 FFFFFFFF \"Title \xC3\xA9\" (0,100)(50,100)(50,90)(0,90)");
    EXPECT_EQ(backend.calls[5], "end");
    ASSERT_EQ(translator.keys.size(), 1u);  // only TXT_ keys reach the translator
    EXPECT_EQ(translator.keys[0], U"TXT_TITLE");
}

// A script tints a fill with a colour of the game's data (0xRRGGBB): the
// quad is drawn in it at the node's own alpha; a value out of range or not a
// number leaves the colour as it was.
TEST(Movie, AScriptTintsAFillAndKeepsItsAlpha)
{
    Kit kit;
    // The sum packs the three parts as 0xRRGGBB: 240 is F0, 200 is C8 and 20 is 14, so the value
    // is 0xF0C814.
    Ref<Movie> m = kit.Make(Kit::Json(R"({"type":"rect","name":"r","w":30,"h":10,"colour":"#80FFFFFF"})",
                                      "self.r.colour = 240 * 65536 + 200 * 256 + 20"));
    m->SetBackgroundAlpha(0);
    m->Advance(0);
    EXPECT_EQ(Get(*m, "r.colour").GetNumber(), double(0xF0C814));
    // 0x1000000 is one more than the largest colour, 0xFFFFFF. Each refusal must leave the earlier
    // tint in place, which the drawn quad then confirms.
    for (const Value& bad : {Value(-1.0), Value(double(0x1000000)), Value("red"), Value(true)})
        EXPECT_FALSE(m->SetVariable("r.colour", bad, false));
    testing::RecordingBackend backend;
    m->Display(backend);
    bool drawn = false;
    // The quad's colour must be 80F0C814: the alpha 80 comes from the node's own #80FFFFFF and the
    // rest from the script.
    for (const std::string& call : backend.calls)
        drawn = drawn || (call.rfind("quad", 0) == 0 && call.find(" 80F0C814") != std::string::npos);
    EXPECT_TRUE(drawn) << "the tinted fill was not drawn in its colour at its alpha";
}

// Text grows and shrinks with the box it wraps in: its clip's scale and the
// stage's fit to the viewport scale its glyphs as they scale its box, so a
// line that fits its box at one screen size fits it at every other.
TEST(Movie, TextIsDrawnAtTheSizeItsBoxIsScaledTo)
{
    testing::RecordingLog log;
    LoaderStates states;
    states.scriptLimits.processorSeconds = 30;
    states.log = &log;
    Loader loader(states);
    Ref<MovieDef> def = loader.CreateMovieDefFromBytes(
        Kit::Json(R"({"type":"text","name":"t","w":50,"h":10,"text":{"value":"a","font":"Main","size":12}},
                     {"type":"clip","name":"half","scale":0.5,
                      "children":[{"type":"text","name":"u","w":50,"h":10,"text":{"value":"b","font":"Main","size":12}}]})"),
        "m.gfx");
    Ref<Movie> m = def->CreateInstance();
    m->SetBackgroundAlpha(0);
    // The size drawn is 12 times the viewport's scale times the clip's: at 0.5 the outer text is 6
    // and the one in the half-size clip is 12 * 0.5 * 0.5 = 3.
    const struct {
        double viewportScale;
        const char* whole;
        const char* half;
    } cases[] = {{1, "text Main 12 ", "text Main 6 "}, {0.5, "text Main 6 ", "text Main 3 "}, {2, "text Main 24 ", "text Main 12 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewportScale);
        // The same movie is used for every case. The scale replaces the last one rather than
        // multiplying it, so after 0.5 a scale of 2 gives 24, not 12.
        Viewport v = m->GetViewport();
        v.scale = c.viewportScale;
        m->SetViewport(v);
        m->Advance(0);
        testing::RecordingBackend backend;
        m->Display(backend);
        std::vector<std::string> texts;
        for (const std::string& call : backend.calls)
            if (call.rfind("text ", 0) == 0)
                texts.push_back(call);
        // Asserted because both entries are indexed next. They come in drawing order, the outer
        // text first.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].rfind(c.whole, 0), 0u) << texts[0];
        EXPECT_EQ(texts[1].rfind(c.half, 0), 0u) << texts[1];
    }
}

TEST(Movie, TrailingNewLinesLeaveTheKeyWhenTheTranslatorAsks)
{
    // Runs the same movie with and without the flag, each time with a new translator and loader,
    // so that no keys or texts carry over.
    for (uint32_t capabilities : {0u, kTranslatorStripTrailingNewLines}) {
        KeyTranslator translator;
        translator.capabilities = capabilities;
        LoaderStates states;
        states.scriptLimits.processorSeconds = 30;
        states.translator = &translator;
        Loader loader(states);
        Ref<MovieDef> def = loader.CreateMovieDefFromBytes(
            Kit::Json(R"({"type":"text","name":"t","w":50,"h":10,"text":{"value":"TXT_TITLE\n\n"}})"), "m.gfx");
        ASSERT_TRUE(def);
        Ref<Movie> m = def->CreateInstance({}, true);
        ASSERT_EQ(translator.keys.size(), 1u);
        // Without the flag the key keeps both line ends, is not the one the translator knows and
        // is refused.
        EXPECT_EQ(translator.keys[0], capabilities ? U"TXT_TITLE" : U"TXT_TITLE\n\n");
        // A refused key leaves the text as written in the file, line ends included. With the flag
        // the stripped key is found and the translation takes its place.
        EXPECT_EQ(Get(*m, "t.text").GetString(), capabilities ? "Title \xC3\xA9" : "TXT_TITLE\n\n");
    }
}

}  // namespace
}  // namespace platform::flashui
