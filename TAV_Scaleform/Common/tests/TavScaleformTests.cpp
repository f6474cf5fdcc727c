// Movie definitions and instances over the kit, with movies written in the
// test and a recording GL dispatch where GL hand-overs matter.

#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavString.h"
#include "TavTexture.h"

#include "UiKitTestSupport.h"

#include <memory>
#include <thread>

namespace {

using namespace uikittest;

// Runs definitions and their instances over movies held in memory. A test usually stores movie
// JSON under a path with AddMovie, loads it with TavScaleform::Create, then makes instances that
// join one shared list. The movie must be added first, since Create loads it at once and stops the
// process when it cannot. Later tests call into script functions, swap exported images and load
// from a second thread. The tests leave most of what they create to the fixture's TearDown, which
// empties the shared state before the next one.
class ScaleformTest : public UiKitFixture {};

TEST_F(ScaleformTest, InstancesListInCreationOrderAndFindTheirOwnKitMovies)
{
    AddMovie("a.gfx", MovieJson(""));
    TavScaleform* def = TavScaleform::Create("a.gfx");
    TavScaleformMovie* first = TavScaleformMovie::Create(def, 0);
    TavScaleformMovie* second = TavScaleformMovie::Create(def, 0);
    ASSERT_EQ(TavScaleformMovie::GetList().GetCount(), 2u);
    // New instances join at the tail, so the head is the oldest.
    EXPECT_EQ(TavScaleformMovie::GetList().GetHead()->item, first);
    EXPECT_EQ(TavScaleformMovie::GetList().GetHead()->next->item, second);
    EXPECT_EQ(TavScaleformMovie::FindByKitMovie(second->GetKitMovie()), second);
    EXPECT_EQ(first->m_acceptsInput, 1);
    EXPECT_EQ(first->m_renderMask, 1u);
    EXPECT_EQ(first->m_advanceMask, 1u);

    // A kit movie of the same definition that no instance owns.
    Ref<Movie> foreign = def->GetDefinition()->CreateInstance();
    // The lookup goes by the kit movie itself, not by its definition: this one shares its
    // definition with both instances and still finds nothing.
    EXPECT_EQ(TavScaleformMovie::FindByKitMovie(foreign.Get()), nullptr);
    EXPECT_EQ(TavScaleformMovie::FindByKitMovie(nullptr), nullptr);

    // Removing the head must relink the list so that the second instance becomes the head.
    TavScaleformMovie::Destroy(first);
    EXPECT_EQ(TavScaleformMovie::GetList().GetCount(), 1u);
    EXPECT_EQ(TavScaleformMovie::GetList().GetHead()->item, second);
}

TEST_F(ScaleformTest, AnInstanceCoversTheScreenWithoutBackgroundOrEdgeSmoothing)
{
    AddMovie("a.gfx", MovieJson(""));
    TavScaleformMovie* movie = TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 0);
    const Movie& kit = *movie->GetKitMovie();
    const Viewport& v = kit.GetViewport();
    // The size comes from the fixture's SetScreenSize(320, 480), not from the movie's own 200 x
    // 100 stage.
    EXPECT_EQ(v.bufferWidth, 320);
    EXPECT_EQ(v.bufferHeight, 480);
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 480);
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.top, 0);
    EXPECT_EQ(v.scissorWidth, 0);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_FALSE(kit.EdgeAntiAliasing());
    EXPECT_EQ(kit.GetBackgroundAlpha(), 0.0f);
    EXPECT_EQ(kit.GetMouseCursorCount(), 1u);
    EXPECT_EQ(kit.GetControllerCount(), 1u);
    EXPECT_EQ(movie->IsVisible(), 1);
}

TEST_F(ScaleformTest, TheAdvanceNowFlagRunsTheFirstFrameScriptBeforeCreateReturns)
{
    AddMovie("a.gfx", MovieJson("", "_root.ran = 1"));
    TavScaleform* def = TavScaleform::Create("a.gfx");
    // The second argument decides whether the first frame runs inside Create: 1 here, 0 for the
    // next instance.
    TavScaleformMovie* now = TavScaleformMovie::Create(def, 1);
    TavScaleformMovie* later = TavScaleformMovie::Create(def, 0);
    Value ran;
    EXPECT_TRUE(now->GetKitMovie()->GetVariable("_root.ran", &ran));
    // Before its first advance the script has not run, so the variable does not exist and the
    // lookup itself fails.
    EXPECT_FALSE(later->GetKitMovie()->GetVariable("_root.ran", &ran));
    // Zero seconds are enough: the first advance runs the script of frame one whatever the time
    // step.
    later->GetKitMovie()->Advance(0.0f);
    EXPECT_TRUE(later->GetKitMovie()->GetVariable("_root.ran", &ran));
}

