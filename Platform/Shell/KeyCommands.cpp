#include "KeyCommands.h"

#include "Application.h"

#include <cctype>
#include <iterator>

namespace platform::shell {

namespace {

constexpr KeyBinding kBindings[] = {
    {"S", KeyCommand::Shake, nullptr},
    {"B", KeyCommand::Background, nullptr},
    {"M", KeyCommand::MemoryWarning, nullptr},
    {"Escape", KeyCommand::Quit, nullptr},
    {"P", KeyCommand::OpenURL, kPhotoCommandURL},
    {"G", KeyCommand::OpenURL, kBuyGemsCommandURL},
    {"C", KeyCommand::OpenURL, kDropCoinsCommandURL},
    {"K", KeyCommand::OpenURL, kPlaceCrateCommandURL},
    {"L", KeyCommand::OpenURL, kConfirmPlacementCommandURL},
    {"T", KeyCommand::OpenURL, kThinkCommandURL},
    {"H", KeyCommand::OpenURL, kBalloonsToHandsCommandURL},
    {"J", KeyCommand::OpenURL, kBalloonCrateCommandURL},
    {"I", KeyCommand::OpenURL, kBalloonAtTapCommandURL},
    {"N", KeyCommand::OpenURL, kBallGunCommandURL},
    {"X", KeyCommand::OpenURL, kSnowMachineCommandURL},
    {"E", KeyCommand::OpenURL, kAnnounceEggCommandURL},
    {"V", KeyCommand::OpenURL, kNavigationLinesCommandURL},
    {"F3", KeyCommand::OpenURL, kDebugOverlayCommandURL},
};

bool SameName(std::string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && !b[i];
}

} // namespace

const KeyBinding* FindKeyBinding(std::string_view name)
{
    for (const KeyBinding& binding : kBindings) {
        if (SameName(name, binding.name))
            return &binding;
    }
    return nullptr;
}

const char* KeyBindingNames()
{
    return "S, B, M, Escape, P, G, C, K, L, T, H, J, I, N, X, E, V, F3";
}

void PressKey(Application& app, const KeyBinding& key)
{
    switch (key.command) {
    case KeyCommand::Shake: app.SendMotion(Application::MotionPhase::Began, MotionSubtype::Shake); break;
    case KeyCommand::Background:
        if (app.State() == ApplicationState::Background)
            app.BecomeActive();
        else
            app.EnterBackground();
        break;
    case KeyCommand::MemoryWarning: app.ReceiveMemoryWarning(); break;
    case KeyCommand::Quit: app.RequestQuit(0); break;
    case KeyCommand::OpenURL: app.OpenURL(key.url, nullptr); break;
    }
}

void ReleaseKey(Application& app, const KeyBinding& key)
{
    if (key.command == KeyCommand::Shake)
        app.SendMotion(Application::MotionPhase::Ended, MotionSubtype::Shake);
}

static_assert(std::size(kBindings) == 18, "KeyBindingNames lists every binding");

} // namespace platform::shell
