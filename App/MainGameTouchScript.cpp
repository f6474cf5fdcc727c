#include "MainGameTouchScript.h"

#include "GameStates.h"

void MainGameTouchScript::WillRefresh(platform::shell::Application& app)
{
    // The loading asks for the main game at the end of its last frame; the
    // next refresh switches to it and runs its first update.
    if (!m_started) {
        m_started = GameStates::GetCurrentState() == GameStates::kMainGame ||
                    GameStates::GetRequestedState() == GameStates::kMainGame;
        if (!m_started)
            return;
    } else {
        ++m_frame;
    }
    m_player.Play(app, m_frame);
}
