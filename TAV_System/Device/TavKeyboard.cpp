/*
 * Runs a single text entry at a time on one platform text field, with the entry's progress held in
 * g_keyboard. Show fills the field and gives it the focus, the delegate checks edits while the
 * user types, and Hide, called directly or through the return key, marks the entry finished. The
 * text stays in the field until Poll copies it into the caller's string. Initialise has to come
 * first for a field to exist. Without one the states still advance and Poll delivers an empty
 * text.
 */
#include "TavKeyboard.h"

#include "TavDevice.h"

#include "Screen.h"
#include "TavMemory.h"
#include "TavString.h"

#include <memory>

namespace {

TavMemoryId s_memId("TavKeyboard");

constexpr float kFieldOffsetY = 30.0f;
constexpr float kFieldHeight = 40.0f;
constexpr float kFontSize = 15.0f;

struct KeyboardState {
    bool initialised = false;
    bool running = false;
    bool finished = false;
    int32_t maximumLength = -1;
    // Borrowed from the caller between Show and the Poll that collects the entry; it is not
    // deleted here.
    TavStringT* result = nullptr;
    std::unique_ptr<platform::shell::TextField> field;
    std::unique_ptr<TavKeyboardUITextFieldDelegate> delegate;
};

KeyboardState g_keyboard;

platform::shell::Rect ScreenBounds()
{
    // Without a main screen the bounds are all zero, which places the field at y 30 with width 0.
    platform::shell::Screen* screen = platform::shell::Screen::Main();
    return screen ? screen->Bounds() : platform::shell::Rect{};
}

} // namespace

bool TavKeyboardUITextFieldDelegate::ShouldReturn(platform::shell::TextField&)
{
    // Hide does the whole ending, so the return key and a direct call leave the same state for
    // Poll. The false answer is given after the focus has already been resigned.
    TavKeyboard::Hide();
    return false;
}

bool TavKeyboardUITextFieldDelegate::ShouldChangeCharacters(platform::shell::TextField& field, size_t /*location*/,
                                                            size_t length, const std::string& replacement)
{
    const int32_t maximum = g_keyboard.maximumLength;
    // Deletions pass even when the text is already over the limit, so the user can shorten it.
    if (maximum < 0 || replacement.empty())
        return true;
    const size_t current = platform::shell::TextField::Utf16Length(field.text);
    const size_t added = platform::shell::TextField::Utf16Length(replacement);
    // The range lies within the text; a larger one removes at most the text.
    const size_t removed = length < current ? length : current;
    // Adding before subtracting, with removed capped at current, keeps the unsigned sum from
    // wrapping. With a maximum of 10, a text of 9 and 2 units selected, pasting 3 gives 9 + 3 - 2
    // = 10 and is accepted; pasting 4 gives 11 and is refused.
    return current + added - removed <= static_cast<size_t>(maximum);
}

int32_t TavKeyboard::Initialise()
{
    if (g_keyboard.initialised)
        return 0;
    g_keyboard.running = false;
    g_keyboard.finished = false;
    g_keyboard.maximumLength = -1;
    g_keyboard.result = nullptr;

    const platform::shell::Rect bounds = ScreenBounds();
    auto field = std::make_unique<platform::shell::TextField>(platform::shell::Rect{
        {bounds.origin.x, bounds.origin.y + kFieldOffsetY}, {bounds.size.width, kFieldHeight}});
    field->roundedBorder = true;
    field->fontSize = kFontSize;
    field->background = {1.0f, 1.0f, 1.0f, 1.0f};
    field->textColour = {0.0f, 0.0f, 0.0f, 1.0f};
    field->clearButtonWhileEditing = true;
    field->returnKeyType = platform::shell::kReturnKeyDone;
    field->hidden = true;
    field->autocorrection = false;
    field->centredVertically = true;
    g_keyboard.delegate = std::make_unique<TavKeyboardUITextFieldDelegate>();
    // The field gets a plain pointer, so g_keyboard keeps ownership of the delegate for as long as
    // the field may call it.
    field->SetDelegate(g_keyboard.delegate.get());
    g_keyboard.field = std::move(field);
    g_keyboard.initialised = true;
    // The field follows the interface when the device turns.
    TavDevice::RemoveDeviceRotateToCallback(OnRotate);
    TavDevice::AddDeviceRotateToCallback(OnRotate);
    return 1;
}

