#pragma once

// Shows a movie full screen through the platform's movie player, rotated
// for portrait or landscape, and tidies up when it finishes. A touch on its
// view skips the movie while skipping is allowed.

#include "MoviePlayer.h"
#include "View.h"
#include "ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TavMovie;
class CustomMoviePlayerViewController;

// The platform's status bar as the player drives it.
struct MovieStatusBar {
    bool hidden = false;
    int32_t orientation = platform::shell::kOrientationPortrait;
};

// What the controller presents on: the shell's clock and notifications, the
// main screen's size in points (portrait), its status bar, who dismisses it,
// and how it tells the sound system about other audio.
struct MoviePlayerEnvironment {
    platform::shell::Clock* clock = nullptr;
    platform::movie::NotificationCenter* center = nullptr;
    platform::shell::Size screen{320.0f, 480.0f};
    MovieStatusBar* statusBar = nullptr;
    // optional: the presenter's own; none: the controller stays until its owner drops it
    std::function<void(CustomMoviePlayerViewController&)> dismiss;
    // False on older systems, whose players post content-preload instead of
    // load-state notifications.
    bool playerHasLoadState = true;
    // TavSoundEvent::SetMixWithOtherAudio unless set.
    // optional: a test seam; empty, the sound engine's
    void (*setMixWithOtherAudio)(bool mix) = nullptr;
};

// The controller's view: a touch stops the current player while skipping
// is allowed. Layout state kept as the platform's view would.
class CustomMoviePlayerView final : public platform::shell::View {
public:
    explicit CustomMoviePlayerView(const platform::shell::Rect& frame) : View(frame) {}
    void TouchesBegan(const platform::shell::TouchSet& touches, const platform::shell::TouchEvent& event) override;

    bool autoresizesSubviews = false;
    uint32_t autoresizingMask = 0;
    platform::shell::Rect bounds;
    platform::shell::Point centre;
    float rotation = 0.0f;  // radians
    bool blackBackground = false;
    bool hasPlayerView = false;
};

class CustomMoviePlayerViewController final : public platform::shell::ViewController {
public:
    // The controller for the movie file at path (movieURL = its file URL),
    // with a CustomMoviePlayerView that resizes its subviews.
    CustomMoviePlayerViewController(const std::string& path, MoviePlayerEnvironment environment);
    ~CustomMoviePlayerViewController() override;

    // A plain black view of the screen's frame, when no view is set.
    void LoadView();
    // Makes the player (control style, not using the application's audio
    // session), hides the status bar and observes the player's
    // notifications: load state (with full screen and prepare) on players
    // that have it, content preload on the others, and playback finished.
    void ReadyPlayer();
    void MoviePlayerLoadStateChanged();
    void MoviePreloadDidFinish();
    void MoviePlayBackDidFinish();
    void StopMoviePlayer();
    // Orientations 1 and 2 for portrait (Orientation non-zero), 3 and 4 for
    // landscape.
    bool ShouldAutorotate(int orientation) override;

    const std::string& MovieURL() const { return m_movieURL; }
    int32_t GetStyle() const { return m_Style; }
    void SetStyle(int32_t style) { m_Style = style; }
    int32_t GetOrientation() const { return m_Orientation; }
    void SetOrientation(int32_t orientation) { m_Orientation = orientation; }
    TavMovie* GetTavMovieRef() const { return m_TavMovieRef; }
    void SetTavMovieRef(TavMovie* movie) { m_TavMovieRef = movie; }
    platform::movie::MoviePlayerController* Player() const { return m_mp.get(); }
    CustomMoviePlayerView* MovieView() const { return m_view.get(); }

    // Module state: the controller that touches stop (none at start), the
    // skip flag (set at start) and the hook called when playback finishes
    // (none at start).
    static void SetCurrentController(CustomMoviePlayerViewController* controller);
    static CustomMoviePlayerViewController* GetCurrentController();
    static void SetSkipAllowed(bool allowed);
    static bool IsSkipAllowed();
    // optional: no movie of this game plays through a controller
    static void SetPlaybackFinishedHook(void (*hook)());

private:
    MoviePlayerEnvironment m_env;
    std::string m_movieURL;
    int32_t m_Orientation = 0;
    std::unique_ptr<platform::movie::MoviePlayerController> m_mp;
    int32_t m_Style = 0;
    TavMovie* m_TavMovieRef = nullptr;
    std::unique_ptr<CustomMoviePlayerView> m_view;
};
