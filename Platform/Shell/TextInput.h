#pragma once

// The one-line text field through which the application reads text from
// the keyboard. While the field is first responder the keyboard's input
// reaches it: on the desktop SDL's text input (typed text, Backspace,
// Return); headless, tests type into it with Type, DeleteBackward and
// PressReturn. Every change is first offered to the delegate, with the range
// it replaces in UTF-16 units (as the platform counts text length).

#include "Button.h"
#include "Geometry.h"

#include <cstddef>
#include <string>

namespace platform::shell {

class TextField;

// Keyboards the field can ask for (the platform's values).
enum : int
{
    kKeyboardDefault = 0,
    kKeyboardNumbersAndPunctuation = 2,
    kKeyboardURL = 3,
    kKeyboardNumberPad = 4,
    kKeyboardEmailAddress = 7,
};
// The return key labelled "Done".
constexpr int kReturnKeyDone = 9;

class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    // Return pressed; the answer is whether the field should do its default.
    virtual bool ShouldReturn(TextField&) { return true; }
    // Whether the characters at [location, location + length) (UTF-16 units)
    // may be replaced by `replacement` (UTF-8; empty for a deletion).
    virtual bool ShouldChangeCharacters(TextField&, size_t /*location*/, size_t /*length*/,
                                        const std::string& /*replacement*/)
    {
        return true;
    }
};

class TextField
{
public:
    explicit TextField(const Rect& frame);
    ~TextField();
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    Rect frame;
    std::string text;        // UTF-8
    std::string placeholder; // UTF-8
    bool hidden = false;
    int keyboardType = kKeyboardDefault;
    int returnKeyType = 0;
    bool roundedBorder = false;
    bool clearButtonWhileEditing = false;
    bool autocorrection = true;
    bool centredVertically = false;
    float fontSize = 17.0f;
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};
    Colour textColour{0.0f, 0.0f, 0.0f, 1.0f};

    // Not owned.
    void SetDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }

    // The keyboard comes up for this field (a hidden field still receives it).
    bool BecomeFirstResponder();
    void ResignFirstResponder();
    bool IsFirstResponder() const;
    static TextField* FirstResponder();

    // What the keyboard sends, at the end of the text.
    void Type(const std::string& utf8);
    void DeleteBackward();
    void PressReturn();

    // Length of UTF-8 text in UTF-16 units.
    static size_t Utf16Length(const std::string& utf8);

private:
    TextFieldDelegate* m_delegate = nullptr;
};

} // namespace platform::shell
