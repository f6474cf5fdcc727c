#pragma once

// The legal screen ("scr_legal"): its two buttons open the privacy policy and
// the terms of use in the in-app web view. The addresses are settings of this
// build; the web view is reached through the WebPages the screen is made with
// (none: the address is logged only). Main thread only.

#include "ScreenInterface.h"

class ScreenLegal final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenLegal";

    // Where the screen's pages open; the game implements it once, tests
    // their own.
    class WebPages {
    public:
        virtual ~WebPages() = default;
        virtual void Open(const char* address) = 0;
    };

    // Not yet a listener. The pages (null: none) outlive the screen.
    explicit ScreenLegal(WebPages* pages);

    static constexpr const char* kPrivacyPolicyLink = "https://tav.example/privacy";
    static constexpr const char* kTermsLink = "https://tav.example/terms";

    void GotoPrivacyPolicy();
    void GotoTermsAndConditions();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;

private:
    void Open(const char* address);

    WebPages* m_pages;
};
