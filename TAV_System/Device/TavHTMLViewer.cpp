/*
 * Runs one web viewer out of a single shared state that Open fills and Close empties. Open
 * converts the frame to points, builds the web view with its delegate, starts the load, adds the
 * buttons and then presents a text screen through the shell. While pages load, the delegate's
 * callbacks write the caller's load-state variable, the current address and the text on that
 * screen. Close detaches the delegate before destroying the objects and drops the caller's
 * pointer, so a later report has nowhere to write.
 */
#include "TavHTMLViewer.h"

#include "Alerts.h"
#include "ExternalURL.h"
#include "TavDevice.h"
#include "TavFile.h"
#include "TavMemory.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <strings.h>

namespace {

TavMemoryId s_memId("TavHTMLViewer");

// Owns the viewer's objects. loadState is the exception: it points at the caller's variable and is
// null when nobody is listening. Close leaves currentAddress, flags and container as they were, so
// open is the field that says whether they describe a live viewer.
struct ViewerState {
    bool open = false;
    int32_t* loadState = nullptr;
    TavStringT currentAddress;
    bool backButtonVisible = false;
    uint32_t flags = 0;
    platform::shell::Rect container;
    platform::shell::Colour colour;
    std::unique_ptr<platform::shell::WebView> webView;
    std::unique_ptr<WebViewDelegate> delegate;
    std::unique_ptr<CloseButton> closeButton;
    std::unique_ptr<BackButton> backButton;
    // What the shell shows of the page over the game: its address and text.
    std::unique_ptr<platform::shell::TextScreen> page;
    // A close button whose press closed the viewer lives until the next Open,
    // since its action is still running when Close returns.
    std::unique_ptr<CloseButton> retiredCloseButton;
};

ViewerState& State()
{
    static ViewerState state;
    return state;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The shown page's address, then its words (a web address shows only its
// address: this build reads no network).
void ShowPageText()
{
    ViewerState& s = State();
    // A load can finish before Open has created the text screen. That call does nothing here, and
    // Open calls again once the screen exists.
    if (!s.page || !s.webView)
        return;
    const std::string& url = s.webView->RequestURL();
    s.page->text = url.empty() ? std::string(s.currentAddress.CStr()) : url;
    if (!s.webView->PageText().empty())
        s.page->text += "\n\n" + s.webView->PageText();
}

} // namespace

// --- WebViewDelegate ---------------------------------------------------------

bool WebViewDelegate::ShouldStartLoad(platform::shell::WebView&, const std::string& url,
                                      platform::shell::NavigationType type)
{
    ViewerState& s = State();
    // Both conditions matter: redirects and loads started by the page itself are not LinkClicked,
    // so they stay in the viewer even with the flag set.
    if ((s.flags & TavHTMLViewer::kFlagExternalLinks) && type == platform::shell::NavigationType::LinkClicked) {
        const std::string target = TavHTMLViewer::ExternalLinkTarget(url);
        if (!target.empty()) {
            platform::shell::OpenExternalURL(target);
            // Refusing the load keeps the current page, and the load state is left untouched
            // because nothing starts here.
            return false;
        }
    }
    TavHTMLViewer::SetLoadState(TavHTMLViewer::kLoading);
    return true;
}

void WebViewDelegate::DidStartLoad(platform::shell::WebView&)
{
    TavHTMLViewer::SetLoadState(TavHTMLViewer::kLoading);
}

void WebViewDelegate::DidFinishLoad(platform::shell::WebView& view)
{
    // The address is stored before the text is rebuilt, since ShowPageText falls back to it when
    // the request URL is empty.
    TavHTMLViewer::SetCurrentAddress(view.RequestURL().c_str());
    TavHTMLViewer::SetLoadState(TavHTMLViewer::kFinished);
    ShowPageText();
}

void WebViewDelegate::DidFailLoad(platform::shell::WebView&, const std::string&)
{
    TavHTMLViewer::SetLoadState(TavHTMLViewer::kFailed);
}

// --- TavHTMLViewer ---------------------------------------------------------------

std::string TavHTMLViewer::ExternalLinkTarget(const std::string& url)
{
    size_t first = std::string::npos;
    int count = 0;
    // Four characters are compared, so "https" counts once, like "http". An ordinary web address
    // matches at index 0 and gives an empty result, which lets the viewer load it itself. Two
    // matches are ambiguous and also give an empty result.
    for (size_t i = 0; i + 4 <= url.size(); ++i) {
        if (strncasecmp(url.c_str() + i, "http", 4) == 0) {
            if (count++ == 0)
                first = i;
        }
    }
    if (count != 1 || first == 0)
        return {};
    std::string target = url.substr(first);
    // A bare "http" match is not enough: "to=httpd" matches once at index 3, but "httpd" has
    // neither scheme prefix and is rejected.
    if (strncasecmp(target.c_str(), "http://", 7) != 0 && strncasecmp(target.c_str(), "https://", 8) != 0)
        return {};
    return target;
}

void TavHTMLViewer::SetLoadState(int32_t state)
{
    if (int32_t* variable = State().loadState)
        *variable = state;
}

void TavHTMLViewer::SetCurrentAddress(const char* address)
{
    State().currentAddress.AssignCString(address ? address : "");
}

bool TavHTMLViewer::Open(const TavStringT& address, float x, float y, float width, float height, uint32_t flags,
                         int32_t* loadState, float red, float green, float blue)
{
    ViewerState& s = State();
    if (s.open)
        return false;
    if (s.loadState && *s.loadState == kLoading)
        return false;
    // Registered before the load starts, because the delegate callbacks report through this
    // pointer.
    if (loadState)
        s.loadState = loadState;
    s.retiredCloseButton.reset();

    s.colour = {red, green, blue, 1.0f};
    float scale = TavDevice::GetScreenScale();
    // Written as a negated comparison so that NaN is caught along with zero and negative scales
    // before the divisions below.
    if (!(scale > 0.0f))
        scale = 1.0f;
    x /= scale;
    y /= scale;
    width /= scale;
    height /= scale;
    const float bar = (flags & kFlagCloseButton) ? kBarHeight : 0.0f;
    s.flags = flags;
    s.container = {{x, y}, {width, height}};

    s.delegate = std::make_unique<WebViewDelegate>();
    // The web view's frame is relative to the container and gives up the bar's height. At scale 2,
    // 640 by 960 pixels become 320 by 480 points; with the close button the page starts at y 30
    // and is 450 high.
    s.webView = std::make_unique<platform::shell::WebView>(platform::shell::Rect{{0.0f, bar}, {width, height - bar}});
    s.webView->background = s.colour;
    s.webView->scalesPageToFit = (flags & kFlagScalesToFit) != 0;
    if (flags & kFlagInlineMedia) {
        s.webView->allowsInlineMediaPlayback = true;
        s.webView->mediaPlaybackRequiresUserAction = false;
    }
    // The web view gets a plain pointer while the state keeps ownership, so Close must clear it
    // before the delegate goes. It is set before loading so that the first callbacks are heard.
    s.webView->SetDelegate(s.delegate.get());
    s.currentAddress = address;

    const std::string text = address.CStr();
    if (Contains(text, "https://") || Contains(text, "http://")) {
        s.webView->LoadRequest(text);
    } else {
        char path[1024];
        std::ifstream in;
        if (TavFile::ResolvePath(path, sizeof(path), text.c_str()))
            in.open(path, std::ios::binary);
        if (in) {
            std::ostringstream html;
            html << in.rdbuf();
            std::string folder = path;
            // Keeps everything through the last slash: "/data/html/terms.html" becomes
            // "/data/html/", the base for the page's relative links.
            folder.erase(folder.rfind('/') + 1);
            s.webView->detectsLinks = true;
            s.webView->LoadHTMLString(html.str(), "file://" + folder);
        } else {
            SetLoadState(kFailed);
        }
    }

    // The titles are assigned as strings: GCC 12 takes a one-letter literal
    // assigned to a string for an overlapping copy (-Wrestrict).
    if (flags & kFlagCloseButton) {
        s.closeButton = std::make_unique<CloseButton>();
        // Right-aligned in the bar: a 320-point width puts the button at x 290.
        s.closeButton->frame = {{width - 30.0f, 0.0f}, {30.0f, 30.0f}};
        s.closeButton->background = {0.0f, 0.0f, 0.0f, 1.0f};
        s.closeButton->title = std::string("X");
        s.closeButton->action = Close;
    }
    if (flags & kFlagBackButton) {
        s.backButton = std::make_unique<BackButton>();
        s.backButton->frame = {{0.0f, 0.0f}, {30.0f, 30.0f}};
        s.backButton->background = {0.0f, 0.0f, 0.0f, 1.0f};
        s.backButton->title = std::string("<");
        s.backButton->action = GoBack;
        s.backButton->hidden = true;
    }
    // Must agree with the button's initial hidden state, because SetBackButtonVisible ignores a
    // request equal to this value. A value left over from the previous viewer would swallow the
    // first call.
    s.backButtonVisible = false;
    // Set before the screen is presented, since Close returns at once when the viewer is not open.
    s.open = true;
    // Shown over the game until it is closed: on the desktop the shell's box
    // returns when the player closes it, and so the viewer closes too.
    s.page = std::make_unique<platform::shell::TextScreen>();
    s.page->background = s.colour;
    ShowPageText();
    // A true result closes the viewer before Open returns. Open still returns true then, so a
    // caller that needs to know whether the viewer is up should ask IsOpen.
    if (platform::shell::PresentTextScreen(s.page.get()))
        Close();
    return true;
}

void TavHTMLViewer::Close()
{
    ViewerState& s = State();
    if (!s.open)
        return;
    // Moved rather than destroyed, as this may be running inside the button's own action. When
    // Close is called again the open check returns first, so the retired button is not
    // overwritten.
    s.retiredCloseButton = std::move(s.closeButton);
    s.backButton.reset();
    // The shell is told to let go of the screen while the object still exists; only then is it
    // destroyed.
    platform::shell::DismissTextScreen(s.page.get());
    s.page.reset();
    if (s.webView)
        s.webView->SetDelegate(nullptr);
    s.webView.reset();
    s.delegate.reset();
    s.open = false;
    // The caller's variable need not outlive the viewer.
    s.loadState = nullptr;
}

void TavHTMLViewer::SetBackButtonVisible(bool visible)
{
    ViewerState& s = State();
    if (visible == s.backButtonVisible)
        return;
    // Recorded even when the viewer was opened without a back button, in which case there is
    // nothing to show or hide.
    s.backButtonVisible = visible;
    if (s.backButton)
        s.backButton->hidden = !visible;
}

bool TavHTMLViewer::CanGoBack()
{
    return State().webView && State().webView->CanGoBack();
}

void TavHTMLViewer::GoBack()
{
    // CanGoBack also covers a closed viewer, where there is no web view to call.
    if (CanGoBack())
        State().webView->GoBack();
}

bool TavHTMLViewer::IsOpen()
{
    return State().open;
}

const TavStringT& TavHTMLViewer::GetCurrentAddress()
{
    // Refers to the live state: the text changes as pages finish or another viewer opens, so copy
    // it to keep it. It still holds the last address after Close.
    return State().currentAddress;
}

uint32_t TavHTMLViewer::GetFlags()
{
    return State().flags;
}

platform::shell::WebView* TavHTMLViewer::GetWebView()
{
    return State().webView.get();
}

const platform::shell::Rect* TavHTMLViewer::GetContainerFrame()
{
    // Points into the shared state, so the next Open overwrites the rectangle in place.
    return State().open ? &State().container : nullptr;
}

CloseButton* TavHTMLViewer::GetCloseButton()
{
    // Also null while open if kFlagCloseButton was not given. The state keeps ownership, so the
    // pointer should not be held past Close.
    return State().closeButton.get();
}

BackButton* TavHTMLViewer::GetBackButton()
{
    return State().backButton.get();
}
