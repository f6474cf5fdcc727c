#pragma once

// The sandbox's yes/no boxes (the login question, the dialogs): a text
// screen of the shell with two buttons, or, when the settings say so, an
// answer on the next turn of the main queue without showing anything.
//
// Main thread only.

#include <functional>
#include <string>

namespace platform::social {

// Shows `text` with the buttons `yes` and `no`; done(true) when yes was
// pressed. A box already shown is answered no and replaced.
void Ask(const std::string& text, const std::string& yes, const std::string& no, std::function<void(bool yes)> done);
// True while a box is shown.
bool IsAsking();
// The text of the box shown ("" when none).
std::string AskedText();
// Presses a button of the box shown; false when none is shown.
bool AnswerAsked(bool yes);

} // namespace platform::social
