#include "MainGameTouchScript.h"

#include "GameStates.h"

void MainGameTouchScript::WillRefresh(platform::shell::Application& app)
{
    // The game runs a frame every second refresh or so, as its frame timing
    // says: the count starts with the refresh after the one whose frame
    // entered the main game, which is known only once that frame ran.
    if (!m_started) {
        m_started = GameStates::GetCurrentState() == GameStates::kMainGame;
        if (!m_started)
            return;
    } else {
        ++m_frame;
    }
    m_player.Play(app, m_frame);
}
