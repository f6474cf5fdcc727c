// The kit's per-frame work: touch routing, taps, rotation and advancing, on
// instances made in the test (screen 200x100, the movies' stage size).

#include "TavDevice.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavTouch.h"

#include "UiKitTestSupport.h"

#include <cstdint>

namespace {

using namespace uikittest;

// Two buttons side by side; every handler appends to _root.log.
const char* kButtonMovie = R"({"type":"button","name":"b","x":0,"y":0,"w":100,"h":100})";
// A log therefore reads "pr" for a press released on the button and "po" for one released
// elsewhere.
const char* kButtonScript = "_root.log = ''\n"
                            "_root.b.onPress = function() _root.log = _root.log .. 'p' end\n"
                            "_root.b.onRelease = function() _root.log = _root.log .. 'r' end\n"
                            "_root.b.onReleaseOutside = function() _root.log = _root.log .. 'o' end\n"
                            "_root.b.onGesture = function(kind) _root.log = _root.log .. kind end\n";

// The left button covers x 0 to 100 and the right one x 100 to 200. Touches are given as fractions
// of the screen: 0.25 is x = 50 on the left button, 0.75 is x = 150 on the right one, and 0.5 is y
// = 50.
class KitTest : public UiKitFixture {
protected:
    void SetUp() override
    {
        UiKitFixture::SetUp();
        TavScaleformMovie::SetScreenSize(200, 100);
        AddMovie("left.gfx", MovieJson(kButtonMovie, kButtonScript));
        AddMovie("right.gfx", MovieJson(R"({"type":"button","name":"b","x":100,"y":0,"w":100,"h":100})",
                                        kButtonScript));
    }
    TavScaleformMovie* Make(const char* file)
    {
        return TavScaleformMovie::Create(TavScaleform::Create(file), 1);
    }
    static std::string Log(TavScaleformMovie* movie)
    {
        Value v;
        movie->GetKitMovie()->GetVariable("_root.log", &v);
        return v.GetString();
    }
    // Answers 0 when the movies keep the touch and 1 when it goes on to the game. The id itself is
    // turned into the identity pointer, so calls with the same id are phases of one finger. Ids 1
    // to 15 each have a record of their own; 17 would share that of 1.
    int32_t Touch(uintptr_t id, int32_t phase, float x, float y)
    {
        TavTouchRecord& t = m_records[id % 16];
        t.identity = reinterpret_cast<void*>(id);
        t.phase = phase;
        t.x = x;
        t.y = y;
        return TavScaleform::OnTouch(&t, nullptr);
    }
    TavTouchRecord m_records[16];
};

TEST_F(KitTest, ATouchOutsideEveryMovieGoesToTheGame)
{
    TavScaleformMovie* left = Make("left.gfx");
    EXPECT_EQ(Touch(1, kTavTouchBegan, 0.75f, 0.5f), 1);
    EXPECT_EQ(Touch(1, kTavTouchEnded, 0.75f, 0.5f), 1);
    EXPECT_EQ(Log(left), "");
    // A movie that takes no input is passed over.
    left->m_acceptsInput = 0;
    // x = 50 lies on the left button, so it is the cleared m_acceptsInput, not the position, that
    // sends this touch to the game. A new id keeps it apart from the first finger.
    EXPECT_EQ(Touch(2, kTavTouchBegan, 0.25f, 0.5f), 1);
}

TEST_F(KitTest, ARoutedTouchStaysWithItsMovieWhereverTheFingerGoes)
{
    TavScaleformMovie* left = Make("left.gfx");
    TavScaleformMovie* right = Make("right.gfx");
    EXPECT_EQ(Touch(1, kTavTouchBegan, 0.75f, 0.5f), 0);
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), 1);
    EXPECT_EQ(Touch(1, kTavTouchMoved, 0.25f, 0.5f), 0);  // over the left movie now
    EXPECT_EQ(Touch(1, kTavTouchEnded, 0.25f, 0.5f), 0);
    // Pressed at x = 150 and lifted at x = 50, the finger ends outside the right button, hence 'o'
    // and not 'r'. The left button hears nothing, though the finger ended on top of it.
    EXPECT_EQ(Log(right), "po");
    EXPECT_EQ(Log(left), "");
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), 0);
    // The end freed the slot, so a further move of the same id belongs to no movie.
    EXPECT_EQ(Touch(1, kTavTouchMoved, 0.25f, 0.5f), 1);
}

