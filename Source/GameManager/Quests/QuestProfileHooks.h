#pragma once

// The quest manager's operations the profile's quest-progress record calls
// (QuestLineHooks); the game installs them at start-up.

struct QuestLineHooks;

namespace QuestLine {
QuestLineHooks ProfileHooks();
} // namespace QuestLine