// Packs what it was given into one number: a hundred per argument, one if an instance arrived,
// plus the first argument. It reads args[0] without looking at count, so a script must call it
// with at least one argument.
void RecordCall(TavScaleformMovie* movie, Value* outResult, Movie*, const Value&, const Value* args, uint32_t count)
{
    *outResult = Value(static_cast<int32_t>(count) * 100 + (movie ? 1 : 0) + static_cast<int32_t>(args[0].GetInt()));
}

TEST_F(ScaleformTest, RegisteredFunctionsCallBackWithTheCallingInstance)
{
    // The clip carries an empty codeobj because registration needs an existing object at the path;
    // a missing one is fatal.
    AddMovie("a.gfx", MovieJson(R"({"type":"clip","name":"mc","members":{"codeobj":{}}})",
                                "_root.result = 0"));
    TavScaleformMovie* movie = TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 1);
    TavScaleformMovie::RegisterFunctionAtPath(movie, "mc.codeobj", "Fn", RecordCall);
    EXPECT_EQ(movie->GetFunctionHandlerCount(), 1u);
    const Value args[2] = {Value(7), Value(8)};
    Value result;
    ASSERT_TRUE(movie->GetKitMovie()->Invoke("mc.codeobj.Fn", args, &result));
    // Two arguments give 200, the instance adds 1 and the first argument adds 7. A null instance
    // would give 207.
    EXPECT_EQ(result.GetInt(), 208);
}

// An object a movie's functions call into, as a screen is.
struct BoundTarget {
    int32_t calls = 0;
    int32_t lastArg = 0;
    // Static, so that it can be registered as a plain function; the object it works on comes back
    // through context, the pointer given at registration.
    static void Record(void* context, TavScaleformMovie*, Value* outResult, Movie*, const Value&, const Value* args,
                       uint32_t count)
    {
        auto* self = static_cast<BoundTarget*>(context);
        ++self->calls;
        // -1 marks a call without arguments and keeps args[0] from being read then.
        self->lastArg = count >= 1 ? static_cast<int32_t>(args[0].GetInt()) : -1;
        *outResult = Value(self->calls);
    }
};

TEST_F(ScaleformTest, BoundFunctionsReachTheirOwnObjectAndNothingOnceItIsUnregistered)
{
    AddMovie("a.gfx", MovieJson(R"({"type":"clip","name":"mc","members":{"codeobj":{}}})", ""));
    TavScaleformMovie* movie = TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 1);
    Value codeobj;
    // RegisterFunction takes the object as a value, not a path, so it is fetched from the movie
    // first.
    ASSERT_TRUE(movie->GetKitMovie()->GetVariable("mc.codeobj", &codeobj));
    // Held on the heap so that it can be destroyed in the middle of the test while the movie lives
    // on.
    auto first = std::make_unique<BoundTarget>();
    BoundTarget second;
    TavScaleformMovie::RegisterFunction(movie, codeobj, "First", BoundTarget::Record, first.get());
    TavScaleformMovie::RegisterFunction(movie, codeobj, "Second", BoundTarget::Record, &second);
    EXPECT_EQ(movie->GetFunctionHandlerCount(), 2u);

    const Value args[1] = {Value(5)};
    Value result;
    ASSERT_TRUE(movie->GetKitMovie()->Invoke("mc.codeobj.First", args, &result));
    EXPECT_EQ(result.GetInt(), 1);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(first->lastArg, 5);
    // Both functions share one callback, so only the context pointer tells the two objects apart.
    EXPECT_EQ(second.calls, 0);

    // The first object goes; the script still holds its function and calls it.
    TavScaleformMovie::UnregisterContext(first.get());
    // Only after unregistering: until then the movie's handler still holds this pointer and a
    // script call would reach freed memory.
    first.reset();
    // A marker value, so that the undefined result below proves the call overwrote it and did not
    // just leave it alone.
    result = Value(99);
    movie->GetKitMovie()->Invoke("mc.codeobj.First", args, &result);
    EXPECT_TRUE(result.IsUndefined());
    ASSERT_TRUE(movie->GetKitMovie()->Invoke("mc.codeobj.Second", args, &result));
    EXPECT_EQ(result.GetInt(), 1);
    EXPECT_EQ(second.calls, 1);
    // Unregistering nothing, or again, changes nothing.
    TavScaleformMovie::UnregisterContext(nullptr);
    TavScaleformMovie::UnregisterContext(&second);
    TavScaleformMovie::UnregisterContext(&second);
    // The count stays at the 1 reached above, so this call no longer arrives.
    movie->GetKitMovie()->Invoke("mc.codeobj.Second", args, &result);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(ScaleformTest, RegisteringAtAMissingPathIsAFatalStopNamingIt)
{
    // The threadsafe style starts the test program again for the child process instead of only
    // forking, so the lines before the death check run there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddMovie("a.gfx", MovieJson(""));
    EXPECT_DEATH(
        {
            TavScaleformMovie* movie = TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 1);
            TavScaleformMovie::RegisterFunctionAtPath(movie, "nowhere.codeobj", "Fn", RecordCall);
        },
        "nowhere.codeobj");
}