// A button that hands its finger on hears the press, the moves' end and the
// release, and the game gets every phase of that finger as well; a button
// beside it still takes its own finger.
TEST_F(KitTest, AFingerOnAButtonThatHandsItOnReachesTheGameToo)
{
    TavScaleformMovie* left = Make("left.gfx");
    TavScaleformMovie* right = Make("right.gfx");
    ASSERT_TRUE(left->GetKitMovie()->SetVariable("_root.b.touchThrough", Value(true), false));
    Value through;
    ASSERT_TRUE(left->GetKitMovie()->GetVariable("_root.b.touchThrough", &through));
    EXPECT_TRUE(through.GetBool());
    // The answer is 1 and yet the touch is tracked: the slot is what brings the later phases to
    // the button while the game receives them too.
    EXPECT_EQ(Touch(1, kTavTouchBegan, 0.25f, 0.5f), 1);
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), 1);
    EXPECT_EQ(Touch(1, kTavTouchMoved, 0.30f, 0.5f), 1);
    EXPECT_EQ(Touch(2, kTavTouchBegan, 0.75f, 0.5f), 0);  // the other button's own
    // 0.30 is x = 60, still on the left button, so the log gets 'r'.
    EXPECT_EQ(Touch(1, kTavTouchEnded, 0.30f, 0.5f), 1);
    EXPECT_EQ(Touch(2, kTavTouchEnded, 0.75f, 0.5f), 0);
    EXPECT_EQ(Log(left), "pr");
    EXPECT_EQ(Log(right), "pr");
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), 0);
    // Taken back: the button keeps its finger again.
    ASSERT_TRUE(left->GetKitMovie()->SetVariable("_root.b.touchThrough", Value(false), false));
    // A new id, so the changed setting is tried on a fresh press.
    EXPECT_EQ(Touch(3, kTavTouchBegan, 0.25f, 0.5f), 0);
    EXPECT_EQ(Touch(3, kTavTouchEnded, 0.25f, 0.5f), 0);
}

// The ten slots are filled first. The eleventh press still reaches the button and is kept from the
// game, but without a slot nothing links its later phases to the movie, so its end goes to the
// game.
TEST_F(KitTest, AnEleventhTouchIsConsumedButNotTracked)
{
    TavScaleformMovie* left = Make("left.gfx");
    for (uintptr_t id = 1; id <= 10; ++id)
        EXPECT_EQ(Touch(id, kTavTouchBegan, 0.25f, 0.5f), 0);
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), TavScaleform::kTouchSlots);
    EXPECT_EQ(Touch(11, kTavTouchBegan, 0.25f, 0.5f), 0);
    // One 'p' for each press, the untracked one included.
    EXPECT_EQ(Log(left), std::string(11, 'p'));
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), TavScaleform::kTouchSlots);
    EXPECT_EQ(Touch(11, kTavTouchEnded, 0.25f, 0.5f), 1);
}

// A slot refers to its movie, so destroying the movie has to clear its slots. Later phases of
// those fingers then find no slot and go to the game.
TEST_F(KitTest, DestroyingAMovieFreesItsTouches)
{
    TavScaleformMovie* left = Make("left.gfx");
    ASSERT_EQ(Touch(1, kTavTouchBegan, 0.25f, 0.5f), 0);
    ASSERT_EQ(Touch(2, kTavTouchBegan, 0.25f, 0.5f), 0);
    TavScaleformMovie::Destroy(left);
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), 0);
    EXPECT_EQ(Touch(1, kTavTouchMoved, 0.25f, 0.5f), 1);
    EXPECT_EQ(Touch(2, kTavTouchEnded, 0.25f, 0.5f), 1);
}

// The end is still answered with 0, so the game gets no end for a finger whose start it never saw.
// The script hears no release, but the slot is freed all the same.
TEST_F(KitTest, ARoutedTouchOfAMovieThatStoppedTakingInputOnlyEnds)
{
    TavScaleformMovie* left = Make("left.gfx");
    ASSERT_EQ(Touch(1, kTavTouchBegan, 0.25f, 0.5f), 0);
    left->m_acceptsInput = 0;
    EXPECT_EQ(Touch(1, kTavTouchEnded, 0.25f, 0.5f), 0);
    EXPECT_EQ(Log(left), "p");
    EXPECT_EQ(TavScaleform::GetTrackedTouchCount(), 0);
}