void TavKeyboard::Deinitialise()
{
    TavDevice::RemoveDeviceRotateToCallback(OnRotate);
    // Members are assigned in declaration order, so the old field is destroyed before the delegate
    // it points to. Keep field declared ahead of delegate.
    g_keyboard = KeyboardState{};
}

void TavKeyboard::OnRotate(int32_t orientationIndex, float)
{
    if (!g_keyboard.field)
        return;
    const platform::shell::Rect bounds = ScreenBounds();
    // For bounds of 320 by 480, index 2 or 3 gives a field 480 wide and any other index gives 320.
    // This relies on the bounds staying those of the upright screen.
    const bool landscape = orientationIndex == 2 || orientationIndex == 3;
    g_keyboard.field->frame = {{bounds.origin.x, bounds.origin.y + kFieldOffsetY},
                               {landscape ? bounds.size.height : bounds.size.width, kFieldHeight}};
}

int32_t TavKeyboard::PlatformKeyboardType(int32_t keyboardType)
{
    switch (keyboardType) {
    case kTypeNumbersAndPunctuation: return platform::shell::kKeyboardNumbersAndPunctuation;
    case kTypeURL: return platform::shell::kKeyboardURL;
    case kTypeEmailAddress: return platform::shell::kKeyboardEmailAddress;
    case kTypeNumberPad: return platform::shell::kKeyboardNumberPad;
    default: return platform::shell::kKeyboardDefault;
    }
}

int32_t TavKeyboard::Show(int32_t keyboardType, TavStringT* result, int32_t maximumLength,
                          const TavStringT* placeholder, const TavStringT* initialText, bool hidden)
{
    // A refused call changes nothing: the running entry keeps its text, limit and result string.
    if (g_keyboard.running)
        return kAlreadyRunning;
    if (platform::shell::TextField* field = g_keyboard.field.get()) {
        field->text = initialText ? initialText->CStr() : "";
        field->hidden = hidden;
        field->keyboardType = PlatformKeyboardType(keyboardType);
        field->placeholder = placeholder ? placeholder->CStr() : "";
        field->BecomeFirstResponder();
    }
    // If a finished entry was not collected, its result pointer is replaced here and that earlier
    // string receives nothing.
    g_keyboard.result = result;
    g_keyboard.maximumLength = maximumLength < 0 ? -1 : maximumLength;
    g_keyboard.finished = false;
    g_keyboard.running = true;
    return kShown;
}

int32_t TavKeyboard::Poll()
{
    if (g_keyboard.running)
        return kPollRunning;
    if (!g_keyboard.finished)
        return kPollNothing;
    // The text is read now and not when the entry ended, so changing the field between Hide and
    // Poll changes what the caller gets.
    if (g_keyboard.result)
        g_keyboard.result->AssignCString(g_keyboard.field ? g_keyboard.field->text.c_str() : "");
    // Clearing the flag makes the next Poll answer 1, and dropping the pointer lets the caller
    // free its string.
    g_keyboard.finished = false;
    g_keyboard.result = nullptr;
    g_keyboard.maximumLength = -1;
    return kPollFinished;
}

int32_t TavKeyboard::Hide()
{
    if (platform::shell::TextField* field = g_keyboard.field.get()) {
        field->hidden = true;
        field->ResignFirstResponder();
    }
    g_keyboard.finished = true;
    g_keyboard.running = false;
    return kHidden;
}

bool TavKeyboard::IsRunning()
{
    return g_keyboard.running;
}

bool TavKeyboard::IsFinished()
{
    return g_keyboard.finished;
}

int32_t TavKeyboard::GetMaximumLength()
{
    return g_keyboard.maximumLength;
}

platform::shell::TextField* TavKeyboard::GetTextField()
{
    return g_keyboard.field.get();
}
