#pragma once

// The legal screen ("scr_legal"): its two buttons open the privacy policy and
// the terms of use in the in-app web view. The addresses are settings of this
// build; the web view is reached through the opener the game's boot installs
// (unset: the address is logged only). Main thread only.

#include "ScreenInterface.h"

class ScreenLegal final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenLegal";

    // Not yet a listener.
    ScreenLegal();

    static constexpr const char* kPrivacyPolicyLink = "https://tav.example/privacy";
    static constexpr const char* kTermsLink = "https://tav.example/terms";
    static void SetWebPageOpener(void (*open)(const char* address));

    static void GotoPrivacyPolicy();
    static void GotoTermsAndConditions();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;

private:
};
