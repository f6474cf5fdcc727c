#pragma once

// Engine pop-up alerts: the delegate that hears which button of an alert was
// clicked, and the result it leaves (0 none yet, else the button's index + 1).
//
// Main thread only.

#include <cstdint>

class PopupViewDelegate {
public:
    // Sets the pop-up result to the button index + 1.
    void AlertViewClickedButtonAtIndex(int32_t buttonIndex);
};

class TavPopup {
public:
    // Engine system start: creates the delegate and resets the result.
    static void Initialise();
    // Releases the delegate (tests, shutdown).
    static void Deinitialise();
    static PopupViewDelegate* GetDelegate();
    static int32_t GetResult();
    static void SetResult(int32_t result);
};
