/*
 * Feeds SDL's typed text and editing keys to the one field that a file-wide pointer names as first
 * responder, and edits that field's text once its delegate agrees. SDL calls the event watch,
 * which passes each event to the field of that moment, so taking or giving up the keyboard is
 * mostly a change of that pointer.
 */
#include "TextInput.h"

#include "SdlLibrary.h"

namespace platform::shell {

namespace {

TextField* g_firstResponder = nullptr;
bool g_watching = false;

// SDL's events for the field, seen as they arrive whatever the driver does
// with them.
int WatchKeyboard(void*, SDL_Event* event)
{
    TextField* field = g_firstResponder;
    if (!field)
        return 1;
    if (event->type == SDL_TEXTINPUT) {
        field->Type(event->text.text);
    } else if (event->type == SDL_KEYDOWN) {
        if (event->key.keysym.sym == SDLK_RETURN || event->key.keysym.sym == SDLK_KP_ENTER)
            field->PressReturn();
        else if (event->key.keysym.sym == SDLK_BACKSPACE)
            field->DeleteBackward();
    }
    return 1;
}

// Bytes of the last UTF-8 character (1 for a stray continuation byte).
size_t LastCharacterBytes(const std::string& text)
{
    // The text must not be empty, or n - 1 wraps round. For the two bytes C3 A9, start steps back
    // from A9 to C3 and the result is 2.
    size_t n = text.size();
    size_t start = n - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && n - start < 4)
        --start;
    return n - start;
}

} // namespace

TextField::TextField(const Rect& frameIn)
    : frame(frameIn)
{
}

TextField::~TextField()
{
    // Clears the shared pointer, so the watch cannot reach a destroyed field.
    if (g_firstResponder == this)
        ResignFirstResponder();
}

bool TextField::BecomeFirstResponder()
{
    g_firstResponder = this;
    if (sdl::WasInit(SDL_INIT_VIDEO)) {
        // The watch is added once and stays after a resign; a second one would type every
        // character twice.
        if (!g_watching) {
            sdl::Get().AddEventWatch(WatchKeyboard, nullptr);
            g_watching = true;
        }
        sdl::Get().StartTextInput();
    }
    return true;
}

void TextField::ResignFirstResponder()
{
    // A field that has already lost the keyboard to another must not stop that one's input.
    if (g_firstResponder != this)
        return;
    g_firstResponder = nullptr;
    if (sdl::WasInit(SDL_INIT_VIDEO))
        sdl::Get().StopTextInput();
}

bool TextField::IsFirstResponder() const
{
    return g_firstResponder == this;
}

TextField* TextField::FirstResponder()
{
    return g_firstResponder;
}

void TextField::Type(const std::string& utf8)
{
    if (utf8.empty())
        return;
    if (m_delegate && !m_delegate->ShouldChangeCharacters(*this, Utf16Length(text), 0, utf8))
        return;
    text += utf8;
}

void TextField::DeleteBackward()
{
    if (text.empty())
        return;
    // For "a" and a four-byte emoji, bytes is 4 and units is 2, so the delegate is offered
    // location 1, length 2, and the erase starts at byte 1.
    const size_t bytes = LastCharacterBytes(text);
    const std::string last = text.substr(text.size() - bytes);
    const size_t units = Utf16Length(last);
    if (m_delegate && !m_delegate->ShouldChangeCharacters(*this, Utf16Length(text) - units, units, ""))
        return;
    text.erase(text.size() - bytes);
}

void TextField::PressReturn()
{
    if (m_delegate)
        m_delegate->ShouldReturn(*this);
}

size_t TextField::Utf16Length(const std::string& utf8)
{
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte
        units += (c >= 0xF0) ? 2 : 1; // four-byte sequences are surrogate pairs
    }
    return units;
}

} // namespace platform::shell
