#include "ScreenLegal.h"

#include "internal/ScreenKit.h"

#include "TavDebug.h"

namespace {

using screenkit::Value;

void (*g_open)(const char*) = nullptr;

void Open(const char* address)
{
    TavDebug::Printf("ScreenLegal: web page %s\n", address);
    if (g_open)
        g_open(address);
}

void OnPrivacy(ScreenLegal& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
               uint32_t)
{
    screen.GotoPrivacyPolicy();
}

void OnTerms(ScreenLegal& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
             uint32_t)
{
    screen.GotoTermsAndConditions();
}

} // namespace

ScreenLegal::ScreenLegal() : ScreenInterface("scr_legal")
{
}

void ScreenLegal::SetWebPageOpener(void (*open)(const char* address))
{
    g_open = open;
}

void ScreenLegal::GotoPrivacyPolicy()
{
    Open(kPrivacyPolicyLink);
}

void ScreenLegal::GotoTermsAndConditions()
{
    Open(kTermsLink);
}

void ScreenLegal::OnMovieLoaded(TavFlashManagerEvent& event)
{
    static const char* const kNames[] = {"GotoURL_PrivacyPolicy", "GotoURL_TermsAndConditions"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnPrivacy>, screenkit::Bound<OnTerms>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}
