#pragma once

// What the profile asks of the game above it while it loads and saves: the
// records game systems keep and the world's levels and objects, the quest
// line, and the tutorials. The composition hands the game's when it makes
// the profile (ProfileManager::Initialise); none is owned, each outlives
// the profile. A null one the profile goes without: a profile read by a
// tool or a fuzz target has none, and neither reads nor writes what they
// keep.

class QuestLineHooks;
class TutorialHooks;

namespace GameRecordHooks {
class Game;
} // namespace GameRecordHooks

struct ProfileGameLinks {
    GameRecordHooks::Game* records = nullptr;
    QuestLineHooks* quests = nullptr;
    TutorialHooks* tutorials = nullptr;
};
