#pragma once

// The in-app web view. The stand-in has no browser engine and no network:
// it shows a page's address and its text (local "file://" pages and HTML
// given as text are read; "http://" and "https://" pages show their address
// only). Links are followed only when the user taps one (ClickLink), always
// inside the view after the delegate agreed; the view never hands an address
// to another program, and addresses of other schemes fail to load.

#include "Button.h"
#include "Geometry.h"

#include <string>
#include <vector>

namespace platform::shell {

class WebView;

enum class NavigationType
{
    LinkClicked,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other,
};

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual bool ShouldStartLoad(WebView&, const std::string& /*url*/, NavigationType) { return true; }
    virtual void DidStartLoad(WebView&) {}
    virtual void DidFinishLoad(WebView&) {}
    virtual void DidFailLoad(WebView&, const std::string& /*error*/) {}
};

class WebView
{
public:
    explicit WebView(const Rect& frame);

    Rect frame;
    Colour background;
    bool scalesPageToFit = false;
    bool allowsInlineMediaPlayback = false;
    bool mediaPlaybackRequiresUserAction = true;
    bool detectsLinks = false;

    // Not owned; null stops the calls.
    void SetDelegate(WebViewDelegate* delegate) { m_delegate = delegate; }
    WebViewDelegate* Delegate() const { return m_delegate; }

    // A request made by the application (navigation type Other).
    void LoadRequest(const std::string& url);
    // A page given as HTML text; relative links resolve against baseURL.
    void LoadHTMLString(const std::string& html, const std::string& baseURL);
    // The user taps a link of the page (relative to the page's address).
    void ClickLink(const std::string& href);
    bool CanGoBack() const { return m_history.size() > 1; }
    void GoBack();

    // The absolute address of the page shown ("" before any page).
    const std::string& RequestURL() const { return m_url; }
    // The page's text without its markup.
    const std::string& PageText() const { return m_text; }
    // The href values of the page's links, in order.
    const std::vector<std::string>& Links() const { return m_links; }

    // An href made absolute against a base address.
    static std::string Resolve(const std::string& base, const std::string& href);

private:
    void Navigate(const std::string& url, NavigationType type, bool record);
    void Show(const std::string& url, const std::string& html);

    WebViewDelegate* m_delegate = nullptr;
    std::string m_url;
    std::string m_text;
    std::vector<std::string> m_links;
    // Pages shown, oldest first; a page given as text keeps its text.
    struct Page
    {
        std::string url;
        bool fromText = false;
        std::string html;
    };
    std::vector<Page> m_history;
};

} // namespace platform::shell
