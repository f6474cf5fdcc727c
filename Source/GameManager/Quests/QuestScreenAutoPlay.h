#pragma once

// Plays the quests sub-screen's part of the quest line until that screen
// exists: when a term becomes current it opens the quest menu (the hold
// clears and game event 69 goes out), it collects a completed quest the frame
// after it completed, and once every quest of the current term is resolved it
// pushes the "term" flow event, whose finish ends the term. Main thread; the
// main-game update calls Update right after the quest manager's.

namespace QuestScreenAutoPlay {

// The quests menu is opening.
inline constexpr int kQuestMenuOpening = 69;

void Update();
// Forgets what it has seen (a new game, tests).
void Reset();

} // namespace QuestScreenAutoPlay
