#pragma once

// The on-screen keyboard: the game asks for a line of text without
// blocking. Show starts an entry, Poll is called once per frame and answers
// 2 once the entry has ended (return key or Hide), writing the text into the
// caller's string. The keyboard is driven through one hidden text field over
// the GL view; its delegate ends the entry on return and keeps the text
// within the maximum length.
//
// States: idle -> Show -> running -> return key or Hide -> finished -> Poll
// answers 2 once -> idle. A Show while running is refused (4); a Show while
// finished but not collected starts a new entry whose text replaces the old.
//
// Main thread only.

#include "TextInput.h"

#include <cstdint>
#include <cstddef>
#include <string>

class TavStringT;

class TavKeyboardUITextFieldDelegate : public platform::shell::TextFieldDelegate {
public:
    // Does what TavKeyboard::Hide does and answers false.
    bool ShouldReturn(platform::shell::TextField& field) override;
    // True when the maximum length is negative, the replacement is empty, or
    // the text after the change is no longer than the maximum length (UTF-16
    // units).
    bool ShouldChangeCharacters(platform::shell::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
};

class TavKeyboard {
public:
    // Keyboard types of Show.
    enum : int32_t {
        kTypeDefault = 0,
        kTypeNumbersAndPunctuation = 1,
        kTypeURL = 2,
        kTypeEmailAddress = 3,
        kTypeNumberPad = 4,
    };
    // Results.
    enum : int32_t {
        kPollRunning = 0,
        kPollNothing = 1,
        kPollFinished = 2,
        kShown = 2,
        kHidden = 2,
        kAlreadyRunning = 4,
    };

    // Engine system start: creates the hidden text field (x of the main
    // screen's bounds, y + 30, the bounds' width, height 40). Returns 1, or 0
    // when already initialised.
    static int32_t Initialise();
    // Releases the field (tests, shutdown).
    static void Deinitialise();

    // Rotation: the field's width becomes the bounds' height for the
    // landscape indices 2 and 3, the bounds' width otherwise.
    static void OnRotate(int32_t orientationIndex, float duration);

    // Starts an entry. `result` (optional) receives the text when Poll
    // collects it and must stay alive until then; `maximumLength` in
    // characters (UTF-16 units), negative for no limit; `placeholder` and
    // `initialText` are optional; a hidden field still drives the keyboard.
    // Returns 4 while an entry runs, else 2.
    static int32_t Show(int32_t keyboardType, TavStringT* result, int32_t maximumLength,
                        const TavStringT* placeholder, const TavStringT* initialText, bool hidden);
    // 0 while running; 1 when nothing has finished; 2 once per finished entry
    // (the text is written into the result string, which is then dropped).
    static int32_t Poll();
    // Ends the entry: the field hides, the keyboard goes away. Returns 2.
    static int32_t Hide();

    // The platform keyboard a Show type selects (others: the default).
    static int32_t PlatformKeyboardType(int32_t keyboardType);

    static bool IsRunning();
    static bool IsFinished();
    static int32_t GetMaximumLength();
    // The field (null before Initialise): tests type into it.
    static platform::shell::TextField* GetTextField();
};
