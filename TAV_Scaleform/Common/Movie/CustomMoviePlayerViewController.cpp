/*
 * Plays one movie through the platform player and follows it by notifications. ReadyPlayer creates
 * the player and registers the observers; the load-state or preload callback starts playback, and
 * the finish callback dismisses the controller, resets audio mixing and runs the hook. Style has
 * to be set before ReadyPlayer, and orientation before the movie loads, because they are read at
 * those points. The current controller, the skip flag and the hook are shared by all controllers,
 * and a touch acts on the current controller, not on the one owning the touched view.
 */
#include "Movie/CustomMoviePlayerViewController.h"

#include "TavSoundEvent.h"

#include <numbers>

using platform::movie::kLoadStateDidChangeNotification;
using platform::movie::kPlaybackDidFinishNotification;
using platform::movie::kPreloadDidFinishNotification;

namespace {

bool s_skipAllowed = true;
CustomMoviePlayerViewController* s_current = nullptr;
void (*s_playbackFinishedHook)() = nullptr;

// Flexible width and height.
constexpr uint32_t kAutoresizeWidthAndHeight = 36;
constexpr int32_t kScalingAspectFit = 1;

}  // namespace

void CustomMoviePlayerView::TouchesBegan(const platform::shell::TouchSet&, const platform::shell::TouchEvent&)
{
    if (s_skipAllowed && s_current)
        s_current->StopMoviePlayer();
}

CustomMoviePlayerViewController::CustomMoviePlayerViewController(const std::string& path,
                                                                 MoviePlayerEnvironment environment)
    : m_env(std::move(environment)), m_movieURL("file://" + path)
{
    m_view = std::make_unique<CustomMoviePlayerView>(platform::shell::Rect{{0, 0}, m_env.screen});
    m_view->autoresizesSubviews = true;
    SetView(m_view.get());
}

CustomMoviePlayerViewController::~CustomMoviePlayerViewController()
{
    // The observers capture this, so they must go before the object does. All three names are
    // removed whichever were added; without a player none were registered.
    if (m_mp && m_env.center) {
        m_env.center->RemoveObserver(this, kLoadStateDidChangeNotification);
        m_env.center->RemoveObserver(this, kPreloadDidFinishNotification);
        m_env.center->RemoveObserver(this, kPlaybackDidFinishNotification);
    }
    // Keeps a later touch from reaching a destroyed controller, and leaves the pointer alone if
    // another controller has taken over.
    if (s_current == this)
        s_current = nullptr;
}

void CustomMoviePlayerViewController::LoadView()
{
    if (GetView())
        return;
    m_view = std::make_unique<CustomMoviePlayerView>(platform::shell::Rect{{0, 0}, m_env.screen});
    m_view->blackBackground = true;
    SetView(m_view.get());
}

// Needs the environment's clock and notification center; the status bar may be null.
void CustomMoviePlayerViewController::ReadyPlayer()
{
    m_mp = std::make_unique<platform::movie::MoviePlayerController>(m_movieURL, *m_env.clock, *m_env.center);
    m_mp->SetHasLoadState(m_env.playerHasLoadState);
    m_mp->SetControlStyle(m_Style);
    m_mp->SetUseApplicationAudioSession(false);
    if (m_env.statusBar)
        m_env.statusBar->hidden = true;
    const void* player = m_mp.get();
    if (m_mp->RespondsToLoadState()) {
        m_mp->SetFullscreen(true);
        m_mp->PrepareToPlay();
        m_env.center->AddObserver(this, kLoadStateDidChangeNotification, player,
                                  [this](const std::string&, const void*) { MoviePlayerLoadStateChanged(); });
    } else {
        m_env.center->AddObserver(this, kPreloadDidFinishNotification, player,
                                  [this](const std::string&, const void*) { MoviePreloadDidFinish(); });
    }
    m_env.center->AddObserver(this, kPlaybackDidFinishNotification, player,
                              [this](const std::string&, const void*) { MoviePlayBackDidFinish(); });
}

