#include "Alerts.h"

#include "SdlLibrary.h"

#include <cstdio>

namespace platform::shell {

namespace {

TextScreen* g_presented = nullptr;

// The desktop's view of the screen: a message box per round, until "close"
// (true) or until a button's action takes the screen away (false).
bool ShowOnDesktop(TextScreen& screen)
{
    for (;;) {
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (size_t i = 0; i < screen.buttons.size(); ++i) {
            if (!screen.buttons[i].hidden)
                buttons.push_back({0, static_cast<int>(i), screen.buttons[i].title.c_str()});
        }
        const int closeId = static_cast<int>(screen.buttons.size());
        if (screen.closable || buttons.empty())
            buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, closeId, "close"});
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.title = "Tumbo";
        box.message = screen.text.c_str();
        box.numbuttons = static_cast<int>(buttons.size());
        box.buttons = buttons.data();
        int pressed = closeId;
        if (sdl::Get().ShowMessageBox(&box, &pressed) != 0 || pressed < 0 || pressed >= closeId)
            return true;
        screen.buttons[static_cast<size_t>(pressed)].Press();
        if (g_presented != &screen)
            return false;
    }
}

} // namespace

Button* TextScreen::FindButton(const std::string& title)
{
    for (Button& button : buttons) {
        if (button.title == title)
            return &button;
    }
    return nullptr;
}

bool TextScreen::Press(const std::string& title)
{
    Button* button = FindButton(title);
    return button && button->Press();
}

bool PresentTextScreen(TextScreen* screen)
{
    g_presented = screen;
    if (!screen)
        return false;
    std::fprintf(stderr, "%s\n", screen->text.c_str());
    if (!sdl::WasInit(SDL_INIT_VIDEO) || !ShowOnDesktop(*screen))
        return false;
    if (g_presented == screen)
        g_presented = nullptr;
    return true;
}

void DismissTextScreen(TextScreen* screen)
{
    if (g_presented == screen)
        g_presented = nullptr;
}

TextScreen* PresentedTextScreen()
{
    return g_presented;
}

} // namespace platform::shell
