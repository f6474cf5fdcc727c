/*
 * Routes the movie's two buttons to fixed pages: each callback calls its Goto method, and both
 * meet in Open, which logs the address and then forwards it.
 */
#include "ScreenLegal.h"

#include "internal/ScreenKit.h"

#include "TavDebug.h"

namespace {

using screenkit::Value;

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

ScreenLegal::ScreenLegal(WebPages* pages) : ScreenInterface("scr_legal"), m_pages(pages)
{
}

void ScreenLegal::Open(const char* address)
{
    // Stays ahead of the null test, or a screen without pages would leave no trace of the press.
    TavDebug::Printf("ScreenLegal: web page %s\n", address);
    if (m_pages)
        m_pages->Open(address);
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
    // Callbacks match names by position, so a new button needs its entry at the same place in both
    // lists.
    static const char* const kNames[] = {"GotoURL_PrivacyPolicy", "GotoURL_TermsAndConditions"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnPrivacy>, screenkit::Bound<OnTerms>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}
