#include "ScreenLegal.h"

#include "internal/ScreenKit.h"

#include "TavDebug.h"

#include <new>

namespace {

using screenkit::Value;

void (*g_open)(const char*) = nullptr;

void Open(const char* address)
{
    TavDebug::Printf("ScreenLegal: web page %s\n", address);
    if (g_open)
        g_open(address);
}

void OnPrivacy(ScreenLegal&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
               uint32_t)
{
    ScreenLegal::GotoPrivacyPolicy();
}

void OnTerms(ScreenLegal&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    ScreenLegal::GotoTermsAndConditions();
}

} // namespace

ScreenLegal* ScreenLegal::s_instance = nullptr;

ScreenLegal::ScreenLegal() : ScreenInterface("scr_legal")
{
}

ScreenLegal* ScreenLegal::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenLegal();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenLegal::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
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
