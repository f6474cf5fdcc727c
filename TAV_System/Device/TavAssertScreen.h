#pragma once

// The assertion screen: a plain full-window screen showing an assertion
// report in a scrollable monospaced text view, with an "email" button (the
// device's mail application opens a message to the report address with the
// report as its body) and a "copy" button (the report goes to the general
// pasteboard). Shown for a local notification whose "NotificationID" is
// "LaunchedFromAssert" (TavNotifications::ShowAssertScreen); once shown it
// stays until the process ends.
//
// Frames are in points; W and H are the width and height of the key
// window's frame (the main screen's bounds when there is no key window yet,
// as on a launch from the notification, so the report is always shown).
//
// Main thread only.

#include "Alerts.h"
#include "ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class assertViewController : public platform::shell::ViewController {
public:
    static constexpr const char* kFontName = "CourierNewPSMT";
    static constexpr float kFontSize = 10.0f;
    static constexpr const char* kPasteboardType = "public.utf8-plain-text";

    // Builds the view: blue background, "email" at (20, 20, 100, 40), "copy"
    // at (200, 20, 100, 40), the text view at (20, 80, H - 50, W - 140).
    assertViewController();
    ~assertViewController() override;

    // Puts the report into the text view.
    void SetAssertText(const char* text);
    // Shows the screen over the application.
    void Present();

    // Every orientation.
    bool ShouldAutorotate(int orientation) override;
    unsigned SupportedInterfaceOrientations() override;
    void WillRotate(int toOrientation, double duration) override;
    // Landscape (3 or 4): copy button at x 360, text view (20, 80, H - 40,
    // W - 120); otherwise copy at x 200, text view (20, 80, W - 50, H - 140).
    void WillAnimateRotation(int orientation, double duration);

    // The e-mail button's action: opens
    // "mailto:<address>?subject=<subject>&body=<text view's text>", each part
    // percent-encoded so that no character of it ends it early.
    void ShowEmailModalView();
    // The copy button's action: the text view's current text goes to the
    // general pasteboard as "public.utf8-plain-text".
    void CopyText();

    // The mail address the e-mail button opens.
    static std::string MailURL(const std::string& address, const std::string& subject, const std::string& body);
    // Percent-encodes every byte outside the unreserved characters
    // (A-Z a-z 0-9 - . _ ~) and `keep`, as upper-case %XX.
    static std::string PercentEncode(const std::string& text, const char* keep = "");

    platform::shell::TextScreen& GetScreen() { return m_screen; }
    platform::shell::Button* emailButton() { return m_screen.FindButton("email"); }
    platform::shell::Button* buttonCopy() { return m_screen.FindButton("copy"); }

private:
    platform::shell::Size WindowSize() const;

    platform::shell::TextScreen m_screen;
};

// The module's alert-view delegate: when a button of the alert view the
// module keeps is clicked, that alert view is released and forgotten. Nothing
// in the game makes such an alert; KeepAlert gives the module one.
class AlertViewDelegate {
public:
    // The module keeps (owns) this alert view, replacing one it kept.
    static void KeepAlert(std::unique_ptr<platform::shell::TextScreen> alertView);
    // The alert view the module keeps, or null.
    static platform::shell::TextScreen* KeptAlert();

    void AlertViewClickedButtonAtIndex(platform::shell::TextScreen* alertView, int32_t buttonIndex);
};
