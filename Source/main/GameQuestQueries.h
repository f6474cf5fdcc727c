#pragma once

// What the quests' requirements ask of the world: the object spec an event's
// object was made from, whether the player is placing a balloon, and the
// camera photos are taken with.

namespace GameQuestQueries {
void Install();
} // namespace GameQuestQueries
