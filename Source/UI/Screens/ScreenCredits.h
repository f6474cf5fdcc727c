#pragma once

// The credits ("scr_credits"): feeds the credits movie the lines of
// "Media/UI/credits.txt", one entry per line. A line starting with "^" is a
// title ("cr_title"), one starting with "*" a subtitle ("cr_subtitle"), both
// without their leading tabs, blanks, "*" and "^"; any other line a name
// ("cr_name"). Runs of CR and LF are one line break; text after the last
// break is not shown, so the file ends with one. The text is loaded with the
// movie and freed when the screen closes. Main thread only.

#include "ScreenInterface.h"
#include "TavFile.h"

#include "platform/flashui/Value.h"

#include <optional>

class ScreenCredits final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenCredits";

    // Not yet a listener.
    ScreenCredits();
    // Frees the credits text.
    ~ScreenCredits() override;

    static constexpr const char* kCreditsFile = "Media/UI/credits.txt";

    // The movie's "GetData": an array of one-member objects in file order;
    // undefined without a screen or without loaded text. A second call gives
    // the same (the line ends it wrote are NULs, which still end the lines).
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    // Splits [start, end) in place into its lines (each line end becomes a
    // NUL) and hands each line's kind ("cr_title", "cr_subtitle", "cr_name")
    // and text to visit, in order. Never reads or writes outside the range;
    // a second run over the same bytes gives the same lines.
    static void SplitLines(char* start, char* end, void (*visit)(void* user, const char* kind, const char* text),
                           void* user);

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    // A fresh file object per load: a file object keeps the error of a failed
    // load.
    std::optional<TavFile> m_file;
    char* m_textStart = nullptr;
    char* m_textEnd = nullptr;
};