TEST_F(ScaleformTest, AFileTheKitCannotLoadIsAFatalStopNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No movie was added under this path, so the opener has nothing to give.
    EXPECT_DEATH(TavScaleform::Create("Media/UI/missing.gfx"), "Media/UI/missing.gfx");
}

TEST_F(ScaleformTest, ReplacementsScaleAgainstTheExportsBaseSizeNotTheLastTexture)
{
    AddMovie("a.gfx", MovieJson(R"({"type":"image","name":"pic","w":64,"h":32,"image":{"export":"pic"}})", "",
                                R"("exports":[{"name":"pic","width":64,"height":32}],)"));
    TavScaleform* def = TavScaleform::Create("a.gfx");
    TavTexture big;
    big.width = 128;
    big.height = 128;
    big.name = 11;
    TavTexture small;
    small.width = 32;
    small.height = 32;
    small.name = 12;
    // Taken once and kept: the checks below see each replacement through this same resource, which
    // shows that it is changed in place.
    const std::shared_ptr<ImageResource> r = def->GetDefinition()->GetImageResource("pic");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->textureMatrix.a, 1.0);
    ASSERT_EQ(r->textureMatrix.d, 1.0);

    struct Step {
        TavTexture* texture;
        double scaleX, scaleY;
        uint32_t glName;
    };
    // Scale is base size over texture size: 64/128 = 0.5 and 32/128 = 0.25, then 64/32 = 2 and
    // 32/32 = 1. Measured against the previous 128 x 128 texture, the second step would give 4 and
    // 4.
    const Step steps[] = {{&big, 0.5, 0.25, 11}, {&small, 2.0, 1.0, 12}};
    for (const Step& s : steps) {
        EXPECT_EQ(TavScaleform::ReplaceImageWithTexture(def, "pic", s.texture), 1);
        EXPECT_DOUBLE_EQ(r->textureMatrix.a, s.scaleX);
        EXPECT_DOUBLE_EQ(r->textureMatrix.d, s.scaleY);
        EXPECT_EQ(r->textureMatrix.b, 0.0);
        EXPECT_EQ(r->textureMatrix.c, 0.0);
        EXPECT_EQ(r->textureMatrix.tx, 0.0);
        EXPECT_EQ(r->texture, s.glName);
    }
    // A name the definition does not export changes nothing.
    EXPECT_EQ(TavScaleform::ReplaceImageWithTexture(def, "other", &big), 0);
}

TEST_F(ScaleformTest, AnOffThreadLoadHandsGLBackWithTheStateCacheInvalidated)
{
    AddMovie("a.gfx", MovieJson(""));
    TavGLRecorder gl;
    // Makes the test's own thread the device's, so the worker below counts as a foreign one.
    TavScaleform::SetDeviceThread();
    TavScaleform* def = nullptr;
    std::thread worker([&] { def = TavScaleform::Create("a.gfx"); });
    // Joining first makes the worker's write to def visible here and ends its GL work before the
    // counts are read.
    worker.join();
    ASSERT_NE(def, nullptr);
    // Once before the kit's load and once after it, each forgetting the bound
    // buffers through the device.
    EXPECT_GE(gl.Count("glBindBuffer"), 4u);
    // Every critical section the load entered has been left again.
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);

    const size_t before = gl.Count("glBindBuffer");
    TavScaleform::Create("a.gfx");  // on the device's thread: no hand-over
    EXPECT_EQ(gl.Count("glBindBuffer"), before);
}

TEST_F(ScaleformTest, GetStringFromValueTakesTheWholeText)
{
    TavStringT out;
    // The explicit length keeps the embedded nul: 14 characters, the nul and 3 more make 18. Built
    // from the bare literal, the string would end at 14.
    TavScaleform::GetStringFromValue(out, Value(std::string("long text with\0nul", 18)));
    EXPECT_EQ(out.GetLength(), 18u);
    // The same output is used again, so the shorter text must replace the long one completely.
    TavScaleform::GetStringFromValue(out, Value("short"));
    EXPECT_STREQ(out.CStr(), "short");
}

} // namespace