void CustomMoviePlayerViewController::MoviePlayerLoadStateChanged()
{
    // A load state of 0 means nothing is known yet. Returning before the observer is removed lets
    // a later notification try again; once past this point, layout and Play run a single time.
    if (!m_mp || m_mp->LoadState() == 0)
        return;
    m_env.center->RemoveObserver(this, kLoadStateDidChangeNotification);
    m_mp->SetScalingMode(kScalingAspectFit);
    m_mp->viewAutoresizingMask = kAutoresizeWidthAndHeight;
    m_view->autoresizingMask = kAutoresizeWidthAndHeight;
    const float w = m_env.screen.width, h = m_env.screen.height;
    if (m_Orientation != 0) {
        if (m_env.statusBar)
            m_env.statusBar->orientation = platform::shell::kOrientationPortrait;
        m_view->bounds = {{0, 0}, {w, h}};
        m_view->rotation = 0.0f;
    } else {
        if (m_env.statusBar)
            m_env.statusBar->orientation = platform::shell::kOrientationLandscapeRight;
        // The sides are swapped and the view is turned a quarter about its centre. On a 320 x 480
        // screen the bounds are 480 x 320 around (160, 240), which covers the screen exactly once
        // rotated.
        m_view->bounds = {{0, 0}, {h, w}};
        m_view->rotation = std::numbers::pi_v<float> / 2;
    }
    m_view->centre = {w / 2, h / 2};
    // Copies the size chosen above, so it has to follow the orientation branch.
    m_mp->viewFrame = {{0, 0}, m_view->bounds.size};
    m_view->hasPlayerView = true;
    m_mp->Play();
}

void CustomMoviePlayerViewController::MoviePreloadDidFinish()
{
    m_env.center->RemoveObserver(this, kPreloadDidFinishNotification);
    m_mp->Play();
}

void CustomMoviePlayerViewController::MoviePlayBackDidFinish()
{
    if (m_env.statusBar)
        m_env.statusBar->hidden = true;
    m_env.center->RemoveObserver(this, kPlaybackDidFinishNotification);
    // The callback has to leave this controller alive, because m_env is read again on return.
    if (m_env.dismiss)
        m_env.dismiss(*this);
    (m_env.setMixWithOtherAudio ? m_env.setMixWithOtherAudio : &TavSoundEvent::SetMixWithOtherAudio)(false);
    if (s_playbackFinishedHook)
        s_playbackFinishedHook();
}

// Only asks the player to stop; the tidying is left to MoviePlayBackDidFinish. Does nothing before
// ReadyPlayer.
void CustomMoviePlayerViewController::StopMoviePlayer()
{
    if (m_mp)
        m_mp->Stop();
}

// Splits on zero and non-zero orientation just as the layout in MoviePlayerLoadStateChanged does,
// so the two must change together.
bool CustomMoviePlayerViewController::ShouldAutorotate(int orientation)
{
    if (m_Orientation != 0)
        return orientation == platform::shell::kOrientationPortrait ||
               orientation == platform::shell::kOrientationPortraitUpsideDown;
    return orientation == platform::shell::kOrientationLandscapeRight ||
           orientation == platform::shell::kOrientationLandscapeLeft;
}

// Stores a plain pointer without taking ownership. The constructor does not register the
// controller, so the presenter must; null makes touches do nothing.
void CustomMoviePlayerViewController::SetCurrentController(CustomMoviePlayerViewController* controller)
{
    s_current = controller;
}

CustomMoviePlayerViewController* CustomMoviePlayerViewController::GetCurrentController()
{
    return s_current;
}

void CustomMoviePlayerViewController::SetSkipAllowed(bool allowed)
{
    s_skipAllowed = allowed;
}

bool CustomMoviePlayerViewController::IsSkipAllowed()
{
    return s_skipAllowed;
}

void CustomMoviePlayerViewController::SetPlaybackFinishedHook(void (*hook)())
{
    s_playbackFinishedHook = hook;
}
