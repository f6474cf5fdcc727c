/*
 * Shows an assert message on a text screen that fills the window, with one button that mails the
 * text and one that copies it. The constructor lays the screen out, SetAssertText fills it and
 * Present hands it to the platform; the button actions read the text when pressed, so they use
 * what was set last. Rotation recomputes the frames from the window size. Separately,
 * AlertViewDelegate owns at most one alert screen in a shared slot and dismisses it before
 * destroying it.
 */
#include "TavAssertScreen.h"

#include "Application.h"
#include "ExternalURL.h"
#include "Pasteboard.h"
#include "Screen.h"
#include "TavNotifications.h"
#include "Window.h"

#include <cstring>

namespace {

platform::shell::Button MakeButton(const char* title, platform::shell::Rect frame, std::function<void()> action)
{
    platform::shell::Button button;
    button.title = title;
    button.frame = frame;
    button.action = std::move(action);
    return button;
}

// Gives a reference to the owning pointer itself, so callers can replace or clear it. The slot is
// created on first use and starts out null.
std::unique_ptr<platform::shell::TextScreen>& KeptAlertView()
{
    static std::unique_ptr<platform::shell::TextScreen> alertView;
    return alertView;
}

} // namespace

assertViewController::assertViewController()
{
    const platform::shell::Size size = WindowSize();
    const float w = size.width;
    const float h = size.height;
    m_screen.frame = {{0.0f, 0.0f}, size};
    m_screen.background = {0.0f, 0.0f, 1.0f, 1.0f};
    m_screen.autoresizesSubviews = true;
    // The actions capture this, so the buttons may be pressed only while this controller lives.
    m_screen.buttons.push_back(MakeButton("email", {{20, 20}, {100, 40}}, [this] { ShowEmailModalView(); }));
    m_screen.buttons.push_back(MakeButton("copy", {{200, 20}, {100, 40}}, [this] { CopyText(); }));
    m_screen.fontName = kFontName;
    m_screen.fontSize = kFontSize;
    m_screen.textFrame = {{20, 80}, {h - 50, w - 140}};
}

// The platform was given the address of a member, so the screen has to be dismissed before that
// member is destroyed.
assertViewController::~assertViewController()
{
    platform::shell::DismissTextScreen(&m_screen);
}

// Prefers the key window and falls back to the main screen when there is no application or key
// window yet; with neither, a default Size is returned.
platform::shell::Size assertViewController::WindowSize() const
{
    platform::shell::Application* app = platform::shell::Application::Shared();
    if (app && app->KeyWindow())
        return app->KeyWindow()->Bounds().size;
    if (platform::shell::Screen* screen = platform::shell::Screen::Main())
        return screen->Bounds().size;
    return {};
}

void assertViewController::SetAssertText(const char* text)
{
    m_screen.text = text ? text : "";
}

void assertViewController::Present()
{
    platform::shell::PresentTextScreen(&m_screen);
}

bool assertViewController::ShouldAutorotate(int)
{
    return true;
}

unsigned assertViewController::SupportedInterfaceOrientations()
{
    return platform::shell::kOrientationMaskAll;
}

// Uses the same layout as the animation step, so the frames are computed in one place whichever
// call arrives.
void assertViewController::WillRotate(int toOrientation, double duration)
{
    WillAnimateRotation(toOrientation, duration);
}

void assertViewController::WillAnimateRotation(int orientation, double)
{
    const platform::shell::Size size = WindowSize();
    const float w = size.width;
    const float h = size.height;
    if (platform::shell::Button* email = emailButton())
        email->frame = {{20, 20}, {100, 40}};
    platform::shell::Button* copy = buttonCopy();
    if (platform::shell::IsLandscape(orientation)) {
        if (copy)
            copy->frame = {{360, 20}, {100, 40}};
        // The width comes from h and the height from w, which suits a window size given in
        // portrait terms: 320 by 480 makes the text 440 wide and 200 high here, and 270 by 340 in
        // the portrait branch.
        m_screen.textFrame = {{20, 80}, {h - 40, w - 120}};
    } else {
        if (copy)
            copy->frame = {{200, 20}, {100, 40}};
        m_screen.textFrame = {{20, 80}, {w - 50, h - 140}};
    }
}

std::string assertViewController::PercentEncode(const std::string& text, const char* keep)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 from becoming negative indexes into kHex. Encoding
    // goes byte by byte: a space becomes %20, and a two-byte UTF-8 character such as C3 A9 becomes
    // %C3%A9.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                c == '.' || c == '_' || c == '~';
        // strchr also finds the terminating zero of keep, so without the test for 0 a zero byte
        // would pass unescaped. keep must not be null.
        if (unreserved || (c != 0 && std::strchr(keep, c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Subject "a b" and body "x&y" end as "?subject=a%20b&body=x%26y", so the only bare '&' is the one
// between the two values.
std::string assertViewController::MailURL(const std::string& address, const std::string& subject,
                                          const std::string& body)
{
    // The address keeps its '@'; subject and body are query values, so '&',
    // '=', '#', '+' and '%' are escaped with everything else.
    return "mailto:" + PercentEncode(address, "@") + "?subject=" + PercentEncode(subject) +
           "&body=" + PercentEncode(body);
}

void assertViewController::ShowEmailModalView()
{
    // Without a mail application nothing happens.
    platform::shell::OpenExternalURL(
        MailURL(TavNotifications::GetAssertEmailAddress(), TavNotifications::GetAssertEmailSubject(), m_screen.text));
}

void assertViewController::CopyText()
{
    platform::shell::Pasteboard::General().SetString(kPasteboardType, m_screen.text);
}

// Takes ownership of the alert but does not present it. Passing null dismisses the current alert
// and leaves the slot empty.
void AlertViewDelegate::KeepAlert(std::unique_ptr<platform::shell::TextScreen> alertView)
{
    std::unique_ptr<platform::shell::TextScreen>& kept = KeptAlertView();
    // The assignment below destroys the old screen, so it must be dismissed while it still exists.
    if (kept)
        platform::shell::DismissTextScreen(kept.get());
    kept = std::move(alertView);
}

// The pointer stays owned by the slot and is valid until the next KeepAlert or until a click
// closes the alert.
platform::shell::TextScreen* AlertViewDelegate::KeptAlert()
{
    return KeptAlertView().get();
}

// Any button closes the alert, as the index is ignored. The pointer is only compared with the kept
// one, so a click for an alert replaced earlier does nothing; after a match the screen is
// destroyed and the caller's pointer is no longer valid.
void AlertViewDelegate::AlertViewClickedButtonAtIndex(platform::shell::TextScreen* alertView, int32_t)
{
    std::unique_ptr<platform::shell::TextScreen>& kept = KeptAlertView();
    if (!alertView || alertView != kept.get())
        return;
    platform::shell::DismissTextScreen(kept.get());
    kept.reset();
}
