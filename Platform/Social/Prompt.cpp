/*
 * Keeps at most one yes/no box on screen and hands its answer to a callback. Buttons, AnswerAsked
 * and a replacing Ask all end in Finish, which empties g_box before calling back. With a fixed
 * answer in the settings no box appears and the callback is queued instead.
 */
#include "Prompt.h"

#include "Alerts.h"
#include "MainQueue.h"
#include "SocialSettings.h"

#include <memory>

namespace platform::social {

namespace {

struct Box {
    shell::TextScreen screen;
    std::function<void(bool)> done;
};

std::unique_ptr<Box> g_box;

void Finish(bool yes)
{
    if (!g_box)
        return;
    // Taken out of g_box first, so the callback may Ask again without its new box being lost, and
    // the old one lives until the callback returns.
    std::unique_ptr<Box> box = std::move(g_box);
    shell::DismissTextScreen(&box->screen);
    if (box->done)
        box->done(yes);
}

} // namespace

void Ask(const std::string& text, const std::string& yes, const std::string& no, std::function<void(bool yes)> done)
{
    // Runs the old box's callback inside this call, even when the settings answer the new
    // question.
    Finish(false);
    const Answer answer = GetSettings().answer;
    if (answer != Answer::Ask) {
        shell::MainQueue::Async([done = std::move(done), answer] {
            if (done)
                done(answer == Answer::Accept);
        });
        return;
    }
    g_box = std::make_unique<Box>();
    g_box->done = std::move(done);
    g_box->screen.text = text;
    g_box->screen.background = {0.1f, 0.1f, 0.2f, 1.0f};
    shell::Button yesButton;
    yesButton.title = yes;
    yesButton.action = [] { Finish(true); };
    shell::Button noButton;
    noButton.title = no;
    noButton.action = [] { Finish(false); };
    g_box->screen.buttons = {yesButton, noButton};
    g_box->screen.closable = false;
    shell::PresentTextScreen(&g_box->screen);
}

bool IsAsking()
{
    return g_box != nullptr;
}

std::string AskedText()
{
    return g_box ? g_box->screen.text : std::string();
}

bool AnswerAsked(bool yes)
{
    if (!g_box)
        return false;
    Finish(yes);
    return true;
}

} // namespace platform::social