TEST_F(KitTest, ATapGoesToTheFirstHitMovieOnlyWhenRecognised)
{
    TavScaleformMovie* left = Make("left.gfx");
    TavScaleformMovie* right = Make("right.gfx");
    TavGestureTapData tap;
    tap.position.x = 0.75f;
    tap.position.y = 0.5f;
    // The same position is tried with another phase first. It answers 1 and leaves no trace, as
    // the single "tap" in the log shows.
    EXPECT_EQ(TavScaleform::OnTapGesture(kTavGestureEnded, &tap, nullptr), 1);
    EXPECT_EQ(TavScaleform::OnTapGesture(kTavGestureBegan, &tap, nullptr), 0);
    EXPECT_EQ(Log(right), "tap");
    EXPECT_EQ(Log(left), "");
    // On a screen 100 high this is y = 150.
    tap.position.y = 1.5f;  // below everything
    EXPECT_EQ(TavScaleform::OnTapGesture(kTavGestureBegan, &tap, nullptr), 1);
}

TEST_F(KitTest, RotationResetsEveryViewportToTheNewScreen)
{
    TavScaleformMovie* left = Make("left.gfx");
    // This is a copy, so the changes take effect only through SetViewport. The flag and the left
    // edge are altered so that a rotation which merely resized the viewport would fail the checks.
    Viewport v = left->GetKitMovie()->GetViewport();
    v.flags = kViewportRenderTexture;
    v.left = 7;
    left->GetKitMovie()->SetViewport(v);
    // The new size has to be in place before the rotation callback, which builds the viewports
    // from it.
    TavScaleformMovie::SetScreenSize(100, 200);
    TavScaleform::OnDeviceRotate(2, 0.3f);
    const Viewport& after = left->GetKitMovie()->GetViewport();
    EXPECT_EQ(after.flags, 0u);
    EXPECT_EQ(after.left, 0);
    EXPECT_EQ(after.width, 100);
    EXPECT_EQ(after.bufferHeight, 200);
}

// Being hidden does not stop a movie's frames, but a mask does: m_advanceMask is 2, which shares
// no bit with the 1 passed to AdvanceMovies.
TEST_F(KitTest, HiddenMoviesAdvanceByMaskAndGLIsHandedBackInvalidated)
{
    AddMovie("count.gfx", MovieJson("", "_root.frames = 0\n"
                                        "_root.onEnterFrame = function() _root.frames = _root.frames + 1 end"));
    TavGLRecorder gl;
    TavScaleformMovie* hidden = Make("count.gfx");
    TavScaleformMovie* masked = Make("count.gfx");
    hidden->SetVisible(0);
    masked->m_advanceMask = 2;
    // Counted after both movies are made, so binds from creating them are left out.
    const size_t before = gl.Count("glBindBuffer");
    TavScaleform::AdvanceMovies(0.1f, 0, 1);
    Value frames;
    hidden->GetKitMovie()->GetVariable("_root.frames", &frames);
    EXPECT_EQ(frames.GetInt(), 1);
    masked->GetKitMovie()->GetVariable("_root.frames", &frames);
    EXPECT_EQ(frames.GetInt(), 0);
    // A lower bound, so extra binds during the advance do no harm. The depth of 0 below shows that
    // the critical section was left as often as it was entered.
    EXPECT_GE(gl.Count("glBindBuffer"), before + 4);
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);
}

// A plain TEST without the fixture, since the kit must not have been set up. The first assertion
// stops the test if the graphics device is already running in this process.
TEST(KitStart, WithoutA2DRendererInitialiseFailsAndRegistersNothing)
{
    ASSERT_FALSE(TavGraphicsDevice::IsInitialised());
    EXPECT_EQ(TavScaleform::Initialise(0), 0);
    EXPECT_EQ(TavScaleform::IsInitialised(), 0);
    EXPECT_EQ(TavScaleform::GetLoader(), nullptr);
    // No rotate-to callback was added before this one.
    auto probe = [](int32_t, float) {};
    // The lambda captures nothing, so it converts to a plain function pointer, and the removal
    // below passes the same one. Without that removal the probe would stay registered for tests
    // that run later.
    EXPECT_EQ(TavDevice::AddDeviceRotateToCallback(probe), 1);
    TavDevice::RemoveDeviceRotateToCallback(probe);
    TavScaleform::Shutdown();  // a kit that never started
}

} // namespace
