#pragma once

// Full-window screens that the shell shows over the application's window: a
// coloured view with a scrollable text and buttons (the assertion screen is
// one). One screen is shown at a time; presenting another replaces it.
//
// Headless the screen is only recorded, so tests read its text and press its
// buttons. On the desktop the screen is shown as a message box with its text
// and one button per screen button, plus "close" when it is closable; a
// pressed button runs its action and the box comes back until "close" is
// chosen or the action took the screen away.

#include "Button.h"
#include "Geometry.h"

#include <string>
#include <vector>

namespace platform::shell {

struct TextScreen
{
    Rect frame;
    Colour background;
    bool autoresizesSubviews = false;
    // The text view: editable by the user, monospaced.
    Rect textFrame;
    std::string text;
    std::string fontName;
    float fontSize = 0.0f;
    std::vector<Button> buttons;
    // The desktop's box adds a "close" of its own; off for a screen whose
    // buttons are its answers (closed without one, it would wait for good).
    bool closable = true;

    // The first button with this title, or null.
    Button* FindButton(const std::string& title);
    // Presses the button with this title; false when there is none.
    bool Press(const std::string& title);
};

// Shows the screen (not owned; it stays alive while shown). On the desktop
// the call returns when the user has chosen "close" (the screen is no longer
// shown then) or a button's action dismissed or replaced it; true when the
// user closed it. Headless it returns at once, false, the screen shown.
bool PresentTextScreen(TextScreen* screen);
// Stops showing the screen when it is the one shown.
void DismissTextScreen(TextScreen* screen);
// The screen shown, or null.
TextScreen* PresentedTextScreen();

} // namespace platform::shell
