#pragma once

// The whole program headless, for the program tests of the HUD and the
// screens: a 1024 x 768 screen, so the canvas's stage and
// the screen share their coordinates; touches injected as taps; the canvas's
// variables and the screen's pixels read back.

#include "GLContext.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "TavTranslator.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tavtest {

class CanvasGame {
public:
    // The returning player's quickest start that leaves the Tumbo standing
    // still (kQuickStart): the screens' tests look at the canvas, not at the
    // start scene, and its walk-on is over some 540 refreshes into the whole
    // 1024 x 768 screen's game, where the press-ups take some 1,440.
    CanvasGame() : CanvasGame(HeadlessGameSettings{.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kQuickStart}) {}
    explicit CanvasGame(const HeadlessGameSettings& settings) : m_game(settings) {}
    ~CanvasGame()
    {
        if (m_started)
            m_game.App().Terminate();
    }
    CanvasGame(const CanvasGame&) = delete;
    CanvasGame& operator=(const CanvasGame&) = delete;

    // Launches the program and runs it into the main game, past a returning
    // player's start scene, a few frames on.
    void Start()
    {
        m_game.Launch();
        m_started = true;
        StepUntilPlayable(Driver(), 3000);
        Driver().Step(8);
    }

    // Ends the program as the system would (its shutdown saves); the canvas
    // and the game are gone after it.
    void Stop()
    {
        if (m_started)
            m_game.App().Terminate();
        m_started = false;
    }

    // The folder the program's data goes in (fill it before Start()).
    const std::filesystem::path& Folder() const { return m_game.Folder(); }
    platform::shell::HeadlessDriver& Driver() { return m_game.Driver(); }
    HeadlessGame& Game() { return m_game; }
    platform::flashui::Movie* Canvas()
    {
        TavFlashManagerMovie* canvas = UICanvas::GetCanvasMovie();
        return canvas && canvas->GetInstance() ? canvas->GetInstance()->GetKitMovie() : nullptr;
    }
    bool Has(const char* path) { return Canvas() && Canvas()->GetVariable(path, nullptr); }
    // Runs frames until the path exists, at most `refreshes` of them; true
    // when it does. A screen's movie is read within the refresh that asks
    // for it (the refresh waits for the file system's thread to serve the
    // read), so a screen takes the same refreshes to come on every run,
    // however busy the machine: the wait counts refreshes, never the
    // machine's time, or a screen that does not come (a how-to already read)
    // would be waited for over as many refreshes as a busy machine makes in
    // the time, and the game would run on to another place each run. The
    // default is ten seconds of the game's. A screen that came late gets two
    // more frames to draw.
    bool StepUntilHas(const char* path, int refreshes = kScreenRefreshes)
    {
        bool waited = false;
        for (int i = 0; i < refreshes && !Has(path); ++i) {
            Driver().Step(1);
            waited = true;
        }
        if (waited && Has(path))
            Driver().Step(2);
        return Has(path);
    }
    // What StepUntilHas waits at most by default: ten seconds of refreshes.
    static constexpr int kScreenRefreshes = 10 * 60;
    platform::flashui::Value Get(const std::string& path)
    {
        platform::flashui::Value v;
        if (Canvas())
            Canvas()->GetVariable(path, &v);
        return v;
    }
    // The variable's text, or "(none)" when it is missing or not text.
    std::string Text(const std::string& path)
    {
        platform::flashui::Value v = Get(path);
        return v.IsString() ? v.GetString() : std::string("(none)");
    }
    // The words a text field shows: its text, a text key read in the game's
    // language (a field keeps the key and the text is looked up when drawn).
    std::string Words(const std::string& path)
    {
        const std::string text = Text(path);
        return TavTranslator::Translate(TavStringT(text.c_str())).CStr();
    }
    bool Visible(const std::string& path) { return Get(path + "._visible").GetBool(); }
    void Tap(float x, float y)
    {
        Driver().TouchBegan(m_finger, {x, y});
        Driver().Step(2);
        Driver().TouchEnded(m_finger++);
        Driver().Step(6);
    }
    // Steps until the screens take touches again (a screen opening or
    // closing holds them off for a moment), at most `frames`.
    void StepUntilInputOpen(int frames = 300)
    {
        for (int i = 0; i < frames && UICanvas::GetInputDisableTime() > 0; ++i)
            Driver().Step(1);
    }
    // The general popup that is up (a how-to a purchase or a take-out brings
    // over the place panel within the refreshes of that tap, a message) put
    // away by its OK in the middle, as a player must before what lies under
    // it answers; true when one showed. Nothing happens, and no refresh
    // passes, when none is up.
    bool PutAwayThePopup()
    {
        if (!Has("_root.scr_popup"))
            return false;
        StepUntilInputOpen();
        Tap(512, 495);  // its OK, in the middle
        for (int i = 0; i < 60 && Has("_root.scr_popup"); ++i)
            Driver().Step(1);
        StepUntilInputOpen();
        return true;
    }
    // The belts screen put away as a player does: its OK tapped once the
    // screen takes touches; false while it still shows.
    bool CloseTheBelts()
    {
        StepUntilInputOpen();
        Tap(112 + 620 + 80, 34 + 620 + 30);
        for (int i = 0; i < 120 && Has("_root.scr_belt_progress"); ++i)
            Driver().Step(1);
        return !Has("_root.scr_belt_progress");
    }
    // The pixel's colour as 0xRRGGBB (x, y in pixels, which are the
    // screen's points only at a pixel a point).
    uint32_t Pixel(int x, int y)
    {
        EXPECT_EQ(m_game.Settings().scale, 1.0f) << "a test that reads pixels draws its screen at a pixel a point";
        platform::gl::PixelImage image;
        EXPECT_TRUE(ReadPicture(image));
        const uint32_t abgr = image.PixelAt(x, y);
        return ((abgr & 0xFF) << 16) | (abgr & 0xFF00) | ((abgr >> 16) & 0xFF);
    }

private:
    HeadlessGame m_game;
    bool m_started = false;
    int32_t m_finger = 1;
};

} // namespace tavtest
