#pragma once

// The in-app web viewer (privacy policy, terms, offer pages): one viewer at a
// time over the game's view, with an optional close button and back button.
// The caller may register an int32 of its own that receives the load state
// (1 loading, 2 finished, 3 failed); the registration ends with Close, so
// the variable need only live while the viewer is open.
//
// Flags of Open: 1 close button and a 30-point bar at the top; 2 scale pages
// to fit; 4 inline media playback, no user action needed for media; 8 hand
// tapped links that embed an "http" address after another prefix (a
// redirect address) to the system; 16 back button (starts hidden).
//
// Pages never make the application open anything by themselves: only a link
// the user tapped is handed to the system, and only when the embedded
// address is an http or https address.
//
// Main thread only.

#include "Button.h"
#include "TavString.h"
#include "WebView.h"

#include <cstdint>
#include <string>

// The web view's delegate: load states and the external-link hand-off.
class WebViewDelegate : public platform::shell::WebViewDelegate {
public:
    bool ShouldStartLoad(platform::shell::WebView& view, const std::string& url,
                         platform::shell::NavigationType type) override;
    void DidStartLoad(platform::shell::WebView& view) override;
    void DidFinishLoad(platform::shell::WebView& view) override;
    void DidFailLoad(platform::shell::WebView& view, const std::string& error) override;
};

// The viewer's buttons.
struct CloseButton : platform::shell::Button {};
struct BackButton : platform::shell::Button {};

class TavHTMLViewer {
public:
    enum : uint32_t {
        kFlagCloseButton = 1,
        kFlagScalesToFit = 2,
        kFlagInlineMedia = 4,
        kFlagExternalLinks = 8,
        kFlagBackButton = 16,
    };
    enum : int32_t {
        kLoading = 1,
        kFinished = 2,
        kFailed = 3,
    };
    static constexpr float kBarHeight = 30.0f;

    // Opens the viewer at (x, y, width, height) in pixels of the engine
    // screen (divided by the screen scale into points) on a background of
    // (red, green, blue). An address containing "http://" or "https://" is
    // requested; anything else is an engine path of a local HTML file, shown
    // with its folder as the base of relative links. False (nothing changes)
    // while open or while the registered variable reads 1.
    static bool Open(const TavStringT& address, float x, float y, float width, float height, uint32_t flags,
                     int32_t* loadState, float red, float green, float blue);
    // Closes the viewer and forgets the load-state variable. Also the close
    // button's action.
    static void Close();
    static void SetBackButtonVisible(bool visible);
    static bool CanGoBack();
    // The back button's action: one page back when possible.
    static void GoBack();

    static bool IsOpen();
    // The address given to Open, then each finished page's address.
    static const TavStringT& GetCurrentAddress();
    static uint32_t GetFlags();

    // The hand-off target of an address: the part from its one embedded
    // "http" (any case) when it occurs exactly once and not at the start and
    // that part is an http or https address; empty otherwise.
    static std::string ExternalLinkTarget(const std::string& url);

    // The platform objects while open (null when closed).
    static platform::shell::WebView* GetWebView();
    static const platform::shell::Rect* GetContainerFrame();
    static CloseButton* GetCloseButton();
    static BackButton* GetBackButton();

    // The delegate's reports.
    static void SetLoadState(int32_t state);
    static void SetCurrentAddress(const char* address);
};
